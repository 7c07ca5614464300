/*
 * Reads and writes a data set's current-row values through Field, converting between the stored
 * QVariant and the type the caller asks for. Each read goes through the owning data set's
 * currentValue by the field's index, and each write goes through setCurrentValue, so a Field holds
 * no value of its own. Reads are lenient: null gives 0, false, empty text or an invalid date, and
 * text is parsed under regional settings. setValue converts input to the field's declared type and
 * range before handing it on. Both throw a DbError naming the field's display label for text they
 * cannot read.
 */
#include "platform/db/Field.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/text/Format.h"

#include <cmath>
#include <limits>

namespace platform::db {

namespace pt = platform::text;

// Only integer and float kinds count; Boolean and the date kinds do not.
bool isNumericType(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
        return true;
    default:
        return false;
    }
}

bool isDateTimeType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

bool isBlobType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::Blob;
}

namespace {

// Brings dates, times and date-times to one date-time: a date at midnight, a bare time on the
// fixed day 1899-12-30. Any other type gives an invalid date-time.
QDateTime toDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        return {};
    }
}

// A date-time in a Date field shows only its date. Bytes in a Memo field decode as UTF-8, while
// other bytes show a fixed placeholder instead of their content. Unlisted types use QVariant's own
// conversion, so an int 42 gives "42".
QString defaultText(const QVariant &value, FieldType type)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
        return pt::floatToStr(value.toDouble());
    case QMetaType::QDate:
        return pt::dateToStr(value.toDate());
    case QMetaType::QDateTime:
        return type == FieldType::Date ? pt::dateToStr(value.toDate()) : pt::dateTimeToStr(value.toDateTime());
    case QMetaType::QTime:
        return pt::timeToStr(value.toTime());
    case QMetaType::Bool:
        // Fixed English words whatever the region; setValue and asBoolean read "true" back
        // case-insensitively.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray:
        return type == FieldType::Memo ? QString::fromUtf8(value.toByteArray()) : QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

// Names the field as the user knows it (its display label) and the kind of value it takes
// (UTF-8 text: "tamsayı", "sayı", "tarih").
DbError conversionError(const QString &text, const Field &field, const char *kind)
{
    return DbError(QStringLiteral("'%1' %2 alanı için geçerli bir %3 değil.")
                       .arg(text, field.displayLabel(), QString::fromUtf8(kind)));
}

}  // namespace

// A display format applies only to numbers and dates. Integers pass through the float formatter,
// and text, booleans and bytes ignore the format.
QString formatFieldValue(const QVariant &value, FieldType type, const QString &displayFormat)
{
    if (value.isNull())
        return {};
    if (!displayFormat.isEmpty()) {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return pt::formatFloat(displayFormat, static_cast<long double>(value.toDouble()));
        case QMetaType::QDate:
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            return pt::formatDateTime(displayFormat, toDateTime(value));
        default:
            break;
        }
    }
    return defaultText(value, type);
}

Field::Field(DataSet &dataSet, const QString &name, FieldType type, int size, bool calculated)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_size(size), m_calculated(calculated)
{
}

// Read afresh on every call, so the result follows the data set's current row.
QVariant Field::value() const
{
    return m_dataSet.currentValue(m_index);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::asString() const
{
    return defaultText(value(), m_type);
}

// Null reads as 0. A double rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. Text
// must be an integer after trimming, or the call throws.
qlonglong Field::asLargeInt() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Double:
        return static_cast<qlonglong>(std::llround(v.toDouble()));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const std::optional<long long> n = pt::textToInt64(v.toString().trimmed());
        if (!n)
            throw conversionError(v.toString(), *this, "tamsayı");
        return *n;
    }
    default:
        return v.toLongLong();
    }
}

// Narrows with a check: 3000000000 throws instead of wrapping.
int Field::asInteger() const
{
    const qlonglong n = asLargeInt();
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        throw conversionError(QString::number(n), *this, "tamsayı");
    return static_cast<int>(n);
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        // Text the regional reader refuses is tried once more under invariant settings before the
        // call throws.
        std::optional<double> x = pt::textToFloat(text);
        if (!x)
            x = pt::textToFloat(text, pt::Regional::invariant());
        if (!x)
            throw conversionError(text, *this, "sayı");
        return *x;
    }
    // Date kinds read as their serial number. A bare time sits on the fixed day that toDateTime
    // gives it.
    if (isDateTimeType(m_type))
        return pt::toDateTimeSerial(toDateTime(v));
    return v.toDouble();
}

// Text is true only for "true" in any case or exactly "1"; "yes" or "2" read false without an
// error.
bool Field::asBoolean() const
{
    const QVariant v = value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        return text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || text == u'1';
    }
    return v.toBool();
}

