#include "report_output/BRPrnSu.h"

#include "platform/print/Printer.h"
#include "platform/print/QtPrinter.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTranslator>

namespace pp = platform::print;

namespace {

// Parts of the platform dialog whose choice never reaches the job: the reverse order, the
// list of pages and the odd/even page set. Qt shows them again whenever it updates the
// dialog, so they are hidden each time they are shown.
class UnofferedChoices : public QObject
{
public:
    explicit UnofferedChoices(QPrintDialog &dialog)
        : QObject(&dialog)
    {
        for (const char *name : {"reverse", "pagesRadioButton", "pagesLineEdit", "pageSetLabel", "pageSetCombo"}) {
            if (QWidget *w = dialog.findChild<QWidget *>(QLatin1String(name))) {
                w->installEventFilter(this);
                w->hide();
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent)
            static_cast<QWidget *>(watched)->hide();
        return false;
    }
};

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
    // The printers are read again, so that the dialog offers the queues of now; without
    // any (or without an answer from the print server) the user is told and nothing opens.
    if (m_printer)
        m_printer->refreshPrinters();
    if (!m_printer || m_printer->printers().isEmpty()) {
        const QString reason = m_printer ? m_printer->errorString() : QString();
        platform::ui::messageBox(reason.isEmpty() ? QStringLiteral("Yazıcı bulunamadı.") : reason,
                                 QStringLiteral("Yazdır"), platform::ui::MbOk | platform::ui::MbIconStop, m_parent);
        return false;
    }
    const pp::DeviceMode before = m_printer->deviceMode();

    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinterNames().contains(m_printer->deviceName()))
        printer.setPrinterName(m_printer->deviceName());
    // The dialog opens on the printer's settings with the caller's orientation and duplex.
    pp::DeviceMode start = before;
    start.fields = ~0u;
    if (Orientation == pp::orientation::Portrait || Orientation == pp::orientation::Landscape)
        start.orientation = Orientation;
    if (DuplexCode != 0)
        start.duplex = DuplexCode;
    else if (Duplex)
        start.duplex = pp::duplex::Horizontal;
    pp::applyDeviceMode(printer, start, ~0u);
    // A printer that cannot show the duplex (a PDF printer) must not lose it either.
    const QPrinter::DuplexMode shownDuplex = printer.duplex();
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
    new UnofferedChoices(dialog);

    if (OnShow)
        OnShow();
    const bool confirmed = Runner ? Runner(dialog) : false;
    if (OnClose)
        OnClose();
    if (!confirmed)
        return false;

    pp::DeviceMode chosen = pp::deviceModeOf(printer, before);
    if (printer.duplex() == shownDuplex)
        chosen.duplex = start.duplex;
    const int index = m_printer->printers().indexOf(printer.printerName());
    if (index >= 0 && index != m_printer->printerIndex())
        m_printer->setPrinterIndex(index);
    PrintToFile = !printer.outputFileName().isEmpty();
    switch (printer.printRange()) {
    case QPrinter::Selection: PrintRange = prSelection; break;
    case QPrinter::PageRange: PrintRange = prPageNums; break;
    default: PrintRange = prAllPages; break;
    }
    FromPage = printer.fromPage();
    ToPage = printer.toPage();
    // The copies chosen in the dialog count, one included: a printer whose own settings
    // hold more would otherwise never print a single copy again.
    m_copies = printer.copyCount();
    chosen.copies = m_copies;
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

bool BRLoadDialogTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
