#include "report/BRPrntr.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/MetafileCanvas.h"
#include "platform/gdi/MetafilePlayer.h"
#include "platform/gdi/PainterCanvas.h"
#include "platform/print/Printer.h"
#include "platform/text/Rounding.h"
#include "report/BRError.h"
#include "report/BRExportIntf.h"

#include <QPainter>

#include <cmath>

namespace pp = platform::print;
namespace gdi = platform::gdi;

namespace {

// The engine measures on a fixed reference screen.
constexpr int kScreenDpi = gdi::Metafile::kReferenceDpi;
constexpr long double kScreenFactor = kScreenDpi / 254.0L;

int roundHalfEven(long double value) { return int(platform::text::roundEven(value)); }

// A printer run or print whose page range holds none of the report's pages.
EBRError noPagesInRange(int first, int last, int pageCount)
{
    const QString range = QString::number(first > 0 ? first : 1) + QStringLiteral("–")
        + (last > 0 ? QString::number(last) : QString());
    return EBRError(QStringLiteral("Seçilen sayfa aralığında (%1) sayfa yok: rapor %2 sayfa.").arg(range).arg(pageCount));
}

// Loading or printing while the pages are being printed.
EBRError stillPrinting() { return EBRError(QStringLiteral("Sayfalar yazdırılıyor; yazdırma bitmeden bu yapılamaz.")); }

// The platform printer's reason, or a general one when it gives none.
EBRError printerFailure(const pp::Printer &printer, const QString &general)
{
    const QString reason = printer.errorString();
    return EBRError(reason.isEmpty() ? general : reason);
}

struct ProgressWindowMaker {
    std::mutex mutex;
    TBRProgressWindowClass maker;
};

ProgressWindowMaker &progressWindowMaker()
{
    static ProgressWindowMaker state;
    return state;
}

// Page size in millimetres from a page's frame (0.01 mm).
QSizeF frameMillimetres(const gdi::Metafile &page)
{
    return QSizeF(page.frame().width() / 100.0, page.frame().height() / 100.0);
}

} // namespace

TBRPrinterOwner::~TBRPrinterOwner() = default;

void BRSetProgressWindowClass(TBRProgressWindowClass windowClass)
{
    ProgressWindowMaker &state = progressWindowMaker();
    std::lock_guard lock(state.mutex);
    state.maker = std::move(windowClass);
}

std::unique_ptr<TBRProgressWindow> BRCreateProgressWindow(const std::shared_ptr<TBRPrinter> &printer,
                                                          const QString &caption)
{
    TBRProgressWindowClass maker;
    {
        ProgressWindowMaker &state = progressWindowMaker();
        std::lock_guard lock(state.mutex);
        maker = state.maker;
    }
    return maker ? maker(printer, caption) : nullptr;
}

std::shared_ptr<TBRPrinter> TBRPrinter::Create(TBRPrinterOwner *owner)
{
    return std::make_shared<TBRPrinter>(PrivateTag{}, owner);
}

TBRPrinter::TBRPrinter(PrivateTag, TBRPrinterOwner *owner)
    : m_parent(owner)
    , m_xFactor(kScreenFactor)
    , m_yFactor(kScreenFactor)
{
    const std::shared_ptr<pp::PrintSystem> system = pp::printSystem();
    if (m_parent) {
        const TBRPrinterSettings &reportSettings = m_parent->OwnerPrinterSettings();
        m_settings.SetUseStandardPrinter(reportSettings.UseStandardprinter);
        m_settings.SetMemoryLimit(reportSettings.MemoryLimit);
    }
    if (m_settings.UseStandardPrinter())
        m_platform = system->standardPrinter();
    else
        m_platform = system->createPrinter();
    m_printersInstalled = m_platform && !m_platform->printers().isEmpty();
    if (m_printersInstalled)
        m_settings.SetPrinter(m_platform.get());
    m_topOffset = m_settings.TopOffset();
    m_leftOffset = m_settings.LeftOffset();
}

TBRPrinter::~TBRPrinter()
{
    // A printer run that never ended leaves no half-written job behind.
    if (m_status == TBRPrinterStatus::Busy && m_destination == TBRDestination::Printer) {
        m_canvas.reset();
        if (m_platform && m_platform->printing())
            m_platform->abort();
    }
    if (m_status != TBRPrinterStatus::Ready)
        cleanup();
}

