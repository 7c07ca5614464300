/*
 * Implements the printer over a CUPS server or over a single PDF file, together with the
 * process-wide print system. PrintQueues caches the server's queue list behind a mutex, so every
 * QtPrinter of one QtPrintSystem shares one read. Each QtPrinter copies that list, picks a queue
 * (the selected one, else the server's default) and keeps its own settings and paper size in
 * millimetres. A job is drawn by a QPainter on a QPdfWriter: for a queue the PDF goes to an
 * unnamed temporary file that endDoc submits to the server, while a PDF-path printer writes
 * straight to its file.
 */
#include "platform/print/QtPrinter.h"

#include "platform/print/FakePrinter.h"
#include "platform/print/PaperSizes.h"
#include "platform/sys/TempFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform::print {

namespace {

// Fields every printer honours; supportedFields adds Duplex when the queue offers two-sided
// printing, and NumberUp whenever there is a queue.
constexpr quint32 kCommonFields = field::Orientation | field::PaperSize | field::PaperLength
    | field::PaperWidth | field::Copies | field::PrintQuality | field::Color | field::Collate;

// Jobs are drawn at 1200 dots per inch unless the settings ask for another resolution.
constexpr int kResolution = 1200;
constexpr int kA4PaperCode = 9;

// Queues are read only when a QGuiApplication exists; otherwise the printer keeps an empty list
// and never asks the server.
bool haveGuiApplication() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

// Rounds to the nearest tenth of a millimetre: 148.52 mm becomes 1485.
int tenths(double millimetres) { return int(std::nearbyint(millimetres * 10.0)); }

// Function-local statics are built on first use, so the lock and the slot exist whatever the order
// of static initialisation.
std::mutex &systemMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<PrintSystem> &currentSystem()
{
    static std::shared_ptr<PrintSystem> system;
    return system;
}

} // namespace

PrintQueueList PrintQueues::list()
{
    // The first call reads the server under the lock. Later calls return the cached copy, even one
    // that holds an error, until refresh replaces it.
    std::lock_guard lock(m_mutex);
    if (!m_list)
        m_list = m_server.readQueues();
    return *m_list;
}

PrintQueueList PrintQueues::refresh()
{
    std::lock_guard lock(m_mutex);
    m_list = m_server.readQueues();
    return *m_list;
}

QtPrinter::QtPrinter(std::shared_ptr<PrintQueues> queues)
    : m_queues(std::move(queues))
{
    // Without a GUI application the list stays empty, and resetDeviceMode finds no queue, so it
    // falls back to portrait A4.
    if (haveGuiApplication())
        takeList(m_queues->list());
    resetDeviceMode();
}

QtPrinter::QtPrinter(const QString &pdfPath)
    : m_pdfPath(pdfPath)
{
    if (haveGuiApplication())
        m_names = QStringList{QStringLiteral("PDF")};
    resetDeviceMode();
}

QtPrinter::~QtPrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

// Replaces the list and the names together. It then either clears the error or sets one naming the
// server and its reason, so a later successful read removes an earlier server error.
void QtPrinter::takeList(const PrintQueueList &list)
{
    m_list = list;
    m_names.clear();
    for (const PrintQueue &q : m_list.queues)
        m_names.append(q.name);
    m_error.clear();
    if (!m_list.error.isEmpty())
        m_error = QStringLiteral("Yazıcı sunucusu (%1) yanıt vermiyor: %2. Yazıcısız devam ediliyor.")
                      .arg(m_queues->server().address(), m_list.error);
}

bool QtPrinter::selectPrinter(const QString &name)
{
    // The printer cannot change mid-job: false comes back and the selection stays as it was.
    if (m_painter.isActive())
        return false;
    // A list read before the printer was added again lacks it: it is read once more (with
    // the server's bound) before the printer counts as gone.
    const bool reread = !name.isEmpty() && !m_names.contains(name) && m_queues && haveGuiApplication();
    if (reread)
        takeList(m_queues->refresh());
    // Settings are reloaded only on a change of name or after a reread; selecting the same known
    // printer again keeps the caller's settings.
    if (name != m_selected || reread) {
        m_selected = name;
        resetDeviceMode();
    }
    return name.isEmpty() || m_names.contains(name);
}

