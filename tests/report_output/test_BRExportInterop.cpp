// Spreadsheet and RTF exports read back by readers we did not write: LibreOffice (headless
// conversion to CSV and text), xlrd and unrtf.
#include "ListReport.h"

#include "report_output/BRExport.h"
#include "report_output/BRWebFilt.h"

#include "platform/sys/Process.h"
#include "platform/text/Cp1254.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using platform::gdi::Font;

namespace {

// Only the name and the size are set; every other field keeps the default of a plain Font.
Font fontOf(int size, const QString &name = QStringLiteral("Arial"))
{
    Font font;
    font.name = name;
    font.size = size;
    return font;
}

// Converts file with LibreOffice into dir/out, with a profile of its own for each attempt so
// that runs do not meet; answers the converted file's text (UTF-8), or fails the test. An
// office that dies at start (by a signal, as it sometimes does while another starts) is
// started once more; only a wrong or missing result fails.
QString convertWithOffice(const QTemporaryDir &dir, const QString &file, const QString &target,
                          const QString &extension)
{
    // findExecutable searches PATH and answers an empty string when nothing is found; the failure
    // is recorded and an empty text is returned, so the caller's own comparison fails too instead
    // of reading a file that was never made.
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    EXPECT_FALSE(office.isEmpty()) << "soffice is not installed (libreoffice-calc, libreoffice-writer)";
    if (office.isEmpty())
        return {};
    // A UTF-8 locale, and HOME inside the temporary folder, so whatever the office writes under
    // HOME lands in the folder and goes with it.
    QProcessEnvironment env;
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("HOME"), dir.path());
    const QString outDir = dir.filePath(QStringLiteral("out"));
    // Static, so the number grows across every call in the process: each attempt of each test gets
    // its own profile folder, e.g. a first call that is retried uses profile-1 and then profile-2,
    // and the next call starts at profile-3.
    static int conversions = 0;
    platform::sys::ProcessResult result;
    // At most two attempts; after the loop, result holds the last attempt, whether it crashed or
    // not.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // UserInstallation takes a URL, not a path, hence the file URL made from the local folder.
        const QString profile = QUrl::fromLocalFile(
            dir.filePath(QStringLiteral("profile-%1").arg(++conversions))).toString();
        result = platform::sys::runProcess(
            office,
            {QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--convert-to"), target,
             QStringLiteral("--outdir"), outDir, file},
            env, 180000);
        // A signal, or an exit code above 128 (how a signal death is often reported), counts as
        // dying at start; any other failure is not retried and is left to the checks below.
        const bool crashed = result.signal != 0 || (result.finished && result.exitCode > 128);
        if (!crashed)
            break;
        std::cerr << "LibreOffice died at attempt " << attempt << " (signal " << result.signal << ", exit "
                  << result.exitCode << "): " << result.standardError.toStdString() << '\n';
    }
    // A second crash, or any other failure, is recorded here; the output file is still looked for
    // so its absence is reported too.
    EXPECT_TRUE(result.ok()) << result.standardError.toStdString();
    // The office names its result after the input's complete base name with the new extension,
    // e.g. rapor.xls converted to csv becomes out/rapor.csv.
    QFile converted(QDir(outDir).filePath(QFileInfo(file).completeBaseName() + u'.' + extension));
    EXPECT_TRUE(converted.open(QIODevice::ReadOnly)) << result.standardOutput.toStdString()
                                                     << result.standardError.toStdString();
    // When the file could not be opened, readAll gives nothing, and the empty text makes the
    // caller's comparison fail.
    QString text = QString::fromUtf8(converted.readAll());
    text.remove(QChar(0xFEFF)); // byte-order mark
    return text;
}

