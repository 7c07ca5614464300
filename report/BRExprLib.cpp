/*
 * Implements the function library and the built-in functions. TBRLibrary keeps entries in
 * registration order behind a mutex; BRFunctionLibrary builds the global TBRFunctionLibrary once
 * with the built-ins and never frees it, and GetFunction turns a name into a fresh element through
 * the entry's factory pointer, or into an error element. Plain functions check their argument
 * count and kinds in Calculate and return an error-kind result instead of throwing. Aggregates
 * take one value per Aggregate call into running state, give it back from Calculate and start over
 * on Reset.
 */
#include "report/BRExprLib.h"

#include "platform/text/Cp1254.h"
#include "platform/text/Format.h"
#include "platform/text/Rounding.h"
#include "platform/text/TurkishCase.h"
#include "report/BRExprMessages_p.h"
#include "report/BRExprText_p.h"

#include <QDate>
#include <QTime>
#include <QtNumeric>

#include <cmath>
#include <exception>
#include <limits>

using namespace brexpr;

bool brexpr::isNumeric(const TBREvResult &r)
{
    return r.kind == TBREvKind::Integer || r.kind == TBREvKind::Float;
}

// Any kind other than Integer reads floatValue, so callers check isNumeric first.
double brexpr::numericValue(const TBREvResult &r)
{
    return r.kind == TBREvKind::Integer ? static_cast<double>(r.intValue) : r.floatValue;
}

TBREvResult brexpr::wrongArguments(const QString &name)
{
    return TBREvResult::error(fill(msg::wrongArguments(), name));
}

