/*
 * Maps the report engine's paper-size and bin enums to platform codes and keeps TPrinterSettings
 * in step with a platform printer's settings record. ReadSettings pulls the record, resolution,
 * offsets and paper list into plain fields. The setters change those fields but refuse values for
 * features the record marks unsupported. ApplySettings fetches the record again, lays the fields
 * over it and writes it back. getDeviceMode must succeed before either direction runs, and the
 * OnGetSettings/OnApplySettings hooks can take over at that point.
 */
#include "report/BRPrinterSettings.h"

#include "platform/print/PaperSizes.h"
#include "platform/print/Printer.h"

#include <algorithm>
#include <cmath>

namespace pp = platform::print;

namespace {

// Indexed by TBRBin. First and Upper share a code, as do Cassette and Last, so reading a code back
// yields the earlier bin of each pair.
constexpr std::array<int, kBRBinCount> kBinCodes{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};

int roundHalfEven(double value) { return int(std::nearbyint(value)); }

// Pixels at dpi to 0.1 mm; 0 for a device that reports no resolution.
int pixelsToTenths(int pixels, int dpi)
{
    // Inches times 254; e.g. 600 pixels at 300 dpi is 2 inches, giving 508.
    return dpi > 0 ? roundHalfEven(double(pixels) / dpi * 254.0) : 0;
}

} // namespace

int BRPaperCode(TBRPaperSize size)
{
    // Every other size's code is its enum index, so Default yields 0.
    return size == TBRPaperSize::Custom ? pp::kUserPaperCode : int(size);
}

int BRBinCode(TBRBin bin) { return kBinCodes[std::size_t(bin)]; }

QSizeF BRPaperMillimetres(TBRPaperSize size)
{
    return pp::paperSizeMillimetres(int(size)).value_or(QSizeF());
}

void TPrinterSettings::SetPrinter(pp::Printer *printer)
{
    m_printer = printer;
    // Until the next successful read, Supports accepts every field, so the setters are not
    // filtered by an earlier printer's record.
    m_haveMode = false;
    if (m_printer && !m_printer->printers().isEmpty())
        ReadSettings();
}

void TPrinterSettings::ResetDeviceMode(pp::Printer &printer) { printer.resetDeviceMode(); }

bool TPrinterSettings::getDeviceMode()
{
    if (!m_printer || m_printer->printers().isEmpty())
        return false;
    m_device = m_printer->deviceName();
    m_driver = m_printer->driverName().left(63);
    m_port = m_printer->portName();
    m_devMode = m_printer->deviceMode();
    m_haveMode = true;
    return true;
}

bool TPrinterSettings::Supports(quint32 flag) const
{
    return !m_haveMode || m_devMode.supports(flag);
}

void TPrinterSettings::ReadSettings()
{
    if (!getDeviceMode())
        return;
    // A hook that sets skip keeps every field as it was before this call, even though the record
    // itself was refreshed.
    bool skip = false;
    if (OnGetSettings)
        OnGetSettings(*this, skip, m_devMode);
    if (skip)
        return;

    const QSize dpi = m_printer->resolution();
    m_xdpi = dpi.width();
    m_ydpi = dpi.height();
    m_copies = Supports(pp::field::Copies) ? m_devMode.copies : 1;
    m_outputBin = TBRBin::First;
    // The first table entry with the record's source code wins; an unknown code leaves First.
    if (Supports(pp::field::DefaultSource)) {
        for (int i = 0; i < kBRBinCount; ++i) {
            if (kBinCodes[std::size_t(i)] == m_devMode.defaultSource) {
                m_outputBin = TBRBin(i);
                break;
            }
        }
    }
    // When duplex is unsupported, both duplex fields keep their previous values.
    if (Supports(pp::field::Duplex)) {
        m_duplex = m_devMode.duplex != pp::duplex::Simplex;
        m_extendedDuplex = m_devMode.duplex;
    }
    const QPoint offset = m_printer->physicalOffset();
    m_topOffset = pixelsToTenths(offset.y(), m_ydpi);
    m_leftOffset = pixelsToTenths(offset.x(), m_xdpi);
    m_paperSize = TBRPaperSize::Default;
    if (Supports(pp::field::PaperSize)) {
        for (int i = 0; i < kBRPaperSizeCount; ++i) {
            if (BRPaperCode(TBRPaperSize(i)) == m_devMode.paperSize) {
                m_paperSize = TBRPaperSize(i);
                break;
            }
        }
    }
    const QSize sheet = m_printer->physicalPageSize();
    m_paperWidth = pixelsToTenths(sheet.width(), m_xdpi);
    m_paperLength = pixelsToTenths(sheet.height(), m_ydpi);
    // Only codes inside the platform's numbered range mark a size; any other listed code is
    // ignored.
    m_supported.fill(false);
    for (int code : m_printer->paperCodes()) {
        if (code >= pp::kFirstPaperCode && code <= pp::kLastPaperCode)
            m_supported[std::size_t(code)] = true;
    }
    // Custom is marked as offered whatever the printer lists.
    m_supported[std::size_t(TBRPaperSize::Custom)] = true;
    m_printQuality = m_devMode.printQuality;
    m_collate = m_devMode.collate;
    m_colorOption = m_devMode.color;
    if (Supports(pp::field::NumberUp)) {
        m_pagesPerSheet = m_devMode.pagesPerSheet;
        m_pageOrder = m_devMode.pageOrder;
    }
}