// The worksheet's cells as xlrd reads them: "row<TAB>column<TAB>n|t<TAB>value" per cell in
// row order (numbers as Python prints them).
QStringList readWithXlrd(const QString &file)
{
    // Empty cells print nothing, so a row with gaps gives fewer lines; numbers print through repr,
    // so a whole number read back as a float shows as e.g. 4500.0, and the cell "Miktar" at row 0,
    // column 1 prints as "0\t1\tt\tMiktar".
    static const QString script = QStringLiteral(
        "import sys, xlrd\n"
        "sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "for r in range(sheet.nrows):\n"
        "    for c in range(sheet.ncols):\n"
        "        cell = sheet.cell(r, c)\n"
        "        if cell.ctype == xlrd.XL_CELL_NUMBER:\n"
        "            print(r, c, 'n', repr(cell.value), sep='\\t')\n"
        "        elif cell.ctype != xlrd.XL_CELL_EMPTY:\n"
        "            print(r, c, 't', cell.value, sep='\\t')\n");
    QProcessEnvironment env;
    // Makes print write UTF-8 whatever the locale, matching the fromUtf8 decoding below.
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    const platform::sys::ProcessResult result = platform::sys::runProcess(
        QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file}, env, 120000);
    EXPECT_TRUE(result.ok()) << "python3-xlrd: " << result.standardError.toStdString();
    // SkipEmptyParts drops the empty piece after the final line end.
    return QString::fromUtf8(result.standardOutput).split(u'\n', Qt::SkipEmptyParts);
}

// The text unrtf makes of an RTF file: its HTML output (the text output knows only ASCII),
// with the character references resolved.
QString readWithUnrtf(const QString &file)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    const platform::sys::ProcessResult result =
        platform::sys::runProcess(QStringLiteral("unrtf"), {QStringLiteral("--html"), file}, env, 60000);
    EXPECT_TRUE(result.ok()) << "unrtf: " << result.standardError.toStdString();
    // The HTML is parsed and only its text kept; the callers look for their text within it, so any
    // other text unrtf adds does not matter.
    return QTextDocumentFragment::fromHtml(QString::fromUtf8(result.standardOutput)).toPlainText();
}

// Two pages written into one worksheet must come back as one table: the second page's rows
// directly below the first's, amounts in Turkish notation as numbers, and text with commas and
// quotes intact.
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
    // "1.234,50" comes back as the number 1234.5 and "-3,25" as -3.25; the text holding a comma is
    // quoted, with its inner quotes doubled; the trailing comma keeps the last line three fields
    // wide.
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

    // Three fonts that differ in size, weight, face and colour, so the texts on the page do not
    // all share one font.
    Font bold = fontOf(14);
    bold.bold = true;
    Font red = fontOf(10, QStringLiteral("Times New Roman"));
    red.color = 0x0000FF;
    const Font f = fontOf(10);
    filter.Start(2100, 2970, f);
    filter.NewPage();
    // Braces and, further down, a backslash are RTF control characters; they must come back as
    // plain letters, as the expected lines show.
    filter.TextOut(100, 150, bold, 0, taLeftJustify, QStringLiteral("Müşteri Ekstresi {özet}"));
    // The right-hand amount is written before the label on the same line, yet the expected line
    // reads "Borç|1.234,50": texts are placed by position, not by the order of the calls.
    filter.TextOut(1900, 300, f, 0, taRightJustify, QStringLiteral("1.234,50"));
    filter.TextOut(100, 300, red, 0, taLeftJustify, QStringLiteral("Borç"));
    filter.EndPage();
    filter.NewPage();
    filter.TextOut(100, 150, f, 0, taLeftJustify, QStringLiteral("İkinci sayfa \\ son"));
    filter.EndPage();
    filter.Finish();

    const QString text = convertWithOffice(
        dir, path, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt"));
    // Lines are trimmed, blank ones dropped, and the tab-separated texts of one line joined with
    // "|", so however many tabs or spaces the office puts between them, e.g. "Borç\t\t1.234,50"
    // becomes "Borç|1.234,50".
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed.split(u'\t', Qt::SkipEmptyParts).join(u'|');
    }
    // The page break leaves no line of its own once blank lines are dropped, so the second page's
    // text directly follows the first's.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Müşteri Ekstresi {özet}"), QStringLiteral("Borç|1.234,50"),
                                  QStringLiteral("İkinci sayfa \\ son")}))
        << text.toStdString();
}

