// Text to numbers, dates and times under regional settings. Every function reads the whole
// text (blanks around it allowed) and answers nothing on anything it cannot read.
#include "platform/text/Format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform::text {

namespace {

// Only space and tab count as blanks, both for trimming and between parts.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmed(QStringView text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && isBlank(text[a]))
        ++a;
    while (b > a && isBlank(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

// Only ASCII 0 to 9, so digits of other scripts are rejected.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Folds ASCII letters only; other characters are compared as they are.
QChar upper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

// Date order from the short date pattern: the order in which d, m and y first appear.
enum class Order { DMY, MDY, YMD };

// The first D, M or Y letter decides: "yyyy-mm-dd" gives YMD. A pattern with none of them counts
// as DMY.
Order dateOrder(const QString& pattern)
{
    for (QChar c : pattern) {
        switch (upper(c).unicode()) {
        case u'D': return Order::DMY;
        case u'M': return Order::MDY;
        case u'Y': return Order::YMD;
        default: break;
        }
    }
    return Order::DMY;
}

// number, character and word skip blanks first, so blanks are allowed between parts. The blanks
// stay skipped even when the match fails, which is why callers save and restore pos().
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }
    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype p) { m_pos = p; }

    // Up to 9 digits after optional blanks; digitCount tells how many were read.
    bool number(int& value, int& digitCount)
    {
        skipBlanks();
        value = 0;
        digitCount = 0;
        while (m_pos < m_text.size() && isDigit(m_text[m_pos])) {
            // Nine digits stay below 2^31, so value cannot overflow; a tenth digit fails the read.
            if (digitCount == 9)
                return false;
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++digitCount;
            ++m_pos;
        }
        return digitCount > 0;
    }

