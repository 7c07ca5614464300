// libFuzzer entry for loading a stored-report file and playing its pages.
#include "tests/fuzz/brpplay/PlayStoredReportFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzPlayStoredReport(data, size);
    return 0;
}
