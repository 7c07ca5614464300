/*
 * Implements the out-of-line rounding calls on long double. Each one that returns an integer goes
 * through saturate, which clamps out-of-range values to the long long limits and maps NaN to 0.
 */
#include "platform/text/Rounding.h"

#include <cmath>
#include <limits>

namespace platform::text {

namespace {

long long saturate(long double r)
{
    if (std::isnan(r))
        return 0;
    // 2^63 is exactly representable in long double.
    constexpr long double kLimit = 9223372036854775808.0L;
    // Values of 2^63 or more do not fit, because the largest long long is 2^63 - 1.
    if (r >= kLimit)
        return std::numeric_limits<long long>::max();
    // -2^63 itself fits, so only values strictly below it clamp.
    if (r < -kLimit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

}  // namespace

long long roundEvenCall(long double x)
{
    return saturate(std::nearbyintl(x));
}

long long truncInt(long double x)
{
    return saturate(std::truncl(x));
}

long double intPart(long double x)
{
    return std::truncl(x);
}

long double fracPart(long double x)
{
    // For infinity, inf - trunc(inf) would give NaN, so the fraction is taken as 0.
    if (std::isinf(x))
        return 0.0L;
    return x - std::truncl(x);
}

}  // namespace platform::text