    bool character(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // A word compared without regard to ASCII case.
    bool word(const QString& w)
    {
        skipBlanks();
        // An empty word never matches, so an empty regional AM/PM string cannot match.
        if (w.isEmpty() || m_pos + w.size() > m_text.size())
            return false;
        for (qsizetype i = 0; i < w.size(); ++i)
            if (upper(m_text[m_pos + i]) != upper(w[i]) && m_text[m_pos + i] != w[i])
                return false;
        m_pos += w.size();
        return true;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

bool scanDate(Scanner& s, const Regional& r, int currentYear, QDate& out)
{
    int n[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    if (!s.number(n[0], digits[0]))
        return false;
    count = 1;
    // Reads up to three numbers joined by the date separator; a separator with no number after it
    // fails.
    while (count < 3) {
        const qsizetype save = s.pos();
        if (!s.character(r.dateSeparator)) {
            s.setPos(save);
            break;
        }
        if (!s.number(n[count], digits[count])) {
            s.setPos(save);
            return false;
        }
        ++count;
    }
    // A single number is not a date.
    if (count < 2)
        return false;
    const Order order = dateOrder(r.shortDateFormat);
    int day = 0, month = 0, year = 0, yearDigits = 0;
    // With a YMD pattern the two numbers are read as month then day, as for MDY.
    if (count == 2) {
        // day and month only: the current year
        year = currentYear;
        // Four year digits keep the current year out of the century window below.
        yearDigits = 4;
        if (order == Order::MDY) {
            month = n[0];
            day = n[1];
        } else if (order == Order::YMD) {
            month = n[0];
            day = n[1];
        } else {
            day = n[0];
            month = n[1];
        }
    } else {
        switch (order) {
        case Order::DMY: day = n[0]; month = n[1]; year = n[2]; yearDigits = digits[2]; break;
        case Order::MDY: month = n[0]; day = n[1]; year = n[2]; yearDigits = digits[2]; break;
        case Order::YMD: year = n[0]; yearDigits = digits[0]; month = n[1]; day = n[2]; break;
        }
    }
    // A one- or two-digit year with a window lands in the hundred years that start window years
    // before currentYear. With 2024 and window 50 the threshold is 1974, so 30 gives 2030 and 80
    // gives 1980. Without a window the current century is used, so 99 gives 2099.
    if (yearDigits <= 2) {
        const int window = r.twoDigitYearCenturyWindow;
        if (window > 0) {
            const int threshold = currentYear - window;
            year += (threshold / 100) * 100;
            if (year < threshold)
                year += 100;
        } else {
            year += (currentYear / 100) * 100;
        }
    }
    // QDate::isValid rejects impossible days such as 31 April; years outside 1..9999 also fail.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    out = QDate(year, month, day);
    return true;
}

bool scanTime(Scanner& s, const Regional& r, QTime& out)
{
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    // An AM/PM marker may stand before or after the time.
    auto marker = [&]() -> int {
        // Saving and restoring the position undoes the blanks that word skips even when it fails.
        // The regional strings are tried before the literal AM and PM.
        const qsizetype save = s.pos();
        if (s.word(r.timeAMString) || s.word(QStringLiteral("AM")))
            return 1;
        s.setPos(save);
        if (s.word(r.timePMString) || s.word(QStringLiteral("PM")))
            return 2;
        s.setPos(save);
        return 0;
    };
    int ampm = marker();
    // Hours and minutes are required; seconds and milliseconds are optional.
    if (!s.number(hour, digits))
        return false;
    if (!s.character(r.timeSeparator))
        return false;
    if (!s.number(minute, digits))
        return false;
    if (s.character(r.timeSeparator)) {
        if (!s.number(second, digits))
            return false;
        // Milliseconds follow "." or the regional decimal separator, at most three digits read as
        // a count: ".5" gives 5 ms.
        if (s.character(u'.') || s.character(r.decimalSeparator)) {
            if (!s.number(msec, digits) || digits > 3)
                return false;
        }
    }
    // A marker is looked for after the time only if none came before it. A second marker is left
    // unread and fails the caller's end check.
    if (ampm == 0)
        ampm = marker();
    // With a marker the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes
    // 13.
    if (ampm != 0) {
        if (hour < 1 || hour > 12)
            return false;
        hour %= 12;
        if (ampm == 2)
            hour += 12;
    }
    // Rejects minutes or seconds out of range, and hours above 23 without a marker.
    if (!QTime::isValid(hour, minute, second, msec))
        return false;
    out = QTime(hour, minute, second, msec);
    return true;
}

// currentYear 0 means the year of today's date from the system clock.
int yearOrToday(int currentYear)
{
    return currentYear != 0 ? currentYear : QDate::currentDate().year();
}

// Builds messages such as "'abc' is not a valid date".
QString invalid(QStringView text, const char16_t* what)
{
    return QStringLiteral("'%1' is not a valid %2").arg(text, QStringView(what));
}

}  // namespace

// Copies the accepted characters into ASCII, with the regional separator replaced by '.', so
// std::from_chars, which ignores the locale, reads the value. The syntax is checked here, and any
// leftover character fails.
std::optional<double> textToFloat(QStringView text, const Regional& regional)
{
    const QStringView t = trimmed(text);
    std::string ascii;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ascii += static_cast<char>(t[i++].unicode());
    int mantissaDigits = 0;
    while (i < t.size() && isDigit(t[i])) {
        ascii += static_cast<char>(t[i++].unicode());
        ++mantissaDigits;
    }
    if (i < t.size() && t[i] == regional.decimalSeparator) {
        ascii += '.';
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            ascii += static_cast<char>(t[i++].unicode());
            ++mantissaDigits;
        }
    }
    // At least one digit must stand before or after the separator: "5", ",5" and "5," read with
    // ',' as the separator, but the separator alone does not.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ascii += static_cast<char>(t[i++].unicode());
        int expDigits = 0;
        while (i < t.size() && isDigit(t[i])) {
            ascii += static_cast<char>(t[i++].unicode());
            ++expDigits;
        }
        // An exponent needs digits: "1e" and "1e+" fail.
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    const char* first = ascii.c_str();
    // from_chars does not accept a leading '+', so it is skipped.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto res = std::from_chars(first, ascii.c_str() + ascii.size(), value);
    // Out-of-range results are decided by the exponent sign: "1e-400" gives 0, and "1e400" fails.
    if (res.ec == std::errc::result_out_of_range) {
        // Too small a value reads as zero; too large a one fails.
        const auto e = ascii.find('e');
        if (e != std::string::npos && ascii[e + 1] == '-')
            return 0.0;
        return std::nullopt;
    }
    // Also rejects a read that stopped early.
    if (res.ec != std::errc() || res.ptr != ascii.c_str() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> textToInt64(QStringView text)
{
    const QStringView t = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    int base = 10;
    // After the sign, "$" or "0x" selects hexadecimal: "-$80" gives -128. A prefix with nothing
    // after it fails.
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size())
        return std::nullopt;
    unsigned long long magnitude = 0;
    // The limit is one larger for negative numbers, so the most negative long long can be read.
    const unsigned long long limit =
        negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < t.size(); ++i) {
        const int d = base == 16 ? hexValue(t[i]) : (isDigit(t[i]) ? t[i].unicode() - u'0' : -1);
        if (d < 0)
            return std::nullopt;
        // Checks before multiplying that magnitude * base + d stays within limit, so the unsigned
        // arithmetic never wraps.
        if (magnitude > (limit - d) / base)
            return std::nullopt;
        magnitude = magnitude * base + d;
    }
    // The minimum is returned directly, because its magnitude does not fit a positive long long.
    if (negative)
        return magnitude == 9223372036854775808ULL ? std::numeric_limits<long long>::min()
                                                   : -static_cast<long long>(magnitude);
    return static_cast<long long>(magnitude);
}

std::optional<int> textToInt(QStringView text)
{
    // Reads the text as 64-bit and then range-checks it, so text outside int fails instead of
    // wrapping.
    const std::optional<long long> v = textToInt64(text);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<QDate> textToDate(QStringView text, const Regional& regional, int currentYear)
{
    Scanner s(text);
    QDate d;
    if (!scanDate(s, regional, yearOrToday(currentYear), d))
        return std::nullopt;
    // Apart from trailing blanks, the date must fill the text.
    s.skipBlanks();
    if (!s.atEnd())
        return std::nullopt;
    return d;
}

std::optional<QTime> textToTime(QStringView text, const Regional& regional)
{
    Scanner s(text);
    QTime t;
    if (!scanTime(s, regional, t))
        return std::nullopt;
    s.skipBlanks();
    if (!s.atEnd())
        return std::nullopt;
    return t;
}

std::optional<QDateTime> textToDateTime(QStringView text, const Regional& regional,
                                        int currentYear)
{
    Scanner s(text);
    QDate d;
    QTime t(0, 0);
    // A date may be followed by a time; a date alone keeps the time 00:00.
    if (scanDate(s, regional, yearOrToday(currentYear), d)) {
        s.skipBlanks();
        if (!s.atEnd() && !scanTime(s, regional, t))
            return std::nullopt;
    } else {
        // Without a date, the text is read again from the start as a time on 30.12.1899, the zero
        // day of the serial count.
        s.setPos(0);
        d = QDate(1899, 12, 30);
        if (!scanTime(s, regional, t))
            return std::nullopt;
    }
    s.skipBlanks();
    if (!s.atEnd())
        return std::nullopt;
    return QDateTime(d, t);
}

double strToFloat(QStringView text, const Regional& regional)
{
    if (auto v = textToFloat(text, regional))
        return *v;
    // This and the other str functions throw ConvertError with a message built by invalid() when
    // their text form answers nothing.
    throw ConvertError(invalid(text, u"floating point value"));
}

int strToInt(QStringView text)
{
    if (auto v = textToInt(text))
        return *v;
    throw ConvertError(invalid(text, u"integer value"));
}

QDate strToDate(QStringView text, const Regional& regional, int currentYear)
{
    if (auto v = textToDate(text, regional, currentYear))
        return *v;
    throw ConvertError(invalid(text, u"date"));
}

QTime strToTime(QStringView text, const Regional& regional)
{
    if (auto v = textToTime(text, regional))
        return *v;
    throw ConvertError(invalid(text, u"time"));
}

QDateTime strToDateTime(QStringView text, const Regional& regional, int currentYear)
{
    if (auto v = textToDateTime(text, regional, currentYear))
        return *v;
    throw ConvertError(invalid(text, u"date and time"));
}

}  // namespace platform::text
