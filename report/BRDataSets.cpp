/*
 * Implements field lookup by name, the data-set lists and owners (none of which own their data
 * sets), and the in-memory data set. An owner keeps its data sets and child containers together in
 * one creation-ordered component sequence. ListDataSets walks that sequence depth first and then
 * appends the direct data sets of each form. The memory data set keeps a current-row index with
 * Bof and Eof flags that First, Next and Prior update. Eof is set by a Next that cannot move, not
 * by arriving on the last row.
 */
#include "report/BRDataSets.h"

#include "platform/text/TurkishCase.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

using platform::text::sameIdentifier;

// Scans the fields in index order, so when two field names match, the first one wins.
int TBRDataSet::FindField(const QString &name) const
{
    for (int i = 0; i < FieldCount(); ++i) {
        if (sameIdentifier(FieldName(i), name))
            return i;
    }
    return -1;
}

// Erases every occurrence of the pointer, not only the first, so a data set added twice is gone
// after one call.
void TBRDataSetList::Remove(TBRDataSet *dataSet)
{
    m_items.erase(std::remove(m_items.begin(), m_items.end(), dataSet), m_items.end());
}

// Gives the position of the first occurrence when the pointer is listed more than once.
int TBRDataSetList::IndexOf(const TBRDataSet *dataSet) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), dataSet);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

TBRDataSet *TBRDataSetList::FindByName(const QString &name) const
{
    for (TBRDataSet *dataSet : m_items) {
        if (dataSet && sameIdentifier(dataSet->Name(), name))
            return dataSet;
    }
    return nullptr;
}

// Appends to both sequences so that DataSets and Components keep the same creation order; adding a
// data set twice lists it twice.
void TBRDataSetOwner::AddDataSet(TBRDataSet *dataSet)
{
    m_dataSets.push_back(dataSet);
    m_components.push_back({ dataSet, nullptr });
}

void TBRDataSetOwner::RemoveDataSet(TBRDataSet *dataSet)
{
    // Removes every occurrence from both sequences; child containers in Components are left in
    // place.
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), dataSet), m_dataSets.end());
    std::erase_if(m_components, [dataSet](const Component &c) { return c.DataSet == dataSet; });
}

void TBRDataSetOwner::AddChild(const TBRDataSetOwner *child)
{
    // A child appears only in Components, with a null DataSet, so DataSets never includes data
    // sets from nested containers.
    m_components.push_back({ nullptr, child });
}

namespace
{

void collectOwned(const TBRDataSetOwner &owner, TBRDataSetList &list, int depth)
{
    // Containers nest a handful deep; the bound only guards against a cycle.
    if (depth > 64)
        return;
    for (const TBRDataSetOwner::Component &component : owner.Components()) {
        if (component.DataSet)
            list.Add(component.DataSet);
        else if (component.Child)
            collectOwned(*component.Child, list, depth + 1);
    }
}

} // namespace

TBRDataSetList ListDataSets(
    const TBRDataSetOwner *owner, const std::vector<const TBRDataSetOwner *> &allForms)
{
    TBRDataSetList list;
    if (owner)
        collectOwned(*owner, list, 0);
    for (const TBRDataSetOwner *form : allForms) {
        // Null form entries are skipped, but a null pointer inside a form's DataSets is added as
        // it stands.
        if (!form)
            continue;
        for (TBRDataSet *dataSet : form->DataSets())
            list.Add(dataSet);
    }
    return list;
}

TBRMemoryDataSet::TBRMemoryDataSet(const QString &name, std::vector<Field> fields)
    : m_name(name)
    , m_fields(std::move(fields))
{
}

void TBRMemoryDataSet::AppendRecord(std::vector<QVariant> values)
{
    // Pads missing values with null variants and drops any beyond the field count, so every row
    // holds exactly one value per field.
    values.resize(m_fields.size());
    m_rows.push_back(std::move(values));
    // The first appended record becomes current with Bof set and Eof clear; later appends leave
    // the position unchanged.
    if (m_rows.size() == 1)
        First();
}

void TBRMemoryDataSet::First()
{
    // On an empty set the index stays 0 and Eof stays true, and RecNo then reports 0.
    m_current = 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void TBRMemoryDataSet::Next()
{
    if (m_rows.empty()) {
        m_eof = true;
        return;
    }
    // Reaching past the last row sets Eof without moving. For example, with 3 rows, two Next calls
    // after First reach index 2, and a third Next sets Eof while RecNo stays 3.
    if (m_current + 1 < static_cast<int>(m_rows.size())) {
        ++m_current;
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void TBRMemoryDataSet::Prior()
{
    if (m_rows.empty()) {
        m_bof = true;
        return;
    }
    // Mirrors Next: at row 0, Bof is set and the index stays where it is.
    if (m_current > 0) {
        --m_current;
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

int TBRMemoryDataSet::RecNo() const
{
    return m_rows.empty() ? 0 : m_current + 1;
}

QString TBRMemoryDataSet::FieldName(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[static_cast<size_t>(index)].name : QString();
}

TBRFieldKind TBRMemoryDataSet::FieldKind(int index) const
{
    return index >= 0 && index < FieldCount() ? m_fields[static_cast<size_t>(index)].kind
                                              : TBRFieldKind::Other;
}

QVariant TBRMemoryDataSet::FieldValue(int index) const
{
    // Out-of-range indexes and an empty set both give a null variant, so callers can treat them
    // like an empty field.
    if (index < 0 || index >= FieldCount() || m_rows.empty())
        return {};
    return m_rows[static_cast<size_t>(m_current)][static_cast<size_t>(index)];
}

QString TBRMemoryDataSet::FieldText(int index) const
{
    const QVariant value = FieldValue(index);
    if (value.isNull())
        return {};
    // Dates and times use fixed day.month.year and 24-hour patterns whatever the locale; every
    // other type uses QVariant's own string conversion.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    default:
        return value.toString();
    }
}