void QtPrinter::refreshPrinters()
{
    // Does nothing during a job, for a PDF printer (it has no queues) or without a GUI
    // application.
    if (!m_queues || m_painter.isActive() || !haveGuiApplication())
        return;
    const QString before = deviceName();
    takeList(m_queues->refresh());
    // The settings stay those of the printer in use, unless another one is in use now.
    if (deviceName() != before)
        resetDeviceMode();
}

// The chosen queue, else the server's default one; never another: with neither, a job has
// nowhere to go.
const PrintQueue *QtPrinter::queue() const
{
    // The returned pointer points into m_list and stays valid only until takeList replaces the
    // list.
    const QString name = m_selected.isEmpty() ? m_list.defaultQueue : m_selected;
    for (const PrintQueue &q : m_list.queues) {
        if (q.name == name)
            return &q;
    }
    return nullptr;
}

QString QtPrinter::deviceName() const
{
    if (!m_pdfPath.isEmpty())
        return m_names.value(0);
    // A selected name is reported even when its queue is gone, so error messages can name it.
    if (!m_selected.isEmpty())
        return m_selected;
    const PrintQueue *q = queue();
    return q ? q->name : QString();
}

QString QtPrinter::driverName() const
{
    if (!m_pdfPath.isEmpty())
        return QStringLiteral("PDF");
    const PrintQueue *q = queue();
    return q ? q->makeAndModel : QString();
}

QString QtPrinter::portName() const { return m_queues ? m_queues->server().address() : m_pdfPath; }

quint32 QtPrinter::supportedFields() const
{
    const PrintQueue *q = queue();
    // With no queue (the PDF printer, or a missing queue) only the common fields are honoured.
    return kCommonFields | (q && q->duplex ? field::Duplex : 0) | (q ? field::NumberUp : 0);
}

DeviceMode QtPrinter::defaultMode() const
{
    DeviceMode mode;
    mode.fields = supportedFields();
    mode.printQuality = kResolution;
    const PrintQueue *q = queue();
    mode.orientation = q && q->defaultLandscape ? orientation::Landscape : orientation::Portrait;
    return mode;
}

void QtPrinter::resetDeviceMode()
{
    // Settings are never reloaded mid-job, so the page being drawn keeps its geometry.
    if (m_painter.isActive())
        return;
    m_mode = defaultMode();
    const PrintQueue *q = queue();
    // No queue, or a queue naming no default paper, starts on A4 (code 9, 210 x 297 mm).
    m_paper = q && !q->defaultPaper.isEmpty() ? q->defaultPaper : *paperSizeMillimetres(kA4PaperCode);
}

DeviceMode QtPrinter::deviceMode() const
{
    DeviceMode mode = m_mode;
    mode.fields = supportedFields();
    // The code is derived on every call: 210 x 297 gives code 9 with 2100 x 2970 tenths, and a
    // size the table lacks within tolerance gives 256 with its own tenths.
    const int code = paperCodeForSize(m_paper);
    mode.paperSize = code > 0 ? code : kUserPaperCode;
    mode.paperWidth = tenths(m_paper.width());
    mode.paperLength = tenths(m_paper.height());
    return mode;
}