void TPrinterSettings::ApplySettings()
{
    // The record is fetched fresh from the printer, so any field not overwritten below keeps the
    // printer's current value.
    if (!getDeviceMode())
        return;
    pp::DeviceMode &dm = m_devMode;
    // Width and length are always sent: from the table for a tabled size, and from the custom
    // values otherwise.
    dm.fields |= pp::field::PaperLength | pp::field::PaperWidth;
    dm.paperLength = PaperLength();
    dm.paperWidth = PaperWidth();
    // With Default, the printer's own size code is left as it is.
    if (Supports(pp::field::PaperSize) && m_paperSize != TBRPaperSize::Default) {
        dm.fields |= pp::field::PaperSize;
        dm.paperSize = m_useCustomPaperCode ? m_customPaperCode : BRPaperCode(m_paperSize);
    }
    dm.fields |= pp::field::Copies;
    dm.copies = m_copies;
    dm.fields |= pp::field::Duplex;
    // A nonzero extended duplex code wins over the plain flag, which maps to horizontal or
    // simplex.
    dm.duplex = m_extendedDuplex != 0 ? m_extendedDuplex
                                      : (m_duplex ? pp::duplex::Horizontal : pp::duplex::Simplex);
    dm.fields |= pp::field::DefaultSource;
    dm.defaultSource = m_useCustomBinCode ? m_customBinCode : BRBinCode(m_outputBin);
    dm.fields |= pp::field::Orientation;
    // Any orientation value other than 1 is sent as portrait.
    dm.orientation = m_orientation == 1 ? pp::orientation::Landscape : pp::orientation::Portrait;
    dm.collate = m_collate;
    if (Supports(pp::field::NumberUp)) {
        dm.fields |= pp::field::NumberUp;
        dm.pagesPerSheet = m_pagesPerSheet;
        dm.pageOrder = m_pageOrder;
    }
    bool skip = false;
    if (OnApplySettings)
        OnApplySettings(*this, skip, dm);
    // The hook may edit dm before it is written or, by setting skip, stop the write.
    if (!skip)
        m_printer->setDeviceMode(dm);
}

void TPrinterSettings::SetCopies(int value)
{
    if (Supports(pp::field::Copies))
        m_copies = value;
}

void TPrinterSettings::SetDuplex(bool value)
{
    if (Supports(pp::field::Duplex))
        m_duplex = value;
}

void TPrinterSettings::SetPagesPerSheet(int value)
{
    // Values not listed in pp::kPagesPerSheet are ignored, as is any value when the record lacks
    // NumberUp.
    if (Supports(pp::field::NumberUp)
        && std::find(std::begin(pp::kPagesPerSheet), std::end(pp::kPagesPerSheet), value) != std::end(pp::kPagesPerSheet))
        m_pagesPerSheet = value;
}

void TPrinterSettings::SetPageOrder(int value)
{
    if (Supports(pp::field::NumberUp) && value >= 0 && value < pp::pageorder::Count)
        m_pageOrder = value;
}

void TPrinterSettings::SetOrientation(int value)
{
    if (Supports(pp::field::Orientation))
        m_orientation = value;
}

void TPrinterSettings::SetOutputBin(TBRBin value)
{
    if (Supports(pp::field::DefaultSource))
        m_outputBin = value;
}

bool TPrinterSettings::Supported(TBRPaperSize size) const
{
    const int index = int(size);
    // Index 0, Default, is never reported as supported; SetPaperSize admits it separately.
    if (index < 1 || index >= kBRPaperSizeCount)
        return false;
    return !m_haveMode || m_supported[std::size_t(index)];
}

void TPrinterSettings::SetPaperSize(TBRPaperSize value)
{
    if (value == TBRPaperSize::Default || Supported(value))
        m_paperSize = value;
}

int TPrinterSettings::PaperWidth() const
{
    const TBRPaperSize size = m_paperSize;
    if (size == TBRPaperSize::Default || size == TBRPaperSize::Custom)
        return m_paperWidth;
    // Tabled sizes are millimetres times ten, e.g. 210.0 mm becomes 2100. An untabled size gives
    // an empty QSizeF and so 0.
    return roundHalfEven(BRPaperMillimetres(size).width() * 10.0);
}

int TPrinterSettings::PaperLength() const
{
    const TBRPaperSize size = m_paperSize;
    if (size == TBRPaperSize::Default || size == TBRPaperSize::Custom)
        return m_paperLength;
    return roundHalfEven(BRPaperMillimetres(size).height() * 10.0);
}
