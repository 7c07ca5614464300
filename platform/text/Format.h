#pragma once
// The one formatting library of the program: numbers and dates to text and back, with the
// the pattern languages of the program's masks and format strings, always under an explicit Regional record (a default
// one is Turkish). Nothing here reads the process locale.
//
// Float masks (formatFloat): "0" digit or zero, "#" digit or nothing, "." decimal separator
// (the first one), "," anywhere = thousands grouping, "E+" "E-" "e+" "e-" with up to four "0"
// for the exponent, '...' and "..." literal text, other characters literal; up to three
// sections "positive;negative;zero" (an empty section falls back to the first, a negative
// section is written without a minus sign). An empty mask gives the general format.
//
// Date-time patterns (formatDateTime): c d dd ddd dddd ddddd dddddd m mm mmm mmmm (m right
// after an hour means minutes) yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm, "/" the date
// separator, ":" the time separator, '...' and "..." literal text; letters in any case.
// An empty pattern means "c".
//
// format(): "%" [index ":"] ["-"] [width] ["." precision] type with the types d u x e f g n
// m s (and "%%"); "*" takes width or precision from the arguments.
#include "platform/text/Regional.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace platform::text {

// A failed conversion or a format pattern that does not fit its arguments.
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// ---- numbers to text

enum class FloatFormat { General, Exponent, Fixed, Number, Currency };

// FloatToStrF: General = shortest of up to `precision` significant digits, exponent form when
// the number has more than `precision` integer digits or is below 1E-4 (the exponent written
// with at least `digits` digits); Exponent = d,dddE+xx with `precision` digits and `digits`
// exponent digits; Fixed / Number (grouped) / Currency = `digits` decimals.
QString floatToStrF(long double value, FloatFormat format, int precision, int digits,
                    const Regional& regional = Regional{});
// The general float format with 15 significant digits (0.1 + 0.2 writes "0,3").
QString floatToStr(long double value, const Regional& regional = Regional{});
// A float mask (see above).
QString formatFloat(QStringView mask, long double value, const Regional& regional = Regional{});

// ---- dates to text

QString formatDateTime(QStringView pattern, const QDateTime& value,
                       const Regional& regional = Regional{});
QString dateToStr(QDate date, const Regional& regional = Regional{});      // short date
QString timeToStr(QTime time, const Regional& regional = Regional{});      // long time
QString dateTimeToStr(const QDateTime& value, const Regional& regional = Regional{});  // "c"

// Day serials as stored dates count them: days since 30.12.1899, the time as the fraction.
double toDateTimeSerial(const QDateTime& value);
QDateTime fromDateTimeSerial(double serial);

// ---- Format(pattern, [args])

class FormatArg {
public:
    FormatArg(int v) : m_value(static_cast<long long>(v)) {}
    FormatArg(unsigned v) : m_value(static_cast<long long>(v)) {}
    FormatArg(long v) : m_value(static_cast<long long>(v)) {}
    FormatArg(long long v) : m_value(v) {}
    FormatArg(unsigned long v) : m_value(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v) : m_value(static_cast<long long>(v)) {}
    FormatArg(double v) : m_value(static_cast<long double>(v)) {}
    FormatArg(long double v) : m_value(v) {}
    FormatArg(const QString& v) : m_value(v) {}
    FormatArg(QStringView v) : m_value(v.toString()) {}
    FormatArg(const char16_t* v) : m_value(QString::fromUtf16(v)) {}
    FormatArg(QChar v) : m_value(QString(v)) {}

    const std::variant<long long, long double, QString>& value() const { return m_value; }

private:
    std::variant<long long, long double, QString> m_value;
};

// Throws ConvertError "Format '<pattern>' invalid or incompatible with argument" when a
// directive is malformed, an argument is missing or of the wrong kind.
QString format(QStringView pattern, std::initializer_list<FormatArg> args,
               const Regional& regional = Regional{});
QString format(QStringView pattern, const std::vector<FormatArg>& args,
               const Regional& regional = Regional{});
// The same without exceptions: nothing when format() would throw.
std::optional<QString> tryFormat(QStringView pattern, const std::vector<FormatArg>& args,
                                 const Regional& regional = Regional{});

// ---- text to numbers and dates
// Blanks around the text are allowed; anything else that does not belong gives nothing.

// Sign, digits, the regional decimal separator, optional exponent (E, sign, digits); no
// thousands separators.
std::optional<double> textToFloat(QStringView text, const Regional& regional = Regional{});
// Optional sign, decimal digits or "$"/"0x" hexadecimal; must fit the type.
std::optional<int> textToInt(QStringView text);
std::optional<long long> textToInt64(QStringView text);
// Day, month, year in the order of the short date pattern, separated by the date separator;
// the year may be left out (the current year) or given with two digits (century window).
// currentYear 0 = the year of today's date.
std::optional<QDate> textToDate(QStringView text, const Regional& regional = Regional{},
                                int currentYear = 0);
// Hours, minutes and optional seconds and milliseconds with the time separator, and an
// optional AM/PM marker.
std::optional<QTime> textToTime(QStringView text, const Regional& regional = Regional{});
// A date, optionally followed by a blank and a time.
std::optional<QDateTime> textToDateTime(QStringView text, const Regional& regional = Regional{},
                                        int currentYear = 0);

// Throwing forms with the program's conversion messages ("'x' is not a valid floating point value",
// "... integer value", "... date", "... time", "... date and time").
double strToFloat(QStringView text, const Regional& regional = Regional{});
int strToInt(QStringView text);
QDate strToDate(QStringView text, const Regional& regional = Regional{}, int currentYear = 0);
QTime strToTime(QStringView text, const Regional& regional = Regional{});
QDateTime strToDateTime(QStringView text, const Regional& regional = Regional{},
                        int currentYear = 0);

}  // namespace platform::text
