#pragma once
// The text export filters. TBRAbstractExportFilter collects the texts of a page and, when the
// page ends, numbers their positions into columns and rows of a text grid for a concrete
// writer; TBRXLSFilter stacks the grids of all pages in one BIFF worksheet. TBRRTFExportFilter
// writes an RTF document with every text at its own tab stop, TBRAsciiExportFilter a plain
// text file on a character grid. TextOut positions are 0.1 mm from the page origin; text in
// every file is Windows-1254. A filter owns its output file from Start to Finish and raises
// EBRError when the file cannot be created or written. The file is written beside its target
// and replaces it only when Finish has closed it: an export that fails leaves the old file.
#include "platform/gdi/GdiTypes.h"
#include "platform/sys/OutputFiles.h"
#include "platform/text/Regional.h"
#include "report/BRExportIntf.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFile;
class TBREvEnvironment;

// What the text filters read of the report that generates into them: its local expression
// environment (not owned) and its page in 0.1 mm with the paper size of its printer settings.
struct TBRExportReportInfo {
    TBREvEnvironment *Functions = nullptr;
    bool HasPage = false;
    long double PageLength = 0;
    long double PageWidth = 0;
    long double TopMargin = 0;
    long double BottomMargin = 0;
    long double LeftMargin = 0;
    long double RightMargin = 0;
    bool Landscape = false;
    int PaperSize = 0; // TBRPaperSize ordinal
};

// The information of the report; nothing for a null report.
TBRExportReportInfo BRExportReportInfoOf(TCustomBandRep *report);

// A filter that writes one output file and reads the report it exports.
class TBRFileExportFilter : public TBRExportFilter
{
public:
    explicit TBRFileExportFilter(const QString &fileName);
    ~TBRFileExportFilter() override;

    // Replaces what the filter would read of its owner report (tests, exports of stored pages).
    void SetReportInfo(const TBRExportReportInfo &info) { m_reportInfo = info; }
    TBRExportReportInfo ReportInfo() const;

    // Drops the file written so far; the target stays as it was.
    void Discard() override;

protected:
    // Starts the output file (beside the target, which stays as it is until CloseFile);
    // raises EBRError naming the file when it cannot.
    void CreateFile(const QString &fileName);
    bool FileOpen() const;
    // Appends bytes; raises EBRError when they cannot be written.
    void WriteBytes(const QByteArray &bytes);
    // Appends the text as Windows-1254 followed by CR LF.
    void WriteLine(const QString &text);
    // Completes the file and renames it over its target; raises EBRError when the last bytes
    // cannot be written or the target cannot be replaced (the target then stays as it was).
    void CloseFile();

private:
    platform::sys::OutputFiles m_output;
    QIODevice *m_file = nullptr; // the open file of m_output
    QString m_target;
    std::optional<TBRExportReportInfo> m_reportInfo;
};

// One text of the current page. X and Y are 0.1 mm until the page is processed and then the
// column and row numbers (1-based; 0 for a text that found no position).
struct TTextEntry {
    QString Text;
    long double X = 0;
    long double Y = 0;
    TAlignment Alignment = taLeftJustify;
    platform::gdi::Font Font;
};

struct TBRPositionEntry {
    long double Value = 0;
    int Number = 0;
    int Count = 1;
    bool Numbered = false;
};

// Clusters positions along one axis: values that round to the same integer share an entry;
// numbering gives the entries 1, 2, 3 ... in ascending order of value. Adding and finding
// take a hash or a binary search, so a page of n texts is numbered in O(n log n).
class TBRPositions
{
public:
    // Ignored unless Accepting.
    void Add(long double value);
    // Switches accepting off and numbers every entry by ascending value (ties in list order).
    void Number();
    // The number of the first entry within Tolerance of value; 0 when none.
    int FindNumber(long double value) const;

