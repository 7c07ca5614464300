/*
 * Checks the text-to-value parsers. The text* functions return an empty optional for text they
 * reject, while the str* forms throw ConvertError with a message quoting the text. Parsing follows
 * the default regional settings, with a comma as decimal separator and day.month.year dates,
 * unless a Regional such as invariant() is passed in.
 */
#include "platform/text/Format.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Parse, Floats)
{
    struct Case {
        const char16_t* text;
        std::optional<double> expected;
    } cases[] = {
        {u"1,5", 1.5},
        {u" -0,25 ", -0.25},
        {u"+3", 3.0},
        {u",5", 0.5},
        {u"5,", 5.0},
        {u"1e3", 1000.0},
        {u"1,5E-2", 0.015},
        {u"1e-999", 0.0},
        {u"1.5", std::nullopt},      // the point is not the Turkish decimal separator
        {u"1.234,5", std::nullopt},  // no thousands separators
        {u"1e", std::nullopt},
        {u"1e999", std::nullopt},
        {u"", std::nullopt},
        {u" ", std::nullopt},
        {u",", std::nullopt},
        {u"-", std::nullopt},
        {u"12abc", std::nullopt},
        {u"nan", std::nullopt},
        {u"1 2", std::nullopt},
    };
    // Surrounding blanks are trimmed, and a bare sign or separator is not a number. 1e-999
    // underflows to zero, but 1e999 overflows and is rejected.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(textToFloat(c.text), c.expected);
    }
    // The invariant settings accept the point that the default settings reject.
    EXPECT_EQ(textToFloat(u"1.5", Regional::invariant()), 1.5);
    EXPECT_EQ(textToFloat(u"0,1"), 0.1);
    EXPECT_EQ(strToFloat(u"2,5"), 2.5);
    try {
        strToFloat(u"x1");
        ADD_FAILURE() << "no exception";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x1' is not a valid floating point value"));
    }
}

TEST(Parse, Integers)
{
    struct Case {
        const char16_t* text;
        std::optional<int> expected;
    } cases[] = {
        {u"42", 42},       {u" -7 ", -7},           {u"$FF", 255},
        {u"0x10", 16},     {u"-2147483648", -2147483647 - 1},
        {u"2147483648", std::nullopt},              {u"12a", std::nullopt},
        {u"", std::nullopt},                        {u"-", std::nullopt},
        {u"1,0", std::nullopt},                     {u"$", std::nullopt},
    };
    // Hex is accepted with a $ or 0x prefix. The range is that of a 32-bit int, so 2147483648
    // fails while its negative, written as -2147483647 - 1 to stay an int expression, parses.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(textToInt(c.text), c.expected);
    }
    EXPECT_EQ(textToInt64(u"9223372036854775807"), 9223372036854775807LL);
    EXPECT_EQ(textToInt64(u"9223372036854775808"), std::nullopt);
    EXPECT_THROW(strToInt(u"abc"), ConvertError);
}

TEST(Parse, Dates)
{
    struct Case {
        const char16_t* text;
        std::optional<QDate> expected;
    } cases[] = {
        {u"05.03.2007", QDate(2007, 3, 5)},
        {u" 5.3.2007 ", QDate(2007, 3, 5)},
        {u"5.3.07", QDate(2007, 3, 5)},
        {u"5.3.57", QDate(1957, 3, 5)},   // century window of 50 years before 2007
        {u"5.3.56", QDate(2056, 3, 5)},
        {u"5.3", QDate(2007, 3, 5)},      // the current year
        {u"29.02.2008", QDate(2008, 2, 29)},
        {u"29.02.2007", std::nullopt},
        {u"31.04.2007", std::nullopt},
        {u"5-3-2007", std::nullopt},
        {u"05.03.2007 10:00", std::nullopt},
        {u"5", std::nullopt},
        {u"", std::nullopt},
        {u"1.1.9999999999", std::nullopt},
        {u"5.3.2007.", std::nullopt},
    };
    // The last argument is the reference year: a missing year takes it, and a two-digit year lands
    // in the century window it sets. With 2007, 57 becomes 1957 and 56 becomes 2056. Impossible
    // days such as 29.02.2007 are rejected, not rolled over.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(textToDate(c.text, Regional{}, 2007), c.expected);
    }
    // Invariant settings read dates month first, so 03/05/2007 is the fifth of March.
    Regional us = Regional::invariant();
    EXPECT_EQ(textToDate(u"03/05/2007", us, 2007), QDate(2007, 3, 5));
    try {
        strToDate(u"32.01.2007");
        ADD_FAILURE() << "no exception";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'32.01.2007' is not a valid date"));
    }
}

TEST(Parse, TimesAndDateTimes)
{
    struct Case {
        const char16_t* text;
        std::optional<QTime> expected;
    } cases[] = {
        {u"14:07", QTime(14, 7)},
        {u"14:07:09", QTime(14, 7, 9)},
        {u"14:07:09.5", QTime(14, 7, 9, 5)},
        {u"2:07 PM", QTime(14, 7)},
        {u"12:00 ÖÖ", QTime(0, 0)},
        {u"ÖS 1:30", QTime(13, 30)},
        {u"25:00", std::nullopt},
        {u"13:00 PM", std::nullopt},
        {u"14", std::nullopt},
        {u"14:", std::nullopt},
        {u"14:07 x", std::nullopt},
    };
    // Markers in either language may stand before or after the time. The 12 o'clock morning form
    // maps to hour 0, and an hour above 12 with a marker fails. The fraction after the seconds is
    // taken as milliseconds as written, so .5 gives 5 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(textToTime(c.text), c.expected);
    }
    EXPECT_EQ(textToDateTime(u"05.03.2007 14:07:09", Regional{}, 2007),
              QDateTime(QDate(2007, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(textToDateTime(u"05.03.2007", Regional{}, 2007),
              QDateTime(QDate(2007, 3, 5), QTime(0, 0)));
    // A time alone is placed on 30 December 1899.
    EXPECT_EQ(textToDateTime(u"14:07", Regional{}, 2007),
              QDateTime(QDate(1899, 12, 30), QTime(14, 7)));
    EXPECT_EQ(textToDateTime(u"05.03.2007 x", Regional{}, 2007), std::nullopt);
    EXPECT_THROW(strToTime(u"99:99"), ConvertError);
}
