#pragma once
// TBRPrinter: the output device and page store of one report run. The report begins a
// document, begins each page and ends or aborts the document; printable controls draw on
// Canvas at positions from XPos/YPos. With Destination StoredPages every page is recorded
// as a metafile at the 96-dpi reference resolution and appended to the page list, which the
// preview reads while the run goes on and which can be saved, loaded and printed; with
// Destination Printer pages go straight to the platform printer. Report positions and
// sizes are in 0.1 mm; XFactor/YFactor are output pixels per 0.1 mm.
//
// A printer object is shared-owned (always made by Create): the building thread, the
// report and the preview each hold it, so none frees it under another. BeginDoc, NewPage,
// EndDoc and AbortDoc run on the building thread; everything else on the GUI thread.
// Messages 1024/1025 are posted to the progress receiver, 1026 posted and 1028 sent to the
// client (see BRPrnMessages.h).
#include "platform/gdi/Metafile.h"
#include "report/BRPageStore.h"
#include "report/BRPrinterSettings.h"
#include "report/BRPrnMessages.h"
#include "report/BRPrnPreview.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::gdi {
class Canvas;
}
namespace platform::print {
class Printer;
}

class TBRExportFilter;

// What a printer object needs of the report that made it.
class TBRPrinterOwner
{
public:
    virtual ~TBRPrinterOwner();
    virtual const TBRPrinterSettings &OwnerPrinterSettings() const = 0;
    virtual bool OwnerShowProgress() const = 0;
    // Whether the report is generating into an export filter (read on the building thread).
    virtual bool OwnerExporting() const = 0;
    // The report's AfterPrint event.
    virtual void OwnerAfterPrint() = 0;
};

// The progress window of printing, generating or exporting (a widget of the preview layer,
// reached through the registered maker). It receives 1024 and may cancel the printer.
class TBRProgressWindow : public TBRMessageReceiver
{
public:
    virtual void ShowProgressWindow() = 0;
};
using TBRProgressWindowClass = std::function<std::unique_ptr<TBRProgressWindow>(
    const std::shared_ptr<TBRPrinter> &printer, const QString &caption)>;
void BRSetProgressWindowClass(TBRProgressWindowClass windowClass);
// A progress window for printer, or null when no maker is registered.
std::unique_ptr<TBRProgressWindow> BRCreateProgressWindow(const std::shared_ptr<TBRPrinter> &printer,
                                                          const QString &caption);

enum class TBRDestination : quint8 { StoredPages = 0, Printer = 1 };
enum class TBRPrinterStatus : quint8 { Ready = 0, Busy = 1, Finished = 2 };

class TBRPrinter : public std::enable_shared_from_this<TBRPrinter>
{
    struct PrivateTag {};

public:
    // A new printer object for owner (may be null) on the current print system.
    static std::shared_ptr<TBRPrinter> Create(TBRPrinterOwner *owner);
    TBRPrinter(PrivateTag, TBRPrinterOwner *owner);
    ~TBRPrinter();
    TBRPrinter(const TBRPrinter &) = delete;
    TBRPrinter &operator=(const TBRPrinter &) = delete;

