/*
 * Tests for TBRPrintDialog run against a FakePrinter made by fakeSetup. Instead of a modal run,
 * each test sets the dialog's Runner, which receives the built QDialog, finds its child widgets by
 * object name, changes some of them and presses a standard button in place of the user. Before
 * Execute a test sets the dialog's public fields, such as Options, page bounds, orientation and
 * duplex. Afterwards it checks Execute's answer, the fields read back and what the fake printer
 * recorded: the device modes handed to it, its log and its selected printer name. Cancelled runs
 * must hand the printer nothing.
 */
#include "WidgetTestApp.h"

#include "platform/print/FakePrinter.h"
#include "platform/ui/ScriptedDialogs.h"
#include "report_output/BRPrnSu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace pp = platform::print;

namespace
{

// Every test's printer starts from this setup: two listed printers, the first being the one the
// dialog opens on, a device mode with copies, bin and paper preset, and two paper codes, which the
// paper combo is expected to list.
pp::FakePrinter::Setup fakeSetup()
{
    pp::FakePrinter::Setup setup;
    setup.printers = { QStringLiteral("Muhasebe"), QStringLiteral("Depo") };
    // The field mask says which settings the driver takes. Duplex and NumberUp are left out, so
    // tests OR them in to make a printer that offers two-sided printing or pages per sheet, and
    // the plain printer serves as the one that does not.
    setup.mode.fields = pp::field::Orientation | pp::field::PaperSize | pp::field::Copies
        | pp::field::DefaultSource | pp::field::Collate;
    // Three copies are what the copies spin box must show on opening. Bin 2 must come back as
    // OutputBin because the dialog offers no bin to change.
    setup.mode.copies = 3;
    setup.mode.defaultSource = 2;
    setup.mode.paperSize = 11;
    setup.paperCodes = { 9, 11 };
    return setup;
}

// A missing widget records a non-fatal failure carrying its object name, so the report says which
// part was not found; the lookup's result is returned either way.
template <typename Widget> Widget *part(QDialog &dialog, const char *name)
{
    auto *widget = dialog.findChild<Widget *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Presses one of the dialog's buttons, as the user does; the answer the dialog then gives.
bool press(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    // The dialog's result is read right after the synchronous click, so a Runner can return it as
    // the answer Execute passes on.
    QPushButton *button = dialog.findChild<QDialogButtonBox *>()->button(which);
    QTest::mouseClick(button, Qt::LeftButton);
    return dialog.result() == QDialog::Accepted;
}

// Clicks a check or radio button on its box (a button stretched across a form row takes
// clicks only on its box and text).
void click(QDialog &dialog, const char *name)
{
    QAbstractButton *button = part<QAbstractButton>(dialog, name);
    // Six pixels in and half the height down lands on the indicator at the button's left end.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class PrintDialogTest : public ::testing::Test
{
protected:
    // A widget application must exist before any dialog is built. Gtest makes a new fixture for
    // each test, so each test starts with an unused FakePrinter.
    void SetUp() override { ensureWidgetApp(); }
    pp::FakePrinter m_printer { fakeSetup() };
};

} // namespace

TEST_F(PrintDialogTest, OptionsDecideWhatTheDialogOffers)
{
    struct Case {
        const char *name;
        int options;
        bool toFile, pageRange, selection;
    };
    // Expected visibility for each option set: the file box needs poPrintToFile and is hidden
    // again by poDisablePrintToFile, the page range and its from box need poPageNums, and the
    // selection choice needs poSelection.
    const Case cases[] = {
        { "no options", 0, false, false, false },
        { "page numbers", TBRPrintDialog::poPageNums, false, true, false },
        { "selection and file", TBRPrintDialog::poSelection | TBRPrintDialog::poPrintToFile, true, false,
            true },
        { "file disabled", TBRPrintDialog::poPrintToFile | TBRPrintDialog::poDisablePrintToFile, false, false,
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRPrintDialog dialog(&m_printer);
        dialog.Options = c.options;
        bool asked = false;
        dialog.Runner = [&](QDialog &d) {
            asked = true;
            // isVisible reports false for children of a dialog that was never shown, so the dialog
            // is shown before the checks.
            d.show();
            EXPECT_EQ(part<QWidget>(d, "printToFile")->isVisible(), c.toFile);
            EXPECT_EQ(part<QWidget>(d, "pageRange")->isVisible(), c.pageRange);
            EXPECT_EQ(part<QWidget>(d, "from")->isVisible(), c.pageRange);
            EXPECT_EQ(part<QWidget>(d, "selection")->isVisible(), c.selection);
            return press(d, QDialogButtonBox::Cancel);
        };
        EXPECT_FALSE(dialog.Execute());
        EXPECT_TRUE(asked);
    }
    // After four cancelled runs against the shared printer, not one device mode has been handed
    // over.
    EXPECT_TRUE(m_printer.handedModes().isEmpty()); // cancelled: the printer is left alone
}

TEST_F(PrintDialogTest, ConfirmedChoicesComeBack)
{
    TBRPrintDialog dialog(&m_printer);
    dialog.Options = TBRPrintDialog::poPageNums;
    // Page bounds 1 to 5 hold the range chosen later, from 2 to 3.
    dialog.MinPage = 1;
    dialog.MaxPage = 5;
    dialog.Runner = [](QDialog &d) {
        d.show();
        EXPECT_EQ(part<QSpinBox>(d, "copies")->value(), 3); // preset from the printer's settings
        EXPECT_EQ(part<QComboBox>(d, "paperSize")->currentData().toInt(), 11);
        EXPECT_EQ(part<QComboBox>(d, "paperSize")->count(), 2); // the printer's papers
        // The page-range button is chosen so that PrintRange comes back as prPageNums, with the
        // from and to values set below.
        click(d, "pageRange");
        part<QSpinBox>(d, "from")->setValue(2);
        part<QSpinBox>(d, "to")->setValue(3);
        click(d, "landscape");
        part<QSpinBox>(d, "copies")->setValue(2);
        click(d, "collate");
        return press(d, QDialogButtonBox::Ok);
    };
    // ASSERT stops here on a cancelled run, so the field checks below only read a confirmed
    // dialog.
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.PrintRange, TBRPrintDialog::prPageNums);
    EXPECT_EQ(dialog.FromPage, 2);
    EXPECT_EQ(dialog.ToPage, 3);
    EXPECT_EQ(dialog.Copies(), 2);
    EXPECT_EQ(dialog.Orientation, pp::orientation::Landscape);
    EXPECT_EQ(dialog.Collate, 1);
    EXPECT_EQ(dialog.PaperSize, 11); // A5 stays
    EXPECT_EQ(dialog.Paperwidth, 1480);
    EXPECT_EQ(dialog.OutputBin, 2); // the bin the dialog does not offer stays the printer's
    EXPECT_FALSE(dialog.Duplex);
    EXPECT_FALSE(dialog.PrintToFile);
    // One confirmed Execute hands the printer exactly one device mode, carrying the copies and
    // orientation chosen in the dialog.
    ASSERT_EQ(m_printer.handedModes().size(), 1);
    EXPECT_EQ(m_printer.handedModes().first().copies, 2);
    EXPECT_EQ(m_printer.handedModes().first().orientation, pp::orientation::Landscape);
}

// After two copies, one copy chosen in the dialog is one copy: the printer's own count
// must not come back.
TEST_F(PrintDialogTest, CopiesGoBackToOne)
{
    // Order matters. The second run starts with the printer already holding two copies from the
    // first, and choosing one copy must still give one back.
    for (int copies : { 2, 1 }) {
        SCOPED_TRACE(copies);
        TBRPrintDialog dialog(&m_printer);
        dialog.Runner = [copies](QDialog &d) {
            part<QSpinBox>(d, "copies")->setValue(copies);
            return press(d, QDialogButtonBox::Ok);
        };
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Copies(), copies);
        EXPECT_EQ(m_printer.handedModes().last().copies, copies);
    }

    // SetCopies is checked without Execute, straight in the printer's device mode.
    TBRPrintDialog dialog(&m_printer);
    dialog.SetCopies(5);
    EXPECT_EQ(m_printer.deviceMode().copies, 5);
}

// The dialog opens on the caller's orientation and duplex; a printer without two-sided
// printing does not offer it and does not lose the caller's choice either.
TEST_F(PrintDialogTest, OpensOnTheCallersOrientationAndDuplex)
{
    // A printer like the fixture's but with the Duplex field set, so it offers two-sided printing.
    pp::FakePrinter::Setup setup = fakeSetup();
    setup.mode.fields |= pp::field::Duplex;
    pp::FakePrinter twoSided(setup);
    struct Case {
        const char *name;
        pp::FakePrinter *printer;
        qint16 orientation;
        bool duplex;
        int duplexCode;
        const char *shown;
        bool duplexOffered;
        int duplexBack;
    };
    // Through the cases: Duplex false gives Simplex back; Duplex true with code 0 gives
    // Horizontal; an explicit Vertical code stays Vertical; the printer without the Duplex field
    // disables the combo yet still hands Vertical back.
    const Case cases[] = {
        { "landscape, one-sided", &twoSided, pp::orientation::Landscape, false, 0, "landscape", true,
            pp::duplex::Simplex },
        { "portrait, two-sided", &twoSided, pp::orientation::Portrait, true, 0, "portrait", true,
            pp::duplex::Horizontal },
        { "long-edge code", &twoSided, pp::orientation::Portrait, true, pp::duplex::Vertical, "portrait",
            true, pp::duplex::Vertical },
        { "no two-sided printing", &m_printer, pp::orientation::Portrait, true, pp::duplex::Vertical,
            "portrait", false, pp::duplex::Vertical },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRPrintDialog dialog(c.printer);
        dialog.Orientation = c.orientation;
        dialog.Duplex = c.duplex;
        dialog.DuplexCode = c.duplexCode;
        dialog.Runner = [&](QDialog &d) {
            // c.shown is the object name of the orientation button expected to be checked on
            // opening.
            EXPECT_TRUE(part<QRadioButton>(d, c.shown)->isChecked());
            const QComboBox *duplex = part<QComboBox>(d, "duplex");
            EXPECT_EQ(duplex->isEnabled(), c.duplexOffered);
            // A disabled combo's value is not checked here; the case's duplexBack is still
            // expected in DuplexCode and in the handed mode.
            if (c.duplexOffered) {
                EXPECT_EQ(duplex->currentData().toInt(), c.duplexBack);
            }
            return press(d, QDialogButtonBox::Ok);
        };
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Orientation, c.orientation);
        EXPECT_EQ(dialog.Duplex, c.duplex);
        EXPECT_EQ(dialog.DuplexCode, c.duplexBack);
        EXPECT_EQ(c.printer->handedModes().last().duplex, c.duplexBack);
    }
}

