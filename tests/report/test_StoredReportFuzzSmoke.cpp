// A bounded, deterministic run of the stored-report fuzz inputs over mutated valid files.
// It always runs; the libFuzzer targets (tests/fuzz/brp, tests/fuzz/brpplay) explore further
// when built.
#include "StoredPagesTestData.h"
#include "report/BRPageStore.h"
#include "tests/fuzz/brp/StoredReportFuzz.h"
#include "tests/fuzz/brpplay/PlayStoredReportFuzz.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace storedpages_test;

namespace
{

// Builds the saved bytes of a page list holding `pages`, with or without compression: the pages
// are added, the list is finished, saved into a temporary directory and read back; if the file
// cannot be opened the expectation fails and empty bytes come back.
QByteArray storedFile(const std::vector<QByteArray> &pages, bool compressed)
{
    // The directory and the file in it last until the function returns, so readAll runs before
    // they are deleted.
    QTemporaryDir dir;
    TBRPageList list;
    list.SetCompression(compressed);
    list.SetStream(std::make_unique<TBRStream>());
    for (const QByteArray &p : pages)
        list.AddPage(p);
    // Finish comes after the last page and before SaveToFile.
    list.Finish();
    list.SaveToFile(dir.filePath(QStringLiteral("seed.brp")));
    QFile f(dir.filePath(QStringLiteral("seed.brp")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Seeds: the same three pages saved uncompressed and compressed, then every .brp fixture; each
// fixture must also load with at least one page, so a broken fixture fails here instead of seeding
// the run.
std::vector<QByteArray> seeds()
{
    const std::vector<QByteArray> pages = { emfPage(QStringLiteral("Bir")),
        emfPage(QStringLiteral("İki"), 200), emfPage(QStringLiteral("Üç"), 40) };
    std::vector<QByteArray> result = { storedFile(pages, false), storedFile(pages, true) };
    // The fixtures the fuzz target starts from must stay valid files.
    const QDir fixtures(QStringLiteral(KORVADEN_FIXTURES "/brp"));
    // Sorting by name keeps the seed order, and with it the seed each mutation index picks, the
    // same on every run.
    for (const QString &name : fixtures.entryList({ QStringLiteral("*.brp") }, QDir::Files, QDir::Name)) {
        QFile f(fixtures.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        result.push_back(f.readAll());
        TBRPageList list;
        EXPECT_NO_THROW(list.LoadFromFile(fixtures.filePath(name))) << name.toStdString();
        EXPECT_GT(list.PageCount(), 0) << name.toStdString();
    }
    return result;
}

// Mutations that aim at the fields a loader trusts: counts, offsets and back pointers.
QByteArray mutate(QByteArray bytes, std::mt19937 &rng)
{
    // Signed 32-bit limits, small values, and the file size and four bytes either side of it, so a
    // written count or offset can land just before, at or past the end.
    const qint32 interesting[] = { 0, 1, -1, 3, 4, 12, 124, 128, 0x7FFFFFFF, qint32(0x80000000),
        qint32(bytes.size()), qint32(bytes.size()) - 4, qint32(bytes.size()) + 4 };
    const int steps = 1 + int(rng() % 4);
    // The loop stops once the bytes are empty, because rng() % 0 below would divide by zero.
    for (int s = 0; s < steps && !bytes.isEmpty(); ++s) {
        const auto at = qsizetype(rng() % quint32(bytes.size()));
        switch (rng() % 6) {
        case 0:
            bytes[at] = char(bytes.at(at) ^ (1 << (rng() % 8)));
            break;
        case 1:
            bytes[at] = char(rng());
            break;
        case 2:
            // The position is rounded down to a multiple of four and clamped so four bytes fit:
            // size 10 and at 9 give min(8, 6) = 6, so bytes 6 to 9 are written.
            if (bytes.size() >= 4)
                setI32At(bytes, std::min(at & ~qsizetype(3), bytes.size() - 4),
                    interesting[rng() % std::size(interesting)]);
            break;
        case 3:
            // Keeps the first `at` bytes; at 0 empties the input and ends the loop.
            bytes.truncate(at);
            break;
        case 4:
            // Inserts a copy of up to 63 bytes taken from a random position; mid stops at the end
            // of the data.
            bytes.insert(at, bytes.mid(qsizetype(rng() % quint32(bytes.size())), int(rng() % 64)));
            break;
        default:
            // Removes up to 15 bytes; a length past the end removes to the end.
            bytes.remove(at, int(rng() % 16));
            break;
        }
    }
    return bytes;
}

TEST(StoredReportFuzzSmoke, MutatedFilesNeverCrashOrHang)
{
    const std::vector<QByteArray> base = seeds();
    // A fixed seed makes all 3000 inputs the same on every run, so a failure is reproduced by the
    // index SCOPED_TRACE reports.
    std::mt19937 rng(20240611);
    const auto run = [](const QByteArray &input) {
        const auto *data = reinterpret_cast<const std::uint8_t *>(input.constData());
        fuzzStoredReport(data, std::size_t(input.size()));
        // Loaded and then paged through as the preview does.
        fuzzPlayStoredReport(data, std::size_t(input.size()));
    };
    // The unmutated seeds go through first.
    for (const QByteArray &seed : base)
        run(seed);
    for (int i = 0; i < 3000; ++i) {
        // Inputs cycle through the seeds by index; mutate takes its bytes by value, so each input
        // starts from the untouched seed.
        const QByteArray input = mutate(base[std::size_t(i) % base.size()], rng);
        SCOPED_TRACE(i);
        run(input);
    }
}

} // namespace