    bool Accepting = false;
    long double Tolerance = 1.0;
    const std::vector<TBRPositionEntry> &Entries() const { return m_entries; }

private:
    std::vector<TBRPositionEntry> m_entries;
    QHash<long long, std::size_t> m_byRounded; // rounded value -> first entry
    std::vector<std::size_t> m_byValue; // entry indices by ascending value, set by Number
};

// The text-grid base: collects the page's texts and, at EndPage, numbers columns (with the
// column tolerance) and rows (tolerance 1.0), then calls WritePage. Sizes in 0.1 mm.
class TBRAbstractExportFilter : public TBRFileExportFilter
{
public:
    explicit TBRAbstractExportFilter(const QString &fileName);
    ~TBRAbstractExportFilter() override;

    QString Description() const override;
    QString FileExtension() const override;
    QString FilterName() const override;

    void Start(int paperWidth, int paperHeight, const platform::gdi::Font &font) override;
    void TextOut(long double x, long double y, const platform::gdi::Font &font,
                 platform::gdi::ColorRef backgroundColor, TAlignment alignment,
                 const QString &text) override;
    void NewPage() override;
    void EndPage() override;
    void Finish() override;

    // Rows and columns of the processed page.
    int LineCount() const { return m_lineCount; }
    void SetLineCount(int value) { m_lineCount = value; }
    int ColumnCount() const { return m_columnCount; }
    // The first text handed over at column and row (1-based) of the processed page; null
    // when the cell is empty.
    const TTextEntry *Cell(int column, int row) const;
    // The texts of row (1-based) of the processed page, one per occupied cell, by column.
    std::vector<const TTextEntry *> RowCells(int row) const;

    const std::vector<TTextEntry> &TextEntries() const { return m_texts; }
    long double CharWidth() const { return m_charWidth; }
    long double LineHeight() const { return m_lineHeight; }
    long double PaperWidth() const { return m_paperWidth; }
    long double PaperHeight() const { return m_paperHeight; }
    bool PageProcessed() const { return m_pageProcessed; }
    const platform::gdi::Font &ReportFont() const { return m_reportFont; }
    long double ColumnTolerance() const { return m_columnTolerance; }
    void SetColumnTolerance(long double value) { m_columnTolerance = value; }

protected:
    virtual void OpenStream(const QString &fileName);
    virtual void CloseStream();
    // Numbers the page's columns and rows, then WritePage.
    virtual void ProcessPage();
    virtual void WritePage();

private:
    std::vector<TTextEntry> m_texts;
    QHash<quint64, int> m_cells; // (column, row) -> index of the first text there
    std::vector<std::vector<int>> m_rows; // per row (0-based): its cells' texts by column
    long double m_charWidth = 0;
    long double m_lineHeight = 0;
    long double m_paperWidth = 0;
    long double m_paperHeight = 0;
    int m_lineCount = 0;
    int m_columnCount = 0;
    bool m_pageProcessed = false;
    platform::gdi::Font m_reportFont;
    long double m_columnTolerance = 0;
};

// Cell kinds of TBRXLSFilter::WriteCell.
inline constexpr int kBRXLSNumberCell = 2;
inline constexpr int kBRXLSLabelCell = 3;

// The text of a number as a report prints it, ready for StrToFloat, or nothing: an optional
// sign, digits whose thousands separators stand every three digits, at most one decimal
// separator followed by digits, blanks around. Leading zeros ("00101"), dates, times,
// exponents and all other texts are no numbers. The thousands separators are dropped.
std::optional<QString> BRSheetNumberText(const QString &text, const platform::text::Regional &regional);

// The spreadsheet filter: one worksheet of BIFF records (a CODEPAGE record names Windows-1254
// for the labels); the pages' grids are stacked without gaps, the next free row kept in the
// report environment's "___XLGlobRow". Texts that are numbers as printed (BRSheetNumberText)
// become NUMBER cells, all others LABEL cells. A worksheet of these records holds 16,384
// rows and 256 columns: a longer or wider export fails with a message and leaves no file.
class TBRXLSFilter : public TBRAbstractExportFilter
{
public:
    explicit TBRXLSFilter(const QString &fileName);

