// The spreadsheet export of a long list, run by the engine: 8,000 and 64,000 records.
// Target: records per second stay flat (within about 1.5x) from the short list to the long
// one; the text grid sorts once per page and never searches per cell. On the reference
// machine both run at about 70,000 records per second (0.11 s and 0.9 s).
#include "report/BRError.h"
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
    state.SetItemsProcessed(state.iterations() * records); // records per second: flat
}
BENCHMARK(BM_SpreadsheetExport)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A list longer than a sheet holds (300,000 records): the export stops at the first text past
// the sheet's last row. Target: about as long as the 64,000-record list (not five times as
// long), and no more memory than a full sheet's texts.
void BM_SpreadsheetExportPastTheSheet(benchmark::State &state)
{
    exporttest::ListReport list(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("liste.xls"));
    for (auto _ : state) {
        TBRXLSFilter filter(path);
        try {
            list.report.ExportToFilter(filter);
            state.SkipWithError("the export did not stop at the sheet's end");
        } catch (const EBRError &) {
        }
    }
}
BENCHMARK(BM_SpreadsheetExportPastTheSheet)->Arg(300000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
