// The preview window's view of a report: options taken from the report, and the lookup
// that finds it from a printer object's owner.
#include "report/BandRpt.h"
#include "report_output/BRPrevReport.h"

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
    EXPECT_EQ(lookup(&report), view); // one view per report
    const TBRPreviewOptions options = view->PreviewOptions();
    EXPECT_EQ(options.ReportTitle, QStringLiteral("Cari Liste"));
    EXPECT_EQ(options.Width, 800);
    EXPECT_EQ(options.Height, 600);
    EXPECT_FALSE(options.ShowThumbs);
    EXPECT_TRUE(options.ShowSearch);
    EXPECT_EQ(options.Orientation, 1);
    EXPECT_EQ(view->PrinterSettings().Copies, 3);
    view->PrinterSettings().Copies = 1;
    EXPECT_EQ(report.PrinterSettings.Copies, 1);

    NoReport other;
    EXPECT_EQ(lookup(&other), nullptr);
    EXPECT_EQ(lookup(nullptr), nullptr);
}
