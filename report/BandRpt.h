#pragma once
// The report component and its run. TCustomBandRep holds the bands (owned, in creation
// order, plus the band list in print order), the page description, the printer settings, the
// report's expression environment and the record-loop controller. A run turns the bands into
// pages through a fresh shared TBRPrinter: into stored pages on a building thread while the
// preview shows them (PreviewModal), straight to the printer (Print), or into an export
// filter (ExportToFilter). The page and column machinery of a run (NewPage, EndPage,
// NewColumn, AvailableSpace, PrintBand) lives here; positions are in 0.1 mm.
// TBandRep adds the data-set controller (TBRController) and its data set.
// A preview run builds on its own thread; every report class ends such a run first thing in
// its destructor (EndRun), so that the thread never meets a half-destroyed report.
#include "report/BRBands.h"
#include "report/BRController.h"
#include "report/BRDataSets.h"
#include "report/BRExprEnv.h"
#include "report/BRPrintable.h"
#include "report/BRPrinterSettings.h"
#include "report/BRPrnPreview.h"
#include "report/BRPrntr.h"
#include "report/BRStack.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TBRExportFilter;

// Options: a set byte.
using TBandReportOptions = quint8;
enum TBandReportOption : quint8 { FirstPageHeader = 1, LastPageFooter = 2, Compression = 4 };

// Page arithmetic of a run (0.1 mm).
// One column's width when the report has no detail band: the width between the margins less
// the gaps, shared evenly (64-bit integers, rounded parts).
long long BRColumnWidth(long double pageWidth, long double leftMargin, long double rightMargin,
                        long double columnSpace, int columns);
// The top of a bottom-aligned band on paper of that length, above the bottom margin and the
// page footers; nothing when the band does not fit below currentY.
std::optional<int> BRBottomAlignedTop(int paper, long double bottomMargin, long double bandHeight,
                                      long double footerHeight, int currentY);

class TCustomBandRep;
// Creates and frees the bands of one kind on a report (HasTitle, HasPageHeader, ...).
class TBandRepBands
{
public:
    explicit TBandRepBands(TCustomBandRep &report) : m_report(report) { }
    // Index 1 title, 2 page header, 3 column header, 4 detail, 6 page footer, 7 summary;
    // 5 has no kind.
    bool GetBand(int index) const;
    void SetBand(int index, bool value);

    bool HasTitle() const { return GetBand(1); }
    void SetHasTitle(bool v) { SetBand(1, v); }
    bool HasPageHeader() const { return GetBand(2); }
    void SetHasPageHeader(bool v) { SetBand(2, v); }
    bool HasColumnHeader() const { return GetBand(3); }
    void SetHasColumnHeader(bool v) { SetBand(3, v); }
    bool HasDetail() const { return GetBand(4); }
    void SetHasDetail(bool v) { SetBand(4, v); }
    bool HasPageFooter() const { return GetBand(6); }
    void SetHasPageFooter(bool v) { SetBand(6, v); }
    bool HasSummary() const { return GetBand(7); }
    void SetHasSummary(bool v) { SetBand(7, v); }

private:
    TCustomBandRep &m_report;
};

using TBRReportBeforePrintEvent = std::function<void(TCustomBandRep &sender, bool &printReport)>;
using TBRNotifyEvent = std::function<void(TCustomBandRep &sender)>;

