/*
 * Builds an enhanced metafile in memory. Each drawing call appends one record to m_records through
 * begin, the field writers and end, while addBounds grows the picture's bounding box and m_count
 * counts records. finish then puts the 108-byte header in front, with the bounds, the caller's
 * frame, the total size, the record count and a fixed 96-dpi reference device.
 */
#include "platform/gdi/EmfWriter_p.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/Fonts.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace platform::gdi {

namespace {
// Reference device: a 96-dpi screen of 1920 x 1440 pixels, 508 x 381 mm.
constexpr int kDevW = 1920, kDevH = 1440, kDevMmW = 508, kDevMmH = 381;

quint32 brushHatch(BrushStyle s)
{
    switch (s) {
    case BrushStyle::Horizontal: return 0;
    case BrushStyle::Vertical: return 1;
    case BrushStyle::FDiagonal: return 2;
    case BrushStyle::BDiagonal: return 3;
    case BrushStyle::Cross: return 4;
    case BrushStyle::DiagCross: return 5;
    // Solid and clear brushes also land here; createBrush marks them non-hatched, so this value
    // goes unused for them.
    default: return 0;
    }
}
} // namespace

EmfWriter::EmfWriter() = default;

// The record fields written one by one come through here: growing the array and copying
// costs a fraction of QByteArray::append, which goes the general way of insert.
void EmfWriter::bytes(const char *data, qsizetype size)
{
    const qsizetype at = m_records.size();
    m_records.resize(at + size);
    std::memcpy(m_records.data() + at, data, size_t(size));
}

void EmfWriter::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    bytes(b, 4);
}

void EmfWriter::rect(const Rect &r)
{
    i32(r.left);
    i32(r.top);
    i32(r.right);
    i32(r.bottom);
}

void EmfWriter::begin(quint32 type)
{
    // Only one start offset is kept, so records cannot nest; each begin must be closed by end
    // before the next.
    m_start = m_records.size();
    u32(type);
    u32(0); // size, set by end()
}

void EmfWriter::end()
{
    while ((m_records.size() - m_start) % 4 != 0)
        m_records.append('\0');
    // The size field at offset 4 is patched once the padded length is known; a record with a
    // 3-byte tail gets one zero byte to reach a multiple of 4.
    qToLittleEndian(quint32(m_records.size() - m_start), m_records.data() + m_start + 4);
    ++m_count;
}

void EmfWriter::addBounds(const Rect &r)
{
    // Empty or inverted rectangles do not widen the bounds; bounds are kept with exclusive right
    // and bottom edges and made inclusive in finish.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (!m_hasBounds) {
        m_bounds = r;
        m_hasBounds = true;
        return;
    }
    m_bounds.left = std::min(m_bounds.left, r.left);
    m_bounds.top = std::min(m_bounds.top, r.top);
    m_bounds.right = std::max(m_bounds.right, r.right);
    m_bounds.bottom = std::max(m_bounds.bottom, r.bottom);
}

void EmfWriter::simple(quint32 type)
{
    begin(type);
    end();
}

void EmfWriter::withValue(quint32 type, quint32 value)
{
    begin(type);
    u32(value);
    end();
}

void EmfWriter::withPoint(quint32 type, int x, int y)
{
    begin(type);
    i32(x);
    i32(y);
    end();
}

void EmfWriter::withRect(quint32 type, const Rect &r)
{
    begin(type);
    rect(r);
    end();
}

void EmfWriter::roundRect(const Rect &r, int cornerWidth, int cornerHeight)
{
    begin(emr::RoundRect);
    rect(r);
    i32(cornerWidth);
    i32(cornerHeight);
    end();
}

void EmfWriter::createPen(quint32 handle, const Pen &pen)
{
    begin(emr::CreatePen);
    u32(handle);
    u32(quint32(pen.style));
    i32(pen.width);
    // The width is stored as a point whose second coordinate is 0.
    i32(0);
    // Only the 24 colour bits are kept; the top byte is cleared.
    u32(pen.color & 0xFFFFFF);
    end();
}

void EmfWriter::createBrush(quint32 handle, const Brush &brush)
{
    begin(emr::CreateBrushIndirect);
    u32(handle);
    quint32 style = 0; // BS_SOLID
    if (brush.style == BrushStyle::Clear)
        style = 1; // BS_NULL
    else if (brush.style != BrushStyle::Solid)
        style = 2; // BS_HATCHED
    u32(style);
    u32(brush.color & 0xFFFFFF);
    u32(brushHatch(brush.style));
    end();
}

