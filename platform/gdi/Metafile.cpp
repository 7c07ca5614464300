/*
 * Converts page sizes between 0.01 mm frames and 96-dpi reference pixels, and builds pages from a
 * size or from stored bytes, taking the frame from the EMF header when it is usable.
 */
#include "platform/gdi/Metafile.h"

#include "platform/gdi/MetafileReader.h"

#include <cmath>

namespace platform::gdi {

namespace {
// Rounds to nearest with halves away from zero; a zero divisor yields 0.
int mulDiv(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return 0;
    return int(std::llround(double(a) * double(b) / double(c)));
}
} // namespace

Metafile::Metafile(QSize frame001mm)
    : m_frame(frame001mm.expandedTo(QSize(0, 0)))
{
}

Metafile Metafile::withPixelSize(int widthPixels, int heightPixels)
{
    // 800 pixels gives 800*2540/96 = 21166.67, stored as 21167; width() turns that back into 800.
    return Metafile(QSize(mulDiv(widthPixels, 2540, kReferenceDpi), mulDiv(heightPixels, 2540, kReferenceDpi)));
}

Metafile Metafile::fromBytes(const QByteArray &bytes)
{
    Metafile m;
    m.m_bytes = bytes;
    if (auto h = readEmfHeader(bytes)) {
        const qint64 w = qint64(h->frame.right()) - h->frame.left();
        const qint64 ht = qint64(h->frame.bottom()) - h->frame.top();
        // An unreadable header or an empty, inverted or oversized frame keeps the default frame,
        // while the bytes are kept as given.
        if (w > 0 && ht > 0 && w < (1 << 30) && ht < (1 << 30))
            m.m_frame = QSize(int(w), int(ht));
    }
    return m;
}

int Metafile::width() const
{
    return mulDiv(m_frame.width(), kReferenceDpi, 2540);
}

int Metafile::height() const
{
    return mulDiv(m_frame.height(), kReferenceDpi, 2540);
}

} // namespace platform::gdi
