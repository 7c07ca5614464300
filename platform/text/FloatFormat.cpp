// Numbers to text: the general, exponent, fixed, number and currency formats and the float
// mask language.
#include "platform/text/Format.h"
#include "platform/text/Format_p.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform::text {

namespace detail {

// Reads 18 significant digits from std::to_chars, then rounds the digit string at the smaller of
// `precision` significant digits and `decimals` places after the point; 9999 as `decimals` means
// no decimal limit. Example: 123.456 with precision 5 and decimals 2 gives digits "123456…" and
// exponent 3, so keep is min(5, 3 + 2) = 5; the sixth digit 6 rounds up, giving "12346" with
// exponent 3, that is 123.46.
Decimal toDecimal(long double value, int precision, int decimals)
{
    Decimal d;
    if (value == 0.0L)
        return d;
    d.negative = value < 0.0L;
    // 18 significant digits, correctly rounded, independent of the C locale.
    char buf[64];
    // 17 digits after the point plus the leading one make 18 significant digits, e.g.
    // "1.23456000000000000e+02"; the loop below drops the point, and the exponent is read after
    // the 'e'.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, 17);
    const std::string text(buf, res.ptr);
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i)
        if (text[i] != '.')
            digits += text[i];
    const int exp10 = std::atoi(text.c_str() + ePos + 1);
    // to_chars gives d.ddd × 10^exp10, so the 0.ddd form of Decimal needs one more: 123.456 has
    // exp10 2 and exponent 3.
    int exponent = exp10 + 1;  // 0.d1d2... form

    // Only 18 digits exist, so a larger precision could not round anything.
    if (precision > 18)
        precision = 18;
    int keep = precision;
    // exponent + decimals is the number of digits that stand before the decimals limit: 0.006 with
    // 2 decimals has exponent -2, so keep is 0.
    if (decimals < 9999 && exponent + decimals < keep)
        keep = exponent + decimals;
    // A negative keep means the first digit lies more than one place past the decimals limit, so
    // rounding cannot reach it: 0.0004 with 2 decimals has exponent -3 and keep -1. A fresh
    // Decimal is returned, so the sign is dropped as well.
    if (keep < 0)
        return Decimal{};
    if (keep < static_cast<int>(digits.size())) {
        // Only the first dropped digit decides, applied to the magnitude, so halves go away from
        // zero.
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        // The carry runs through trailing nines. When every kept digit is 9, or keep is 0, it
        // becomes a new leading 1 and the exponent grows: 9.96 kept to two digits goes "99" → "00"
        // → "100" with exponent 2, i.e. 10; 0.006 at 2 decimals gives "1" with exponent -1, i.e.
        // 0.01.
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
    }
    // Restores the no-trailing-zeros rule of Decimal, which the carry can break: "100" becomes
    // "1".
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return Decimal{};
    d.digits = digits;
    d.exponent = exponent;
    return d;
}

QString nonFiniteText(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return {};
}

// Counts the digits still to the right of each one, so groups form from the end: "1234567" with
// '.' gives "1.234.567". Three digits or fewer get no separator.
QString groupDigits(const QString& digits, QChar separator)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out.append(digits[i]);
        const qsizetype left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out.append(separator);
    }
    return out;
}

}  // namespace detail

