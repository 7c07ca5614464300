// Dates and times to text with the date-time pattern language, and day serials.
#include "platform/text/Format.h"

#include <cmath>

namespace platform::text {

namespace {

// Left-pads with zeros to minDigits, and a minDigits of 0 pads nothing: number(7, 2) gives "07",
// while number(2024, 2) stays "2024".
QString number(int value, int minDigits)
{
    QString s = QString::number(value);
    if (s.size() < minDigits)
        s.prepend(QString(minDigits - s.size(), u'0'));
    return s;
}

// Uppercases ASCII letters only, so pattern letters compare the same whatever the locale's case
// rules.
QChar upper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

bool startsWithNoCase(QStringView text, qsizetype at, QStringView word)
{
    if (at + word.size() > text.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (upper(text[at + i]) != upper(word[i]))
            return false;
    return true;
}

// Expands one pattern into m_out, recursing into the regional formats for tokens such as c, ddddd
// and t.
class DateWriter {
public:
    DateWriter(const QDateTime& value, const Regional& r)
        : m_date(value.date()), m_time(value.time()), m_r(r)
    {
        // An invalid value writes as day 0 of the serials, midnight.
        if (!m_date.isValid())
            m_date = QDate(1899, 12, 30);
        if (!m_time.isValid())
            m_time = QTime(0, 0);
    }

    // An empty pattern behaves as "C": the short date, followed by the long time when the time is
    // not midnight.
    QString run(QStringView pattern)
    {
        append(pattern.isEmpty() ? QStringView(u"C") : pattern, 0);
        return m_out;
    }

private:
    void append(QStringView f, int level);
    bool uses12Hour(QStringView f, qsizetype from) const;

    QDate m_date;
    QTime m_time;
    const Regional& m_r;
    QString m_out;
};

// The hour is written on the 12-hour clock when an am/pm marker follows before the next hour.
bool DateWriter::uses12Hour(QStringView f, qsizetype from) const
{
    bool quoted = false;
    for (qsizetype i = from; i < f.size(); ++i) {
        const QChar c = f[i];
        // Quoted text is skipped, so an 'a' inside a literal does not switch the clock.
        if (c == u'\'' || c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'a' || c == u'A')) {
            return startsWithNoCase(f, i, u"AM/PM") || startsWithNoCase(f, i, u"A/P") ||
                   startsWithNoCase(f, i, u"AMPM");
        } else if (!quoted && (c == u'h' || c == u'H')) {
            // A later hour token ends the search. In "hh:nn hh AM/PM" only the second hour is
            // written on the 12-hour clock.
            return false;
        }
    }
    return false;
}

void DateWriter::append(QStringView f, int level)
{
    // Nested regional formats expand at most three levels deep, so a format that refers to itself,
    // such as a short date pattern containing ddddd, stops instead of recursing forever.
    if (level >= 3)
        return;
    QChar lastToken = u' ';
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar starter = f[i];
        QChar token = upper(starter);
        if (token >= u'A' && token <= u'Z') {
            // An M right after an hour letter means minutes, as in "hh:mm". lastToken remembers
            // only letters, so the colon between them does not reset it.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        qsizetype count = 1;
        // A run extends only over repeats of the exact same character, so "Mm" is two runs of one
        // letter each.
        auto takeRun = [&]() {
            while (i + count < f.size() && f[i + count] == starter)
                ++count;
        };
        switch (token.unicode()) {
        case u'Y':
            takeRun();
            // Two or fewer Y write the year modulo 100 with two digits (2024 gives "24"); more Y
            // write four digits.
            m_out += count <= 2 ? number(m_date.year() % 100, 2) : number(m_date.year(), 4);
            break;
        case u'M':
            takeRun();
            if (count == 1)
                m_out += number(m_date.month(), 0);
            else if (count == 2)
                m_out += number(m_date.month(), 2);
            else if (count == 3)
                m_out += m_r.shortMonthNames[m_date.month() - 1];
            else
                m_out += m_r.longMonthNames[m_date.month() - 1];
            break;
        case u'D':
            takeRun();
            switch (count) {
            case 1: m_out += number(m_date.day(), 0); break;
            case 2: m_out += number(m_date.day(), 2); break;
            // dayOfWeek runs from 1 for Monday to 7 for Sunday; % 7 turns Sunday into 0, so index
            // 0 of the name lists is Sunday.
            case 3: m_out += m_r.shortDayNames[m_date.dayOfWeek() % 7]; break;
            case 4: m_out += m_r.longDayNames[m_date.dayOfWeek() % 7]; break;
            case 5: append(m_r.shortDateFormat, level + 1); break;
            default: append(m_r.longDateFormat, level + 1); break;
            }
            break;
        case u'H': {
            takeRun();
            int hour = m_time.hour();
            // Looks ahead from the end of this run: in "h:nn AM/PM" at 15:00 the hour becomes 3,
            // and hours 0 and 12 both write 12.
            if (uses12Hour(f, i + count)) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            m_out += number(hour, count <= 1 ? 0 : 2);
            break;
        }
        case u'N':
            takeRun();
            m_out += number(m_time.minute(), count <= 1 ? 0 : 2);
            break;
        case u'S':
            takeRun();
            m_out += number(m_time.second(), count <= 1 ? 0 : 2);
            break;
        case u'Z':
            takeRun();
            m_out += number(m_time.msec(), count <= 1 ? 0 : 3);
            break;
        case u'T':
            takeRun();
            append(count <= 1 ? m_r.shortTimeFormat : m_r.longTimeFormat, level + 1);
            break;
        case u'C':
            takeRun();
            append(m_r.shortDateFormat, level + 1);
            // As for "C", the time is added only when hours, minutes or seconds are non-zero;
            // milliseconds alone do not count.
            if (m_time.hour() != 0 || m_time.minute() != 0 || m_time.second() != 0) {
                m_out += u' ';
                append(m_r.longTimeFormat, level + 1);
            }
            break;
        case u'A': {
            const bool pm = m_time.hour() >= 12;
            if (startsWithNoCase(f, i, u"AM/PM")) {
                // Copies the pattern's own letters with their case: "am/pm" at 14:00 writes "pm",
                // taken from offset 3.
                m_out += f.mid(i + (pm ? 3 : 0), 2);
                count = 5;
            } else if (startsWithNoCase(f, i, u"A/P")) {
                m_out += f[i + (pm ? 2 : 0)];
                count = 3;
            } else if (startsWithNoCase(f, i, u"AMPM")) {
                m_out += pm ? m_r.timePMString : m_r.timeAMString;
                count = 4;
            } else {
                // A lone A that starts none of the three markers is written as it stands.
                m_out += starter;
            }
            break;
        }
        case u'/':
            m_out += m_r.dateSeparator;
            break;
        case u':':
            m_out += m_r.timeSeparator;
            break;
        case u'\'':
        case u'"': {
            qsizetype j = i + 1;
            while (j < f.size() && f[j] != starter)
                m_out += f[j++];
            // An unclosed quote copies the rest of the pattern; a closed quote also consumes its
            // closing mark.
            count = (j < f.size() ? j + 1 : j) - i;
            break;
        }
        default:
            m_out += starter;
            break;
        }
        i += count;
    }
}

// 30.12.1899, day 0 of the serials.
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

}  // namespace

QString formatDateTime(QStringView pattern, const QDateTime& value, const Regional& regional)
{
    return DateWriter(value, regional).run(pattern);
}

QString dateToStr(QDate date, const Regional& regional)
{
    return formatDateTime(regional.shortDateFormat, QDateTime(date, QTime(0, 0)), regional);
}

QString timeToStr(QTime time, const Regional& regional)
{
    return formatDateTime(regional.longTimeFormat, QDateTime(kEpoch, time), regional);
}

QString dateTimeToStr(const QDateTime& value, const Regional& regional)
{
    return formatDateTime(u"c", value, regional);
}

double toDateTimeSerial(const QDateTime& value)
{
    // Whole days from the epoch plus the time as a fraction of a day. Before the epoch the
    // fraction is subtracted, so 29.12.1899 06:00 gives -1 - 0.25 = -1.25.
    const double days = static_cast<double>(kEpoch.daysTo(value.date()));
    const QTime t = value.time().isValid() ? value.time() : QTime(0, 0);
    const double fraction = t.msecsSinceStartOfDay() / kMsPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromDateTimeSerial(double serial)
{
    // Non-finite serials, and serials beyond three million days either way, give an invalid
    // QDateTime.
    if (!std::isfinite(serial) || std::fabs(serial) > 3e6)
        return {};
    double days = std::trunc(serial);
    // The fraction's magnitude is used on both sides of zero, mirroring toDateTimeSerial: -1.25
    // gives day -1 at 06:00.
    long long ms = std::llround(std::fabs(serial - days) * kMsPerDay);
    // Rounding can reach a full day: 0.9999999999 rounds to 86400000 ms, which becomes midnight of
    // the next day away from zero.
    if (ms >= 86400000LL) {
        ms -= 86400000LL;
        days += serial < 0 ? -1 : 1;
    }
    return QDateTime(kEpoch.addDays(static_cast<qint64>(days)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

}  // namespace platform::text