TEST(BRExportInterop, SpreadsheetKeepsDatesCodesAndDottedTextAsText)
{
    struct Case {
        const char *name;
        QString text;
        // Each value is read back as either a number or text; a mistaken guess turns a date or a
        // code with leading zeros into a number.
        QString read; // as xlrd reads the cell: "n<TAB>value" or "t<TAB>text"
    };
    // Dates, times, codes with leading zeros and dotted text must stay text; only real numbers
    // become numbers, which xlrd gives as floats, hence "-12.0" and "4500.0".
    const Case cases[] = {
        {"date", QStringLiteral("02.05.2024"), QStringLiteral("t\t02.05.2024")},
        {"date without leading zero", QStringLiteral("2.05.2024"), QStringLiteral("t\t2.05.2024")},
        {"time", QStringLiteral("14:30:05"), QStringLiteral("t\t14:30:05")},
        {"code with leading zeros", QStringLiteral("00101"), QStringLiteral("t\t00101")},
        {"dotted text", QStringLiteral("A.Ş. Şb.1"), QStringLiteral("t\tA.Ş. Şb.1")},
        {"thousands and decimal comma", QStringLiteral("1.234,56"), QStringLiteral("n\t1234.56")},
        {"negative", QStringLiteral("-12"), QStringLiteral("n\t-12.0")},
        {"whole number", QStringLiteral("4500"), QStringLiteral("n\t4500.0")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("degerler.xls"));
    TBRXLSFilter filter(path);
    const Font f = fontOf(10);
    filter.Start(2100, 2970, f);
    filter.NewPage();
    // Each case gets its own row, 50 units below the last: its name in the first column and its
    // value in the second.
    int y = 100;
    for (const Case &c : cases) {
        filter.TextOut(100, y, f, 0, taLeftJustify, QString::fromLatin1(c.name));
        filter.TextOut(900, y, f, 0, taRightJustify, c.text);
        y += 50;
    }
    filter.EndPage();
    filter.Finish();

    const QStringList cells = readWithXlrd(path);
    // Two cells per case, since every name and every value is filled; for eight cases, sixteen
    // lines.
    ASSERT_EQ(cells.size(), 2 * qsizetype(std::size(cases))) << cells.join(u'\n').toStdString();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cells[qsizetype(2 * i + 1)], QStringLiteral("%1\t1\t").arg(i) + cases[i].read);
    }
}

TEST(BRExportInterop, RtfTurkishLettersReadBackByUnrtfAndOffice)
{
    // Every letter, in both cases, must come back exactly from both readers, dotted and dotless i
    // included.
    const QString letters = QStringLiteral("çÇğĞıIiİöÖşŞüÜ âÂ €");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("harfler.rtf"));
    {
        // The filter lives in its own scope, so it is gone before the file is opened below.
        TBRRTFExportFilter filter(path);
        const Font f = fontOf(10);
        filter.Start(2100, 2970, f);
        filter.NewPage();
        filter.TextOut(100, 150, f, 0, taLeftJustify, letters);
        filter.EndPage();
        filter.Finish();
    }
    // The file is ASCII: every reader sees the letters through the escapes, not raw bytes.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Every byte is below 0x80, so no letter reaches the file as a raw byte.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) < 0x80; }));
    // The header names the code page that the letter escapes are read in.
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1254"));

    // The message is streamed, and so unrtf run a second time, only when the check fails.
    EXPECT_TRUE(readWithUnrtf(path).contains(letters)) << readWithUnrtf(path).toStdString();
    const QString office =
        convertWithOffice(dir, path, QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("txt"));
    EXPECT_TRUE(office.contains(letters)) << office.toStdString();
}

