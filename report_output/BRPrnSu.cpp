#include "report_output/BRPrnSu.h"

#include "platform/print/Printer.h"
#include "platform/print/QtPrinter.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

namespace pp = platform::print;

namespace {

// Shows the dialog modally, placed across the middle and a third down the screen.
bool runModally(QPrintDialog &dialog)
{
    dialog.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        dialog.move((area.width() - dialog.width()) / 2, (area.height() - dialog.height()) / 3);
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

TBRPrintDialog::TBRPrintDialog(pp::Printer *printer, QWidget *parent)
    : Runner(runModally)
    , m_printer(printer)
    , m_parent(parent)
{
}

void TBRPrintDialog::SetCopies(int copies)
{
    m_copies = copies;
    if (!m_printer || m_printer->printers().isEmpty())
        return;
    pp::DeviceMode mode = m_printer->deviceMode();
    mode.copies = copies;
    m_printer->setDeviceMode(mode);
}

bool TBRPrintDialog::Execute()
{
    const bool havePrinter = m_printer && !m_printer->printers().isEmpty();
    const pp::DeviceMode before = havePrinter ? m_printer->deviceMode() : pp::DeviceMode{};

    QPrinter printer(QPrinter::HighResolution);
    if (havePrinter && QPrinterInfo::availablePrinterNames().contains(m_printer->deviceName()))
        printer.setPrinterName(m_printer->deviceName());
    pp::DeviceMode start = before;
    start.fields = ~0u;
    pp::applyDeviceMode(printer, start, ~0u);
    printer.setCollateCopies(Collate != 0);
    printer.setPrintRange(PrintRange == prSelection ? QPrinter::Selection
                          : PrintRange == prPageNums ? QPrinter::PageRange
                                                     : QPrinter::AllPages);
    if (FromPage > 0 && ToPage >= FromPage)
        printer.setFromTo(FromPage, ToPage);

    QPrintDialog dialog(&printer, m_parent);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintCollateCopies
        | QAbstractPrintDialog::PrintShowPageSize;
    if ((Options & poPrintToFile) && !(Options & poDisablePrintToFile))
        options |= QAbstractPrintDialog::PrintToFile;
    if (Options & poPageNums)
        options |= QAbstractPrintDialog::PrintPageRange;
    if (Options & poSelection)
        options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    if (MinPage > 0 || MaxPage > 0)
        dialog.setMinMax(MinPage, MaxPage);

    if (OnShow)
        OnShow();
    const bool confirmed = Runner ? Runner(dialog) : false;
    if (OnClose)
        OnClose();
    if (!confirmed)
        return false;

    pp::DeviceMode chosen = pp::deviceModeOf(printer, before);
    if (havePrinter) {
        const int index = m_printer->printers().indexOf(printer.printerName());
        if (index >= 0 && index != m_printer->printerIndex())
            m_printer->setPrinterIndex(index);
    }
    PrintToFile = !printer.outputFileName().isEmpty();
    switch (printer.printRange()) {
    case QPrinter::Selection: PrintRange = prSelection; break;
    case QPrinter::PageRange: PrintRange = prPageNums; break;
    default: PrintRange = prAllPages; break;
    }
    FromPage = printer.fromPage();
    ToPage = printer.toPage();
    // One copy from the dialog leaves the copies the printer's own settings hold.
    m_copies = printer.copyCount() == 1 ? before.copies : printer.copyCount();
    chosen.copies = m_copies;
    if (havePrinter)
        m_printer->setDeviceMode(chosen);
    DeviceFields = chosen.fields;
    PrintQuality = chosen.printQuality;
    ColorOption = chosen.color;
    OutputBin = chosen.defaultSource;
    PaperSize = chosen.paperSize;
    Paperwidth = chosen.paperWidth;
    Paperlength = chosen.paperLength;
    Orientation = qint16(chosen.orientation);
    DuplexCode = chosen.duplex;
    Duplex = chosen.duplex != pp::duplex::Simplex;
    Collate = chosen.collate;
    return true;
}
