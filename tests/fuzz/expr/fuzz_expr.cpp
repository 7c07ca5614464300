// libFuzzer entry for the expression compiler and evaluator.
#include "tests/fuzz/expr/ExprFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzExpression(data, size);
    return 0;
}
