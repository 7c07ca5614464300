#pragma once
// Rounding primitives, computed in extended precision (long double), as stored amounts
// were computed.
// Results that do not fit in 64 bits saturate at the limits; NaN gives 0.
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform::text {

// The library call behind roundEven: nearbyintl on the value, then saturated.
long long roundEvenCall(long double x);

// Round: to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Every coordinate of a report run goes through here, so the usual case is done inline. On
// x86 a long double has a 64-bit significand with an explicit integer bit: 1.5 * 2^63 + x
// lies in [2^63, 2^64 - 1] for -2^62 < x < 2^62 - 1, where the spacing of long doubles is 1
// (even once rounded: the upper bound keeps the sum from reaching 2^64), so the
// addition rounds x to the nearest integer, halves to even, exactly as nearbyintl does in
// the default rounding mode (which nothing in the program changes); the significand of the
// sum is then that integer plus 1.5 * 2^63, read without switching the FPU's rounding mode
// for a conversion. Other values and other machines take the library call.
inline long long roundEven(long double x)
{
#if defined(__x86_64__) || defined(__i386__)
    static_assert(std::numeric_limits<long double>::digits == 64);
    constexpr long double kShift = 0x1.8p63L;
    if (x > -0x1p62L && x < 0x1p62L - 1) {
        const long double shifted = x + kShift;
        std::uint64_t significand = 0;
        std::memcpy(&significand, &shifted, sizeof significand);
        return static_cast<long long>(significand - 0xC000000000000000u);
    }
#endif
    return roundEvenCall(x);
}
// Trunc: toward zero as an integer (-2.7 -> -2).
long long truncInt(long double x);
// Int and Frac: the integer part toward zero and the rest, both as floating values, the sign
// kept (Int(-2.75) = -2, Frac(-2.75) = -0.75).
long double intPart(long double x);
long double fracPart(long double x);

}  // namespace platform::text
