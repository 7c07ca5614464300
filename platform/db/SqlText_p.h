#pragma once
// Parameters in SQL text: ":NAME" outside quotes ('...', "..."), comments (-- and /* */)
// and PostgreSQL casts ("::"). Names are ASCII letters, digits and '_' and start with a
// letter or '_'; one parameter per name (case-insensitive), numbered by first appearance.
#include <QString>
#include <QStringList>

namespace platform::db {

struct ParsedSql
{
    QStringList names;  // in order of first appearance
    QString text;       // the text with each ":NAME" replaced by prefix + number
};

ParsedSql parseSql(const QString &sql, QChar placeholderPrefix);

// True for a plain identifier: [A-Za-z_][A-Za-z0-9_]*, at most 63 characters.
bool isPlainIdentifier(const QString &name);

}  // namespace platform::db
