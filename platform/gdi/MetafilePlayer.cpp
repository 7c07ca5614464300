/*
 * Plays EMF bytes onto a QPainter. play() reads the header, works out the pixels-per-millimetre of
 * the recording device and the page's logical frame, and builds a transform that maps that frame
 * onto the target rectangle. It then walks the records with MetafileReader and hands each one to
 * Player. Player updates the PaintDevice state or draws, keeping a handle-indexed table of pens,
 * brushes and fonts sized from the header. A record too short for its fields stops the walk with
 * an error naming its type and offset. Records whose values are out of range are skipped while the
 * walk goes on.
 */
#include "platform/gdi/MetafilePlayer.h"

#include "platform/gdi/Dib_p.h"
#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileReader.h"
#include "platform/gdi/PaintDevice_p.h"

#include <QPainter>

#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

namespace platform::gdi {

namespace {

using Object = std::variant<std::monostate, Pen, Brush, Font>;

// Hatch indexes 0 to 4 map one-to-one; any other value becomes DiagCross.
BrushStyle hatchStyle(quint32 hatch)
{
    switch (hatch) {
    case 0: return BrushStyle::Horizontal;
    case 1: return BrushStyle::Vertical;
    case 2: return BrushStyle::FDiagonal;
    case 3: return BrushStyle::BDiagonal;
    case 4: return BrushStyle::Cross;
    default: return BrushStyle::DiagCross;
    }
}

// The stock object a handle with the high bit names, as it was in the recording DC.
std::optional<Object> stockObject(quint32 h)
{
    // The high bit is masked off. Indexes not listed give nothing, so selecting them leaves the
    // state unchanged.
    switch (h & 0x7FFFFFFF) {
    case 0: return Object(Brush{BrushStyle::Solid, kWhite});
    case 1: return Object(Brush{BrushStyle::Solid, rgb(192, 192, 192)});
    case 2: return Object(Brush{BrushStyle::Solid, rgb(128, 128, 128)});
    case 3: return Object(Brush{BrushStyle::Solid, rgb(64, 64, 64)});
    case 4: return Object(Brush{BrushStyle::Solid, kBlack});
    case 5: return Object(Brush{BrushStyle::Clear, kWhite});
    case 6: return Object(Pen{PenStyle::Solid, 1, kWhite});
    case 7: return Object(Pen{PenStyle::Solid, 1, kBlack});
    case 8: return Object(Pen{PenStyle::Clear, 1, kBlack});
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: {
        Font f;
        f.name = (h & 0x7FFFFFFF) == 10 || (h & 0x7FFFFFFF) == 11 || (h & 0x7FFFFFFF) == 16
                     ? QStringLiteral("Courier New")
                     : QStringLiteral("Arial");
        f.height = -13;
        return Object(f);
    }
    default: return std::nullopt;
    }
}

// Reads four signed 32-bit values. Callers first check with need() that 16 bytes exist at the
// offset.
Rect rectAt(QByteArrayView rec, qsizetype at)
{
    return Rect{*readI32(rec, at), *readI32(rec, at + 4), *readI32(rec, at + 8), *readI32(rec, at + 12)};
}

// Logical coordinates of a page far outside this range are not drawn: they cannot be a
// real page and would only make the painter work hard.
constexpr qint64 kMaxCoord = 1 << 24;
// The values are widened to 64 bits before abs, because the absolute value of the most negative
// int does not fit in int.
bool sane(const Rect &r)
{
    return std::abs(qint64(r.left)) < kMaxCoord && std::abs(qint64(r.top)) < kMaxCoord
           && std::abs(qint64(r.right)) < kMaxCoord && std::abs(qint64(r.bottom)) < kMaxCoord;
}
bool sane(qint64 x, qint64 y)
{
    return std::abs(x) < kMaxCoord && std::abs(y) < kMaxCoord;
}

// The part of a picture a record names, or nothing when it is empty or does not lie inside
// the picture. The record's values may be any 32-bit numbers: the sums are taken in 64 bits.
std::optional<QRect> sourceRect(const QImage &img, qint64 left, qint64 top, qint64 width, qint64 height)
{
    // For example, left 2147483647 with width 10 sums to 2147483657 in 64 bits instead of
    // wrapping, and is rejected.
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > img.width()
        || top + height > img.height())
        return std::nullopt;
    return QRect(int(left), int(top), int(width), int(height));
}

class Player
{
public:
    // The table has at least one entry, and slot 0 is never handed out by slot().
    Player(PaintDevice &dev, int handles)
        : m_dev(dev)
        , m_objects(size_t(std::max(handles, 1)))
    {
    }

