#pragma once
// Text scanning shared by the expression compiler and the functions: the top-level operator
// search, the sign exchanges of the right-leaning split, argument splitting, numbers and the
// single-byte order of strings. Pure functions, no state.
#include "report/BRExpr.h"

#include <QString>
#include <QList>
#include <QStringView>

#include <optional>

namespace brexpr
{

// An operator found at top level: its position, its length in characters and its code
// (TBREvOperator); position -1 when none.
struct OperatorMatch {
    qsizetype position = -1;
    qsizetype length = 0;
    int code = 0;
};

// The first operator of each level, read from the first character up to, not including, the
// last one, outside quotes, brackets and parentheses and never at the first character.
OperatorMatch findRelationalOperator(QStringView text);
OperatorMatch findAdditiveOperator(QStringView text);
OperatorMatch findMultiplicativeOperator(QStringView text);

// Exchanges every a and b of the text, in place, outside quotes at parenthesis depth 0
// (brackets are not considered).
void exchangeTopLevel(QChar *text, qsizetype size, char16_t a, char16_t b);

// The argument text split at the separator outside quotes at parenthesis depth 0 (brackets
// are not considered; the last character never separates). The pieces view the text.
QList<QStringView> splitArguments(QStringView text, QChar separator);

// Characters up to the blank removed from both ends.
QStringView trimBlanks(QStringView text);
bool startsWithWord(QStringView text, QStringView lowerWord); // ASCII case ignored
inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
inline bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A numeric constant starting with a digit: all digits give an integer, or a float when too
// large for 64 bits; otherwise digits, ".", "+", "-", "E", "e" read as a float with "." as the
// decimal point. Nothing for anything else.
std::optional<TBREvResult> parseNumber(QStringView text, const platform::text::Regional &regional);

// Orders two texts by their Windows-1254 bytes (<0, 0, >0); a shorter prefix is smaller.
// Characters outside the code page sort after every byte, by their code.
int compareSingleByte(QStringView a, QStringView b);

} // namespace brexpr
