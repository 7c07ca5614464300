/*
 * Builds and runs the engine's print dialog over one platform printer, then copies the user's
 * choices back into the TBRPrintDialog fields and the printer's device mode. Execute refreshes the
 * printer list, saves the starting printer and settings, and builds a PrintForm. PrintForm's show
 * fills the paper list and enables only what the printer's mode supports. Switching printers in
 * the combo selects that printer at once and shows the form again, carrying the choices over
 * through read. Cancel restores the saved printer and settings. BRLoadDialogTranslations
 * separately installs Qt's Turkish texts.
 */
#include "report_output/BRPrnSu.h"

#include "platform/print/PaperSizes.h"
#include "platform/print/Printer.h"
#include "platform/ui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTranslator>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pp = platform::print;

namespace
{

// The page orders of several pages on a sheet, by DeviceMode's pageorder code.
const char *const kPageOrderNames[pp::pageorder::Count] = {
    "Soldan sağa, yukarıdan aşağıya",
    "Soldan sağa, aşağıdan yukarıya",
    "Sağdan sola, yukarıdan aşağıya",
    "Sağdan sola, aşağıdan yukarıya",
    "Yukarıdan aşağıya, soldan sağa",
    "Yukarıdan aşağıya, sağdan sola",
    "Aşağıdan yukarıya, soldan sağa",
    "Aşağıdan yukarıya, sağdan sola",
};

// One paper of the list: a numbered size by its code, or a size of the printer's own
// (kUserPaperCode) in millimetres, portrait.
struct Paper {
    // The paper code; kUserPaperCode marks a size known only by its millimetres.
    int code = 0;
    QSizeF millimetres;
};

// Item data role for each paper item's size in millimetres. The code sits in Qt::UserRole, the
// role that addItem's data and currentData() use.
constexpr int kPaperSizeRole = Qt::UserRole + 1;

// Sizes within the tolerance in both directions count as one size. So a driver's 209.9 × 297.1 mm
// matches A4's 210 × 297 whenever the tolerance is at least 0.1.
bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) <= pp::kPaperToleranceMillimetres
        && std::abs(a.height() - b.height()) <= pp::kPaperToleranceMillimetres;
}

// Code and size must both match, so a custom 210 × 297 paper is not the same paper as numbered A4.
bool samePaper(const Paper &a, const Paper &b) { return a.code == b.code && sameSize(a.millimetres, b.millimetres); }

bool listed(const QList<Paper> &papers, const Paper &paper)
{
    return std::any_of(papers.begin(), papers.end(), [&](const Paper &p) { return samePaper(p, paper); });
}

// The paper a settings record names.
Paper paperOf(const pp::DeviceMode &mode)
{
    // A code the size table knows gives its table size. Any other code becomes a custom paper from
    // the record's width and length in 0.1 mm, so 2100 × 2970 becomes 210 × 297 mm.
    if (const std::optional<QSizeF> table = pp::paperSizeMillimetres(mode.paperSize))
        return {mode.paperSize, *table};
    return {pp::kUserPaperCode, QSizeF(mode.paperWidth / 10.0, mode.paperLength / 10.0)};
}

// "A4 (210 × 297 mm)"; a size of the printer's own is "Özel".
QString paperName(const Paper &paper)
{
    // Numbered papers take Qt's page size name for their millimetres. The numbers use the Turkish
    // locale, so 215.9 is written as 215,9.
    const QString name = paper.code == pp::kUserPaperCode ? QStringLiteral("Özel")
                                                          : QPageSize(paper.millimetres, QPageSize::Millimeter).name();
    const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return QStringLiteral("%1 (%2 × %3 mm)")
        .arg(name, locale.toString(paper.millimetres.width()), locale.toString(paper.millimetres.height()));
}

// The widgets of the dialog.
struct PrintForm {
    QComboBox *printerName = nullptr;
    QLabel *printerType = nullptr;
    QLabel *printerGone = nullptr;
    QRadioButton *allPages = nullptr;
    QRadioButton *pageRange = nullptr;
    QRadioButton *selection = nullptr;
    QSpinBox *from = nullptr;
    QSpinBox *to = nullptr;
    QCheckBox *printToFile = nullptr;
    QSpinBox *copies = nullptr;
    QCheckBox *collate = nullptr;
    QComboBox *paperSize = nullptr;
    QLabel *paperNote = nullptr;
    QRadioButton *portrait = nullptr;
    QRadioButton *landscape = nullptr;
    QComboBox *duplex = nullptr;
    QComboBox *pagesPerSheet = nullptr;
    QComboBox *pageOrder = nullptr;

