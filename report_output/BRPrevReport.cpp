#include "report_output/BRPrevReport.h"

#include "platform/print/Printer.h"
#include "report/BRDesignColors.h"
#include "report/BRExprEnv.h"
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
    std::unique_ptr<platform::print::Printer> printer = platform::print::printSystem()->createPrinter();
    if (!printer)
        return std::nullopt;
    TBRPrintDialog dialog(printer.get());
    dialog.Options = TBRPrintDialog::poPageNums;
    dialog.MinPage = 1;
    dialog.MaxPage = 9999;
    dialog.SetCopies(m_report.PrinterSettings.Copies);
    if (!dialog.Execute())
        return std::nullopt;

    TBRPrintSetupResult result;
    result.Settings = m_report.PrinterSettings;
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
    result.Orientation = dialog.Orientation;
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
