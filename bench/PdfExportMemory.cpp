// Peak memory of a PDF export of the invoice-like report, or of QPdfWriter drawing the same
// pages (the yardstick), in a process of its own so that nothing else shares the peak:
//   build/bench/bench_pdf_memory export 10000
//   build/bench/bench_pdf_memory qpdfwriter 10000
// Prints the page count and the process's peak resident memory, before the export and after
// it. Target: the export's peak independent of the page count (under 100 MB at 10,000 pages).
#include "BenchSupport.h"

#include "report_output/BRPDFFilt.h"
#include "tests/report_output/InvoiceReportTestData.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "export") != 0 && std::strcmp(argv[1], "qpdfwriter") != 0)) {
        std::fprintf(stderr, "usage: %s export|qpdfwriter [pages]\n", argv[0]);
        return 2;
    }
    const bool exportRun = std::strcmp(argv[1], "export") == 0;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 10000;
    benchsupport::ensureGuiApp();
    QTemporaryDir dir;
    invoicetest::InvoiceReport invoice(pages);
    const double before = peakMegabytes();
    int written = 0;
    if (exportRun) {
        TBRPDFDocumentFilter filter(dir.filePath(QStringLiteral("rapor.pdf")));
        invoice.report().ExportToFilter(filter);
        written = filter.PageCount();
    } else {
        written = invoicetest::drawInvoiceIntoPdfWriter(invoice.lines(), dir.filePath(QStringLiteral("qt.pdf")));
    }
    // The lines of the report alone take a good part of the peak at 10,000 pages: the growth
    // over the peak before the export is the export's own.
    const double peak = peakMegabytes();
    std::printf("%s pages=%d peak_before_MB=%.1f peak_MB=%.1f growth_MB=%.1f\n", argv[1], written, before, peak,
                peak - before);
    return 0;
}
