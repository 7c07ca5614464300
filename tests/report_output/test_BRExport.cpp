// The text export filters driven through their filter calls, files checked byte by byte.
#include "report_output/BRExport.h"

#include "WidgetTestApp.h"
#include "platform/text/Rounding.h"
#include "report/BRError.h"
#include "report/BRExprEnv.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"
#include "report_output/BRPrgres.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using platform::gdi::Font;

namespace {

// Sets only the name and size; every other field keeps the default member value of Font, so colour
// and style words in the RTF expectations appear only where a test sets them itself.
Font fontOf(int size, const QString &name = QStringLiteral("Arial"))
{
    Font font;
    font.name = name;
    font.size = size;
    return font;
}

// Returns an empty array when the file cannot be opened, so a missing output file fails as a byte
// mismatch against the expected content instead of aborting the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A path inside a folder that does not exist.
QString unreachablePath(const QTemporaryDir &dir)
{
    // None of the nested folders is created inside the temporary directory, so opening this path
    // for writing fails; the tests use it to reach each filter's error path when the file cannot
    // be created.
    return dir.filePath(QStringLiteral("missing/folder/out.dat"));
}

// ---------------------------------------------------------------- text grid

// Keeps the grid of every page the base hands to WritePage.
class GridRecorder : public TBRAbstractExportFilter
{
public:
    using TBRAbstractExportFilter::TBRAbstractExportFilter;