    QString Description() const override;
    QString FileExtension() const override;
    QString FilterName() const override;
    bool FullPageHeight() const override;

    // Kind 2: NUMBER of the text's value; kind 3: LABEL of the text's first 255 characters;
    // other kinds write nothing. Row and column are 0-based; raises EBRError past row 16,383
    // or column 255.
    virtual void WriteCell(int kind, int row, int column, const QString &text);

    // The settings numbers are read with (Turkish unless set).
    void SetRegional(const platform::text::Regional &regional) { m_regional = regional; }

    // Collects the text as its base does; raises EBRError as soon as its row would lie past
    // the worksheet's last, so that a report too long for one sheet stops at once.
    void TextOut(long double x, long double y, const platform::gdi::Font &font, platform::gdi::ColorRef color,
                 TAlignment alignment, const QString &text) override;
    void NewPage() override;

protected:
    void OpenStream(const QString &fileName) override;
    void CloseStream() override;
    void WritePage() override;

private:
    void writeRecord(quint16 id, const QByteArray &data);
    // The sheet row the page begins at: the environment's next free row, or the filter's own.
    int pageRowOffset();
    [[noreturn]] static void raiseBeyondSheet(int row, int column);

    platform::text::Regional m_regional;
    int m_nextRow = 0; // the next free row when the environment cannot tell
    int m_pageOffset = -1; // pageRowOffset() of the page being collected; -1 until asked
    QSet<long long> m_pageRows; // the page's rows so far, as the grid numbers them
};

// A font face of the RTF font table: its name and family code (0 nil, 1 roman, 2 swiss,
// 3 modern, 4 script, 5 decor, 6 tech, 7 bidi).
struct TBRRTFFont {
    QString Name;
    int Family = 0;
    friend bool operator==(const TBRRTFFont &, const TBRRTFFont &) = default;
};
using TBRRTFFontList = QList<TBRRTFFont>;

// The installed font families through Fontconfig, with the usual Windows face names that
// their metric-compatible faces stand in for; sorted without regard to case.
TBRRTFFontList BRInstalledFonts();

// The text with a backslash before every backslash and brace, and every character beyond
// ASCII as a \'xx escape of code page 1254 (\uN? when the page lacks it): the text is ASCII.
QString BRRTFEscape(const QString &text);
// "\cfN " for a colour of the RTF colour table (N its 1-based position); empty otherwise.
QString BRRTFColorWord(platform::gdi::ColorRef color);
// "\redR\greenG\blueB;" of a colour.
QString BRRTFColorTableEntry(platform::gdi::ColorRef color);

// One text of an RTF page: size in half-points, position in 0.1 mm, text escaped.
struct TBRRTFItem {
    platform::gdi::ColorRef Color = platform::gdi::kBlack;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int Size = 20;
    int FontIndex = -1;
    long double X = 0;
    long double Y = 0;
    TAlignment Alignment = taLeftJustify;
    QString Text;
};

// The texts of one line of one point height, in ascending X (equal X in arrival order).
struct TBRRTFLineItem {
    std::vector<TBRRTFItem> Items;
    void Insert(TBRRTFItem item);
};

// The RTF filter: one paragraph per occupied line (one line per point of paper height),
// each text at its own tab stop with font, size, style and colour; pages end with page breaks.
// The head names code page 1254 (\ansicpg1254). Margins and paper are held in twips.
class TBRRTFExportFilter : public TBRFileExportFilter
{
public:
    explicit TBRRTFExportFilter(const QString &fileName);
    ~TBRRTFExportFilter() override;

    QString Description() const override;
    QString FileExtension() const override;
    QString FilterName() const override;