    // The run.
    void BeginDoc();
    void NewPage();
    // Starts the open page's recording afresh without storing it. An export draws every
    // page on the one page its printer holds; only the filter keeps what was drawn.
    void RestartPage();
    void EndDoc();
    void AbortDoc();
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }

    platform::gdi::Canvas *Canvas() const { return m_canvas.get(); }
    // Conversions from 0.1 mm to output pixels, rounded half to even.
    int XPos(long double x) const;
    int YPos(long double y) const;
    int XSize(long double x) const;
    int YSize(long double y) const;
    long double XFactor() const { return m_xFactor; }
    long double YFactor() const { return m_yFactor; }

    // Stored page n (1..PageCount) while Busy or Finished; nothing otherwise.
    std::optional<platform::gdi::Metafile> GetPage(int pageNumber);

    // Preview, printing and files (GUI thread).
    void Preview();
    void PreviewModal();
    // Print and Load raise EBRError while a print of the stored pages is under way; Load
    // raises it too for a file it refuses, keeping the pages it had.
    void Print();
    // goOn is asked now and then while the file is written; false stops the save, leaving the
    // file as it was, and is answered.
    bool Save(const QString &fileName, const std::function<bool()> &goOn = {});
    void Load(const QString &fileName);
    void ExportToFilter(TBRExportFilter &filter);
    void ClosePreview();

    // Receivers of the run's messages (not owned; null detaches).
    TBRMessageReceiver *ProgressReceiver() const;
    void SetProgressReceiver(TBRMessageReceiver *receiver);
    TBRMessageReceiver *Client() const;
    void SetClient(TBRMessageReceiver *receiver);

    int Progress() const { return m_progress; }
    void SetProgress(int percent);
    int AvailablePages() const { return m_availablePages; }
    void SetAvailablePages(int pages);
    int PageCount() const { return m_pageCount; }
    int PageNumber() const { return m_pageNumber; }
    void SetPageNumber(int value);
    TBRPrinterStatus Status() const { return m_status; }
    bool ShowingPreview() const { return m_showingPreview; }
    void SetShowingPreview(bool value);
    // The pages come from a stored-report file that this printer object loaded.
    bool PagesFromFile() const { return m_pagesFromFile; }
    // Print is sending the stored pages to the printer (Load and Print are refused meanwhile).
    bool Printing() const { return m_printing; }
    bool PrintersInstalled() const { return m_printersInstalled; }

    TBRDestination Destination() const { return m_destination; }
    void SetDestination(TBRDestination value) { m_destination = value; }
    int FirstPage() const { return m_firstPage; }
    void SetFirstPage(int value) { m_firstPage = value; }
    int LastPage() const { return m_lastPage; }
    void SetLastPage(int value) { m_lastPage = value; }
    int LeftOffset() const { return m_leftOffset; }
    int TopOffset() const { return m_topOffset; }
    QString Title() const;
    void SetTitle(const QString &title);
    void SetCompression(bool on) { m_pageList.SetCompression(on); }

    // Paper in 0.1 mm: not oriented, and in the current orientation.
    int PaperWidth() const { return m_settings.PaperWidth(); }
    int PaperLength() const { return m_settings.PaperLength(); }
    int PaperWidthValue() const;
    int PaperLengthValue() const;
    int PageWidth() const { return PaperWidthValue(); }
    int PageHeight() const { return PaperLengthValue(); }

    // Printer settings (forwarded to PrinterSettings()).
    TPrinterSettings &PrinterSettings() { return m_settings; }
    const TPrinterSettings &PrinterSettings() const { return m_settings; }
    int Orientation() const { return m_settings.Orientation(); }
    void SetOrientation(int value) { m_settings.SetOrientation(value); }
    TBRPaperSize PaperSize() const { return m_settings.PaperSize(); }
    void SetPaperSize(TBRPaperSize value) { m_settings.SetPaperSize(value); }
    // Chooses the platform printer by name (empty: the default one) and reads its settings;
    // false when no printer of that name is listed (a job then fails, naming it).
    bool SetPrinterName(const QString &name);
    // Reads the printer list again (a print server that was away may be back); true when
    // printers are installed now.
    bool RefreshPrinters();

    TBRPrinterOwner *ParentReport() const { return m_parent; }
    platform::print::Printer *PlatformPrinter() const { return m_platform.get(); }
    TBRPageList &PageList() { return m_pageList; }
    TBROutline &Outline() { return m_outline; }
    TBROutlineTree *OutlineView() const { return m_outlineView; }
    void SetOutlineView(TBROutlineTree *view);
    // The window the preview interface showed (null once it is gone).
    QObject *PreviewWindow() const { return m_previewWindow.data(); }

    // Keeps an object alive until the page being drawn is stored or dropped.
    void KeepWithPage(std::shared_ptr<void> object);

    std::function<void(TBRPrinter &)> AfterPrint;
    std::function<void(TBRPrinter &)> AfterPreview;
    std::function<void(TBRExportFilter &)> OnExportToFilter;
    std::function<void(TBRPrinter &)> OnPreview;

private:
    bool pageInRange(int page) const;
    void beginMetafilePage();
    void beginPrinterPage();
    void storeOpenPage();
    void dropOpenPage();
    void setFactors(long double x, long double y);
    void setOffsets(int left, int top);
    void post(int message, int wParam);
    void cleanup();
    void printStoredPages();
    void recognisePaper(const platform::gdi::Metafile &page);

    TBRPrinterOwner *m_parent;
    std::shared_ptr<platform::print::Printer> m_platform;
    TPrinterSettings m_settings;
    TBRPageList m_pageList;
    TBROutline m_outline;
    TBROutlineTree *m_outlineView = nullptr;
    QPointer<QObject> m_previewWindow;

    std::unique_ptr<platform::gdi::Metafile> m_pageMetafile;
    std::unique_ptr<platform::gdi::Canvas> m_canvas;
    std::vector<std::shared_ptr<void>> m_pageObjects;

    mutable std::mutex m_linkMutex;
    std::shared_ptr<TBRMessageLink> m_progressLink;
    std::shared_ptr<TBRMessageLink> m_clientLink;

    // Written by one thread and read by another.
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_showingPreview{false};
    std::atomic<bool> m_pagesFromFile{false};
    std::atomic<bool> m_printing{false};
    std::atomic<TBRPrinterStatus> m_status{TBRPrinterStatus::Ready};
    std::atomic<int> m_availablePages{0};
    std::atomic<int> m_progress{0};
    std::atomic<int> m_postedProgress{-1}; // the last value the progress receiver was sent
    std::atomic<int> m_pageCount{0};
    std::atomic<int> m_pageNumber{0};
    std::atomic<TBRDestination> m_destination{TBRDestination::StoredPages};
    std::atomic<int> m_firstPage{0};
    std::atomic<int> m_lastPage{0};
    std::atomic<int> m_leftOffset{0};
    std::atomic<int> m_topOffset{0};
    // Changed only when a value really changes (see setFactors), so the GUI thread's reads
    // never meet a write during a stored run.
    long double m_xFactor;
    long double m_yFactor;
    bool m_printersInstalled = false;
    int m_printerPages = 0; // pages of a printer run that went to the printer
    mutable std::mutex m_titleMutex;
    QString m_title;
};