void EmfWriter::createFont(quint32 handle, const Font &font, int height)
{
    begin(emr::ExtCreateFontIndirectW);
    u32(handle);
    i32(height);
    i32(0);                          // width
    i32(font.escapement);
    // Setting orientation equal to escapement turns each character with its line.
    i32(font.escapement);            // orientation
    i32(font.bold ? 700 : 400);
    const char flags[8] = {char(font.italic ? 1 : 0), char(font.underline ? 1 : 0), char(font.strikeOut ? 1 : 0),
                           char(font.charset), 0 /*out precision*/, 0 /*clip precision*/, 0 /*quality*/,
                           0 /*pitch and family*/};
    m_records.append(flags, 8);
    char face[64] = {};
    // The face field has room for 32 UTF-16 units; at most 31 are copied, so a zero terminator
    // always remains, and longer names are cut.
    const qsizetype n = std::min<qsizetype>(font.name.size(), 31);
    for (qsizetype i = 0; i < n; ++i)
        qToLittleEndian(quint16(font.name.at(i).unicode()), face + 2 * i);
    m_records.append(face, 64);
    end();
}

void EmfWriter::selectClipRect(const Rect *r)
{
    begin(emr::ExtSelectClipRgn);
    // No rectangle writes an empty region with RgnCopy, which removes the clip.
    if (!r) {
        u32(0);
        u32(emr::RgnCopy);
        end();
        return;
    }
    // 48 bytes of region data: the 32-byte header and one 16-byte rectangle; the rectangle is
    // written twice, once as the header's bounds.
    u32(32 + 16); // region data: header and one rectangle
    u32(emr::RgnCopy);
    u32(32);      // header size
    u32(1);       // RDH_RECTANGLES
    u32(1);       // count
    u32(16);      // size of the rectangles
    rect(*r);     // bounds
    rect(*r);
    end();
}