namespace {

using detail::Decimal;

// Positions past the stored digits, and negative positions, read as "0". This pads a rounded
// mantissa or a long integer part with zeros.
QString digitAt(const Decimal& d, int index)  // index 0 = first significant digit
{
    if (index >= 0 && index < static_cast<int>(d.digits.size()))
        return QString(QChar(char16_t(d.digits[index])));
    return QStringLiteral("0");
}

// Integer and fraction digits of a rounded decimal in fixed notation.
void splitFixed(const Decimal& d, QString& intDigits, QString& fracDigits)
{
    intDigits.clear();
    fracDigits.clear();
    // A zero leaves both parts empty; callers write the "0" themselves.
    if (d.isZero())
        return;
    // The first `exponent` digits form the integer part, padded through digitAt: digits "12" with
    // exponent 5 give "12000" and no fraction.
    for (int i = 0; i < d.exponent; ++i)
        intDigits += digitAt(d, i);
    const int n = static_cast<int>(d.digits.size());
    // A negative exponent puts that many zeros between the point and the first digit: digits "1"
    // with exponent -1 give the fraction "01".
    if (d.exponent < 0)
        fracDigits = QString(-d.exponent, u'0');
    for (int i = std::max(d.exponent, 0); i < n; ++i)
        fracDigits += QChar(char16_t(d.digits[i]));
}

// The sign comes first, then the magnitude left-padded to minDigits: -5 with 3 digits gives
// "-005", and 12 with 0 digits and no plus gives "12".
QString exponentText(int exponent, int minDigits, bool plus)
{
    QString s;
    if (exponent < 0)
        s += u'-';
    else if (plus)
        s += u'+';
    QString num = QString::number(std::abs(exponent));
    if (num.size() < minDigits)
        num = QString(minDigits - num.size(), u'0') + num;
    return s + num;
}

QString formatGeneral(long double value, int precision, int digits, const Regional& r)
{
    const Decimal d = detail::toDecimal(value, precision, 9999);
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += u'-';
    const int n = static_cast<int>(d.digits.size());
    // An exponent above precision means more integer digits than precision can show, and one below
    // -3 means a value under 1E-4. One digit stands before the point, so the written exponent is
    // one less: 1.5E20 is digits "15" with exponent 21.
    if (d.exponent > precision || d.exponent < -3) {
        out += QChar(char16_t(d.digits[0]));
        if (n > 1) {
            out += r.decimalSeparator;
            for (int i = 1; i < n; ++i)
                out += QChar(char16_t(d.digits[i]));
        }
        out += u'E';
        out += exponentText(d.exponent - 1, digits, false);
        return out;
    }
    QString intDigits, fracDigits;
    splitFixed(d, intDigits, fracDigits);
    // Values below 1 have an empty integer part and get a leading "0".
    out += intDigits.isEmpty() ? QStringLiteral("0") : intDigits;
    if (!fracDigits.isEmpty())
        out += r.decimalSeparator + fracDigits;
    return out;
}

// Unlike the general form, the mantissa is padded with zeros to exactly `precision` digits through
// digitAt, and the exponent always carries a sign. With ',' as the decimal separator, 1234.5 at
// precision 4 with 2 exponent digits rounds to "1235" and gives "1,235E+03".
QString formatExponent(long double value, int precision, int digits, const Regional& r)
{
    const Decimal d = detail::toDecimal(value, precision, 9999);
    QString out;
    if (d.negative)
        out += u'-';
    out += digitAt(d, 0);
    if (precision > 1) {
        out += r.decimalSeparator;
        for (int i = 1; i < precision; ++i)
            out += digitAt(d, i);
    }
    out += u'E';
    // A zero has exponent 0 in its Decimal, which would give -1 here, so it is written with
    // exponent 0.
    out += exponentText(d.isZero() ? 0 : d.exponent - 1, digits, true);
    return out;
}

// The fixed-point body of Fixed, Number and Currency, without the sign.
QString fixedBody(const Decimal& d, int digits, bool grouped, const Regional& r)
{
    QString intDigits, fracDigits;
    splitFixed(d, intDigits, fracDigits);
    // Values below 1 get their "0" before grouping.
    if (intDigits.isEmpty())
        intDigits = QStringLiteral("0");
    if (grouped)
        intDigits = detail::groupDigits(intDigits, r.thousandSeparator);
    // leftJustified with truncation makes the fraction exactly `digits` long. toDecimal already
    // rounded to that many places, so in practice this pads: 0.5 at 2 digits gives "0,50" with ','
    // as the separator. With 0 digits no separator is written.
    if (digits > 0) {
        fracDigits = fracDigits.leftJustified(digits, u'0', true);
        return intDigits + r.decimalSeparator + fracDigits;
    }
    return intDigits;
}

// currencyFormat picks one of four positive layouts and negCurrFormat one of sixteen negative
// ones. Any value a switch does not list takes its default layout. The negative layouts supply
// their own minus or parentheses, so body comes without a sign.
QString currencyText(const QString& body, bool negative, const Regional& r)
{
    const QString& c = r.currencyString;
    if (!negative) {
        switch (r.currencyFormat) {
        case 0: return c + body;
        case 1: return body + c;
        case 2: return c + u' ' + body;
        default: return body + u' ' + c;
        }
    }
    switch (r.negCurrFormat) {
    case 0: return u'(' + c + body + u')';
    case 1: return u'-' + c + body;
    case 2: return c + u'-' + body;
    case 3: return c + body + u'-';
    case 4: return u'(' + body + c + u')';
    case 5: return u'-' + body + c;
    case 6: return body + u'-' + c;
    case 7: return body + c + u'-';
    case 8: return u'-' + body + u' ' + c;
    case 9: return u'-' + c + u' ' + body;
    case 10: return body + u' ' + c + u'-';
    case 11: return c + u' ' + body + u'-';
    case 12: return c + u' ' + u'-' + body;
    case 13: return body + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + body + u')';
    default: return u'(' + body + u' ' + c + u')';
    }
}

}  // namespace

