/*
 * Maps case one UTF-16 unit at a time. The string functions apply the character mapping to each
 * unit, so the output always has the same length as the input. Turkish mapping handles the dotted
 * and dotless i pairs first, then uses an ASCII shortcut, then QChar's own mapping. Identifier
 * functions fold only a-z/A-Z through asciiUp, and both comparisons are built on that.
 */
#include "platform/text/TurkishCase.h"

namespace platform::text {

QChar turkishUpper(QChar c)
{
    switch (c.unicode()) {
    case u'i': return QChar(0x0130);  // i -> İ
    case 0x0131: return QChar(u'I');  // ı -> I
    // The micro sign is returned unchanged rather than given QChar's upper-case mapping.
    case 0x00B5: return c;            // micro sign has no upper case of its own here
    default: break;
    }
    // ASCII shortcut: 'i' has already been handled, so this only shifts the other lower-case
    // letters down by 32.
    if (c.unicode() < 0x80)
        return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
    const QChar u = c.toUpper();
    // A surrogate result is rejected, so one unit always maps to one unit and surrogate pairs in
    // the input stay intact.
    return u.isSurrogate() ? c : u;
}

QChar turkishLower(QChar c)
{
    switch (c.unicode()) {
    case u'I': return QChar(0x0131);  // I -> ı
    case 0x0130: return QChar(u'i');  // İ -> i
    default: break;
    }
    if (c.unicode() < 0x80)
        return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
    const QChar l = c.toLower();
    return l.isSurrogate() ? c : l;
}

QString turkishUpper(QStringView text)
{
    QString out;
    // Reserving the input size is enough, because each unit produces exactly one unit.
    out.reserve(text.size());
    for (QChar c : text)
        out.append(turkishUpper(c));
    return out;
}

QString turkishLower(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(turkishLower(c));
    return out;
}

namespace {

char16_t asciiUp(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

char16_t asciiDown(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

}  // namespace

QString asciiUpper(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(QChar(asciiUp(c.unicode())));
    return out;
}

QString asciiLower(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(QChar(asciiDown(c.unicode())));
    return out;
}

int compareIdentifiers(QStringView a, QStringView b)
{
    // Units are compared up to the shorter length, and the shorter text sorts first on a tie: "ab"
    // against "ABC" gives -1.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The comparison uses upper-cased codes, so "aB" sorts before "a_", because 'B' (0x42) is
        // below '_' (0x5F).
        const char16_t x = asciiUp(a[i].unicode());
        const char16_t y = asciiUp(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool sameIdentifier(QStringView a, QStringView b)
{
    // The size check runs first, so texts of different lengths never reach the character loop.
    return a.size() == b.size() && compareIdentifiers(a, b) == 0;
}

}  // namespace platform::text
