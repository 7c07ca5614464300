/*
 * Adapts a band report to the preview window's TBRPreviewReport side. PreviewOptions copies the
 * report's preview properties, and Print hands off to the report. PrinterSetup opens a print
 * dialog preset from the report's kept settings, its page and its finished run, and turns the
 * answer into settings plus a chosen layout. PreviewAgain applies such a layout to the page and
 * runs the preview again. BRBandRepPreviewLookup gives the preview window one view per report, and
 * BRStartReportEngine registers the preview with that lookup.
 */
#include "report_output/BRPrevReport.h"

#include "platform/print/PaperSizes.h"
#include "platform/print/Printer.h"
#include "report/BRDesignColors.h"
#include "report/BRExprEnv.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"
#include "report_output/BRPrgres.h"
#include "report_output/BRPrnSu.h"

#include <cmath>
#include <map>
#include <memory>

TBRPreviewOptions TBRBandRepPreviewReport::PreviewOptions() const
{
    TBRPreviewOptions options;
    options.Width = m_report.PreviewWidth();
    options.Height = m_report.PreviewHeight();
    options.ReportTitle = m_report.ReportTitle();
    options.Orientation = m_report.Page().Orientation();
    options.ShowThumbs = m_report.PrevShowThumbs;
    options.ShowSearch = m_report.PrevShowSearch;
    options.StayOnTop = m_report.PrevFormStyle == fsStayOnTop;
    // Maximized and minimized carry over; any other state opens the window in its normal state.
    options.InitialState = m_report.PreviewInitialState == wsMaximized   ? Qt::WindowMaximized
                           : m_report.PreviewInitialState == wsMinimized ? Qt::WindowMinimized
                                                                          : Qt::WindowNoState;
    options.InitialZoom = m_report.PrevInitialZoom;
    options.Zoom = m_report.Zoom();
    return options;
}

void TBRBandRepPreviewReport::Print()
{
    m_report.Print();
}

std::optional<TBRPrintSetupResult> TBRBandRepPreviewReport::PrinterSetup()
{
    namespace pp = platform::print;
    // Without a printer the setup ends as if cancelled, so the caller cannot tell the two apart.
    std::unique_ptr<pp::Printer> printer = pp::printSystem()->createPrinter();
    if (!printer)
        return std::nullopt;
    const TBRPrinterSettings &kept = m_report.PrinterSettings;
    // The dialog opens on the printer and the choices of the last setup, the page's paper
    // and orientation, and the pages of a finished run.
    if (!kept.PrinterName.isEmpty())
        printer->selectPrinter(kept.PrinterName);
    TBRPrintDialog dialog(printer.get());
    dialog.Options = TBRPrintDialog::poPageNums;
    dialog.MinPage = 1;
    // 9999 is the upper page bound unless a finished run with pages narrows the range below.
    dialog.MaxPage = 9999;
    // Only a finished run with at least one page presets the range to all of its pages, 1 to its
    // count.
    if (const std::shared_ptr<TBRPrinter> run = m_report.SharedPrinter();
        run && run->Status() == TBRPrinterStatus::Finished && run->PageCount() > 0) {
        dialog.MaxPage = run->PageCount();
        dialog.PrintRange = TBRPrintDialog::prAllPages;
        dialog.FromPage = 1;
        dialog.ToPage = run->PageCount();
    }
    const TBRPage &page = m_report.Page();
    dialog.Orientation = page.Orientation() == 1 ? pp::orientation::Landscape : pp::orientation::Portrait;
    // The page's own size in native units, rounded. It is taken for every paper because the change
    // test and LayoutChanged below compare against it.
    const QSize customPaper(BRRound(page.NativeValue(TBRPage::WidthIndex)), BRRound(page.NativeValue(TBRPage::LengthIndex)));
    if (page.PaperSize() == TBRPaperSize::Custom) {
        dialog.PaperSize = pp::kUserPaperCode;
        dialog.Paperwidth = customPaper.width();
        dialog.Paperlength = customPaper.height();
    } else if (page.PaperSize() != TBRPaperSize::Default) {
        dialog.PaperSize = BRPaperCode(page.PaperSize());
    }
    // A paper that leaves nothing inside the page's margins cannot hold the report.
    const bool landscape = page.Orientation() == 1;
    const long double across = page.NativeValue(TBRPage::LeftMarginIndex) + page.NativeValue(TBRPage::RightMarginIndex);
    const long double down = page.NativeValue(TBRPage::TopMarginIndex) + page.NativeValue(TBRPage::BottomMarginIndex);
    // The dialog gives sizes in mm and the margins are in 0.1 mm, hence the factor 10. Example: A4
    // in landscape turns 210 x 297 into 297 x 210, which is usable while 2970 exceeds the left
    // plus right margin and 2100 the top plus bottom.
    dialog.PaperUsable = [landscape, across, down](const QSizeF &mm) {
        const QSizeF sheet = landscape ? mm.transposed() : mm;
        return sheet.width() * 10 > across && sheet.height() * 10 > down;
    };
    dialog.Duplex = kept.Duplex;
    dialog.DuplexCode = kept.ExtendedDuplex;
    dialog.Collate = kept.Collate;
    dialog.PagesPerSheet = kept.PagesPerSheet;
    dialog.PageOrder = kept.PageOrder;
    dialog.SetCopies(kept.Copies);
    const pp::DeviceMode printerMode = printer->deviceMode();
    // The paper the dialog opened on, so that a change can be told apart. When the page set no
    // paper, the printer's own paper and size stand in.
    const int presetPaper = dialog.PaperSize > 0 ? dialog.PaperSize : printerMode.paperSize;
    const QSize presetCustom = dialog.PaperSize > 0 ? customPaper : QSize(printerMode.paperWidth, printerMode.paperLength);
    if (!dialog.Execute())
        return std::nullopt;

    TBRPrintSetupResult result;
    // Copying the kept settings first keeps every field the dialog does not set.
    result.Settings = kept;
    TBRPrinterSettings &s = result.Settings;
    s.PrinterName = printer->deviceName();
    s.Copies = dialog.Copies();
    s.Collate = dialog.Collate;
    s.PrintQuality = dialog.PrintQuality;
    s.ColorOption = dialog.ColorOption;
    s.Duplex = dialog.Duplex;
    s.ExtendedDuplex = dialog.DuplexCode;
    s.PagesPerSheet = dialog.PagesPerSheet;
    s.PageOrder = dialog.PageOrder;
    if (dialog.PrintRange == TBRPrintDialog::prPageNums) {
        s.FirstPage = dialog.FromPage;
        s.LastPage = dialog.ToPage;
    } else {
        // Any range other than a page range leaves both bounds at 0.
        s.FirstPage = 0;
        s.LastPage = 0;
    }
    // The layout chosen is the preview's to apply: the pages must be laid out on it again.
    result.Orientation = dialog.Orientation == pp::orientation::Landscape ? 1 : 0;
    // The page's paper stays unless the dialog's paper differs from the preset one.
    result.PaperSize = page.PaperSize();
    result.CustomPaper = page.PaperSize() == TBRPaperSize::Custom ? customPaper : QSize();
    const QSize chosenPaper(int(std::lround(dialog.Paperwidth)), int(std::lround(dialog.Paperlength)));
    const bool paperChanged = dialog.PaperSize != presetPaper
        || (dialog.PaperSize == pp::kUserPaperCode && chosenPaper != presetCustom);
    // A code inside the standard range becomes that paper, and a user code with a non-empty size
    // becomes Custom. Any other change leaves the page's paper.
    if (paperChanged && dialog.PaperSize >= pp::kFirstPaperCode && dialog.PaperSize <= pp::kLastPaperCode) {
        result.PaperSize = TBRPaperSize(dialog.PaperSize);
    } else if (paperChanged && dialog.PaperSize == pp::kUserPaperCode && !chosenPaper.isEmpty()) {
        result.PaperSize = TBRPaperSize::Custom;
        result.CustomPaper = chosenPaper;
    }
    // Example: a portrait A4 page set to landscape on the same A4 gives Orientation 1 against 0,
    // so LayoutChanged is true.
    result.LayoutChanged = result.Orientation != page.Orientation() || result.PaperSize != page.PaperSize()
        || (result.PaperSize == TBRPaperSize::Custom && result.CustomPaper != customPaper);
    return result;
}

