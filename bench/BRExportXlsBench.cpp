// The spreadsheet export of a long list, run by the engine: 2,000 and 15,000 records (a sheet
// holds 16,384 rows). Target: records per second stay flat (within about 1.5x) from the short
// list to the long one; the text grid sorts once per page and never searches per cell.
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
BENCHMARK(BM_SpreadsheetExport)->Arg(2000)->Arg(15000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A list longer than a sheet holds (300,000 records): the export stops at the first text past
// the sheet's last row. Target: about as long as the 15,000-record list (not twenty times as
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
