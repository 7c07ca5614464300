/*
 * Implements the text scanners of the expression compiler. A single walker tracks quotes, brackets
 * and parenthesis depth, and the three operator finders differ only in the lambda that recognises
 * a token at a top-level position. exchangeTopLevel and splitArguments keep their own simpler walk
 * that ignores brackets. parseNumber reads the decimal point through the regional settings, and
 * compareSingleByte ranks each character by a Windows-1254 key.
 */
#include "report/BRExprText_p.h"

#include "platform/text/Cp1254.h"
#include "platform/text/Format.h"

#include <QtNumeric>

#include <cmath>
#include <limits>

namespace brexpr
{

namespace
{

QChar asciiLower(QChar c)
{
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

// Walks the text as the three operator scanners do and asks match at every candidate.
template <typename Match> OperatorMatch scanTopLevel(QStringView text, Match match)
{
    bool inQuote = false;
    bool inBracket = false;
    int depth = 0;
    // Stops one short of the end, so the last character is never tested: a trailing operator as in
    // "a+" gives no match.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        // The test comes before the character updates the state, so an opening quote, bracket or
        // parenthesis at i is still tested at top level. The i > 0 condition keeps a leading sign
        // as in "-5" from being read as an operator.
        if (i > 0 && !inQuote && !inBracket && depth == 0) {
            const OperatorMatch found = match(text, i);
            if (found.position >= 0)
                return found;
        }
        if (c == u'\'') {
            // A quote inside brackets is literal, so a field name such as [O'Neil] does not open a
            // string.
            if (!inBracket)
                inQuote = !inQuote;
        } else if (!inQuote) {
            // Inside brackets only ']' matters; parentheses there leave the depth unchanged.
            if (inBracket) {
                if (c == u']')
                    inBracket = false;
            } else if (c == u'[') {
                inBracket = true;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                --depth;
            }
        }
    }
    return {};
}

// A blank followed by the word and another blank, ASCII case ignored.
bool blankWordAt(QStringView text, qsizetype i, QStringView lowerWord)
{
    // Needs room for both blanks and the word: for "or" at i, index i + 3 must exist, so the text
    // must be longer than i + 3.
    if (text[i] != u' ' || i + lowerWord.size() + 1 >= text.size())
        return false;
    for (qsizetype k = 0; k < lowerWord.size(); ++k) {
        if (asciiLower(text[i + 1 + k]) != lowerWord[k])
            return false;
    }
    return text[i + 1 + lowerWord.size()] == u' ';
}

int singleByteKey(QChar c)
{
    // Characters in the code page get their byte value, 0 to 255. All others get 256 plus their
    // UTF-16 code, which puts them after every byte and orders them among themselves by code.
    if (platform::text::isCp1254(c))
        return static_cast<unsigned char>(platform::text::toCp1254Char(c));
    return 256 + c.unicode();
}

} // namespace

OperatorMatch findRelationalOperator(QStringView text)
{
    return scanTopLevel(text, [](QStringView t, qsizetype i) -> OperatorMatch {
        const QChar next = i + 1 < t.size() ? t[i + 1] : QChar();
        switch (t[i].unicode()) {
        case u'<':
            // The two-character forms are tried before plain '<', so "a<=b" matches LessEqual at
            // the '<'.
            if (next == u'>')
                return { i, 2, static_cast<int>(TBREvOperator::NotEqual) };
            if (next == u'=')
                return { i, 2, static_cast<int>(TBREvOperator::LessEqual) };
            return { i, 1, static_cast<int>(TBREvOperator::Less) };
        case u'>':
            if (next == u'=')
                return { i, 2, static_cast<int>(TBREvOperator::GreaterEqual) };
            return { i, 1, static_cast<int>(TBREvOperator::Greater) };
        case u'=':
            return { i, 1, static_cast<int>(TBREvOperator::Equal) };
        default:
            return {};
        }
    });
}

OperatorMatch findAdditiveOperator(QStringView text)
{
    return scanTopLevel(text, [](QStringView t, qsizetype i) -> OperatorMatch {
        if (t[i] == u'+')
            return { i, 1, static_cast<int>(TBREvOperator::Plus) };
        if (t[i] == u'-')
            return { i, 1, static_cast<int>(TBREvOperator::Minus) };
        // OR is matched together with its blanks, hence length 4: "a or b" matches at 1, leaving
        // "a" on the left and "b" from index 5.
        if (blankWordAt(t, i, u"or"))
            return { i, 4, static_cast<int>(TBREvOperator::Or) };
        return {};
    });
}

OperatorMatch findMultiplicativeOperator(QStringView text)
{
    return scanTopLevel(text, [](QStringView t, qsizetype i) -> OperatorMatch {
        if (t[i] == u'*')
            return { i, 1, static_cast<int>(TBREvOperator::Multiply) };
        if (t[i] == u'/')
            return { i, 1, static_cast<int>(TBREvOperator::Divide) };
        // AND likewise spans its two blanks, length 5.
        if (blankWordAt(t, i, u"and"))
            return { i, 5, static_cast<int>(TBREvOperator::And) };
        return {};
    });
}

void exchangeTopLevel(QChar *text, qsizetype size, char16_t a, char16_t b)
{
    bool inQuote = false;
    int depth = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            // No bracket state is kept here, so a quote inside brackets still toggles the quote
            // state.
            inQuote = !inQuote;
        } else if (!inQuote) {
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            else if (depth == 0 && c == a)
                text[i] = QChar(b);
            else if (depth == 0 && c == b)
                text[i] = QChar(a);
        }
    }
}

