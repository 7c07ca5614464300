#pragma once
// The preview window's view of a report: its preview options, printing it again and its
// print setup, for TCustomBandRep. BRStartReportEngine installs everything the engine
// needs at program start: functions and environment, progress window, standard preview.
#include "report_output/BRPrev.h"

class TCustomBandRep;

class TBRBandRepPreviewReport : public TBRPreviewReport
{
public:
    explicit TBRBandRepPreviewReport(TCustomBandRep &report) : m_report(report) { }

    TBRPreviewOptions PreviewOptions() const override;
    void Print() override;
    std::optional<TBRPrintSetupResult> PrinterSetup() override;
    std::shared_ptr<TBRPrinter> PreviewAgain(int orientation, TBRPaperSize paper, QSize customPaper) override;
    TBRPrinterSettings &PrinterSettings() override;

private:
    TCustomBandRep &m_report;
};

// Finds the preview side of a printer object whose owner is a TCustomBandRep.
TBRPreviewReportLookup BRBandRepPreviewLookup();

// Registers the expression library and the global environment, chooses the design colours
// for the screen, registers the progress window and the standard preview with its link
// opener. Call once, with the application made, before the first report runs.
void BRStartReportEngine();
