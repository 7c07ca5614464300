/*
 * Builds DataSet's query for one table: the name is checked when set, and each fetch reads the
 * primary key afresh, makes it the update target and sorts by it.
 */
#include "platform/db/Table.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/db/SqlText_p.h"

namespace platform::db {

Table::Table(Connection &connection, QObject *parent) : DataSet(connection, parent) {}

void Table::setTableName(const QString &name)
{
    if (!isPlainIdentifier(name))
        throw DbError(QStringLiteral("Geçersiz tablo adı: %1").arg(name));
    close();
    m_tableName = name;
    m_keys.clear();
}

ResultSet Table::fetch()
{
    if (m_tableName.isEmpty())
        throw DbError(QStringLiteral("Tablo adı verilmedi."));
    m_keys = connection().primaryKey(m_tableName);
    for (const QString &k : m_keys) {
        // Key columns are spliced into the SQL text, so each passes the same check as the table
        // name.
        if (!isPlainIdentifier(k))
            throw DbError(QStringLiteral("%1 tablosunun anahtarı okunamadı.").arg(m_tableName));
    }
    setUpdateTarget(m_tableName, m_keys);
    QString sql = QStringLiteral("SELECT * FROM ") + m_tableName;
    // A table with no primary key is read unordered.
    if (!m_keys.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + m_keys.join(u',');
    return connection().run(sql);
}

}  // namespace platform::db
