/*
 * Turns a bitmap header and its pixel rows into an RGB32 image. The header is read in its 12-byte
 * core form or a 40-to-1024-byte form; size, compression and depth are checked; masks and palette
 * are gathered; and each row is unpacked pixel by pixel. Every failure goes through fail, which
 * fills the optional error text and returns a null image.
 */
#include "platform/gdi/Dib_p.h"

#include "platform/gdi/MetafileReader.h"
#include "platform/gdi/Picture.h"

#include <bit>

namespace platform::gdi {

namespace {
QImage fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return {};
}

// Value of a masked field scaled to 0..255.
int channel(quint32 pixel, quint32 mask)
{
    if (mask == 0)
        return 0;
    // The field is shifted down to bit 0 and scaled with rounding: for mask 0x7C00 the shift is 10
    // and max 31, so 31 gives 255 and 16 gives (4080 + 15) / 31 = 132.
    const int shift = std::countr_zero(mask);
    const quint32 max = mask >> shift;
    const quint32 v = (pixel & mask) >> shift;
    return int((v * 255 + max / 2) / max);
}
} // namespace

QImage decodeDib(QByteArrayView info, QByteArrayView bits, QString *error)
{
    const auto headerSize = readU32(info, 0);
    if (!headerSize)
        return fail(error, QStringLiteral("Resim başlığı kesik"));
    qint64 width = 0, height = 0;
    quint32 bitCount = 0, compression = 0, colorsUsed = 0;
    qsizetype paletteAt = 0;
    int paletteEntry = 4;
    if (*headerSize == 12) { // core header
        const auto w = readU16(info, 4), h = readU16(info, 6), bc = readU16(info, 10);
        if (!w || !h || !bc)
            return fail(error, QStringLiteral("Resim başlığı kesik"));
        width = *w;
        height = *h;
        bitCount = *bc;
        paletteAt = 12;
        paletteEntry = 3;
    } else if (*headerSize >= 40 && *headerSize <= 1024) {
        const auto w = readI32(info, 4), h = readI32(info, 8);
        const auto bc = readU16(info, 14);
        const auto comp = readU32(info, 16), used = readU32(info, 32);
        if (!w || !h || !bc || !comp || !used)
            return fail(error, QStringLiteral("Resim başlığı kesik"));
        width = *w;
        height = *h;
        bitCount = *bc;
        compression = *comp;
        colorsUsed = *used;
        paletteAt = qsizetype(*headerSize);
    } else {
        return fail(error, QStringLiteral("Bilinmeyen resim başlığı"));
    }
    // A negative height marks rows stored top to bottom; otherwise the first stored row is the
    // image's last.
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width * height > kMaxPicturePixels)
        return fail(error, QStringLiteral("Geçersiz resim boyutu"));
    if (compression != 0 && compression != 3)
        return fail(error, QStringLiteral("Desteklenmeyen resim sıkıştırması"));
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return fail(error, QStringLiteral("Desteklenmeyen renk derinliği"));

    quint32 rMask = 0, gMask = 0, bMask = 0;
    // Without explicit masks, 16-bit pixels are read as five bits per colour and 32-bit pixels as
    // one byte per colour, with the top byte ignored.
    if (bitCount == 16) {
        rMask = 0x7C00;
        gMask = 0x03E0;
        bMask = 0x001F;
    } else if (bitCount == 32) {
        rMask = 0xFF0000;
        gMask = 0xFF00;
        bMask = 0xFF;
    }
    if (compression == 3) {
        if (bitCount != 16 && bitCount != 32)
            return fail(error, QStringLiteral("Geçersiz renk maskesi"));
        // The three masks follow a 40-byte header (or lie inside a larger one).
        const qsizetype at = 40;
        const auto r = readU32(info, at), g = readU32(info, at + 4), b = readU32(info, at + 8);
        if (!r || !g || !b)
            return fail(error, QStringLiteral("Renk maskeleri kesik"));
        rMask = *r;
        gMask = *g;
        bMask = *b;
        // With a bare 40-byte header the masks sit after it, so the palette offset moves past
        // their 12 bytes.
        if (*headerSize == 40)
            paletteAt += 12;
    }

    QList<QRgb> palette;
    if (bitCount <= 8) {
        // Zero colours used means the full table for the depth, e.g. 16 entries at 4 bits.
        quint32 n = colorsUsed ? colorsUsed : (1u << bitCount);
        if (n > 256)
            return fail(error, QStringLiteral("Geçersiz renk tablosu"));
        if (qint64(paletteAt) + qint64(n) * paletteEntry > info.size())
            return fail(error, QStringLiteral("Renk tablosu kesik"));
        for (quint32 i = 0; i < n; ++i) {
            const auto *p = reinterpret_cast<const uchar *>(info.data() + paletteAt + qsizetype(i) * paletteEntry);
            palette.append(qRgb(p[2], p[1], p[0]));
        }
        // Padding the table to 2^bitCount entries with black lets any pixel index be looked up
        // without a range check.
        palette.resize(qsizetype(1) << bitCount, qRgb(0, 0, 0));
    }

    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, rounded to 256, a stride of
    // 32 bytes.
    const qint64 stride = ((width * bitCount + 31) / 32) * 4;
    if (stride * height > bits.size())
        return fail(error, QStringLiteral("Resim verisi kesik"));

    QImage img(int(width), int(height), QImage::Format_RGB32);
    if (img.isNull())
        return fail(error, QStringLiteral("Resim için bellek yok"));
    const auto *data = reinterpret_cast<const uchar *>(bits.data());
    for (qint64 row = 0; row < height; ++row) {
        const uchar *src = data + row * stride;
        auto *dst = reinterpret_cast<QRgb *>(img.scanLine(int(topDown ? row : height - 1 - row)));
        for (qint64 x = 0; x < width; ++x) {
            switch (bitCount) {
            // Bit 7 of each byte holds the leftmost of its eight pixels.
            case 1: dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1]; break;
            // The first pixel of each byte is in the high nibble.
            case 4: dst[x] = palette[(src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
            case 8: dst[x] = palette[src[x]]; break;
            case 16: {
                const quint32 p = quint32(src[x * 2]) | (quint32(src[x * 2 + 1]) << 8);
                dst[x] = qRgb(channel(p, rMask), channel(p, gMask), channel(p, bMask));
                break;
            }
            // 24-bit pixels are stored blue, green, red.
            case 24: dst[x] = qRgb(src[x * 3 + 2], src[x * 3 + 1], src[x * 3]); break;
            case 32: {
                const quint32 p = quint32(src[x * 4]) | (quint32(src[x * 4 + 1]) << 8) | (quint32(src[x * 4 + 2]) << 16)
                                  | (quint32(src[x * 4 + 3]) << 24);
                dst[x] = qRgb(channel(p, rMask), channel(p, gMask), channel(p, bMask));
                break;
            }
            }
        }
    }
    return img;
}

} // namespace platform::gdi
