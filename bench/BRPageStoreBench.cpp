// Page compression throughput and a stored run of 1,000 pages.
// Targets on the reference machine (8 cores, one used): compression and expansion each
// above 20 MB/s; storing and reading back 1,000 pages well under a second, compressed or not.
#include "report/BRCompress.h"
#include "report/BRPageStore.h"
#include "tests/report/StoredPagesTestData.h"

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

// Arg 0: compression off/on. With the default memory limit the run spills to a temporary file.
void BM_StoreAndReadBack1000Pages(benchmark::State &state)
{
    std::vector<QByteArray> pages;
    for (int i = 1; i <= 50; ++i)
        pages.push_back(storedpages_test::emfPage(QStringLiteral("Sayfa %1").arg(i), 4000, quint32(i)));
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
}
BENCHMARK(BM_StoreAndReadBack1000Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