    // False when the record is malformed (the walk then stops).
    bool play(quint32 type, QByteArrayView rec);

private:
    bool need(QByteArrayView rec, qsizetype size) const { return rec.size() >= size; }
    // Handle 0 and handles past the table give null, so records naming them change nothing.
    Object *slot(quint32 index)
    {
        if (index == 0 || index >= m_objects.size())
            return nullptr;
        return &m_objects[index];
    }
    // A monostate slot, meaning deleted or never created, selects nothing.
    void select(const Object &o)
    {
        if (auto p = std::get_if<Pen>(&o))
            m_dev.state().pen = *p;
        else if (auto b = std::get_if<Brush>(&o))
            m_dev.state().brush = *b;
        else if (auto f = std::get_if<Font>(&o))
            m_dev.state().font = *f;
    }
    bool stretchDib(QByteArrayView rec);
    bool worldTransform(quint32 type, QByteArrayView rec);
    bool poly(quint32 type, QByteArrayView rec);
    bool polyPoly(quint32 type, QByteArrayView rec);
    // Reads count points (16- or 32-bit pairs) at offset; nothing when they do not fit.
    static std::optional<QList<QPoint>> points(QByteArrayView rec, qsizetype offset, quint32 count, bool small);
    bool bitBlt(QByteArrayView rec);
    bool selectClipRgn(QByteArrayView rec);
    bool text(QByteArrayView rec);

