/*
 * Checks the number formatters. The first is the general format with fifteen significant digits.
 * The second takes a format kind with a precision and a count of decimals. The third is driven by
 * a mask, with optional sections for positive, negative and zero values. By default the comma is
 * the decimal separator and the dot groups thousands; another Regional swaps them. Rounding works
 * on the stored binary value and takes exact halves away from zero.
 */
#include "platform/text/Format.h"

#include <gtest/gtest.h>
#include <limits>

using namespace platform::text;

// Fixed notation is kept while the integer part has at most fifteen digits and the value is at
// least 1E-4. Otherwise the exponent is written with no plus sign and no padding.
TEST(FloatToStr, GeneralFormatWithFifteenDigits)
{
    struct Case {
        const char* name;
        long double value;
        QString expected;
    } cases[] = {
        {"binary noise hidden", 0.1 + 0.2, QStringLiteral("0,3")},
        {"whole", 1250.0, QStringLiteral("1250")},
        {"zero", 0.0, QStringLiteral("0")},
        {"negative zero", -0.0, QStringLiteral("0")},
        {"negative", -215.5, QStringLiteral("-215,5")},
        {"fifteen digits", 2.0 / 3.0, QStringLiteral("0,666666666666667")},
        {"fifteen integer digits stay fixed", 123456789012345.0, QStringLiteral("123456789012345")},
        {"sixteen integer digits switch", 1e15, QStringLiteral("1E15")},
        {"rounding carries into a new digit", 9999999999999999.0, QStringLiteral("1E16")},
        {"large with fraction digits", 1.5e20, QStringLiteral("1,5E20")},
        {"small fixed", 0.0001, QStringLiteral("0,0001")},
        {"smaller switches", 0.00001, QStringLiteral("1E-5")},
        {"small negative", -1.5e-7, QStringLiteral("-1,5E-7")},
        {"huge", 1e100, QStringLiteral("1E100")},
        {"denormal", 5e-324, QStringLiteral("4,94065645841247E-324")},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), QStringLiteral("NAN")},
        {"infinite", -std::numeric_limits<double>::infinity(), QStringLiteral("-INF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floatToStr(c.value), c.expected);
    }
    EXPECT_EQ(floatToStr(1234.5, Regional::invariant()), QStringLiteral("1234.5"));
}

// Precision counts significant digits. Digits counts decimals, or for Exponent the least number of
// exponent digits. A fixed value whose integer part needs more digits than the precision falls
// back to general form: 1234567 with precision 5 gives 1,2346E6.
TEST(FloatToStrF, FixedNumberCurrencyExponent)
{
    struct Case {
        const char* name;
        FloatFormat format;
        int precision;
        int digits;
        long double value;
        QString expected;
    } cases[] = {
        {"fixed pads decimals", FloatFormat::Fixed, 18, 2, 12.5, QStringLiteral("12,50")},
        {"fixed no decimals", FloatFormat::Fixed, 18, 0, 12.5, QStringLiteral("13")},
        {"fixed rounds halves away", FloatFormat::Fixed, 18, 2, -0.125, QStringLiteral("-0,13")},
        {"fixed rounds the stored value", FloatFormat::Fixed, 18, 2, 2.675, QStringLiteral("2,67")},
        {"number groups", FloatFormat::Number, 18, 2, 1234567.891, QStringLiteral("1.234.567,89")},
        {"number small", FloatFormat::Number, 18, 2, 999.999, QStringLiteral("1.000,00")},
        {"currency", FloatFormat::Currency, 18, 2, 1234.5, QStringLiteral("1.234,50 YTL")},
        {"negative currency", FloatFormat::Currency, 18, 2, -3, QStringLiteral("-3,00 YTL")},
        {"exponent", FloatFormat::Exponent, 4, 2, 1234.5, QStringLiteral("1,235E+03")},
        {"exponent negative power", FloatFormat::Exponent, 3, 0, -0.00125, QStringLiteral("-1,25E-3")},
        {"exponent of zero", FloatFormat::Exponent, 3, 2, 0, QStringLiteral("0,00E+00")},
        {"fixed too many digits turns general", FloatFormat::Fixed, 5, 2, 1234567.0,
         QStringLiteral("1,2346E6")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floatToStrF(c.value, c.format, c.precision, c.digits), c.expected);
    }
}

