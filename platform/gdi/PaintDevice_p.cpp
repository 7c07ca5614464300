/*
 * Turns device-context state and drawing calls into QPainter operations. The constructor saves the
 * caller's painter state twice. The outer save is undone in the destructor. The inner save is the
 * baseline that applyClip returns to and saves again on every clip or mapping change; it lays the
 * page clip in page device units first and then the logical mapping on top. Drawing calls set the
 * pen, brush and background they need from m_state just before they draw. save() and restore()
 * copy whole State values, and restore() rebuilds the clip and mapping.
 */
#include "platform/gdi/PaintDevice_p.h"

#include "platform/gdi/Fonts.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafilePlayer.h"

#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace platform::gdi {

namespace {
// Saved states beyond this depth are not kept (a page never nests so deep).
constexpr size_t kMaxSaved = 1024;

// Solid, InsideFrame and any unlisted style become a solid line.
Qt::PenStyle qtPenStyle(PenStyle s)
{
    switch (s) {
    case PenStyle::Dash: return Qt::DashLine;
    case PenStyle::Dot: return Qt::DotLine;
    case PenStyle::DashDot: return Qt::DashDotLine;
    case PenStyle::DashDotDot: return Qt::DashDotDotLine;
    case PenStyle::Clear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

Qt::BrushStyle qtBrushStyle(BrushStyle s)
{
    switch (s) {
    case BrushStyle::Solid: return Qt::SolidPattern;
    case BrushStyle::Clear: return Qt::NoBrush;
    case BrushStyle::Horizontal: return Qt::HorPattern;
    case BrushStyle::Vertical: return Qt::VerPattern;
    case BrushStyle::FDiagonal: return Qt::BDiagPattern; // top-left to bottom-right in y-down
    case BrushStyle::BDiagonal: return Qt::FDiagPattern;
    case BrushStyle::Cross: return Qt::CrossPattern;
    case BrushStyle::DiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

QRectF inner(const Rect &r)
{
    // The outline of a box whose right and bottom edge are left out runs through the
    // centres of its first and last pixels.
    return QRectF(QPointF(r.left + 0.5, r.top + 0.5), QPointF(r.right - 0.5, r.bottom - 0.5));
}

// Swaps corners so that left ≤ right and top ≤ bottom; for example, {10, 20, 0, 5} becomes {0, 5,
// 10, 20}.
Rect normalized(const Rect &r)
{
    return Rect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}
} // namespace

PaintDevice::PaintDevice(QPainter &painter, const QTransform &toPainter, int dpi)
    : m_painter(painter)
    , m_toPainter(toPainter)
    , m_dpi(dpi > 0 ? dpi : 96)
{
    // Outer save; the destructor's second restore gives the caller back its exact painter state.
    m_painter.save();
    m_painter.setTransform(m_toPainter, true);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_toPainter = m_painter.transform();
    // Inner save: the baseline applyClip restores to, holding the caller's clip and the
    // page-to-painter transform.
    m_painter.save();
}

PaintDevice::~PaintDevice()
{
    m_painter.restore();
    m_painter.restore();
}

void PaintDevice::applyClip()
{
    // Back to the caller's clip and transform, then intersect with the page's clip.
    m_painter.restore();
    m_painter.save();
    // The clip is set while the transform is still page-to-painter, because the region is held in
    // page device units; the mapping goes on afterwards.
    if (m_state.clip)
        m_painter.setClipRegion(*m_state.clip, Qt::IntersectClip);
    m_painter.setTransform(mapping(), true);
}

QTransform PaintDevice::mapping() const
{
    const State &s = m_state;
    // Scale in page device pixels per logical unit, with y growing upwards in the metric and
    // English modes. At 96 dpi, MM_LOMETRIC gives 96 / 25.4 / 10 ≈ 0.378.
    double sx = 1.0, sy = 1.0;
    switch (s.mapMode) {
    case 2: sx = m_dpi / 25.4 / 10.0; sy = -sx; break;      // MM_LOMETRIC, 0.1 mm
    case 3: sx = m_dpi / 25.4 / 100.0; sy = -sx; break;     // MM_HIMETRIC, 0.01 mm
    case 4: sx = m_dpi / 100.0; sy = -sx; break;            // MM_LOENGLISH, 0.01 inch
    case 5: sx = m_dpi / 1000.0; sy = -sx; break;           // MM_HIENGLISH, 0.001 inch
    case 6: sx = m_dpi / 1440.0; sy = -sx; break;           // MM_TWIPS
    case 7:                                                 // MM_ISOTROPIC
    case 8:                                                 // MM_ANISOTROPIC
        // A zero window extent leaves the scale at 1. Isotropic example: viewport 100 × 50 over
        // window 200 × 200 gives 0.5 and 0.25, and both become 0.25 with their own signs.
        if (s.windowExt.width() != 0 && s.windowExt.height() != 0) {
            sx = double(s.viewportExt.width()) / s.windowExt.width();
            sy = double(s.viewportExt.height()) / s.windowExt.height();
            if (s.mapMode == 7) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = sx < 0 ? -m : m;
                sy = sy < 0 ? -m : m;
            }
        }
        break;
    default: break;
    }
    // The window origin lands on the viewport origin: with window origin (10, 0), viewport origin
    // (100, 0) and scale 1, logical x 10 maps to 100. The world transform is applied before this
    // page mapping.
    QTransform page;
    page.translate(s.viewportOrg.x(), s.viewportOrg.y());
    page.scale(sx, sy);
    page.translate(-s.windowOrg.x(), -s.windowOrg.y());
    return s.world * page;
}

void PaintDevice::mappingChanged()
{
    applyClip();
}

void PaintDevice::polyline(const QList<QPoint> &points, bool updatePen)
{
    if (points.isEmpty())
        return;
    // Without updatePen, the first point only places the pen and the old position comes back
    // afterwards. With updatePen, drawing starts from the current position, so {a, b} draws
    // pos→a→b and leaves the pen at b.
    const QPoint saved = m_state.pos;
    qsizetype i = 0;
    if (!updatePen) {
        m_state.pos = points.first();
        i = 1;
    }
    for (; i < points.size(); ++i)
        lineTo(points.at(i).x(), points.at(i).y());
    if (!updatePen)
        m_state.pos = saved;
}

void PaintDevice::polygon(const QList<QPoint> &points)
{
    polyPolygon({points});
}

void PaintDevice::polyPolygon(const QList<QList<QPoint>> &polygons)
{
    // Filled together, so that the fill mode makes holes where polygons overlap.
    if (m_state.brush.style != BrushStyle::Clear) {
        QPainterPath path;
        path.setFillRule(m_state.windingFill ? Qt::WindingFill : Qt::OddEvenFill);
        // Polygons with fewer than two points take part in neither the fill nor the outline.
        for (const QList<QPoint> &p : polygons)
            if (p.size() >= 2)
                path.addPolygon(QPolygonF(QPolygon(p)));
        prepareBrush(m_state.brush);
        m_painter.setPen(Qt::NoPen);
        m_painter.drawPath(path);
    }
    // Outlines are drawn after the fill, each closed to its first point and drawn through lineTo,
    // so the end-point rule applies.
    for (const QList<QPoint> &p : polygons) {
        if (p.size() < 2)
            continue;
        QList<QPoint> closed = p;
        closed.append(p.first());
        polyline(closed, false);
    }
}

void PaintDevice::polyBezier(const QList<QPoint> &points, bool fromPen)
{
    QList<QPoint> pts = points;
    if (fromPen)
        pts.prepend(m_state.pos);
    // Needs a start point and at least one full triple, and points past the last full triple are
    // dropped. With 7 points, two curves are drawn and the pen ends on the seventh; with 6, one
    // curve is drawn and the pen ends on the fourth.
    if (pts.size() < 4)
        return;
    QPainterPath path(pts.first());
    qsizetype i = 1;
    for (; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts.at(i), pts.at(i + 1), pts.at(i + 2));
    if (fromPen)
        m_state.pos = pts.at(i - 1);
    if (m_state.pen.style == PenStyle::Clear)
        return;
    preparePen();
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
}

void PaintDevice::preparePen()
{
    const Pen &p = m_state.pen;
    if (p.style == PenStyle::Clear) {
        m_painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(toQColor(p.color));
    pen.setStyle(qtPenStyle(p.style));
    pen.setWidthF(p.width <= 1 ? 0.0 : double(std::min(p.width, 1000))); // 0: one device pixel
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
    // In opaque mode, the gaps of dashed lines take the background colour.
    m_painter.setBackgroundMode(m_state.bkMode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter.setBackground(toQColor(m_state.bkColor));
}

void PaintDevice::prepareBrush(const Brush &b)
{
    m_painter.setBrush(QBrush(toQColor(b.color), qtBrushStyle(b.style)));
    // In opaque mode, the gaps of hatch patterns take the background colour.
    m_painter.setBackgroundMode(m_state.bkMode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter.setBackground(toQColor(m_state.bkColor));
}

void PaintDevice::lineTo(int x, int y)
{
    const QPoint from = m_state.pos;
    m_state.pos = QPoint(x, y);
    // The position moves even for a clear pen or a zero-length line, and neither of them draws.
    if (m_state.pen.style == PenStyle::Clear || from == QPoint(x, y))
        return;
    const Pen &pen = m_state.pen;
    if (pen.style == PenStyle::Solid || pen.style == PenStyle::InsideFrame) {
        if (from.y() == y || from.x() == x) {
            // Straight rules and frames: the covered pixels exactly, end point left out.
            const int w = std::max(1, pen.width);
            QRectF band;
            // With (10,5)→(14,5), x 10 to 13 is covered; with (14,5)→(10,5), x 11 to 14 is
            // covered, so the start is kept and the end left out either way. Width 3 covers y - 1
            // to y + 1.
            if (from.y() == y) {
                const int x0 = from.x() < x ? from.x() : x + 1;
                const int x1 = from.x() < x ? x : from.x() + 1;
                band = QRectF(x0, y - (w - 1) / 2, x1 - x0, w);
            } else {
                const int y0 = from.y() < y ? from.y() : y + 1;
                const int y1 = from.y() < y ? y : from.y() + 1;
                band = QRectF(x - (w - 1) / 2, y0, w, y1 - y0);
            }
            fillDeviceBand(band, toQColor(pen.color));
            return;
        }
    }
    // Other styles and slanted lines are drawn with the QPainter pen set up by preparePen.
    preparePen();
    m_painter.drawLine(QPointF(from.x(), from.y()), QPointF(x, y));
}

void PaintDevice::fillDeviceBand(const QRectF &logical, const QColor &color)
{
    // At a reduced scale a one-unit band keeps at least one device pixel, as a pen does.
    QRectF d = m_painter.transform().mapRect(logical);
    if (d.width() < 1.0)
        d.setWidth(1.0);
    if (d.height() < 1.0)
        d.setHeight(1.0);
    m_painter.save();
    // The transform is reset so that the widened size and the fill are in device pixels; the band
    // is the bounding box of the mapped rectangle.
    m_painter.resetTransform();
    m_painter.fillRect(d, color);
    m_painter.restore();
}

void PaintDevice::rectangle(const Rect &r0)
{
    const Rect r = normalized(r0);
    // Empty boxes draw nothing. The fill covers width × height pixels from the top-left corner.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (m_state.brush.style != BrushStyle::Clear) {
        prepareBrush(m_state.brush);
        m_painter.setPen(Qt::NoPen);
        m_painter.drawRect(QRectF(r.left, r.top, r.width(), r.height()));
    }
    if (m_state.pen.style != PenStyle::Clear) {
        preparePen();
        m_painter.setBrush(Qt::NoBrush);
        // A box one unit wide or tall would give inner() zero extent, so it is filled in the pen
        // colour instead.
        if (r.width() == 1 || r.height() == 1)
            m_painter.fillRect(QRectF(r.left, r.top, r.width(), r.height()), toQColor(m_state.pen.color));
        else
            m_painter.drawRect(inner(r));
    }
}

void PaintDevice::ellipse(const Rect &r0)
{
    const Rect r = normalized(r0);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Fill and outline share the inner box, so the pen runs through the centres of the edge
    // pixels.
    const QRectF box = inner(r);
    if (m_state.brush.style != BrushStyle::Clear) {
        prepareBrush(m_state.brush);
        m_painter.setPen(Qt::NoPen);
        m_painter.drawEllipse(box);
    }
    if (m_state.pen.style != PenStyle::Clear) {
        preparePen();
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawEllipse(box);
    }
}

void PaintDevice::roundRect(const Rect &r0, int cw, int ch)
{
    const Rect r = normalized(r0);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const QRectF box = inner(r);
    // Each radius is half the corner size, clamped to half the box: a corner width of 20 gives 10,
    // cut to 4 on an 8-wide box.
    const double rx = std::clamp(std::abs(cw) / 2.0, 0.0, box.width() / 2);
    const double ry = std::clamp(std::abs(ch) / 2.0, 0.0, box.height() / 2);
    if (m_state.brush.style != BrushStyle::Clear) {
        prepareBrush(m_state.brush);
        m_painter.setPen(Qt::NoPen);
        m_painter.drawRoundedRect(box, rx, ry);
    }
    if (m_state.pen.style != PenStyle::Clear) {
        preparePen();
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRoundedRect(box, rx, ry);
    }
}

void PaintDevice::fillRect(const Rect &r0, const Brush &brush)
{
    const Rect r = normalized(r0);
    // Fill only, with no outline; a clear brush draws nothing.
    if (r.width() <= 0 || r.height() <= 0 || brush.style == BrushStyle::Clear)
        return;
    prepareBrush(brush);
    m_painter.setPen(Qt::NoPen);
    m_painter.drawRect(QRectF(r.left, r.top, r.width(), r.height()));
}

QFont PaintDevice::qtFont(int &ascent, int &descent) const
{
    const Font &f = m_state.font;
    FontLibrary &lib = FontLibrary::system();
    const FontMetrics m = lib.metrics(f, m_dpi);
    ascent = m.ascent;
    descent = m.descent;
    const ResolvedFont rf = lib.resolve(f.name, f.bold, f.italic);
    // An empty resolved family falls back to the requested name.
    QFont q(rf.familyName.isEmpty() ? f.name : rf.familyName);
    // The em size: the cell height less the internal leading.
    q.setPixelSize(std::max(1, m.height - m.internalLeading));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferNoHinting);
    return q;
}

void PaintDevice::textOut(int x, int y, quint32 options, const Rect *clip, QStringView text, const QList<int> &dx)
{
    const quint32 align = m_state.textAlign;
    // With UpdateCP, the given point is ignored and the current pen position is used.
    if (align & textalign::UpdateCP) {
        x = m_state.pos.x();
        y = m_state.pos.y();
    }
    // The opaque rectangle is filled even when the text is empty.
    if (clip && (options & textout::Opaque))
        fillRect(*clip, Brush{BrushStyle::Solid, m_state.bkColor});
    if (text.isEmpty())
        return;
    int ascent = 0, descent = 0;
    const QFont qf = qtFont(ascent, descent);
    QList<int> adv = dx;
    // Explicit advances are used only when there is one per character; otherwise the font library
    // supplies all of them.
    if (adv.size() < text.size())
        adv = FontLibrary::system().advances(m_state.font, text, m_dpi);
    qint64 width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        width += adv.at(i);
    int left = x;
    const quint32 h = align & textalign::HorizontalMask;
    // At x 100 with a summed width of 41, right alignment gives a left of 59 and centring gives
    // 80, with integer halving.
    if (h == textalign::Right)
        left = int(x - width);
    else if (h == textalign::Center)
        left = int(x - width / 2);
    // Top alignment is the default, with the baseline one ascent below y. Baseline alignment puts
    // it at y, and bottom alignment one descent above y.
    int baseline = y + ascent;
    const quint32 v = align & textalign::VerticalMask;
    if (v == textalign::Baseline)
        baseline = y;
    else if (v == textalign::Bottom)
        baseline = y - descent;
    // Only left and right alignment move the pen position; centred text leaves it in place.
    if ((align & textalign::UpdateCP) && h == textalign::Left)
        m_state.pos.setX(int(x + width));
    else if ((align & textalign::UpdateCP) && h == textalign::Right)
        m_state.pos.setX(int(x - width));

    m_painter.save();
    if (clip && (options & textout::Clipped))
        m_painter.setClipRect(QRectF(clip->left, clip->top, clip->width(), clip->height()), Qt::IntersectClip);
    // Escapement is in tenths of a degree and turns the text about the reference point, negated
    // because y grows downward.
    if (m_state.font.escapement != 0) {
        m_painter.translate(x, y);
        m_painter.rotate(-m_state.font.escapement / 10.0);
        m_painter.translate(-x, -y);
    }
    if (m_state.bkMode == BkMode::Opaque)
        m_painter.fillRect(QRectF(left, baseline - ascent, double(width), ascent + descent), toQColor(m_state.bkColor));
    // Glyphs far larger than any page, or squeezed or sheared out of all proportion, are not
    // drawn: the glyph rasterizer cannot hold them. The singular values of the transform
    // scaled to the em size are the glyph's largest and smallest stretch.
    const QTransform &t = m_painter.transform();
    const double em = qf.pixelSize();
    const double a = t.m11() * em, b = t.m12() * em, c = t.m21() * em, d = t.m22() * em;
    const double sum = a * a + b * b + c * c + d * d;
    const double det = a * d - b * c;
    const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
    const double largest = std::sqrt((sum + root) / 2);
    const double smallest = std::sqrt(std::max(0.0, (sum - root) / 2));
    // With the identity transform and a 13-pixel em, a = d = 13 and b = c = 0, so both stretches
    // are 13 and the text is drawn. A NaN also fails this test, and the text is then skipped.
    if (!(largest < 4096 && smallest * 32 > largest)) {
        m_painter.restore();
        return;
    }
    m_painter.setFont(qf);
    m_painter.setPen(toQColor(m_state.textColor));
    m_painter.setBackgroundMode(Qt::TransparentMode);
    double pen = left;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = 1;
        // A surrogate pair is drawn as one string and advances by both of its code units' entries.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            n = 2;
        const QChar c = text.at(i);
        // Spaces and control characters are not drawn but still advance the pen.
        if (!c.isSpace() && c.unicode() >= 0x20)
            m_painter.drawText(QPointF(pen, baseline), text.mid(i, n).toString());
        for (qsizetype k = 0; k < n; ++k)
            pen += adv.at(i + k);
        i += n - 1;
    }
    m_painter.restore();
}

void PaintDevice::stretchImage(const Rect &dest, const QImage &image, const QRect &src, quint32 rasterOp)
{
    // Null images and zero-size targets are skipped; the two constant raster ops fill the target
    // without using the image.
    if (image.isNull() || dest.width() == 0 || dest.height() == 0)
        return;
    const QRectF target(dest.left, dest.top, dest.width(), dest.height());
    switch (rasterOp) {
    case rop::Blackness:
        m_painter.fillRect(target.normalized(), Qt::black);
        return;
    case rop::Whiteness:
        m_painter.fillRect(target.normalized(), Qt::white);
        return;
    default:
        break;
    }
    // This hint is set outside the save below, so it stays on the painter afterwards.
    const bool smooth = m_state.stretchMode == StretchMode::Halftone;
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    // A negative width or height mirrors the picture, as the stretch copy does.
    m_painter.save();
    m_painter.translate(target.center());
    // A width of -50 at left 100 targets x 50 to 100, mirrored; the image goes into the centred
    // box of positive size.
    m_painter.scale(dest.width() < 0 ? -1 : 1, dest.height() < 0 ? -1 : 1);
    const QRectF t(-std::abs(target.width()) / 2, -std::abs(target.height()) / 2, std::abs(target.width()),
                   std::abs(target.height()));
    m_painter.drawImage(t, image, QRectF(src));
    m_painter.restore();
}

void PaintDevice::drawNested(const Rect &dest, const Metafile &metafile)
{
    // The nested page uses the current painter transform and clip, so dest is in this page's
    // logical units.
    playMetafile(m_painter, metafile, QRectF(dest.left, dest.top, dest.width(), dest.height()));
}

void PaintDevice::intersectClip(const Rect &r0)
{
    const Rect r = normalized(r0);
    // Mapped to page device units through the current mapping; under rotation, the rectangle
    // becomes its bounding box.
    const QRegion rect(mapping().mapRect(QRect(r.left, r.top, r.width(), r.height())));
    m_state.clip = m_state.clip ? m_state.clip->intersected(rect) : rect;
    applyClip();
}

void PaintDevice::excludeClip(const Rect &r0)
{
    const Rect r = normalized(r0);
    const QRegion rect(mapping().mapRect(QRect(r.left, r.top, r.width(), r.height())));
    // Without a clip the whole device is visible: a large rectangle stands for it.
    const QRegion all(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
    // The whole-device region spans from -2^24 to 2^24 on each axis.
    m_state.clip = (m_state.clip ? *m_state.clip : all).subtracted(rect);
    applyClip();
}

void PaintDevice::setClip(const std::optional<QRegion> &region)
{
    m_state.clip = region;
    applyClip();
}

void PaintDevice::save()
{
    // Once kMaxSaved states are stored, further saves are dropped.
    if (m_saved.size() < kMaxSaved)
        m_saved.push_back(m_state);
}

bool PaintDevice::restore(int relative)
{
    // Only negative values count: -1 takes the last saved state, and with 3 saved, -2 restores the
    // second and leaves one stored.
    if (relative >= 0 || m_saved.empty())
        return false;
    const qint64 levels = -qint64(relative);
    if (levels > qint64(m_saved.size()))
        return false;
    m_state = m_saved[m_saved.size() - size_t(levels)];
    m_saved.resize(m_saved.size() - size_t(levels));
    // The restored state may carry a different clip and mapping, so the painter is rebuilt from
    // it.
    applyClip();
    return true;
}

} // namespace platform::gdi