    PaintDevice &m_dev;
    std::vector<Object> m_objects;
};

// Offsets count from the record start: the 8-byte type and size come first, so the first parameter
// is at 8. Each case checks the size it reads before reading.
bool Player::play(quint32 type, QByteArrayView rec)
{
    auto &st = m_dev.state();
    switch (type) {
    // These records are accepted but change nothing here.
    case emr::Header:
    case emr::Eof:
    case emr::GdiComment:
    case emr::SetRop2:
        return true;
    case emr::SetPolyFillMode:
        if (!need(rec, 12))
            return false;
        // 2 selects winding fill; any other value selects alternate.
        st.windingFill = *readU32(rec, 8) == 2;
        return true;
    case emr::SetMapMode: {
        if (!need(rec, 12))
            return false;
        const quint32 m = *readU32(rec, 8);
        // Map modes outside 1 to 8 are ignored, and the previous mode stays.
        if (m >= 1 && m <= 8) {
            st.mapMode = int(m);
            m_dev.mappingChanged();
        }
        return true;
    }
    case emr::SetWindowExtEx:
    case emr::SetViewportExtEx:
    case emr::SetWindowOrgEx:
    case emr::SetViewportOrgEx: {
        if (!need(rec, 16))
            return false;
        const qint32 x = *readI32(rec, 8), y = *readI32(rec, 12);
        // Out-of-range values are skipped, but the walk continues.
        if (!sane(x, y))
            return true;
        if (type == emr::SetWindowExtEx) {
            // A zero extent is ignored and the previous extent kept.
            if (x == 0 || y == 0)
                return true;
            st.windowExt = QSize(x, y);
        } else if (type == emr::SetViewportExtEx) {
            if (x == 0 || y == 0)
                return true;
            st.viewportExt = QSize(x, y);
        } else if (type == emr::SetWindowOrgEx) {
            st.windowOrg = QPoint(x, y);
        } else {
            st.viewportOrg = QPoint(x, y);
        }
        // Called after every accepted change so the device rebuilds its coordinate mapping.
        m_dev.mappingChanged();
        return true;
    }
    case emr::SetWorldTransform:
    case emr::ModifyWorldTransform:
        return worldTransform(type, rec);
    case emr::Polygon16:
    case emr::Polyline16:
    case emr::PolylineTo16:
    case emr::PolyBezier16:
    case emr::PolyBezierTo16:
    case emr::Polygon:
    case emr::Polyline:
    case emr::PolylineTo:
    case emr::PolyBezier:
    case emr::PolyBezierTo:
        return poly(type, rec);
    case emr::PolyPolygon16:
    case emr::PolyPolyline16:
    case emr::PolyPolygon:
    case emr::PolyPolyline:
        return polyPoly(type, rec);
    case emr::SetBkMode: {
        if (!need(rec, 12))
            return false;
        const quint32 m = *readU32(rec, 8);
        // 1 is transparent; every other value is treated as opaque.
        st.bkMode = m == 1 ? BkMode::Transparent : BkMode::Opaque;
        return true;
    }
    case emr::SetTextAlign:
        if (!need(rec, 12))
            return false;
        st.textAlign = *readU32(rec, 8);
        return true;
    case emr::SetTextColor:
        if (!need(rec, 12))
            return false;
        st.textColor = *readU32(rec, 8) & 0xFFFFFF;
        return true;
    case emr::SetBkColor:
        if (!need(rec, 12))
            return false;
        st.bkColor = *readU32(rec, 8) & 0xFFFFFF;
        return true;
    case emr::SetStretchBltMode: {
        if (!need(rec, 12))
            return false;
        const quint32 m = *readU32(rec, 8);
        st.stretchMode = m >= 1 && m <= 4 ? StretchMode(m) : StretchMode::BlackOnWhite;
        return true;
    }
    case emr::CreatePen: {
        if (!need(rec, 28))
            return false;
        Object *o = slot(*readU32(rec, 8));
        if (!o)
            return true; // an object outside the table is ignored, as the platform does
        Pen p;
        // The style is the low 4 bits, and styles above 6 fall back to Solid. The width comes from
        // 16, the colour from 24, and the 4 bytes at 20 are not read.
        const quint32 style = *readU32(rec, 12) & 0xF;
        p.style = style <= 6 ? PenStyle(style) : PenStyle::Solid;
        // The width is clamped to 0 through 65536.
        p.width = std::clamp(*readI32(rec, 16), 0, 1 << 16);
        p.color = *readU32(rec, 24) & 0xFFFFFF;
        *o = p;
        return true;
    }
    case emr::CreateBrushIndirect: {
        if (!need(rec, 24))
            return false;
        Object *o = slot(*readU32(rec, 8));
        if (!o)
            return true;
        Brush b;
        const quint32 style = *readU32(rec, 12);
        b.color = *readU32(rec, 16) & 0xFFFFFF;
        // Style 1 is clear, and style 2 is hatched with its hatch index at 20. Any other style is
        // solid.
        b.style = style == 1 ? BrushStyle::Clear : style == 2 ? hatchStyle(*readU32(rec, 20)) : BrushStyle::Solid;
        *o = b;
        return true;
    }
    case emr::ExtCreateFontIndirectW: {
        // This covers the handle and the font fields up to the end of the 32-character face name,
        // which ends at byte 104.
        if (!need(rec, 12 + 92))
            return false;
        Object *o = slot(*readU32(rec, 8));
        if (!o)
            return true;
        Font f;
        f.height = *readI32(rec, 12);
        // A zero height becomes -12, and the result is clamped to ±16384.
        if (f.height == 0)
            f.height = -12;
        f.height = std::clamp(f.height, -(1 << 14), 1 << 14);
        // The remainder keeps its sign: 3700 gives 100, and -3700 gives -100.
        f.escapement = *readI32(rec, 20) % 3600;
        f.bold = *readI32(rec, 28) >= 600;
        // The four flag bytes at 32 to 35 are inside the size checked above.
        const auto *flags = reinterpret_cast<const uchar *>(rec.data() + 32);
        f.italic = flags[0] != 0;
        f.underline = flags[1] != 0;
        f.strikeOut = flags[2] != 0;
        f.charset = flags[3];
        QString face;
        // The face name stops at the first NUL or after 32 characters. An empty name becomes
        // Arial.
        for (int i = 0; i < 32; ++i) {
            const quint16 c = *readU16(rec, 40 + 2 * i);
            if (c == 0)
                break;
            face.append(QChar(c));
        }
        f.name = face.isEmpty() ? QStringLiteral("Arial") : face;
        *o = f;
        return true;
    }
    case emr::SelectObject: {
        if (!need(rec, 12))
            return false;
        const quint32 h = *readU32(rec, 8);
        // Stock handles carry the high bit and never index the table; unknown stock indexes are
        // ignored.
        if (h & emr::StockObject) {
            if (auto o = stockObject(h))
                select(*o);
        } else if (Object *o = slot(h)) {
            select(*o);
        }
        return true;
    }
    case emr::DeleteObject:
        if (!need(rec, 12))
            return false;
        if (Object *o = slot(*readU32(rec, 8)))
            *o = std::monostate{};
        return true;
    case emr::MoveToEx:
        if (!need(rec, 16))
            return false;
        if (sane(*readI32(rec, 8), *readI32(rec, 12)))
            m_dev.moveTo(*readI32(rec, 8), *readI32(rec, 12));
        return true;
    case emr::LineTo:
        if (!need(rec, 16))
            return false;
        if (sane(*readI32(rec, 8), *readI32(rec, 12)))
            m_dev.lineTo(*readI32(rec, 8), *readI32(rec, 12));
        return true;
    case emr::Rectangle:
    case emr::Ellipse: {
        if (!need(rec, 24))
            return false;
        const Rect r = rectAt(rec, 8);
        if (sane(r))
            type == emr::Rectangle ? m_dev.rectangle(r) : m_dev.ellipse(r);
        return true;
    }
    case emr::RoundRect: {
        if (!need(rec, 32))
            return false;
        const Rect r = rectAt(rec, 8);
        if (sane(r))
            m_dev.roundRect(r, std::clamp(*readI32(rec, 24), -(1 << 24), 1 << 24),
                            std::clamp(*readI32(rec, 28), -(1 << 24), 1 << 24));
        return true;
    }
    case emr::IntersectClipRect:
    case emr::ExcludeClipRect: {
        if (!need(rec, 24))
            return false;
        const Rect r = rectAt(rec, 8);
        if (!sane(r))
            return true;
        type == emr::IntersectClipRect ? m_dev.intersectClip(r) : m_dev.excludeClip(r);
        return true;
    }
    case emr::ExtSelectClipRgn:
        return selectClipRgn(rec);
    case emr::SaveDC:
        m_dev.save();
        return true;
    case emr::RestoreDC:
        if (!need(rec, 12))
            return false;
        // The signed value is passed on as it is; negative values are relative to the save stack.
        m_dev.restore(*readI32(rec, 8));
        return true;
    case emr::BitBlt:
        return bitBlt(rec);
    case emr::StretchDIBits:
        return stretchDib(rec);
    case emr::ExtTextOutW:
    case emr::ExtTextOutA:
        return text(rec);
    default:
        return true; // records this layer does not draw are skipped
    }
}

bool Player::worldTransform(quint32 type, QByteArrayView rec)
{
    // Six floats end at 32. ModifyWorldTransform also carries a 4-byte mode at 32.
    if (!need(rec, type == emr::SetWorldTransform ? 32 : 36))
        return false;
    float m[6];
    for (int i = 0; i < 6; ++i) {
        const quint32 bits = *readU32(rec, 8 + 4 * i);
        // The bits are copied rather than cast, so each value is read as a float. A NaN, an
        // infinity or a magnitude over 1e7 drops the whole record.
        std::memcpy(&m[i], &bits, 4);
        if (!std::isfinite(m[i]) || std::abs(m[i]) > 1e7f)
            return true; // not a usable transform: ignored
    }
    const QTransform x(m[0], m[1], m[2], m[3], m[4], m[5]);
    // A near-singular matrix is ignored, so the current transform is kept.
    if (std::abs(x.determinant()) < 1e-9)
        return true;
    auto &st = m_dev.state();
    if (type == emr::SetWorldTransform) {
        st.world = x;
    } else {
        switch (*readU32(rec, 32)) {
        case 1: st.world = QTransform(); break;   // MWT_IDENTITY
        // In QTransform, a*b applies a first. Left multiply therefore puts the new matrix before
        // the current world transform.
        case 2: st.world = x * st.world; break;   // MWT_LEFTMULTIPLY
        case 3: st.world = st.world * x; break;   // MWT_RIGHTMULTIPLY
        case 4: st.world = x; break;              // MWT_SET
        default: return true;
        }
    }
    m_dev.mappingChanged();
    return true;
}

std::optional<QList<QPoint>> Player::points(QByteArrayView rec, qsizetype offset, quint32 count, bool small)
{
    // The size is taken in 64 bits so a large count cannot wrap. The offset must lie within the
    // record, and the points must fit in what remains after it.
    const quint64 size = quint64(count) * (small ? 4 : 8);
    if (offset < 0 || quint64(offset) > quint64(rec.size()) || size > quint64(rec.size()) - quint64(offset))
        return std::nullopt;
    QList<QPoint> pts;
    pts.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        if (small) {
            const qsizetype at = offset + qsizetype(i) * 4;
            // 16-bit coordinates are sign-extended. They cannot exceed kMaxCoord, so they need no
            // sane() check.
            pts.append(QPoint(qint16(*readU16(rec, at)), qint16(*readU16(rec, at + 2))));
        } else {
            const qsizetype at = offset + qsizetype(i) * 8;
            const qint32 x = *readI32(rec, at), y = *readI32(rec, at + 4);
            if (!sane(x, y))
                return QList<QPoint>(); // far outside any page: the figure is not drawn
            pts.append(QPoint(x, y));
        }
    }
    return pts;
}

