// Spreadsheet and RTF exports read back by LibreOffice (headless conversion to CSV and text).
#include "report_output/BRExport.h"

#include "platform/sys/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using platform::gdi::Font;

namespace {

Font fontOf(int size, const QString &name = QStringLiteral("Arial"))
{
    Font font;
    font.name = name;
    font.size = size;
    return font;
}

// Converts file with LibreOffice into dir/out, with a profile of its own in dir so that runs
// do not meet; answers the converted file's text (UTF-8), or fails the test.
QString convertWithOffice(const QTemporaryDir &dir, const QString &file, const QString &target,
                          const QString &extension)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    EXPECT_FALSE(office.isEmpty()) << "soffice is not installed (libreoffice-calc, libreoffice-writer)";
    if (office.isEmpty())
        return {};
    QProcessEnvironment env;
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), dir.path());
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const QString outDir = dir.filePath(QStringLiteral("out"));
    const platform::sys::ProcessResult result = platform::sys::runProcess(
        office,
        {QStringLiteral("--headless"), QStringLiteral("--norestore"),
         QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--convert-to"), target,
         QStringLiteral("--outdir"), outDir, file},
        env, 180000);
    EXPECT_TRUE(result.ok()) << result.standardError.toStdString();
    QFile converted(QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + extension));
    EXPECT_TRUE(converted.open(QIODevice::ReadOnly)) << result.standardOutput.toStdString()
                                                     << result.standardError.toStdString();
    QString text = QString::fromUtf8(converted.readAll());
    text.remove(QChar(0xFEFF)); // byte-order mark
    return text;
}

TEST(BRExportInterop, SpreadsheetPagesStackAsNumbersAndTurkishText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapor.xls"));
    TBRXLSFilter filter(path);
    const Font f = fontOf(10);
    filter.Start(2100, 2970, f);
    filter.NewPage();
    filter.TextOut(100, 100, f, 0, taLeftJustify, QStringLiteral("Ürün"));
    filter.TextOut(800, 100, f, 0, taRightJustify, QStringLiteral("Miktar"));
    filter.TextOut(1500, 100, f, 0, taRightJustify, QStringLiteral("Tutar"));
    filter.TextOut(100, 150, f, 0, taLeftJustify, QStringLiteral("Çay, şeker \"İğ\""));
    filter.TextOut(800, 150, f, 0, taRightJustify, QStringLiteral("1.234,50"));
    filter.TextOut(1500, 150, f, 0, taRightJustify, QStringLiteral("12"));
    filter.EndPage();
    filter.NewPage();
    filter.TextOut(100, 400, f, 0, taLeftJustify, QStringLiteral("Genel Toplam"));
    filter.TextOut(1500, 400, f, 0, taRightJustify, QStringLiteral("-3,25"));
    filter.EndPage();
    filter.Finish();

    const QString csv = convertWithOffice(
        dir, path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("csv"));
    EXPECT_EQ(csv, QStringLiteral("Ürün,Miktar,Tutar\n"
                                  "\"Çay, şeker \"\"İğ\"\"\",1234.5,12\n"
                                  "Genel Toplam,-3.25,\n"));
}

TEST(BRExportInterop, RtfTextsKeepTheirLinesOrderAndLetters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapor.rtf"));
    TBRRTFExportFilter filter(path);
    TBRExportReportInfo info;
    info.HasPage = true;
    info.PageLength = 2970;
    info.PageWidth = 2100;
    info.TopMargin = info.BottomMargin = info.LeftMargin = info.RightMargin = 100;
    info.PaperSize = 9;
    filter.SetReportInfo(info);

    Font bold = fontOf(14);
    bold.bold = true;
    Font red = fontOf(10, QStringLiteral("Times New Roman"));
    red.color = 0x0000FF;
    const Font f = fontOf(10);
    filter.Start(2100, 2970, f);
    filter.NewPage();
    filter.TextOut(100, 150, bold, 0, taLeftJustify, QStringLiteral("Müşteri Ekstresi {özet}"));
    filter.TextOut(1900, 300, f, 0, taRightJustify, QStringLiteral("1.234,50"));
    filter.TextOut(100, 300, red, 0, taLeftJustify, QStringLiteral("Borç"));
    filter.EndPage();
    filter.NewPage();
    filter.TextOut(100, 150, f, 0, taLeftJustify, QStringLiteral("İkinci sayfa \\ son"));
    filter.EndPage();
    filter.Finish();

    const QString text = convertWithOffice(
        dir, path, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt"));
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed.split(u'\t', Qt::SkipEmptyParts).join(u'|');
    }
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Müşteri Ekstresi {özet}"), QStringLiteral("Borç|1.234,50"),
                                  QStringLiteral("İkinci sayfa \\ son")}))
        << text.toStdString();
}

} // namespace