namespace
{

TBREvResult integerOverflow(const QString &name)
{
    return TBREvResult::error(fill(msg::integerOverflow(), name));
}

// A whole float as a 64-bit integer, or nothing when it does not fit (NaN included).
std::optional<qint64> toInt64(long double value)
{
    // 2^63 is exact in a long double; the maximum itself is not.
    if (!(value >= -0x1p63L && value < 0x1p63L))
        return std::nullopt;
    // The range check above makes this conversion defined; callers pass values already made whole.
    return static_cast<qint64>(value);
}

// The argument of UPPER, LOWER and PRETTY, or the error that replaces the result.
std::optional<TBREvResult> caseArgumentError(int count, const TBREvResult &argument, const QString &name)
{
    // The count is checked before the kind, so a call with no argument reports a missing argument;
    // an error argument is passed on as the result.
    if (count != 1)
        return TBREvResult::error(fill(msg::missingArgument(), name));
    if (argument.kind == TBREvKind::Error)
        return argument;
    if (argument.kind != TBREvKind::String)
        return wrongArguments(name);
    return std::nullopt;
}

void registerBuiltIns(TBRFunctionLibrary &library)
{
    // Every built-in is registered under this same vendor string.
    const QString vendor = QStringLiteral("Korvaden");
    struct BuiltIn {
        TBREvFunctionClass elementClass;
        const char16_t *name;
        const char16_t *data;
        const char16_t *description;
    };
    // The data string is the category digit, an index into BRFunctionCategories, then one letter
    // per argument: "7SNN" for COPY is category 7 ("Other") with a text and two numbers; "2NN" for
    // DIV is 2 ("Math & trig") with two numbers; "1" for TIME is "Date & time" with none.
    const BuiltIn builtIns[] = {
        { BRFunctionClass<TBREvIfFunction>, u"IF", u"5BVV",
            u"IF(<Exp>, <X>, <Y>)|Returns <X> or <Y> depending on the boolean expression <Exp>" },
        { BRFunctionClass<TBREvStrFunction>, u"STR", u"7N", u"STR(<X>)|Convert a numeric <X> to a string" },
        { BRFunctionClass<TBREvUpperFunction>, u"UPPER", u"7S",
            u"UPPER(<X>)|Converts a string to upper case letters" },
        { BRFunctionClass<TBREvLowerFunction>, u"LOWER", u"7S",
            u"LOWER(<X>)|Converts a string to lower case letters" },
        { BRFunctionClass<TBREvPrettyFunction>, u"PRETTY", u"7S",
            u"PRETTY(<X>)|Makes the first character upper case and the rest lower case" },
        { BRFunctionClass<TBREvTimeFunction>, u"TIME", u"1", u"TIME|Return current time as a string" },
        { BRFunctionClass<TBREvDateFunction>, u"DATE", u"1", u"DATE|Return current date as a string" },
        { BRFunctionClass<TBREvCopyFunction>, u"COPY", u"7SNN",
            u"COPY(<X>, <St>,<Len>)|Returns a substring of string X" },
        { BRFunctionClass<TBREvSumFunction>, u"SUM", u"3N", u"SUM(<X>)|Sums the numeric <X>" },
        { BRFunctionClass<TBREvCountFunction>, u"COUNT", u"3", u"COUNT|Increments for each iteration" },
        { BRFunctionClass<TBREvMaxFunction>, u"MAX", u"3V", u"MAX(<X>)|Returns the highest <X>" },
        { BRFunctionClass<TBREvMinFunction>, u"MIN", u"3V", u"MIN(<X>)|Returns the lowest <X>" },
        { BRFunctionClass<TBREvAverageFunction>, u"AVERAGE", u"3N",
            u"AVERAGE(<X>)|Returns the average of numeric <X>" },
        { BRFunctionClass<TBREvTrue>, u"TRUE", u"5", u"TRUE|boolean value" },
        { BRFunctionClass<TBREvFalse>, u"FALSE", u"5", u"FALSE|boolean value" },
        { BRFunctionClass<TBREvIntFunction>, u"INT", u"2N", u"INT(<X>)|Returns the integer part of <X>" },
        { BRFunctionClass<TBREvFracFunction>, u"FRAC", u"2N",
            u"FRAC(<X>)|Returns the fractional part of <X>" },
        { BRFunctionClass<TBREvSQRTFunction>, u"SQRT", u"2N", u"SQRT(<X>)|Returns square root of <X>" },
        { BRFunctionClass<TBREvDivFunction>, u"DIV", u"2NN",
            u"DIV(<X>, <Y>) | Integer division of <X> by <Y>" },
        { BRFunctionClass<TBREvTypeOfFunction>, u"TYPEOF", u"6N",
            u"TYPEOF(<Exp>)|Returns the data type of <Exp>" },
        { BRFunctionClass<TBREvFormatNumericFunction>, u"FORMATNUMERIC", u"7SN",
            u"FORMATNUMERIC(<F>,<N>)|Formats numeric <N> using the mask in <F>" },
    };
    // Registering first makes these the entries look-up finds, so a later RegisterBRFunction of
    // the same name never shadows them.
    for (const BuiltIn &b : builtIns) {
        library.Add({ QString::fromUtf16(b.name), QString::fromUtf16(b.description), vendor,
            QString::fromUtf16(b.data), b.elementClass });
    }
}

} // namespace

// ---- the library

const TBRLibraryEntry *TBRLibrary::GetEntry(int index) const
{
    // Entries are held by unique_ptr and never removed, so the returned pointer stays valid after
    // the lock is released, even when Add reallocates the vector.
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

int TBRLibrary::Count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

int TBRLibrary::IndexOf(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    // ASCII case is ignored and the first match wins.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (platform::text::sameIdentifier(m_entries[i]->name, name))
            return static_cast<int>(i);
    }
    return -1;
}

void TBRLibrary::Add(TBRLibraryEntry entry)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::make_unique<TBRLibraryEntry>(std::move(entry)));
}

std::unique_ptr<TBREvElement> TBRFunctionLibrary::GetFunction(const QString &name) const
{
    if (std::unique_ptr<TBREvElementFunction> function = GetFunctionIfKnown(name))
        return function;
    return std::make_unique<TBREvElementError>(fill(msg::unknownFunction(), name));
}

std::unique_ptr<TBREvElementFunction> TBRFunctionLibrary::GetFunctionIfKnown(const QString &name) const
{
    // An unknown name's -1 goes straight into GetEntry, which turns it into nullptr; the two calls
    // take the lock separately.
    const TBRLibraryEntry *entry = GetEntry(IndexOf(name));
    // An entry without a factory counts as unknown.
    if (!entry || !entry->elementClass)
        return nullptr;
    return entry->elementClass();
}

