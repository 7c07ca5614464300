#include "platform/print/QtPrinter.h"

#include "platform/print/PaperSizes.h"

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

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

QtPrinter::QtPrinter()
{
    if (haveGuiApplication())
        m_names = QPrinterInfo::availablePrinterNames();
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

QStringList QtPrinter::printers() const { return m_names; }

void QtPrinter::setPrinterIndex(int index)
{
    if (m_painter.isActive() || index < -1 || index >= m_names.size())
        return;
    m_index = index;
    m_printer.reset();
}

QPrinter &QtPrinter::qprinter() const
{
    if (m_printer)
        return *m_printer;
    if (!m_pdfPath.isEmpty()) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        qprinter().setOutputFormat(QPrinter::PdfFormat);
        qprinter().setOutputFileName(m_pdfPath);
    } else {
        QString name = m_index >= 0 ? m_names.value(m_index) : QPrinterInfo::defaultPrinterName();
        if (name.isEmpty() && !m_names.isEmpty())
            name = m_names.first();
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        m_printer = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                                  : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    // The painter's origin is the sheet's corner, so there is no offset to make up for.
    qprinter().setFullPage(true);
    qprinter().setDocName(m_title);
    return *m_printer;
}

QString QtPrinter::deviceName() const
{
    return m_pdfPath.isEmpty() ? qprinter().printerName() : m_names.first();
}

QString QtPrinter::driverName() const
{
    if (!m_pdfPath.isEmpty())
        return QStringLiteral("PDF");
    return QPrinterInfo::printerInfo(qprinter().printerName()).makeAndModel();
}

QString QtPrinter::portName() const { return m_pdfPath; }

bool QtPrinter::supportsDuplex() const
{
    if (!m_pdfPath.isEmpty())
        return false;
    return QPrinterInfo::printerInfo(qprinter().printerName()).supportedDuplexModes().size() > 1;
}

quint32 QtPrinter::supportedFields() const
{
    return kCommonFields | (supportsDuplex() ? field::Duplex : 0);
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
    return deviceModeOf(qprinter(), base);
}

void QtPrinter::setDeviceMode(const DeviceMode &mode)
{
    applyDeviceMode(qprinter(), mode, supportedFields());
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
    const QPrinterInfo info = QPrinterInfo::printerInfo(qprinter().printerName());
    for (const QPageSize &size : info.supportedPageSizes()) {
        const int code = paperCodeForSize(size.size(QPageSize::Millimeter));
        if (code > 0 && !codes.contains(code))
            codes.append(code);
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
    return m_painter.begin(&qprinter());
}

void QtPrinter::newPage()
{
    if (m_painter.isActive())
        qprinter().newPage();
}

void QtPrinter::endDoc()
{
    if (m_painter.isActive())
        m_painter.end();
}

void QtPrinter::abort()
{
    if (!m_painter.isActive())
        return;
    qprinter().abort();
    m_painter.end();
}

void QtPrinter::setNextPageSize(const QSizeF &millimetres)
{
    if (millimetres.width() <= 0 || millimetres.height() <= 0)
        return;
    const auto [size, turn] = pageForSheet(millimetres);
    qprinter().setPageSize(size);
    qprinter().setPageOrientation(turn);
}

std::shared_ptr<Printer> QtPrintSystem::standardPrinter()
{
    if (!m_standard)
        m_standard = std::make_shared<QtPrinter>();
    return m_standard;
}

std::unique_ptr<Printer> QtPrintSystem::createPrinter() { return std::make_unique<QtPrinter>(); }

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
    if (!currentSystem())
        currentSystem() = std::make_shared<QtPrintSystem>();
    return currentSystem();
}

void setPrintSystem(std::shared_ptr<PrintSystem> system)
{
    std::lock_guard lock(systemMutex());
    currentSystem() = std::move(system);
}

} // namespace platform::print
