#pragma once
// Rounding primitives, computed in extended precision (long double), as stored amounts
// were computed.
// Results that do not fit in 64 bits saturate at the limits; NaN gives 0.
namespace platform::text {

// Round: to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
long long roundEven(long double x);
// Trunc: toward zero as an integer (-2.7 -> -2).
long long truncInt(long double x);
// Int and Frac: the integer part toward zero and the rest, both as floating values, the sign
// kept (Int(-2.75) = -2, Frac(-2.75) = -0.75).
long double intPart(long double x);
long double fracPart(long double x);

}  // namespace platform::text
