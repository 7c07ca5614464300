/*
 * Checks the LZW and ASCII85 encoders three ways: exact code sequences for tiny inputs, a reread
 * of a long random stream at the code widths a PDF reader expects, and decoding by qpdf, both
 * alone and with the two filters chained. The helpers below pack and unpack codes themselves, so
 * no decoder of this program takes part.
 */
#include "report_output/LZW.h"

#include "PdfTools.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Packs codes most significant bit first, padding the last byte with zero bits.
QByteArray pack(const std::vector<std::pair<int, int>> &codesAndWidths)
{
    // Pending bits are the low count bits of bits, and older bits shift out of the 64-bit word
    // unused. Worked: codes 256 and 257 at 9 bits emit 0x80, then 0x40, and leave the bits 01,
    // which padding turns into 0x40.
    QByteArray out;
    quint64 bits = 0;
    int count = 0;
    for (auto [code, width] : codesAndWidths) {
        bits = (bits << width) | quint64(code);
        count += width;
        while (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    if (count > 0)
        out += char((bits << (8 - count)) & 0xFF);
    return out;
}

// The codes of an LZW stream read back at the widths a PDF reader uses (early change).
std::vector<int> unpackCodes(const QByteArray &bytes)
{
    std::vector<int> codes;
    quint64 bits = 0;
    int count = 0;
    qsizetype pos = 0;
    // Early change: the width becomes 10 when next reaches 511, one code before entry 511 needs
    // ten bits. The steps to 11 and 12 bits follow the same rule.
    int width = 9;
    int next = 258;
    bool first = true;
    for (;;) {
        while (count < width && pos < bytes.size()) {
            bits = (bits << 8) | static_cast<unsigned char>(bytes[pos++]);
            count += 8;
        }
        if (count < width)
            break;
        count -= width;
        const int code = int((bits >> count) & ((1u << width) - 1));
        codes.push_back(code);
        if (code == 257)
            break;
        // After a clear, the first code adds no entry; first records that.
        if (code == 256) {
            width = 9;
            next = 258;
            first = true;
            continue;
        }
        if (!first)
            ++next;
        first = false;
        if (next + 1 >= 4096)
            width = 12;
        else if (next + 1 >= 2048)
            width = 12;
        else if (next + 1 >= 1024)
            width = 11;
        else if (next + 1 >= 512)
            width = 10;
    }
    return codes;
}

QByteArray randomBytes(int size, unsigned seed, int alphabet = 256)
{
    // A fixed seed gives the same bytes on every run. An alphabet of 3 gives only the bytes 0, 1
    // and 2.
    std::mt19937 rng(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (auto &c : out)
        c = char(rng() % unsigned(alphabet));
    return out;
}

} // namespace

TEST(LZW, KnownCodeSequences)
{
    struct Case {
        const char *name;
        QByteArray source;
        std::vector<std::pair<int, int>> codes;
    };
    // In ABABABA the encoder makes 258 = AB, 259 = BA and 260 = ABA. It then emits 260 at once for
    // the last three bytes, before a decoder has built that entry.
    const Case cases[] = {
        {"empty: clear and end only", QByteArray(), {{256, 9}, {257, 9}}},
        {"one byte", QByteArray("A"), {{256, 9}, {65, 9}, {257, 9}}},
        {"ABABABA reuses the entry made in the same step", QByteArray("ABABABA"),
         {{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {257, 9}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        LZWEncode(c.source, out);
        EXPECT_EQ(out.toHex(), pack(c.codes).toHex());
    }
    // The empty case is checked again against literal bytes, so the expectation does not rest on
    // pack alone.
    QByteArray empty;
    LZWEncode(QByteArray(), empty);
    EXPECT_EQ(empty, QByteArray::fromHex("804040"));
}

TEST(LZW, CodeWidthGrowsAndTableRestartsAsReadersExpect)
{
    // Random bytes add one entry per code, so every width and several clear codes occur.
    const QByteArray source = randomBytes(20000, 7);
    QByteArray out;
    LZWEncode(source, out);
    const std::vector<int> codes = unpackCodes(out);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), 256);
    EXPECT_EQ(codes.back(), 257);
    // unpackCodes reads at the widths a reader uses; it only ends on the end code, with no
    // code out of range, when the encoder switched widths at the same points.
    const int clears = int(std::count(codes.begin(), codes.end(), 256));
    // The first clear opens the stream, so three or more clears mean the table filled and
    // restarted at least twice.
    EXPECT_GE(clears, 3);
    for (int c : codes)
        EXPECT_LT(c, 4096);
}

TEST(ASCII85, Vectors)
{
    struct Case {
        const char *name;
        QByteArray source;
        QByteArray expected;
    };
    QByteArray fortyGroups, fortyOneGroups;
    for (int i = 0; i < 40; ++i)
        fortyGroups += "abcd";
    fortyOneGroups = fortyGroups + "abcd";
    const QByteArray group = "@:E_W"; // "abcd"
    // These cases show a line break once a line passes 200 characters: 40 five-character groups
    // give no break, a 41st adds CR LF before ~>, and each z counts as five. One zero byte becomes
    // !!, because z stands only for four zero bytes.
    const Case cases[] = {
        {"empty", QByteArray(), "~>"},
        {"one zero byte", QByteArray(1, '\0'), "!!~>"},
        {"four zero bytes", QByteArray(4, '\0'), "z~>"},
        {"short last group", QByteArray("abcde"), "@:E_WAH~>"},
        {"Man", QByteArray("Man "), "9jqo^~>"},
        {"40 groups fit one line", fortyGroups, group.repeated(40) + "~>"},
        {"41st group ends the line", fortyOneGroups, group.repeated(41) + "\r\n~>"},
        {"a z group counts as five", QByteArray(4 * 41, '\0'), QByteArray(41, 'z') + "\r\n~>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from nonempty output shows that the encoder replaces it instead of appending.
        QByteArray out = "old content";
        ASCII85Encode(c.source, out);
        EXPECT_EQ(out, c.expected);
    }
}

// Our encodings decoded by qpdf: the stream data qpdf filters must equal what we encoded.
TEST(LZWInterop, QpdfDecodesWhatWeEncode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray repeated;
    for (int i = 0; i < 5000; ++i)
        repeated += "Ekmek " + QByteArray::number(i % 37) + ";";
    struct Case {
        const char *name;
        QByteArray source;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"ABABABA", QByteArray("ABABABA")},
        {"random, many table restarts", randomBytes(120000, 1)},
        {"few symbols, long matches", randomBytes(150000, 2, 3)},
        {"all zero", QByteArray(70000, '\0')},
        {"text", repeated},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray lzw, a85, both;
        LZWEncode(c.source, lzw);
        ASCII85Encode(c.source, a85);
        // This is ASCII85 of the LZW output, so the filter list undoes ASCII85 first and LZW
        // second.
        ASCII85Encode(lzw, both);
        const struct {
            QByteArray filters;
            QByteArray data;
        } streams[] = {{"/LZWDecode", lzw}, {"/ASCII85Decode", a85}, {"/ASCII85Decode /LZWDecode", both}};
        for (const auto &s : streams) {
            SCOPED_TRACE(s.filters.constData());
            const QString path = dir.filePath(QStringLiteral("s.pdf"));
            ASSERT_TRUE(pdftest::writeFile(path, pdftest::pdfWithStream(s.filters, s.data)));
            const auto check = pdftest::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
            EXPECT_TRUE(check.ok()) << check.standardOutput.constData() << check.standardError.constData();
            const auto decoded = pdftest::run(
                QStringLiteral("qpdf"), {QStringLiteral("--show-object=4"), QStringLiteral("--filtered-stream-data"), path});
            ASSERT_TRUE(decoded.ok()) << decoded.standardError.constData();
            // The sizes go through EXPECT_EQ so both counts are printed; the bytes go through
            // EXPECT_TRUE, so a mismatch prints no buffer of over 100000 bytes.
            EXPECT_EQ(decoded.standardOutput.size(), c.source.size());
            EXPECT_TRUE(decoded.standardOutput == c.source);
        }
    }
}
