#include "WidgetTestApp.h"

#include "platform/print/FakePrinter.h"
#include "report_output/BRPrnSu.h"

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

TEST_F(PrintDialogTest, OneCopyKeepsThePrintersOwnCopies)
{
    TBRPrintDialog dialog(&m_printer);
    dialog.Runner = [](QPrintDialog &d) {
        d.printer()->setCopyCount(1);
        return true;
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Copies(), 3);

    dialog.SetCopies(5);
    EXPECT_EQ(m_printer.deviceMode().copies, 5);
}