TBRFunctionLibrary &BRFunctionLibrary()
{
    // Static initialisation runs the lambda once, even when first calls race; the library is never
    // freed.
    static TBRFunctionLibrary *const library = [] {
        auto *created = new TBRFunctionLibrary;
        registerBuiltIns(*created);
        return created;
    }();
    return *library;
}

void RegisterBRFunction(TBREvFunctionClass elementClass, const QString &name, const QString &description,
    const QString &vendor, const QString &data)
{
    // No duplicate check: an entry with an existing name is listed but never found before the
    // earlier one.
    BRFunctionLibrary().Add({ name, description, vendor, data, elementClass });
}

QStringList BRFunctionCategories()
{
    // The position of each name matches the category digit in the data strings.
    return { QStringLiteral("All"), QStringLiteral("Date & time"), QStringLiteral("Math & trig"),
        QStringLiteral("Statistical"), QStringLiteral("Database"), QStringLiteral("Logical"),
        QStringLiteral("Information"), QStringLiteral("Other") };
}

// ---- constants, logic and information

TBREvResult TBREvTrue::Calculate()
{
    if (ArgumentCount() != 0)
        return TBREvResult::error(msg::tooManyArguments());
    return TBREvResult::fromBoolean(true);
}

TBREvResult TBREvFalse::Calculate()
{
    if (ArgumentCount() != 0)
        return TBREvResult::error(msg::tooManyArguments());
    return TBREvResult::fromBoolean(false);
}

TBREvResult TBREvIfFunction::Calculate()
{
    // The condition must be a real boolean; a number such as 1 is rejected. Both branches arrive
    // already computed, and the one not chosen is dropped even if it is an error.
    if (ArgumentCount() != 3 || Argument(0).kind != TBREvKind::Boolean)
        return wrongArguments(QStringLiteral("IF"));
    return Argument(0).boolValue ? Argument(1) : Argument(2);
}

TBREvResult TBREvTypeOfFunction::Calculate()
{
    if (ArgumentCount() != 1)
        return wrongArguments(QStringLiteral("TypeOf"));
    switch (Argument(0).kind) {
    case TBREvKind::Integer:
        return TBREvResult::fromString(QStringLiteral("INTEGER"));
    case TBREvKind::Float:
        return TBREvResult::fromString(QStringLiteral("FLOAT"));
    case TBREvKind::String:
        return TBREvResult::fromString(QStringLiteral("STRING"));
    case TBREvKind::Boolean:
        return TBREvResult::fromString(QStringLiteral("BOOLEAN"));
    // An error argument falls through to the "ERROR" string rather than being passed on.
    case TBREvKind::Error:
        break;
    }
    return TBREvResult::fromString(QStringLiteral("ERROR"));
}

// ---- arithmetic

TBREvResult TBREvIntFunction::Calculate()
{
    if (ArgumentCount() != 1 || !isNumeric(Argument(0)))
        return wrongArguments(QStringLiteral("INT"));
    // An integer comes back unchanged.
    if (Argument(0).kind == TBREvKind::Integer)
        return Argument(0);
    // Truncation goes toward zero: 2.7 gives 2 and -2.7 gives -2. Out-of-range floats, such as
    // 1e19 beyond 2^63, and NaN give the overflow error.
    const std::optional<qint64> value = toInt64(std::trunc(static_cast<long double>(Argument(0).floatValue)));
    if (!value)
        return integerOverflow(QStringLiteral("INT"));
    return TBREvResult::fromInteger(*value);
}

TBREvResult TBREvFracFunction::Calculate()
{
    if (ArgumentCount() != 1 || !isNumeric(Argument(0)))
        return wrongArguments(QStringLiteral("FRAC"));
    // An integer gives the float 0.0, not the integer 0.
    if (Argument(0).kind == TBREvKind::Integer)
        return TBREvResult::fromFloat(0.0);
    return TBREvResult::fromFloat(static_cast<double>(platform::text::fracPart(Argument(0).floatValue)));
}

