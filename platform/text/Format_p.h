#pragma once
// Helpers shared by the formatting modules of this folder: a finite number as a string of
// decimal digits, rounded in two steps (first to 18 significant digits, the precision of
// extended floats, then halves away from zero at the place asked for), so that masks show
// amounts as they were computed.
#include <QString>
#include <string>

namespace platform::text::detail {

// value = (negative ? -1 : 1) * 0.d1d2d3... * 10^exponent; digits has no trailing zeros;
// a zero has no digits and exponent 0.
struct Decimal {
    bool negative = false;
    int exponent = 0;
    std::string digits;

    bool isZero() const { return digits.empty(); }
};

// At most `precision` significant digits and at most `decimals` digits after the decimal
// point. The value must be finite.
Decimal toDecimal(long double value, int precision, int decimals);

// "NAN", "INF" or "-INF" for a value that is not finite, else an empty text.
QString nonFiniteText(long double value);

// Inserts the separator between groups of three digits of an integer digit string.
QString groupDigits(const QString& digits, QChar separator);

}  // namespace platform::text::detail
