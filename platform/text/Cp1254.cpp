/*
 * Converts between UTF-16 and Windows-1254 with a local table. Bytes below 0x80 map to themselves,
 * 0x80..0x9F go through kHigh80, and 0xA0..0xFF are Latin-1 with six Turkish letters swapped in.
 * unicodeToByte is the single reverse lookup that the per-character, whole-string and check
 * functions share, and it answers -1 for anything the code page cannot hold.
 */
#include "platform/text/Cp1254.h"

#include <array>

namespace platform::text {

namespace {

// Bytes 0x80..0x9F; the bytes the code page leaves undefined keep their own value.
constexpr std::array<char16_t, 32> kHigh80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178};

// Bytes 0xA0..0xFF are Latin-1 except six Turkish letters.
char16_t highByteToUnicode(unsigned char b)
{
    switch (b) {
    case 0xD0: return 0x011E;  // Ğ
    case 0xDD: return 0x0130;  // İ
    case 0xDE: return 0x015E;  // Ş
    case 0xF0: return 0x011F;  // ğ
    case 0xFD: return 0x0131;  // ı
    case 0xFE: return 0x015F;  // ş
    default: return b;
    }
}

int unicodeToByte(char16_t u)
{
    if (u < 0x80)
        return u;
    if (u >= 0xA0 && u <= 0xFF) {
        switch (u) {
        case 0xD0: case 0xDD: case 0xDE: case 0xF0: case 0xFD: case 0xFE:
            return -1;  // Ð Ý Þ ð ý þ: replaced by the Turkish letters
        default:
            return u;
        }
    }
    switch (u) {
    case 0x011E: return 0xD0;
    case 0x0130: return 0xDD;
    case 0x015E: return 0xDE;
    case 0x011F: return 0xF0;
    case 0x0131: return 0xFD;
    case 0x015F: return 0xFE;
    default: break;
    }
    // Linear search of the 32 entries; an undefined byte maps back to itself, so U+0081 gives
    // 0x81.
    for (int i = 0; i < 32; ++i)
        if (kHigh80[i] == u)
            return 0x80 + i;
    return -1;
}

}  // namespace

char toCp1254Char(QChar c)
{
    const int b = unicodeToByte(c.unicode());
    return static_cast<char>(b < 0 ? '?' : b);
}

QChar fromCp1254Char(unsigned char byte)
{
    if (byte < 0x80)
        return QChar(char16_t(byte));
    // For example, byte 0x9F reads kHigh80[31].
    if (byte < 0xA0)
        return QChar(kHigh80[byte - 0x80]);
    return QChar(highByteToUnicode(byte));
}

bool isCp1254(QChar c)
{
    return unicodeToByte(c.unicode()) >= 0;
}

QByteArray toCp1254(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(toCp1254Char(text[i]));
        // Each half of a surrogate pair is unmappable on its own; skipping the low half makes the
        // whole character produce a single '?'.
        i += startsSurrogatePair(text, i);
    }
    return out;
}

QString fromCp1254(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out.append(fromCp1254Char(static_cast<unsigned char>(b)));
    return out;
}

QString toCp1254Text(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(isCp1254(text[i]) ? text[i] : QChar(u'?'));
        i += startsSurrogatePair(text, i);
    }
    return out;
}

bool startsSurrogatePair(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

}  // namespace platform::text
