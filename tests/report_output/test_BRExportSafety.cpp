// Every export writes beside its target and replaces it only when complete: an export that
// fails half-way leaves the old file byte for byte and no temporary file behind.
#include "ListReport.h"

#include "report/BRError.h"
#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "report_output/BRWebFilt.h"

#include "platform/gdi/Picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

TEST(BRExportSafety, FailureHalfWayKeepsTheOldFilesAndLeavesNoTemporaryFile)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        HtmlSettingsGuard settings;
        BRHTMLSettings().MultiPage = c.multiPage;
        QTemporaryDir dir;
        const QStringList targets = targetsOf(c, dir);
        for (const QString &target : targets)
            writeAll(target, "eski dosya: " + target.toUtf8());
        const QStringList before = entries(dir);

        // The run breaks off on page two, after pages were handed to the filter.
        ListReport list(120);
        int printed = 0;
        list.detail->BeforePrint = [&](TBRCustomBand &, bool &) {
            if (++printed == 70)
                throw EBRError(QStringLiteral("Veri okunamadı"));
        };
        {
            const std::unique_ptr<TBRExportFilter> filter = c.make(dir.filePath(QString::fromLatin1(c.file)));
            EXPECT_THROW(list.report.ExportToFilter(*filter), EBRError);
        }
        EXPECT_EQ(entries(dir), before);
        for (const QString &target : targets)
            EXPECT_EQ(readAll(target), "eski dosya: " + target.toUtf8());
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

// A worksheet holds 65,536 rows: a longer export stops with a message and keeps the old file.
TEST(BRExportSafety, WorksheetRowLimitKeepsTheOldFile)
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
        for (int row = 0; row <= 65536; ++row)
            filter.TextOut(100, 100 + row * 10, font, 0, taLeftJustify, QStringLiteral("x"));
        try {
            filter.EndPage();
            FAIL() << "no error";
        } catch (const EBRError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("65536"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("rapor.xls")});
    EXPECT_EQ(readAll(file), "eski dosya");
}

} // namespace