int TBRPrinter::XPos(long double x) const { return roundHalfEven((x - m_leftOffset) * m_xFactor); }
int TBRPrinter::YPos(long double y) const { return roundHalfEven((y - m_topOffset) * m_yFactor); }
int TBRPrinter::XSize(long double x) const { return roundHalfEven(x * m_xFactor); }
int TBRPrinter::YSize(long double y) const { return roundHalfEven(y * m_yFactor); }

void TBRPrinter::setFactors(long double x, long double y)
{
    if (m_xFactor != x)
        m_xFactor = x;
    if (m_yFactor != y)
        m_yFactor = y;
}

void TBRPrinter::setOffsets(int left, int top)
{
    m_leftOffset = left;
    m_topOffset = top;
}

QString TBRPrinter::Title() const
{
    std::lock_guard lock(m_titleMutex);
    return m_title;
}

void TBRPrinter::SetTitle(const QString &title)
{
    std::lock_guard lock(m_titleMutex);
    m_title = title;
}

int TBRPrinter::PaperWidthValue() const
{
    return m_settings.Orientation() == 1 ? m_settings.PaperLength() : m_settings.PaperWidth();
}

int TBRPrinter::PaperLengthValue() const
{
    return m_settings.Orientation() == 1 ? m_settings.PaperWidth() : m_settings.PaperLength();
}

TBRMessageReceiver *TBRPrinter::ProgressReceiver() const
{
    std::lock_guard lock(m_linkMutex);
    return m_progressLink ? m_progressLink->Receiver() : nullptr;
}

void TBRPrinter::SetProgressReceiver(TBRMessageReceiver *receiver)
{
    std::shared_ptr<TBRMessageLink> old;
    {
        std::lock_guard lock(m_linkMutex);
        if (m_progressLink && m_progressLink->Receiver() == receiver && receiver)
            return;
        old = std::move(m_progressLink);
        m_progressLink = receiver ? receiver->NewMessageLink() : nullptr;
        m_postedProgress = -1;
    }
    if (old)
        old->Detach();
}

TBRMessageReceiver *TBRPrinter::Client() const
{
    std::lock_guard lock(m_linkMutex);
    return m_clientLink ? m_clientLink->Receiver() : nullptr;
}

void TBRPrinter::SetClient(TBRMessageReceiver *receiver)
{
    std::shared_ptr<TBRMessageLink> old;
    {
        std::lock_guard lock(m_linkMutex);
        if (m_clientLink && m_clientLink->Receiver() == receiver && receiver)
            return;
        old = std::move(m_clientLink);
        m_clientLink = receiver ? receiver->NewMessageLink() : nullptr;
    }
    if (old)
        old->Detach();
}

void TBRPrinter::post(int message, int wParam)
{
    std::shared_ptr<TBRMessageLink> link;
    {
        std::lock_guard lock(m_linkMutex);
        link = m_progressLink;
    }
    if (link)
        TBRMessageLink::Post(link, {message, wParam, this});
}

void TBRPrinter::SetProgress(int percent)
{
    m_progress = percent;
    // A run sets its progress at every record; the receiver hears of changes only, so that a
    // window following the run is not woken dozens of times a page.
    if (m_postedProgress.exchange(percent) != percent)
        post(BR_PROGRESS, percent);
}

void TBRPrinter::SetAvailablePages(int pages)
{
    m_availablePages = pages;
    post(BR_PAGEAVAILABLE, pages);
}

void TBRPrinter::SetPageNumber(int value)
{
    const int current = m_pageNumber;
    if (current >= 1 && current <= m_pageCount)
        m_pageNumber = value;
}

void TBRPrinter::SetShowingPreview(bool value)
{
    if (m_showingPreview && !value) {
        if (m_status == TBRPrinterStatus::Busy)
            Cancel();
        if (AfterPreview)
            AfterPreview(*this);
    }
    m_showingPreview = value;
}

