/*
 * Builds banded reports and runs them into a printer object. The report owns its bands, keeps a
 * print-ordered list of them and lays them out at design time. A run is reserved through
 * m_available, either by CreateReport for synchronous printing and export or by startThread for
 * preview on a worker thread. runReport switches everything to native units and opens the printer
 * document, then hands control to the controller, which calls back into PrintBand, NewColumn,
 * NewPage and EndPage to place bands on pages. The printer object is shared between threads under
 * m_printerMutex, and is swapped out and restored around each print or export. TBandRep replaces
 * the generic controller with a data-set controller that knows the detail, title and summary
 * bands.
 */
#include "report/BandRpt.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/Fonts.h"
#include "platform/print/Printer.h"
#include "report/BRCtrls.h"
#include "report/BRError.h"
#include "report/BRExportIntf.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QScopedValueRollback>

#include <algorithm>
#include <exception>

namespace gdi = platform::gdi;

namespace {

// Maps a TBandRepBands index to a band kind. Index 0 and index 5 both map to rbOverlay, and
// bandsIndexValid rejects both of them.
const TBRBandType kBandsIndexKind[] = {TBRBandType::rbOverlay, TBRBandType::rbTitle, TBRBandType::rbPageHeader,
                                       TBRBandType::rbColumnHeader, TBRBandType::rbDetail, TBRBandType::rbOverlay,
                                       TBRBandType::rbPageFooter, TBRBandType::rbSummary};

bool bandsIndexValid(int index)
{
    // Accepts 1 to 4, 6 and 7, so kBandsIndexKind is never read at an overlay index or out of
    // range.
    return index >= 1 && index <= 7 && index != 5;
}

// The kind that decides a band's width: a child band takes its top parent's kind.
TBRBandType widthKind(const TBRCustomBand *band)
{
    // Climbs the ParentBand chain while the band really is an rbChild TBRChildBand with a parent.
    // The guard ends the walk after 1000 steps if the parent links form a cycle.
    for (int guard = 0; guard < 1000 && band; ++guard) {
        const auto *child = dynamic_cast<const TBRChildBand *>(band);
        if (!child || band->BandType() != TBRBandType::rbChild || !child->ParentBand())
            return band->BandType();
        band = child->ParentBand();
    }
    // Reached only when the guard runs out. The result then falls into the column-width case of
    // ArrangeBands.
    return TBRBandType::rbChild;
}

} // namespace

// The width of one column in native units: the printable width minus the gaps between columns,
// divided evenly. A columns value below 1 counts as a single column.
long long BRColumnWidth(long double pageWidth, long double leftMargin, long double rightMargin,
                        long double columnSpace, int columns)
{
    if (columns < 1)
        columns = 1;
    const long long usable = BRRound(pageWidth - (leftMargin + rightMargin));
    // Example: page 2100, margins 100 and 100, space 50, 3 columns gives (1900 - 2*50) / 3 = 600.
    // The integer division drops any remainder.
    return (usable - static_cast<long long>(columns - 1) * BRRound(columnSpace)) / columns;
}

// Finds the top at which a band of bandHeight sits directly above the bottom margin and the page
// footer. Returns nullopt when that much space is not left below currentY.
std::optional<int> BRBottomAlignedTop(int paper, long double bottomMargin, long double bandHeight,
                                      long double footerHeight, int currentY)
{
    // The sum is rounded once here, but the parts are rounded separately in the result, so the two
    // can differ by a unit at most.
    if (static_cast<long long>(BRRound(bottomMargin + bandHeight + footerHeight))
        > static_cast<long long>(paper) - currentY)
        return std::nullopt;
    // Example: paper 2970, bottom margin 100, band 200, footer 150, currentY 2000. 450 fits into
    // 970, so the top is 2970 - 200 - 250 = 2520.
    return paper - BRRound(bandHeight) - BRRound(bottomMargin + footerHeight);
}

// ---- TBandRepBands

bool TBandRepBands::GetBand(int index) const
{
    // True only when a band of the mapped kind is in the report's band list. Indices rejected by
    // bandsIndexValid read as false.
    return bandsIndexValid(index) && m_report.BandOfType(kBandsIndexKind[index]) != nullptr;
}

// Creates a band of the mapped kind when asked for one that is absent, and frees the first band of
// that kind when asked to drop it. Any other request, or an invalid index, changes nothing.
void TBandRepBands::SetBand(int index, bool value)
{
    if (!bandsIndexValid(index))
        return;
    TBRCustomBand *band = m_report.BandOfType(kBandsIndexKind[index]);
    if (value && !band)
        m_report.CreateBand(kBandsIndexKind[index]);
    else if (!value && band)
        m_report.FreeBand(band);
}

// ---- TCustomBandRep: construction and bands

TCustomBandRep::TCustomBandRep(bool usMeasurement)
    : m_bands(*this)
    , m_page(this, usMeasurement)
    , m_functions(std::make_unique<TBREvEnvironment>())
{
    // Set up in the constructor body because the controller is given this report as both of its
    // first two arguments. TBandRep later replaces this controller with its own.
    m_controller = std::make_unique<TBRCustomController>(this, this);
    m_controller->SetMasterObject(this);
    // Registers the run-time constants whose entries runBody looks up by the same names and
    // NewPage and NewColumn update.
    m_functions->AddFunction(QStringLiteral("PAGENUMBER"), QStringLiteral("0"));
    m_functions->AddFunction(QStringLiteral("COLUMNNUMBER"), QStringLiteral("0"));
    m_functions->AddFunction(QStringLiteral("REPORTTITLE"), QStringLiteral("''"));
    SetColor(gdi::kWhite);
    gdi::Font font;
    font.name = QStringLiteral("Arial");
    font.size = 10;
    SetFont(font);
    // The page reads its font from the report's own font object, so later SetFont calls reach the
    // page.
    m_page.SetFontSource(&Font());
    {
        // The page takes the paper size of the default printer, a size of its own included.
        const std::shared_ptr<TBRPrinter> probe = TBRPrinter::Create(nullptr);
        // Without an installed printer, the page keeps the paper size it was constructed with.
        if (probe->PrintersInstalled()) {
            m_page.SetPaperSize(probe->PaperSize());
            if (probe->PaperSize() == TBRPaperSize::Custom && probe->PaperWidth() > 0 && probe->PaperLength() > 0) {
                const TBRUnit units = m_page.Units();
                // The printer reports a custom size in native units, so the page is switched to
                // native units while it takes the width and length. Its user units are restored
                // afterwards.
                m_page.SetUnits(TBRUnit::Native);
                m_page.SetWidth(probe->PaperWidth());
                m_page.SetLength(probe->PaperLength());
                m_page.SetUnits(units);
            }
        }
    }
    // Applies the paper size and the dimensions set above to the page.
    m_page.UpdateControl();
}