    // One recorded page: the line and column counts the base reported, and the text of each cell
    // that had an entry, keyed by 1-based column and row.
    struct Page {
        int lines = 0;
        int columns = 0;
        std::map<std::pair<int, int>, QString> cells; // (column, row) -> text
    };
    // Filled in the order WritePage is called; the tests read it only after Finish.
    std::vector<Page> pages;

protected:
    // Copies the grid while the base still holds it, walking rows and columns from 1 up to the
    // counts; cells for which Cell returns null are left out of the map, so an empty cell is
    // absent rather than stored as an empty string.
    void WritePage() override
    {
        Page page{LineCount(), ColumnCount(), {}};
        for (int r = 1; r <= LineCount(); ++r) {
            for (int c = 1; c <= ColumnCount(); ++c) {
                if (const TTextEntry *cell = Cell(c, r))
                    page.cells[{c, r}] = cell->Text;
            }
        }
        pages.push_back(page);
    }
};

// Each case fills a fresh TBRPositions, numbers it, then checks the count of every entry in list
// order and the number FindNumber returns for each value it was given.
TEST(BRPositions, RoundedValuesShareAnEntryAndToleranceJoinsNeighbours)
{
    struct Case {
        const char *name;
        std::vector<long double> values;
        long double tolerance;
        std::vector<int> counts;     // entries' counts in list order
        std::vector<int> foundNumbers; // FindNumber of each value
    };
    const Case cases[] = {
        // 100.4 rounds to 100, 100.6 to 101: two entries, but within 1.0 of the first.
        {"100.4 and 100.6", {100.4L, 100.6L}, 1.0L, {1, 1}, {1, 1}},
        // Both nearest to 100: one entry.
        {"99.6 and 100.4", {99.6L, 100.4L}, 1.0L, {2}, {1, 1}},
        // Without tolerance only the exact value finds its entry.
        {"no tolerance", {99.6L, 100.4L}, 0.0L, {2}, {1, 0}},
        // Numbers follow the values, not the order of arrival.
        {"right to left", {300, 100, 200}, 1.0L, {1, 1, 1}, {3, 1, 2}},
        // Positions at or before the origin are numbered too, in front of the others.
        {"origin and before", {50, 0, -20}, 1.0L, {1, 1, 1}, {3, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRPositions positions;
        positions.Tolerance = c.tolerance;
        // The counts below have no room for an entry of this value, so an Add before Accepting is
        // set must leave the list unchanged.
        positions.Add(1); // not accepting yet: ignored
        positions.Accepting = true;
        for (long double v : c.values)
            positions.Add(v);
        // Number is expected to close the list as well as number it, which the next check shows by
        // Accepting being false again.
        positions.Number();
        EXPECT_FALSE(positions.Accepting);
        ASSERT_EQ(positions.Entries().size(), c.counts.size());
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            EXPECT_EQ(positions.Entries()[i].Count, c.counts[i]);
        // FindNumber gives 0 when no entry matches, as in the "no tolerance" case where 100.4
        // finds nothing once its rounded entry has gone to 100.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(positions.FindNumber(c.values[i]), c.foundNumbers[i]) << i;
    }
}

TEST(BRAbstractExportFilter, PageBecomesGridOfFirstTextsPerCell)
{
    QTemporaryDir dir;
    GridRecorder filter(dir.filePath(QStringLiteral("grid.out")));
    // A tolerance of 1.0 lets a position within one unit of an existing entry find it; this is
    // what puts 100.4 and 100.6 into the column of 100 below.
    filter.SetColumnTolerance(1.0);
    EXPECT_EQ(filter.FilterName(), QStringLiteral("BRAbstract"));
    filter.Start(2100, 2970, fontOf(10));
    EXPECT_TRUE(filter.Active());
    // Ten points in tenths of a millimetre: 10 / 72 inch × 254 = 35.2777.
    EXPECT_NEAR(double(filter.LineHeight()), 35.2777, 1e-3);
    // 2970 / 35.2777 = 84.19, and the count is expected to be 84.
    EXPECT_EQ(filter.LineCount(), 84); // 2970 / 35.28 rounded

    filter.NewPage();
    const Font f = fontOf(10);
    // A y of 200.3 is expected to land on the same row as the 200 of a1, so b1 and a1 share row 2.
    filter.TextOut(500, 200.3L, f, 0, taLeftJustify, QStringLiteral("b1"));
    filter.TextOut(100, 200, f, 0, taLeftJustify, QStringLiteral("a1"));
    filter.TextOut(100.6L, 400, f, 0, taRightJustify, QStringLiteral("a2"));
    // At 400.2 and 100.4 this text lands on the row and column of a2; the expected map holds a2,
    // so the first text to reach a cell keeps it.
    filter.TextOut(100.4L, 400.2L, f, 0, taLeftJustify, QStringLiteral("hidden")); // same cell as a2
    // Position 0 takes row 1 and column 1, pushing every other row and column one number up.
    filter.TextOut(0, 0, f, 0, taLeftJustify, QStringLiteral("origin"));
    filter.EndPage();

    filter.NewPage(); // a page without text
    filter.EndPage();
    filter.Finish();
    EXPECT_FALSE(filter.Active());

    ASSERT_EQ(filter.pages.size(), 2u);
    const GridRecorder::Page &first = filter.pages[0];
    // Three rows from the y values 0, 200 and 400; four columns from the x values 0, 100, 100.6
    // and 500, so b1 at 500 ends in column 4.
    EXPECT_EQ(first.lines, 3);
    // 100.6 gets an entry of its own (number 3) but its text finds the entry of 100 first,
    // so column 3 stays empty.
    EXPECT_EQ(first.columns, 4);
    const std::map<std::pair<int, int>, QString> expected{
        {{1, 1}, QStringLiteral("origin")},
        {{2, 2}, QStringLiteral("a1")},
        {{4, 2}, QStringLiteral("b1")},
        {{2, 3}, QStringLiteral("a2")},
    };
    EXPECT_EQ(first.cells, expected);
    // A page without text gives zero lines and columns, so the recorder's loops never run and its
    // map stays empty.
    EXPECT_EQ(filter.pages[1].lines, 0);
    EXPECT_EQ(filter.pages[1].columns, 0);
    EXPECT_TRUE(filter.pages[1].cells.empty());
}

TEST(BRAbstractExportFilter, UncreatableFileNamesTheFile)
{
    QTemporaryDir dir;
    const QString path = unreachablePath(dir);
    GridRecorder filter(path);
    try {
        filter.Start(2100, 2970, fontOf(10));
        FAIL() << "no error";
    } catch (const EBRError &e) {
        // The expected message is Turkish and quotes the full path; any change to its wording or
        // quoting breaks this check.
        EXPECT_EQ(e.message(),
                  QStringLiteral("\"%1\" dosyası oluşturulamadı: Böyle bir dosya ya da klasör yok.").arg(path));
    }
    // Start is expected to leave the filter inactive when its file could not be created.
    EXPECT_FALSE(filter.Active());
}

// ---------------------------------------------------------------- spreadsheet

struct Record {
    // The record's payload only, without its four header bytes.
    quint16 id = 0;
    QByteArray data;
};

// Splits a BIFF stream into records; fails on a record that runs past the end.
std::vector<Record> parseRecords(const QByteArray &bytes)
{
    std::vector<Record> records;
    // Each record is a little-endian 16-bit id, a little-endian 16-bit length, then that many
    // bytes; "0a000000" is id 0x000A with length 0.
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // Reports a cut-off header as a failure yet still returns the records parsed so far, so
        // later checks see a short list instead of reading past the buffer.
        EXPECT_LE(pos + 4, bytes.size());
        if (pos + 4 > bytes.size())
            break;
        const quint16 id = qFromLittleEndian<quint16>(bytes.constData() + pos);
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + pos + 2);
        // The sum is taken in qsizetype, so a length near 65535 cannot wrap around before the
        // comparison.
        EXPECT_LE(pos + 4 + length, bytes.size());
        if (pos + 4 + length > bytes.size())
            break;
        records.push_back({id, bytes.mid(pos + 4, length)});
        pos += 4 + length;
    }
    return records;
}

// A cell as the file holds it.
struct XlsCell {
    // Row and column are zero-based as stored; the first text of a sheet is expected at row 0,
    // column 0.
    quint16 row;
    quint16 column;
    // True for a 0x0003 record, whose value is then filled; false for 0x0004, whose label is
    // filled and value left 0.
    bool number;
    double value;
    QByteArray label;
};

// Keeps only 0x0003 and 0x0004 records, in file order; every other id is skipped, so the expected
// cell counts hold just the cells.
std::vector<XlsCell> cellsOf(const std::vector<Record> &records)
{
    std::vector<XlsCell> cells;
    for (const Record &r : records) {
        if (r.id == 0x0003) {
            // A 0x0003 payload is 15 bytes: row at offset 0, column at 2, and the 8-byte double at
            // 7.
            EXPECT_EQ(r.data.size(), 15);
            double value = 0;
            // The 64 bits are read little-endian and copied into the double with memcpy, which
            // gives the stored value on any host byte order without aliasing casts.
            const quint64 bits = qFromLittleEndian<quint64>(r.data.constData() + 7);
            std::memcpy(&value, &bits, sizeof value);
            cells.push_back({qFromLittleEndian<quint16>(r.data.constData()),
                             qFromLittleEndian<quint16>(r.data.constData() + 2), true, value, {}});
        } else if (r.id == 0x0004) {
            // In a 0x0004 record byte 7 holds the label length n and the text follows from byte 8,
            // so one byte limits a label to 255 characters.
            const int n = quint8(r.data.at(7));
            EXPECT_EQ(r.data.size(), 8 + n);
            // The label stays as raw code-page bytes; the tests compare it with byte strings, not
            // decoded text.
            cells.push_back({qFromLittleEndian<quint16>(r.data.constData()),
                             qFromLittleEndian<quint16>(r.data.constData() + 2), false, 0,
                             r.data.mid(8)});
        }
    }
    return cells;
}

TEST(BRXLSFilter, ExportWithoutTextIsHeaderAndEndOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.xls"));
    TBRXLSFilter filter(path);
    // Defaults of the XLS filter: full page height and a column tolerance of 1.0.
    EXPECT_TRUE(filter.FullPageHeight());
    EXPECT_EQ(filter.ColumnTolerance(), 1.0L);
    filter.Start(2100, 2970, fontOf(10));
    filter.NewPage();
    filter.EndPage();
    filter.Finish();

    // BOF (worksheet), CODEPAGE 1254, DIMENSIONS of zeros, EOF.
    const QByteArray expected = QByteArray::fromHex("0908060000001000 0000"
                                                    "42000200e604"
                                                    "00020a0000000000000000000000"
                                                    "0a000000");
    // Compared as hex so a failure prints readable bytes; fromHex skips the blank in the first
    // chunk.
    EXPECT_EQ(readAll(path).toHex(), expected.toHex());
}

TEST(BRXLSFilter, TextsBecomeNumbersOrLabels)
{
    struct Case {
        const char *name;
        QString text;
        bool number;
        double value;
        QByteArray label;
    };
    // 300 characters, more than the one length byte of a label can count.
    const QString longText(300, u'x');
    const Case cases[] = {
        {"thousands and decimal comma", QStringLiteral("1.234,50"), true, 1234.5, {}},
        {"negative", QStringLiteral("-3,25"), true, -3.25, {}},
        {"typographic minus", QStringLiteral("−12"), true, -12, {}},
        {"plus sign", QStringLiteral("+7"), true, 7, {}},
        {"blanks around", QStringLiteral(" 42 "), true, 42, {}},
        {"millions", QStringLiteral("12.345.678"), true, 12345678, {}},
        {"no separators", QStringLiteral("1234567,125"), true, 1234567.125, {}},
        {"lone zero", QStringLiteral("0"), true, 0, {}},
        {"zero point five", QStringLiteral("0,5"), true, 0.5, {}},
        // What the report printed as text stays text, whatever StrToFloat would make of it.
        {"date", QStringLiteral("02.05.2024"), false, 0, QByteArrayLiteral("02.05.2024")},
        {"date without leading zero", QStringLiteral("2.05.2024"), false, 0, QByteArrayLiteral("2.05.2024")},
        {"time", QStringLiteral("14:30"), false, 0, QByteArrayLiteral("14:30")},
        {"code with leading zeros", QStringLiteral("00101"), false, 0, QByteArrayLiteral("00101")},
        {"separator out of place", QStringLiteral("1.23"), false, 0, QByteArrayLiteral("1.23")},
        {"separators in a row", QStringLiteral("1..234"), false, 0, QByteArrayLiteral("1..234")},
        {"group too long", QStringLiteral("1234.567"), false, 0, QByteArrayLiteral("1234.567")},
        {"dotted text", QStringLiteral("A.Ş."), false, 0, QByteArray("A.\xDE.")},
        {"version", QStringLiteral("1.2.3"), false, 0, QByteArrayLiteral("1.2.3")},
        {"decimal comma without digits", QStringLiteral("12,"), false, 0, QByteArrayLiteral("12,")},
        {"exponent", QStringLiteral("1,5E3"), false, 0, QByteArrayLiteral("1,5E3")},
        {"letter inside", QStringLiteral("12a"), false, 0, QByteArrayLiteral("12a")},
        {"decimal point is not ours", QStringLiteral("1,2,3"), false, 0, QByteArrayLiteral("1,2,3")},
        {"too large", QStringLiteral("1E999"), false, 0, QByteArrayLiteral("1E999")},
        {"Turkish letters in Windows-1254", QStringLiteral("Çığ İş"), false, 0,
         QByteArray("\xC7\xFD\xF0 \xDD\xFE")},
        {"cut to 255 characters", longText, false, 0, QByteArray(255, 'x')},
    };
    // Every case runs a whole export into its own temporary directory, so no file is left from the
    // case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cell.xls"));
        TBRXLSFilter filter(path);
        filter.Start(2100, 2970, fontOf(10));
        filter.NewPage();
        filter.TextOut(100, 100, fontOf(10), 0, taLeftJustify, c.text);
        // An empty text at another column must yield no cell, which is why exactly one cell is
        // expected below.
        filter.TextOut(300, 100, fontOf(10), 0, taLeftJustify, QString()); // empty: no cell
        filter.EndPage();
        filter.Finish();

        const std::vector<Record> records = parseRecords(readAll(path));
        const std::vector<XlsCell> cells = cellsOf(records);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].row, 0);
        EXPECT_EQ(cells[0].column, 0);
        EXPECT_EQ(cells[0].number, c.number);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, enough for values such as
        // 1234567.125 parsed from text.
        if (c.number)
            EXPECT_DOUBLE_EQ(cells[0].value, c.value);
        else
            EXPECT_EQ(cells[0].label, c.label);
        // Whatever the cell, the file must still end with the 0x000A record.
        EXPECT_EQ(records.back().id, 0x000A);
    }
}

