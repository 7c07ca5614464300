#pragma once
// One fuzz input for the stored-report loader: the bytes are loaded as a stored-report file,
// every page (up to a bound) is read back, and the first four bytes also drive a direct
// expansion of the rest. Refusals (EBRError) are the expected answer to bad input; anything
// else escapes to the caller as a fault. Shared by the libFuzzer target and the smoke test.
#include <cstddef>
#include <cstdint>

void fuzzStoredReport(const std::uint8_t *data, std::size_t size);
