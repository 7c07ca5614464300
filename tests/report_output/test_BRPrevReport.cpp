// The preview window's view of a report: options taken from the report, its print setup,
// and the lookup that finds it from a printer object's owner.
#include "WidgetTestApp.h"

#include "platform/print/FakePrinter.h"
#include "report/BandRpt.h"
#include "report_output/BRPrevReport.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class NoReport : public TBRPrinterOwner
{
public:
    const TBRPrinterSettings &OwnerPrinterSettings() const override { return m_settings; }
    bool OwnerShowProgress() const override { return false; }
    bool OwnerExporting() const override { return false; }
    void OwnerAfterPrint() override { }

private:
    TBRPrinterSettings m_settings;
};

} // namespace

// Traces the report's settings into the view: a title, an 800 x 600 size, thumbnails off,
// orientation 1 and 3 copies all come back in PreviewOptions and PrinterSettings, while ShowSearch
// reads true although the report never sets it.
TEST(BandRepPreviewReport, TakesTheReportsPreviewOptions)
{
    TBandRep report;
    report.SetReportTitle(QStringLiteral("Cari Liste"));
    report.SetPreviewWidth(800);
    report.SetPreviewHeight(600);
    report.PrevShowThumbs = false;
    report.Page().SetOrientation(1);
    report.PrinterSettings.Copies = 3;

    TBRPreviewReportLookup lookup = BRBandRepPreviewLookup();
    TBRPreviewReport *view = lookup(&report);
    ASSERT_NE(view, nullptr);
    // Asking again for the same report must give back the same pointer, not a second view.
    EXPECT_EQ(lookup(&report), view); // one view per report
    const TBRPreviewOptions options = view->PreviewOptions();
    EXPECT_EQ(options.ReportTitle, QStringLiteral("Cari Liste"));
    EXPECT_EQ(options.Width, 800);
    EXPECT_EQ(options.Height, 600);
    EXPECT_FALSE(options.ShowThumbs);
    EXPECT_TRUE(options.ShowSearch);
    EXPECT_EQ(options.Orientation, 1);
    EXPECT_EQ(view->PrinterSettings().Copies, 3);
    // PrinterSettings() hands out the report's own settings by reference: setting Copies to 1
    // through the view makes report.PrinterSettings.Copies read 1.
    view->PrinterSettings().Copies = 1;
    EXPECT_EQ(report.PrinterSettings.Copies, 1);

    // An owner that is not a band report, and a null owner, both get nullptr from the lookup.
    NoReport other;
    EXPECT_EQ(lookup(&other), nullptr);
    EXPECT_EQ(lookup(nullptr), nullptr);
}

// Print setup opens on the choices of the last setup, the page's orientation and the pages
// of the finished run; it keeps the printer by name, and tells a changed orientation
// without laying the page out on it (the preview does that, when it runs again).
TEST(BandRepPreviewReport, PrintSetupStartsFromTheReportAndTellsALayoutChange)
{
    ensureWidgetApp();
    namespace pp = platform::print;
    // A fake print system with two printers that offers orientation, paper size, copies and
    // duplex; it is installed process-wide, so the test resets it to nullptr at the end.
    pp::FakePrinter::Setup setup;
    setup.printers = {QStringLiteral("Muhasebe"), QStringLiteral("Depo")};
    setup.mode.fields = pp::field::Orientation | pp::field::PaperSize | pp::field::Copies | pp::field::Duplex;
    pp::setPrintSystem(std::make_shared<pp::FakePrintSystem>(setup));

    TBandRep report;
    report.SetUnits(TBRUnit::Native);
    TBRCustomBand *detail = report.CreateBand(TBRBandType::rbDetail);
    detail->Size().SetUnits(TBRUnit::Native);
    detail->Size().SetHeight(1000);
    int records = 0;
    // OnNeedData gives more while ++records <= 6, so records 1 to 6 print and the seventh call
    // stops the run; six detail bands 1000 native units high must fill more than one page, as
    // asserted below.
    report.OnNeedData = [&records](TBRBasePanel *, bool &more) { more = ++records <= 6; };
    report.OnPreview = [](TBRPrinter &) {};
    report.Page().SetOrientation(1);
    report.PrinterSettings.PrinterName = QStringLiteral("Depo");
    report.PrinterSettings.Duplex = true;
    report.PrinterSettings.Copies = 2;
    report.PreviewModal();
    // The run must have finished before PageCount is read, or the "to" spin box's maximum could be
    // compared with a partial count.
    report.WaitForRun();
    const int pages = report.SharedPrinter()->PageCount();
    ASSERT_GT(pages, 1);

    bool shown = false;
    // A zero-delay timer fires only once PrinterSetup's dialog is running its modal loop; it
    // checks the starting choices, switches to portrait and confirms with OK.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        EXPECT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("printerName"))->currentText(), QStringLiteral("Depo"));
        EXPECT_TRUE(dialog->findChild<QRadioButton *>(QStringLiteral("landscape"))->isChecked());
        EXPECT_EQ(dialog->findChild<QSpinBox *>(QStringLiteral("copies"))->value(), 2);
        EXPECT_TRUE(dialog->findChild<QRadioButton *>(QStringLiteral("allPages"))->isChecked());
        const auto *to = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
        ASSERT_NE(to, nullptr);
        EXPECT_EQ(to->maximum(), pages);
        QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("portrait")), Qt::LeftButton);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    TBRBandRepPreviewReport view(report);
    const std::optional<TBRPrintSetupResult> result = view.PrinterSetup();
    EXPECT_TRUE(shown);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Settings.PrinterName, QStringLiteral("Depo"));
    EXPECT_TRUE(result->Settings.Duplex);
    EXPECT_EQ(result->Settings.Copies, 2);
    // The result carries portrait (0) and LayoutChanged, yet the report's page stays landscape
    // (1): setup only reports the change.
    EXPECT_EQ(result->Orientation, 0);
    EXPECT_TRUE(result->LayoutChanged);
    EXPECT_EQ(report.Page().Orientation(), 1);

    // Laid out again on portrait: a new run of the report, on the new page.
    const std::shared_ptr<TBRPrinter> again = view.PreviewAgain(0, TBRPaperSize::A4, {});
    ASSERT_NE(again, nullptr);
    report.WaitForRun();
    EXPECT_EQ(report.Page().Orientation(), 0);
    EXPECT_EQ(again->Orientation(), 0);
    EXPECT_EQ(again->Status(), TBRPrinterStatus::Finished);
    EXPECT_EQ(report.SharedPrinter(), again);
    pp::setPrintSystem(nullptr);
}
