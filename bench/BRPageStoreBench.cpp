// Page compression throughput and a stored run of 1,000 pages.
// Targets on the reference machine (8 cores, one used): compression and expansion each
// above 20 MB/s; storing and reading back 1,000 small (4 KB) pages well under a second,
// compressed or not. The stored run also uses real pages of the invoice-like report (78 KB):
// compressed, those are bound by the coder's throughput (about 2 ms a page).
#include "report/BRCompress.h"
#include "report/BRPageStore.h"
#include "report/BRPrntr.h"
#include "tests/report/StoredPagesTestData.h"
#include "tests/report_output/InvoiceReportTestData.h"

#include <benchmark/benchmark.h>

namespace
{

// About 1 MB of page-like EMF bytes.
QByteArray pageBytes()
{
    QByteArray data;
    for (int i = 1; data.size() < 1024 * 1024; ++i)
        data += storedpages_test::emfPage(
            QStringLiteral("Satır %1 – Ekmek 250 g  12,50 TL").arg(i), 3000, quint32(i));
    return data;
}

void BM_Compress(benchmark::State &state)
{
    const QByteArray data = pageBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(TBRCompress::compressBytes(data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_Expand(benchmark::State &state)
{
    const QByteArray data = pageBytes();
    const QByteArray code = TBRCompress::compressBytes(data);
    for (auto _ : state)
        benchmark::DoNotOptimize(TBRCompress::expandBytes(code, data.size()));
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["ratio"] = double(code.size()) / double(data.size());
}
BENCHMARK(BM_Expand)->Unit(benchmark::kMillisecond);

// 50 pages of about 4 KB of synthetic records.
std::vector<QByteArray> syntheticPages()
{
    std::vector<QByteArray> pages;
    for (int i = 1; i <= 50; ++i)
        pages.push_back(storedpages_test::emfPage(QStringLiteral("Sayfa %1").arg(i), 4000, quint32(i)));
    return pages;
}

// The first 50 stored pages of the invoice-like report.
std::vector<QByteArray> invoicePages()
{
    invoicetest::InvoiceReport invoice(50);
    const auto printer = invoice.run();
    std::vector<QByteArray> pages;
    for (int n = 1; n <= printer->PageCount() && pages.size() < 50; ++n)
        pages.push_back(printer->GetPage(n)->bytes());
    return pages;
}

// Arg 0: compression off/on; arg 1: synthetic pages (0) or invoice pages (1). With the
// default memory limit the run spills to a temporary file.
void BM_StoreAndReadBack1000Pages(benchmark::State &state)
{
    const std::vector<QByteArray> pages = state.range(1) != 0 ? invoicePages() : syntheticPages();
    qint64 pageBytes = 0;
    for (const QByteArray &page : pages)
        pageBytes += page.size();
    qint64 bytes = 0;
    for (auto _ : state) {
        TBRPageList list;
        list.SetCompression(state.range(0) != 0);
        list.SetStream(std::make_unique<TBRStream>());
        for (int n = 0; n < 1000; ++n)
            list.AddPage(pages[std::size_t(n) % pages.size()]);
        list.Finish();
        for (int n = 1; n <= 1000; ++n)
            benchmark::DoNotOptimize(list.GetPageBytes(n));
        bytes = list.Stream()->Size();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["stored_MB"] = double(bytes) / 1e6;
    state.counters["page_KB"] = double(pageBytes) / double(pages.size()) / 1e3;
}
BENCHMARK(BM_StoreAndReadBack1000Pages)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"compressed", "invoice"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