TCustomBandRep::~TCustomBandRep()
{
    // Stops any run and waits for its thread before the bands and the printer go away.
    EndRun();
    DetachMessages();
    // From here on SortBands and ArrangeBands return at once.
    m_sortSuspended = true;
    // The non-owning print list is emptied first, so it holds no pointers while the owned bands in
    // m_components are destroyed.
    m_bandList.clear();
    m_components.clear();
}

void TCustomBandRep::placePrintable(TBRPrintable *printable)
{
    printable->SetParent(this, nullptr);
}

// Takes ownership of the band and binds it to this report at the current zoom. A band new to the
// print list causes a re-sort and a new layout. Returns the raw pointer, which stays valid until
// FreeBand.
TBRCustomBand *TCustomBandRep::InsertBand(std::unique_ptr<TBRCustomBand> band)
{
    TBRCustomBand *added = band.get();
    m_components.push_back(std::move(band));
    added->SetParentReport(this);
    added->SetZoom(Zoom());
    // Guards against listing a band twice. SortBands also relies on each band appearing once.
    if (std::find(m_bandList.begin(), m_bandList.end(), added) == m_bandList.end()) {
        m_bandList.push_back(added);
        SortBands();
        ArrangeBands();
    }
    return added;
}

TBRCustomBand *TCustomBandRep::CreateBand(TBRBandType kind)
{
    const QString base = BRBandTypeName(kind);
    QString name;
    // Picks the first free name for the kind's base name, comparing case-insensitively through
    // FindBand. With base "X", when X1 exists but X2 does not, the new band is named X2.
    for (int n = 1;; ++n) {
        name = base + QString::number(n);
        if (!FindBand(name))
            break;
    }
    auto band = std::make_unique<TBRBand>(kind);
    band->SetName(name);
    return InsertBand(std::move(band));
}

// Removes every non-owning reference to band: both lists, the report controller, and the link,
// parent, footer, master and controller references of every other band. The band itself must still
// be alive while this runs.
void TCustomBandRep::forget(TBRCustomBand *band)
{
    std::erase(m_bandList, band);
    std::erase(m_printList, band);
    m_controller->Forget(band);
    // The band being forgotten is skipped, so its own references are left as they are.
    for (const auto &other : m_components) {
        if (other.get() == band)
            continue;
        if (other->LinkBand() == band)
            other->SetLinkBand(nullptr);
        if (auto *child = dynamic_cast<TBRChildBand *>(other.get()); child && child->ParentBand() == band)
            child->SetParentBand(nullptr);
        if (auto *group = dynamic_cast<TBRGroup *>(other.get())) {
            if (group->FooterBand() == band)
                group->SetFooterBand(nullptr);
            if (group->Master() == band)
                group->SetMaster(nullptr);
        }
        if (auto *controllerBand = dynamic_cast<TBRControllerBand *>(other.get())) {
            controllerBand->Controller().Forget(band);
            if (controllerBand->Master() == band)
                controllerBand->SetMaster(nullptr);
        }
    }
}

// Does nothing for a band this report does not own.
void TCustomBandRep::FreeBand(TBRCustomBand *band)
{
    const auto it = std::find_if(m_components.begin(), m_components.end(),
                                 [band](const auto &b) { return b.get() == band; });
    if (it == m_components.end())
        return;
    // Ownership is moved out before erasing, so the band stays alive through forget and is
    // destroyed only after every reference to it is cleared.
    std::unique_ptr<TBRCustomBand> owned = std::move(*it);
    m_components.erase(it);
    // No re-sorting while references are cleared: a half-cleared controller could put the
    // band back into the list.
    m_sortSuspended = true;
    forget(band);
    m_sortSuspended = false;
    // Destroys the band. The sort and layout that follow run without it.
    owned.reset();
    SortBands();
    ArrangeBands();
}

// Raw, non-owning pointers in ownership order, valid only until the next FreeBand or until the
// report is destroyed.
std::vector<TBRCustomBand *> TCustomBandRep::Components() const
{
    std::vector<TBRCustomBand *> out;
    out.reserve(m_components.size());
    for (const auto &band : m_components)
        out.push_back(band.get());
    return out;
}

// Returns the first matching band in print order. Only bands in m_bandList are seen.
TBRCustomBand *TCustomBandRep::BandOfType(TBRBandType kind) const
{
    for (TBRCustomBand *band : m_bandList)
        if (band->BandType() == kind)
            return band;
    return nullptr;
}

// Searches every owned band, listed or not, ignoring case.
TBRCustomBand *TCustomBandRep::FindBand(const QString &name) const
{
    for (const auto &band : m_components)
        if (band->Name().compare(name, Qt::CaseInsensitive) == 0)
            return band.get();
    return nullptr;
}

// Appends the band and then each band in its ChildBand chain, stopping at the first one already
// listed. Duplicates and child cycles end the walk, and the guard caps it at 1000 bands.
void TCustomBandRep::AddPrintBand(TBRCustomBand *band)
{
    for (int guard = 0; band && guard < 1000; ++guard) {
        if (std::find(m_printList.begin(), m_printList.end(), band) != m_printList.end())
            return;
        m_printList.push_back(band);
        band = band->ChildBand();
    }
}

