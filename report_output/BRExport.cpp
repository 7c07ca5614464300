/*
 * Implements the base of the text export filters and their registration. TBRFileExportFilter
 * writes through m_output, which CloseFile commits and Discard drops, raising EBRError on any
 * failure. TBRPositions clusters the x or y values of one page and numbers them in ascending
 * order. TBRAbstractExportFilter uses this: Start opens the file, TextOut only collects texts, and
 * EndPage runs ProcessPage, which turns positions into column and row numbers, indexes the first
 * text of each cell and calls WritePage. Finish closes and commits the file.
 */
#include "report_output/BRExport.h"

#include "platform/text/Cp1254.h"
#include "report/BRError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <numeric>

// ---- TBRFileExportFilter

TBRFileExportFilter::TBRFileExportFilter(const QString &fileName)
    : TBRExportFilter(fileName)
{
}

TBRFileExportFilter::~TBRFileExportFilter() = default;

TBRExportReportInfo TBRFileExportFilter::ReportInfo() const
{
    // A report info set through SetReportInfo takes the place of the owner report's.
    if (m_reportInfo)
        return *m_reportInfo;
    return BRExportReportInfoOf(Owner());
}

void TBRFileExportFilter::CreateFile(const QString &fileName)
{
    // Earlier unfinished output is dropped and m_file cleared first, so a failed open leaves
    // FileOpen false.
    m_output.discard();
    m_file = nullptr;
    QString error;
    QIODevice *file = m_output.open(fileName, &error);
    if (!file)
        throw EBRError(platform::sys::OutputFiles::cannotCreate(fileName, error));
    m_file = file;
    m_target = fileName;
}

void TBRFileExportFilter::Discard()
{
    m_output.discard();
    m_file = nullptr;
    TBRExportFilter::Discard();
}

bool TBRFileExportFilter::FileOpen() const
{
    return m_file != nullptr;
}

void TBRFileExportFilter::WriteBytes(const QByteArray &bytes)
{
    if (!FileOpen())
        throw EBRError(QStringLiteral("\"%1\" dosyası açık değil.").arg(FileName()));
    // A short write counts as a failure; the message names the target, not the file being written.
    if (m_file->write(bytes) != bytes.size())
        throw EBRError(platform::sys::OutputFiles::cannotWrite(m_target, m_file->errorString()));
}

void TBRFileExportFilter::WriteLine(const QString &text)
{
    WriteBytes(platform::text::toCp1254(text) + QByteArrayLiteral("\r\n"));
}

void TBRFileExportFilter::CloseFile()
{
    // Closing without an open file, or closing twice, does nothing.
    if (!m_file)
        return;
    // Cleared before the commit, so a failing commit still leaves the filter closed.
    m_file = nullptr;
    QString error;
    if (!m_output.commit(&error))
        throw EBRError(platform::sys::OutputFiles::cannotWrite(m_target, error));
}

// ---- TBRPositions

void TBRPositions::Add(long double value)
{
    if (!Accepting)
        return;
    // Values that round alike share the first one's entry: after 12.4, adding 11.6 finds rounded
    // 12 and raises that entry's Count to 2, keeping Value 12.4.
    const auto rounded = static_cast<long long>(std::nearbyint(value));
    const auto it = m_byRounded.constFind(rounded);
    if (it != m_byRounded.constEnd()) {
        ++m_entries[*it].Count;
        return;
    }
    TBRPositionEntry entry;
    entry.Value = value;
    m_byRounded.insert(rounded, m_entries.size());
    m_entries.push_back(entry);
    // Any new entry invalidates the value order, so FindNumber scans linearly until Number runs
    // again.
    m_byValue.clear();
}

void TBRPositions::Number()
{
    Accepting = false;
    // Every entry is numbered, also those at or left of (above) the page origin, so that no
    // text falls out of the grid; among positive positions this is the left-to-right order.
    m_byValue.resize(m_entries.size());
    std::iota(m_byValue.begin(), m_byValue.end(), std::size_t{0});
    // For example, entries added as 30.2, 10.0, 20.7 are numbered 3, 1, 2.
    std::stable_sort(m_byValue.begin(), m_byValue.end(), [this](std::size_t a, std::size_t b) {
        return m_entries[a].Value < m_entries[b].Value;
    });
    int number = 0;
    for (const std::size_t index : m_byValue) {
        m_entries[index].Number = ++number;
        m_entries[index].Numbered = true;
    }
}