QString floatToStrF(long double value, FloatFormat format, int precision, int digits,
                    const Regional& regional)
{
    // Values that are not finite skip all clamping and formatting.
    const QString special = detail::nonFiniteText(value);
    if (!special.isEmpty())
        return special;
    // Precision is clamped to 1..18. Exponent digits are clamped to 0..4 and decimals to 0..18, so
    // out-of-range arguments never fail.
    precision = std::clamp(precision, 1, 18);
    switch (format) {
    case FloatFormat::General:
        return formatGeneral(value, precision, std::clamp(digits, 0, 4), regional);
    case FloatFormat::Exponent:
        return formatExponent(value, precision, std::clamp(digits, 0, 4), regional);
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
        digits = std::clamp(digits, 0, 18);
        const Decimal d = detail::toDecimal(value, precision, digits);
        // A value with more integer digits than precision cannot be written in fixed form. It
        // falls back to the general format without exponent padding: 1e20 at precision 15 gives
        // "1E20".
        if (d.exponent > precision)
            return formatGeneral(value, precision, 0, regional);
        const QString body =
            fixedBody(d, digits, format != FloatFormat::Fixed, regional);
        if (format == FloatFormat::Currency)
            return currencyText(body, d.negative, regional);
        // The sign comes from the rounded Decimal, so a negative value that rounds to zero gets no
        // minus: -0.001 at 2 decimals gives "0,00" with ',' as the separator.
        return d.negative ? u'-' + body : body;
    }
    }
    return {};
}

QString floatToStr(long double value, const Regional& regional)
{
    return floatToStrF(value, FloatFormat::General, 15, 0, regional);
}

// ---- float masks

namespace {

// analyse fills the counts and stops at an exponent marker, so zeros of the exponent never count
// as placeholders. The two min-digit fields count the positions forced to show a digit or zero,
// measured outward from the point.
struct MaskSection {
    QStringView text;
    int intPlaceholders = 0;
    int intMinDigits = 0;      // from the leftmost "0" before the point
    int fracPlaceholders = 0;
    int fracMinDigits = 0;     // up to the rightmost "0" after the point
    bool thousands = false;
    bool scientific = false;
};

// Splits at ";" outside quotes; at most three sections.
std::vector<QStringView> splitSections(QStringView mask)
{
    std::vector<QStringView> out;
    qsizetype start = 0;
    QChar quote;
    // A quote character opens a run that only the same character closes, so a ";" inside '...' or
    // "..." stays part of the section.
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out.push_back(mask.mid(start, i - start));
            start = i + 1;
            // After three sections the rest of the mask is ignored: "0;-0;z;x" yields "0", "-0"
            // and "z".
            if (out.size() == 3)
                return out;
        }
    }
    // A mask without ";" becomes a single section. A trailing ";" leaves an empty last section,
    // which formatFloat treats as absent.
    out.push_back(mask.mid(start));
    return out;
}

// "E" or "e" counts as an exponent only when a sign follows; alone it is literal text.
bool isExponentAt(QStringView s, qsizetype i)
{
    return (s[i] == u'E' || s[i] == u'e') && i + 1 < s.size() &&
           (s[i + 1] == u'+' || s[i + 1] == u'-');
}