// Rebuilds m_bandList in print order: page headers, titles, column headers, then whatever the
// controller's RegisterBands appends, then page footers, then every remaining band in its previous
// order. A suspended sort leaves the list untouched.
void TCustomBandRep::SortBands()
{
    if (m_sortSuspended)
        return;
    SetControllerBands();
    m_controller->LinkBands();
    // m_printList is the list being built. AddPrintBand appends to it and skips bands already in
    // it, so the final loop only adds bands not placed yet.
    m_printList.clear();
    const auto addKind = [this](TBRBandType kind) {
        for (TBRCustomBand *band : m_bandList)
            if (band->BandType() == kind)
                AddPrintBand(band);
    };
    addKind(TBRBandType::rbPageHeader);
    addKind(TBRBandType::rbTitle);
    addKind(TBRBandType::rbColumnHeader);
    // Called between the column headers and the page footers, so anything it appends to the print
    // list lands between those two groups.
    m_controller->RegisterBands();
    addKind(TBRBandType::rbPageFooter);
    for (TBRCustomBand *band : m_bandList)
        AddPrintBand(band);
    // The moved-from vector is cleared so the next AddPrintBand starts from an empty list.
    m_bandList = std::move(m_printList);
    m_printList.clear();
}

void TCustomBandRep::Loaded()
{
    SortBands();
    ArrangeBands();
}

// Design-time layout: stacks the bands top to bottom from the top margin, in pixels. Page-level
// kinds span the whole printable width, and every other kind gets one column's width. The page's
// units are restored afterwards.
void TCustomBandRep::ArrangeBands()
{
    if (m_sortSuspended)
        return;
    const TBRUnit kept = m_page.Units();
    m_page.SetUnits(TBRUnit::Pixels);
    int y = BRRound(m_page.TopMargin());
    const int fullWidth = Width() - BRRound(m_page.LeftMargin() + m_page.RightMargin());
    const int columns = std::max(1, m_page.Columns());
    // Example: printable width 700, 2 columns, space 20 gives (700 - 20) / 2 = 340 pixels.
    const int columnWidth = (fullWidth - (columns - 1) * BRRound(m_page.ColumnSpace())) / columns;
    const int left = BRRound(m_page.LeftMargin());
    for (TBRCustomBand *band : m_bandList) {
        band->SetBounds(left, y, band->Width(), band->Height());
        y += band->Height();
        int width = columnWidth;
        // A child band is sized by the kind of its top parent, so the child of a page footer is as
        // wide as the page.
        switch (widthKind(band)) {
        case TBRBandType::rbTitle:
        case TBRBandType::rbPageHeader:
        case TBRBandType::rbPageFooter:
        case TBRBandType::rbSummary:
        case TBRBandType::rbOverlay:
            width = fullWidth;
            break;
        default:
            break;
        }
        // The width is set in pixels through the band's Size, and the band's own units are saved
        // and restored around it.
        band->Size().SaveUnits();
        band->Size().SetUnits(TBRUnit::Pixels);
        band->Size().SetWidth(width);
        band->Size().RestoreUnits();
    }
    m_page.SetUnits(kept);
}

void TCustomBandRep::SetUnits(TBRUnit units)
{
    m_page.SetUnits(units);
    for (const auto &band : m_components)
        band->SetUnits(units);
    for (const auto &printable : Printables())
        printable->Size().SetUnits(units);
}

void TCustomBandRep::setUnitsEverywhere(TBRUnit units)
{
    SetUnits(units);
}

// Zoom values outside 1 to 300 are ignored entirely. Otherwise the zoom reaches the page and every
// band, and the layout is redone.
void TCustomBandRep::SetZoom(int zoom)
{
    if (zoom < 1 || zoom > 300)
        return;
    TBRBasePanel::SetZoom(zoom);
    m_page.SetZoom(zoom);
    m_page.Changed();
    for (const auto &band : m_components)
        band->SetZoom(zoom);
    ArrangeBands();
}

QString TCustomBandRep::ReportTitle() const
{
    return m_reportTitle;
}

void TCustomBandRep::SetReportTitle(const QString &title)
{
    m_reportTitle = title;
}

// ---- printer object

TBRPrinter *TCustomBandRep::BRPrinter() const
{
    // Returns a raw pointer that the mutex no longer protects once the lock is released. Callers
    // that keep the printer across a swap use SharedPrinter.
    std::lock_guard lock(m_printerMutex);
    return m_printer.get();
}

std::shared_ptr<TBRPrinter> TCustomBandRep::SharedPrinter() const
{
    std::lock_guard lock(m_printerMutex);
    // The returned copy keeps that printer object alive even if setPrinter replaces it meanwhile.
    return m_printer;
}

// Swaps the printer under the lock. Declaring old before the lock scope makes the old object's
// last reference drop here, after the mutex is released.
void TCustomBandRep::setPrinter(std::shared_ptr<TBRPrinter> printer)
{
    std::shared_ptr<TBRPrinter> old;
    {
        std::lock_guard lock(m_printerMutex);
        old = std::move(m_printer);
        m_printer = std::move(printer);
    }
    // The old printer object is released outside the lock (its destructor may deliver).
}

bool TCustomBandRep::settledAvailable()
{
    // The preview offers printing and saving once the printer object has finished, while the
    // building thread still takes its last steps: a command given then waits for them
    // instead of being dropped without a word.
    if (!m_available && m_thread && !m_thread->isCurrent()) {
        // Joins only when the printer has already finished, so this never waits on a run still
        // building pages. Joining from the run's own thread is excluded above.
        const std::shared_ptr<TBRPrinter> printer = SharedPrinter();
        if (printer && printer->Status() == TBRPrinterStatus::Finished)
            m_thread->join();
    }
    return m_available;
}

// Fails while a run is active. Otherwise installs a fresh printer that keeps the progress receiver
// of the previous one and forwards its AfterPreview and AfterPrint events to the report's
// handlers.
bool TCustomBandRep::newPrinter()
{
    if (!settledAvailable())
        return false;
    const std::shared_ptr<TBRPrinter> old = SharedPrinter();
    TBRMessageReceiver *receiver = old ? old->ProgressReceiver() : nullptr;
    std::shared_ptr<TBRPrinter> printer = TBRPrinter::Create(this);
    printer->SetProgressReceiver(receiver);
    // The lambdas capture this, so they refer to the report for as long as the printer lives.
    printer->AfterPreview = [this](TBRPrinter &) {
        if (AfterPreview)
            AfterPreview();
    };
    printer->AfterPrint = [this](TBRPrinter &) {
        if (AfterPrint)
            AfterPrint();
    };
    setPrinter(std::move(printer));
    return true;
}