// Text goes through the regional reader only, with no ISO fallback as setValue has, and throws
// when it fails. A double is read as a serial date.
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString) {
        const std::optional<QDateTime> parsed = pt::textToDateTime(v.toString());
        if (!parsed)
            throw conversionError(v.toString(), *this, "tarih");
        return *parsed;
    }
    if (v.typeId() == QMetaType::Double)
        return pt::fromDateTimeSerial(v.toDouble());
    return toDateTime(v);
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

// A get-text handler, when set, replaces formatting entirely.
QString Field::displayText() const
{
    if (m_onGetText)
        return m_onGetText(*this);
    return formatFieldValue(value(), m_type, m_displayFormat);
}

void Field::setValue(const QVariant &input)
{
    // Values take the field's own type, so that what is written back is what a read of
    // the column would give; text is read under the regional settings.
    QVariant v = input;
    const bool text = v.typeId() == QMetaType::QString;
    // Empty text becomes null for every type but String and Memo, so clearing a number or date
    // cell stores null while an empty string stays text.
    if (text && v.toString().isEmpty() && m_type != FieldType::String && m_type != FieldType::Memo)
        v = QVariant();
    if (!v.isNull()) {
        switch (m_type) {
        case FieldType::String:
        case FieldType::Memo:
            if (!text && v.typeId() != QMetaType::QByteArray)
                v = defaultText(v, FieldType::String);
            else if (!text)
                v = QString::fromUtf8(v.toByteArray());
            break;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::LargeInt: {
            qlonglong n = 0;
            if (text) {
                const std::optional<long long> parsed = pt::textToInt64(v.toString().trimmed());
                if (!parsed)
                    throw conversionError(v.toString(), *this, "tamsayı");
                n = *parsed;
            } else if (v.typeId() == QMetaType::Double) {
                n = static_cast<qlonglong>(std::llround(v.toDouble()));
            } else {
                n = v.toLongLong();
            }
            // SmallInt must lie within -32768..32767 and Integer within int's range; LargeInt is
            // unchecked. For example, 40000 into a SmallInt throws.
            const qlonglong low = m_type == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
            const qlonglong high = m_type == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
            if (m_type != FieldType::LargeInt && (n < low || n > high))
                throw conversionError(QString::number(n), *this, "tamsayı");
            // The narrower integer types store an int, and LargeInt stores a qlonglong.
            v = m_type == FieldType::LargeInt ? QVariant(n) : QVariant(static_cast<int>(n));
            break;
        }
        case FieldType::Float:
            if (text) {
                const QString t = v.toString().trimmed();
                std::optional<double> x = pt::textToFloat(t);
                if (!x)
                    x = pt::textToFloat(t, pt::Regional::invariant());
                if (!x)
                    throw conversionError(t, *this, "sayı");
                v = *x;
            } else {
                v = v.toDouble();
            }
            break;
        case FieldType::Boolean:
            // Text follows the same true rule as asBoolean.
            v = text ? QVariant(v.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
                                || v.toString() == u'1')
                     : QVariant(v.toBool());
            break;
        case FieldType::Date:
        case FieldType::DateTime: {
            QDateTime dt;
            if (text) {
                // The regional short date as typed, or an ISO date as a program writes it.
                const std::optional<QDateTime> parsed = pt::textToDateTime(v.toString().trimmed());
                // When the regional reader fails, the ISO reader tries. If neither fits, the
                // date-time stays invalid and the check below throws.
                dt = parsed ? *parsed : parseIsoDateTime(v.toString());
            } else if (v.typeId() == QMetaType::Double) {
                dt = pt::fromDateTimeSerial(v.toDouble());
            } else {
                dt = toDateTime(v);
            }
            if (!dt.isValid())
                throw conversionError(v.toString(), *this, "tarih");
            // A Date field keeps only the day and drops any time.
            v = m_type == FieldType::Date ? QVariant(dt.date()) : QVariant(dt);
            break;
        }
        case FieldType::Time:
            if (text) {
                const std::optional<QTime> parsed = pt::textToTime(v.toString().trimmed());
                if (!parsed)
                    throw conversionError(v.toString(), *this, "saat");
                v = *parsed;
            } else if (v.typeId() == QMetaType::QDateTime) {
                v = v.toDateTime().time();
            }
            break;
        case FieldType::Blob:
            if (v.typeId() != QMetaType::QByteArray)
                v = text ? v.toString().toUtf8() : v.toByteArray();
            break;
        case FieldType::Unknown:
            break;
        }
    }
    // Null, including emptied text, is handed on too, so the cell is cleared.
    m_dataSet.setCurrentValue(*this, v);
}

}  // namespace platform::db