bool Player::poly(quint32 type, QByteArrayView rec)
{
    if (!need(rec, 28))
        return false;
    // The 16-bit record types number above the 32-bit ones handled here. Bounds take bytes 8 to
    // 23, the count is at 24, and the points start at 28.
    const bool small = type >= emr::PolyBezier16;
    const auto pts = points(rec, 28, *readU32(rec, 24), small);
    if (!pts)
        return false;
    switch (type) {
    case emr::Polygon16:
    case emr::Polygon: m_dev.polygon(*pts); break;
    case emr::Polyline16:
    case emr::Polyline: m_dev.polyline(*pts, false); break;
    case emr::PolylineTo16:
    case emr::PolylineTo: m_dev.polyline(*pts, true); break;
    case emr::PolyBezier16:
    case emr::PolyBezier: m_dev.polyBezier(*pts, false); break;
    // This covers PolyBezierTo and PolyBezierTo16.
    default: m_dev.polyBezier(*pts, true); break;
    }
    return true;
}

bool Player::polyPoly(quint32 type, QByteArrayView rec)
{
    if (!need(rec, 32))
        return false;
    const bool small = type == emr::PolyPolygon16 || type == emr::PolyPolyline16;
    const quint32 polys = *readU32(rec, 24);
    const quint32 total = *readU32(rec, 28);
    // The per-figure counts follow the 32-byte fixed part; there must be room for all of them.
    // need(32) keeps the subtraction from going negative.
    if (quint64(polys) * 4 > quint64(rec.size()) - 32)
        return false;
    // The points start right after the counts array.
    const auto pts = points(rec, 32 + qsizetype(polys) * 4, total, small);
    if (!pts)
        return false;
    // An empty list means no points, or a figure rejected by points() for being out of range.
    // Nothing is drawn and the walk goes on.
    if (pts->isEmpty())
        return true;
    QList<QList<QPoint>> parts;
    qsizetype at = 0;
    for (quint32 i = 0; i < polys; ++i) {
        const quint32 n = *readU32(rec, 32 + qsizetype(i) * 4);
        // Each figure must fit in the points still unused, or the record is malformed. Points left
        // over after the last figure are not drawn.
        if (quint64(n) > quint64(pts->size() - at))
            return false;
        parts.append(pts->mid(at, qsizetype(n)));
        at += qsizetype(n);
    }
    if (type == emr::PolyPolygon16 || type == emr::PolyPolygon) {
        m_dev.polyPolygon(parts);
    } else {
        for (const QList<QPoint> &one : parts)
            m_dev.polyline(one, false);
    }
    return true;
}