    // Once per filter: reads the report's page, lists the fonts and writes the document head.
    void Start(int paperWidth, int paperHeight, const platform::gdi::Font &font) override;
    void NewPage() override;
    void TextOut(long double x, long double y, const platform::gdi::Font &font,
                 platform::gdi::ColorRef backgroundColor, TAlignment alignment,
                 const QString &text) override;
    void EndPage() override;
    void Finish() override;

    // Where Start takes the installed fonts from (BRInstalledFonts unless set).
    void SetFontSource(std::function<TBRRTFFontList()> source) { m_fontSource = std::move(source); }
    const TBRRTFFontList &FontList() const { return m_fonts; }
    int LineCount() const { return m_lineCount; }
    const std::vector<TBRRTFLineItem> &Lines() const { return m_lines; }

private:
    int fontIndex(const QString &name) const;

    std::function<TBRRTFFontList()> m_fontSource;
    TBRRTFFontList m_fonts;
    std::vector<TBRRTFLineItem> m_lines;
    int m_lineCount = 0;
    long double m_lineHeight = 254.0L / 72.0L;
    // Twips.
    long double m_topMargin = 720;
    long double m_bottomMargin = 720;
    long double m_leftMargin = 720;
    long double m_rightMargin = 720;
    long double m_paperHeight = 0;
    long double m_paperWidth = 0;
    bool m_landscape = false;
    bool m_started = false;
    bool m_pageWritten = false;
};

// The plain-text filter: a character is as wide as the report font's height / 1.7, a line as
// high as the font; texts are merged into their lines and each page's non-empty lines
// written in order (CR LF).
class TBRAsciiExportFilter : public TBRFileExportFilter
{
public:
    explicit TBRAsciiExportFilter(const QString &fileName);
    ~TBRAsciiExportFilter() override;

    QString Description() const override;
    QString FileExtension() const override;
    QString FilterName() const override;

    void Start(int paperWidth, int paperHeight, const platform::gdi::Font &font) override;
    void NewPage() override;
    void TextOut(long double x, long double y, const platform::gdi::Font &font,
                 platform::gdi::ColorRef backgroundColor, TAlignment alignment,
                 const QString &text) override;
    void EndPage() override;
    void Finish() override;

    int LineCount() const { return m_lineCount; }
    long double CharWidth() const { return m_charWidth; }
    long double LineHeight() const { return m_lineHeight; }
    // Line n of the current page in Windows-1254 (empty when nothing is there).
    QByteArray Line(int n) const;

private:
    std::map<int, QByteArray> m_lines; // line number -> text; every line a text reached
    int m_lineCount = 0;
    long double m_charWidth = 0;
    long double m_lineHeight = 0;
};

// The filter classes as the registry knows them.
TBRExportFilterClass BRXLSFilterClass();
TBRExportFilterClass BRRTFFilterClass();
TBRExportFilterClass BRTextFilterClass();

// Filter components: each keeps its filter class registered in a library while it exists.
class TBRFilterRegistration
{
public:
    TBRFilterRegistration(TBRExportFilterClass filterClass, TBRExportFilterLibrary &library);
    ~TBRFilterRegistration();
    TBRFilterRegistration(const TBRFilterRegistration &) = delete;
    TBRFilterRegistration &operator=(const TBRFilterRegistration &) = delete;

private:
    TBRExportFilterClass m_class;
    TBRExportFilterLibrary &m_library;
};

class TBRExcelFilter : public TBRFilterRegistration
{
public:
    explicit TBRExcelFilter(TBRExportFilterLibrary &library = BRExportFilterLibrary());
};

class TBRRTFFilter : public TBRFilterRegistration
{
public:
    explicit TBRRTFFilter(TBRExportFilterLibrary &library = BRExportFilterLibrary());
};

class TBRTextFilter : public TBRFilterRegistration
{
public:
    explicit TBRTextFilter(TBRExportFilterLibrary &library = BRExportFilterLibrary());
};

// Registers the spreadsheet, RTF and text filters, in this order, for the whole run.
void BRRegisterTextExportFilters(TBRExportFilterLibrary &library = BRExportFilterLibrary());