void QtPrinter::setDeviceMode(const DeviceMode &mode)
{
    // Only fields that are both set in the record and honoured by the current queue are applied;
    // the rest of the record is ignored.
    const quint32 apply = mode.fields & supportedFields();
    if (apply & field::PaperSize) {
        // A numbered code sets the paper, and 256 converts tenths (2100 x 2970 becomes 210 x 297
        // mm); any other code, or a size that is not positive, leaves the paper unchanged.
        if (const auto mm = paperSizeMillimetres(mode.paperSize))
            m_paper = *mm;
        else if (mode.paperSize == kUserPaperCode && mode.paperWidth > 0 && mode.paperLength > 0)
            m_paper = QSizeF(mode.paperWidth / 10.0, mode.paperLength / 10.0);
    }
    if (apply & field::Orientation)
        m_mode.orientation = mode.orientation == orientation::Landscape ? orientation::Landscape
                                                                        : orientation::Portrait;
    if ((apply & field::Copies) && mode.copies > 0)
        m_mode.copies = mode.copies;
    if (apply & field::Collate)
        m_mode.collate = mode.collate == 1 ? 1 : 0;
    if (apply & field::Color)
        m_mode.color = mode.color == color::Monochrome ? color::Monochrome : color::Color;
    // The resolution stays fixed during a job, because the writer took it at beginDoc.
    if ((apply & field::PrintQuality) && mode.printQuality > 0 && !m_painter.isActive())
        m_mode.printQuality = mode.printQuality;
    if (apply & field::Duplex)
        m_mode.duplex = mode.duplex;
    if (apply & field::NumberUp) {
        // A count outside kPagesPerSheet, such as 3, becomes 1; a page order outside 0..7 becomes
        // 0.
        m_mode.pagesPerSheet = std::find(std::begin(kPagesPerSheet), std::end(kPagesPerSheet), mode.pagesPerSheet)
                != std::end(kPagesPerSheet)
            ? mode.pagesPerSheet
            : 1;
        m_mode.pageOrder = mode.pageOrder >= 0 && mode.pageOrder < pageorder::Count ? mode.pageOrder : 0;
    }
}

QList<QSizeF> QtPrinter::paperSizes() const
{
    // A queue printer lists the queue's own papers, numbered or not; the PDF printer and a missing
    // chosen queue list the numbered sizes from paperCodes.
    if (const PrintQueue *q = queue(); q && m_pdfPath.isEmpty())
        return q->papers;
    QList<QSizeF> sizes;
    for (int code : paperCodes())
        sizes.append(*paperSizeMillimetres(code));
    return sizes;
}

QList<int> QtPrinter::paperCodes() const
{
    QList<int> codes;
    // A chosen printer that is gone takes every paper, as the PDF printer does: the report
    // keeps its own layout, and a job fails naming the printer.
    if (!m_pdfPath.isEmpty() || (!m_selected.isEmpty() && !queue())) {
        for (int code = kFirstPaperCode; code <= kLastPaperCode; ++code)
            codes.append(code);
        return codes;
    }
    if (const PrintQueue *q = queue()) {
        for (const QSizeF &mm : q->papers) {
            // Papers the table does not know are left out, and several papers near one numbered
            // size give its code once.
            const int code = paperCodeForSize(mm);
            if (code > 0 && !codes.contains(code))
                codes.append(code);
        }
    }
    return codes;
}

QSize QtPrinter::resolution() const { return {m_mode.printQuality, m_mode.printQuality}; }

QPageLayout QtPrinter::pageLayout() const
{
    return QPageLayout(QPageSize(m_paper, QPageSize::Millimeter),
                       m_mode.orientation == orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF());
}

// Pixels of the whole sheet at printQuality dpi after orientation: portrait A4 at 1200 dpi is
// about 9921 x 14031.
QSize QtPrinter::physicalPageSize() const { return pageLayout().fullRectPixels(m_mode.printQuality).size(); }

// The painter's origin is the sheet's corner, so there is no offset to make up for.
QPoint QtPrinter::physicalOffset() const { return {0, 0}; }

void QtPrinter::setTitle(const QString &title)
{
    m_title = title;
    if (m_writer)
        m_writer->setTitle(title);
}

