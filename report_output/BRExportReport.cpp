// What the text filters read of the report that exports into them.
#include "report_output/BRExport.h"

#include "report/BandRpt.h"

// With no report the info comes back default-constructed; HasPage is set only when a report is
// given.
TBRExportReportInfo BRExportReportInfoOf(TCustomBandRep *report)
{
    TBRExportReportInfo info;
    if (!report)
        return info;
    const TBRPage &page = report->Page();
    info.Functions = report->Functions();
    info.HasPage = true;
    // These page values are in units of 254 per inch, which the RTF filter converts to twips.
    info.PageLength = page.NativeValue(TBRPage::LengthIndex);
    info.PageWidth = page.NativeValue(TBRPage::WidthIndex);
    info.TopMargin = page.NativeValue(TBRPage::TopMarginIndex);
    info.BottomMargin = page.NativeValue(TBRPage::BottomMarginIndex);
    info.LeftMargin = page.NativeValue(TBRPage::LeftMarginIndex);
    info.RightMargin = page.NativeValue(TBRPage::RightMarginIndex);
    // Orientation 1 counts as landscape; every other value counts as portrait.
    info.Landscape = page.Orientation() == 1;
    info.PaperSize = int(page.PaperSize());
    return info;
}