// In masks, "0" forces a digit and "#" shows one only if needed. A comma anywhere in the integer
// part turns on grouping. The period marks the decimal point. Quoted text is copied. After "E" or
// "e", "+" always writes the sign, "-" writes only a minus, and the zeros give the least exponent
// width.
TEST(FormatFloat, Masks)
{
    struct Case {
        const char* mask;
        long double value;
        QString expected;
    } cases[] = {
        {"0.00", 12.5, QStringLiteral("12,50")},
        {"0.00", 2.675, QStringLiteral("2,67")},   // the double lies below the half
        {"0.00", 0.125, QStringLiteral("0,13")},   // exact halves go away from zero
        {"0.00", -0.125, QStringLiteral("-0,13")},
        {"0", 2.5, QStringLiteral("3")},
        {"0", -2.5, QStringLiteral("-3")},
        {"0", 1234567.0, QStringLiteral("1234567")},
        {"0", -0.4, QStringLiteral("0")},          // rounds to zero: no minus sign
        {"#,##0.00", 1234567.891, QStringLiteral("1.234.567,89")},
        {"#,##0.00", -1234.5, QStringLiteral("-1.234,50")},
        {",0.00", 1234.5, QStringLiteral("1.234,50")},
        {"#,##0", 0, QStringLiteral("0")},
        {"#", 0, QStringLiteral("")},
        {"#.##", 0.5, QStringLiteral(",5")},
        {"0.###", 1.23456, QStringLiteral("1,235")},
        {"0.0#", 1.0, QStringLiteral("1,0")},
        {"0.##", 5.0, QStringLiteral("5")},
        {"000", 5, QStringLiteral("005")},
        {"000-000", 12345, QStringLiteral("012-345")},
        {".00", 12.5, QStringLiteral("12,50")},
        {"0.00 'Ytl'", 5, QStringLiteral("5,00 Ytl")},
        {"\"#\"0", 7, QStringLiteral("#7")},
        {"'x'", 12.5, QStringLiteral("x")},
        {"0.00E+00", 1234.5, QStringLiteral("1,23E+03")},
        {"0.00E+00", -0.000123, QStringLiteral("-1,23E-04")},
        {"0.00E+00", 0, QStringLiteral("0,00E+00")},
        {"00.0E-0", 0.0012345, QStringLiteral("12,3E-4")},
        {"0.0e+000", 123456, QStringLiteral("1,2e+005")},
        {"0.0E-00", 123456, QStringLiteral("1,2E05")},
        {"0.00", 1e20, QStringLiteral("1E20")},   // beyond 18 integer digits: general format
        {"", 1.5, QStringLiteral("1,5")},
        {"0.00", std::numeric_limits<double>::quiet_NaN(), QStringLiteral("NAN")},
    };
    // A value that rounds to zero loses its minus sign. An empty mask uses the general format, and
    // more than eighteen integer digits fall back to it too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.mask), c.value), c.expected);
    }
}

TEST(FormatFloat, Sections)
{
    struct Case {
        const char* mask;
        long double value;
        QString expected;
    } cases[] = {
        {"0.00;(0.00);'sıfır'", 5.5, QStringLiteral("5,50")},
        {"0.00;(0.00);'sıfır'", -5.5, QStringLiteral("(5,50)")},   // no minus in its own section
        {"0.00;(0.00);'sıfır'", 0, QStringLiteral("sıfır")},
        {"0.00;(0.00);'sıfır'", 0.001, QStringLiteral("sıfır")},   // rounds to zero
        {"0.00;(0.00);'sıfır'", -0.001, QStringLiteral("sıfır")},
        {"0.00;;'sıfır'", -5.5, QStringLiteral("-5,50")},          // empty section: the first one
        {"0.00;(0.00)", 0, QStringLiteral("0,00")},
        {"0;'eksi'", -3, QStringLiteral("eksi")},
        {"'a;b'0", 3, QStringLiteral("a;b3")},                     // ";" inside quotes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.mask), c.value), c.expected);
    }
}

TEST(FormatFloat, OtherRegionalSettings)
{
    // Invariant settings swap the separators: the dot marks decimals and the comma groups
    // thousands.
    const Regional en = Regional::invariant();
    EXPECT_EQ(formatFloat(u"#,##0.00", 1234567.891, en), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(formatFloat(u"0.00", 2.5, en), QStringLiteral("2.50"));
}