bool QtPrinter::beginDoc()
{
    if (m_painter.isActive())
        return false;
    const PrintQueue *q = queue();
    // A queue printer with nowhere to send fails before any file is made. Any error already set by
    // a server that did not answer is kept when the list is empty.
    if (m_pdfPath.isEmpty() && !q) {
        // The chosen printer is gone, or there are none: a server that did not answer
        // may already have said why.
        if (!m_selected.isEmpty() && !m_names.isEmpty())
            m_error = QStringLiteral("“%1” yazıcısı artık yok: yazıcı sunucusunda bulunamadı. Rapor yazdırılmadı.")
                          .arg(m_selected);
        else if (!m_names.isEmpty())
            m_error = QStringLiteral("Varsayılan yazıcı yok: yazıcı sunucusu bir varsayılan yazıcı bildirmiyor. "
                                     "Rapor yazdırılmadı; Yazıcı Ayarları'ndan bir yazıcı seçin.");
        else if (m_error.isEmpty())
            m_error = QStringLiteral("Yazıcı bulunamadı.");
        return false;
    }
    m_error.clear();
    // Cleared so that cancelSentJob cannot reach an earlier document's job when this one is never
    // sent.
    m_sentJob = 0;
    if (q) {
        // The job waits in a file without a name, which no crash can leave behind.
        m_jobFile = sys::TempFile::create(QStringLiteral("korvaden-job"));
        if (!m_jobFile) {
            m_error = QStringLiteral("“%1” yazıcısına gidecek iş için geçici dosya açılamadı.").arg(q->name);
            return false;
        }
        // The writer writes into the temporary file's QFile, so it must be destroyed before
        // m_jobFile; endDoc and abort reset it first.
        m_writer = std::make_unique<QPdfWriter>(&m_jobFile->file());
    } else {
        m_writer = std::make_unique<QPdfWriter>(m_pdfPath);
    }
    // These are set before the painter begins, so the first page uses them.
    m_writer->setResolution(m_mode.printQuality);
    m_writer->setPageLayout(pageLayout());
    m_writer->setTitle(m_title);
    m_writer->setCreator(QCoreApplication::applicationName());
    // The first page's size after orientation, sent as the job's paper; landscape A4 gives 297 x
    // 210, and later setNextPageSize calls do not change it.
    m_jobPaper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    if (m_painter.begin(m_writer.get()))
        return true;
    m_writer.reset();
    m_jobFile.reset();
    m_error = QStringLiteral("“%1” yazıcısında yazdırma başlatılamadı.").arg(deviceName());
    return false;
}

void QtPrinter::newPage()
{
    if (m_painter.isActive())
        m_writer->newPage();
}

bool QtPrinter::endDoc()
{
    if (!m_painter.isActive())
        return true;
    // Ending the painter and then destroying the writer finishes the PDF before the file is
    // flushed. Moving the file into a local releases it on every return below.
    bool written = m_painter.end();
    m_writer.reset();
    const std::unique_ptr<sys::TempFile> jobFile = std::move(m_jobFile);
    if (jobFile)
        written = written && jobFile->file().flush();
    const QString name = deviceName();
    if (!written) {
        m_error = QStringLiteral("“%1” yazıcısına gidecek iş yazılamadı.").arg(name);
        return false;
    }
    // A PDF-path printer has written its file and has nothing to submit.
    if (!jobFile)
        return true;
    const DeviceMode mode = deviceMode();
    PrintJobRequest job;
    job.queue = name;
    job.pdfFile = jobFile->path();
    job.title = m_title;
    job.copies = mode.copies;
    job.collate = mode.collate == 1;
    job.duplex = mode.duplex;
    job.twoSided = mode.supports(field::Duplex);
    job.paper = m_jobPaper;
    job.pagesPerSheet = mode.pagesPerSheet;
    job.pageOrder = mode.pageOrder;
    job.monochrome = mode.color == color::Monochrome;
    // Waits for the server only within the bound that CupsServer was given.
    const PrintJobResult result = m_queues->server().submit(job);
    m_sentQueue = name;
    // Recorded even when the submission fails; a result without a positive id leaves nothing for
    // cancelSentJob to reach.
    m_sentJob = result.jobId;
    if (result.error.isEmpty())
        return true;
    m_error = result.outcomeUnknown
        ? QStringLiteral("“%1” yazıcısının sunucusu işi aldığını bildirmedi: %2. Rapor yazdırılmamış ya da sunucu "
                         "yeniden yanıt verdiğinde yazdırılacak olabilir; yeniden yazdırmadan önce yazıcıya bakın.")
              .arg(name, result.error)
        : QStringLiteral("“%1” yazıcısı işi almadı, rapor yazdırılmadı: %2").arg(name, result.error);
    return false;
}

