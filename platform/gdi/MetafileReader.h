#pragma once

// Walks the records of an enhanced metafile held in memory, checking every size:
// a record must be at least 8 bytes, a multiple of 4 and lie inside the data; the first
// must be a header with the EMF signature. next() hands out every record up to and including
// the end record; it stops at the end of the data or at the first bad record (then error()
// says why). Never reads out of bounds. The bytes must outlive the reader.

#include "platform/gdi/GdiTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace platform::gdi {

// Fields of the EMF header that the layer uses.
struct EmfHeader {
    QRect bounds;        // inclusive bounds of the drawing, device pixels
    QRect frame;         // frame in 0.01 mm as stored; its size is right - left, bottom - top
    quint32 totalBytes = 0;
    quint32 recordCount = 0;
    quint16 handleCount = 0;
    QSize deviceSize;    // reference device, pixels
    QSize deviceMillimetres;
};

// Reads the header of a metafile; nothing when the bytes do not start with a valid one.
std::optional<EmfHeader> readEmfHeader(QByteArrayView bytes);

class MetafileReader
{
public:
    explicit MetafileReader(QByteArrayView bytes);

    // Advances to the next record; false after the end record, at the end of data or on error.
    bool next();
    quint32 type() const { return m_type; }
    // The current record, including its 8-byte type and size.
    QByteArrayView record() const { return m_record; }
    // Offset of the current record from the start of the metafile.
    qsizetype offset() const { return m_offset; }
    bool atEnd() const { return m_done; }
    bool sawEof() const { return m_sawEof; }
    const QString &error() const { return m_error; }

private:
    QByteArrayView m_data;
    QByteArrayView m_record;
    qsizetype m_offset = 0;
    qsizetype m_nextOffset = 0;
    quint32 m_type = 0;
    int m_count = 0;
    bool m_done = false;
    bool m_sawEof = false;
    QString m_error;
};

// The text of an EXTTEXTOUTW (UTF-16) or EXTTEXTOUTA (8-bit, read as Windows-1254) record.
struct EmfText {
    QPoint reference;   // logical units
    quint32 options = 0;
    Rect rect;          // options rectangle as stored (right and bottom left out)
    QString text;
    QList<int> dx;      // one advance per character; empty when the record has none
    quint32 graphicsMode = 1;
};
// Reads a text record with every offset checked; nothing when it is not a valid one.
std::optional<EmfText> readTextRecord(QByteArrayView record);

// Little-endian reads inside a record view; out of range answers nothing.
std::optional<quint32> readU32(QByteArrayView data, qsizetype offset);
std::optional<qint32> readI32(QByteArrayView data, qsizetype offset);
std::optional<quint16> readU16(QByteArrayView data, qsizetype offset);

} // namespace platform::gdi
