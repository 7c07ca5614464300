/*
 * Converts between date and time values and the text the program writes and reads. Fixed ISO
 * shapes are written; a hand-rolled reader takes the two common shapes quickly; a regular
 * expression takes the wider ISO forms; and bindableValue adds the regional short date before a
 * string is bound to a date column.
 */
#include "platform/db/Driver_p.h"

#include "platform/text/Format.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace platform::db {

QString isoDateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString isoTimeText(const QTime &time)
{
    // Milliseconds appear only when nonzero, so whole seconds keep the short HH:mm:ss form.
    return time.msec() != 0 ? time.toString(QStringLiteral("HH:mm:ss.zzz"))
                            : time.toString(QStringLiteral("HH:mm:ss"));
}

QString isoDateTimeText(const QDateTime &value)
{
    const QTime time = value.time();
    // Midnight is written as the date alone, which is also how the 10-character form reads back.
    if (time == QTime(0, 0))
        return isoDateText(value.date());
    return isoDateText(value.date()) + u' ' + isoTimeText(time);
}

namespace {

char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    // Going through unsigned char keeps UTF-8 bytes of 0x80 and above from turning negative; they
    // still fail the digit test.
    return static_cast<unsigned char>(c);
}

// The number written by `count` ASCII digits at `from`, or -1.
template <typename Text>
int digits(Text text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = unit(text[i]);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The texts the program writes, "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss", read without the
// pattern: a statement's result may hold thousands of them. Nothing when the text has
// another shape; an invalid date when it has this shape but names no day or time.
template <typename Text>
std::optional<DateAndTime> parseWritten(Text text)
{
    const auto size = qsizetype(text.size());
    // The size test comes first, so every index read that follows falls inside the text.
    if ((size != 10 && size != 19) || unit(text[4]) != u'-' || unit(text[7]) != u'-')
        return std::nullopt;
    // A non-digit gives -1, which QDate rejects, so month 13 or a stray letter both end as an
    // invalid date rather than nothing.
    const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    if (size == 10)
        return date.isValid() ? DateAndTime{date, QTime(0, 0)} : DateAndTime{};
    if (unit(text[10]) != u' ' || unit(text[13]) != u':' || unit(text[16]) != u':')
        return std::nullopt;
    const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
    return date.isValid() && time.isValid() ? DateAndTime{date, time} : DateAndTime{};
}

}  // namespace

std::optional<DateAndTime> parseWrittenDateTime(std::string_view utf8)
{
    return parseWritten(utf8);
}

std::optional<QVariant> writtenDateValue(std::string_view utf8, FieldType type)
{
    const std::optional<DateAndTime> written = parseWrittenDateTime(utf8);
    if (!written || !written->date.isValid())
        return std::nullopt;
    return type == FieldType::Date ? QVariant(written->date) : QVariant(QDateTime(written->date, written->time));
}

QDateTime parseIsoDateTime(const QString &text)
{
    // A right-shaped text with impossible values returns an invalid result here and never reaches
    // the pattern.
    if (const std::optional<DateAndTime> written = parseWritten(QStringView(text)))
        return written->date.isValid() ? QDateTime(written->date, written->time) : QDateTime();
    static const QRegularExpression pattern(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?"
        "(?:Z|[+-]\\d{2}(?::?\\d{2})?)?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        // The fraction is padded and cut to three digits: 5 becomes 500, 12 becomes 120, 123456
        // becomes 123.
        const int msec = m.capturedLength(7) > 0 ? (m.captured(7) + QStringLiteral("00")).left(3).toInt() : 0;
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0, msec);
        if (!time.isValid())
            return {};
    }
    // A zone suffix is accepted by the pattern but not applied; the result is built from the date
    // and time alone.
    return QDateTime(date, time);
}

QVariant bindableValue(const QVariant &value, FieldType declared)
{
    if (value.isNull() || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    switch (declared) {
    case FieldType::Date:
    case FieldType::DateTime: {
        // ISO text as programs write it, or the short date as screens show it.
        QDateTime parsed = parseIsoDateTime(text);
        if (!parsed.isValid()) {
            if (const std::optional<QDateTime> regional = platform::text::textToDateTime(text.trimmed()))
                parsed = *regional;
        }
        // Text that reads as neither form is handed on unchanged as a string.
        if (!parsed.isValid())
            return value;
        return declared == FieldType::Date ? QVariant(parsed.date()) : QVariant(parsed);
    }
    default:
        return value;
    }
}

QString normalizedLabel(const QString &label)
{
    // A label with any upper-case letter is kept; one with lower-case letters only is upper-cased,
    // so ab becomes AB while Ab stays; one with no letters is kept.
    bool hasLower = false;
    for (QChar c : label) {
        if (c.isUpper())
            return label;
        hasLower = hasLower || c.isLower();
    }
    return hasLower ? label.toUpper() : label;
}

}  // namespace platform::db