QList<QStringView> splitArguments(QStringView text, QChar separator)
{
    QList<QStringView> pieces;
    bool inQuote = false;
    int depth = 0;
    qsizetype start = 0;
    // The last character never separates, so "a," gives the single piece "a,". An empty text
    // yields one empty piece.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            inQuote = !inQuote;
        } else if (!inQuote) {
            if (c == u'(') {
                ++depth;
            } else if (c == u')') {
                --depth;
            } else if (depth == 0 && c == separator) {
                pieces.append(text.mid(start, i - start));
                start = i + 1;
            }
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code at or below the blank counts, so tabs, line breaks and other control characters
    // are trimmed as well.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

bool startsWithWord(QStringView text, QStringView lowerWord)
{
    // This is only a prefix test: "order" starts with "or", so a whole-word test must also look at
    // the character that follows.
    if (text.size() < lowerWord.size())
        return false;
    for (qsizetype k = 0; k < lowerWord.size(); ++k) {
        if (asciiLower(text[k]) != lowerWord[k])
            return false;
    }
    return true;
}

std::optional<TBREvResult> parseNumber(QStringView text, const platform::text::Regional &regional)
{
    qsizetype digits = 0;
    while (digits < text.size() && isAsciiDigit(text[digits]))
        ++digits;
    if (digits == 0)
        return std::nullopt;
    if (digits == text.size()) {
        // Values beyond 64 bits go the float way.
        qint64 value = 0;
        bool fits = true;
        for (const QChar c : text) {
            // Accumulates with overflow checks. "9223372036854775808" overflows, leaves fits false
            // and falls through to the float path.
            if (qMulOverflow(value, qint64 {10}, &value) || qAddOverflow(value, qint64 {c.unicode() - u'0'}, &value)) {
                fits = false;
                break;
            }
        }
        if (fits)
            return TBREvResult::fromInteger(value);
    } else {
        for (qsizetype i = digits; i < text.size(); ++i) {
            const QChar c = text[i];
            // Only the character set is checked here; where the signs and the exponent letter
            // stand is left to textToFloat.
            if (!isAsciiDigit(c) && c != u'.' && c != u'+' && c != u'-' && c != u'E' && c != u'e')
                return std::nullopt;
        }
    }
    QString localText = text.toString();
    // The constant always uses '.', so it is rewritten to the regional separator before
    // conversion: "1.5" becomes "1,5" when the comma is the separator.
    if (regional.decimalSeparator != u'.')
        localText.replace(u'.', regional.decimalSeparator);
    const std::optional<double> value = platform::text::textToFloat(localText, regional);
    // A non-finite result, such as one from an exponent too large, is refused like malformed text.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return TBREvResult::fromFloat(*value);
}

int compareSingleByte(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    // Compares key by key over the common length only. "ab" against "abc" ties there, and the
    // length test below then puts "ab" first.
    for (qsizetype i = 0; i < n; ++i) {
        const int ka = singleByteKey(a[i]);
        const int kb = singleByteKey(b[i]);
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace brexpr