bool Player::selectClipRgn(QByteArrayView rec)
{
    if (!need(rec, 16))
        return false;
    const quint32 cb = *readU32(rec, 8);
    const quint32 mode = *readU32(rec, 12);
    // With no region data only RgnCopy acts, and it removes the clip. Other modes with no data are
    // ignored.
    if (cb == 0) {
        if (mode == emr::RgnCopy)
            m_dev.setClip(std::nullopt);
        return true;
    }
    // The region data is a 32-byte header with the rectangle count at 8, followed by 16-byte
    // rectangles. Less than 32 bytes is malformed.
    if (quint64(cb) > quint64(rec.size() - 16) || cb < 32)
        return false;
    const QByteArrayView data = rec.sliced(16, qsizetype(cb));
    const quint32 count = *readU32(data, 8);
    if (quint64(count) * 16 > quint64(cb) - 32)
        return false;
    QRegion region;
    for (quint32 i = 0; i < count; ++i) {
        const Rect r = rectAt(data, 32 + qsizetype(i) * 16);
        // Out-of-range or empty rectangles are left out of the region.
        if (sane(r) && r.width() > 0 && r.height() > 0)
            region += QRect(r.left, r.top, r.width(), r.height());
    }
    const auto current = m_dev.state().clip;
    switch (mode) {
    case emr::RgnAnd:
        // With no clip yet, AND gives the new region itself.
        m_dev.setClip(current ? current->intersected(region) : region);
        break;
    case 2: // RGN_OR
        // OR and DIFF with no current clip leave the page unclipped.
        if (current)
            m_dev.setClip(current->united(region));
        break;
    case 3: // RGN_XOR
        m_dev.setClip(current ? current->xored(region) : region);
        break;
    case 4: // RGN_DIFF
        if (current)
            m_dev.setClip(current->subtracted(region));
        break;
    default:
        m_dev.setClip(region);
        break;
    }
    return true;
}

