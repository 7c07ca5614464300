// The invoice-like report (A4, page header, a group per customer with sums, six-field rows,
// page numbers) against the same content drawn straight with QPainter, in the same run:
// - the run into stored pages beside drawing into QPicture pages;
// - the PDF export beside QPdfWriter drawing the same pages.
// Targets: the run at most 1.0 ms of CPU a page and 1.1x the direct drawing; the PDF
// export at most 1.0x QPdfWriter and its document at most 20 kB a page: the size it had
// before texts stood to the hundredth of a point (about 24 kB; 27.4 kB once they did, 16.5 kB
// since colours, fonts and spacing are written only when they change and numbers without the
// zeros that add nothing). Quote the ratios: the machine is shared.
#include "BenchSupport.h"

#include "report/BRPrntr.h"
#include "report_output/BRPDFFilt.h"
#include "tests/report_output/InvoiceReportTestData.h"

#include <QFileInfo>
#include <QPicture>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using benchsupport::processCpuSeconds;

// Draws the report's lines into one QPicture a page, kept like stored pages.
int drawIntoPictures(TBRMemoryDataSet &lines, std::vector<QPicture> &pages)
{
    QPainter painter;
    const int count = invoicetest::drawInvoiceDirectly(lines, [&](int) -> QPainter & {
        if (painter.isActive())
            painter.end();
        pages.emplace_back();
        painter.begin(&pages.back());
        return painter;
    });
    painter.end();
    return count;
}

// Arg: pages (about).
void BM_InvoiceRunBesideQPicture(benchmark::State &state)
{
    benchsupport::ensureGuiApp();
    invoicetest::InvoiceReport invoice(int(state.range(0)));
    double runCpu = 0, directCpu = 0;
    int runPages = 0, directPages = 0;
    for (auto _ : state) {
        double t = processCpuSeconds();
        const auto printer = invoice.run();
        runCpu += processCpuSeconds() - t;
        runPages = printer->PageCount();

        t = processCpuSeconds();
        std::vector<QPicture> pictures;
        directPages = drawIntoPictures(invoice.lines(), pictures);
        directCpu += processCpuSeconds() - t;
    }
    const double n = double(state.iterations());
    state.counters["pages"] = runPages;
    state.counters["direct_pages"] = directPages;
    state.counters["run_ms_per_page"] = runCpu / n / runPages * 1e3;
    state.counters["direct_ms_per_page"] = directCpu / n / directPages * 1e3;
    state.counters["run_vs_direct"] = (runCpu / runPages) / (directCpu / directPages);
}
BENCHMARK(BM_InvoiceRunBesideQPicture)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Arg: pages (about).
void BM_InvoicePdfBesideQPdfWriter(benchmark::State &state)
{
    benchsupport::ensureGuiApp();
    invoicetest::InvoiceReport invoice(int(state.range(0)));
    QTemporaryDir dir;
    double exportCpu = 0, writerCpu = 0;
    int pages = 0, writerPages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        double t = processCpuSeconds();
        {
            TBRPDFDocumentFilter filter(dir.filePath(QStringLiteral("rapor.pdf")));
            invoice.report().ExportToFilter(filter);
            pages = filter.PageCount();
        }
        bytes = QFileInfo(dir.filePath(QStringLiteral("rapor.pdf"))).size();
        exportCpu += processCpuSeconds() - t;

        t = processCpuSeconds();
        writerPages = invoicetest::drawInvoiceIntoPdfWriter(invoice.lines(), dir.filePath(QStringLiteral("qt.pdf")));
        writerCpu += processCpuSeconds() - t;
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["writer_pages"] = writerPages;
    state.counters["export_ms_per_page"] = exportCpu / n / pages * 1e3;
    state.counters["qpdfwriter_ms_per_page"] = writerCpu / n / writerPages * 1e3;
    state.counters["export_vs_qpdfwriter"] = (exportCpu / pages) / (writerCpu / writerPages);
    state.counters["pdf_kb_per_page"] = double(bytes) / pages / 1000;
}
BENCHMARK(BM_InvoicePdfBesideQPdfWriter)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    benchsupport::ensureGuiApp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