    // Lays out the dialog's boxes. The options bits hide the page-number, selection and
    // print-to-file parts not asked for, and minPage and maxPage bound both page boxes.
    PrintForm(QDialog &dialog, int options, int minPage, int maxPage)
    {
        dialog.setWindowTitle(QStringLiteral("Yazdır"));
        auto *layout = new QVBoxLayout(&dialog);

        auto *printerBox = new QGroupBox(QStringLiteral("Yazıcı"), &dialog);
        auto *printerForm = new QFormLayout(printerBox);
        printerName = named(new QComboBox, "printerName");
        printerType = named(new QLabel, "printerType");
        printerForm->addRow(QStringLiteral("&Ad:"), printerName);
        printerForm->addRow(QStringLiteral("Tür:"), printerType);
        printerGone = named(new QLabel, "printerGone");
        printerGone->setWordWrap(true);
        printerGone->hide();
        printerForm->addRow(printerGone);
        layout->addWidget(printerBox);

        auto *rangeBox = new QGroupBox(QStringLiteral("Sayfa aralığı"), &dialog);
        auto *rangeLayout = new QVBoxLayout(rangeBox);
        allPages = named(new QRadioButton(QStringLiteral("&Tümü")), "allPages");
        allPages->setChecked(true);
        rangeLayout->addWidget(allPages);
        auto *pagesRow = new QHBoxLayout;
        pageRange = named(new QRadioButton(QStringLiteral("&Sayfalar")), "pageRange");
        from = named(new QSpinBox, "from");
        to = named(new QSpinBox, "to");
        // The bounds are clamped so the range is never empty: minPage 0 and maxPage 0 give 1 to 1,
        // and minPage 3 with maxPage 2 gives 3 to 3.
        const int low = std::max(minPage, 1);
        const int high = std::max(maxPage, low);
        for (QSpinBox *box : { from, to })
            box->setRange(low, high);
        to->setValue(high);
        pagesRow->addWidget(pageRange);
        pagesRow->addWidget(from);
        pagesRow->addWidget(new QLabel(QStringLiteral("-")));
        pagesRow->addWidget(to);
        pagesRow->addStretch();
        rangeLayout->addLayout(pagesRow);
        selection = named(new QRadioButton(QStringLiteral("S&eçim")), "selection");
        rangeLayout->addWidget(selection);
        pageRange->setVisible(options & TBRPrintDialog::poPageNums);
        from->setVisible(options & TBRPrintDialog::poPageNums);
        to->setVisible(options & TBRPrintDialog::poPageNums);
        // Item 2 of the row is the "-" label between the two boxes, the third widget added above.
        pagesRow->itemAt(2)->widget()->setVisible(options & TBRPrintDialog::poPageNums);
        selection->setVisible(options & TBRPrintDialog::poSelection);
        // With neither option the whole box hides, and the checked but hidden allPages decides the
        // range.
        rangeBox->setVisible(options & (TBRPrintDialog::poPageNums | TBRPrintDialog::poSelection));
        layout->addWidget(rangeBox);

        auto *copiesBox = new QGroupBox(QStringLiteral("Kopyalar"), &dialog);
        auto *copiesForm = new QFormLayout(copiesBox);
        copies = named(new QSpinBox, "copies");
        copies->setRange(1, 999);
        collate = named(new QCheckBox(QStringLiteral("&Harmanla")), "collate");
        copiesForm->addRow(QStringLiteral("&Kopya sayısı:"), copies);
        copiesForm->addRow(QString(), collate);
        printToFile = named(new QCheckBox(QStringLiteral("&Dosyaya yazdır")), "printToFile");
        // poDisablePrintToFile overrides poPrintToFile. Execute later counts the hidden box as
        // unchecked.
        printToFile->setVisible(
            (options & TBRPrintDialog::poPrintToFile) && !(options & TBRPrintDialog::poDisablePrintToFile));
        copiesForm->addRow(QString(), printToFile);
        layout->addWidget(copiesBox);

        auto *propertiesBox = new QGroupBox(QStringLiteral("Özellikler"), &dialog);
        propertiesBox->setObjectName(QStringLiteral("properties"));
        auto *propertiesForm = new QFormLayout(propertiesBox);
        paperSize = named(new QComboBox, "paperSize");
        propertiesForm->addRow(QStringLiteral("Kağıt &boyutu:"), paperSize);
        paperNote = named(new QLabel, "paperNote");
        paperNote->setWordWrap(true);
        paperNote->hide();
        propertiesForm->addRow(paperNote);
        auto *orientationRow = new QHBoxLayout;
        portrait = named(new QRadioButton(QStringLiteral("&Portre")), "portrait");
        landscape = named(new QRadioButton(QStringLiteral("&Yatay")), "landscape");
        auto *orientationGroup = new QButtonGroup(&dialog);
        orientationGroup->addButton(portrait);
        orientationGroup->addButton(landscape);
        orientationRow->addWidget(portrait);
        orientationRow->addWidget(landscape);
        orientationRow->addStretch();
        propertiesForm->addRow(QStringLiteral("Yön:"), orientationRow);
        duplex = named(new QComboBox, "duplex");
        duplex->addItem(QStringLiteral("Tek taraflı"), pp::duplex::Simplex);
        duplex->addItem(QStringLiteral("Çift taraflı, uzun kenardan çevir"), pp::duplex::Vertical);
        duplex->addItem(QStringLiteral("Çift taraflı, kısa kenardan çevir"), pp::duplex::Horizontal);
        propertiesForm->addRow(QStringLiteral("Çift &taraflı:"), duplex);
        pagesPerSheet = named(new QComboBox, "pagesPerSheet");
        for (int n : pp::kPagesPerSheet)
            pagesPerSheet->addItem(QString::number(n), n);
        propertiesForm->addRow(QStringLiteral("Yaprak başına sa&yfa:"), pagesPerSheet);
        pageOrder = named(new QComboBox, "pageOrder");
        for (int order = 0; order < pp::pageorder::Count; ++order)
            pageOrder->addItem(QString::fromUtf8(kPageOrderNames[order]), order);
        propertiesForm->addRow(QStringLiteral("Sayfa sırası:"), pageOrder);
        // Page order matters only with more than one page per sheet. Checking pagesPerSheet's
        // enabled state keeps the order off when the printer lacks pages per sheet.
        QObject::connect(pagesPerSheet, &QComboBox::currentIndexChanged, pageOrder, [this] {
            pageOrder->setEnabled(pagesPerSheet->isEnabled() && pagesPerSheet->currentData().toInt() > 1);
        });
        layout->addWidget(propertiesBox);

        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("İptal"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
    }

    // Sets the object name that tests look each part up by, and returns the widget so it can be
    // assigned in the same line.
    template <typename Widget> static Widget *named(Widget *widget, const char *name)
    {
        widget->setObjectName(QLatin1String(name));
        return widget;
    }

    // The papers of printer: numbered sizes by their code (a size within the printers'
    // tolerance of one is that one), the others as they are. Those the report cannot be laid
    // out on are left out; dropped says whether there were such.
    static QList<Paper> papersOf(const pp::Printer &printer, const std::function<bool(const QSizeF &)> &usable,
                                 bool &dropped)
    {
        QList<Paper> papers;
        // dropped is reset first, so it reports only on this printer.
        dropped = false;
        for (const QSizeF &mm : printer.paperSizes()) {
            // A size near a numbered paper snaps to that paper's exact table size. A code of 0 or
            // less keeps the printer's own size as a custom paper.
            const int code = pp::paperCodeForSize(mm);
            const Paper paper = code > 0 ? Paper{code, *pp::paperSizeMillimetres(code)} : Paper{pp::kUserPaperCode, mm};
            // Without a usable check every paper is kept.
            if (usable && !usable(paper.millimetres)) {
                dropped = true;
                continue;
            }
            // Two driver sizes that snap to the same numbered paper appear only once.
            if (!listed(papers, paper))
                papers.append(paper);
        }
        return papers;
    }

    // The item of the paper list showing paper; -1 when none does.
    int paperIndex(const Paper &paper) const
    {
        for (int i = 0; i < paperSize->count(); ++i) {
            // Rebuilds each item's Paper from its two data roles and compares it the same way
            // listed does. So the current paper that show puts on the list is found.
            if (samePaper({paperSize->itemData(i).toInt(), paperSize->itemData(i, kPaperSizeRole).toSizeF()}, paper))
                return i;
        }
        return -1;
    }

    // Shows the settings of printer (its papers and what it supports) with mode's values.
    void show(const pp::Printer &printer, const pp::DeviceMode &mode, const std::function<bool(const QSizeF &)> &usable)
    {
        printerType->setText(printer.driverName());
        // Clearing first lets show run again after a printer change without leaving the old
        // papers.
        paperSize->clear();
        bool dropped = false;
        QList<Paper> papers = papersOf(printer, usable, dropped);
        // The paper the report is laid out on stays on the list even where the printer does
        // not offer it: it is what is printed unless another is chosen.
        const Paper current = paperOf(mode);
        const bool offered = listed(papers, current);
        if (!offered)
            papers.prepend(current);
        for (const Paper &paper : papers) {
            paperSize->addItem(paperName(paper), paper.code);
            paperSize->setItemData(paperSize->count() - 1, paper.millimetres, kPaperSizeRole);
        }
        // The current paper is on the list by now, either offered or prepended, so the index is
        // never -1.
        paperSize->setCurrentIndex(paperIndex(current));
        // A disabled list tells read to keep the mode's paper.
        paperSize->setEnabled(mode.supports(pp::field::PaperSize));
        QStringList notes;
        if (dropped)
            notes << QStringLiteral("Yazıcının kimi kağıtları bu rapora uymadığı için listede yok.");
        // The second note needs a named device; with no device name the missing paper is not
        // mentioned.
        if (!offered && !printer.deviceName().isEmpty())
            notes << QStringLiteral("Raporun kağıdı (%1) bu yazıcının kağıtları arasında yok; başka bir kağıt "
                                    "seçilmezse raporun kağıdı kullanılır.")
                         .arg(paperName(current));
        paperNote->setText(notes.join(QLatin1Char(' ')));
        paperNote->setVisible(!notes.isEmpty());
        (mode.orientation == pp::orientation::Landscape ? landscape : portrait)->setChecked(true);
        portrait->setEnabled(mode.supports(pp::field::Orientation));
        landscape->setEnabled(mode.supports(pp::field::Orientation));
        const bool twoSided = mode.supports(pp::field::Duplex);
        // A duplex code not in the list (findData gives -1) falls back to item 0, single-sided. A
        // printer without duplex also gets item 0.
        duplex->setCurrentIndex(twoSided ? std::max(0, duplex->findData(mode.duplex)) : 0);
        duplex->setEnabled(twoSided);
        const bool numberUp = mode.supports(pp::field::NumberUp);
        pagesPerSheet->setCurrentIndex(
            numberUp ? std::max(0, pagesPerSheet->findData(mode.pagesPerSheet)) : 0);
        pagesPerSheet->setEnabled(numberUp);
        pageOrder->setCurrentIndex(std::max(0, pageOrder->findData(mode.pageOrder)));
        // This is set after pagesPerSheet, so that box's current item decides it: 2 per sheet
        // enables the order, 1 disables it.
        pageOrder->setEnabled(numberUp && pagesPerSheet->currentData().toInt() > 1);
    }

    // The choices made, onto mode; what the printer cannot take (a part not enabled)
    // keeps mode's value.
    void read(pp::DeviceMode &mode) const
    {
        const int code = paperSize->currentData().toInt();
        // Paper is written only when the list is enabled, and code, width and length are written
        // together so they agree. Sizes go back to 0.1 mm: 210 mm becomes 2100.
        if (code > 0 && paperSize->isEnabled()) {
            const QSizeF mm = paperSize->currentData(kPaperSizeRole).toSizeF();
            mode.paperSize = code;
            mode.paperWidth = int(std::lround(mm.width() * 10));
            mode.paperLength = int(std::lround(mm.height() * 10));
        }
        // The two orientation buttons are enabled and disabled together, so portrait's state
        // stands for both.
        if (portrait->isEnabled())
            mode.orientation
                = landscape->isChecked() ? pp::orientation::Landscape : pp::orientation::Portrait;
        if (duplex->isEnabled())
            mode.duplex = duplex->currentData().toInt();
        // The order goes with pages per sheet and is written even while its own box is disabled at
        // one page per sheet.
        if (pagesPerSheet->isEnabled()) {
            mode.pagesPerSheet = pagesPerSheet->currentData().toInt();
            mode.pageOrder = pageOrder->currentData().toInt();
        }
        // Copies and collate have no capability check and are always written.
        mode.copies = copies->value();
        mode.collate = collate->isChecked() ? 1 : 0;
    }
};

// Shows the dialog modally, placed across the middle and a third down the screen.
bool runModally(QDialog &dialog)
{
    // adjustSize comes first so the width and height used for placing are the laid-out ones. On a
    // 1920 × 1080 screen a 400 × 600 dialog lands at (760, 160).
    dialog.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        dialog.move((area.width() - dialog.width()) / 2, (area.height() - dialog.height()) / 3);
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// Runner starts as the real modal run. A null printer is allowed, and Execute reports it as having
// no printers.
TBRPrintDialog::TBRPrintDialog(pp::Printer *printer, QWidget *parent)
    : Runner(runModally)
    , m_printer(printer)
    , m_parent(parent)
{
}

void TBRPrintDialog::SetCopies(int copies)
{
    // The count is kept even without printers. Execute uses it when the printer shown differs from
    // the one selected at the start.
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
    // The starting printer and settings are saved so that a cancel after switching printers can
    // restore both.
    const QString startPrinter = m_printer->selectedPrinter();
    const pp::DeviceMode before = m_printer->deviceMode();

    QDialog dialog(m_parent);
    PrintForm form(dialog, Options, MinPage, MaxPage);
    // The dialog holds one button box, the one PrintForm made.
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    const QStringList printers = m_printer->printers();
    form.printerName->addItems(printers);
    // A chosen printer that is gone is not offered: the dialog says so and opens on the
    // default one. Without a default one it opens on none, and Tamam waits for a choice.
    QStringList gone;
    // An empty start name means none was chosen, so only a named printer that has vanished is
    // reported.
    if (!startPrinter.isEmpty() && !printers.contains(startPrinter)) {
        gone << QStringLiteral("Lütfen Dikkat! Seçili yazıcı “%1” artık yok.").arg(startPrinter);
        m_printer->selectPrinter(QString());
    }
    if (m_printer->deviceName().isEmpty())
        gone << QStringLiteral("Varsayılan yazıcı yok: yazıcı sunucusu bir varsayılan yazıcı bildirmiyor.");
    if (!gone.isEmpty()) {
        form.printerGone->setText(gone.join(QLatin1Char(' ')) + QStringLiteral(" Lütfen bir yazıcı seçin."));
        form.printerGone->show();
    }
    // indexOf gives -1 when the device name is empty or not listed. The combo then shows no
    // printer, and OK stays disabled until one is picked.
    form.printerName->setCurrentIndex(int(printers.indexOf(m_printer->deviceName())));
    ok->setEnabled(form.printerName->currentIndex() >= 0);

    // The dialog opens on the settings of the printer shown, with the caller's choices.
    pp::DeviceMode start = m_printer->deviceMode();
    // SetCopies put the copies on the printer selected at that time. When another printer is
    // shown, m_copies is put into its settings.
    if (m_printer->selectedPrinter() != startPrinter)
        start.copies = m_copies;
    // Only codes 1 and 2 override the printer; 0 or any other value keeps the printer's
    // orientation.
    if (Orientation == pp::orientation::Portrait || Orientation == pp::orientation::Landscape)
        start.orientation = Orientation;
    if (PaperSize > 0) {
        start.paperSize = PaperSize;
        // Custom sizes take Paperwidth and Paperlength in 0.1 mm, rounded, so 2099.6 becomes 2100.
        // Without both, a custom code keeps the printer's width and length.
        if (PaperSize == pp::kUserPaperCode && Paperwidth > 0 && Paperlength > 0) {
            start.paperWidth = int(std::lround(Paperwidth));
            start.paperLength = int(std::lround(Paperlength));
        }
    }
    // DuplexCode wins when set. Otherwise the Duplex flag picks short-edge flipping or
    // single-sided, so Duplex true with code 0 gives Horizontal.
    start.duplex = DuplexCode != 0 ? DuplexCode : Duplex ? pp::duplex::Horizontal : pp::duplex::Simplex;
    start.pagesPerSheet = PagesPerSheet;
    start.pageOrder = PageOrder;
    form.show(*m_printer, start, PaperUsable);
    // The copies box starts at 1 at least, its lowest value.
    form.copies->setValue(std::max(start.copies, 1));
    form.collate->setChecked(Collate != 0);
    form.printToFile->setChecked(PrintToFile);
    // A preset range applies only where its button is shown; otherwise All stays checked.
    if (PrintRange == prPageNums && (Options & poPageNums))
        form.pageRange->setChecked(true);
    else if (PrintRange == prSelection && (Options & poSelection))
        form.selection->setChecked(true);
    // A range that is backwards or unset is ignored. Values outside the boxes' range are clamped
    // by the spin boxes.
    if (FromPage > 0 && ToPage >= FromPage) {
        form.from->setValue(FromPage);
        form.to->setValue(ToPage);
    }
    // Another printer brings its own papers and capabilities; the choices made stay where
    // it can take them.
    QObject::connect(
        form.printerName, &QComboBox::currentTextChanged, &dialog, [this, &form, ok](const QString &name) {
            // The printer is switched at once, so the deviceMode read below is the new printer's.
            m_printer->selectPrinter(name);
            ok->setEnabled(!name.isEmpty());
            const pp::DeviceMode own = m_printer->deviceMode();
            pp::DeviceMode mode = own;
            // The choices are read onto the new printer's settings before show clears and refills
            // the lists.
            form.read(mode);
            bool dropped = false;
            const QList<Paper> papers = PrintForm::papersOf(*m_printer, PaperUsable, dropped);
            // A paper this printer lacks gives way to its own, unless the report cannot be
            // laid out on that either.
            if (!listed(papers, paperOf(mode)) && (!PaperUsable || PaperUsable(paperOf(own).millimetres))) {
                mode.paperSize = own.paperSize;
                mode.paperWidth = own.paperWidth;
                mode.paperLength = own.paperLength;
            }
            form.show(*m_printer, mode, PaperUsable);
        });

    if (OnShow)
        OnShow();
    // Without a Runner the dialog counts as cancelled.
    const bool confirmed = Runner ? Runner(dialog) : false;
    if (OnClose)
        OnClose();
    if (!confirmed) {
        // Restoring is needed only when the printer changed; before holds the starting printer's
        // settings.
        if (m_printer->selectedPrinter() != startPrinter) {
            m_printer->selectPrinter(startPrinter);
            m_printer->setDeviceMode(before);
        }
        return false;
    }

    // What the printer cannot show (two-sided printing on a PDF printer) stays the caller's.
    pp::DeviceMode chosen = m_printer->deviceMode();
    // These come from start rather than the printer because read overwrites only the fields whose
    // controls are enabled.
    chosen.duplex = start.duplex;
    chosen.pagesPerSheet = start.pagesPerSheet;
    chosen.pageOrder = start.pageOrder;
    form.read(chosen);
    m_printer->setDeviceMode(chosen);
    // A hidden print-to-file box never counts, even when it was preset as checked.
    PrintToFile = !form.printToFile->isHidden() && form.printToFile->isChecked();
    PrintRange = form.pageRange->isChecked() ? prPageNums
        : form.selection->isChecked()        ? prSelection
                                             : prAllPages;
    FromPage = form.from->value();
    ToPage = form.to->value();
    // The final settings are copied back for the caller and become the presets of the next run.
    m_copies = chosen.copies;
    DeviceFields = chosen.fields;
    PrintQuality = chosen.printQuality;
    ColorOption = chosen.color;
    OutputBin = chosen.defaultSource;
    PaperSize = chosen.paperSize;
    Paperwidth = chosen.paperWidth;
    Paperlength = chosen.paperLength;
    Orientation = qint16(chosen.orientation);
    DuplexCode = chosen.duplex;
    // Duplex is derived from the code, so Vertical and Horizontal both give true.
    Duplex = chosen.duplex != pp::duplex::Simplex;
    Collate = chosen.collate;
    PagesPerSheet = chosen.pagesPerSheet;
    PageOrder = chosen.pageOrder;
    return true;
}

bool BRLoadDialogTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    // With no application there is no owner for the translator, so nothing is installed.
    if (!app)
        return false;
    // The translator is a child of the application, which deletes it. A failed load deletes it at
    // once.
    auto *translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