void TBRPrinter::ClosePreview()
{
    // The client may let go of this printer object while it handles the message.
    const std::shared_ptr<TBRPrinter> self = shared_from_this();
    std::shared_ptr<TBRMessageLink> client;
    {
        std::lock_guard lock(m_linkMutex);
        client = m_clientLink;
    }
    if (client)
        client->Send({BR_CLOSEPREVIEW, 0, this});
    SetShowingPreview(false);
}

void TBRPrinter::SetOutlineView(TBROutlineTree *view)
{
    m_outlineView = view;
    if (view)
        m_outline.SetTreeNodes(view);
}

void TBRPrinter::KeepWithPage(std::shared_ptr<void> object)
{
    m_pageObjects.push_back(std::move(object));
}

bool TBRPrinter::SetPrinterName(const QString &name)
{
    if (!m_printersInstalled || m_settings.UseStandardPrinter())
        return false;
    const bool listed = m_platform->selectPrinter(name);
    TPrinterSettings::ResetDeviceMode(*m_platform);
    m_settings.ReadSettings();
    return listed;
}

bool TBRPrinter::RefreshPrinters()
{
    if (!m_platform)
        return false;
    m_platform->refreshPrinters();
    const bool before = m_printersInstalled;
    m_printersInstalled = !m_platform->printers().isEmpty();
    if (m_printersInstalled && !before) {
        // The pages on show keep their paper; the rest comes from the printer now there.
        const TBRPaperSize paper = m_settings.PaperSize();
        const int orientation = m_settings.Orientation();
        m_settings.SetPrinter(m_platform.get());
        m_settings.SetPaperSize(paper);
        m_settings.SetOrientation(orientation);
    }
    return m_printersInstalled;
}

bool TBRPrinter::pageInRange(int page) const
{
    const int first = m_firstPage;
    const int last = m_lastPage;
    return !(first > 0 && first > page) && !(last > 0 && last < page);
}

void TBRPrinter::BeginDoc()
{
    m_pageMetafile.reset();
    m_availablePages = 0;
    m_postedProgress = -1;
    m_cancelled = false;
    if (m_destination == TBRDestination::Printer)
        m_settings.ApplySettings();
    if (m_destination == TBRDestination::Printer)
        setOffsets(m_settings.LeftOffset(), m_settings.TopOffset());
    else
        setOffsets(0, 0);
    if (m_status != TBRPrinterStatus::Ready)
        throw EBRError(QStringLiteral("BRPrinter not ready"));
    m_pageNumber = 0;
    m_pageCount = 0;
    m_printerPages = 0;
    m_status = TBRPrinterStatus::Busy;
    if (m_destination == TBRDestination::StoredPages) {
        m_pageList.SetStream(std::make_unique<TBRStream>(m_settings.MemoryLimit()));
        setFactors(kScreenFactor, kScreenFactor);
    } else {
        const QSize dpi = m_printersInstalled ? m_platform->resolution() : QSize(kScreenDpi, kScreenDpi);
        long double x = dpi.width() / 254.0L;
        long double y = dpi.height() / 254.0L;
        if (x < 0.1L)
            x = kScreenFactor;
        if (y < 0.1L)
            y = kScreenFactor;
        setFactors(x, y);
    }
}

void TBRPrinter::beginMetafilePage()
{
    // The page's frame is the paper itself (0.01 mm), so a stored page knows its exact size.
    m_pageMetafile = std::make_unique<gdi::Metafile>(QSize(PaperWidthValue() * 10, PaperLengthValue() * 10));
    m_canvas = std::make_unique<gdi::MetafileCanvas>(*m_pageMetafile);
    setFactors(kScreenFactor, kScreenFactor);
    m_pageObjects.clear();
}

void TBRPrinter::beginPrinterPage()
{
    if (!m_printersInstalled)
        throw printerFailure(*m_platform, QStringLiteral("Yazıcı bulunamadı."));
    if (!m_platform->printing()) {
        m_platform->setTitle(Title());
        if (!m_platform->beginDoc())
            throw printerFailure(*m_platform, QStringLiteral("Yazdırma başlatılamadı."));
    }
    ++m_printerPages;
    const QSize dpi = m_platform->resolution();
    m_canvas = std::make_unique<gdi::PainterCanvas>(*m_platform->painter(), dpi.width(), dpi.height());
    long double y = dpi.height() / 254.0L;
    if (y < 0.1L)
        y = 1.0L;
    setFactors(dpi.width() / 254.0L, y);
}

