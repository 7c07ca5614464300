#pragma once
// Export filters: TBRExportFilter is the base of every filter that a report feeds while it
// generates itself once more for an export; TBRExportFilterLibrary is the process-wide
// registry of filter classes that fills the preview's save dialog. TextOut positions are
// 0.1 mm from the page origin; AcceptGraphic positions are output pixels.
#include "platform/gdi/GdiTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TBRPrinter;
class TCustomBandRep;
class TBRPrintable;
class TBRBand;

// Horizontal alignment of a text.
enum TAlignment : int { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TBRExportFilter
{
public:
    explicit TBRExportFilter(const QString &fileName);
    virtual ~TBRExportFilter();
    TBRExportFilter(const TBRExportFilter &) = delete;
    TBRExportFilter &operator=(const TBRExportFilter &) = delete;

    virtual QString Description() const;
    virtual QString FileExtension() const; // without the dot
    virtual QString FilterName() const;    // shown in the save dialog; the registry's key
    virtual QString Vendor() const;
    // Whether a report generating into the filter may use the whole paper length.
    virtual bool FullPageHeight() const;

    // Paper in 0.1 mm; font: the report's font.
    virtual void Start(int paperWidth, int paperHeight, const platform::gdi::Font &font);
    virtual void EndPage();
    virtual void Finish();
    // The run was stopped before its end: what was written so far is dropped, and the files
    // of the export (new or old) stay as they were before it began. Not called after Finish.
    virtual void Discard();
    virtual void NewPage();
    virtual void AcceptGraphic(long double x, long double y, TBRPrintable *control);
    virtual void AcceptBand(TBRBand *band, long double x, long double y, long double height);
    virtual void TextOut(long double x, long double y, const platform::gdi::Font &font,
                         platform::gdi::ColorRef backgroundColor, TAlignment alignment,
                         const QString &text);

    bool Active() const { return m_active; }
    // The export was stopped and nothing of it was kept.
    bool Discarded() const { return m_discarded; }
    QString FileName() const { return m_fileName; }
    // The exporting report and its printer object; not owned, set by the report.
    TBRPrinter *Printer() const { return m_printer; }
    void SetPrinter(TBRPrinter *printer) { m_printer = printer; }
    TCustomBandRep *Owner() const { return m_owner; }
    void SetOwner(TCustomBandRep *owner) { m_owner = owner; }

protected:
    void SetActive(bool active) { m_active = active; }

private:
    bool m_active = false;
    bool m_discarded = false;
    QString m_fileName;
    TBRPrinter *m_printer = nullptr;
    TCustomBandRep *m_owner = nullptr;
};

// A filter class: its name (identity in the registry) and its constructor from a file name.
struct TBRExportFilterClass {
    QString ClassName;
    std::function<std::unique_ptr<TBRExportFilter>(const QString &fileName)> Create;
};

template <class Filter>
TBRExportFilterClass BRExportFilterClassOf(const QString &className)
{
    return {className, [](const QString &fileName) -> std::unique_ptr<TBRExportFilter> {
                return std::make_unique<Filter>(fileName);
            }};
}

struct TBRExportFilterLibraryEntry {
    TBRExportFilterClass FilterClass;
    QString FilterName;
    QString Extension;
};

class TBRExportFilterLibrary
{
public:
    TBRExportFilterLibrary() = default;
    TBRExportFilterLibrary(const TBRExportFilterLibrary &) = delete;
    TBRExportFilterLibrary &operator=(const TBRExportFilterLibrary &) = delete;

    // Appends the class unless a class of the same class name is listed already.
    void AddFilter(const TBRExportFilterClass &filterClass);
    // Removes the first entry whose filter name equals the class's filter name.
    void RemoveFilter(const TBRExportFilterClass &filterClass);
    // "BandReport Dosyası(*.BRP)|*.BRP" then "|Name (*.EXT)|*.EXT" per entry in order.
    QString SaveDialogFilter() const;

    const std::vector<TBRExportFilterLibraryEntry> &Filters() const { return m_entries; }

private:
    std::vector<TBRExportFilterLibraryEntry> m_entries;
};

// The process-wide registry (used on the GUI thread only).
TBRExportFilterLibrary &BRExportFilterLibrary();

// Texts of the stored-report file type.
QString BRStoredReportTypeName(); // "BandReport Dosyası"
QString BRStoredReportExtension(); // "BRP"