bool Player::bitBlt(QByteArrayView rec)
{
    // Destination 24 to 36, raster op 40, source origin 44 and 48, then bitmap header and bits
    // offsets and sizes from 84 to 96.
    if (!need(rec, 100))
        return false;
    const int x = *readI32(rec, 24), y = *readI32(rec, 28), cx = *readI32(rec, 32), cy = *readI32(rec, 36);
    const quint32 rop = *readU32(rec, 40);
    // Each part is below 2^24, so the 64-bit sum narrowed to int stays in range.
    const Rect dest{x, y, int(qint64(x) + cx), int(qint64(y) + cy)};
    if (!sane(x, y) || !sane(cx, cy) || !sane(dest))
        return true;
    const quint32 cbBmi = *readU32(rec, 88);
    // Without a bitmap, Blackness and Whiteness fill with fixed colours and every other op fills
    // with the current brush.
    if (cbBmi == 0) {
        if (rop == rop::Blackness)
            m_dev.fillRect(dest, Brush{BrushStyle::Solid, kBlack});
        else if (rop == rop::Whiteness)
            m_dev.fillRect(dest, Brush{BrushStyle::Solid, kWhite});
        else
            m_dev.fillRect(dest, m_dev.state().brush);
        return true;
    }
    const quint32 offBmi = *readU32(rec, 84), offBits = *readU32(rec, 92), cbBits = *readU32(rec, 96);
    // Sums are taken in 64 bits so an offset plus a size cannot wrap past the record size.
    if (quint64(offBmi) + cbBmi > quint64(rec.size()) || quint64(offBits) + cbBits > quint64(rec.size()))
        return false;
    const QImage img = decodeDib(rec.sliced(offBmi, cbBmi), rec.sliced(offBits, cbBits), nullptr);
    // An undecodable picture draws nothing but does not stop the walk.
    if (img.isNull())
        return true;
    const int xs = *readI32(rec, 44), ys = *readI32(rec, 48);
    if (!sane(xs, ys)) // with the sane extents the source rectangle's sums stay in range
        return true;
    m_dev.stretchImage(dest, img, QRect(xs, ys, cx, cy), rop);
    return true;
}