int TBRPositions::FindNumber(long double value) const
{
    const auto within = [&](const TBRPositionEntry &entry) { return std::fabs(entry.Value - value) <= Tolerance; };
    // m_byValue is only as long as m_entries right after Number (or while both are empty).
    if (m_byValue.size() != m_entries.size()) {
        for (const TBRPositionEntry &entry : m_entries) {
            if (within(entry))
                return entry.Number;
        }
        return 0;
    }
    // The entries within the tolerance lie together in value order; of those, the first in
    // list order answers. Values are at least about one apart, so the run is short.
    auto it = std::lower_bound(m_byValue.begin(), m_byValue.end(), value - Tolerance,
                               [this](std::size_t index, long double v) { return m_entries[index].Value < v; });
    // best starts past the end, so the smallest list index within tolerance wins.
    std::size_t best = m_entries.size();
    for (; it != m_byValue.end() && m_entries[*it].Value <= value + Tolerance; ++it) {
        if (within(m_entries[*it]))
            best = std::min(best, *it);
    }
    return best < m_entries.size() ? m_entries[best].Number : 0;
}

// ---- TBRAbstractExportFilter

namespace {

quint64 cellKey(int column, int row)
{
    // Column in the high 32 bits, row in the low: column 3, row 5 gives 0x0000000300000005.
    return (quint64(quint32(column)) << 32) | quint32(row);
}

// A font size in points as 0.1 mm; a size below one point counts as one point.
long double pointsToNative(int size)
{
    // One point is 254/72 tenths of a millimetre, so 10 points give about 35.28.
    return std::max(size, 1) * 254.0L / 72.0L;
}

} // namespace

TBRAbstractExportFilter::TBRAbstractExportFilter(const QString &fileName)
    : TBRFileExportFilter(fileName)
{
}

TBRAbstractExportFilter::~TBRAbstractExportFilter() = default;

QString TBRAbstractExportFilter::Description() const { return {}; }
QString TBRAbstractExportFilter::FileExtension() const { return {}; }
QString TBRAbstractExportFilter::FilterName() const { return QStringLiteral("BRAbstract"); }

void TBRAbstractExportFilter::Start(int paperWidth, int paperHeight, const platform::gdi::Font &font)
{
    OpenStream(FileName());
    m_texts.clear();
    m_cells.clear();
    m_rows.clear();
    m_reportFont = font;
    m_lineHeight = pointsToNative(font.size);
    // A character counts as wide as a line is high.
    m_charWidth = m_lineHeight;
    m_paperWidth = paperWidth;
    m_paperHeight = paperHeight;
    // An estimate from the paper: 2970 high with a 10 point font gives 2970 / 35.28 ≈ 84.2, so 84.
    // ProcessPage replaces it with the highest row number.
    m_lineCount = int(std::nearbyint(m_paperHeight / m_lineHeight));
    m_columnCount = 0;
    m_pageProcessed = false;
    TBRFileExportFilter::Start(paperWidth, paperHeight, font);
}

void TBRAbstractExportFilter::TextOut(long double x, long double y, const platform::gdi::Font &font,
                                      platform::gdi::ColorRef, TAlignment alignment,
                                      const QString &text)
{
    // The background colour is not kept; positions stay in 0.1 mm until ProcessPage.
    m_texts.push_back(TTextEntry{text, x, y, alignment, font});
}

void TBRAbstractExportFilter::NewPage()
{
    m_texts.clear();
    m_cells.clear();
    m_rows.clear();
    m_pageProcessed = false;
    TBRFileExportFilter::NewPage();
}

void TBRAbstractExportFilter::EndPage()
{
    // Processing and clearing happen in this order, so Cell and RowCells only see the page while
    // WritePage runs.
    ProcessPage();
    m_texts.clear();
    m_cells.clear();
    m_rows.clear();
    TBRFileExportFilter::EndPage();
}

void TBRAbstractExportFilter::Finish()
{
    m_texts.clear();
    m_cells.clear();
    m_rows.clear();
    TBRFileExportFilter::Finish();
    // The base finishes before the file is committed, so anything it writes still goes into the
    // file.
    CloseStream();
}

const TTextEntry *TBRAbstractExportFilter::Cell(int column, int row) const
{
    const auto it = m_cells.constFind(cellKey(column, row));
    return it == m_cells.constEnd() ? nullptr : &m_texts[std::size_t(*it)];
}