TEST(BRXLSFilter, LongLabelHasLengthField263)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    TBRXLSFilter filter(path);
    filter.Start(2100, 2970, fontOf(10));
    // WriteCell takes the zero-based row and column directly, without a page.
    filter.WriteCell(kBRXLSLabelCell, 2, 1, QString(300, u'y'));
    // Kind 7 is not a cell kind the filter knows; it must write no record, which the count of five
    // checks.
    filter.WriteCell(7, 0, 0, QStringLiteral("unknown kind: nothing"));
    filter.Finish();
    const std::vector<Record> records = parseRecords(readAll(path));
    // The four records of an empty export plus one label; index 3 is the label, after the three
    // header records.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[3].id, 0x0004);
    // 8 bytes of row, column, the fields up to offset 7 and the length byte, plus 255 characters:
    // the text is cut to 255.
    EXPECT_EQ(records[3].data.size(), 263);
}

// Two pages: five rows, then three rows by two columns.
void exportTwoPages(TBRXLSFilter &filter)
{
    // Page one has five texts at x 100, y 100 to 500; page two has three rows at y 300, 350 and
    // 400, each with a label at x 100 and a number at x 900.
    const Font f = fontOf(10);
    filter.Start(2100, 2970, f);
    filter.NewPage();
    for (int i = 0; i < 5; ++i)
        filter.TextOut(100, 100 + 100 * i, f, 0, taLeftJustify, QStringLiteral("p1 %1").arg(i));
    filter.EndPage();
    filter.NewPage();
    for (int i = 0; i < 3; ++i) {
        filter.TextOut(100, 300 + 50 * i, f, 0, taLeftJustify, QStringLiteral("p2 %1").arg(i));
        // The texts "0", "1" and "2" are expected back as number cells.
        filter.TextOut(900, 300 + 50 * i, f, 0, taRightJustify, QString::number(i));
    }
    filter.EndPage();
    filter.Finish();
}

