#include "WidgetTestApp.h"

#include "platform/print/FakePrinter.h"
#include "platform/ui/ScriptedDialogs.h"
#include "report_output/BRPrnSu.h"

#include <QAbstractButton>
#include <QPrintDialog>
#include <QPrinter>

#include <gtest/gtest.h>

namespace pp = platform::print;

namespace {

pp::FakePrinter::Setup fakeSetup()
{
    pp::FakePrinter::Setup setup;
    setup.printers = {QStringLiteral("Muhasebe"), QStringLiteral("Depo")};
    setup.mode.fields = pp::field::Orientation | pp::field::PaperSize | pp::field::Copies
        | pp::field::DefaultSource | pp::field::Collate;
    setup.mode.copies = 3;
    setup.mode.defaultSource = 2;
    setup.mode.paperSize = 11;
    return setup;
}

class PrintDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureWidgetApp(); }
    pp::FakePrinter m_printer{fakeSetup()};
};

} // namespace

TEST_F(PrintDialogTest, OptionsDecideWhatTheDialogOffers)
{
    struct Case {
        const char *name;
        int options;
        bool toFile, pageRange, selection;
    };
    const Case cases[] = {
        {"no options", 0, false, false, false},
        {"page numbers", TBRPrintDialog::poPageNums, false, true, false},
        {"selection and file", TBRPrintDialog::poSelection | TBRPrintDialog::poPrintToFile, true, false, true},
        {"file disabled", TBRPrintDialog::poPrintToFile | TBRPrintDialog::poDisablePrintToFile, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRPrintDialog dialog(&m_printer);
        dialog.Options = c.options;
        bool asked = false;
        dialog.Runner = [&](QPrintDialog &d) {
            asked = true;
            EXPECT_EQ(d.testOption(QAbstractPrintDialog::PrintToFile), c.toFile);
            EXPECT_EQ(d.testOption(QAbstractPrintDialog::PrintPageRange), c.pageRange);
            EXPECT_EQ(d.testOption(QAbstractPrintDialog::PrintSelection), c.selection);
            return false;
        };
        EXPECT_FALSE(dialog.Execute());
        EXPECT_TRUE(asked);
    }
    EXPECT_TRUE(m_printer.handedModes().isEmpty()); // cancelled: the printer is left alone
}

TEST_F(PrintDialogTest, ConfirmedChoicesComeBack)
{
    TBRPrintDialog dialog(&m_printer);
    dialog.Options = TBRPrintDialog::poPageNums;
    dialog.MinPage = 1;
    dialog.MaxPage = 5;
    dialog.Runner = [](QPrintDialog &d) {
        QPrinter *p = d.printer();
        EXPECT_EQ(p->copyCount(), 3); // preset from the printer's settings
        p->setPrintRange(QPrinter::PageRange);
        p->setFromTo(2, 3);
        p->setPageOrientation(QPageLayout::Landscape);
        p->setCopyCount(2);
        p->setCollateCopies(true);
        return true;
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.PrintRange, TBRPrintDialog::prPageNums);
    EXPECT_EQ(dialog.FromPage, 2);
    EXPECT_EQ(dialog.ToPage, 3);
    EXPECT_EQ(dialog.Copies(), 2);
    EXPECT_EQ(dialog.Orientation, pp::orientation::Landscape);
    EXPECT_EQ(dialog.Collate, 1);
    EXPECT_EQ(dialog.PaperSize, 11); // A5 stays
    EXPECT_EQ(dialog.Paperwidth, 1480);
    EXPECT_EQ(dialog.OutputBin, 2);  // the bin Qt cannot show stays the printer's
    EXPECT_FALSE(dialog.Duplex);
    EXPECT_FALSE(dialog.PrintToFile);
    ASSERT_EQ(m_printer.handedModes().size(), 1);
    EXPECT_EQ(m_printer.handedModes().first().copies, 2);
    EXPECT_EQ(m_printer.handedModes().first().orientation, pp::orientation::Landscape);
}

// After two copies, one copy chosen in the dialog is one copy: the printer's own count
// must not come back.
TEST_F(PrintDialogTest, CopiesGoBackToOne)
{
    for (int copies : {2, 1}) {
        SCOPED_TRACE(copies);
        TBRPrintDialog dialog(&m_printer);
        dialog.Runner = [copies](QPrintDialog &d) {
            d.printer()->setCopyCount(copies);
            return true;
        };
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Copies(), copies);
        EXPECT_EQ(m_printer.handedModes().last().copies, copies);
    }

    TBRPrintDialog dialog(&m_printer);
    dialog.SetCopies(5);
    EXPECT_EQ(m_printer.deviceMode().copies, 5);
}

