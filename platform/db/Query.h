#pragma once
// A data set on SQL text with parameters written ":NAME". Parameters are numbered in the
// order of their first appearance (one parameter per name, case-insensitive; text in
// quotes, comments and PostgreSQL "::" casts are not parameters) and are always bound,
// never spliced into the text. Open() fetches rows; execSql() runs a statement without
// rows. A query is read-only unless setUpdateTable() names the table its rows come from.
#include "platform/db/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <vector>

namespace platform::db {

// One parameter: its name, its data type (Unknown until set or assigned) and its value.
class Parameter
{
public:
    explicit Parameter(const QString &name) : m_name(name) {}

    QString name() const { return m_name; }
    FieldType dataType() const { return m_type; }
    void setDataType(FieldType type) { m_type = type; }
    QVariant value() const { return m_value; }
    bool isNull() const { return m_value.isNull(); }
    // setValue takes the type from the value when the parameter has none yet.
    void setValue(const QVariant &value);
    void setAsString(const QString &value) { set(value, FieldType::String); }
    void setAsInteger(int value) { set(value, FieldType::Integer); }
    void setAsFloat(double value) { set(value, FieldType::Float); }
    void setAsBoolean(bool value) { set(value, FieldType::Boolean); }
    void setAsDate(const QDate &value) { set(value, FieldType::Date); }
    void setAsDateTime(const QDateTime &value) { set(value, FieldType::DateTime); }
    void clear() { m_value = QVariant(); }

private:
    void set(const QVariant &value, FieldType type) { m_value = value; m_type = type; }
    QString m_name;
    FieldType m_type = FieldType::Unknown;
    QVariant m_value;
};

class Parameters
{
public:
    int count() const { return static_cast<int>(m_items.size()); }
    Parameter &operator[](int index);               // throws DbError out of range
    const Parameter &operator[](int index) const;
    Parameter *findParam(const QString &name);      // case-insensitive; null when absent
    Parameter &paramByName(const QString &name);    // throws DbError when absent
    QStringList names() const;
    QVariantList values() const;

    // Replaces the list by these names, keeping the type and value of names kept.
    void reset(const QStringList &names);

private:
    std::vector<Parameter> m_items;
};

class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(Connection &connection, QObject *parent = nullptr);

    // Changing the text closes an open query and parses its parameters again.
    void setSql(const QString &sql);
    void clearSql() { setSql(QString()); }
    void addSql(const QString &line);  // appends a line (the lines are joined with "\n")
    QString sql() const { return m_sql; }

    Parameters &parameters() { return m_parameters; }
    Parameter &paramByName(const QString &name) { return m_parameters.paramByName(name); }

    // Runs a statement that returns no rows; returns the number of rows affected.
    int execSql();
    int rowsAffected() const { return m_rowsAffected; }

    // Makes the query's rows writable back into `table`, keyed on `keyFields`.
    void setUpdateTable(const QString &table, const QStringList &keyFields);

protected:
    ResultSet fetch() override;

private:
    QString m_sql;
    Parameters m_parameters;
    int m_rowsAffected = 0;
};

}  // namespace platform::db