std::vector<const TTextEntry *> TBRAbstractExportFilter::RowCells(int row) const
{
    std::vector<const TTextEntry *> cells;
    // Rows outside 1 to the line count give an empty list.
    if (row < 1 || std::size_t(row) > m_rows.size())
        return cells;
    for (const int index : m_rows[std::size_t(row - 1)])
        cells.push_back(&m_texts[std::size_t(index)]);
    return cells;
}

void TBRAbstractExportFilter::OpenStream(const QString &fileName)
{
    CreateFile(fileName);
}

void TBRAbstractExportFilter::CloseStream()
{
    CloseFile();
}

void TBRAbstractExportFilter::ProcessPage()
{
    m_pageProcessed = true;

    TBRPositions columns;
    // Columns use the configurable column tolerance; rows keep TBRPositions' default of 1.0.
    columns.Tolerance = m_columnTolerance;
    columns.Accepting = true;
    for (const TTextEntry &entry : m_texts)
        columns.Add(entry.X);
    columns.Number();
    m_columnCount = 0;
    for (TTextEntry &entry : m_texts) {
        // X becomes the column number, or 0 when no entry lies within the tolerance.
        entry.X = columns.FindNumber(entry.X);
        m_columnCount = std::max(m_columnCount, int(entry.X));
    }

    TBRPositions rows;
    rows.Accepting = true;
    for (const TTextEntry &entry : m_texts)
        rows.Add(entry.Y);
    rows.Number();
    m_lineCount = 0;
    for (TTextEntry &entry : m_texts) {
        entry.Y = rows.FindNumber(entry.Y);
        m_lineCount = std::max(m_lineCount, int(entry.Y));
    }

    // The first text of each cell, bucketed by row once: writers walk the rows without a
    // search per cell.
    m_cells.clear();
    // One bucket per row up to the highest row number. Texts with row or column 0 get a cell key
    // but go into no bucket.
    m_rows.assign(std::size_t(std::max(m_lineCount, 0)), {});
    for (std::size_t i = 0; i < m_texts.size(); ++i) {
        const int column = int(m_texts[i].X);
        const int row = int(m_texts[i].Y);
        const quint64 key = cellKey(column, row);
        // Only the first text in arrival order owns a cell; later texts at the same cell are left
        // out of both indexes.
        if (m_cells.contains(key))
            continue;
        m_cells.insert(key, int(i));
        if (row >= 1 && column >= 1)
            m_rows[std::size_t(row - 1)].push_back(int(i));
    }
    for (std::vector<int> &row : m_rows) {
        // Each column appears at most once per row, since every cell holds a single text.
        std::sort(row.begin(), row.end(), [this](int a, int b) {
            return m_texts[std::size_t(a)].X < m_texts[std::size_t(b)].X;
        });
    }

    // The writer hook; here it does nothing.
    WritePage();
}

void TBRAbstractExportFilter::WritePage() {}

// ---- registration

TBRExportFilterClass BRXLSFilterClass()
{
    return BRExportFilterClassOf<TBRXLSFilter>(QStringLiteral("TBRXLSFilter"));
}

TBRExportFilterClass BRRTFFilterClass()
{
    return BRExportFilterClassOf<TBRRTFExportFilter>(QStringLiteral("TBRRTFExportFilter"));
}

TBRExportFilterClass BRTextFilterClass()
{
    return BRExportFilterClassOf<TBRAsciiExportFilter>(QStringLiteral("TBRAsciiExportFilter"));
}

TBRFilterRegistration::TBRFilterRegistration(TBRExportFilterClass filterClass,
                                             TBRExportFilterLibrary &library)
    : m_class(std::move(filterClass))
    , m_library(library)
{
    // The class stays in the library exactly as long as this object lives.
    m_library.AddFilter(m_class);
}

TBRFilterRegistration::~TBRFilterRegistration()
{
    m_library.RemoveFilter(m_class);
}

TBRExcelFilter::TBRExcelFilter(TBRExportFilterLibrary &library)
    : TBRFilterRegistration(BRXLSFilterClass(), library)
{
}

TBRRTFFilter::TBRRTFFilter(TBRExportFilterLibrary &library)
    : TBRFilterRegistration(BRRTFFilterClass(), library)
{
}

TBRTextFilter::TBRTextFilter(TBRExportFilterLibrary &library)
    : TBRFilterRegistration(BRTextFilterClass(), library)
{
}

void BRRegisterTextExportFilters(TBRExportFilterLibrary &library)
{
    // Added with no registration object, so nothing here removes them again.
    library.AddFilter(BRXLSFilterClass());
    library.AddFilter(BRRTFFilterClass());
    library.AddFilter(BRTextFilterClass());
}
