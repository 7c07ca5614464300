// Every export writes beside its target and replaces it only when complete: an export that
// fails half-way leaves the old file byte for byte and no temporary file behind.
#include "ListReport.h"

#include "report/BRError.h"
#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "report_output/BRWebFilt.h"

#include "platform/gdi/Picture.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using exporttest::ListReport;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every entry of the folder, hidden ones too.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

struct HtmlSettingsGuard {
    TBRHTMLSettings kept = BRHTMLSettings();
    ~HtmlSettingsGuard() { BRHTMLSettings() = kept; }
};

struct Case {
    const char *name;
    const char *file;
    std::function<std::unique_ptr<TBRExportFilter>(const QString &)> make;
    bool multiPage = false;
};

const Case kCases[] = {
    {"spreadsheet", "rapor.xls", [](const QString &f) { return std::make_unique<TBRXLSFilter>(f); }},
    {"RTF", "rapor.rtf", [](const QString &f) { return std::make_unique<TBRRTFExportFilter>(f); }},
    {"plain text", "rapor.txt", [](const QString &f) { return std::make_unique<TBRAsciiExportFilter>(f); }},
    {"HTML document", "rapor.htm", [](const QString &f) { return std::make_unique<TBRGHTMLDocumentFilter>(f); }},
    {"HTML page files", "rapor.htm", [](const QString &f) { return std::make_unique<TBRGHTMLDocumentFilter>(f); },
     true},
    {"PDF", "rapor.pdf", [](const QString &f) { return std::make_unique<TBRPDFDocumentFilter>(f); }},
};

// The files an export of c writes: the document, or its page files.
QStringList targetsOf(const Case &c, const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QString::fromLatin1(c.file));
    if (!c.multiPage)
        return {file};
    return {BRHTMLPageFileName(file, 1), BRHTMLPageFileName(file, 2)};
}

// One case's export: its folder with the old files it would replace (each holding its own
// name), and the HTML settings of the case for the scene's life.
struct Scene {
    explicit Scene(const Case &c)
        : targets(targetsOf(c, dir))
        , make([&c, this] { return c.make(dir.filePath(QString::fromLatin1(c.file))); })
    {
        BRHTMLSettings().MultiPage = c.multiPage;
        for (const QString &target : targets)
            writeAll(target, oldContent(target));
    }
    static QByteArray oldContent(const QString &target) { return "eski dosya: " + target.toUtf8(); }
    // The folder holds the old files as they were, and nothing else.
    void expectOldFilesOnly(const QStringList &before) const
    {
        EXPECT_EQ(entries(dir), before);
        for (const QString &target : targets)
            EXPECT_EQ(readAll(target), oldContent(target));
    }

    HtmlSettingsGuard settings;
    QTemporaryDir dir;
    const QStringList targets;
    const std::function<std::unique_ptr<TBRExportFilter>()> make;
};

TEST(BRExportSafety, FailureHalfWayKeepsTheOldFilesAndLeavesNoTemporaryFile)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Scene scene(c);
        const QStringList before = entries(scene.dir);

        // The run breaks off on page two, after pages were handed to the filter.
        ListReport list(120);
        int printed = 0;
        list.detail->BeforePrint = [&](TBRCustomBand &, bool &) {
            if (++printed == 70)
                throw EBRError(QStringLiteral("Veri okunamadı"));
        };
        {
            const std::unique_ptr<TBRExportFilter> filter = scene.make();
            EXPECT_THROW(list.report.ExportToFilter(*filter), EBRError);
        }
        scene.expectOldFilesOnly(before);
    }
}