void TBRPrinter::storeOpenPage()
{
    m_canvas.reset(); // completes the recording
    if (m_pageMetafile)
        m_pageList.AddPage(m_pageMetafile->bytes());
    m_pageMetafile.reset();
    m_pageObjects.clear();
}

void TBRPrinter::dropOpenPage()
{
    m_canvas.reset();
    m_pageMetafile.reset();
    m_pageObjects.clear();
}

void TBRPrinter::NewPage()
{
    if (m_status != TBRPrinterStatus::Busy)
        throw EBRError(QStringLiteral("Illegal call to NewPage"));
    if (m_pageNumber > 0) {
        if (m_destination == TBRDestination::StoredPages) {
            storeOpenPage();
        } else if (!pageInRange(m_pageCount)) {
            dropOpenPage();
        } else {
            m_canvas.reset();
            if (m_platform->printing() && m_pageCount != m_lastPage)
                m_platform->newPage();
        }
        SetAvailablePages(m_availablePages + 1);
    }
    ++m_pageCount;
    ++m_pageNumber;
    if (m_destination == TBRDestination::StoredPages || !pageInRange(m_pageCount))
        beginMetafilePage();
    else
        beginPrinterPage();
}

void TBRPrinter::RestartPage()
{
    if (m_status != TBRPrinterStatus::Busy || !m_pageMetafile)
        return;
    dropOpenPage();
    beginMetafilePage();
}

void TBRPrinter::EndDoc()
{
    if (m_status != TBRPrinterStatus::Busy)
        return;
    bool jobTaken = true;
    if (m_destination == TBRDestination::StoredPages) {
        if (m_pageCount > 0)
            storeOpenPage();
        // The final header goes out before anyone may save the finished run.
        m_pageList.Finish();
    } else {
        dropOpenPage();
        if (m_platform && m_platform->printing())
            jobTaken = m_platform->endDoc();
    }
    m_status = TBRPrinterStatus::Finished;
    SetAvailablePages(m_availablePages + 1);
    BRProcessMessages();
    if (m_destination != TBRDestination::Printer)
        return;
    // A Cancel given while the job was being handed over takes it back at its server.
    if (m_cancelled && jobTaken && m_printerPages > 0) {
        m_platform->cancelSentJob();
        return;
    }
    // A job the printer did not take, or a range that missed every page, printed nothing.
    if (!jobTaken)
        throw printerFailure(*m_platform, QStringLiteral("Yazdırma tamamlanamadı."));
    if (m_printerPages == 0 && m_pageCount > 0 && !m_cancelled)
        throw noPagesInRange(m_firstPage, m_lastPage, m_pageCount);
    if (AfterPrint)
        AfterPrint(*this);
}

void TBRPrinter::AbortDoc()
{
    if (m_destination == TBRDestination::Printer) {
        dropOpenPage();
        if (m_platform && m_platform->printing())
            m_platform->abort();
    } else if (m_pageMetafile) {
        const bool exporting = m_parent && m_parent->OwnerExporting();
        if (exporting)
            dropOpenPage();
        else
            storeOpenPage();
    }
    // A cancelled run keeps the pages it stored, none perhaps; the header must count them,
    // so that a saved copy loads again.
    if (m_destination == TBRDestination::StoredPages && m_pageList.Stream())
        m_pageList.Finish();
    m_status = TBRPrinterStatus::Finished;
}

std::optional<gdi::Metafile> TBRPrinter::GetPage(int pageNumber)
{
    const TBRPrinterStatus status = m_status;
    if (status == TBRPrinterStatus::Ready || pageNumber < 1 || pageNumber > m_pageCount)
        return std::nullopt;
    return m_pageList.GetPage(pageNumber);
}

void TBRPrinter::Preview()
{
    if (OnPreview) {
        OnPreview(*this);
        return;
    }
    std::unique_ptr<TBRPreviewInterface> preview = BRPreviewClass()();
    m_previewWindow = preview->Show(shared_from_this());
}

