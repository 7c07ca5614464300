// The spreadsheet export of a long list, run by the engine: 8,000 and 64,000 records.
// Target: the time per record stays flat (within about 1.5x) from the short list to the
// long one; the text grid sorts once per page and never searches per cell.
#include "report_output/BRExport.h"
#include "tests/report_output/ListReport.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

void BM_SpreadsheetExport(benchmark::State &state)
{
    const int records = int(state.range(0));
    exporttest::ListReport list(records);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xls"));
    for (auto _ : state) {
        TBRXLSFilter filter(path);
        list.report.ExportToFilter(filter);
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["us_per_record"] = benchmark::Counter(
        double(records) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpreadsheetExport)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
