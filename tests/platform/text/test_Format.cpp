/*
 * Table-driven checks of the printf-like formatter. Each case runs a pattern and its arguments
 * through format under the default regional settings: comma decimals, point-grouped thousands and
 * a YTL suffix on money. A second test feeds patterns that do not fit their arguments. For those,
 * tryFormat must give no value and format must throw a ConvertError whose message quotes the
 * pattern.
 */
#include "platform/text/Format.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Format, Directives)
{
    // Each case carries a name so SCOPED_TRACE can tell which row failed.
    struct Case {
        const char* name;
        const char16_t* pattern;
        std::vector<FormatArg> args;
        QString expected;
    } cases[] = {
        {"integer", u"%d", {42}, QStringLiteral("42")},
        {"integer precision pads zeros", u"%.4d", {-7}, QStringLiteral("-0007")},
        {"width", u"[%5d]", {42}, QStringLiteral("[   42]")},
        {"left justified", u"[%-5d]", {42}, QStringLiteral("[42   ]")},
        {"width from arguments", u"[%*d]", {4, 42}, QStringLiteral("[  42]")},
        {"two-digit resource name", u"F%-2.2d", {3}, QStringLiteral("F03")},
        {"unsigned", u"%u", {-1}, QStringLiteral("4294967295")},
        {"hex", u"%x %.4x", {255, 10}, QStringLiteral("FF 000A")},
        {"string", u"%s!", {QStringLiteral("Ytl")}, QStringLiteral("Ytl!")},
        {"string precision cuts", u"%.2s", {QStringLiteral("abc")}, QStringLiteral("ab")},
        {"utf-16 literal", u"[%s]", {u"şık"}, QStringLiteral("[şık]")},
        {"fixed default two decimals", u"%f", {2.675}, QStringLiteral("2,67")},
        {"fixed precision", u"%4.2f", {1.0}, QStringLiteral("1,00")},
        {"fixed zero decimals", u"%2.0f", {1.5}, QStringLiteral(" 2")},
        {"number", u"%12.2n", {1234567.891}, QStringLiteral("1.234.567,89")},
        {"number padded", u"%12.2N", {1234.5}, QStringLiteral("    1.234,50")},
        {"money", u"%m", {1234.5}, QStringLiteral("1.234,50 YTL")},
        {"negative money", u"%m", {-0.5}, QStringLiteral("-0,50 YTL")},
        {"money precision", u"%.0m", {1234.5}, QStringLiteral("1.235 YTL")},
        {"exponent", u"%e", {1234.5}, QStringLiteral("1,23450000000000E+003")},
        {"exponent precision", u"%.3e", {1234.5}, QStringLiteral("1,23E+003")},
        {"general", u"%g", {0.1 + 0.2}, QStringLiteral("0,3")},
        {"integer taken as float", u"%.1f", {3}, QStringLiteral("3,0")},
        {"percent sign", u"100%%", {}, QStringLiteral("100%")},
        {"argument index", u"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         QStringLiteral("b a b")},
        {"text around", u"Sayfa %d / %d", {3, 7}, QStringLiteral("Sayfa 3 / 7")},
    };
    // Worked cases: %u reads -1 as 4294967295, and %.0m rounds 1234.5 up to 1.235. %*d takes width
    // 4 from the first argument before printing 42. With indexes, %1:s takes b and %0:s takes a;
    // the plain %s then continues from the index after the last one used (0 + 1), giving b again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format(c.pattern, c.args), c.expected);
    }
    // Regional::invariant() switches the decimal separator to a point, so the same %4.2f pattern
    // gives 1.00.
    EXPECT_EQ(format(u"%4.2f %4.2f", {1.0, 0.0}, Regional::invariant()), QStringLiteral("1.00 0.00"));
}

TEST(Format, PatternsThatDoNotFitTheirArguments)
{
    struct Case {
        const char* name;
        const char16_t* pattern;
        std::vector<FormatArg> args;
    } cases[] = {
        {"missing argument", u"%d %d", {1}},
        {"float for an integer", u"%d", {1.5}},
        {"integer for a string", u"%s", {1}},
        {"string for a float", u"%m", {QStringLiteral("x")}},
        {"unknown type", u"%q", {1}},
        {"pattern ends in a directive", u"abc %", {1}},
        {"index past the arguments", u"%3:d", {1}},
    };
    // Both entry points must agree on every misfit: tryFormat reports it with an empty optional,
    // format with an exception embedding the pattern text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(tryFormat(c.pattern, c.args).has_value());
        try {
            format(c.pattern, c.args);
            ADD_FAILURE() << "no exception";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Format '%1' invalid or incompatible with argument")
                                       .arg(QStringView(c.pattern)));
        }
    }
}