TEST(BRExportSafety, FinishedExportReplacesTheOldFilesAndLeavesNoTemporaryFile)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        HtmlSettingsGuard settings;
        BRHTMLSettings().MultiPage = c.multiPage;
        QTemporaryDir dir;
        const QStringList targets = targetsOf(c, dir);
        for (const QString &target : targets)
            writeAll(target, "eski dosya");
        QFile::setPermissions(targets.front(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ReadUser | QFileDevice::WriteUser);

        ListReport list(60);
        const std::unique_ptr<TBRExportFilter> filter = c.make(dir.filePath(QString::fromLatin1(c.file)));
        list.report.ExportToFilter(*filter);

        QStringList expected;
        for (const QString &target : targets) {
            expected << QFileInfo(target).fileName();
            const QByteArray bytes = readAll(target);
            EXPECT_GT(bytes.size(), 100);
            EXPECT_FALSE(bytes.startsWith("eski"));
        }
        expected.sort();
        EXPECT_EQ(entries(dir), expected);
        // The replaced file keeps the permissions it had.
        EXPECT_EQ(QFile::permissions(targets.front()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
}

TEST(BRExportSafety, UnwritablePictureFolderKeepsTheOldDocument)
{
    HtmlSettingsGuard settings;
    BRHTMLSettings().MultiPage = false;
    BRHTMLSettings().PictureDir = QStringLiteral("yok");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rapor.htm"));
    writeAll(file, "eski dosya");

    TBRImage logo;
    logo.SetName(QStringLiteral("Logo"));
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    logo.SetPicture(platform::gdi::Picture::fromImage(red));
    {
        TBRGHTMLDocumentFilter filter(file);
        filter.Start(2100, 2970, platform::gdi::Font{});
        filter.NewPage();
        filter.TextOut(100, 100, platform::gdi::Font{}, 0, taLeftJustify, QStringLiteral("Başlık"));
        try {
            filter.AcceptGraphic(0, 0, &logo);
            FAIL() << "no error";
        } catch (const EBRError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("yok/rapor_Logo.jpg"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("rapor.htm")});
    EXPECT_EQ(readAll(file), "eski dosya");
}

// A worksheet holds 16,384 rows: a longer export stops with a message at the first text past
// the last row (so it never collects more than a sheet holds) and keeps the old file.
TEST(BRExportSafety, WorksheetRowLimitStopsAtOnceAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rapor.xls"));
    writeAll(file, "eski dosya");
    {
        TBRXLSFilter filter(file);
        platform::gdi::Font font;
        font.size = 10;
        filter.Start(2100, 2970, font);
        filter.NewPage();
        int stoppedAt = -1;
        for (int row = 0; row <= 20000 && stoppedAt < 0; ++row) {
            try {
                // Two texts a row: the second of a row never counts as a new one.
                filter.TextOut(100, 100 + row * 10, font, 0, taLeftJustify, QStringLiteral("x"));
                filter.TextOut(900, 100 + row * 10 + 0.3L, font, 0, taLeftJustify, QStringLiteral("y"));
            } catch (const EBRError &e) {
                stoppedAt = row;
                EXPECT_EQ(e.message(), QStringLiteral("Çalışma sayfası en çok 16384 satır ve 256 sütun alır: "
                                                      "16385. satır, 1. sütun yazılamaz."));
            }
        }
        EXPECT_EQ(stoppedAt, 16384);
    }
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("rapor.xls")});
    EXPECT_EQ(readAll(file), "eski dosya");
}

// A worksheet holds 256 columns: a page with a 257th is refused when its grid is made, before
// any of its cells is written, whichever row holds it; the old file stays and nothing else.
TEST(BRExportSafety, WorksheetColumnLimitRefusesThePageAndKeepsTheOldFile)
{
    struct Case {
        const char *name;
        int wideRow; // the row (0-based) that reaches the 257th column
    } const cases[] = {{"first row", 0}, {"third row", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rapor.xls"));
        writeAll(file, "eski dosya");
        {
            TBRXLSFilter filter(file);
            platform::gdi::Font font;
            font.size = 10;
            filter.Start(30000, 2970, font);
            filter.NewPage();
            for (int row = 0; row < 4; ++row) {
                const int columns = row == c.wideRow ? 257 : 10;
                for (int column = 0; column < columns; ++column)
                    filter.TextOut(100 + column * 50, 100 + row * 50, font, 0, taLeftJustify, QStringLiteral("x"));
            }
            try {
                filter.EndPage();
                FAIL() << "no error";
            } catch (const EBRError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Çalışma sayfası en çok 16384 satır ve 256 sütun alır: "
                                                      "%1. satır, 257. sütun yazılamaz.")
                                           .arg(c.wideRow + 1));
            }
        }
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("rapor.xls")});
        EXPECT_EQ(readAll(file), "eski dosya");
    }
}

// An export killed with SIGKILL half-way leaves every old file as it was and nothing else:
// the new files had no names yet.
TEST(BRExportSafety, KilledExportLeavesOnlyTheOldFiles)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Scene scene(c);
        const QStringList before = entries(scene.dir);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Page four of a long run: pages (and page files) already written lie open.
            ListReport list(400);
            int printed = 0;
            list.detail->BeforePrint = [&](TBRCustomBand &, bool &) {
                if (++printed == 150)
                    ::kill(::getpid(), SIGKILL);
            };
            list.report.ExportToFilter(*scene.make());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        scene.expectOldFilesOnly(before);
    }
}

