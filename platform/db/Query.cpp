/*
 * Implements query parameters and the query that carries them. A parameter takes its type from the
 * first non-null value it gets unless one was set. Parameters are found by position or by
 * case-insensitive name. setSql closes the query, keeps the text and rebuilds the parameter list
 * from the names parseSql finds, keeping values already given for names that stay. fetch and
 * execSql hand the unchanged text, still holding its ":NAME" markers, to the connection together
 * with the values in parameter order.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/db/SqlText_p.h"
#include "platform/text/TurkishCase.h"

namespace platform::db {

void Parameter::setValue(const QVariant &value)
{
    m_value = value;
    // A type already set by setDataType or a setAs call is kept. A null value gives nothing to
    // infer from, so the parameter stays Unknown until a non-null value arrives.
    if (m_type != FieldType::Unknown || value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::Bool:
        m_type = FieldType::Boolean;
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        m_type = FieldType::Integer;
        break;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        m_type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        m_type = FieldType::Float;
        break;
    case QMetaType::QDate:
        m_type = FieldType::Date;
        break;
    case QMetaType::QDateTime:
        m_type = FieldType::DateTime;
        break;
    case QMetaType::QTime:
        m_type = FieldType::Time;
        break;
    case QMetaType::QByteArray:
        m_type = FieldType::Blob;
        break;
    // Everything not listed above, QString and ULongLong included, is typed String.
    default:
        m_type = FieldType::String;
        break;
    }
}

Parameter &Parameters::operator[](int index)
{
    if (index < 0 || index >= count())
        throw DbError(QStringLiteral("Parametre sırası geçersiz: %1").arg(index));
    return m_items[index];
}

const Parameter &Parameters::operator[](int index) const
{
    if (index < 0 || index >= count())
        throw DbError(QStringLiteral("Parametre sırası geçersiz: %1").arg(index));
    return m_items[index];
}

Parameter *Parameters::findParam(const QString &name)
{
    for (Parameter &p : m_items) {
        if (platform::text::sameIdentifier(p.name(), name))
            return &p;
    }
    return nullptr;
}

Parameter &Parameters::paramByName(const QString &name)
{
    Parameter *p = findParam(name);
    if (!p)
        throw DbError(QStringLiteral("'%1' parametresi bulunamadı.").arg(name));
    return *p;
}

QStringList Parameters::names() const
{
    QStringList out;
    for (const Parameter &p : m_items)
        out.append(p.name());
    return out;
}

QVariantList Parameters::values() const
{
    QVariantList out;
    for (const Parameter &p : m_items)
        out.append(bindableValue(p.value(), p.dataType()));
    return out;
}

void Parameters::reset(const QStringList &names)
{
    std::vector<Parameter> items;
    for (const QString &name : names) {
        const Parameter *old = findParam(name);
        // The old parameter is copied whole, name included, so if ":Id" is rewritten as ":ID", the
        // parameter keeps the spelling "Id" along with its type and value.
        items.push_back(old ? *old : Parameter(name));
    }
    m_items = std::move(items);
}

Query::Query(Connection &connection, QObject *parent) : DataSet(connection, parent) {}

void Query::setSql(const QString &sql)
{
    close();
    m_sql = sql;
    // Only the names are used here, so the placeholder prefix does not matter.
    m_parameters.reset(parseSql(sql, u'?').names);
}

void Query::addSql(const QString &line)
{
    setSql(m_sql.isEmpty() ? line : m_sql + u'\n' + line);
}

ResultSet Query::fetch()
{
    return connection().run(m_sql, m_parameters.values());
}

int Query::execSql()
{
    close();
    m_rowsAffected = connection().run(m_sql, m_parameters.values()).rowsAffected;
    return m_rowsAffected;
}

void Query::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    // The table and every key are checked before setUpdateTarget is called, so the first bad name
    // throws and leaves the update target as it was.
    if (!isPlainIdentifier(table))
        throw DbError(QStringLiteral("Geçersiz tablo adı: %1").arg(table));
    for (const QString &k : keyFields) {
        if (!isPlainIdentifier(k))
            throw DbError(QStringLiteral("Geçersiz alan adı: %1").arg(k));
    }
    setUpdateTarget(table, keyFields);
}

}  // namespace platform::db