void EmfWriter::patBlt(const Rect &r)
{
    begin(emr::BitBlt);
    // Record bounds are inclusive, so one is taken off the exclusive right and bottom edges: a
    // rectangle from 0 to 10 covers pixels 0 to 9.
    rect(Rect{r.left, r.top, r.right - 1, r.bottom - 1});
    i32(r.left);
    i32(r.top);
    i32(r.width());
    i32(r.height());
    // PatCopy paints with the selected brush, so the source fields below stay zero.
    u32(rop::PatCopy);
    i32(0);
    i32(0);
    // Source transform: identity (eM11, eM12, eM21, eM22, eDx, eDy).
    const float xf[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (float f : xf) {
        quint32 v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    u32(0); // background colour of the source
    u32(0); // usage
    u32(0); // offBmi
    u32(0); // cbBmi
    u32(0); // offBits
    u32(0); // cbBits
    end();
    addBounds(r);
}

void EmfWriter::extTextOut(int x, int y, quint32 options, const Rect *clip, QStringView text, const QList<int> &dx,
                           const Rect &bounds)
{
    begin(emr::ExtTextOutW);
    rect(Rect{bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1});
    u32(1); // GM_COMPATIBLE
    const float scale = 0.0f;
    quint32 sv;
    std::memcpy(&sv, &scale, 4);
    u32(sv);
    u32(sv);
    i32(x);
    i32(y);
    const auto n = quint32(text.size());
    u32(n);
    // 76 is the fixed part of the record before the string: type and size 8, bounds 16, mode 4,
    // two scales 8, reference point 8, count, string offset and options 12, clip rectangle 16 and
    // the dx offset 4.
    const quint32 offString = 76;
    // The string is rounded up to 4 bytes: 3 characters take 6 bytes and reserve 8, which the
    // padding loop below fills so the advances start at offDx.
    const quint32 strBytes = (n * 2 + 3) & ~3u;
    u32(offString);
    u32(options);
    if (clip)
        rect(*clip);
    else
        rect(Rect{0, 0, -1, -1});
    u32(offString + strBytes); // offDx
    for (QChar c : text) {
        char b[2];
        qToLittleEndian(quint16(c.unicode()), b);
        bytes(b, 2);
    }
    while ((m_records.size() - m_start) % 4 != 0)
        m_records.append('\0');
    for (quint32 i = 0; i < n; ++i)
        i32(i < quint32(dx.size()) ? dx.at(i) : 0);
    end();
    addBounds(bounds);
}

void EmfWriter::stretchDIBits(const Rect &dest, const QImage &image, const Rect &src, quint32 rasterOp)
{
    // 24-bit bottom-up device-independent bitmap; transparency is composed onto white.
    QImage img = image.convertToFormat(QImage::Format_RGB888);
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        for (int yy = 0; yy < image.height(); ++yy)
            for (int xx = 0; xx < image.width(); ++xx) {
                const QRgb p = image.pixel(xx, yy);
                const int a = qAlpha(p);
                // Each channel is mixed with white by its alpha: red 0 at alpha 128 gives (0 + 255
                // * 127) / 255 = 127.
                flat.setPixel(xx, yy, qRgb((qRed(p) * a + 255 * (255 - a)) / 255, (qGreen(p) * a + 255 * (255 - a)) / 255,
                                           (qBlue(p) * a + 255 * (255 - a)) / 255));
            }
        img = flat;
    }
    const int w = img.width(), h = img.height();
    // Rows are padded to 4 bytes: 5 pixels take 15 bytes and a 16-byte stride.
    const quint32 stride = (quint32(w) * 3 + 3) & ~3u;
    const quint32 bitsSize = stride * quint32(h);
    begin(emr::StretchDIBits);
    rect(Rect{dest.left, dest.top, dest.right - 1, dest.bottom - 1});
    i32(dest.left);
    i32(dest.top);
    i32(src.left);
    // ySrc counts from the bottom row of a bottom-up bitmap.
    i32(h - src.bottom);
    i32(src.width());
    i32(src.height());
    // The fixed part of the record is 80 bytes, the 40-byte header follows it, and the pixels
    // start at 120.
    u32(80);          // offBmiSrc
    u32(40);          // cbBmiSrc
    u32(120);         // offBitsSrc
    u32(bitsSize);    // cbBitsSrc
    u32(0);           // DIB_RGB_COLORS
    u32(rasterOp);
    i32(dest.width());
    i32(dest.height());
    // BITMAPINFOHEADER
    u32(40);
    i32(w);
    i32(h);
    char planesBits[4];
    qToLittleEndian(quint16(1), planesBits);
    qToLittleEndian(quint16(24), planesBits + 2);
    m_records.append(planesBits, 4);
    u32(0);        // BI_RGB
    u32(bitsSize);
    i32(3780);     // 96 dpi in pixels per metre
    i32(3780);
    u32(0);
    u32(0);
    QByteArray row(qsizetype(stride), '\0');
    // Rows go out last first to make the bitmap bottom-up, and each pixel is swapped from RGB to
    // the BGR order the bitmap stores.
    for (int yy = h - 1; yy >= 0; --yy) {
        const uchar *line = img.constScanLine(yy);
        for (int xx = 0; xx < w; ++xx) {
            row[xx * 3] = char(line[xx * 3 + 2]);
            row[xx * 3 + 1] = char(line[xx * 3 + 1]);
            row[xx * 3 + 2] = char(line[xx * 3]);
        }
        m_records.append(row);
    }
    end();
    addBounds(dest);
}

void EmfWriter::eof()
{
    begin(emr::Eof);
    u32(0);  // nPalEntries
    u32(16); // offPalEntries
    // nSizeLast repeats this record's own size, 8 + 12 bytes.
    u32(20); // nSizeLast
    end();
}

QByteArray EmfWriter::finish(QSize frame, quint16 handles) const
{
    QByteArray out;
    out.reserve(108 + m_records.size());
    auto put = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const Rect bounds = m_hasBounds ? Rect{m_bounds.left, m_bounds.top, m_bounds.right - 1, m_bounds.bottom - 1}
                                    : Rect{0, 0, -1, -1};
    put(emr::Header);
    put(108);
    put(quint32(bounds.left));
    put(quint32(bounds.top));
    put(quint32(bounds.right));
    put(quint32(bounds.bottom));
    put(0);
    put(0);
    put(quint32(frame.width()));
    put(quint32(frame.height()));
    put(emr::Signature);
    put(0x10000);
    put(quint32(108 + m_records.size()));
    // The header is itself a record, hence one more than m_count.
    put(m_count + 1);
    put(quint32(handles)); // nHandles (16 bits) and the reserved 16 bits
    put(0);                // nDescription
    put(0);                // offDescription
    put(0);                // nPalEntries
    put(kDevW);
    put(kDevH);
    put(kDevMmW);
    put(kDevMmH);
    put(0); // cbPixelFormat
    put(0); // offPixelFormat
    put(0); // bOpenGL
    // The device size again, in micrometres.
    put(kDevMmW * 1000);
    put(kDevMmH * 1000);
    out.append(m_records);
    return out;
}

} // namespace platform::gdi
