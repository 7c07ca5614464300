// Text search in stored pages: text records only, one record at a time, Turkish case rules
// without case sensitivity, and broken pages answer without crashing.

#include "report/BRMetaSearch.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/MetafileCanvas.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <atomic>
#include <thread>
#include <vector>

using namespace platform::gdi;

namespace {

// Draws a frame first, so the page holds records other than text, then writes each line with its
// own textOut, 20 units below the last from y = 40, giving one text record per line.
Metafile pageWith(const QStringList &lines)
{
    Metafile page = Metafile::withPixelSize(794, 1123);
    MetafileCanvas c(page);
    c.setPen(Pen{PenStyle::Solid, 1, kBlack});
    c.rectangle(Rect{10, 10, 700, 30});
    int y = 40;
    for (const QString &line : lines) {
        c.textOut(20, y, line);
        y += 20;
    }
    c.close();
    return page;
}

// A page whose one text record is 8-bit (Windows-1254) text.
Metafile ansiPage(const QByteArray &text)
{
    // Starts from an empty page and builds one 8-bit text record by hand as little-endian 32-bit
    // words; the record's size is written as 0 first and patched once the padded length is known.
    const Metafile base = pageWith({});
    QByteArray rec;
    auto u32 = [&rec](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        rec.append(b, 4);
    };
    u32(emr::ExtTextOutA);
    u32(0);
    for (quint32 v : {0u, 0u, 100u, 20u, 1u, 0u, 0u, 10u, 10u})
        u32(v);
    // The character count is the byte count of the text; 76 matches the 19 words written before
    // the text (76 bytes), which is where the text is appended.
    u32(quint32(text.size()));
    u32(76);
    for (quint32 v : {0u, 0u, 0u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0u})
        u32(v);
    rec.append(text);
    // Records end on a 4-byte boundary: for example 76 bytes plus 11 of text make 87, padded with
    // one zero to 88.
    while (rec.size() % 4)
        rec.append('\0');
    qToLittleEndian(quint32(rec.size()), rec.data() + 4);
    // Put the record in front of the end record (the last 20 bytes) and fix the header.
    QByteArray bytes = base.bytes();
    bytes.insert(bytes.size() - 20, rec);
    // The page's total size at byte 48 grows by the inserted record, and the count at byte 52 goes
    // up by one for it.
    qToLittleEndian(quint32(bytes.size()), bytes.data() + 48);
    qToLittleEndian(qFromLittleEndian<quint32>(bytes.constData() + 52) + 1, bytes.data() + 52);
    return Metafile::fromBytes(bytes);
}

} // namespace

// Without case sensitivity the text is compared by Turkish upper-casing, where i goes to İ and ı
// to I, so 'kirmizi' misses 'KIRMIZI' while 'kırmızı' finds it. Each text record is searched
// alone, so text across two lines is not found, and empty text finds nothing.
TEST(BRMetaSearch, FindsTextInTextRecordsByCaseRules)
{
    const Metafile page = pageWith({QStringLiteral("ŞİŞLİ FIRINI A.Ş."), QStringLiteral("Irmak Caddesi"),
                                    QStringLiteral("KIRMIZI"), QStringLiteral("İrsaliye Toplamı")});
    struct Case {
        const char *name;
        QString text;
        bool caseSensitive;
        bool found;
    };
    const Case cases[] = {
        {"lower case found in capitals", QStringLiteral("şişli fırını"), false, true},
        {"case sensitive does not match capitals", QStringLiteral("şişli fırını"), true, false},
        {"case sensitive exact", QStringLiteral("ŞİŞLİ"), true, true},
        {"dotless ı upper-cases to I", QStringLiteral("kırmızı"), false, true},
        {"dotted i upper-cases to İ, not I", QStringLiteral("kirmizi"), false, false},
        {"i finds İ", QStringLiteral("irsaliye"), false, true},
        {"ı finds I", QStringLiteral("ırmak"), false, true},
        {"part of a line", QStringLiteral("toplamı"), false, true},
        {"text split over two records is not found", QStringLiteral("A.Ş. Irmak"), false, false},
        {"absent text", QStringLiteral("fatura"), false, false},
        {"empty text", QString(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindTextInMetafile(c.text, page, c.caseSensitive), c.found);
    }
}

TEST(BRMetaSearch, EightBitTextRecordsAreReadAsTurkishCodePage)
{
    // "Şeker ığdır" in Windows-1254.
    const Metafile page = ansiPage(QByteArray("\xDE" "eker \xFD\xF0" "d\xFDr"));
    EXPECT_TRUE(FindTextInMetafile(QStringLiteral("ŞEKER"), page, false));
    // Case-sensitive search still matches, since the 8-bit text decodes to the same lowercase
    // letters.
    EXPECT_TRUE(FindTextInMetafile(QStringLiteral("ığdır"), page, true));
    EXPECT_FALSE(FindTextInMetafile(QStringLiteral("igdir"), page, false));
}

TEST(BRMetaSearch, BrokenPagesAnswerWithoutCrashing)
{
    const Metafile page = pageWith({QStringLiteral("Önce"), QStringLiteral("Sonra")});
    QByteArray bytes = page.bytes();
    // Cut the page in the middle of the second text record.
    const qsizetype second = bytes.lastIndexOf(QByteArray("S\0o\0n\0r\0a\0", 10));
    ASSERT_GT(second, 0);
    const Metafile cut = Metafile::fromBytes(bytes.left(second + 4));
    EXPECT_TRUE(FindTextInMetafile(QStringLiteral("önce"), cut, false));
    EXPECT_FALSE(FindTextInMetafile(QStringLiteral("sonra"), cut, false));
    // An empty Metafile and 200 bytes of 0xFF hold no readable page and give false.
    EXPECT_FALSE(FindTextInMetafile(QStringLiteral("x"), Metafile(), false));
    EXPECT_FALSE(FindTextInMetafile(QStringLiteral("x"), Metafile::fromBytes(QByteArray(200, '\xFF')), false));
}

// Four threads run 200 rounds of a search that must find 'satış' and a case-sensitive one that
// must not; an atomic counter records any wrong answer.
TEST(BRMetaSearch, SearchesFromSeveralThreadsTakeTurns)
{
    const Metafile page = pageWith({QStringLiteral("Günlük Satış"), QStringLiteral("Kasa")});
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (!FindTextInMetafile(QStringLiteral("satış"), page, false))
                    ++wrong;
                if (FindTextInMetafile(QStringLiteral("satış"), page, true))
                    ++wrong;
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}
