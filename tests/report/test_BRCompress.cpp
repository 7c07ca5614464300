/*
 * Tests TBRCompress, a byte coder whose static compressBytes and expandBytes turn a byte array
 * into a code and back, with expandBytes needing the count of bytes to rebuild. Instances either
 * write codes into a QByteArray or read a view one byte at a time through ExpandByte, reporting
 * bytesRead and overrun. Exact codes from a fresh tree and SHA-256 digests of long codes pin the
 * output bit for bit. Round trips over varied data check that expansion matches. Cut, overlong,
 * negative and spare-leaf inputs must throw EBRError.
 */
#include "report/BRCompress.h"
#include "report/BRError.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <random>

namespace
{

// Each int is truncated to one char, so byte tables can be written as plain hex values without a
// cast on every element.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Pins the codes of tiny inputs from a freshly built tree; each case also expands its code with
// the input's size, since expandBytes needs the count of bytes to rebuild.
TEST(BRCompress, KnownCodesFromAFreshTree)
{
    struct Case {
        const char *name;
        QByteArray input;
        QByteArray code;
    } const cases[] = {
        { "abc", QByteArrayLiteral("abc"), bytes({ 0x46, 0x3D, 0x01 }) },
        { "aaaa", QByteArrayLiteral("aaaa"), bytes({ 0x46, 0x45 }) },
        { "nothing", QByteArray(), QByteArray() },
        // Byte 0 is leaf 256 at depth 8, reached by seven 0 bits and a 1: one whole byte.
        { "zero byte", bytes({ 0x00 }), bytes({ 0x80 }) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hex strings with a space between bytes make a failing case print readable byte lists
        // instead of raw bytes.
        EXPECT_EQ(TBRCompress::compressBytes(c.input).toHex(' '), c.code.toHex(' '));
        EXPECT_EQ(TBRCompress::expandBytes(c.code, c.input.size()), c.input);
    }
}

// Inputs whose codes the guard holds: skewed, uniform, long runs and page-like records.
QByteArray guardInput(int kind)
{
    // std::mt19937's output sequence is fixed by the C++ standard, so seeding with 2024 + kind
    // gives every platform the same inputs and therefore the same pinned digests.
    std::mt19937 rng(2024 + kind);
    QByteArray d;
    for (int i = 0; i < 120000; ++i) {
        switch (kind) {
        // Kind 0: every byte straight from the generator.
        case 0: d += char(rng()); break;
        // Kind 1: about one byte in a thousand is random and the rest are 'A'; a hit calls rng() a
        // second time, which shifts the rest of the stream.
        case 1: d += char(rng() % 1000 == 0 ? rng() : 'A'); break;
        // Kind 2: runs of 4000 equal bytes of value (i / 4000) mod 256, so 120000 bytes give 30
        // runs holding the values 0 to 29.
        case 2: d += char((i / 4000) % 256); break;
        // Other kinds: 16-byte records of eight zero bytes, then eight characters of the
        // 11-character text picked by i % 11, so the text's phase shifts from record to record.
        default: d += char(i % 16 < 8 ? 0 : "Ekmek 250 g"[i % 11]); break;
        }
    }
    return d;
}

// Stored pages written before must read back, and pages written now must read in older
// copies of the program: the codes of these inputs, as the coder that sent its codes bit by
// bit made them, stay the same.
TEST(BRCompress, CodesOfLongInputsStayTheSame)
{
    // size is the expected code length in bytes and sha256 the lowercase hex digest of that code.
    struct Case {
        const char *name;
        int kind;
        qsizetype size;
        const char *sha256;
    } const cases[] = {
        {"uniform bytes", 0, 144937, "2b3396dbca8558ccd610d1d6dd0edae65f0e9cd1cb6e5de1de35eab716bec548"},
        {"one letter, rarely another", 1, 15135, "498b1617c4b79520064ab0f321bf57e8ce0b6508917a5e2e62101418c777ac1d"},
        {"long runs of every value", 2, 15022, "dd2e86a9b9bb35a7ae2654d166a7c15d5bef6b4e69250c915ea56fc298bfcf25"},
        {"records of zeros and text", 3, 44400, "b9fcf7b42daff65a31687bb840e7de5dc12d537516ea9d58a36cf46a20fa145d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray input = guardInput(c.kind);
        const QByteArray code = TBRCompress::compressBytes(input);
        // The length is checked on its own so a change in size shows apart from a digest mismatch.
        EXPECT_EQ(code.size(), c.size);
        EXPECT_EQ(QCryptographicHash::hash(code, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256);
        EXPECT_EQ(TBRCompress::expandBytes(code, input.size()), input);
    }
}

// Whole bytes reach the target array as soon as they are complete; a last byte with fewer than
// eight bits stays pending until the coder ends.
TEST(BRCompress, OnlyAPartialByteIsWrittenAtTheEnd)
{
    QByteArray whole;
    {
        TBRCompress coder(&whole);
        coder.CompressByte(0); // 8 bits: written at once
        EXPECT_EQ(whole.size(), 1);
        // With no bits pending, Finish must not append a padding byte, and leaving the scope after
        // Finish must not write again.
        coder.Finish();
        EXPECT_EQ(whole.size(), 1);
    }
    EXPECT_EQ(whole.size(), 1);

    QByteArray partial;
    {
        TBRCompress coder(&partial);
        coder.CompressByte('a'); // 8 bits
        coder.CompressByte('a'); // a shorter code after the splay: pending
        EXPECT_EQ(partial.size(), 1);
    }
    EXPECT_EQ(partial.size(), 2); // written by the destructor, once
}

// A reading coder must not consume input before ExpandByte is called, and expanding zero bytes
// from an empty view gives an empty array instead of throwing.
TEST(BRCompress, ExpandingZeroBytesReadsNothing)
{
    const QByteArray code = bytes({ 0x46 });
    TBRCompress coder { QByteArrayView(code) };
    EXPECT_EQ(coder.bytesRead(), 0);
    EXPECT_TRUE(TBRCompress::expandBytes(QByteArrayView(), 0).isEmpty());
}

TEST(BRCompress, RoundTrips)
{
    std::mt19937 rng(7);
    QByteArray random(100000, Qt::Uninitialized);
    for (char &c : random)
        c = static_cast<char>(rng());
    QByteArray skewed(50000, Qt::Uninitialized);
    // Small values are most frequent with p = 0.3; the standard does not fix this distribution's
    // output, so only the round trip and the size are checked, never exact codes.
    std::geometric_distribution<int> geo(0.3);
    for (char &c : skewed)
        c = static_cast<char>(std::min(geo(rng), 255));
    QByteArray allValuesThrice;
    // Each of the 256 leaves is coded three times, and the tree changes between visits.
    for (int round = 0; round < 3; ++round)
        for (int v = 0; v < 256; ++v)
            allValuesThrice.append(static_cast<char>(v));

    struct Case {
        const char *name;
        QByteArray data;
    } const cases[] = {
        { "0..255 three times", allValuesThrice },
        { "byte 255 (the deepest leaf) repeated", QByteArray(5000, '\xFF') },
        { "one value", QByteArray(10000, 'x') },
        { "random", random },
        { "skewed", skewed },
        { "text",
            QByteArrayLiteral("Fatura \xDD\xFE\xE7"
                              "i \xFD\xF0"
                              "d\xFD"
                              "r ")
                .repeated(300) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray code = TBRCompress::compressBytes(c.data);
        EXPECT_EQ(TBRCompress::expandBytes(code, c.data.size()), c.data);
    }
    // Frequent bytes get short codes.
    EXPECT_LT(TBRCompress::compressBytes(skewed).size(), skewed.size() / 2);
}

// ExpandByte one byte at a time must give the same bytes as expandBytes and use exactly the whole
// code: bytesRead equals its size and overrun stays false.
TEST(BRCompress, ByteByByteExpansionMatchesTheCoder)
{
    const QByteArray data = QByteArrayLiteral("Sayfa 1 / 12 - Toplam 1.234,50 TL").repeated(20);
    const QByteArray code = TBRCompress::compressBytes(data);
    TBRCompress coder { QByteArrayView(code) };
    QByteArray back;
    for (qsizetype i = 0; i < data.size(); ++i)
        back.append(static_cast<char>(coder.ExpandByte()));
    EXPECT_EQ(back, data);
    EXPECT_FALSE(coder.overrun());
    EXPECT_EQ(coder.bytesRead(), code.size());
}

// Every malformed input must throw EBRError from expandBytes instead of returning short or made-up
// data.
TEST(BRCompress, ShortOrInvalidCodesAreRejected)
{
    const QByteArray data = QByteArrayLiteral("0123456789").repeated(100);
    const QByteArray code = TBRCompress::compressBytes(data);
    // Every expanded byte takes at least one bit, so n code bytes decode to at most 8n bytes, and
    // a count of 8n + 1 cannot be met.
    struct Case {
        const char *name;
        QByteArray code;
        qsizetype count;
    } const cases[] = {
        { "code cut in half", code.left(code.size() / 2), data.size() },
        { "count larger than any code could hold", code, code.size() * 8 + 1 },
        { "negative count", code, -1 },
        { "no code at all", QByteArray(), 1 },
        // Eight 0 bits and a 1 reach leaf 512, the spare sibling of byte 255.
        { "spare leaf", bytes({ 0x00, 0x01 }), 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(TBRCompress::expandBytes(c.code, c.count), EBRError);
    }
}

} // namespace