// Walks the section once, skipping quoted text. Example: "#,##0.00" has 4 integer placeholders
// with its first "0" fourth, so intMinDigits is 4 - 4 + 1 = 1; it also has 2 fraction
// placeholders, fracMinDigits 2, and thousands set.
MaskSection analyse(QStringView text)
{
    MaskSection m;
    m.text = text;
    bool afterPoint = false;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++m.fracPlaceholders;
                // fracMinDigits ends as the 1-based index of the last "0" after the point: "0.#0#"
                // has 3 fraction placeholders and fracMinDigits 2.
                if (c == u'0')
                    m.fracMinDigits = m.fracPlaceholders;
            } else {
                ++m.intPlaceholders;
                // Only the first "0" is recorded, as a negative index, because the total
                // placeholder count is known only after the loop.
                if (c == u'0' && m.intMinDigits == 0)
                    m.intMinDigits = -m.intPlaceholders;  // fixed up below
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            // A "," anywhere in the section, even after the point, only turns grouping on.
            m.thousands = true;
        } else if (isExponentAt(text, i)) {
            m.scientific = true;
            break;  // the zeros after it are exponent digits
        }
    }
    // The leftmost "0" at index k (1-based) forces every position from it to the right.
    if (m.intMinDigits < 0)
        m.intMinDigits = m.intPlaceholders + m.intMinDigits + 1;
    return m;
}

// Writes one section for the digits prepared by the caller.
QString emitSection(const MaskSection& m, const QString& intDigitsIn, const QString& fracDigits,
                    int exponent, const Regional& r)
{
    QString out;
    const QStringView t = m.text;
    const QString& intDigits = intDigitsIn;
    // intDigits holds the whole integer part, which may be longer than the mask has placeholders.
    const int len = static_cast<int>(intDigits.size());
    int seenInt = 0;
    int seenFrac = 0;
    bool afterPoint = false;
    bool exponentDone = false;

    // Writes the digit at this place from the right. If the number is shorter but the place lies
    // within intMinDigits, it writes a forced zero; otherwise it writes nothing. A thousands
    // separator follows places 4, 7, 10 and so on, never in scientific masks.
    auto emitIntDigit = [&](int position) {  // position counted from the right, 1-based
        if (position <= len) {
            out += intDigits[len - position];
        } else if (position <= m.intMinDigits) {
            out += u'0';
        } else {
            return;
        }
        if (m.thousands && !m.scientific && position > 1 && (position - 1) % 3 == 0)
            out += r.thousandSeparator;
    };
    // A mask with no integer placeholders, such as ".##", writes the whole integer part here, so
    // 3.25 gives "3,25" with ',' as the separator. The separator appears only when fraction digits
    // exist, so "#.##" with 3 gives just "3".
    auto emitPoint = [&]() {
        if (m.intPlaceholders == 0)
            for (int p = len; p >= 1; --p)
                emitIntDigit(p);
        if (!fracDigits.isEmpty())
            out += r.decimalSeparator;
    };

    QChar quote;
    // Quoted text is copied without its quotes. Any character that is not a placeholder, point,
    // comma or exponent is copied as it is.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if ((c == u'0' || c == u'#') && !exponentDone) {
            // Fraction placeholders take the prepared digits from left to right. Those past the
            // end write nothing, since prepareDigits already padded up to fracMinDigits.
            if (afterPoint) {
                ++seenFrac;
                if (seenFrac <= fracDigits.size())
                    out += fracDigits[seenFrac - 1];
            } else {
                // Integer placeholders are numbered from the right, so the last one before the
                // point writes the units digit. At the first one, digits beyond the placeholder
                // count are written in full: 12345 with mask "0" writes "1234" and then "5".
                const int position = m.intPlaceholders - seenInt;
                if (seenInt == 0)
                    for (int p = len; p > m.intPlaceholders; --p)
                        emitIntDigit(p);
                ++seenInt;
                emitIntDigit(position);
            }
        } else if (c == u'.' && !exponentDone) {
            if (!afterPoint) {
                afterPoint = true;
                emitPoint();
            }
        } else if (c == u',' && !exponentDone) {
            // grouping flag only
        } else if (!exponentDone && isExponentAt(t, i)) {
            if (!afterPoint) {
                afterPoint = true;
                emitPoint();
            }
            int zeros = 0;
            qsizetype j = i + 2;
            while (j < t.size() && t[j] == u'0' && zeros < 4) {
                ++zeros;
                ++j;
            }
            out += c;
            out += exponentText(exponent, zeros, t[i + 1] == u'+');
            // Skips the sign and the zeros just read; the loop's ++i moves past them.
            i = j - 1;
            exponentDone = true;
        } else {
            out += c;
        }
    }
    return out;
}