void QtPrinter::abort()
{
    // Outside a job this does nothing, so an existing PDF file is removed only while its own job
    // is being drawn.
    if (!m_painter.isActive())
        return;
    m_painter.end();
    m_writer.reset();
    // Nothing of an aborted job is kept: its file is removed (a queue's goes with its descriptor).
    if (!m_jobFile && !m_pdfPath.isEmpty())
        QFile::remove(m_pdfPath);
    m_jobFile.reset();
}

bool QtPrinter::cancelSentJob()
{
    // The id is cleared whatever the server answers, so a second call returns false without asking
    // it again.
    if (m_sentJob <= 0 || !m_queues)
        return false;
    const QString error = m_queues->server().cancelJob(m_sentQueue, m_sentJob);
    m_sentJob = 0;
    if (!error.isEmpty())
        m_error = QStringLiteral("“%1” yazıcısına giden iş geri alınamadı: %2").arg(m_sentQueue, error);
    return error.isEmpty();
}

void QtPrinter::setNextPageSize(const QSizeF &millimetres)
{
    if (millimetres.width() <= 0 || millimetres.height() <= 0)
        return;
    // A sheet wider than long is the matching portrait size turned to landscape.
    const bool landscape = millimetres.width() > millimetres.height();
    // 297 x 210 becomes a 210 x 297 paper in landscape orientation.
    m_paper = landscape ? millimetres.transposed() : millimetres;
    m_mode.orientation = landscape ? orientation::Landscape : orientation::Portrait;
    // Mid-job the writer's layout changes only for pages begun after this call.
    if (m_writer)
        m_writer->setPageLayout(pageLayout());
}

QtPrintSystem::QtPrintSystem(CupsServer server)
    : m_queues(std::make_shared<PrintQueues>(std::move(server)))
{
}

std::shared_ptr<Printer> QtPrintSystem::standardPrinter()
{
    // Created on first request from the shared queues, then handed to every caller.
    if (!m_standard)
        m_standard = std::make_shared<QtPrinter>(m_queues);
    return m_standard;
}

std::unique_ptr<Printer> QtPrintSystem::createPrinter() { return std::make_unique<QtPrinter>(m_queues); }

std::shared_ptr<Printer> PdfPrintSystem::standardPrinter()
{
    if (!m_standard)
        m_standard = std::make_shared<QtPrinter>(m_path);
    return m_standard;
}

std::unique_ptr<Printer> PdfPrintSystem::createPrinter() { return std::make_unique<QtPrinter>(m_path); }

std::shared_ptr<PrintSystem> printSystem()
{
    std::lock_guard lock(systemMutex());
    // Until the program installs the system's printers there are none: the engine and its
    // tests never meet the printers of the machine they run on.
    if (!currentSystem()) {
        // The default setup with its one printer removed, so no printers are offered.
        FakePrinter::Setup none;
        none.printers.clear();
        currentSystem() = std::make_shared<FakePrintSystem>(none);
    }
    return currentSystem();
}

void setPrintSystem(std::shared_ptr<PrintSystem> system)
{
    std::lock_guard lock(systemMutex());
    // Later callers get the new system; printers handed out by the old one stay with their
    // holders.
    currentSystem() = std::move(system);
}

} // namespace platform::print