void TCustomBandRep::OwnerAfterPrint()
{
    if (AfterPrint)
        AfterPrint();
}

// Copies the report's printer settings, paper size and orientation onto the printer object before
// each document. An empty printer name leaves the printer's own choice in place.
void TCustomBandRep::setupPrinter(TBRPrinter &printer)
{
    if (!PrinterSettings.PrinterName.isEmpty())
        printer.SetPrinterName(PrinterSettings.PrinterName);
    TPrinterSettings &settings = printer.PrinterSettings();
    printer.SetPaperSize(m_page.PaperSize());
    // Only a custom paper size sends explicit dimensions, taken from the page in native units and
    // rounded.
    if (printer.PaperSize() == TBRPaperSize::Custom) {
        settings.SetPaperWidth(BRRound(m_page.NativeValue(TBRPage::WidthIndex)));
        settings.SetPaperLength(BRRound(m_page.NativeValue(TBRPage::LengthIndex)));
    }
    printer.SetOrientation(m_page.Orientation());
    settings.SetCopies(PrinterSettings.Copies);
    settings.SetOutputBin(PrinterSettings.OutputBin);
    printer.SetFirstPage(PrinterSettings.FirstPage);
    printer.SetLastPage(PrinterSettings.LastPage);
    settings.SetDuplex(PrinterSettings.Duplex);
    settings.SetUseStandardPrinter(PrinterSettings.UseStandardprinter);
    settings.SetPrintMetafile(PrinterSettings.PrintMetaFile);
    settings.SetUseCustomBinCode(PrinterSettings.UseCustomBinCode);
    settings.SetCustomBinCode(PrinterSettings.CustomBinCode);
    settings.SetUseCustomPaperCode(PrinterSettings.UseCustomPaperCode);
    settings.SetCustomPaperCode(PrinterSettings.CustomPaperCode);
    settings.SetPrintQuality(PrinterSettings.PrintQuality);
    settings.SetCollate(PrinterSettings.Collate);
    settings.SetColorOption(PrinterSettings.ColorOption);
    settings.SetExtendedDuplex(PrinterSettings.ExtendedDuplex);
    settings.SetPagesPerSheet(PrinterSettings.PagesPerSheet);
    settings.SetPageOrder(PrinterSettings.PageOrder);
    settings.OnApplySettings = OnApplyPrinterSettings;
    settings.OnGetSettings = OnGetPrinterSettings;
}

// ---- entry points

void TCustomBandRep::PreviewModal()
{
    // Shows the preview modally only when a new run could be started. While a run is busy, nothing
    // happens.
    if (const std::shared_ptr<TBRPrinter> printer = PreviewAgain())
        printer->PreviewModal();
}

// Starts a background preview run into stored pages and returns its printer. Returns null when a
// run is still active. The printer's export command routes back into ExportToFilter.
std::shared_ptr<TBRPrinter> TCustomBandRep::PreviewAgain()
{
    if (!newPrinter())
        return nullptr;
    const std::shared_ptr<TBRPrinter> printer = SharedPrinter();
    printer->SetDestination(TBRDestination::StoredPages);
    printer->SetClient(this);
    printer->OnExportToFilter = [this](TBRExportFilter &filter) { ExportToFilter(filter); };
    printer->SetTitle(m_reportTitle);
    if (OnPreview)
        printer->OnPreview = OnPreview;
    startThread();
    return printer;
}

void TCustomBandRep::startThread()
{
    // Waits for the previous thread before replacing it, so no two run threads exist at once.
    if (m_thread)
        m_thread->join();
    // The run is reserved here, so that no second run starts before the thread does.
    m_available = false;
    m_cancelled = false;
    m_page1Image.reset();
    {
        std::lock_guard lock(m_errorMutex);
        m_lastError.clear();
    }
    const std::shared_ptr<TBRPrinter> printer = SharedPrinter();
    // The thread keeps its own reference to the printer it was started with. Errors are turned
    // into a message instead of escaping the thread.
    m_thread = std::make_unique<BRReportThread>([this, printer] {
        QString error;
        try {
            runReport();
        } catch (const EBRError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("Unknown error while building the report");
        }
        if (m_cancelled) {
            // Declared before the lock, so the printer taken here is released after the mutex is
            // unlocked. It is only dropped if no other printer has replaced it meanwhile.
            std::shared_ptr<TBRPrinter> released;
            std::lock_guard lock(m_printerMutex);
            if (m_printer == printer)
                released = std::move(m_printer);
        }
        if (error.isEmpty())
            return;
        {
            std::lock_guard lock(m_errorMutex);
            m_lastError = error;
        }
        if (!OnRunError)
            return;
        const auto handler = OnRunError;
        // With an application object, the handler runs later on that object's thread through the
        // event queue. Without one, it runs on the run thread itself.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [handler, error] { handler(error); }, Qt::QueuedConnection);
        else
            handler(error);
    });
}

// Cancel is a no-op when no run is active, and the wait is skipped on the run's own thread, so
// this is usable from the destructor and from inside a run.
void TCustomBandRep::EndRun()
{
    Cancel();
    WaitForRun();
}

void TCustomBandRep::WaitForRun()
{
    // Joining from the thread itself would wait forever, so that case returns at once.
    if (m_thread && !m_thread->isCurrent())
        m_thread->join();
}

QString TCustomBandRep::LastRunError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_lastError;
}