void expectStacked(const QString &path)
{
    // Rows of page two follow those of page one, 5 to 7 rather than 0 to 2, giving 5 + 3 × 2 = 11
    // cells.
    const std::vector<XlsCell> cells = cellsOf(parseRecords(readAll(path)));
    ASSERT_EQ(cells.size(), 11u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cells[i].row, i);
        // toLatin1 matches the stored bytes only because these labels are plain ASCII.
        EXPECT_EQ(cells[i].label, QStringLiteral("p1 %1").arg(i).toLatin1());
    }
    for (int i = 0; i < 3; ++i) {
        // Within a row cells come in column order: the label at column 0, then the number at
        // column 1.
        const XlsCell &text = cells[5 + 2 * i];
        const XlsCell &number = cells[6 + 2 * i];
        EXPECT_EQ(text.row, 5 + i);
        EXPECT_EQ(text.column, 0);
        EXPECT_EQ(number.row, 5 + i);
        EXPECT_EQ(number.column, 1);
        EXPECT_TRUE(number.number);
        EXPECT_EQ(number.value, i);
    }
}

TEST(BRXLSFilter, PagesStackThroughTheReportEnvironment)
{
    TBREvEnvironment env;
    // The row counter the XLS filter shares with the report environment, starting at "0".
    env.AddFunction(QStringLiteral("___XLGlobRow"), QStringLiteral("0"));
    env.Prepare();
    // Left over from an earlier export: reset when the stream opens.
    TBREvEnvironment::SetIntegerConstant(env.GetConstant(QStringLiteral("___XLGlobRow")), 40);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stack.xls"));
    TBRXLSFilter filter(path);
    TBRExportReportInfo info;
    info.Functions = &env;
    filter.SetReportInfo(info);
    exportTwoPages(filter);
    expectStacked(path);
    // After the export the counter holds 8, the five rows of page one plus the three of page two.
    EXPECT_EQ(env.GetValue(QStringLiteral("___XLGlobRow")).intValue, 8);
    env.Unprepare();
}

TEST(BRXLSFilter, EnvironmentEntryIsAddedAndPagesStackWithoutOne)
{
    TBREvEnvironment env; // not prepared: its value cannot be read
    QTemporaryDir dir;
    {
        TBRXLSFilter filter(dir.filePath(QStringLiteral("unprepared.xls")));
        TBRExportReportInfo info;
        info.Functions = &env;
        filter.SetReportInfo(info);
        exportTwoPages(filter);
    }
    // The filter is expected to add the counter entry itself when the environment lacks it.
    EXPECT_GE(env.IndexOf(QStringLiteral("___XLGlobRow")), 0);
    expectStacked(dir.filePath(QStringLiteral("unprepared.xls")));

    // No report info at all: the pages must still stack.
    TBRXLSFilter alone(dir.filePath(QStringLiteral("alone.xls")));
    exportTwoPages(alone);
    expectStacked(dir.filePath(QStringLiteral("alone.xls")));
}