bool Player::stretchDib(QByteArrayView rec)
{
    // Fields run to the destination extents at 72 and 76, so the fixed part is 80 bytes.
    if (!need(rec, 80))
        return false;
    const int xd = *readI32(rec, 24), yd = *readI32(rec, 28);
    const int xs = *readI32(rec, 32), ys = *readI32(rec, 36), cxs = *readI32(rec, 40), cys = *readI32(rec, 44);
    const quint32 offBmi = *readU32(rec, 48), cbBmi = *readU32(rec, 52), offBits = *readU32(rec, 56),
                  cbBits = *readU32(rec, 60);
    const quint32 rop = *readU32(rec, 68);
    const int cxd = *readI32(rec, 72), cyd = *readI32(rec, 76);
    // Both byte ranges are checked before sliced() reads them.
    if (quint64(offBmi) + cbBmi > quint64(rec.size()) || quint64(offBits) + cbBits > quint64(rec.size()))
        return false;
    const Rect dest{xd, yd, int(qint64(xd) + cxd), int(qint64(yd) + cyd)};
    if (!sane(xd, yd) || !sane(cxd, cyd) || !sane(dest))
        return true;
    if (cbBmi == 0) {
        // Without a bitmap only Blackness and Whiteness draw; other ops draw nothing.
        if (rop == rop::Blackness || rop == rop::Whiteness)
            m_dev.fillRect(dest, Brush{BrushStyle::Solid, rop == rop::Blackness ? kBlack : kWhite});
        return true;
    }
    const QImage img = decodeDib(rec.sliced(offBmi, cbBmi), rec.sliced(offBits, cbBits), nullptr);
    if (img.isNull())
        return true; // a bad picture draws nothing
    // ySrc counts rows from the bottom of the bitmap.
    const std::optional<QRect> src = sourceRect(img, xs, qint64(img.height()) - ys - cys, cxs, cys);
    if (!src)
        return true;
    m_dev.stretchImage(dest, img, *src, rop);
    return true;
}

bool Player::text(QByteArrayView rec)
{
    const auto t = readTextRecord(rec);
    // A text record that readTextRecord cannot read stops the walk as malformed.
    if (!t)
        return false;
    if (!sane(t->reference.x(), t->reference.y()))
        return true;
    const Rect clip = t->rect;
    // The rectangle is used only when the options clip or fill opaque, and only when it is in
    // range.
    const bool hasClip = (t->options & (textout::Clipped | textout::Opaque)) && sane(clip);
    QList<int> dx = t->dx;
    for (int &d : dx)
        d = std::clamp(d, -(1 << 20), 1 << 20);
    m_dev.textOut(t->reference.x(), t->reference.y(), t->options, hasClip ? &clip : nullptr, t->text, dx);
    return true;
}

