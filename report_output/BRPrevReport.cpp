#include "report_output/BRPrevReport.h"

#include "platform/print/Printer.h"
#include "report/BRDesignColors.h"
#include "report/BRExprEnv.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"
#include "report_output/BRPrgres.h"
#include "report_output/BRPrnSu.h"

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
    std::unique_ptr<pp::Printer> printer = pp::printSystem()->createPrinter();
    if (!printer)
        return std::nullopt;
    const TBRPrinterSettings &kept = m_report.PrinterSettings;
    // The dialog opens on the printer and the choices of the last setup, the page's
    // orientation, and the pages of a finished run.
    if (kept.PrinterIndex >= 0)
        printer->setPrinterIndex(kept.PrinterIndex);
    TBRPrintDialog dialog(printer.get());
    dialog.Options = TBRPrintDialog::poPageNums;
    dialog.MinPage = 1;
    dialog.MaxPage = 9999;
    if (const std::shared_ptr<TBRPrinter> run = m_report.SharedPrinter();
        run && run->Status() == TBRPrinterStatus::Finished && run->PageCount() > 0) {
        dialog.MaxPage = run->PageCount();
        dialog.PrintRange = TBRPrintDialog::prAllPages;
        dialog.FromPage = 1;
        dialog.ToPage = run->PageCount();
    }
    dialog.Orientation = m_report.Page().Orientation() == 1 ? pp::orientation::Landscape : pp::orientation::Portrait;
    dialog.Duplex = kept.Duplex;
    dialog.DuplexCode = kept.ExtendedDuplex;
    dialog.Collate = kept.Collate;
    dialog.SetCopies(kept.Copies);
    if (!dialog.Execute())
        return std::nullopt;

    TBRPrintSetupResult result;
    result.Settings = kept;
    TBRPrinterSettings &s = result.Settings;
    s.PrinterIndex = printer->printerIndex();
    s.Copies = dialog.Copies();
    s.Collate = dialog.Collate;
    s.PrintQuality = dialog.PrintQuality;
    s.ColorOption = dialog.ColorOption;
    s.Duplex = dialog.Duplex;
    s.ExtendedDuplex = dialog.DuplexCode;
    if (dialog.PrintRange == TBRPrintDialog::prPageNums) {
        s.FirstPage = dialog.FromPage;
        s.LastPage = dialog.ToPage;
    } else {
        s.FirstPage = 0;
        s.LastPage = 0;
    }
    // The orientation chosen is the page's from now on: the next run is laid out on it.
    result.Orientation = dialog.Orientation == pp::orientation::Landscape ? 1 : 0;
    m_report.Page().SetOrientation(result.Orientation);
    return result;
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