std::shared_ptr<TBRPrinter> TBRBandRepPreviewReport::PreviewAgain(int orientation, TBRPaperSize paper,
                                                                  QSize customPaper)
{
    // A report that cannot run returns null and leaves its page untouched.
    if (!m_report.Available())
        return nullptr;
    TBRPage &page = m_report.Page();
    page.SetPaperSize(paper);
    page.SetOrientation(orientation);
    // A Custom paper with an empty size keeps the page's current width and length.
    if (paper == TBRPaperSize::Custom && !customPaper.isEmpty()) {
        // A custom paper keeps its portrait size; the orientation turns it.
        const TBRUnit units = page.Units();
        // Switching to native units makes SetWidth and SetLength take 0.1 mm; the report's own
        // unit is restored afterwards.
        page.SetUnits(TBRUnit::Native);
        page.SetWidth(customPaper.width());
        page.SetLength(customPaper.height());
        page.SetUnits(units);
    }
    return m_report.PreviewAgain();
}

TBRPrinterSettings &TBRBandRepPreviewReport::PrinterSettings()
{
    return m_report.PrinterSettings;
}

TBRPreviewReportLookup BRBandRepPreviewLookup()
{
    // One view per report address: a view only refers to the report, so a report later made
    // at the same address is served correctly by the same view.
    auto views = std::make_shared<std::map<TCustomBandRep *, std::unique_ptr<TBRBandRepPreviewReport>>>();
    return [views](TBRPrinterOwner *owner) -> TBRPreviewReport * {
        // An owner that is no band report gets null, and its printer object is shown as ownerless.
        auto *report = dynamic_cast<TCustomBandRep *>(owner);
        if (!report)
            return nullptr;
        std::unique_ptr<TBRBandRepPreviewReport> &view = (*views)[report];
        if (!view)
            view = std::make_unique<TBRBandRepPreviewReport>(*report);
        return view.get();
    };
}

void BRStartReportEngine()
{
    BRExprStartup();
    InitDesignColors();
    BRRegisterProgressForm();
    BRRegisterStandardPreview(BRBandRepPreviewLookup());
}