// Pages per sheet and their order are offered by a printer that takes them, and come back
// with the settings handed to it; a printer that does not take them does not offer them.
TEST_F(PrintDialogTest, PagesPerSheetOnlyWhereThePrinterTakesThem)
{
    pp::FakePrinter::Setup setup = fakeSetup();
    // Adding NumberUp to the mask gives a printer that takes pages per sheet; m_printer stays the
    // one without.
    setup.mode.fields |= pp::field::NumberUp;
    pp::FakePrinter numberUp(setup);
    {
        TBRPrintDialog dialog(&numberUp);
        dialog.Runner = [](QDialog &d) {
            QComboBox *perSheet = part<QComboBox>(d, "pagesPerSheet");
            QComboBox *order = part<QComboBox>(d, "pageOrder");
            EXPECT_TRUE(perSheet->isEnabled());
            EXPECT_FALSE(order->isEnabled()); // one page a sheet has no order
            // Choosing 4 pages per sheet by its item data is what enables the order combo checked
            // next.
            perSheet->setCurrentIndex(perSheet->findData(4));
            EXPECT_TRUE(order->isEnabled());
            order->setCurrentIndex(order->findData(pp::pageorder::TopBottomLeftRight));
            return press(d, QDialogButtonBox::Ok);
        };
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.PagesPerSheet, 4);
        EXPECT_EQ(dialog.PageOrder, pp::pageorder::TopBottomLeftRight);
        EXPECT_EQ(numberUp.handedModes().last().pagesPerSheet, 4);
        EXPECT_EQ(numberUp.handedModes().last().pageOrder, pp::pageorder::TopBottomLeftRight);
    }
    TBRPrintDialog dialog(&m_printer);
    dialog.Runner = [](QDialog &d) {
        EXPECT_FALSE(part<QComboBox>(d, "pagesPerSheet")->isEnabled());
        EXPECT_FALSE(part<QComboBox>(d, "pageOrder")->isEnabled());
        return press(d, QDialogButtonBox::Ok);
    };
    ASSERT_TRUE(dialog.Execute());
    // With both combos disabled, PagesPerSheet comes back as 1.
    EXPECT_EQ(dialog.PagesPerSheet, 1);
}