// A three-page list exported as one continuous sheet: the page footer neither covers nor
// splits the rows, in the HTML document and in the worksheet.
TEST(BRExportInterop, ContinuousExportsShowEveryRowOnceInOrder)
{
    constexpr int kRows = 100;
    QTemporaryDir dir;

    // The HTML document: every block's top, read back from the file.
    {
        // The HTML settings are global: they are kept, the document is made as one page, and they
        // are put back right after the export, before any ASSERT below can leave the test early
        // with them changed.
        const TBRHTMLSettings kept = BRHTMLSettings();
        BRHTMLSettings().MultiPage = false;
        exporttest::ListReport list(kRows);
        const QString path = dir.filePath(QStringLiteral("liste.htm"));
        TBRGHTMLDocumentFilter filter(path);
        list.report.ExportToFilter(filter);
        BRHTMLSettings() = kept;

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString html = platform::text::fromCp1254(file.readAll());
        // One text block per match: its top in pixels and its one line of text between CR LF
        // pairs; the pattern opens with a lowercase "div", the background boxes below with
        // uppercase "DIV", and as the matching is case-sensitive the two never pick the same
        // element.
        static const QRegularExpression block(
            QStringLiteral("<div style=\"position:absolute;top:(\\d+)px;[^\"]*\">\r\n([^\r]*)\r\n</DIV>"));
        struct Block {
            int top;
            QString text;
        };
        std::vector<Block> blocks;
        for (auto it = block.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            blocks.push_back({m.captured(1).toInt(), m.captured(2).replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))});
        }
        std::vector<int> rowTops;
        std::vector<int> otherTops;
        // Blocks starting with "Satır" are rows; the rest without a comma are header or footer
        // texts; blocks holding a comma go into neither list.
        for (const Block &b : blocks) {
            if (b.text.startsWith(QStringLiteral("Satır")))
                rowTops.push_back(b.top);
            else if (!b.text.contains(u','))
                otherTops.push_back(b.top);
        }
        // Exactly one block per row: a row split by a page break or printed twice changes the
        // count.
        ASSERT_EQ(rowTops.size(), std::size_t(kRows)) << html.left(3000).toStdString();
        // The row height is taken from the first two rows, e.g. tops 120 and 140 give 20.
        const int rowHeight = rowTops[1] - rowTops[0];
        for (std::size_t i = 1; i < rowTops.size(); ++i)
            EXPECT_GT(rowTops[i], rowTops[i - 1]) << i; // in order, one below the other
        // No header or footer block lies within a row's line.
        for (const int other : otherTops) {
            for (const int row : rowTops)
                EXPECT_GE(std::abs(other - row), rowHeight) << "band at " << other << " over row at " << row;
        }
        // The lowest header or footer text must lie below the last row: the footer follows the
        // rows and does not sit between them.
        EXPECT_GT(*std::max_element(otherTops.begin(), otherTops.end()), rowTops.back());

        // Every band paints its background box: the middle of a row lies in its own band's box
        // and no other (neighbouring boxes may share the pixel at their edge).
        static const QRegularExpression box(QStringLiteral(
            "<DIV style=\"position:absolute;left:-?\\d+px;top:(-?\\d+)px;height:(\\d+)px;width:\\d+px; background-color:"));
        // Top (possibly negative) and height of each background box.
        std::vector<std::pair<int, int>> boxes; // top, height
        for (auto it = box.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            boxes.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
        }
        // At least one box per row, plus at least two more for other bands.
        EXPECT_GE(boxes.size(), std::size_t(kRows + 2));
        for (std::size_t i = 0; i < rowTops.size(); ++i) {
            // The row's middle, e.g. top 520 and height 20 give 530; a box at 520 with height 20
            // covers 520 up to 539, and the half-open test counts a box ending exactly where the
            // next begins for only one of them.
            const int middle = rowTops[i] + rowHeight / 2;
            const auto covering = std::count_if(boxes.begin(), boxes.end(), [&](const std::pair<int, int> &b) {
                return b.first <= middle && middle < b.first + b.second;
            });
            EXPECT_EQ(covering, 1) << "row " << i + 1 << " at " << rowTops[i];
        }
    }

    // The worksheet: the rows in order, the footer after the last one.
    {
        exporttest::ListReport list(kRows);
        const QString path = dir.filePath(QStringLiteral("liste.xls"));
        TBRXLSFilter filter(path);
        list.report.ExportToFilter(filter);
        QStringList firstColumn;
        // Only column 0's value is kept; parts.value answers an empty string when a line has fewer
        // fields.
        for (const QString &cell : readWithXlrd(path)) {
            const QStringList parts = cell.split(u'\t');
            if (parts.value(1) == QStringLiteral("0"))
                firstColumn << parts.value(3);
        }
        // Title, every row once in order, then the footer once: a footer between pages would show
        // up inside the row run.
        QStringList expected{QStringLiteral("Liste Başlığı")};
        for (int i = 1; i <= kRows; ++i)
            expected << QStringLiteral("Satır %1").arg(i);
        expected << QStringLiteral("Sayfa Sonu");
        EXPECT_EQ(firstColumn, expected);
    }
}

} // namespace

