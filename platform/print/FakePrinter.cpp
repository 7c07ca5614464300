/*
 * Implements the test printer. Every call appends to a log, and setDeviceMode records each record
 * it is handed. A job paints into one white RGB32 image per page, sized to the setup's physical
 * page: beginDoc starts the first image, newPage stores it and starts the next, and endDoc moves
 * the job's images into the finished pages unless a failure was armed. FakePrintSystem builds
 * every printer from one setup and creates the standard printer on its first request.
 */
#include "platform/print/FakePrinter.h"

#include "platform/print/PaperSizes.h"

namespace platform::print {

// m_mode is declared after m_setup, so its initialiser reads the moved-in setup rather than the
// moved-from argument.
FakePrinter::FakePrinter(Setup setup)
    : m_setup(std::move(setup))
    , m_mode(m_setup.mode)
{
}

FakePrinter::~FakePrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool FakePrinter::selectPrinter(const QString &name)
{
    m_log.append(QStringLiteral("selectPrinter ") + name);
    m_selected = name;
    // The name is kept even when it is unknown, so beginDoc later fails naming it; an empty name
    // always counts as found.
    return name.isEmpty() || m_setup.printers.contains(name);
}

QString FakePrinter::deviceName() const
{
    if (!m_selected.isEmpty())
        return m_selected;
    // With no selection the first configured printer stands in for the default; an empty list
    // gives an empty name.
    return m_setup.printers.value(0);
}

QList<QSizeF> FakePrinter::paperSizes() const
{
    QList<QSizeF> sizes;
    // Codes without a numbered size, such as 256, add nothing.
    for (int code : m_setup.paperCodes) {
        if (const auto mm = paperSizeMillimetres(code))
            sizes.append(*mm);
    }
    return sizes;
}

void FakePrinter::setDeviceMode(const DeviceMode &mode)
{
    m_log.append(QStringLiteral("setDeviceMode"));
    m_handed.append(mode);
    // The caller's record is taken whole, then the setup's mask is put back, so supports() keeps
    // answering for this printer.
    const quint32 fields = m_mode.fields;
    m_mode = mode;
    m_mode.fields = fields;
}

void FakePrinter::resetDeviceMode()
{
    m_log.append(QStringLiteral("resetDeviceMode"));
    m_mode = m_setup.mode;
}

void FakePrinter::startImage()
{
    m_image = QImage(m_setup.physicalPageSize, QImage::Format_RGB32);
    m_image.fill(Qt::white);
    // 96 dpi / 0.0254 m is 3779.53, and adding 0.5 before truncating gives 3780 dots per metre.
    m_image.setDotsPerMeterX(int(m_setup.resolution.width() / 0.0254 + 0.5));
    m_image.setDotsPerMeterY(int(m_setup.resolution.height() / 0.0254 + 0.5));
    m_painter.begin(&m_image);
    // Shifting by the negative offset puts the painter's origin at the printable area's corner, as
    // Printer::painter promises.
    m_painter.translate(-m_setup.physicalOffset);
}

bool FakePrinter::beginDoc()
{
    m_log.append(QStringLiteral("beginDoc ") + m_title);
    if (!m_selected.isEmpty() && !m_setup.printers.contains(m_selected)) {
        m_error = QStringLiteral("“%1” yazıcısı artık yok.").arg(m_selected);
        return false;
    }
    // An armed failure is spent by one call, and a job already painting also refuses a second
    // beginDoc.
    if (m_failBegin || m_painter.isActive()) {
        m_failBegin = false;
        return false;
    }
    m_job.clear();
    startImage();
    return true;
}

void FakePrinter::newPage()
{
    m_log.append(QStringLiteral("newPage"));
    if (!m_painter.isActive())
        return;
    m_painter.end();
    m_job.append(m_image);
    startImage();
}

bool FakePrinter::endDoc()
{
    m_log.append(QStringLiteral("endDoc"));
    if (!m_painter.isActive())
        return true;
    m_painter.end();
    m_job.append(m_image);
    // An armed loss drops every page of this job and disarms itself; the painter has already
    // ended, so printing() answers false afterwards.
    if (!m_loseReason.isEmpty()) {
        m_error = QStringLiteral("“%1” yazıcısı işi almadı, rapor yazdırılmadı: %2").arg(deviceName(), m_loseReason);
        m_loseReason.clear();
        m_job.clear();
        return false;
    }
    m_error.clear();
    m_pages.append(m_job);
    m_job.clear();
    return true;
}

void FakePrinter::abort()
{
    m_log.append(QStringLiteral("abort"));
    if (m_painter.isActive())
        m_painter.end();
    m_job.clear();
}

void FakePrinter::setNextPageSize(const QSizeF &millimetres)
{
    m_log.append(QStringLiteral("setNextPageSize %1x%2").arg(millimetres.width()).arg(millimetres.height()));
}

std::shared_ptr<Printer> FakePrintSystem::standardPrinter() { return standardFake(); }

std::shared_ptr<FakePrinter> FakePrintSystem::standardFake()
{
    if (!m_standard)
        m_standard = std::make_shared<FakePrinter>(m_setup);
    return m_standard;
}

std::unique_ptr<Printer> FakePrintSystem::createPrinter() { return std::make_unique<FakePrinter>(m_setup); }

} // namespace platform::print