TBREvResult TBREvSQRTFunction::Calculate()
{
    // NaN fails the comparison as well, as the floating-point unit rejects it.
    if (ArgumentCount() != 1 || !isNumeric(Argument(0)) || !(numericValue(Argument(0)) >= 0.0))
        return TBREvResult::error(msg::invalidSqrt());
    // numericValue turns an integer into a double first, so SQRT(9) gives the float 3.
    return TBREvResult::fromFloat(std::sqrt(numericValue(Argument(0))));
}

TBREvResult TBREvDivFunction::Calculate()
{
    const QString name = QStringLiteral("DIV");
    if (ArgumentCount() != 2 || !isNumeric(Argument(0)) || !isNumeric(Argument(1)))
        return wrongArguments(name);
    // Floats are first rounded to the nearest integer, halves to the even neighbour.
    auto operand = [](const TBREvResult &r) -> std::optional<qint64> {
        if (r.kind == TBREvKind::Integer)
            return r.intValue;
        // Infinities and NaN give the overflow error, not a division error.
        if (!std::isfinite(r.floatValue))
            return std::nullopt;
        // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4, so DIV(7.5, 2) computes
        // 8 / 2 = 4.
        return toInt64(std::nearbyint(static_cast<long double>(r.floatValue)));
    };
    const std::optional<qint64> x = operand(Argument(0));
    const std::optional<qint64> y = operand(Argument(1));
    if (!x || !y)
        return integerOverflow(name);
    // Zero is checked after rounding, so DIV(5, 0.4) rounds the divisor to 0 and gives the
    // division-by-zero error.
    if (*y == 0)
        return TBREvResult::error(msg::divisionByZero());
    // The lowest 64-bit value divided by -1 has no 64-bit result, so it is refused before
    // dividing.
    if (*x == std::numeric_limits<qint64>::min() && *y == -1)
        return integerOverflow(name);
    // Integer division truncates toward zero: DIV(-7, 2) is -3.
    return TBREvResult::fromInteger(*x / *y);
}

// ---- text

TBREvResult TBREvStrFunction::Calculate()
{
    // A wrong argument count gives the conversion error here, not the wrong-arguments one.
    if (ArgumentCount() != 1)
        return TBREvResult::error(msg::conversionError());
    const TBREvResult &argument = Argument(0);
    // Integers, floats and booleans are converted with the regional settings; strings and errors
    // are refused.
    if (argument.kind == TBREvKind::String || argument.kind == TBREvKind::Error)
        return TBREvResult::error(msg::conversionError());
    return TBREvResult::fromString(BREvResultToString(argument, Regional()));
}

TBREvResult TBREvUpperFunction::Calculate()
{
    if (auto error = caseArgumentError(ArgumentCount(), Argument(0), QStringLiteral("UPPER")))
        return *error;
    return TBREvResult::fromString(platform::text::turkishUpper(Argument(0).stringValue));
}

TBREvResult TBREvLowerFunction::Calculate()
{
    if (auto error = caseArgumentError(ArgumentCount(), Argument(0), QStringLiteral("LOWER")))
        return *error;
    return TBREvResult::fromString(platform::text::turkishLower(Argument(0).stringValue));
}

TBREvResult TBREvPrettyFunction::Calculate()
{
    if (auto error = caseArgumentError(ArgumentCount(), Argument(0), QStringLiteral("PRETTY")))
        return *error;
    const QString &text = Argument(0).stringValue;
    // An empty string comes back as it is, since it has no first character to raise.
    if (text.isEmpty())
        return Argument(0);
    // Text is characters, so no character spans two units of the single-byte code page.
    return TBREvResult::fromString(
        platform::text::turkishUpper(text.left(1)) + platform::text::turkishLower(QStringView(text).mid(1)));
}

TBREvResult TBREvTimeFunction::Calculate()
{
    if (ArgumentCount() != 0)
        return TBREvResult::error(msg::tooManyArguments());
    return TBREvResult::fromString(platform::text::timeToStr(QTime::currentTime(), Regional()));
}

TBREvResult TBREvDateFunction::Calculate()
{
    if (ArgumentCount() != 0)
        return TBREvResult::error(msg::tooManyArguments());
    return TBREvResult::fromString(platform::text::dateToStr(QDate::currentDate(), Regional()));
}