TEST(BRXLSFilter, FirstPageReportsProgressAndCaption)
{
    // TBRProgressForm is a widget and needs a QApplication to exist first.
    ensureWidgetApp();
    std::shared_ptr<TBRPrinter> printer = TBRPrinter::Create(nullptr);
    TBRProgressForm form(printer, QStringLiteral("Export Progress"));
    QTemporaryDir dir;
    TBRXLSFilter filter(dir.filePath(QStringLiteral("progress.xls")));
    // The filter reports progress and caption through this printer, which the form watches.
    filter.SetPrinter(printer.get());
    filter.Start(2100, 2970, fontOf(10));
    filter.NewPage();
    for (int i = 0; i < 4; ++i)
        filter.TextOut(100, 100 + 100 * i, fontOf(10), 0, taLeftJustify, QStringLiteral("x"));
    filter.EndPage();
    // The caption is expected to be set while the first page is written.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Writing XLS file..."));
    EXPECT_EQ(printer->Progress(), 75); // row 3 of 4
    filter.Finish();
}

TEST(BRXLSFilter, BadPathsAndRowsPastTheSheetAreErrors)
{
    QTemporaryDir dir;
    TBRXLSFilter bad(unreachablePath(dir));
    EXPECT_THROW(bad.Start(2100, 2970, fontOf(10)), EBRError);

    TBRXLSFilter filter(dir.filePath(QStringLiteral("rows.xls")));
    filter.Start(2100, 2970, fontOf(10));
    // Row 16383 and column 255 are the largest the filter must accept; one more on either axis
    // must throw.
    EXPECT_NO_THROW(filter.WriteCell(kBRXLSNumberCell, 16383, 255, QStringLiteral("1")));
    struct Case {
        int row, column;
        const char *place;
    } const cases[] = {{16384, 0, "16385. satır, 1. sütun"}, {0, 256, "1. satır, 257. sütun"}};
    for (const Case &c : cases) {
        try {
            filter.WriteCell(kBRXLSNumberCell, c.row, c.column, QStringLiteral("1"));
            ADD_FAILURE() << "no error at " << c.place;
        } catch (const EBRError &e) {
            // Only the place is checked, so the rest of the message may change wording.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.place))) << e.what();
        }
    }
    // Finish runs after the rejected writes, so a thrown WriteCell must not leave the filter
    // unusable.
    filter.Finish();
}

// ---------------------------------------------------------------- RTF