void TBRPrinter::PreviewModal()
{
    if (OnPreview) {
        OnPreview(*this);
        return;
    }
    std::unique_ptr<TBRPreviewInterface> preview = BRPreviewClass()();
    preview->ShowModal(shared_from_this());
}

void TBRPrinter::ExportToFilter(TBRExportFilter &filter)
{
    if (OnExportToFilter)
        OnExportToFilter(filter);
}

bool TBRPrinter::Save(const QString &fileName, const std::function<bool()> &goOn)
{
    if (m_status == TBRPrinterStatus::Finished)
        return m_pageList.SaveToFile(fileName, goOn);
    return true;
}

void TBRPrinter::cleanup()
{
    if (m_status == TBRPrinterStatus::Busy)
        Cancel();
    dropOpenPage();
    m_pageList.SetStream(nullptr);
    m_pageList.Clear();
    m_status = TBRPrinterStatus::Ready;
}

void TBRPrinter::Load(const QString &fileName)
{
    // A run still generating is left to go on: loading over it would cut it.
    if (m_status == TBRPrinterStatus::Busy)
        throw EBRError(QStringLiteral("Rapor hazırlanırken başka bir rapor yüklenemez."));
    if (m_printing)
        throw stillPrinting();
    // The page list takes the file only once it has checked all of it; a refused file
    // leaves the pages on show as they were. A large file takes a while to copy and check:
    // the window that asked goes on painting meanwhile.
    BRRunAside([this, &fileName] { m_pageList.LoadFromFile(fileName); });
    dropOpenPage();
    m_pageCount = m_pageList.PageCount();
    m_pageNumber = 0;
    setFactors(kScreenFactor, kScreenFactor);
    if (m_pageCount > 0) {
        if (const std::optional<gdi::Metafile> first = m_pageList.GetPage(1))
            recognisePaper(*first);
    }
    m_status = TBRPrinterStatus::Finished;
    m_availablePages = m_pageCount.load();
    OnExportToFilter = nullptr;
    m_pagesFromFile = true;
}

void TBRPrinter::recognisePaper(const gdi::Metafile &page)
{
    // The page's size in 0.1 mm from its frame (0.01 mm), compared with the rows Letter to
    // ESheet within half a millimetre (pages recorded on a pixel grid are a little off).
    constexpr int kTolerance = 5;
    const int width = roundHalfEven(page.frame().width() / 10.0L);
    const int length = roundHalfEven(page.frame().height() / 10.0L);
    const auto near = [](int a, int b) { return std::abs(a - b) <= kTolerance; };
    for (int row = int(TBRPaperSize::Letter); row <= int(TBRPaperSize::ESheet); ++row) {
        const QSizeF mm = BRPaperMillimetres(TBRPaperSize(row));
        const int rowWidth = roundHalfEven(mm.width() * 10.0L);
        const int rowLength = roundHalfEven(mm.height() * 10.0L);
        if (near(rowWidth, width) && near(rowLength, length)) {
            m_settings.SetPaperSize(TBRPaperSize(row));
            m_settings.SetOrientation(0);
        }
        if (near(rowWidth, length) && near(rowLength, width)) {
            m_settings.SetPaperSize(TBRPaperSize(row));
            m_settings.SetOrientation(1);
        }
    }
}

void TBRPrinter::Print()
{
    // The print loop lets events through; a second print would end the job under way.
    if (m_printing)
        throw stillPrinting();
    const bool finished = m_status == TBRPrinterStatus::Finished;
    if (Client() && !m_pagesFromFile && !m_settings.PrintMetafile() && finished) {
        std::shared_ptr<TBRMessageLink> client;
        {
            std::lock_guard lock(m_linkMutex);
            client = m_clientLink;
        }
        TBRMessageLink::Post(client, {BR_PRINT, 0, this});
        return;
    }
    if (finished && m_printersInstalled)
        printStoredPages();
}

