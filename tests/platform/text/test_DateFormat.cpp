/*
 * Checks the date and time formatter against pattern strings. Runs of pattern letters become
 * fields of the value, and quoted text is copied as written. Names and separators come from the
 * default Turkish regional settings unless another Regional is passed. It also checks the
 * shortcuts built on the short and long formats, and the conversion between a date-time and a
 * serial count of days.
 */
#include "platform/text/Format.h"

#include <gtest/gtest.h>

using namespace platform::text;

namespace {

// Hours, minutes, seconds and milliseconds all differ and are nonzero, so every time field shows
// distinct digits; the midnight value has no time, which lets "c" drop it.
const QDateTime kAfternoon(QDate(2007, 3, 5), QTime(14, 7, 9, 45));  // a Monday
const QDateTime kMidnight(QDate(2007, 8, 19), QTime(0, 0));          // a Sunday

}  // namespace

TEST(FormatDateTime, Patterns)
{
    // The rows show two rules. "m" means minutes only right after an hour field and means the
    // month elsewhere. A later "ampm" turns a preceding "hh" into a 12-hour clock that shows 0 as
    // 12, unless a bare letter a stands between them; a quoted 'a' does not stop it.
    struct Case {
        const char* pattern;
        QDateTime value;
        QString expected;
    } cases[] = {
        {"dd/mm/yyyy", kAfternoon, QStringLiteral("05.03.2007")},
        {"d.m.yy", kAfternoon, QStringLiteral("5.3.07")},
        {"ddd dddd", kAfternoon, QStringLiteral("Pzt Pazartesi")},
        {"mmm mmmm", kMidnight, QStringLiteral("Ağu Ağustos")},
        {"ddd dddd", kMidnight, QStringLiteral("Paz Pazar")},
        {"hh:nn:ss", kAfternoon, QStringLiteral("14:07:09")},
        {"h:n:s", kAfternoon, QStringLiteral("14:7:9")},
        {"hh:mm", kAfternoon, QStringLiteral("14:07")},      // m right after an hour: minutes
        {"HH:MM", kAfternoon, QStringLiteral("14:07")},
        {"hh 'h' mm", kAfternoon, QStringLiteral("14 h 07")},
        {"mm", kAfternoon, QStringLiteral("03")},
        {"z zzz", kAfternoon, QStringLiteral("45 045")},
        {"h am/pm", kAfternoon, QStringLiteral("2 pm")},
        {"hh AM/PM", kMidnight, QStringLiteral("12 AM")},
        {"h a/p", kAfternoon, QStringLiteral("2 p")},
        {"hh ampm", kAfternoon, QStringLiteral("02 ÖS")},
        {"hh ampm", kMidnight, QStringLiteral("12 ÖÖ")},
        {"hh a ampm", kAfternoon, QStringLiteral("14 a ÖS")},  // a letter "a" stops the look-ahead
        {"hh 'a' ampm", kAfternoon, QStringLiteral("02 a ÖS")},
        {"t", kAfternoon, QStringLiteral("14:07")},
        {"tt", kAfternoon, QStringLiteral("14:07:09")},
        {"ddddd", kAfternoon, QStringLiteral("05.03.2007")},
        {"dddddd", kAfternoon, QStringLiteral("05 Mart 2007 Pazartesi")},
        {"c", kAfternoon, QStringLiteral("05.03.2007 14:07:09")},
        {"c", kMidnight, QStringLiteral("19.08.2007")},
        {"", kMidnight, QStringLiteral("19.08.2007")},
        {"\"yıl\" yyyy", kAfternoon, QStringLiteral("yıl 2007")},
        {"'open", kAfternoon, QStringLiteral("open")},
        {"x#", kAfternoon, QStringLiteral("x#")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.pattern), c.value), c.expected);
    }
}

TEST(FormatDateTime, ShortcutsAndOtherSettings)
{
    EXPECT_EQ(dateToStr(QDate(2007, 3, 5)), QStringLiteral("05.03.2007"));
    EXPECT_EQ(timeToStr(QTime(9, 5, 3)), QStringLiteral("09:05:03"));
    EXPECT_EQ(dateTimeToStr(kAfternoon), QStringLiteral("05.03.2007 14:07:09"));
    // The invariant settings use "/" as the date separator and English names, so the same pattern
    // differs from the Turkish default only in those parts.
    const Regional en = Regional::invariant();
    EXPECT_EQ(formatDateTime(u"dd/mm/yyyy dddd", kAfternoon, en), QStringLiteral("05/03/2007 Monday"));
    // An invalid value writes as day 0 of the serials instead of reading past the name tables.
    EXPECT_EQ(formatDateTime(u"dd.mm.yyyy mmmm ddd", QDateTime()), QStringLiteral("30.12.1899 Aralık Cmt"));
    // Milliseconds alone do not make "c" write the time.
    EXPECT_EQ(dateTimeToStr(QDateTime(QDate(2007, 3, 5), QTime(0, 0, 0, 5))), QStringLiteral("05.03.2007"));
    // A pattern that refers to itself stops instead of recursing.
    Regional loop;
    loop.shortDateFormat = QStringLiteral("ddddd");
    EXPECT_EQ(dateToStr(QDate(2007, 3, 5), loop), QString());
}

TEST(DateTimeSerial, DaysSinceTheEpoch)
{
    // The whole part counts days from day 0 and the fraction is the time of day, so noon adds 0.5.
    struct Case {
        QDateTime value;
        double serial;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(2007, 3, 5), QTime(0, 0)), 39146.0},
        {QDateTime(QDate(2007, 3, 5), QTime(12, 0)), 39146.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},  // the time counts away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_DOUBLE_EQ(toDateTimeSerial(c.value), c.serial);
        EXPECT_EQ(fromDateTimeSerial(c.serial), c.value);
    }
    // 1e300 days lies beyond any QDate, so the result is invalid rather than wrapped.
    EXPECT_FALSE(fromDateTimeSerial(1e300).isValid());
}
