#pragma once
// A data set on one whole table, ordered by its primary key, whose records are inserted,
// edited and deleted through statements bound on that key. The table name must be a
// plain identifier (letters, digits, '_'); it is never taken from user input.
#include "platform/db/DataSet.h"

namespace platform::db {

class Table : public DataSet
{
    Q_OBJECT
public:
    explicit Table(Connection &connection, QObject *parent = nullptr);

    // Throws DbError for a name that is not a plain identifier. Closes an open table.
    void setTableName(const QString &name);
    QString tableName() const { return m_tableName; }
    // The primary key's columns, read from the database when the table opens.
    QStringList keyFields() const { return m_keys; }

protected:
    ResultSet fetch() override;

private:
    QString m_tableName;
    QStringList m_keys;
};

}  // namespace platform::db