TEST_F(PrintDialogTest, OpensOnTheCallersOrientationAndDuplex)
{
    pp::FakePrinter::Setup setup = fakeSetup();
    setup.mode.fields |= pp::field::Duplex;
    pp::FakePrinter printer(setup);
    struct Case {
        const char *name;
        qint16 orientation;
        bool duplex;
        int duplexCode;
        QPageLayout::Orientation shown;
        int duplexBack;
    };
    const Case cases[] = {
        {"landscape, one-sided", pp::orientation::Landscape, false, 0, QPageLayout::Landscape, pp::duplex::Simplex},
        {"portrait, two-sided", pp::orientation::Portrait, true, 0, QPageLayout::Portrait, pp::duplex::Horizontal},
        {"long-edge code", pp::orientation::Portrait, true, pp::duplex::Vertical, QPageLayout::Portrait, pp::duplex::Vertical},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRPrintDialog dialog(&printer);
        dialog.Orientation = c.orientation;
        dialog.Duplex = c.duplex;
        dialog.DuplexCode = c.duplexCode;
        dialog.Runner = [&](QPrintDialog &d) {
            EXPECT_EQ(d.printer()->pageLayout().orientation(), c.shown);
            return true;
        };
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.Orientation, c.orientation);
        EXPECT_EQ(dialog.Duplex, c.duplex);
        EXPECT_EQ(dialog.DuplexCode, c.duplexBack);
        EXPECT_EQ(printer.handedModes().last().duplex, c.duplexBack);
    }
}

// Reverse order, a list of pages and odd or even pages never reach the job: the dialog
// does not offer them, also once it has been shown (the rest stays, behind "Options").
TEST_F(PrintDialogTest, OffersOnlyWhatReachesTheJob)
{
    TBRPrintDialog dialog(&m_printer);
    dialog.Options = TBRPrintDialog::poPageNums;
    dialog.MinPage = 1;
    dialog.MaxPage = 12;
    dialog.Runner = [](QPrintDialog &d) -> bool {
        d.show();
        for (const char *name : {"reverse", "pagesRadioButton", "pagesLineEdit", "pageSetCombo"}) {
            SCOPED_TRACE(name);
            const QWidget *w = d.findChild<QWidget *>(QLatin1String(name));
            EXPECT_TRUE(w && w->isHidden());
        }
        for (const char *name : {"copies", "collate", "printRange", "from", "to"}) {
            SCOPED_TRACE(name);
            const QWidget *w = d.findChild<QWidget *>(QLatin1String(name));
            EXPECT_TRUE(w && !w->isHidden());
        }
        d.hide();
        return false;
    };
    EXPECT_FALSE(dialog.Execute());
}

TEST_F(PrintDialogTest, ReadsThePrintersAgainAndSaysWhenThereAreNone)
{
    platform::ui::ScriptedDialogs answers;
    platform::ui::ScopedDialogService scoped(answers);
    bool asked = false;
    {
        TBRPrintDialog dialog(&m_printer);
        dialog.Runner = [&](QPrintDialog &) { return asked = true, false; };
        EXPECT_FALSE(dialog.Execute());
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(m_printer.log().first(), QStringLiteral("refreshPrinters"));
    EXPECT_TRUE(answers.messages.empty());

    pp::FakePrinter::Setup none = fakeSetup();
    none.printers.clear();
    pp::FakePrinter noPrinters(none);
    asked = false;
    TBRPrintDialog dialog(&noPrinters);
    dialog.Runner = [&](QPrintDialog &) { return asked = true, true; };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(asked);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, QStringLiteral("Yazıcı bulunamadı."));
}

TEST_F(PrintDialogTest, StandardDialogsSpeakTurkish)
{
    ASSERT_TRUE(BRLoadDialogTranslations());
    QPrinter printer;
    QPrintDialog dialog(&printer);
    const QAbstractButton *collate = dialog.findChild<QAbstractButton *>(QStringLiteral("collate"));
    ASSERT_NE(collate, nullptr);
    EXPECT_NE(collate->text(), QStringLiteral("Collate"));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Yazdır"));
}
