// The preview window following a run of the invoice-like report (offscreen: pages, thumbnails
// and status repainted as the pages come) against the same run alone, in the same run of the
// benchmark. Target: the run with its preview at most 1.3x the CPU of the run alone. Quote
// the ratio: the machine is shared.
#include "BenchSupport.h"

#include "report/BRPrnMessages.h"
#include "report/BRPrntr.h"
#include "report_output/BRPrev.h"
#include "tests/report_output/InvoiceReportTestData.h"

#include <QApplication>
#include <QEventLoop>
#include <QTableWidget>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchsupport::processCpuSeconds;

// The preview needs widgets: a QApplication on the offscreen platform, made once.
void ensureWidgetApp()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "korvaden-bench";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the report with the standard preview window shown until the run has ended and the
// window has taken its last page; returns the page count, and the CPU seconds of the
// window's thread in guiCpu.
int runWithPreview(invoicetest::InvoiceReport &invoice, double &guiCpu)
{
    int pages = 0;
    invoice.report().OnPreview = [&](TBRPrinter &printer) {
        const double start = threadCpuSeconds();
        auto window = std::make_unique<TBRStandardPreview>(printer.shared_from_this());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->ShowPreview();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (printer.Status() == TBRPrinterStatus::Finished)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        BRDeliverPostedMessages();
        QCoreApplication::processEvents();
        pages = window->ThumbGrid()->rowCount();
        guiCpu += threadCpuSeconds() - start;
    };
    invoice.report().PreviewModal();
    invoice.report().WaitForRun();
    invoice.report().OnPreview = nullptr;
    return pages;
}

// Arg: pages (about).
void BM_InvoicePreviewBesideRun(benchmark::State &state)
{
    ensureWidgetApp();
    invoicetest::InvoiceReport invoice(int(state.range(0)));
    double previewCpu = 0, guiCpu = 0, runCpu = 0;
    int previewPages = 0, runPages = 0;
    for (auto _ : state) {
        double t = processCpuSeconds();
        previewPages = runWithPreview(invoice, guiCpu);
        previewCpu += processCpuSeconds() - t;

        t = processCpuSeconds();
        runPages = invoice.run()->PageCount();
        runCpu += processCpuSeconds() - t;
    }
    const double n = double(state.iterations());
    state.counters["pages"] = runPages;
    state.counters["preview_pages"] = previewPages;
    state.counters["preview_ms_per_page"] = previewCpu / n / previewPages * 1e3;
    state.counters["window_ms_per_page"] = guiCpu / n / previewPages * 1e3;
    state.counters["run_ms_per_page"] = runCpu / n / runPages * 1e3;
    state.counters["preview_vs_run"] = (previewCpu / previewPages) / (runCpu / runPages);
}
BENCHMARK(BM_InvoicePreviewBesideRun)->Arg(300)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    ensureWidgetApp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