// Returns the number of records played, whether the end record was reached, and any error. A bad
// header or a page with no size returns before any drawing.
PlayResult play(QPainter &painter, QByteArrayView bytes, const QRectF &target)
{
    PlayResult result;
    const auto header = readEmfHeader(bytes);
    if (!header) {
        result.error = QStringLiteral("Geçerli bir sayfa başlığı yok");
        return result;
    }
    // The frame (0.01 mm) in logical units of the reference device.
    double pxPerMmX = 96.0 / 25.4, pxPerMmY = 96.0 / 25.4;
    if (header->deviceSize.width() > 0 && header->deviceMillimetres.width() > 0 && header->deviceSize.height() > 0
        && header->deviceMillimetres.height() > 0) {
        // Pixels per millimetre of the recording device. For example, 1920 pixels over 508 mm
        // gives about 3.78, the same as 96 dpi.
        const double x = double(header->deviceSize.width()) / header->deviceMillimetres.width();
        const double y = double(header->deviceSize.height()) / header->deviceMillimetres.height();
        // A reference device between about 13 and 25400 dpi; anything else is not a
        // real device and the 96-dpi screen stands in for it.
        if (x >= 0.5 && x <= 1000 && y >= 0.5 && y <= 1000) {
            pxPerMmX = x;
            pxPerMmY = y;
        }
    }
    const QRect &f = header->frame;
    // The frame is in hundredths of a millimetre. A frame right of 21000 at 3.78 gives about 794
    // logical units.
    double left = f.left() * pxPerMmX / 100.0, top = f.top() * pxPerMmY / 100.0;
    double width = (double(f.right()) - f.left()) * pxPerMmX / 100.0;
    double height = (double(f.bottom()) - f.top()) * pxPerMmY / 100.0;
    // An empty frame falls back to the header bounds, which are inclusive, hence the +1.
    if (!(width > 0) || !(height > 0)) {
        const QRect &b = header->bounds;
        left = b.left();
        top = b.top();
        width = double(b.right()) - b.left() + 1;
        height = double(b.bottom()) - b.top() + 1;
    }
    // The negated comparisons also catch NaN, since NaN > 0 is false.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || target.isEmpty()) {
        result.error = QStringLiteral("Sayfanın boyutu yok");
        return result;
    }
    // The frame's top-left corner lands on the target's top-left, and the frame's far corner on
    // the target's bottom-right.
    QTransform map;
    map.translate(target.left(), target.top());
    map.scale(target.width() / width, target.height() / height);
    map.translate(-left, -top);
    // The vertical ratio sets the device dpi; for example, 3.78 × 25.4 gives 96.
    const int dpi = int(std::lround(pxPerMmY * 25.4));

    PaintDevice dev(painter, map, dpi);
    Player player(dev, header->handleCount);
    MetafileReader reader(bytes);
    while (reader.next()) {
        ++result.records;
        // The count already includes the malformed record when the walk stops.
        if (!player.play(reader.type(), reader.record())) {
            result.error = QStringLiteral("Bozuk kayıt (tür %1, konum %2)").arg(reader.type()).arg(reader.offset());
            return result;
        }
    }
    // complete needs both an end record and a reader without error. The error is replaced by the
    // reader's, which is empty on a clean walk.
    result.complete = reader.sawEof() && reader.error().isEmpty();
    result.error = reader.error();
    return result;
}

} // namespace

PlayResult playMetafile(QPainter &painter, const Metafile &metafile, const QRectF &target)
{
    return play(painter, metafile.bytes(), target);
}

PlayResult playMetafileBytes(QPainter &painter, const QByteArray &bytes, const QRectF &target)
{
    return play(painter, bytes, target);
}

QImage renderMetafile(const Metafile &metafile, QSize size)
{
    // The image is at least 1 by 1 and starts white, so unpainted areas stay white. With a zero
    // size the target is empty, play() returns an error, and the blank image is returned.
    QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    playMetafile(p, metafile, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

} // namespace platform::gdi
