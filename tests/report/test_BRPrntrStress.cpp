#include "PrintTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace printtest;

namespace {

// Counts deliveries and notes any that reach it after it detached.
class CheckingReceiver : public TBRMessageReceiver
{
public:
    ~CheckingReceiver() override { Detach(); }
    void Detach()
    {
        DetachMessages();
        m_detached = true;
    }
    void HandleBRMessage(const TBRMessage &) override
    {
        ++m_delivered;
        if (m_detached)
            ++s_late;
    }
    static inline std::atomic<int> s_late{0};

private:
    std::atomic<bool> m_detached{false};
    int m_delivered = 0;
};

// With KORVADEN_TEST_GUI_APP=1 (scripts/tsan) every test runs as in the program: with a
// GUI application object, whose event loop the building thread wakes for each message.
class GuiApplicationEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariable("KORVADEN_TEST_GUI_APP") == u"1")
            ensureGuiApp();
    }
};
testing::Environment *const guiApplication = testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

} // namespace

// Starts and cancels runs on a building thread while the GUI side attaches, detaches and
// destroys receivers, delivers messages, reads pages and lets go of the printer object.
TEST(PrinterStress, CancelWhileReceiversComeAndGo)
{
    ScopedPrintSystem system(ScopedPrintSystem::noPrinters());
    CheckingReceiver::s_late = 0;
    constexpr int kRuns = 120;
    constexpr int kSteps = 12;
    std::vector<std::unique_ptr<CheckingReceiver>> retired;
    for (int run = 0; run < kRuns; ++run) {
        auto printer = TBRPrinter::Create(nullptr);
        auto receiver = std::make_unique<CheckingReceiver>();
        printer->SetProgressReceiver(receiver.get());
        std::thread builder([printer] {
            printer->BeginDoc();
            for (int page = 1; page <= 30 && !printer->Cancelled(); ++page) {
                printer->NewPage();
                printer->Canvas()->textOut(10, 10, QStringLiteral("Sayfa %1").arg(page));
                printer->SetProgress(page);
            }
            if (printer->Cancelled())
                printer->AbortDoc();
            else
                printer->EndDoc();
        });
        for (int step = 0; step < kSteps; ++step) {
            BRDeliverPostedMessages();
            switch (step % 4) {
            case 0:
                printer->SetProgressReceiver(nullptr);
                break;
            case 1:
                retired.push_back(std::move(receiver));
                retired.back()->Detach(); // dies later, detached now
                receiver = std::make_unique<CheckingReceiver>();
                printer->SetProgressReceiver(receiver.get());
                break;
            case 2:
                receiver = std::make_unique<CheckingReceiver>(); // the old one is destroyed
                printer->SetProgressReceiver(receiver.get());
                break;
            default:
                (void)printer->GetPage(1 + step % 3);
                (void)printer->AvailablePages();
                break;
            }
            if (step == run % kSteps)
                printer->SetShowingPreview(true), printer->ClosePreview();
        }
        printer->Cancel();
        if (run % 2 == 0)
            printer.reset(); // the building thread may free it
        builder.join();
        BRDeliverPostedMessages();
        if (printer) {
            EXPECT_EQ(printer->Status(), TBRPrinterStatus::Finished);
        }
        retired.clear();
    }
    BRDeliverPostedMessages();
    EXPECT_EQ(CheckingReceiver::s_late, 0);
}