// Prints synchronously on the calling thread with a fresh printer and then puts back the previous
// one, on success and on exception alike. Returns without doing anything while a run is active.
void TCustomBandRep::Print()
{
    if (!settledAvailable())
        return;
    const std::shared_ptr<TBRPrinter> kept = SharedPrinter();
    if (!newPrinter())
        return;
    const std::shared_ptr<TBRPrinter> printer = SharedPrinter();
    // A list read while the print server was away is read again before giving up.
    if (!printer->PrintersInstalled() && !printer->RefreshPrinters()) {
        // The previous printer is put back before throwing, so a failed print leaves the preview's
        // printer in place.
        setPrinter(kept);
        const platform::print::Printer *platform = printer->PlatformPrinter();
        const QString reason = platform ? platform->errorString() : QString();
        // The message carries the platform printer's error text on a second line when there is
        // one.
        throw EBRError(QStringLiteral("Yazıcı bulunamadı, rapor yazdırılmadı.")
                       + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    }
    printer->SetDestination(TBRDestination::Printer);
    std::unique_ptr<TBRProgressWindow> progress = BRCreateProgressWindow(printer, m_reportTitle);
    if (progress) {
        if (ShowProgress)
            progress->ShowProgressWindow();
        printer->SetProgressReceiver(progress.get());
    }
    // Used on both the normal and the exception path. It detaches the progress window before
    // destroying it, so the printer is never left pointing at a freed receiver.
    const auto restore = [&] {
        printer->SetProgressReceiver(nullptr);
        setPrinter(kept);
        progress.reset();
    };
    try {
        // Returns silently if another run reserved the report between newPrinter and here.
        CreateReport();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Runs the report synchronously into filter, using a throwaway printer for layout. The flags set
// here steer runReport, NewPage and EndPage into export mode, and restore resets them on every way
// out.
void TCustomBandRep::ExportToFilter(TBRExportFilter &filter)
{
    if (!settledAvailable())
        return;
    const std::shared_ptr<TBRPrinter> kept = SharedPrinter();
    m_exportFilter = &filter;
    m_exporting = true;
    filter.SetOwner(this);
    // With m_normalEnd false, NewPage reuses a single page after the first one and runReport ends
    // the printer document with AbortDoc. The output therefore exists only in the filter.
    m_normalEnd = false;
    std::shared_ptr<TBRPrinter> printer = TBRPrinter::Create(this);
    // The filter is given the previous printer when there is one, so it keeps working with the
    // printer that was in use before the export.
    filter.SetPrinter(kept ? kept.get() : printer.get());
    setPrinter(printer);
    std::unique_ptr<TBRProgressWindow> progress;
    if (ShowProgress) {
        progress = BRCreateProgressWindow(printer, QStringLiteral("Export Progress"));
        if (progress) {
            progress->ShowProgressWindow();
            printer->SetProgressReceiver(progress.get());
        }
    }
    const auto restore = [&] {
        printer->SetProgressReceiver(nullptr);
        progress.reset();
        m_exportFilter = nullptr;
        m_exporting = false;
        m_normalEnd = true;
        setPrinter(kept);
    };
    try {
        CreateReport();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Does nothing when no run is active. Otherwise it flags the run and passes the cancel on to the
// current printer.
void TCustomBandRep::Cancel()
{
    if (m_available)
        return;
    m_cancelled = true;
    if (TBRPrinter *printer = BRPrinter())
        printer->Cancel();
}

// A run counts as cancelled when either the report's flag or the printer says so.
bool TCustomBandRep::RunCancelled() const
{
    if (m_cancelled)
        return true;
    TBRPrinter *printer = BRPrinter();
    return printer && printer->Cancelled();
}

void TCustomBandRep::HandleBRMessage(const TBRMessage &message)
{
    switch (message.Msg) {
    case BR_PAGEAVAILABLE:
        // Caches the image of page 1 as soon as the printer reports it available. startThread and
        // CreateReport clear the cache.
        if (message.WParam == 1) {
            if (const std::shared_ptr<TBRPrinter> printer = SharedPrinter())
                m_page1Image = printer->GetPage(1);
        }
        break;
    case BR_PRINT:
        Print();
        break;
    case BR_CLOSEPREVIEW:
        // While a run is active, closing the preview cancels it. Once the run is over, the preview
        // flag is cleared and the printer is dropped.
        if (!m_available) {
            Cancel();
        } else {
            if (const std::shared_ptr<TBRPrinter> printer = SharedPrinter(); printer && printer->ShowingPreview())
                printer->SetShowingPreview(false);
            setPrinter(nullptr);
        }
        break;
    default:
        break;
    }
}

// ---- the run

void TCustomBandRep::CreateReport()
{
    // Atomically reserves the run. If a run already holds the reservation, this returns without
    // error and builds nothing.
    bool expected = true;
    if (!m_available.compare_exchange_strong(expected, false))
        return;
    m_cancelled = false;
    m_page1Image.reset();
    runReport();
}

// Always replaces the list, so a run without a data-set owner starts with an empty list and not
// the previous run's one.
void TCustomBandRep::collectDataSets()
{
    m_dataSets = std::make_unique<TBRDataSetList>();
    if (m_dataSetOwner)
        *m_dataSets = ListDataSets(m_dataSetOwner);
}

void TCustomBandRep::runReport()
{
    // Steps that free the run's data sets and make the report available again run on every
    // way out, also after an exception, so that a failed run leaves the report usable.
    struct RunGuard {
        // The report reference outlives the guard, because the guard is a local of runReport.
        TCustomBandRep &report;
        ~RunGuard()
        {
            report.m_dataSets.reset();
            report.m_available = true;
        }
    } guard {*this};

    const auto nat = [this](TBRPage::Index i) { return m_page.NativeValue(i); };
    // Margins wider than the page would give a negative printable width. Both horizontal margins
    // are then set to 0 in native units. The same check follows for the vertical margins.
    if (nat(TBRPage::WidthIndex) - nat(TBRPage::LeftMarginIndex) - nat(TBRPage::RightMarginIndex) < 0) {
        m_page.SaveUnits();
        m_page.SetUnits(TBRUnit::Native);
        m_page.SetLeftMargin(0);
        m_page.SetRightMargin(0);
        m_page.RestoreUnits();
    }
    if (nat(TBRPage::LengthIndex) - nat(TBRPage::TopMarginIndex) - nat(TBRPage::BottomMarginIndex) < 0) {
        m_page.SaveUnits();
        m_page.SetUnits(TBRUnit::Native);
        m_page.SetTopMargin(0);
        m_page.SetBottomMargin(0);
        m_page.RestoreUnits();
    }
    m_finalPage = false;
    m_headerJustPrinted = false;
    m_columnBreakSeen = false;
    m_continuation = false;
    m_repeatingHeaders = false;
    collectDataSets();

    m_backImage = nullptr;
    if (!BackImageControl.isEmpty())
        m_backImage = dynamic_cast<TBRImage *>(FindPrintable(BackImageControl));

    // A BeforePrint handler can veto the run by clearing printReport. The report then returns
    // before units or the printer are touched.
    bool printReport = true;
    if (BeforePrint)
        BeforePrint(*this, printReport);
    if (!printReport)
        return;

    // The whole run works in native units. Every path out of runReport after this point sets the
    // user's units back.
    const TBRUnit keptUnits = Units();
    setUnitsEverywhere(TBRUnit::Native);
    TBRPrinter *printer = BRPrinter();
    setupPrinter(*printer);
    printer->SetTitle(m_reportTitle);
    printer->SetCompression(HasOption(Compression));
    // If the document cannot be opened, only the units need undoing. The controls are not prepared
    // yet.
    try {
        printer->BeginDoc();
    } catch (...) {
        setUnitsEverywhere(keptUnits);
        throw;
    }
    try {
        runBody();
        finishRun(keptUnits);
    } catch (...) {
        // Cleanup errors are swallowed so the original exception is the one rethrown after the
        // export is discarded and the document aborted.
        try {
            finishRun(keptUnits);
        } catch (...) {
        }
        if (m_exporting && m_exportFilter && m_exportFilter->Active())
            m_exportFilter->Discard();
        printer->AbortDoc();
        throw;
    }
    // Exports always abort the printer document because their output lives in the filter. A
    // cancelled run aborts too.
    if (RunCancelled() || !m_normalEnd)
        printer->AbortDoc();
    else
        printer->EndDoc();
}

void TCustomBandRep::runBody()
{
    m_columnHasBody = false;
    m_columnHasMoreThanHeaders = false;
    // -1 marks "no page started yet". AvailableSpace reports 0 until NewPage sets a real position.
    m_currentY = -1;
    m_pageNumber = 0;
    // Starting at the last column means the first NewColumn wraps to column 1 and opens page 1
    // through NewPage.
    m_currentColumn = m_page.Columns();
    if (m_exporting && m_exportFilter && !m_exportFilter->Active())
        m_exportFilter->Start(BRRound(m_page.NativeValue(TBRPage::WidthIndex)),
                              BRRound(m_page.NativeValue(TBRPage::LengthIndex)), Font());

    // The footer reserve is the height of every enabled page footer plus each of its child bands,
    // capped at 1000 children per footer.
    m_footerHeight = 0;
    for (TBRCustomBand *band : m_bandList) {
        if (band->BandType() != TBRBandType::rbPageFooter || !band->Enabled())
            continue;
        m_footerHeight += band->ContentHeight();
        int guard = 0;
        for (TBRCustomBand *child = band->ChildBand(); child && guard < 1000; child = child->ChildBand(), ++guard)
            m_footerHeight += child->ContentHeight();
    }
    for (const auto &band : m_components)
        band->SetParentReport(this);
    for (const auto &printable : Printables())
        placePrintable(printable.get());

    m_currentX = BRRound(m_page.NativeValue(TBRPage::LeftMarginIndex));
    // Re-sorted after the parent links are set, so the print order used by the run matches the
    // current bands.
    SortBands();

    BRGlobalEnvironment().Prepare();
    m_functions->SetDataSets(m_dataSets.get());
    m_functions->Prepare();
    // The entries stay valid until finishRun clears them. NewPage and NewColumn write through
    // them.
    m_pageNumberEntry = m_functions->GetConstant(QStringLiteral("PAGENUMBER"));
    m_columnNumberEntry = m_functions->GetConstant(QStringLiteral("COLUMNNUMBER"));
    m_reportTitleEntry = m_functions->GetConstant(QStringLiteral("REPORTTITLE"));
    TBREvEnvironment::SetStringConstant(m_reportTitleEntry, m_reportTitle);

    m_controller->Prepare();
    PrepareControls();
    for (const auto &band : m_components)
        band->PrepareControls();

    RunController();

    m_currentX = BRRound(m_page.NativeValue(TBRPage::LeftMarginIndex));
    m_finalPage = true;
    // The last page gets its footer, printables and frame unless the run was cancelled.
    if (!RunCancelled())
        EndPage();
    // A stopped export keeps nothing: the part written so far would pass for the whole report.
    if (m_exporting && m_exportFilter) {
        if (RunCancelled())
            m_exportFilter->Discard();
        else
            m_exportFilter->Finish();
    }
}

// Reverses runBody's preparation. It is written to be callable even when runBody stopped part way.
void TCustomBandRep::finishRun(TBRUnit keptUnits)
{
    setUnitsEverywhere(keptUnits);
    UnprepareControls();
    for (const auto &band : m_components)
        band->UnprepareControls();
    m_controller->Unprepare();
    // The global environment is unprepared only together with the report's functions, which keeps
    // the two paired.
    if (m_functions->Prepared()) {
        m_functions->Unprepare();
        BRGlobalEnvironment().Unprepare();
    }
    m_pageNumberEntry = m_columnNumberEntry = m_reportTitleEntry = nullptr;
}

void TCustomBandRep::RunController()
{
    m_controller->Execute();
}

// ---- page machinery

void TCustomBandRep::PrintBand(TBRCustomBand *band)
{
    // Prints nothing for a missing band, so callers can pass BandOfType results directly.
    if (!band)
        return;
    if (band->AlignToBottom) {
        // Without the LastPageFooter option, no footer prints on the last page. The summary may
        // then use the footer's space, and m_footerHeight stays 0 for the rest of the run.
        if (band->BandType() == TBRBandType::rbSummary && !HasOption(LastPageFooter))
            m_footerHeight = 0;
        if (TBRPrinter *printer = BRPrinter()) {
            // Orientation 0 takes the paper length as the page height, and any other orientation
            // takes the paper width.
            const int paper = printer->Orientation() == 0 ? printer->PaperLength() : printer->PaperWidth();
            // A band that does not fit below the current position keeps that position.
            if (const std::optional<int> top
                = BRBottomAlignedTop(paper, m_page.NativeValue(TBRPage::BottomMarginIndex),
                                     band->ContentHeight(), m_footerHeight, m_currentY))
                m_currentY = *top;
        }
    }
    band->Print();
}

// Closes the previous page, then opens the next one: page number constant, printer page,
// background image, and the page header from page 2 on, or on page 1 with FirstPageHeader. Sets
// m_columnTop, where later columns of the page start.
void TCustomBandRep::NewPage()
{
    EndPage();
    if (m_exporting && m_exportFilter)
        m_exportFilter->NewPage();
    ++m_pageNumber;
    TBREvEnvironment::SetIntegerConstant(m_pageNumberEntry, m_pageNumber);
    TBRPrinter *printer = BRPrinter();
    // Exports reuse one printer page after the first, so they print only page 1 as a real printer
    // page.
    if (printer && (m_normalEnd || m_pageNumber == 1))
        printer->NewPage();
    else if (printer)
        printer->RestartPage(); // an export keeps no page of its own: memory stays flat
    m_currentY = BRRound(m_page.NativeValue(TBRPage::TopMarginIndex));
    if (OnStartPage)
        OnStartPage(*this);
    // The background image is drawn before any band, so bands print over it. It is also handed to
    // the export filter.
    if (auto *image = dynamic_cast<TBRImage *>(m_backImage); image && printer) {
        const gdi::Rect r {printer->XPos(image->Size().Left()), printer->YPos(image->Size().Top()),
                           printer->XPos(image->Size().Left()) + BRRound(image->Size().Width() * printer->XFactor()),
                           printer->YPos(image->Size().Top()) + BRRound(image->Size().Height() * printer->YFactor())};
        if (printer->Canvas() && !image->Picture().isEmpty())
            BRDrawPicture(*printer->Canvas(), r, image->Picture());
        if (m_exporting && m_exportFilter)
            m_exportFilter->AcceptGraphic(r.left, r.top, image);
    }
    if (m_pageNumber > 1 || HasOption(FirstPageHeader))
        PrintBand(BandOfType(TBRBandType::rbPageHeader));
    m_columnTop = m_currentY;
    // On page 1 the next columns start below the title. Example: top margin 100 and header 50 give
    // 150, and a title of 200 moves it to 350.
    if (m_pageNumber == 1)
        if (TBRCustomBand *title = BandOfType(TBRBandType::rbTitle))
            m_columnTop += BRRound(title->Size().NativeHeight());
}

// Before page 1 exists there is nothing to close. The export filter's EndPage is still called.
void TCustomBandRep::EndPage()
{
    if (m_pageNumber > 0) {
        // Example: length 2970, bottom margin 100, footer reserve 150 put the footer top at 2720.
        const int footerTop = BRRound(m_page.NativeValue(TBRPage::LengthIndex)
                                      - m_page.NativeValue(TBRPage::BottomMarginIndex) - m_footerHeight);
        // A filter that takes the page as one continuous sheet lets the rows run past the
        // paper; its page footer follows the last row instead of covering the rows there.
        if (m_exporting && m_exportFilter && m_exportFilter->FullPageHeight())
            m_currentY = std::max(m_currentY, footerTop);
        else
            m_currentY = footerTop;
        m_currentX = BRRound(m_page.NativeValue(TBRPage::LeftMarginIndex));
        // On the final page the footer prints only with the LastPageFooter option.
        if (!(m_finalPage && !HasOption(LastPageFooter)))
            PrintBand(BandOfType(TBRBandType::rbPageFooter));
        // Printables are drawn at each page end, on top of the bands. The background image is left
        // out because NewPage already drew it.
        for (const auto &printable : Printables())
            if (printable.get() != m_backImage)
                printable->Print(0, 0);
        TBRPrinter *printer = BRPrinter();
        // The margin frame is painted for normal runs and exports, in device coordinates derived
        // from the page's native values.
        if ((m_normalEnd || m_exporting) && printer && printer->Canvas() && Frame().AnyFrame()) {
            const gdi::Rect r {printer->XPos(m_page.NativeValue(TBRPage::LeftMarginIndex)),
                               printer->YPos(m_page.NativeValue(TBRPage::TopMarginIndex)),
                               printer->XPos(m_page.NativeValue(TBRPage::WidthIndex)
                                             - m_page.NativeValue(TBRPage::RightMarginIndex)),
                               printer->YPos(m_page.NativeValue(TBRPage::LengthIndex)
                                             - m_page.NativeValue(TBRPage::BottomMarginIndex))};
            Frame().Paint(*printer->Canvas(), r, printer->XFactor(), printer->YFactor());
            if (m_exporting && m_exportFilter)
                Frame().Export(*m_exportFilter, r, printer->XFactor(), printer->YFactor());
        }
        if (OnEndPage)
            OnEndPage(*this);
    }
    if (m_exporting && m_exportFilter)
        m_exportFilter->EndPage();
}

// Records where the column's body begins, on the first call only. A call with headerOnly false
// also marks that the column holds more than headers, which PageBreak checks.
void TCustomBandRep::MarkColumnBody(bool headerOnly)
{
    if (!headerOnly)
        m_columnHasMoreThanHeaders = true;
    if (m_columnHasBody)
        return;
    m_columnHasBody = true;
    m_columnBodyTop = m_currentY;
}

void TCustomBandRep::NewColumn()
{
    m_columnHasBody = false;
    m_columnHasMoreThanHeaders = false;
    const int columns = m_page.Columns();
    // Past the last column, the next column is column 1 of a new page. Otherwise the position
    // moves one column right and back up to m_columnTop.
    if (m_currentColumn >= columns) {
        m_currentColumn = 1;
        m_currentX = BRRound(m_page.NativeValue(TBRPage::LeftMarginIndex));
        NewPage();
    } else {
        TBRCustomBand *detail = BandOfType(TBRBandType::rbDetail);
        // The detail band's width sets the column step when there is one. Without it, the width
        // comes from BRColumnWidth.
        const long long columnWidth
            = detail ? BRRound(detail->Size().NativeWidth())
                     : BRColumnWidth(m_page.NativeValue(TBRPage::WidthIndex),
                                     m_page.NativeValue(TBRPage::LeftMarginIndex),
                                     m_page.NativeValue(TBRPage::RightMarginIndex),
                                     m_page.NativeValue(TBRPage::ColumnSpaceIndex), columns);
        m_currentX += static_cast<int>(columnWidth) + BRRound(m_page.NativeValue(TBRPage::ColumnSpaceIndex));
        m_currentY = m_columnTop;
        ++m_currentColumn;
    }
    TBREvEnvironment::SetIntegerConstant(m_columnNumberEntry, m_currentColumn);
    // Every column except the first one on page 1 repeats the column header and the open group
    // headers.
    if (!(m_currentColumn == 1 && m_pageNumber == 1)) {
        PrintBand(BandOfType(TBRBandType::rbColumnHeader));
        // m_repeatingHeaders is true only while the groups reprint, and the rollback restores it
        // even if ReprintGroups throws.
        const QScopedValueRollback repeating(m_repeatingHeaders, true);
        m_controller->ReprintGroups();
    }
}

// Returns 0 when no run is active or no page is started. Example: length 2970, bottom margin 100,
// footer 150, current y 2000 leave 720.
int TCustomBandRep::AvailableSpace() const
{
    if (m_available || m_currentY == -1)
        return 0;
    TBRPrinter *printer = BRPrinter();
    if (!printer)
        return 0;
    if (m_exporting && m_exportFilter && m_exportFilter->FullPageHeight())
        return printer->PaperLength();
    // Custom paper always uses the length as the page height, whatever the orientation.
    const bool useLength = printer->Orientation() == 0 || printer->PaperSize() == TBRPaperSize::Custom;
    const long double length = useLength ? printer->PaperLength() : printer->PaperWidth();
    return BRRound(length - m_page.NativeValue(TBRPage::BottomMarginIndex) - m_footerHeight - m_currentY);
}

void TCustomBandRep::PageBreak()
{
    if (m_available)
        return;
    // The first break after a header has been printed is swallowed, and the flag is cleared.
    if (m_headerJustPrinted) {
        m_headerJustPrinted = false;
        return;
    }
    // A page whose first column holds nothing but headers (its own, and the headers of the
    // groups beginning there) is already a new one.
    if (m_pageNumber > 0 && m_currentColumn == 1 && !m_columnHasMoreThanHeaders)
        return;
    // Advances column by column until the position wraps to column 1, which opens a new page. From
    // column 2 of 3, it moves to 3 and then to page+1, column 1. A cancel stops the loop.
    NewColumn();
    while (m_currentColumn != 1 && !RunCancelled())
        NewColumn();
}

// Does nothing outside a run.
void TCustomBandRep::ColumnBreak()
{
    if (m_available)
        return;
    // A column that holds nothing but its headers is already a new one: a group header
    // repeated at the top of a new page starts column 1 there.
    if (!m_columnHasBody && m_pageNumber > 0) {
        m_columnBreakSeen = true;
        return;
    }
    // The first break met in column 1 is swallowed once per run. After that, each break moves to
    // the next column.
    if (!m_columnBreakSeen && m_currentColumn < 2) {
        m_columnBreakSeen = true;
        return;
    }
    NewColumn();
}

void TCustomBandRep::AddNotifyClient(TBRPrintable *client)
{
    m_controller->AddNotifyClient(client);
}

// Only a TBRController keeps a detail number. Any other controller gives 0.
int TCustomBandRep::RecordNumber() const
{
    if (auto *controller = dynamic_cast<const TBRController *>(m_controller.get()))
        return controller->DetailNumber();
    return 0;
}

int TCustomBandRep::TextWidth(const gdi::Font &font, const QString &text) const
{
    // The labels' line height: the height of a run of "A"s as long as text, in font, on the
    // 96-dpi reference screen.
    const gdi::TextMeasurer measurer(96);
    // Only the length of text matters: "xyz" is measured as "AAA".
    return measurer.textExtent(font, QString(text.size(), QLatin1Char('A'))).height();
}

int TCustomBandRep::PrinterTextWidth(const gdi::Font &font, const QString &text) const
{
    TBRPrinter *printer = BRPrinter();
    // On a printer canvas the text is measured in device pixels with the canvas font swapped and
    // restored, then scaled to 96 dpi. For example, 600 pixels at 600 dpi give 96. A canvas that
    // reports no dpi counts as 96.
    if (printer && printer->Destination() == TBRDestination::Printer && printer->Canvas()) {
        gdi::Canvas &canvas = *printer->Canvas();
        const gdi::Font kept = canvas.font();
        canvas.setFont(font);
        const int width = canvas.textWidth(text);
        canvas.setFont(kept);
        const int dpi = canvas.dpiX() > 0 ? canvas.dpiX() : 96;
        return BRRound(static_cast<long double>(width) * 96 / dpi);
    }
    // Without a printer canvas, the text is measured on the 96-dpi reference and one unit is
    // added.
    const gdi::TextMeasurer measurer(96);
    return measurer.textWidth(font, text) + 1;
}

// ---- TBandRep

TBandRep::TBandRep(bool usMeasurement)
    : TCustomBandRep(usMeasurement)
{
    // Replaces the generic controller made by the base constructor. DataController's static_cast
    // relies on this.
    auto controller = std::make_unique<TBRController>(this, this);
    controller->SetMasterObject(this);
    m_controller = std::move(controller);
}

TBandRep::~TBandRep()
{
    // Stops the run while the TBandRep part still exists. The base destructor's own EndRun runs
    // only after this part is gone.
    EndRun();
}

TBRController &TBandRep::DataController()
{
    return static_cast<TBRController &>(*m_controller);
}

TBRDataSet *TBandRep::DataSet() const
{
    return static_cast<const TBRController &>(*m_controller).DataSet();
}

void TBandRep::SetDataSet(TBRDataSet *dataSet)
{
    DataController().SetDataSet(dataSet);
}

// Rebinds the controller to the current detail, title and summary bands, or to null when a kind is
// absent. SortBands and RunController call it before each use.
void TBandRep::SetControllerBands()
{
    TBRController &controller = DataController();
    controller.DetailBand = BandOfType(TBRBandType::rbDetail);
    controller.HeaderBand = BandOfType(TBRBandType::rbTitle);
    controller.FooterBand = BandOfType(TBRBandType::rbSummary);
}

// The bands and the OnNeedData handler are handed over again right before executing, so changes
// made since the last sort reach the controller.
void TBandRep::RunController()
{
    SetControllerBands();
    DataController().OnNeedData = OnNeedData;
    m_controller->Execute();
}

// Counts as one record when there is no data set, when it is inactive, or when asking it for its
// count throws.
int TBandRep::RecordCount() const
{
    TBRDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active())
        return 1;
    try {
        return dataSet->RecordCount();
    } catch (...) {
        return 1;
    }
}