TEST(BRRTFExport, EscapesAndColours)
{
    // Braces and backslash each get a backslash in front.
    EXPECT_EQ(BRRTFEscape(QStringLiteral("a{b}\\c")), QStringLiteral("a\\{b\\}\\\\c"));
    // Letters beyond ASCII as code-page escapes; a character 1254 lacks as Unicode.
    EXPECT_EQ(BRRTFEscape(QStringLiteral("düz İş")), QStringLiteral("d\\'fcz \\'dd\\'fe"));
    EXPECT_EQ(BRRTFEscape(QStringLiteral("€ ∑")), QStringLiteral("\\'80 \\u8721?"));

    struct Case {
        const char *name;
        // Red sits in the low byte: 0x0000FF gives \red255 and 0x000080 gives \red128.
        platform::gdi::ColorRef color;
        const char *word;
        const char *entry;
    };
    // The colour word names the index of the colour in the fixed table of the document head;
    // black, index 0, gets no word, and silver, listed at 8 and 15, takes 8. Colours outside the
    // table get no word but still a table entry from their three low bytes.
    const Case cases[] = {
        {"black", 0x000000, "", "\\red0\\green0\\blue0;"},
        {"maroon first", 0x000080, "\\cf1 ", "\\red128\\green0\\blue0;"},
        {"red", 0x0000FF, "\\cf9 ", "\\red255\\green0\\blue0;"},
        {"silver: first of two", 0xC0C0C0, "\\cf8 ", "\\red192\\green192\\blue192;"},
        {"white", 0xFFFFFF, "\\cf17 ", "\\red255\\green255\\blue255;"},
        {"not in the table", 0x123456, "", "\\red86\\green52\\blue18;"},
        {"system colour", 0x800000FF, "", "\\red255\\green0\\blue0;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BRRTFColorWord(c.color), QString::fromLatin1(c.word));
        EXPECT_EQ(BRRTFColorTableEntry(c.color), QString::fromLatin1(c.entry));
    }
}

TEST(BRRTFExport, LineItemsKeepXOrderWithEqualXInArrivalOrder)
{
    TBRRTFLineItem line;
    // Sorted by X the items read 100 (1), 200 (3), then the two at 300 in the order they came (0,
    // then 2), giving "1302".
    const long double xs[] = {300, 100, 300, 200};
    for (int i = 0; i < 4; ++i) {
        TBRRTFItem item;
        item.X = xs[i];
        item.Text = QString::number(i);
        line.Insert(item);
    }
    QString order;
    for (const TBRRTFItem &item : line.Items)
        order += item.Text;
    EXPECT_EQ(order, QStringLiteral("1302"));
}

TBRRTFFontList fixedFonts()
{
    return {{QStringLiteral("Alpha"), 2}, {QStringLiteral("Beta"), 1}, {QStringLiteral("Courier New"), 3},
            {QStringLiteral("Odd"), 9}};
}

TBRExportReportInfo a4OneInchMargins()
{
    // Sizes are tenths of a millimetre: 254 is one inch, written as 1440 twips; 2970 × 1440 / 254
    // = 16837.8 gives \paperh16838.
    TBRExportReportInfo info;
    info.HasPage = true;
    info.PageLength = 2970;
    info.PageWidth = 2100;
    info.TopMargin = 254;
    info.BottomMargin = 254;
    info.LeftMargin = 254;
    info.RightMargin = 254;
    info.PaperSize = 9; // A4
    return info;
}

TEST(BRRTFExport, DocumentHeadParagraphsAndPageBreaks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.rtf"));
    TBRRTFExportFilter filter(path);
    filter.SetFontSource(&fixedFonts);
    filter.SetReportInfo(a4OneInchMargins());

    // The lower-case name is expected to find "Courier New" in the list, as \f2 in the output
    // shows.
    Font courier = fontOf(10, QStringLiteral("courier new"));
    courier.bold = true;
    courier.underline = true;
    // A face not in the list gets no \f word in the output; the 12 points appear as \fs24
    // half-points.
    Font red = fontOf(12, QStringLiteral("Missing Face"));
    red.color = 0x0000FF;
    red.italic = true;
    red.strikeOut = true;

    filter.Start(2100, 2970, fontOf(10));
    filter.Start(1000, 1000, fontOf(10)); // a second Start changes nothing
    // 254 / 72 = 3.5278 per point, and 2970 / 3.5278 = 841.9 is expected to give 842.
    EXPECT_EQ(filter.LineCount(), 842);   // 2970 / (254 / 72)
    filter.NewPage();
    filter.TextOut(254, 300, courier, 0, taLeftJustify, QStringLiteral("a{b}\\c"));
    filter.TextOut(1000, 500, red, 0, taRightJustify, QStringLiteral("Şık"));
    // At y 501 this text joins the line of the text at 500 and, lying left of it, is written
    // first, with a centre tab before it and a right tab before the other.
    filter.TextOut(600, 501, fontOf(8, QStringLiteral("Alpha")), 0, taCenter, QStringLiteral("orta"));
    // Texts below the paper or above it must not appear in the output at all.
    filter.TextOut(600, 5000, courier, 0, taLeftJustify, QStringLiteral("below the paper"));
    filter.TextOut(600, -10, courier, 0, taLeftJustify, QStringLiteral("above the paper"));
    filter.EndPage();
    // An empty page still ends in a page break, so two \page groups follow each other.
    filter.NewPage(); // nothing on it
    filter.EndPage();
    filter.NewPage();
    filter.TextOut(254, 300, fontOf(10, QStringLiteral("Beta")), 0, taLeftJustify, QStringLiteral("son"));
    filter.EndPage();
    filter.Finish();

    // 46 (0.1 mm) below the top margin: 261 twips, less the correction of 50. The second line
    // lies 201 lower (1140 twips), less ten twips per half-point of the largest size so far (20).
    const QByteArray expected = QByteArray(
        "{\\rtf1\\ansi\\ansicpg1254\\deff0\\deftab720\\paperh16838\\paperw11906\\psz9"
        "\\margl1440\\margr1440\\margt1440\\margb1440"
        "{\\fonttbl{\\f0\\fswiss Alpha;}{\\f1\\froman Beta;}{\\f2\\fmodern Courier New;}{\\f3 Odd;}}\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red128\\green0\\blue0;\\red0\\green128\\blue0;"
        "\\red128\\green128\\blue0;\\red0\\green0\\blue128;\\red128\\green0\\blue128;"
        "\\red0\\green128\\blue128;\\red128\\green128\\blue128;\\red192\\green192\\blue192;"
        "\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;"
        "\\red0\\green0\\blue255;\\red255\\green0\\blue255;\\red0\\green255\\blue255;"
        "\\red192\\green192\\blue192;\\red128\\green128\\blue128;\\red255\\green255\\blue255;}\r\n"
        "\\deflang1033\r\n"
        "\\pard\\plain\\sb211\\tql\\tx20\r\n"
        "{\\plain\\tab\\plain\\f2\\fs20\\b\\ul a\\{b\\}\\\\c{\\fs1\\par}}\r\n"
        "\\pard\\plain\\sb890\\tqc\\tx1982\\tqr\\tx4249\r\n"
        "{\\plain\\tab\\plain\\f0\\fs16 orta\\tab\\plain\\fs24\\i\\strike\\cf9 \\'de\\'fdk{\\fs1\\par}}\r\n"
        "{\\page }\r\n"
        "{\\page }\r\n"
        "\\pard\\plain\\sb211\\tql\\tx20\r\n"
        "{\\plain\\tab\\plain\\f1\\fs20 son{\\fs1\\par}}\r\n"
        "\\par }\r\n");
    const QByteArray actual = readAll(path);
    // The actual content is printed on failure, since the bytes are mostly readable text.
    EXPECT_EQ(actual, expected) << actual.toStdString();
}

TEST(BRRTFExport, WithoutReportPageUsesHalfInchMarginsAndNoPaper)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.rtf"));
    {
        TBRRTFExportFilter filter(path);
        // An empty font list writes "{\fonttbl}" with no entries.
        filter.SetFontSource([] { return TBRRTFFontList{}; });
        filter.Start(2100, 2970, fontOf(10));
        filter.NewPage();
        filter.EndPage();
        filter.Finish();
    }
    const QByteArray text = readAll(path);
    // Without report info the margins are 720 twips, half an inch, and no paper size words are
    // written.
    EXPECT_TRUE(text.startsWith("{\\rtf1\\ansi\\ansicpg1254\\deff0\\deftab720\\margl720\\margr720"
                                "\\margt720\\margb720{\\fonttbl}\r\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("{\\page }")); // nothing was written before
    EXPECT_TRUE(text.endsWith("\\deflang1033\r\n\\par }\r\n"));

    TBRRTFExportFilter landscape(path);
    landscape.SetFontSource([] { return TBRRTFFontList{}; });
    TBRExportReportInfo info = a4OneInchMargins();
    info.Landscape = true;
    landscape.SetReportInfo(info);
    // The same path is written again; its content now comes from this landscape export alone.
    landscape.Start(2970, 2100, fontOf(10));
    landscape.Finish();
    // Landscape adds \landscape right after the margins.
    EXPECT_TRUE(readAll(path).contains("\\margb1440\\landscape{\\fonttbl}"));

    TBRRTFExportFilter bad(unreachablePath(dir));
    bad.SetFontSource([] { return TBRRTFFontList{}; });
    EXPECT_THROW(bad.Start(2100, 2970, fontOf(10)), EBRError);
}

TEST(BRRTFExport, InstalledFontsAreSortedWithStandInNames)
{
    // The list depends on the fonts installed on the machine; these four must be present.
    const TBRRTFFontList fonts = BRInstalledFonts();
    auto find = [&](const char *name) -> const TBRRTFFont * {
        for (const TBRRTFFont &font : fonts) {
            if (font.Name == QLatin1String(name))
                return &font;
        }
        return nullptr;
    };
    const TBRRTFFont *sans = find("Liberation Sans");
    const TBRRTFFont *arial = find("Arial");
    const TBRRTFFont *courier = find("Courier New");
    const TBRRTFFont *serif = find("Liberation Serif");
    ASSERT_TRUE(sans && arial && courier && serif);
    // Family numbers follow the same mapping as the font table: 2 sans, 3 fixed pitch, 1 serif.
    EXPECT_EQ(sans->Family, 2);
    EXPECT_EQ(arial->Family, 2);
    EXPECT_EQ(courier->Family, 3);
    EXPECT_EQ(serif->Family, 1);
    // Neighbours must be in case-insensitive order and never equal under that comparison, so the
    // list holds no name twice.
    for (int i = 1; i < fonts.size(); ++i) {
        EXPECT_LE(fonts[i - 1].Name.compare(fonts[i].Name, Qt::CaseInsensitive), 0)
            << fonts[i - 1].Name.toStdString() << " / " << fonts[i].Name.toStdString();
        EXPECT_NE(fonts[i - 1].Name.compare(fonts[i].Name, Qt::CaseInsensitive), 0); // no repeats
    }
}

TEST(BRExportOwnerReport, FiltersReadThePageAndEnvironmentOfTheExportingReport)
{
    TBandRep report; // A4 in millimetres, 10 mm margins, landscape below
    // 25.4 mm is one inch, written as \margl1440; the untouched margins give 567.
    report.Page().SetLeftMargin(25.4L);
    report.Page().SetOrientation(1);
    QTemporaryDir dir;

    TBRRTFExportFilter rtf(dir.filePath(QStringLiteral("owner.rtf")));
    rtf.SetFontSource([] { return TBRRTFFontList{}; });
    rtf.SetOwner(&report);
    // With an owner the report info comes from the report, including its functions and
    // orientation.
    const TBRExportReportInfo info = rtf.ReportInfo();
    EXPECT_EQ(info.Functions, report.Functions());
    EXPECT_TRUE(info.Landscape);
    rtf.Start(2970, 2100, fontOf(10));
    rtf.Finish();
    // The page of a landscape report as the report holds it; 10 mm = 566.9 twips.
    const QString paper = QStringLiteral("\\paperh%1\\paperw%2\\psz9\\margl1440\\margr567\\margt567"
                                         "\\margb567\\landscape{")
                              .arg(platform::text::roundEven(info.PageLength * 1440 / 254))
                              .arg(platform::text::roundEven(info.PageWidth * 1440 / 254));
    // The expected paper size is built from the info's own page size, converted to twips with
    // roundEven as the filter does.
    EXPECT_TRUE(readAll(dir.filePath(QStringLiteral("owner.rtf"))).contains(paper.toLatin1()));

    TBRXLSFilter xls(dir.filePath(QStringLiteral("owner.xls")));
    xls.SetOwner(&report);
    xls.Start(2100, 2970, fontOf(10));
    xls.Finish();
    // With an owner the XLS filter is expected to add the row counter to the report's functions.
    EXPECT_GE(report.Functions()->IndexOf(QStringLiteral("___XLGlobRow")), 0);
}

// ---------------------------------------------------------------- plain text

TEST(BRAsciiExport, TextsMergeIntoCharacterLines)
{
    // 10 points: a line is 35.28 (0.1 mm), a character 35.28 / 1.7 = 20.75 wide.
    const long double charWidth = 254.0L * 10 / 72 / 1.7L;
    // One line of 10 points in tenths of a millimetre, 35.28.
    const long double line = 254.0L * 10 / 72;
    struct Text {
        long double x;
        long double y;
        TAlignment alignment;
        const char *text;
    };
    struct Case {
        const char *name;
        std::vector<Text> texts;
        QByteArray line0;
    };
    const Case cases[] = {
        // 415 / 35.277 * 1.7 = 19.998, nearest 20.
        {"starts at its column", {{415, 0, taLeftJustify, "abc"}}, QByteArray(19, ' ') + "abc"},
        {"column 10 on an empty line", {{10 * charWidth, 0, taLeftJustify, "x"}},
         QByteArray(9, ' ') + "x"},
        {"right aligned ends at its column", {{20 * charWidth, 0, taRightJustify, "123"}},
         QByteArray(16, ' ') + "123"},
        {"centred starts at its column", {{3 * charWidth, 0, taCenter, "c"}}, "  c"},
        {"later text overwrites", {{charWidth, 0, taLeftJustify, "abcdef"}, {3 * charWidth, 0, taLeftJustify, "XY"}},
         "abXYef"},
        {"longer text replaces the end", {{charWidth, 0, taLeftJustify, "abc"}, {2 * charWidth, 0, taLeftJustify, "WXYZ"}},
         "aWXYZ"},
        {"before the first column goes in front", {{charWidth, 0, taLeftJustify, "abc"}, {0, 0, taLeftJustify, "<"}},
         "<abc"},
        {"rounds to its line", {{charWidth, line * 0.4L, taLeftJustify, "up"}}, "up"},
        {"Windows-1254", {{charWidth, 0, taLeftJustify, "\xC3\x87\xC4\xB1"}}, "\xC7\xFD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        TBRAsciiExportFilter filter(dir.filePath(QStringLiteral("t.txt")));
        filter.Start(2100, 2970, fontOf(10));
        filter.NewPage();
        for (const Text &t : c.texts)
            filter.TextOut(t.x, t.y, fontOf(12), 0, t.alignment, QString::fromUtf8(t.text));
        // The line is read while the page is still open, before any end of page.
        EXPECT_EQ(filter.Line(0), c.line0);
        filter.Finish();
    }
}

TEST(BRAsciiExport, FileHoldsNonEmptyLinesOfEveryPage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    TBRAsciiExportFilter filter(path);
    EXPECT_EQ(filter.FilterName(), QStringLiteral("Metin Dosyası"));
    const Font f = fontOf(10);
    const long double line = 254.0L * 10 / 72;
    filter.Start(2100, 2970, f);
    // Same line count as the abstract filter: 2970 / 35.28 gives 84.
    EXPECT_EQ(filter.LineCount(), 84);

    filter.NewPage();
    filter.TextOut(415, 0, f, 0, taLeftJustify, QStringLiteral("Başlık"));
    // Right-aligned and ending near column 19, so "1.234,50" starts at column 11 of the same line
    // as "Toplam".
    filter.TextOut(400, 3 * line, f, 0, taRightJustify, QStringLiteral("1.234,50"));
    // One character width in, so "Toplam" fills columns 1 to 6 and four blanks separate it from
    // the number.
    filter.TextOut(line / 1.7L, 3 * line, f, 0, taLeftJustify, QStringLiteral("Toplam"));
    filter.TextOut(0, 2960, f, 0, taLeftJustify, QStringLiteral("foot")); // rounds to line 84
    filter.EndPage();

    filter.NewPage(); // only empty lines
    // An empty text leaves the page without any non-empty line, so it adds nothing to the file.
    filter.TextOut(0, line, f, 0, taLeftJustify, QString());
    filter.EndPage();

    filter.NewPage();
    filter.TextOut(0, 0, f, 0, taLeftJustify, QStringLiteral("Son sayfa"));
    filter.EndPage();
    filter.Finish();
    EXPECT_FALSE(filter.Active());

    // 400 / 20.75 = 19.28 columns, less 8 characters: starts at 11.
    const QByteArray expected = QByteArray(19, ' ') + QByteArray("Ba\xFEl\xFDk\r\n")
        + QByteArray("Toplam    1.234,50\r\n") + QByteArray("foot\r\n") + QByteArray("Son sayfa\r\n");
    EXPECT_EQ(readAll(path), expected);
}

TEST(BRAsciiExport, BadPathIsAnError)
{
    QTemporaryDir dir;
    TBRAsciiExportFilter filter(unreachablePath(dir));
    try {
        filter.Start(2100, 2970, fontOf(10));
        FAIL() << "no error";
    } catch (const EBRError &e) {
        // Only the path is checked, not the wording around it.
        EXPECT_TRUE(e.message().contains(unreachablePath(dir))) << e.what();
    }
}

// ---------------------------------------------------------------- registration

TEST(BRExportRegistration, StandardFiltersInOrderAndComponentsRegisterWhileTheyLive)
{
    TBRExportFilterLibrary library;
    BRRegisterTextExportFilters(library);
    // A second registration must add nothing, as the four entries of the dialog filter show.
    BRRegisterTextExportFilters(library); // once only
    // Description and pattern pairs joined by "|", in registration order.
    EXPECT_EQ(library.SaveDialogFilter(),
              QStringLiteral("BandReport Dosyası(*.BRP)|*.BRP|Excel Çalışma Tablosu (*.XLS)|*.XLS"
                             "|Word Dosyası (*.RTF)|*.RTF|Metin Dosyası (*.TXT)|*.TXT"));
    // Index 1 of Filters() is expected to create the RTF filter, with the given name as its file
    // name.
    std::unique_ptr<TBRExportFilter> made = library.Filters()[1].FilterClass.Create(QStringLiteral("x"));
    EXPECT_EQ(made->Description(), QStringLiteral("RTF Export filter"));
    EXPECT_EQ(made->FileName(), QStringLiteral("x"));

    TBRExportFilterLibrary other;
    {
        // Each of these registers its filter in the library while it lives; the text filter, made
        // first, is at index 0.
        TBRTextFilter text(other);
        TBRExcelFilter excel(other);
        EXPECT_EQ(other.Filters().size(), 2u);
        EXPECT_EQ(other.Filters()[0].FilterName, QStringLiteral("Metin Dosyası"));
    }
    // Leaving the scope destroys both, and their entries are gone with them.
    EXPECT_TRUE(other.Filters().empty());
}

} // namespace