TBREvResult TBREvCopyFunction::Calculate()
{
    // Start and length must be integers; a float such as 2.0 is refused.
    if (ArgumentCount() != 3 || Argument(0).kind != TBREvKind::String
        || Argument(1).kind != TBREvKind::Integer || Argument(2).kind != TBREvKind::Integer)
        return wrongArguments(QStringLiteral("COPY"));
    const QString &text = Argument(0).stringValue;
    // Start and length count characters: one beyond the 16-bit range (a surrogate pair) is
    // one, never cut in two. A start below 1 counts as 1; the range is clipped to the text.
    const auto walk = [&text](qsizetype unit, qint64 characters) {
        // A character starting a surrogate pair advances two units, any other one unit; the walk
        // stops at the end of the text.
        for (; characters > 0 && unit < text.size(); --characters)
            unit += 1 + platform::text::startsSurrogatePair(text, unit);
        return unit;
    };
    // With "abcdef", start 2 and length 3: begin = walk(0, 1) = 1, end = walk(1, 3) = 4, and mid
    // gives "bcd". A start past the end gives begin = size and an empty result; a length of 0 or
    // less gives end = begin and an empty result.
    const qsizetype begin = walk(0, std::max<qint64>(Argument(1).intValue, 1) - 1);
    const qsizetype end = walk(begin, Argument(2).intValue);
    return TBREvResult::fromString(text.mid(begin, end - begin));
}

TBREvResult TBREvFormatNumericFunction::Calculate()
{
    if (ArgumentCount() != 2 || Argument(0).kind != TBREvKind::String || !isNumeric(Argument(1)))
        return wrongArguments(QStringLiteral("FORMATNUMERIC"));
    const double value = numericValue(Argument(1));
    // Infinities and NaN are refused before the mask is applied.
    if (!std::isfinite(value))
        return TBREvResult::error(msg::invalidFormat());
    // Any std::exception thrown while formatting becomes the invalid-format error result.
    try {
        return TBREvResult::fromString(
            platform::text::formatFloat(Argument(0).stringValue, value, Regional()));
    } catch (const std::exception &) {
        return TBREvResult::error(msg::invalidFormat());
    }
}

// ---- aggregates

void TBREvSumFunction::Aggregate()
{
    // An empty field is skipped entirely.
    if (ArgumentCount() != 1 || Argument(0).isNull)
        return;
    const TBREvResult &value = Argument(0);
    // The first value sets the total's kind: a string or boolean first value makes the total the
    // wrong-arguments error at once.
    if (!m_hasValue) {
        m_hasValue = true;
        if (isNumeric(value))
            m_total = value;
        else if (value.kind == TBREvKind::Error)
            m_total = value;
        else
            m_total = wrongArguments(m_name);
        return;
    }
    // An error total stays until Reset; later values are ignored.
    if (m_total.kind == TBREvKind::Error)
        return;
    switch (value.kind) {
    case TBREvKind::Integer:
        if (m_total.kind == TBREvKind::Integer) {
            // On overflow the wrapped sum written by qAddOverflow is discarded and the total
            // becomes the integer-overflow error.
            if (qAddOverflow(m_total.intValue, value.intValue, &m_total.intValue))
                m_total = TBREvResult::error(fill(msg::integerOverflow(), m_name));
        } else {
            // Once the total is a float, integers are added as doubles and it stays a float.
            m_total = floatResult(m_total.floatValue + static_cast<double>(value.intValue));
        }
        break;
    case TBREvKind::Float:
        // A float joining an integer total makes the total a float.
        m_total = floatResult(numericValue(m_total) + value.floatValue);
        break;
    case TBREvKind::String:
        m_total = wrongArguments(m_name);
        break;
    // After the first value, booleans and errors are skipped without touching the total.
    case TBREvKind::Boolean:
    case TBREvKind::Error:
        break;
    }
}

TBREvResult TBREvSumFunction::Calculate()
{
    if (ArgumentCount() != 1)
        return wrongArguments(m_name);
    return m_total;
}

void TBREvSumFunction::Reset()
{
    // The total returns to integer 0, so a SUM over no values gives the integer 0.
    m_total = TBREvResult::fromInteger(0);
    m_hasValue = false;
}