// A worksheet as full as the format holds, 16,384 rows and 256 columns, is read whole by
// xlrd and by LibreOffice: its corners where they were written. (One row or column more is
// refused before writing: BRExportSafety.)
TEST(BRExportInterop, FullWorksheetReadWholeByXlrdAndOffice)
{
    constexpr int kRows = 16384;
    constexpr int kColumns = 256;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dolu.xls"));
    {
        TBRXLSFilter filter(path);
        const Font f = fontOf(10);
        // A page 30000 wide, so the 256th column at x = 100 + 255 × 50 = 12850 still lies on it.
        filter.Start(30000, 2970, f);
        filter.NewPage();
        for (int row = 0; row < kRows; ++row) {
            // Every row gets its number in column 0, and xlrd reads it as a number, e.g. row 0 as
            // 1.0.
            filter.TextOut(100, 100 + row * 10, f, 0, taLeftJustify, QString::number(row + 1));
            // Only the first and last rows are filled across all 256 columns, so the file reaches
            // both the last row and the last column.
            if (row == 0 || row == kRows - 1) {
                for (int column = 1; column < kColumns; ++column)
                    filter.TextOut(100 + column * 50, 100 + row * 10, f, 0, taLeftJustify,
                                   QStringLiteral("S%1").arg(column + 1));
            }
        }
        filter.EndPage();
        filter.Finish();
    }

    const QStringList cells = readWithXlrd(path);
    // One cell per row plus 255 more in each of the two full rows: 16384 + 2 × 255 = 16894.
    ASSERT_EQ(cells.size(), kRows + 2 * (kColumns - 1));
    EXPECT_EQ(cells.first(), QStringLiteral("0\t0\tn\t1.0"));
    EXPECT_TRUE(cells.contains(QStringLiteral("0\t255\tt\tS256")));
    EXPECT_TRUE(cells.contains(QStringLiteral("16383\t0\tn\t16384.0")));
    EXPECT_EQ(cells.last(), QStringLiteral("16383\t255\tt\tS256"));

    // SkipEmptyParts drops the empty piece after the last line end, leaving one line per row.
    const QStringList lines = convertWithOffice(dir, path, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                                QStringLiteral("csv"))
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kRows);
    // Row indices 0 and 16383: their first field is the row number (1 and 16384) and their last is
    // the text in column 256.
    for (const qsizetype row : {qsizetype(0), qsizetype(kRows - 1)}) {
        const QStringList fields = lines.at(row).split(u',');
        ASSERT_EQ(fields.size(), kColumns);
        EXPECT_EQ(fields.first(), QString::number(row + 1));
        EXPECT_EQ(fields.last(), QStringLiteral("S256"));
    }
    // A middle row holds its number and then 255 empty fields, since the office writes every row
    // as wide as the sheet's widest.
    EXPECT_EQ(lines.at(1), QStringLiteral("2") + QString(kColumns - 1, u','));
}

// Characters the code page lacks (the lira sign, an emoji, Greek, Cyrillic) are one "?" each
// in the spreadsheet and text exports, as xlrd and the text file read them; the Turkish
// letters stay.
TEST(BRExportInterop, CharactersBeyondTheCodePageAreOneQuestionMarkEach)
{
    const QString text = QStringLiteral("Şeker 12,50 ₺ 😀 Ωμέγα Жук sonu");
    // One "?" per character, not per UTF-16 unit or byte: the lira sign and the emoji give one
    // each, the five Greek letters five, the three Cyrillic letters three.
    const QString expected = QStringLiteral("Şeker 12,50 ? ? ????? ??? sonu");
    QTemporaryDir dir;
    const Font f = fontOf(10);

    // One page holding the text at the left edge.
    const auto exportText = [&](TBRExportFilter &&filter) {
        filter.Start(2100, 2970, f);
        filter.NewPage();
        // At the left edge, so the whole text lands in the first cell.
        filter.TextOut(0, 100, f, 0, taLeftJustify, text);
        filter.EndPage();
        filter.Finish();
    };
    const QString sheet = dir.filePath(QStringLiteral("harf.xls"));
    exportText(TBRXLSFilter(sheet));
    // The whole sheet must be that single text cell at row 0, column 0.
    EXPECT_EQ(readWithXlrd(sheet), QStringList{QStringLiteral("0\t0\tt\t") + expected});

    const QString plain = dir.filePath(QStringLiteral("harf.txt"));
    exportText(TBRAsciiExportFilter(plain));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text file is decoded from code page 1254 and trimmed of the line end and spacing around
    // the text.
    EXPECT_EQ(platform::text::fromCp1254(file.readAll()).trimmed(), expected);
}
