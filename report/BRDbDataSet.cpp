/*
 * Adapts a database-layer data set to the report engine's data set interface. Navigation and state
 * calls go straight to the wrapped set. Field accessors look up the field by index and return an
 * empty string, an empty variant or the Other kind when no field is found. Nothing is cached, so
 * every answer reflects the wrapped set's current row.
 */
#include "report/BRDbDataSet.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"

namespace db = platform::db;

TBRDbDataSet::TBRDbDataSet(db::DataSet &dataSet, const QString &name)
    : m_dataSet(dataSet)
    , m_name(name)
{
}

bool TBRDbDataSet::Active() const
{
    return m_dataSet.isActive();
}

void TBRDbDataSet::First()
{
    m_dataSet.first();
}

void TBRDbDataSet::Next()
{
    m_dataSet.next();
}

void TBRDbDataSet::Prior()
{
    m_dataSet.prior();
}

bool TBRDbDataSet::Eof() const
{
    return m_dataSet.eof();
}

bool TBRDbDataSet::Bof() const
{
    return m_dataSet.bof();
}

int TBRDbDataSet::RecordCount() const
{
    return m_dataSet.recordCount();
}

int TBRDbDataSet::RecNo() const
{
    return m_dataSet.recNo();
}

int TBRDbDataSet::FieldCount() const
{
    return m_dataSet.fieldCount();
}

QString TBRDbDataSet::FieldName(int index) const
{
    const db::Field *field = m_dataSet.field(index);
    return field ? field->fieldName() : QString();
}

// Folds database field types into the engine's coarser kinds. SmallInt, Integer and LargeInt all
// become Integer, and Time and DateTime both become DateTime. Unknown, Blob and a missing field
// fall through to Other.
TBRFieldKind TBRDbDataSet::FieldKind(int index) const
{
    const db::Field *field = m_dataSet.field(index);
    if (!field)
        return TBRFieldKind::Other;
    switch (field->dataType()) {
    case db::FieldType::String:
        return TBRFieldKind::String;
    case db::FieldType::Memo:
        return TBRFieldKind::Memo;
    case db::FieldType::SmallInt:
    case db::FieldType::Integer:
    case db::FieldType::LargeInt:
        return TBRFieldKind::Integer;
    case db::FieldType::Float:
        return TBRFieldKind::Float;
    case db::FieldType::Boolean:
        return TBRFieldKind::Boolean;
    case db::FieldType::Date:
        return TBRFieldKind::Date;
    case db::FieldType::Time:
    case db::FieldType::DateTime:
        return TBRFieldKind::DateTime;
    case db::FieldType::Unknown:
    case db::FieldType::Blob:
        break;
    }
    return TBRFieldKind::Other;
}

QVariant TBRDbDataSet::FieldValue(int index) const
{
    const db::Field *field = m_dataSet.field(index);
    return field ? field->value() : QVariant();
}

QString TBRDbDataSet::FieldText(int index) const
{
    const db::Field *field = m_dataSet.field(index);
    return field ? field->displayText() : QString();
}

// qobject_cast yields null when the wrapped set is not a Query, so a table gives the caller null
// rather than a wrong pointer.
db::Query *TBRDbDataSet::Query() const
{
    return qobject_cast<db::Query *>(&m_dataSet);
}
