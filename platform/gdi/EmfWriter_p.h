#pragma once

// Builds the byte form of EMF records for MetafileCanvas: each call appends one record
// (little-endian, sizes padded to 4) and keeps the record count and drawing bounds that
// the header needs.

#include "platform/gdi/GdiTypes.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QStringView>

namespace platform::gdi {

class EmfWriter
{
public:
    EmfWriter();

    void simple(quint32 type);                    // a record without parameters
    void withValue(quint32 type, quint32 value);  // one 32-bit parameter
    void withPoint(quint32 type, int x, int y);
    void withRect(quint32 type, const Rect &r);   // RECTANGLE, ELLIPSE, INTERSECTCLIPRECT (inclusive-exclusive as given)
    void roundRect(const Rect &r, int cornerWidth, int cornerHeight);
    void createPen(quint32 handle, const Pen &pen);
    void createBrush(quint32 handle, const Brush &brush);
    void createFont(quint32 handle, const Font &font, int height);
    void selectClipRect(const Rect *r); // null: back to the default clip
    void patBlt(const Rect &r);         // BITBLT with PATCOPY and no source
    void extTextOut(int x, int y, quint32 options, const Rect *clip, QStringView text, const QList<int> &dx,
                    const Rect &bounds);
    void stretchDIBits(const Rect &dest, const QImage &image, const Rect &src, quint32 rasterOp);
    void eof();

    // Widens the drawing bounds by r (exclusive right and bottom).
    void addBounds(const Rect &r);

    // The whole metafile: a header for the given frame (0.01 mm) and reference device,
    // then the records. handles = the highest object index + 1.
    QByteArray finish(QSize frame001mm, quint16 handles) const;

private:
    void begin(quint32 type);
    void end();
    void bytes(const char *data, qsizetype size);
    void u32(quint32 v);
    void i32(qint32 v) { u32(quint32(v)); }
    void rect(const Rect &r);

    QByteArray m_records;
    qsizetype m_start = 0;
    quint32 m_count = 0;
    bool m_hasBounds = false;
    Rect m_bounds;
};

} // namespace platform::gdi
