#pragma once
// Rounding primitives, computed in extended precision (long double), as stored amounts
// were computed.
// Results that do not fit in 64 bits saturate at the limits; NaN gives 0.
#include <limits>

namespace platform::text {

// The library call behind roundEven: nearbyintl on the value, then saturated.
long long roundEvenCall(long double x);

// Round: to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Every coordinate of a report run goes through here, so the usual case is done inline:
// with a 64-bit significand, 1.5 * 2^63 + x lies in [2^63, 2^64) for |x| < 2^62, where the
// spacing of long doubles is 1; the addition therefore rounds x to the nearest integer,
// halves to even, exactly as nearbyintl does in the default rounding mode (which nothing in
// the program changes), and taking the constant away again is exact. Other values (and
// other long double formats) take the library call.
inline long long roundEven(long double x)
{
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        constexpr long double kInlineLimit = 4611686018427387904.0L; // 2^62
        constexpr long double kShift = 13835058055282163712.0L;      // 1.5 * 2^63
        if (x > -kInlineLimit && x < kInlineLimit)
            return static_cast<long long>((x + kShift) - kShift);
    }
    return roundEvenCall(x);
}
// Trunc: toward zero as an integer (-2.7 -> -2).
long long truncInt(long double x);
// Int and Frac: the integer part toward zero and the rest, both as floating values, the sign
// kept (Int(-2.75) = -2, Frac(-2.75) = -0.75).
long double intPart(long double x);
long double fracPart(long double x);

}  // namespace platform::text
