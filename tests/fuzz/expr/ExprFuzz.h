#pragma once
// One fuzz input for the expression compiler and evaluator: the first byte chooses how the
// rest is read (UTF-8 or Windows-1254) and where the text goes; the text is compiled as an
// expression and as an environment entry over a small record set, then computed plainly and
// in aggregate mode, reset and converted to text. Error results are the expected answer to
// bad input; a crash, an escaping exception or a broken invariant (a string longer than 255
// characters, an unbalanced global environment) is a fault. Shared by the libFuzzer target
// and the smoke test.
#include <cstddef>
#include <cstdint>

void fuzzExpression(const std::uint8_t *data, std::size_t size);
