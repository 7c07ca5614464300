#pragma once
// Test data for the page store: small but valid EMF pages (header, one UTF-16 text record,
// end of file) and whole stored-report files built from them.
#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

namespace storedpages_test
{

inline void putU32(QByteArray &b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

inline void putI32(QByteArray &b, qint32 v)
{
    putU32(b, static_cast<quint32>(v));
}

inline void putF32(QByteArray &b, float v)
{
    quint32 bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    putU32(b, bits);
}

inline qint32 i32At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<qint32>(b.constData() + offset);
}

inline void setI32At(QByteArray &b, qsizetype offset, qint32 v)
{
    qToLittleEndian(v, b.data() + offset);
}

// An A5 landscape page (0.01 mm frame, 96-dpi reference) with `text` at (40, 60) device pixels.
// `filler` adds that many bytes of pseudo-random words as a comment record, to make pages of
// any size that still compress like real ones.
inline QByteArray emfPage(const QString &text, int filler = 0, quint32 seed = 1)
{
    const int widthPx = 794, heightPx = 559;
    QByteArray records;

    // EMR_EXTTEXTOUTW
    const qsizetype chars = text.size();
    const qsizetype stringBytes = (chars * 2 + 3) / 4 * 4;
    const quint32 textSize = quint32(76 + stringBytes + 4 * chars);
    putU32(records, 84);
    putU32(records, textSize);
    for (int v : { 40, 60, 40 + 8 * int(chars), 80 })
        putI32(records, v);
    putU32(records, 1); // GM_COMPATIBLE
    putF32(records, 0.0f);
    putF32(records, 0.0f);
    putI32(records, 40);
    putI32(records, 60);
    putU32(records, quint32(chars));
    putU32(records, 76); // offString
    putU32(records, 0); // fOptions
    for (int v : { 0, 0, -1, -1 })
        putI32(records, v);
    putU32(records, quint32(76 + stringBytes)); // offDx
    QByteArray utf16(stringBytes, '\0');
    for (qsizetype i = 0; i < chars; ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), utf16.data() + 2 * i);
    records.append(utf16);
    for (qsizetype i = 0; i < chars; ++i)
        putU32(records, 8);

    // EMR_GDICOMMENT with filler data (a simple linear congruential sequence).
    if (filler > 0) {
        const int padded = (filler + 3) / 4 * 4;
        putU32(records, 70);
        putU32(records, quint32(12 + padded));
        putU32(records, quint32(padded));
        quint32 x = seed;
        for (int i = 0; i < padded / 4; ++i) {
            x = x * 1664525u + 1013904223u;
            putU32(records, (x >> 16) % 64); // small values, like coordinates
        }
    }

    // EMR_EOF
    QByteArray eof;
    putU32(eof, 14);
    putU32(eof, 20);
    putU32(eof, 0);
    putU32(eof, 16);
    putU32(eof, 20);

    const int recordCount = 3 + (filler > 0 ? 1 : 0);
    QByteArray header;
    putU32(header, 1); // EMR_HEADER
    putU32(header, 108);
    for (int v : { 0, 0, widthPx - 1, heightPx - 1 })
        putI32(header, v);
    for (int v : { 0, 0, 21000 - 1, 14800 - 1 })
        putI32(header, v);
    putU32(header, 0x464D4520); // " EMF"
    putU32(header, 0x10000);
    putU32(header, quint32(108 + records.size() + eof.size()));
    putU32(header, quint32(recordCount));
    putU32(header, 1); // handles (0 reserved) and sReserved
    putU32(header, 0); // nDescription
    putU32(header, 0); // offDescription
    putU32(header, 0); // nPalEntries
    putI32(header, widthPx);
    putI32(header, heightPx);
    putI32(header, 210);
    putI32(header, 148);
    putU32(header, 0);
    putU32(header, 0);
    putU32(header, 0);
    putI32(header, 210000);
    putI32(header, 148000);
    return header + records + eof;
}

// A varied set of pages: page i says "Sayfa i" in Turkish letters and carries i * 997 bytes
// of filler, so pages differ in size and a few thousand bytes pass a small memory limit.
inline std::vector<QByteArray> samplePages(int count)
{
    std::vector<QByteArray> pages;
    for (int i = 1; i <= count; ++i)
        pages.push_back(emfPage(QStringLiteral("Sayfa %1 – İşçi ığdır ŞÇÖÜ").arg(i), i * 997, quint32(i)));
    return pages;
}

} // namespace storedpages_test
