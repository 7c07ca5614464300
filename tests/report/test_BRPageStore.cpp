/*
 * Checks the stored run of report pages: TBRPageList adds pages to a TBRStream that stays in
 * memory up to its limit and then moves to a private temporary file with no name in its folder,
 * and Finish writes the final page count. SaveToFile writes a 128-byte header and one record per
 * page: its number, the next record's offset, the payload (compressed: the original size, then the
 * code) and a back pointer to its start. LoadFromFile judges size and header, copies the file into
 * a new stream and refuses damage with EBRError, keeping the pages it had. AddPage needs a stream
 * set first.
 */
#include "StoredPagesTestData.h"
#include "report/BRCompress.h"
#include "report/BRError.h"
#include "report/BRPageStore.h"

#include "platform/gdi/MetafileCanvas.h"
#include "platform/sys/Process.h"
#include "tests/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <sys/stat.h>
#include <sys/types.h>

using namespace storedpages_test;

namespace
{

// EXPECT rather than ASSERT because ASSERT can only be used in a function returning void; if the
// file does not open, the bytes read are empty and the comparison after it fails.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// An ASSERT here returns only from this helper, so the calling test goes on after a failed write.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A page list on a fresh stream, filled with `pages` and finished, as a stored run leaves it.
std::unique_ptr<TBRPageList> storedRun(const std::vector<QByteArray> &pages, bool compressed,
    std::int32_t memoryLimit = TBRStream::DefaultMemoryLimit)
{
    // Compression is set before the stream and the pages, and Finish writes the final page count
    // into the header.
    auto list = std::make_unique<TBRPageList>();
    list->SetCompression(compressed);
    list->SetStream(std::make_unique<TBRStream>(memoryLimit));
    for (const QByteArray &p : pages)
        list->AddPage(p);
    list->Finish();
    return list;
}

QByteArray savedFile(const std::vector<QByteArray> &pages, bool compressed)
{
    // The folder and its file are removed when this returns, so the bytes are read before that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.brp"));
    storedRun(pages, compressed)->SaveToFile(path);
    return readFile(path);
}

// Each test gets its own temporary folder, removed when the test ends; path() names a file in it.
class StoredPages : public ::testing::Test
{
protected:
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

TEST_F(StoredPages, SavedFileHasTheStoredReportLayout)
{
    const auto pages = samplePages(3);
    for (const bool compressed : { false, true }) {
        SCOPED_TRACE(compressed ? "compressed" : "plain");
        // The header's date must fall between the two readings of oleNow taken around the save.
        const double before = TBRPageList::oleNow();
        const QByteArray file = savedFile(pages, compressed);
        const double after = TBRPageList::oleNow();

        ASSERT_GE(file.size(), 128);
        // The header: a format word in the first four bytes, the page count at 8, the date as a
        // double at 16, the compression flag at 25 and zeros in the listed reserved bytes; records
        // begin at 128.
        EXPECT_EQ(file.left(4).toHex(' '), QByteArray("03 00 28 00"));
        EXPECT_EQ(i32At(file, 8), 3); // the final count, written by Finish
        EXPECT_EQ(file.at(25), compressed ? 1 : 0);
        double date;
        std::memcpy(&date, file.constData() + 16, 8);
        EXPECT_GE(date, before);
        EXPECT_LE(date, after);
        for (int reserved : { 4, 5, 6, 7, 12, 13, 14, 15, 24, 26, 100, 126, 127 })
            EXPECT_EQ(file.at(reserved), 0) << "byte " << reserved;

        qsizetype start = 128;
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(i32At(file, start), n);
            const qint32 next = i32At(file, start + 4);
            EXPECT_EQ(i32At(file, next - 4), start); // RecordStart
            // The payload lies between the 8 bytes of number and next offset and the 4-byte back
            // pointer: a record at 128 whose next is 1000 holds 1000 - 4 - 136 = 860 bytes.
            const QByteArray payload = file.mid(start + 8, next - 4 - (start + 8));
            if (compressed) {
                EXPECT_EQ(i32At(payload, 0), pages[n - 1].size());
                EXPECT_EQ(TBRCompress::compressBytes(pages[n - 1]), payload.mid(4));
            } else {
                EXPECT_EQ(payload, pages[n - 1]);
                if (n == 1) {
                    // The first plain payload starts at 136, and an EMF carries its ' EMF'
                    // signature 40 bytes into its header, at 176.
                    EXPECT_EQ(file.mid(176, 4), QByteArray(" EMF"));
                }
            }
            start = next;
        }
        EXPECT_EQ(start, file.size()); // no trailer
    }
}

TEST_F(StoredPages, RunsRoundTripInMemoryAndSpilled)
{
    const auto pages = samplePages(12); // about 80 KB of EMF
    struct Case {
        const char *name;
        bool compressed;
        std::int32_t memoryLimit;
        bool spills;
    } const cases[] = {
        { "plain in memory", false, TBRStream::DefaultMemoryLimit, false },
        { "compressed in memory", true, TBRStream::DefaultMemoryLimit, false },
        { "plain spilled", false, 20000, true },
        { "compressed spilled", true, 5000, true },
    };
    // The temporary folder of this test alone: whatever the runs leave there shows.
    QTemporaryDir temp;
    // TMPDIR points at this test's own folder for as long as tmpdir lives, so a temporary file
    // left by any run would be listed.
    const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    const auto tempFolder = [&temp] {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto run = storedRun(pages, c.compressed, c.memoryLimit);
            // About 80 KB passes a 20000 or 5000 byte limit, so those runs spill; the default
            // limit holds them in memory.
            EXPECT_EQ(run->Stream()->InMemory(), !c.spills);
            const QString tempName = run->Stream()->TempFileName();
            if (c.spills) {
                // The pages lie in a private file that has no name in the folder, so that
                // a crash cannot leave it behind.
                struct stat st {
                };
                // The name TempFileName gives still reaches the file, yet the file has no links,
                // reads and writes for its owner only, and holds more than the limit.
                ASSERT_EQ(::stat(QFile::encodeName(tempName).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
                EXPECT_EQ(st.st_nlink, 0u);
                EXPECT_GT(st.st_size, c.memoryLimit);
            } else {
                EXPECT_TRUE(tempName.isEmpty());
            }
            EXPECT_EQ(tempFolder(), QStringList());

            // Out of order: backwards and forwards, then past the end.
            for (int n : { 3, 1, 2, 12, 7, 6, 8 })
                EXPECT_EQ(run->GetPageBytes(n), pages[std::size_t(n - 1)]) << "page " << n;
            // Page numbers start at 1: 0 and one past the count give an empty optional.
            EXPECT_FALSE(run->GetPageBytes(13).has_value());
            EXPECT_FALSE(run->GetPageBytes(0).has_value());

            const QString file = path(c.compressed ? "c.brp" : "p.brp");
            run->SaveToFile(file);
            TBRPageList loaded;
            loaded.SetCompression(!c.compressed); // the file's own flag wins
            loaded.LoadFromFile(file);
            EXPECT_EQ(loaded.Compression(), c.compressed);
            ASSERT_EQ(loaded.PageCount(), 12);
            // A copy of the file, in memory up to the memory limit.
            EXPECT_EQ(loaded.Stream()->InMemory(), loaded.Stream()->Size() <= TBRStream::DefaultMemoryLimit);
            for (int n = 12; n >= 1; --n)
                EXPECT_EQ(loaded.GetPageBytes(n), pages[std::size_t(n - 1)]) << "page " << n;
            const auto page = loaded.GetPage(5);
            ASSERT_TRUE(page.has_value());
            EXPECT_EQ(page->bytes(), pages[4]);
            EXPECT_EQ(page->frame(), QSize(21000 - 1, 14800 - 1));
            // Saving a loaded list writes the same bytes again.
            loaded.SaveToFile(path("again.brp"));
            EXPECT_EQ(readFile(path("again.brp")), readFile(file));
        }
        // The run was destroyed at the end of the block above, and the folder is still empty.
        EXPECT_EQ(tempFolder(), QStringList());
    }
}

TEST_F(StoredPages, CompressedAndPlainRunsGiveTheSamePages)
{
    const auto pages = samplePages(5);
    auto plain = storedRun(pages, false);
    auto compressed = storedRun(pages, true);
    // The same five pages take less room compressed, and both runs give back the same bytes.
    EXPECT_LT(compressed->Stream()->Size(), plain->Stream()->Size());
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(plain->GetPageBytes(n), compressed->GetPageBytes(n));
}

TEST_F(StoredPages, OlderHeaderIsRead)
{
    // Rebuild a plain file with the 124-byte header: fields packed on 4-byte boundaries and
    // every offset 4 bytes lower.
    const auto pages = samplePages(3);
    const QByteArray file = savedFile(pages, false);
    // The older layout: format word at 0, count at 8, date at 12 instead of 16, records from 124.
    QByteArray old(124, '\0');
    std::memcpy(old.data(), file.constData(), 4);
    setI32At(old, 8, i32At(file, 8));
    std::memcpy(old.data() + 12, file.constData() + 16, 8);
    QByteArray records = file.mid(128);
    for (qsizetype start = 0; start < records.size();) {
        // Offsets are moved from a base of 128 to 124: a next offset of 1000 in the file is 872
        // within records and is written back as 996, and the back pointer before it becomes the
        // record's start plus 124.
        const qint32 next = i32At(records, start + 4) - 128;
        setI32At(records, start + 4, next + 124);
        setI32At(records, next - 4, qint32(start + 124));
        start = next;
    }
    writeFile(path("old.brp"), old + records);

    TBRPageList list;
    list.LoadFromFile(path("old.brp"));
    ASSERT_EQ(list.PageCount(), 3);
    for (int n : { 1, 3, 2 })
        EXPECT_EQ(list.GetPageBytes(n), pages[std::size_t(n - 1)]);
}

TEST_F(StoredPages, OnlyAWholeHeaderLoadsAsAnEmptyReport)
{
    // A header for 0 pages with a made-up date; only these 128 bytes, with nothing after them,
    // load as an empty report.
    const QByteArray headerOnly = TBRPageList::fileHeader(0, 45000.5, false);
    QByteArray wrongWord = headerOnly;
    wrongWord[0] = 4;
    const struct {
        const char *name;
        QByteArray bytes;
    } refused[] = {
        { "empty", QByteArray() },
        { "short", QByteArray(50, 'x') },
        { "a header less one byte", headerOnly.left(127) },
        { "a wrong format word", wrongWord },
        { "bytes after the header", headerOnly + QByteArray(16, '\0') },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        writeFile(path("short.brp"), c.bytes);
        TBRPageList list;
        EXPECT_THROW(list.LoadFromFile(path("short.brp")), EBRError);
        // A refused load leaves the list with no pages.
        EXPECT_EQ(list.PageCount(), 0);
    }
    writeFile(path("short.brp"), headerOnly);
    TBRPageList list;
    list.LoadFromFile(path("short.brp"));
    EXPECT_EQ(list.PageCount(), 0);
    EXPECT_FALSE(list.GetPageBytes(1).has_value());
    // A run with no pages, finished and saved, is a header-only file.
    auto run = storedRun({}, false);
    run->SaveToFile(path("empty.brp"));
    EXPECT_EQ(readFile(path("empty.brp")).size(), 128);
}

// Damage to a valid file; each must be refused by the loader with EBRError, page images
// included.
TEST_F(StoredPages, DamagedFilesAreRefusedCleanly)
{
    const auto pages = samplePages(3);
    const QByteArray plain = savedFile(pages, false);
    const QByteArray packed = savedFile(pages, true);
    // Page 2's record is found through page 1's next offset in each file; the damage below is
    // aimed through these offsets.
    const qint32 second = i32At(plain, 128 + 4); // start of page 2 (plain)
    const qint32 secondPacked = i32At(packed, 128 + 4); // start of page 2 (compressed)
    using Damage = std::function<void(QByteArray &)>;
    struct Case {
        const char *name;
        bool compressed;
        Damage damage;
    } const cases[] = {
        { "negative page count", false, [](QByteArray &f) { setI32At(f, 8, -1); } },
        { "one page too many", false, [](QByteArray &f) { setI32At(f, 8, 4); } },
        { "huge page count", false, [](QByteArray &f) { setI32At(f, 8, 0x7FFFFFFF); } },
        { "page numbered wrong", false, [&](QByteArray &f) { setI32At(f, second, 3); } },
        { "first page numbered 0", false, [](QByteArray &f) { setI32At(f, 128, 0); } },
        { "next offset backwards", false, [&](QByteArray &f) { setI32At(f, second + 4, 128); } },
        { "next offset onto itself", false, [&](QByteArray &f) { setI32At(f, second + 4, second); } },
        { "next offset past the end", false, [&](QByteArray &f) { setI32At(f, second + 4, f.size() + 8); } },
        { "next offset negative", false, [&](QByteArray &f) { setI32At(f, 128 + 4, -100); } },
        { "back pointer wrong", false, [&](QByteArray &f) { setI32At(f, second - 4, 0); } },
        { "compressed count negative", true, [&](QByteArray &f) { setI32At(f, secondPacked + 8, -5); } },
        { "compressed count huge", true, [&](QByteArray &f) { setI32At(f, secondPacked + 8, 0x7FFFFFF0); } },
        { "compressed count beyond its code", true,
            [&](QByteArray &f) { setI32At(f, secondPacked + 8, i32At(f, secondPacked + 8) * 20); } },
        { "format word wrong", false, [](QByteArray &f) { f[0] = 5; } },
        { "data after the last page", false, [](QByteArray &f) { f.append(QByteArray(8, '\0')); } },
        { "page image with a wrong record size", false,
            [&](QByteArray &f) { setI32At(f, second + 8 + 4, 0x7FFFFFF0); } },
        { "page image without its end record", false,
            [&](QByteArray &f) {
                // The end record of page 2 (its last 20 bytes before the back pointer) made a comment.
                setI32At(f, i32At(f, second + 4) - 4 - 20, 70);
            } },
        { "page code garbled", true,
            [&](QByteArray &f) {
                // Overwrites 16 bytes of page 2's compressed code just after its count, leaving
                // the count itself as it was.
                for (int i = 0; i < 16; ++i)
                    f[secondPacked + 12 + i] = char(0xA5 ^ i);
            } },
        { "compressed page without a count", true,
            [](QByteArray &f) {
                // Page 1 shrunk to an empty payload: a record of 12 bytes, then nothing else.
                f.truncate(128);
                // The count becomes 1, and putI32 appends the page number 1, a next offset of 140
                // and the back pointer 128: a 12-byte record with no room for the 4-byte size.
                setI32At(f, 8, 1);
                putI32(f, 1);
                putI32(f, 128 + 12);
                putI32(f, 128);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages a fresh copy of the saved bytes.
        QByteArray bytes = c.compressed ? packed : plain;
        c.damage(bytes);
        writeFile(path("bad.brp"), bytes);
        TBRPageList list;
        EXPECT_THROW(list.LoadFromFile(path("bad.brp")), EBRError);
        EXPECT_EQ(list.PageCount(), 0);
    }
}

// A loaded file is copied: what is done to it on disk afterwards (a page damaged, the file
// removed) does not reach the pages loaded.
TEST_F(StoredPages, APageDamagedOnDiskAfterLoadingKeepsTheLoadedPage)
{
    const auto pages = samplePages(3);
    for (const bool compressed : { false, true }) {
        SCOPED_TRACE(compressed);
        const QByteArray file = savedFile(pages, compressed);
        writeFile(path("later.brp"), file);
        TBRPageList list;
        list.LoadFromFile(path("later.brp"));
        const qint32 second = i32At(file, 128 + 4);
        QFile onDisk(path("later.brp"));
        // Opened read-write, the write changes the loaded file itself rather than replacing it; at
        // second + 12 it lands 4 bytes into page 2's plain payload, or at the start of its
        // compressed code.
        ASSERT_TRUE(onDisk.open(QIODevice::ReadWrite)); // the same file, not a new one
        ASSERT_TRUE(onDisk.seek(second + 12));
        ASSERT_EQ(onDisk.write(QByteArray(16, '\x5A')), 16);
        onDisk.close();
        ASSERT_TRUE(QFile::remove(path("later.brp")));
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(list.GetPageBytes(n), pages[std::size_t(n - 1)]) << n;
    }
}

TEST_F(StoredPages, EveryTruncationIsRefused)
{
    for (const bool compressed : { false, true }) {
        const QByteArray file
            = savedFile({ emfPage(QStringLiteral("a")), emfPage(QStringLiteral("bb"), 300) }, compressed);
        // Every prefix, from no bytes to one byte short, is refused, including the bare header,
        // whose count of 2 promises pages that are not there.
        for (qsizetype size = 0; size < file.size(); ++size) {
            writeFile(path("cut.brp"), file.left(size));
            TBRPageList list;
            EXPECT_THROW(list.LoadFromFile(path("cut.brp")), EBRError) << size;
        }
    }
}

TEST_F(StoredPages, FailedLoadKeepsThePagesItHad)
{
    const auto pages = samplePages(2);
    storedRun(pages, true)->SaveToFile(path("good.brp"));
    writeFile(path("bad.brp"), QByteArray(200, '\x7F'));
    // A folder and a FIFO named like report files, both refused as not being files.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.brp")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.brp")).constData(), 0600), 0);

    TBRPageList list;
    list.LoadFromFile(path("good.brp"));
    // Each refusal names the file and says why, in Turkish.
    const struct {
        const char *name;
        const char *reason;
    } cases[] = {
        { "bad.brp", ": Bu bir rapor dosyası değil: başlığı biçim sözcüğüyle başlamıyor." },
        { "missing.brp", " dosyası açılamadı: Böyle bir dosya ya da klasör yok." },
        { "folder.brp", " dosyası açılamadı: Bu bir dosya değil." },
        { "pipe.brp", " dosyası açılamadı: Bu bir dosya değil." },
    };
    for (const auto &c : cases) {
        const char *name = c.name;
        SCOPED_TRACE(name);
        try {
            list.LoadFromFile(path(name));
            ADD_FAILURE() << "loaded";
        } catch (const EBRError &e) {
            // The message is the path in double quotes followed by the reason.
            EXPECT_EQ(e.message(), QLatin1Char('"') + path(name) + QLatin1Char('"') + QString::fromUtf8(c.reason));
        }
        // After each refusal the two pages of good.brp are still there.
        EXPECT_EQ(list.PageCount(), 2);
        EXPECT_EQ(list.GetPageBytes(2), pages[1]);
    }
}

TEST_F(StoredPages, SavingOntoTheLoadedFileKeepsIt)
{
    const auto pages = samplePages(4);
    storedRun(pages, false)->SaveToFile(path("same.brp"));
    const QByteArray before = readFile(path("same.brp"));
    TBRPageList list;
    list.LoadFromFile(path("same.brp"));
    // Saving over the file it was loaded from gives the same bytes, and the list still reads its
    // pages afterwards.
    list.SaveToFile(path("same.brp"));
    EXPECT_EQ(readFile(path("same.brp")), before);
    EXPECT_EQ(list.GetPageBytes(4), pages[3]);

    // A save into a missing folder throws, and so does AddPage on a list that never got a stream.
    EXPECT_THROW(list.SaveToFile(path("no/such/folder/x.brp")), EBRError);
    TBRPageList noStream;
    EXPECT_THROW(noStream.AddPage(pages[0]), EBRError);
}

// A save stopped between two blocks leaves the file as it was (or none) and nothing beside
// it; one that goes on, reading pages between the blocks as a window that repaints does,
// writes the file whole.
TEST_F(StoredPages, AStoppedSaveLeavesTheFileAsItWas)
{
    const auto pages = samplePages(12); // spilled to the temporary file: many blocks
    // A 20000-byte limit spills the twelve pages, so the save copies them in many blocks.
    const auto run = storedRun(pages, false, 20000);
    struct Case {
        const char *name;
        bool oldFile;
        int blocks; // blocks written before the stop; -1: never stopped
    };
    const Case cases[] = {{"first block, new file", false, 1}, {"half-way, old file", true, 4},
                          {"never, reading pages between blocks", true, -1}};
    const QByteArray old("eski rapor");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.brp"));
        if (c.oldFile)
            writeFile(file, old);
        int blocks = 0;
        // The callback runs between blocks and stops the save by returning false; each time it
        // reads a page, cycling 2, 3 up to 12 and then 1, to check that reading during a save
        // works.
        const bool saved = run->SaveToFile(file, [&] {
            ++blocks;
            const int page = blocks % 12 + 1;
            EXPECT_EQ(run->GetPageBytes(page), pages[std::size_t(page - 1)]);
            // For the never-stopped case the stop count is -1, which the counter never equals, so
            // it always returns true.
            return blocks != c.blocks;
        });
        EXPECT_EQ(saved, c.blocks < 0);
        const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        if (saved) {
            EXPECT_GT(blocks, 4);
            TBRPageList loaded;
            loaded.LoadFromFile(file);
            ASSERT_EQ(loaded.PageCount(), 12);
            EXPECT_EQ(loaded.GetPageBytes(12), pages[11]);
        } else if (c.oldFile) {
            EXPECT_EQ(readFile(file), old);
        }
        // Only the report file may remain: nothing half-written beside it, and no file at all when
        // a new save is stopped.
        EXPECT_EQ(entries, (c.oldFile || saved) ? QStringList{QStringLiteral("rapor.brp")} : QStringList{});
    }
}

// A file is judged by its size and first bytes before any of it is copied: a file past the
// format's 2 GB (a sparse one) and one that is no stored report are refused at once.
TEST_F(StoredPages, AFileIsJudgedBeforeItIsCopied)
{
    // A real 128-byte header made 3 GB long by resize, beyond the format's 2 GB, and a 4 MB file
    // of 'x' with no format word.
    writeFile(path("buyuk.brp"), savedFile(samplePages(1), false).left(128));
    ASSERT_TRUE(QFile::resize(path("buyuk.brp"), 3LL << 30));
    writeFile(path("notlar.brp"), QByteArray(4 << 20, 'x'));
    struct Case {
        const char *file;
        const char *says;
    };
    const Case cases[] = {{"buyuk.brp", "dosya 2 GB'tan büyük"}, {"notlar.brp", "başlığı biçim sözcüğüyle başlamıyor"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        qint64 judgedSize = -1;
        qsizetype headBytes = -1;
        try {
            // The judge gets the file's size and its first 177 bytes; throwing from it ends
            // CreateFromFile and the error reaches the caller unchanged.
            TBRStream::CreateFromFile(path(c.file), [&](qint64 size, const QByteArray &head) {
                judgedSize = size;
                headBytes = head.size();
                throw EBRError(QStringLiteral("refused"));
            });
            ADD_FAILURE() << "not refused";
        } catch (const EBRError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("refused"));
        }
        EXPECT_EQ(judgedSize, QFileInfo(path(c.file)).size());
        EXPECT_EQ(headBytes, 177);
        TBRPageList list;
        try {
            // LoadFromFile's own judging refuses both, giving the reason in its message.
            list.LoadFromFile(path(c.file));
            ADD_FAILURE() << "loaded";
        } catch (const EBRError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
}

TEST_F(StoredPages, StreamSeeksReadsAndWritesAcrossTheSpill)
{
    // A 10-byte limit: 8 bytes stay in memory, a step back to 5 and 8 more bytes make 13, which
    // moves the stream to the file holding 'abcde' followed by 'XYZ12345'.
    TBRStream stream(10);
    stream.WriteBuffer("abcdefgh", 8);
    EXPECT_TRUE(stream.InMemory());
    EXPECT_EQ(stream.Seek(-3, TBRStream::Origin::Current), 5);
    stream.WriteBuffer("XYZ12345", 8); // passes the limit: moves to the file
    EXPECT_FALSE(stream.InMemory());
    EXPECT_EQ(stream.Position(), 13);
    EXPECT_EQ(stream.Size(), 13);
    stream.Seek(2, TBRStream::Origin::Beginning);
    char buf[20] = {};
    // From position 2 a read of 20 returns the 11 bytes left; at the end Read returns 0, while
    // ReadBuffer throws when it cannot fill its buffer and a negative position throws.
    EXPECT_EQ(stream.Read(buf, sizeof buf), 11);
    EXPECT_EQ(QByteArray(buf, 11), QByteArray("cdeXYZ12345"));
    EXPECT_EQ(stream.Read(buf, 4), 0);
    EXPECT_THROW(stream.ReadBuffer(buf, 1), EBRError);
    EXPECT_THROW(stream.Seek(-1, TBRStream::Origin::Beginning), EBRError);
    stream.Truncate(4);
    EXPECT_EQ(stream.Size(), 4);
}

// The preview reads pages on its thread while the run appends them and spills to a file.
TEST_F(StoredPages, PagesReadWhileARunAppends)
{
    const auto pages = samplePages(60);
    TBRPageList list;
    list.SetCompression(true);
    list.SetStream(std::make_unique<TBRStream>(30000));
    // The writer appends 60 compressed pages while this thread polls PageCount and reads each
    // newly counted page, plus page 1 on every pass.
    std::thread writer([&] {
        for (const QByteArray &p : pages)
            list.AddPage(p);
        list.Finish();
    });
    int mismatches = 0;
    int seen = 0;
    while (seen < int(pages.size())) {
        const int available = list.PageCount();
        for (int n = seen + 1; n <= available; ++n)
            mismatches += list.GetPageBytes(n) != pages[std::size_t(n - 1)];
        if (available > 0)
            mismatches += list.GetPageBytes(1) != pages[0]; // a step back across the file
        seen = available;
    }
    writer.join();
    EXPECT_EQ(mismatches, 0);
    // 60 pages exceed the 30000-byte limit, so by the end the stream has moved to the file.
    EXPECT_FALSE(list.Stream()->InMemory());
}

// Pages recorded by the metafile canvas, stored compressed through a spill to a file, saved
// and loaded, come back as the same metafiles, and another program still reads them.
TEST_F(StoredPages, RecordedPagesSurviveAndStayReadableByEmf2Svg)
{
    using platform::gdi::Metafile;
    std::vector<Metafile> pages;
    for (int n = 1; n <= 3; ++n) {
        Metafile page = Metafile::withPixelSize(794, 1123); // A4 at 96 dpi
        platform::gdi::MetafileCanvas canvas(page);
        canvas.textOut(40, 40, QStringLiteral("Sayfa %1 – İşçi ığdır ŞÇÖÜ").arg(n));
        for (int row = 0; row < 40; ++row)
            canvas.rectangle({ 40, 80 + row * 20, 700, 98 + row * 20 });
        canvas.close();
        pages.push_back(page);
    }
    TBRPageList run;
    run.SetCompression(true);
    // A 300-byte limit makes this run spill to the file.
    run.SetStream(std::make_unique<TBRStream>(300));
    for (const Metafile &page : pages)
        run.AddPage(page);
    run.Finish();
    EXPECT_FALSE(run.Stream()->InMemory());
    run.SaveToFile(path("canvas.brp"));

    TBRPageList list;
    list.LoadFromFile(path("canvas.brp"));
    ASSERT_EQ(list.PageCount(), 3);
    for (int n : { 2, 3, 1 }) {
        const auto page = list.GetPage(n);
        ASSERT_TRUE(page.has_value());
        // Pages read back out of order compare equal to the recorded metafiles.
        EXPECT_EQ(*page, pages[std::size_t(n - 1)]) << "page " << n;
    }

    const QString tool = QStringLiteral("/usr/bin/emf2svg-conv");
    // The external converter's check is skipped when emf2svg-conv is not installed; the round trip
    // above has already run.
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "emf2svg-conv is not installed";
    for (const int n : { 1, 3 }) {
        SCOPED_TRACE(n);
        writeFile(path("page.emf"), list.GetPage(n)->bytes());
        const auto result = platform::sys::runProcess(
            tool, { QStringLiteral("-i"), path("page.emf"), QStringLiteral("-o"), path("page.svg") });
        EXPECT_TRUE(result.ok()) << result.standardError.toStdString();
        const QString svg = QString::fromUtf8(readFile(path("page.svg")));
        EXPECT_TRUE(svg.contains(QStringLiteral("Sayfa %1 – İşçi ığdır ŞÇÖÜ").arg(n)))
            << svg.left(2000).toStdString();
    }
}

// The test data pages themselves are EMFs that another program reads.
TEST_F(StoredPages, TestPagesAreReadableByEmf2Svg)
{
    const QString tool = QStringLiteral("/usr/bin/emf2svg-conv");
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "emf2svg-conv is not installed";
    // The converter reads page 2 of the test data, and its SVG must hold that page's Turkish text.
    writeFile(path("page2.emf"), samplePages(2)[1]);
    const auto result = platform::sys::runProcess(
        tool, { QStringLiteral("-i"), path("page2.emf"), QStringLiteral("-o"), path("page2.svg") });
    EXPECT_TRUE(result.ok()) << result.standardError.toStdString();
    const QString svg = QString::fromUtf8(readFile(path("page2.svg")));
    EXPECT_TRUE(svg.contains(QStringLiteral("Sayfa 2 – İşçi ığdır ŞÇÖÜ"))) << svg.left(2000).toStdString();
}

} // namespace