// Page files under a low open-files limit (1024, as many desktops set it): an export of more
// pages than the process may hold open, killed with SIGKILL late in its run, leaves the old
// page files as they were and nothing else; run to its end, it writes every page and
// nothing else.
TEST(BRExportSafety, PageFilesUnderALowOpenFilesLimitLeaveNothingAfterAKill)
{
    HtmlSettingsGuard settings;
    BRHTMLSettings().MultiPage = true;
    constexpr int kRowsPerPage = 3; // with the top margin below
    constexpr int kRows = 700 * kRowsPerPage;
    struct Run {
        const char *name;
        int killAtRow; // 0: runs to its end
    } const runs[] = {{"killed on page 650", 650 * kRowsPerPage}, {"run to its end", 0}};
    for (const Run &run : runs) {
        SCOPED_TRACE(run.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("liste.htm"));
        const QStringList oldPages = {BRHTMLPageFileName(file, 1), BRHTMLPageFileName(file, 600)};
        for (const QString &page : oldPages)
            writeAll(page, "eski sayfa");
        const QStringList before = entries(dir);

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit limit{1024, 1024};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(3);
            ListReport list(kRows, 2500, 100);
            int printed = 0;
            list.detail->BeforePrint = [&](TBRCustomBand &, bool &) {
                if (++printed == run.killAtRow)
                    ::kill(::getpid(), SIGKILL);
            };
            try {
                TBRGHTMLDocumentFilter filter(file);
                list.report.ExportToFilter(filter);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (run.killAtRow > 0) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            const QStringList after = entries(dir);
            EXPECT_EQ(after.size(), before.size()) << "left behind: " << after.mid(0, 3).join(u' ').toStdString();
            EXPECT_EQ(after.join(u' ').toStdString(), before.join(u' ').toStdString());
            for (const QString &page : oldPages)
                EXPECT_EQ(readAll(page), "eski sayfa");
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QStringList written = entries(dir);
        int pages = 0;
        while (QFileInfo::exists(BRHTMLPageFileName(file, pages + 1)))
            ++pages;
        EXPECT_GE(pages, 700);
        EXPECT_EQ(written.size(), pages) << written.mid(0, 3).join(u' ').toStdString();
        EXPECT_TRUE(readAll(BRHTMLPageFileName(file, 600)).contains("</html>"));
        EXPECT_TRUE(readAll(BRHTMLPageFileName(file, pages)).contains(QByteArray::number(kRows)));
    }
}

// A target nobody may write is refused with a clear message and kept as it was.
TEST(BRExportSafety, ReadOnlyTargetIsRefusedAndKept)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Scene scene(c);
        for (const QString &target : scene.targets)
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        const QStringList before = entries(scene.dir);
        ListReport list(20);
        try {
            list.report.ExportToFilter(*scene.make());
            ADD_FAILURE() << "no error";
        } catch (const EBRError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("\"%1\" dosyası oluşturulamadı: Dosya salt okunur.").arg(scene.targets.front()));
        }
        scene.expectOldFilesOnly(before);
        for (const QString &target : scene.targets)
            EXPECT_EQ(QFile::permissions(target) & QFileDevice::WriteOwner, QFileDevice::Permissions());
    }
}

// New export files are made as any program makes them: 0666 less the umask.
TEST(BRExportSafety, NewFilesTakeTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        for (const Case &c : kCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(mask);
            HtmlSettingsGuard settings;
            BRHTMLSettings().MultiPage = c.multiPage;
            QTemporaryDir dir;
            ListReport list(60);
            const std::unique_ptr<TBRExportFilter> filter = c.make(dir.filePath(QString::fromLatin1(c.file)));
            const mode_t kept = ::umask(mask);
            list.report.ExportToFilter(*filter);
            ::umask(kept);
            ASSERT_FALSE(entries(dir).isEmpty());
            for (const QString &name : entries(dir)) {
                struct stat st {};
                ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name.toStdString();
            }
        }
    }
}

// A full disk: the export stops with the system's reason in the message's own language and
// keeps the old file. Needs a small file system of its own (mounted as root).
TEST(BRExportSafety, FullDiskSaysTheSystemsReasonAndKeepsTheOldFile)
{
    QTemporaryDir mountPoint;
    const QByteArray point = QFile::encodeName(mountPoint.path());
    if (::geteuid() != 0 || ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=96k") != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here";
    struct Unmount {
        QByteArray point;
        ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
    } unmount {point};
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        HtmlSettingsGuard settings;
        BRHTMLSettings().MultiPage = c.multiPage;
        const QDir dir(mountPoint.path());
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        writeAll(file, "eski dosya");
        ListReport list(4000);
        const std::unique_ptr<TBRExportFilter> filter = c.make(file);
        try {
            list.report.ExportToFilter(*filter);
            ADD_FAILURE() << "no error";
        } catch (const EBRError &e) {
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("dosyasına yazılamadı: Diskte yer kalmadı.")))
                << e.message().toStdString();
        }
        EXPECT_EQ(readAll(file), "eski dosya");
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList {QString::fromLatin1(c.file)});
        QFile::remove(file);
    }
}

} // namespace
