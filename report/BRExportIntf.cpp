/*
 * Gives the export filter base its do-nothing defaults and its state flags, and implements the
 * filter registry. Start makes a filter active; Finish or Discard ends the run, and Discard also
 * marks it discarded. The registry builds a probe filter from each class with an empty file name
 * to learn its filter name and extension, and those entries make up the save dialog's filter
 * string.
 */
#include "report/BRExportIntf.h"

#include <algorithm>

TBRExportFilter::TBRExportFilter(const QString &fileName)
    : m_fileName(fileName)
{
}

TBRExportFilter::~TBRExportFilter() = default;

QString TBRExportFilter::Description() const { return QStringLiteral("Abstract non-working export filter"); }
QString TBRExportFilter::FileExtension() const { return {}; }
QString TBRExportFilter::FilterName() const { return QStringLiteral("Abstract filter"); }
QString TBRExportFilter::Vendor() const { return QStringLiteral("Korvaden"); }
bool TBRExportFilter::FullPageHeight() const { return false; }
// Clears the discarded flag, so a reused filter reports on its new run only.
void TBRExportFilter::Start(int, int, const platform::gdi::Font &)
{
    m_active = true;
    m_discarded = false;
}
void TBRExportFilter::EndPage() {}
void TBRExportFilter::Finish() { m_active = false; }
void TBRExportFilter::Discard()
{
    m_active = false;
    m_discarded = true;
}
void TBRExportFilter::NewPage() {}
void TBRExportFilter::AcceptGraphic(long double, long double, TBRPrintable *) {}
void TBRExportFilter::AcceptBand(TBRBand *, long double, long double, long double) {}
void TBRExportFilter::TextOut(long double, long double, const platform::gdi::Font &,
                              platform::gdi::ColorRef, TAlignment, const QString &)
{
}

void TBRExportFilterLibrary::AddFilter(const TBRExportFilterClass &filterClass)
{
    if (!filterClass.Create)
        return;
    // The probe exists only to read its name and extension, and is destroyed when AddFilter
    // returns.
    const std::unique_ptr<TBRExportFilter> probe = filterClass.Create(QString());
    TBRExportFilterLibraryEntry entry{filterClass, probe->FilterName(), probe->FileExtension()};
    // Duplicates are judged by ClassName; two classes with the same filter name can both be
    // listed.
    const bool listed = std::any_of(m_entries.begin(), m_entries.end(), [&](const auto &e) {
        return e.FilterClass.ClassName == filterClass.ClassName;
    });
    if (!listed)
        m_entries.push_back(std::move(entry));
}

void TBRExportFilterLibrary::RemoveFilter(const TBRExportFilterClass &filterClass)
{
    if (!filterClass.Create)
        return;
    // Matching is by the probe's FilterName rather than by ClassName, and only the first matching
    // entry is removed.
    const QString name = filterClass.Create(QString())->FilterName();
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const auto &e) { return e.FilterName == name; });
    if (it != m_entries.end())
        m_entries.erase(it);
}

QString TBRExportFilterLibrary::SaveDialogFilter() const
{
    const QString brp = BRStoredReportExtension();
    // Pairs of "text|pattern" joined by '|'. The stored-report pair has no space before "(", while
    // each entry adds one: a filter "PDF" with extension "pdf" appends "|PDF (*.pdf)|*.pdf".
    QString result = BRStoredReportTypeName() + QLatin1String("(*.") + brp + QLatin1String(")|*.") + brp;
    for (const auto &entry : m_entries) {
        result += QLatin1Char('|') + entry.FilterName + QLatin1String(" (*.") + entry.Extension
            + QLatin1String(")|*.") + entry.Extension;
    }
    return result;
}

TBRExportFilterLibrary &BRExportFilterLibrary()
{
    // Created on the first call and shared after that.
    static TBRExportFilterLibrary library;
    return library;
}

QString BRStoredReportTypeName() { return QStringLiteral("BandReport Dosyası"); }
QString BRStoredReportExtension() { return QStringLiteral("BRP"); }
