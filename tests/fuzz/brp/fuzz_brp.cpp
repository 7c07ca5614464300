// libFuzzer entry for the stored-report loader.
#include "tests/fuzz/brp/StoredReportFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzStoredReport(data, size);
    return 0;
}
