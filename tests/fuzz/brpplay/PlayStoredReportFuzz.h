#pragma once
// One fuzz input for the preview's road through a stored-report file: the bytes are loaded
// into a printer object as a file, and every page it then counts (up to a bound) is fetched
// and played onto an image, as the preview shows it. A refused file (EBRError) is the
// expected answer to bad input; a counted page that cannot be fetched, or anything thrown
// or crashing on the way, is a fault.
#include <cstddef>
#include <cstdint>

void fuzzPlayStoredReport(const std::uint8_t *data, std::size_t size);
