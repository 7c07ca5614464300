/*
 * Scans SQL text once, left to right, and copies it to the output. Quoted runs, comments and "::"
 * are copied whole, so a ':' inside them is never read as a parameter. Each ":NAME" becomes the
 * prefix followed by the 1-based number of its name. isPlainIdentifier accepts a bounded ASCII
 * name. runNamed parses with '$' for PostgreSQL and '?' otherwise, and requires exactly one value
 * per distinct name.
 */
#include "platform/db/SqlText_p.h"

#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"

#include "platform/text/TurkishCase.h"

namespace platform::db {

namespace {

bool isNameStart(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII only: a letter such as 'ş' or 'ı' is not part of a name and ends it.
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

bool isNameChar(QChar c) { return isNameStart(c) || (c.unicode() >= u'0' && c.unicode() <= u'9'); }

}  // namespace

ParsedSql parseSql(const QString &sql, QChar placeholderPrefix)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // Quoted text or identifier; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote leaves j at n, so the rest of the text is copied as quoted and no
            // parameter is read from it.
            const qsizetype end = qMin(j + 1, n);
            out.text += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = i;
            while (j < n && sql.at(j) != u'\n' && sql.at(j) != u'\r')
                ++j;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            out.text += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u':' && i + 1 < n && sql.at(i + 1) == u':') {
            out.text += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype number = -1;
            for (qsizetype k = 0; k < out.names.size(); ++k) {
                if (platform::text::sameIdentifier(out.names.at(k), name)) {
                    number = k;
                    break;
                }
            }
            if (number < 0) {
                out.names.append(name);
                number = out.names.size() - 1;
            }
            out.text += placeholderPrefix;
            // For example, "a = :X OR b = :y OR c = :x" with '$' becomes "a = $1 OR b = $2 OR c =
            // $1", with names [X, y].
            out.text += QString::number(number + 1);
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 63 || !isNameStart(name.at(0)))
        return false;
    for (QChar c : name) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

ResultSet Driver::runNamed(const QString &sql, const QVariantList &values)
{
    const ParsedSql parsed = parseSql(sql, provider() == Provider::PostgreSQL ? u'$' : u'?');
    // The count is of distinct names, not markers: the example above needs 2 values for 3 markers.
    if (values.size() != parsed.names.size())
        throw DbError(QStringLiteral("Komutun %1 parametresi var, %2 değer verildi.")
                          .arg(parsed.names.size())
                          .arg(values.size()));
    return run(parsed.text, values);
}

}  // namespace platform::db
