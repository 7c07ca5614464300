#include "platform/print/QtPrinter.h"

#include "platform/print/FakePrinter.h"
#include "platform/print/PaperSizes.h"
#include "platform/sys/TempFile.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <cmath>
#include <mutex>

namespace platform::print {

namespace {

constexpr quint32 kCommonFields = field::Orientation | field::PaperSize | field::PaperLength
    | field::PaperWidth | field::Copies | field::PrintQuality | field::Color | field::Collate;

// A page size and orientation for a sheet given in portrait or landscape millimetres: a
// sheet wider than long becomes the matching portrait size turned to landscape.
std::pair<QPageSize, QPageLayout::Orientation> pageForSheet(const QSizeF &mm)
{
    if (mm.width() > mm.height())
        return {QPageSize(mm.transposed(), QPageSize::Millimeter), QPageLayout::Landscape};
    return {QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait};
}

bool haveGuiApplication() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

int tenths(double millimetres) { return int(std::nearbyint(millimetres * 10.0)); }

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
    if (haveGuiApplication())
        takeList(m_queues->list());
}

QtPrinter::QtPrinter(const QString &pdfPath)
    : m_pdfPath(pdfPath)
{
    if (haveGuiApplication())
        m_names = QStringList{QStringLiteral("PDF")};
}

QtPrinter::~QtPrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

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

void QtPrinter::setPrinterIndex(int index)
{
    if (m_painter.isActive() || index < -1 || index >= m_names.size())
        return;
    m_index = index;
    m_printer.reset();
}

void QtPrinter::refreshPrinters()
{
    if (!m_queues || m_painter.isActive() || !haveGuiApplication())
        return;
    const QString selected = m_index >= 0 ? m_names.value(m_index) : QString();
    takeList(m_queues->refresh());
    const int index = selected.isEmpty() ? -1 : int(m_names.indexOf(selected));
    if (index != m_index || index < 0) {
        m_index = index;
        m_printer.reset();
    }
}

const PrintQueue *QtPrinter::queue() const
{
    if (m_list.queues.isEmpty())
        return nullptr;
    if (m_index >= 0 && m_index < m_list.queues.size())
        return &m_list.queues[m_index];
    for (const PrintQueue &q : m_list.queues) {
        if (q.name == m_list.defaultQueue)
            return &q;
    }
    return &m_list.queues.first();
}

QPrinter &QtPrinter::qprinter() const
{
    if (m_printer)
        return *m_printer;
    // Every job is drawn into a PDF file: the virtual printer's own, or one that is then
    // sent to the queue.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(m_pdfPath);
    if (const PrintQueue *q = queue()) {
        if (!q->defaultPaper.isEmpty())
            m_printer->setPageSize(QPageSize(q->defaultPaper, QPageSize::Millimeter));
        m_printer->setPageOrientation(q->defaultLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    // The painter's origin is the sheet's corner, so there is no offset to make up for.
    m_printer->setFullPage(true);
    m_printer->setDocName(m_title);
    return *m_printer;
}

QString QtPrinter::deviceName() const
{
    if (!m_pdfPath.isEmpty())
        return m_names.value(0);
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
    return kCommonFields | (q && q->duplex ? field::Duplex : 0);
}

DeviceMode deviceModeOf(const QPrinter &printer, const DeviceMode &base)
{
    DeviceMode mode = base;
    const QPageLayout layout = printer.pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    const int code = paperCodeForSize(mm);
    mode.paperSize = code > 0 ? code : kUserPaperCode;
    mode.paperWidth = tenths(mm.width());
    mode.paperLength = tenths(mm.height());
    mode.orientation = layout.orientation() == QPageLayout::Landscape ? orientation::Landscape
                                                                      : orientation::Portrait;
    mode.copies = printer.copyCount();
    mode.collate = printer.collateCopies() ? 1 : 0;
    mode.color = printer.colorMode() == QPrinter::GrayScale ? color::Monochrome : color::Color;
    mode.printQuality = printer.resolution();
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide: mode.duplex = duplex::Vertical; break;
    case QPrinter::DuplexShortSide: mode.duplex = duplex::Horizontal; break;
    default: mode.duplex = duplex::Simplex; break;
    }
    return mode;
}

void applyDeviceMode(QPrinter &printer, const DeviceMode &mode, quint32 supported)
{
    const quint32 apply = mode.fields & supported;
    if (apply & field::PaperSize) {
        if (const auto mm = paperSizeMillimetres(mode.paperSize))
            printer.setPageSize(QPageSize(*mm, QPageSize::Millimeter));
        else if (mode.paperSize == kUserPaperCode && mode.paperWidth > 0 && mode.paperLength > 0)
            printer.setPageSize(QPageSize(QSizeF(mode.paperWidth / 10.0, mode.paperLength / 10.0),
                                          QPageSize::Millimeter));
    }
    if (apply & field::Orientation)
        printer.setPageOrientation(mode.orientation == orientation::Landscape ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait);
    if ((apply & field::Copies) && mode.copies > 0)
        printer.setCopyCount(mode.copies);
    if (apply & field::Collate)
        printer.setCollateCopies(mode.collate == 1);
    if (apply & field::Color)
        printer.setColorMode(mode.color == color::Monochrome ? QPrinter::GrayScale : QPrinter::Color);
    if ((apply & field::PrintQuality) && mode.printQuality > 0 && !printer.paintingActive())
        printer.setResolution(mode.printQuality);
    if (apply & field::Duplex) {
        switch (mode.duplex) {
        case duplex::Vertical: printer.setDuplex(QPrinter::DuplexLongSide); break;
        case duplex::Horizontal: printer.setDuplex(QPrinter::DuplexShortSide); break;
        default: printer.setDuplex(QPrinter::DuplexNone); break;
        }
    }
}

DeviceMode QtPrinter::deviceMode() const
{
    DeviceMode base;
    base.fields = supportedFields();
    DeviceMode mode = deviceModeOf(qprinter(), base);
    // A PDF file has no sides; the queue's job takes them from here.
    if (m_queues)
        mode.duplex = m_duplex;
    return mode;
}

void QtPrinter::setDeviceMode(const DeviceMode &mode)
{
    const quint32 supported = supportedFields();
    applyDeviceMode(qprinter(), mode, supported);
    if (mode.fields & supported & field::Duplex)
        m_duplex = mode.duplex;
}

void QtPrinter::resetDeviceMode()
{
    if (!m_painter.isActive())
        m_printer.reset();
}

QList<int> QtPrinter::paperCodes() const
{
    QList<int> codes;
    if (!m_pdfPath.isEmpty()) {
        for (int code = kFirstPaperCode; code <= kLastPaperCode; ++code)
            codes.append(code);
        return codes;
    }
    if (const PrintQueue *q = queue()) {
        for (const QSizeF &mm : q->papers) {
            const int code = paperCodeForSize(mm);
            if (code > 0 && !codes.contains(code))
                codes.append(code);
        }
    }
    return codes;
}

QSize QtPrinter::resolution() const
{
    const int dpi = qprinter().resolution();
    return {dpi, dpi};
}

QSize QtPrinter::physicalPageSize() const
{
    return qprinter().pageLayout().fullRectPixels(qprinter().resolution()).size();
}

QPoint QtPrinter::physicalOffset() const { return {0, 0}; }

void QtPrinter::setTitle(const QString &title)
{
    m_title = title;
    if (m_printer)
        m_printer->setDocName(title);
}

bool QtPrinter::beginDoc()
{
    if (m_painter.isActive())
        return false;
    const PrintQueue *q = queue();
    if (m_pdfPath.isEmpty() && !q) {
        // Without queues the reason may already be known: a server that did not answer.
        if (m_error.isEmpty())
            m_error = QStringLiteral("Yazıcı bulunamadı.");
        return false;
    }
    m_error.clear();
    if (q) {
        m_jobFile = sys::TempFile::create(QStringLiteral("korvaden-job"));
        if (!m_jobFile) {
            m_error = QStringLiteral("“%1” yazıcısına gidecek iş için geçici dosya açılamadı.").arg(q->name);
            return false;
        }
        qprinter().setOutputFileName(m_jobFile->path());
    }
    m_jobPaper = qprinter().pageLayout().fullRect(QPageLayout::Millimeter).size();
    if (m_painter.begin(&qprinter()))
        return true;
    m_jobFile.reset();
    m_error = QStringLiteral("“%1” yazıcısında yazdırma başlatılamadı.").arg(deviceName());
    return false;
}

void QtPrinter::newPage()
{
    if (m_painter.isActive())
        qprinter().newPage();
}

bool QtPrinter::endDoc()
{
    if (!m_painter.isActive())
        return true;
    const bool written = m_painter.end();
    const std::unique_ptr<sys::TempFile> jobFile = std::move(m_jobFile);
    const QString name = deviceName();
    if (!written) {
        m_error = QStringLiteral("“%1” yazıcısına gidecek iş yazılamadı.").arg(name);
        return false;
    }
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
    const QString refused = m_queues->server().submit(job);
    if (refused.isEmpty())
        return true;
    m_error = QStringLiteral("“%1” yazıcısı işi almadı, rapor yazdırılmadı: %2").arg(name, refused);
    return false;
}

void QtPrinter::abort()
{
    if (!m_painter.isActive())
        return;
    qprinter().abort();
    m_painter.end();
    m_jobFile.reset();
}

void QtPrinter::setNextPageSize(const QSizeF &millimetres)
{
    if (millimetres.width() <= 0 || millimetres.height() <= 0)
        return;
    const auto [size, turn] = pageForSheet(millimetres);
    qprinter().setPageSize(size);
    qprinter().setPageOrientation(turn);
}

QtPrintSystem::QtPrintSystem(CupsServer server)
    : m_queues(std::make_shared<PrintQueues>(std::move(server)))
{
}

std::shared_ptr<Printer> QtPrintSystem::standardPrinter()
{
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
        FakePrinter::Setup none;
        none.printers.clear();
        currentSystem() = std::make_shared<FakePrintSystem>(none);
    }
    return currentSystem();
}

void setPrintSystem(std::shared_ptr<PrintSystem> system)
{
    std::lock_guard lock(systemMutex());
    currentSystem() = std::move(system);
}

} // namespace platform::print