class TCustomBandRep : public TBRBasePanel,
                       public TBRPrintableReport,
                       public TBRPrinterOwner,
                       public TBRMessageReceiver
{
public:
    // usMeasurement: the system measures in inches (page defaults, units).
    explicit TCustomBandRep(bool usMeasurement = false);
    ~TCustomBandRep() override;

    // ---- bands (owned by the report, in creation order)
    TBRCustomBand *InsertBand(std::unique_ptr<TBRCustomBand> band);
    template <class Band, class... Args>
    Band *NewBand(Args &&...args)
    {
        return static_cast<Band *>(InsertBand(std::make_unique<Band>(std::forward<Args>(args)...)));
    }
    // A new TBRBand of the kind, named by its name base and the first free number.
    TBRCustomBand *CreateBand(TBRBandType kind);
    // Removes the band from the report and frees it; references to it are cleared.
    void FreeBand(TBRCustomBand *band);
    // Every band in print order (after SortBands).
    const std::vector<TBRCustomBand *> &BandList() const { return m_bandList; }
    // Every band in creation order.
    std::vector<TBRCustomBand *> Components() const;
    // The first band of the kind in the band list, or null.
    TBRCustomBand *BandOfType(TBRBandType kind) const;
    TBRCustomBand *FindBand(const QString &name) const;
    TBandRepBands &Bands() { return m_bands; }
    void SortBands();
    void ArrangeBands();
    // After a layout was loaded: sort and arrange the bands.
    void Loaded();
    // The print list while sorting: appends the band and its child chain once.
    void AddPrintBand(TBRCustomBand *band);

    // ---- layout
    TBRPage &Page() { return m_page; }
    const TBRPage &Page() const { return m_page; }
    TBRUnit Units() const override { return m_page.Units(); }
    void SetUnits(TBRUnit units);
    void SetZoom(int zoom) override; // 1..300, else ignored
    TBandReportOptions Options = FirstPageHeader | LastPageFooter;
    bool HasOption(TBandReportOption option) const { return (Options & option) != 0; }
    QString ReportTitle() const override;
    void SetReportTitle(const QString &title);
    QStringList Description;
    bool ShowProgress = true;
    bool SnapToGrid = true;
    QString BackImageControl;
    TBandRepPrinterSettings PrinterSettings;
    // The preview window of a run opens with these. A size that is not positive reads as
    // one that shows the whole tool bar; brZoomOther opens at the report's Zoom.
    int PreviewWidth() const { return m_previewWidth > 0 ? m_previewWidth : kBRPreviewDefaultWidth; }
    void SetPreviewWidth(int value) { m_previewWidth = value; }
    int PreviewHeight() const { return m_previewHeight > 0 ? m_previewHeight : kBRPreviewDefaultHeight; }
    void SetPreviewHeight(int value) { m_previewHeight = value; }
    TBRFormStyle PrevFormStyle = fsStayOnTop;
    TBRWindowState PreviewInitialState = wsNormal;
    TBRZoomState PrevInitialZoom = brZoomToFit;
    bool PrevShowThumbs = true;
    bool PrevShowSearch = true;

    // The report's expression environment (PAGENUMBER, COLUMNNUMBER, REPORTTITLE, ...).
    TBREvEnvironment *Functions() const override { return m_functions.get(); }
    // Where the run finds the data sets of the owning form (not owned; may be null).
    void SetDataSetOwner(const TBRDataSetOwner *owner) { m_dataSetOwner = owner; }
    // The run's list of data sets (null while idle).
    TBRDataSetList *DataSets() const { return m_dataSets.get(); }
    TBRDataSetList *RunDataSets() const override { return m_dataSets.get(); }

    // ---- events (run on the building thread during a preview)
    TBRReportBeforePrintEvent BeforePrint;
    std::function<void()> AfterPrint;
    std::function<void()> AfterPreview;
    TBRNotifyEvent OnStartPage;
    TBRNotifyEvent OnEndPage;
    std::function<void(TBRPrinter &)> OnPreview;
    TBRPrinterEvent OnGetPrinterSettings;
    TBRPrinterEvent OnApplyPrinterSettings;
    // Told on the GUI thread when a run on the building thread ended by an exception.
    std::function<void(const QString &message)> OnRunError;

    // ---- runs
    void PreviewModal();
    // Builds the preview again on the report's present layout (after the print setup
    // changed its paper or orientation): a new printer object, its building thread started,
    // for the open preview window to show; null while a run is going on.
    std::shared_ptr<TBRPrinter> PreviewAgain();
    // Generates the report again straight to the printer. Raises EBRError when it printed
    // nothing: no printer (after reading the list again), a chosen printer no longer there,
    // a job the printer did not take.
    void Print();
    void ExportToFilter(TBRExportFilter &filter);
    void Cancel();
    virtual void CreateReport();
    virtual void RunController();
    virtual void SetControllerBands() { }
    // Waits until the building thread (if any) has ended.
    void WaitForRun();
    // Cancels a run in progress and waits for its thread. The destructor of every report
    // class calls it first, so that the building thread never meets a half-destroyed report.
    void EndRun();
    // The message of the last run that ended by an exception (empty when none).
    QString LastRunError() const;

    bool Available() const { return m_available; }
    bool Cancelled() const { return m_cancelled; }
    // Cancelled through the report or through its printer object (a progress window, a
    // watchdog): every loop of a run stops on it.
    bool RunCancelled() const;
    bool Exporting() const override { return m_exporting; }
    TBRExportFilter *ExportFilter() const override { return m_exportFilter; }
    bool NormalEnd() const override { return m_normalEnd; }
    bool FinalPage() const { return m_finalPage; }
    // The printer object of the current run (null while idle after a closed preview).
    TBRPrinter *BRPrinter() const override;
    std::shared_ptr<TBRPrinter> SharedPrinter() const;

    // ---- page machinery (0.1 mm)
    int PageNumber() const override { return m_pageNumber; }
    int CurrentColumn() const { return m_currentColumn; }
    int CurrentX() const { return m_currentX; }
    int CurrentY() const { return m_currentY; }
    void SetCurrentY(int y) { m_currentY = y; }
    int ColumnTop() const { return m_columnTop; }
    // Whether a band of the report's body (not a title, header, footer or overlay) has
    // printed in the current column, and where the first one began; each such band calls
    // MarkColumnBody before it prints.
    bool ColumnHasBody() const { return m_columnHasBody; }
    int ColumnBodyTop() const { return m_columnBodyTop; }
    // headerOnly: the band is a group's header, which begins what follows rather than being
    // part of what a forced page break would end.
    void MarkColumnBody(bool headerOnly = false);
    long double FooterHeight() const { return m_footerHeight; }
    bool HeaderJustPrinted() const { return m_headerJustPrinted; }
    void SetHeaderJustPrinted(bool value) { m_headerJustPrinted = value; }
    void PrintBand(TBRCustomBand *band);
    void NewPage();
    void EndPage();
    void NewColumn();
    int AvailableSpace() const;
    void PageBreak();
    void ColumnBreak();
    // While the group headers repeated at the top of a new column or page print: they belong
    // to the column's headers, not to its body.
    bool RepeatingHeaders() const { return m_repeatingHeaders; }
    // The continuation mark of the fit test (one flag per run).
    bool ContinuationMark() const { return m_continuation; }
    void SetContinuationMark(bool value) { m_continuation = value; }

    TBRCustomController &Controller() { return *m_controller; }
    int RecordCount() const override { return 1; }
    int RecordNumber() const override;
    bool HasDetailCount() const override { return false; }
    // The line height the labels use: pixels of a string of "A"s as long as text (see cpp).
    int TextWidth(const platform::gdi::Font &font, const QString &text) const override;
    int PrinterTextWidth(const platform::gdi::Font &font, const QString &text) const override;
    int Zoom() const override { return TBRBasePanel::Zoom(); }
    bool Designing() const override { return false; }
    // TBRNotifySource: the report's controller's clients.
    void AddNotifyClient(TBRPrintable *client) override;

    // TBRPrinterOwner
    const TBRPrinterSettings &OwnerPrinterSettings() const override { return PrinterSettings; }
    bool OwnerShowProgress() const override { return ShowProgress; }
    bool OwnerExporting() const override { return m_exporting; }
    void OwnerAfterPrint() override;
    // TBRMessageReceiver: 1025 (page 1 shown), 1026 (print again), 1028 (preview closed).
    void HandleBRMessage(const TBRMessage &message) override;

    // Design surface: page 1 of the last preview, ruler, margins, frame and column gaps.
    void Paint(platform::gdi::Canvas &canvas) override;

    // Page 1 of the last preview run, kept for the design surface.
    const std::optional<platform::gdi::Metafile> &Page1Image() const { return m_page1Image; }

protected:
    void placePrintable(TBRPrintable *printable) override;
    std::unique_ptr<TBRCustomController> m_controller;

private:
    friend class TBRCustomBand;
    void runReport();
    void runBody();
    void finishRun(TBRUnit keptUnits);
    bool newPrinter();
    // Available, after waiting for the building thread of a run whose pages are all made.
    bool settledAvailable();
    void setPrinter(std::shared_ptr<TBRPrinter> printer);
    void setupPrinter(TBRPrinter &printer);
    void setUnitsEverywhere(TBRUnit units);
    void collectDataSets();
    void forget(TBRCustomBand *band);
    void startThread();

    std::vector<std::unique_ptr<TBRCustomBand>> m_components;
    std::vector<TBRCustomBand *> m_bandList;
    std::vector<TBRCustomBand *> m_printList;
    TBandRepBands m_bands;
    TBRPage m_page;
    std::unique_ptr<TBREvEnvironment> m_functions;
    QString m_reportTitle;
    const TBRDataSetOwner *m_dataSetOwner = nullptr;
    std::unique_ptr<TBRDataSetList> m_dataSets;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    bool m_sortSuspended = false;

    mutable std::mutex m_printerMutex;
    std::shared_ptr<TBRPrinter> m_printer;
    // The report-building thread of a preview, with a stack of known size.
    std::unique_ptr<BRReportThread> m_thread;
    mutable std::mutex m_errorMutex;
    QString m_lastError;

    std::atomic<bool> m_available{true};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_exporting{false};
    TBRExportFilter *m_exportFilter = nullptr;
    std::atomic<bool> m_normalEnd{true};
    bool m_finalPage = false;
    bool m_headerJustPrinted = false;
    bool m_columnBreakSeen = false;
    bool m_repeatingHeaders = false;
    bool m_continuation = false;
    int m_pageNumber = 0;
    int m_currentColumn = 0;
    int m_currentX = 0;
    int m_currentY = -1;
    int m_columnTop = 0;
    bool m_columnHasBody = false;
    bool m_columnHasMoreThanHeaders = false;
    int m_columnBodyTop = 0;
    long double m_footerHeight = 0;
    TBRPrintable *m_backImage = nullptr;
    TBREvElement *m_pageNumberEntry = nullptr;
    TBREvElement *m_columnNumberEntry = nullptr;
    TBREvElement *m_reportTitleEntry = nullptr;
    std::optional<platform::gdi::Metafile> m_page1Image;
};

// The report component with a data-set controller: title, detail and summary bands are the
// controller's header, detail and footer bands.
class TBandRep : public TCustomBandRep
{
public:
    explicit TBandRep(bool usMeasurement = false);
    ~TBandRep() override;

    TBRDataSet *DataSet() const;
    void SetDataSet(TBRDataSet *dataSet);
    bool PrintIfEmpty() const { return m_controller->PrintIfEmpty(); }
    void SetPrintIfEmpty(bool value) { m_controller->SetPrintIfEmpty(value); }
    TBROnNeedDataEvent OnNeedData;

    TBRController &DataController();
    void SetControllerBands() override;
    void RunController() override;
    // The data set's record count when active, else 1.
    int RecordCount() const override;
    bool HasDetailCount() const override { return true; }
};
