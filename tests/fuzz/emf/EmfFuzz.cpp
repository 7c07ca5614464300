/*
 * Walks the raw bytes as metafile records and reads each one as a text record. It then plays the
 * same bytes onto a 64×48 white image and decodes them as a picture. Only crashes count; every
 * result is discarded. mutateMetafile derives a new page from a valid one using a caller-owned
 * generator, so equal seeds give equal outputs.
 */
#include "tests/fuzz/emf/EmfFuzz.h"

#include "platform/gdi/MetafilePlayer.h"
#include "platform/gdi/MetafileReader.h"
#include "platform/gdi/Picture.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>

void fuzzMetafile(const std::uint8_t *data, std::size_t size)
{
    namespace gdi = platform::gdi;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    gdi::MetafileReader reader(bytes);
    while (reader.next())
        (void)gdi::readTextRecord(reader.record());
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    gdi::playMetafileBytes(painter, bytes, QRectF(0, 0, 64, 48));
    // The painter is finished before the picture decode, so the image is no longer being painted.
    painter.end();
    (void)gdi::Picture::fromBytes(bytes);
}

QByteArray mutateMetafile(const QByteArray &page, std::mt19937 &random)
{
    QByteArray out = page;
    if (out.isEmpty())
        return out;
    // Returns a value from 0 to n-1. Callers only pass n of at least 1, which the emptiness checks
    // guarantee.
    auto pick = [&](qsizetype n) { return qsizetype(std::uniform_int_distribution<qint64>(0, n - 1)(random)); };
    static const quint32 boundaries[] = {0, 1, 3, 4, 7, 8, 0x7F, 0x80, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF,
                                         0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x40000000};
    // One to four edits per call.
    const int edits = 1 + int(pick(4));
    // A cut can empty the page, which ends the edits early.
    for (int e = 0; e < edits && !out.isEmpty(); ++e) {
        switch (pick(5)) {
        case 0: // flip a bit
            out[pick(out.size())] ^= char(1 << pick(8));
            break;
        case 1: { // boundary value into an aligned 32-bit field
            if (out.size() < 4)
                break;
            // The offset is a multiple of 4 with room for four bytes: a 10-byte page gives 0 or 4.
            const qsizetype at = pick(out.size() / 4) * 4;
            qToLittleEndian(boundaries[pick(std::size(boundaries))], out.data() + at);
            break;
        }
        case 2: // cut the tail
            // Can cut to zero bytes.
            out.truncate(pick(out.size()));
            break;
        case 3: { // duplicate a range
            const qsizetype from = pick(out.size());
            // Length 1 to 256, clipped to the bytes after `from`: on a 10-byte page with `from` 7,
            // at most 3 bytes.
            const qsizetype len = std::min<qsizetype>(pick(256) + 1, out.size() - from);
            out.insert(pick(out.size()), out.mid(from, len));
            break;
        }
        default: // random byte
            out[pick(out.size())] = char(pick(256));
            break;
        }
    }
    return out;
}