// Digits of |value| for one section; answers false when the value rounds to zero.
bool prepareDigits(const MaskSection& m, long double value, QString& intDigits,
                   QString& fracDigits, int& exponent)
{
    intDigits.clear();
    fracDigits.clear();
    exponent = 0;
    Decimal d;
    // In scientific masks all placeholders share the significant digits. The integer placeholders
    // take the leading ones, and the exponent shifts to match. 12345 with "0.00E+00" rounds to
    // "123" with exponent 5 and writes "1" and "23" with exponent 4, which gives "1,23E+04".
    if (m.scientific) {
        int precision = m.intPlaceholders + m.fracPlaceholders;
        if (precision < 1)
            precision = 1;
        d = detail::toDecimal(value, precision, 9999);
        if (!d.isZero()) {
            exponent = d.exponent - m.intPlaceholders;
            // digitAt pads with zeros when there are more integer placeholders than significant
            // digits.
            for (int i = 0; i < m.intPlaceholders; ++i)
                intDigits += digitAt(d, i);
            for (int i = m.intPlaceholders; i < static_cast<int>(d.digits.size()); ++i)
                fracDigits += QChar(char16_t(d.digits[i]));
        }
        // Leading zeros of the mantissa's integer part are not digits of the number.
        while (intDigits.startsWith(u'0'))
            intDigits.remove(0, 1);
    } else {
        // Fixed masks round at the number of fraction placeholders with up to 18 significant
        // digits; formatFloat keeps magnitudes of 1e18 and above away from here.
        d = detail::toDecimal(value, 18, m.fracPlaceholders);
        splitFixed(d, intDigits, fracDigits);
    }
    if (fracDigits.size() > m.fracPlaceholders)
        fracDigits.truncate(m.fracPlaceholders);
    // Pads with zeros up to the last "0" of the mask: "0.00#" turns 1.5 into the fraction "50" and
    // 1.125 into "125".
    fracDigits = fracDigits.leftJustified(m.fracMinDigits, u'0');
    while (fracDigits.size() > m.fracMinDigits && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // Tests the rounded value: 0.004 with "0.00" answers false.
    return !d.isZero();
}

}  // namespace

QString formatFloat(QStringView mask, long double value, const Regional& regional)
{
    // NAN and INF ignore the mask.
    if (!detail::nonFiniteText(value).isEmpty())
        return detail::nonFiniteText(value);
    const std::vector<QStringView> sections = splitSections(mask);
    if (sections[0].isEmpty() && sections.size() == 1)
        return floatToStr(value, regional);

    // An absent or empty section falls back to the first one.
    auto sectionFor = [&](std::size_t index) -> int {
        if (index < sections.size() && !sections[index].isEmpty())
            return static_cast<int>(index);
        return 0;
    };
    // Positive values use the first section, negative ones the second, and zero the third.
    int index = value > 0 ? 0 : value < 0 ? sectionFor(1) : sectionFor(2);
    const long double magnitude = std::fabs(value);

    MaskSection m = analyse(sections[index]);
    if (m.text.isEmpty())
        return floatToStr(value, regional);
    // Fixed masks format at most 18 significant digits, so larger magnitudes fall back to the
    // general format.
    if (!m.scientific && magnitude >= 1e18L)
        return floatToStr(value, regional);

    QString intDigits, fracDigits;
    int exponent = 0;
    bool nonZero = prepareDigits(m, magnitude, intDigits, fracDigits, exponent);
    // A value that rounds to zero in its section is rewritten with a non-empty third section:
    // -0.001 with "0.00;(0.00);zero" gives "zero".
    if (!nonZero && index != 2 && sectionFor(2) == 2) {
        index = 2;
        m = analyse(sections[2]);
        nonZero = prepareDigits(m, 0.0L, intDigits, fracDigits, exponent);
    }
    QString out = emitSection(m, intDigits, fracDigits, exponent, regional);
    // A negative value that uses the first section and does not round to zero gets a minus here; a
    // negative section writes its own signs.
    if (value < 0 && index == 0 && nonZero)
        out.prepend(u'-');
    return out;
}

}  // namespace platform::text
