/*
 * Builds the invariant settings by starting from a default-constructed record and overwriting the
 * separators, date and time patterns, money format and English day and month names. Fields not
 * assigned here, such as twoDigitYearCenturyWindow (50) and metric (true), keep the default
 * record's values.
 */
#include "platform/text/Regional.h"

namespace platform::text {

Regional Regional::invariant()
{
    // Starts from the default record, so any field added to Regional without an assignment below
    // carries its default value into the invariant settings.
    Regional r;
    r.decimalSeparator = u'.';
    r.thousandSeparator = u',';
    // With "/" as the date separator, a "/" in a date-time pattern is written unchanged, so
    // "MM/dd/yyyy" keeps its slashes.
    r.dateSeparator = u'/';
    r.timeSeparator = u':';
    r.shortDateFormat = QStringLiteral("MM/dd/yyyy");
    r.longDateFormat = QStringLiteral("dddd, dd MMMM yyyy");
    r.shortTimeFormat = QStringLiteral("HH:mm");
    r.longTimeFormat = QStringLiteral("HH:mm:ss");
    r.timeAMString = QStringLiteral("AM");
    r.timePMString = QStringLiteral("PM");
    // The general currency sign ¤, which marks an amount without naming a currency.
    r.currencyString = QStringLiteral("\u00A4");
    // Per the table in Regional.h, format 0 puts the sign directly before the amount ("¤1"), and
    // negative format 1 puts the minus in front ("-¤1").
    r.currencyFormat = 0;
    r.negCurrFormat = 1;
    r.currencyDecimals = 2;
    r.shortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                         QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                         QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                         QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    r.longMonthNames = {QStringLiteral("January"),   QStringLiteral("February"),
                        QStringLiteral("March"),     QStringLiteral("April"),
                        QStringLiteral("May"),       QStringLiteral("June"),
                        QStringLiteral("July"),      QStringLiteral("August"),
                        QStringLiteral("September"), QStringLiteral("October"),
                        QStringLiteral("November"),  QStringLiteral("December")};
    // Sunday comes first (index 0), matching the default record's order.
    r.shortDayNames = {QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                       QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                       QStringLiteral("Sat")};
    r.longDayNames = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                      QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                      QStringLiteral("Thursday"), QStringLiteral("Friday"),
                      QStringLiteral("Saturday")};
    r.primaryLanguage = 0x09;
    return r;
}

}  // namespace platform::text
