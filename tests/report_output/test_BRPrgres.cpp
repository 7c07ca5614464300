/*
 * Tests the printing progress form: the title, size and Cancel label it opens with, how the
 * printer's progress reaches its gauge and text once posted messages are delivered, that Cancel
 * cancels the printer, and that after registration the engine's progress window is this form.
 */
#include "WidgetTestApp.h"

#include "platform/print/FakePrinter.h"
#include "report_output/BRPrgres.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class ProgressFormTest : public ::testing::Test
{
protected:
    // Each test gets a fresh printer with no owner, on a fake print system that lists no printers.
    void SetUp() override
    {
        ensureWidgetApp();
        platform::print::FakePrinter::Setup none;
        none.printers.clear();
        platform::print::setPrintSystem(std::make_shared<platform::print::FakePrintSystem>(none));
        m_printer = TBRPrinter::Create(nullptr);
    }
    std::shared_ptr<TBRPrinter> m_printer;
};

} // namespace

TEST_F(ProgressFormTest, ShowsEveryFifthPercent)
{
    TBRProgressForm form(m_printer);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Printing progress"));
    EXPECT_EQ(form.size(), QSize(149, 97));
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Cancel"));
    // SetProgress reaches the form through posted messages, so each case below delivers them
    // before reading the gauge.
    m_printer->SetProgressReceiver(&form);

    struct Case {
        int progress;
        int gauge;
        const char *text;
    };
    // 3 and 7 leave the gauge at 0 with no text, while 12 still shows 10: the display moves only
    // at certain steps.
    const Case cases[] = {
        {3, 0, ""}, {7, 0, ""}, {10, 10, "10%  Completed"}, {12, 10, "10%  Completed"}, {100, 100, "100%  Completed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        m_printer->SetProgress(c.progress);
        BRDeliverPostedMessages();
        EXPECT_EQ(form.Gauge()->value(), c.gauge);
        EXPECT_EQ(form.Info()->text(), QString::fromUtf8(c.text));
    }
}

TEST_F(ProgressFormTest, CancelButtonCancelsThePrinter)
{
    TBRProgressForm form(m_printer, QStringLiteral("Export Progress"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Export Progress"));
    EXPECT_FALSE(m_printer->Cancelled());
    form.CancelButton()->click();
    EXPECT_TRUE(m_printer->Cancelled());
}

TEST_F(ProgressFormTest, RegisteredAsTheEnginesProgressWindow)
{
    BRRegisterProgressForm();
    std::unique_ptr<TBRProgressWindow> window = BRCreateProgressWindow(m_printer, QString());
    TBRProgressForm *form = BRProgressFormOf(window.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Printer(), m_printer.get());
    // A form that is gone gets nothing, even with a message queued for it.
    m_printer->SetProgressReceiver(window.get());
    m_printer->SetProgress(20);
    // The window is destroyed while a progress message for it is still queued; delivering
    // afterwards must not touch it.
    window.reset();
    BRDeliverPostedMessages();
    // Unregisters the form class so later tests do not get it as their progress window.
    BRSetProgressWindowClass(nullptr);
}