void TBRPrinter::printStoredPages()
{
    const bool showProgress = m_parent && m_parent->OwnerShowProgress();
    int first = m_firstPage != 0 ? int(m_firstPage) : 1;
    int last = m_lastPage != 0 ? int(m_lastPage) : int(m_pageCount);
    first = std::max(first, 1);
    last = std::min(last, int(m_pageCount));
    if (first > last)
        throw noPagesInRange(m_firstPage, m_lastPage, m_pageCount);

    // While the job runs, Load and a second Print are refused.
    struct PrintingFlag {
        std::atomic<bool> &flag;
        explicit PrintingFlag(std::atomic<bool> &f) : flag(f) { flag = true; }
        ~PrintingFlag() { flag = false; }
    } printingFlag(m_printing);

    // Every page is read before the job begins: a page that cannot be read refuses the
    // whole print (EBRError) instead of ending it half-way.
    for (int p = first + 1; p <= last; ++p)
        GetPage(p);
    const auto fetch = [this](int page) { return GetPage(page).value_or(gdi::Metafile()); };
    gdi::Metafile page = fetch(first);

    m_platform->setTitle(Title());
    if (m_platform->printing())
        m_platform->abort();
    m_settings.ApplySettings();
    m_cancelled = false;
    if (!page.frame().isEmpty())
        m_platform->setNextPageSize(frameMillimetres(page));
    if (!m_platform->beginDoc())
        throw printerFailure(*m_platform, QStringLiteral("Yazdırma başlatılamadı."));

    TBRMessageReceiver *const previousReceiver = ProgressReceiver();
    std::unique_ptr<TBRProgressWindow> progressWindow;
    if (showProgress) {
        progressWindow = BRCreateProgressWindow(shared_from_this(), QString());
        if (progressWindow) {
            progressWindow->ShowProgressWindow();
            SetProgressReceiver(progressWindow.get());
        }
    }

    // Ends the job; one left by an error (a page that went bad since the check) is aborted,
    // so no half job reaches the printer.
    struct JobEnd {
        TBRPrinter &printer;
        std::unique_ptr<TBRProgressWindow> &window;
        TBRMessageReceiver *previousReceiver;
        int exceptions = std::uncaught_exceptions();
        ~JobEnd()
        {
            if (window) {
                printer.SetProgressReceiver(previousReceiver);
                window.reset();
            }
            if (!printer.m_platform->printing())
                return;
            if (std::uncaught_exceptions() > exceptions)
                printer.m_platform->abort();
            else
                printer.m_platform->endDoc();
        }
    } jobEnd{*this, progressWindow, previousReceiver};

    const int count = last - first + 1;
    for (int p = first; p <= last; ++p) {
        BRProcessMessages();
        if (showProgress)
            SetProgress(roundHalfEven((long double)(p - first + 1) / count * 100));
        m_pageNumber = p;
        if (QPainter *painter = m_platform->painter(); painter && !page.isEmpty()) {
            // Each stored page is printed at its own size (its frame, 0.01 mm).
            const QSize dpi = m_platform->resolution();
            const long double hf = dpi.width() / 254.0L;
            const long double vf = dpi.height() / 254.0L;
            const long double width = page.frame().width() / 10.0L;
            const long double length = page.frame().height() / 10.0L;
            const int left = m_settings.LeftOffset();
            const int top = m_settings.TopOffset();
            const QRectF target(QPointF(-roundHalfEven(left * hf), -roundHalfEven(top * vf)),
                                QPointF(roundHalfEven((width - left) * hf), roundHalfEven((length - top) * vf)));
            gdi::playMetafile(*painter, page, target);
        }
        if (p < last) {
            page = fetch(p + 1);
            if (!page.frame().isEmpty())
                m_platform->setNextPageSize(frameMillimetres(page));
            m_platform->newPage();
        }
        if (m_cancelled) {
            m_platform->abort();
            break;
        }
    }
    BRProcessMessages(); // lets the progress window show the last value
    // A cancelled job was aborted above; a finished one is handed to the printer here, and
    // taken back at its server when Cancel is given while it goes.
    if (m_platform->printing()) {
        if (!m_platform->endDoc())
            throw printerFailure(*m_platform, QStringLiteral("Yazdırma tamamlanamadı."));
        BRProcessMessages();
        if (m_cancelled) {
            m_platform->cancelSentJob();
            return;
        }
    }
    if (m_parent)
        m_parent->OwnerAfterPrint();
}