// The printer is chosen by name; a cancelled dialog leaves the printer chosen before.
TEST_F(PrintDialogTest, ThePrinterIsChosenByName)
{
    // The cancelled run comes first. The confirmed run then shows that the switch to "Depo" is
    // stored only on Ok, with the same fake printer reused for both runs.
    for (const bool confirm : { false, true }) {
        SCOPED_TRACE(confirm);
        TBRPrintDialog dialog(&m_printer);
        dialog.Runner = [confirm](QDialog &d) {
            QComboBox *name = part<QComboBox>(d, "printerName");
            EXPECT_EQ(name->currentText(), QStringLiteral("Muhasebe"));
            name->setCurrentIndex(name->findText(QStringLiteral("Depo")));
            EXPECT_EQ(part<QLabel>(d, "printerType")->text(), QStringLiteral("fake-driver"));
            return press(d, confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        };
        EXPECT_EQ(dialog.Execute(), confirm);
        EXPECT_EQ(m_printer.deviceName(), confirm ? QStringLiteral("Depo") : QStringLiteral("Muhasebe"));
        // An empty name clears the selection, so the next run opens on the default printer again.
        m_printer.selectPrinter(QString());
    }
}

// A chosen printer that is no longer listed is not offered: the dialog says so and opens on
// the default printer.
TEST_F(PrintDialogTest, AChosenPrinterThatIsGoneIsNamed)
{
    // "Kasa" is not among the fake printer's names, so it stands for a chosen printer that has
    // gone.
    m_printer.selectPrinter(QStringLiteral("Kasa"));
    TBRPrintDialog dialog(&m_printer);
    dialog.Runner = [](QDialog &d) {
        // isVisibleTo checks against the dialog itself, which this Runner never shows.
        EXPECT_TRUE(part<QLabel>(d, "printerGone")->isVisibleTo(&d));
        EXPECT_TRUE(part<QLabel>(d, "printerGone")->text().contains(QStringLiteral("“Kasa” artık yok")));
        EXPECT_EQ(part<QComboBox>(d, "printerName")->currentText(), QStringLiteral("Muhasebe"));
        return press(d, QDialogButtonBox::Ok);
    };
    ASSERT_TRUE(dialog.Execute());
    // Confirming stores the printer the dialog fell back to, in place of the gone name.
    EXPECT_EQ(m_printer.deviceName(), QStringLiteral("Muhasebe"));
}

TEST_F(PrintDialogTest, ReadsThePrintersAgainAndSaysWhenThereAreNone)
{
    // While scoped lives, message boxes go to ScriptedDialogs, which records each message in
    // answers instead of showing it.
    platform::ui::ScriptedDialogs answers;
    platform::ui::ScopedDialogService scoped(answers);
    bool asked = false;
    {
        TBRPrintDialog dialog(&m_printer);
        // The comma expression marks the Runner as asked and returns false, a cancel.
        dialog.Runner = [&](QDialog &) { return asked = true, false; };
        EXPECT_FALSE(dialog.Execute());
    }
    EXPECT_TRUE(asked);
    // Execute rereads the printer list before anything else it asks of the printer, and with
    // printers present it reports no message.
    EXPECT_EQ(m_printer.log().first(), QStringLiteral("refreshPrinters"));
    EXPECT_TRUE(answers.messages.empty());

    pp::FakePrinter::Setup none = fakeSetup();
    none.printers.clear();
    // With no printers, Execute answers false without running the Runner and reports exactly one
    // message, whose text is checked.
    pp::FakePrinter noPrinters(none);
    asked = false;
    TBRPrintDialog dialog(&noPrinters);
    dialog.Runner = [&](QDialog &) { return asked = true, true; };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(asked);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, QStringLiteral("Yazıcı bulunamadı."));
}

TEST_F(PrintDialogTest, StandardDialogsSpeakTurkish)
{
    // The loaded translations are checked through Qt's own contexts, the ones Qt's standard
    // dialogs and theme buttons look their texts up in.
    ASSERT_TRUE(BRLoadDialogTranslations());
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Yazdır"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("İptal"));
}