void TBREvAverageFunction::Aggregate()
{
    // An empty field is no value: it is neither added nor counted.
    if (ArgumentCount() != 1 || Argument(0).isNull)
        return;
    // The average is recomputed on every value, so Calculate only returns it. Values 1 and 2 give
    // the integer total 3 and the float average 1.5; once the total is an error, the average
    // becomes that error while the count still grows.
    TBREvSumFunction::Aggregate();
    ++m_count;
    if (isNumeric(m_total))
        m_average = TBREvResult::fromFloat(numericValue(m_total) / m_count);
    else
        m_average = m_total;
}

TBREvResult TBREvAverageFunction::Calculate()
{
    if (ArgumentCount() != 1)
        return wrongArguments(QStringLiteral("AVERAGE"));
    return m_average;
}

void TBREvAverageFunction::Reset()
{
    TBREvSumFunction::Reset();
    m_count = 0;
    m_average = TBREvResult::fromFloat(0.0);
}

void TBREvCountFunction::Aggregate()
{
    // Every call counts: COUNT takes no argument and has no empty-field check.
    ++m_count;
}

TBREvResult TBREvCountFunction::Calculate()
{
    // The message is prefixed so the fault names COUNT.
    if (ArgumentCount() != 0)
        return TBREvResult::error(msg::countPrefix() + msg::tooManyArguments());
    return TBREvResult::fromInteger(m_count);
}

void TBREvMaxFunction::Aggregate()
{
    if (ArgumentCount() != 1 || Argument(0).isNull)
        return;
    const TBREvResult &value = Argument(0);
    // The first value is kept whatever its kind, a string or an error included.
    if (!m_hasValue) {
        m_kept = value;
        m_hasValue = true;
    } else if (Replaces(value, m_kept)) {
        m_kept = value;
    }
}

TBREvResult TBREvMaxFunction::Calculate()
{
    if (ArgumentCount() != 1)
        return wrongArguments(FunctionName());
    return m_kept;
}

void TBREvMaxFunction::Reset()
{
    // After Reset and before any value, Calculate gives the integer 0.
    m_kept = TBREvResult::fromInteger(0);
    m_hasValue = false;
}

namespace
{

// Orders a candidate against the kept value by the kept value's kind: numbers numerically,
// strings by their single-byte order, false below true. Values of other kinds, and errors,
// are not comparable (nothing).
std::optional<int> compareForExtreme(const TBREvResult &candidate, const TBREvResult &kept)
{
    if (isNumeric(kept) && isNumeric(candidate)) {
        // Two integers are compared exactly; doubles would lose precision above 2^53.
        if (kept.kind == TBREvKind::Integer && candidate.kind == TBREvKind::Integer)
            return candidate.intValue < kept.intValue ? -1 : (candidate.intValue > kept.intValue ? 1 : 0);
        // A mixed integer and float pair is compared as doubles; a NaN on either side compares as
        // equal and so never replaces.
        const double a = numericValue(candidate);
        const double b = numericValue(kept);
        if (a < b)
            return -1;
        return a > b ? 1 : 0;
    }
    if (kept.kind == TBREvKind::String && candidate.kind == TBREvKind::String)
        return compareSingleByte(candidate.stringValue, kept.stringValue);
    if (kept.kind == TBREvKind::Boolean && candidate.kind == TBREvKind::Boolean)
        return static_cast<int>(candidate.boolValue) - static_cast<int>(kept.boolValue);
    return std::nullopt;
}

} // namespace

bool TBREvMaxFunction::Replaces(const TBREvResult &candidate, const TBREvResult &kept) const
{
    const std::optional<int> order = compareForExtreme(candidate, kept);
    // Only a strictly higher candidate replaces, so among equal values the first one kept stays.
    return order && *order > 0;
}

bool TBREvMinFunction::Replaces(const TBREvResult &candidate, const TBREvResult &kept) const
{
    const std::optional<int> order = compareForExtreme(candidate, kept);
    // Only a strictly lower candidate replaces, so among equal values the first one kept stays.
    return order && *order < 0;
}
