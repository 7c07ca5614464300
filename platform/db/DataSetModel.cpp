/*
 * Adapts a DataSet to Qt's table model for grids: the constructor subscribes to layoutReset, which
 * resets the whole model, and rowChanged, which repaints one row. The columns come from m_shown,
 * built in the constructor and on every reset from the explicit list or, when that is empty, from
 * the data set's fields. Each cell finds its field by name, then asks the data set for that row's
 * display text or value.
 */
#include "platform/db/DataSetModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace platform::db {

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    if (dataSet) {
        connect(dataSet, &DataSet::layoutReset, this, &DataSetModel::reset);
        connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
            // rowCount() is 0 while the set is closed, and with no columns index() cannot form a
            // range, so such signals are dropped.
            if (row >= 0 && row < rowCount() && !m_shown.isEmpty())
                emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        });
    }
    m_shown = effectiveColumns();
}

void DataSetModel::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    reset();
}

QList<DataSetModel::Column> DataSetModel::effectiveColumns() const
{
    // A non-empty explicit list is used as it stands; otherwise each field becomes a column with
    // an empty title, so the header falls back to the display label.
    if (!m_columns.isEmpty() || !m_dataSet)
        return m_columns;
    QList<Column> out;
    for (int i = 0; i < m_dataSet->fieldCount(); ++i) {
        const Field *f = m_dataSet->field(i);
        out.append(Column{f->fieldName(), QString(), !f->isVisible()});
    }
    return out;
}

void DataSetModel::reset()
{
    beginResetModel();
    m_shown = effectiveColumns();
    endResetModel();
    // Sent on every reset, since a new field list can change which columns are hidden.
    emit columnsHiddenChanged();
}

Field *DataSetModel::fieldAt(int column) const
{
    if (!m_dataSet || !m_dataSet->isActive() || column < 0 || column >= m_shown.size())
        return nullptr;
    // Resolved by name on each call, so a column naming an absent field gives null and an empty
    // cell.
    return m_dataSet->findField(m_shown.at(column).fieldName);
}

bool DataSetModel::isColumnHidden(int column) const
{
    if (column < 0 || column >= m_shown.size())
        return false;
    return m_shown.at(column).hidden;
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_dataSet || !m_dataSet->isActive())
        return 0;
    return m_dataSet->recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    const Field *f = index.isValid() ? fieldAt(index.column()) : nullptr;
    if (!f)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // f->index() is the field's position in the data set, which differs from the model column
        // once columns are listed explicitly.
        return m_dataSet->displayTextAt(index.row(), f->index());
    case Qt::EditRole:
        return m_dataSet->valueAt(index.row(), f->index());
    case Qt::TextAlignmentRole:
        return f->isNumeric() ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                              : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_shown.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &c = m_shown.at(section);
    if (!c.title.isEmpty())
        return c.title;
    const Field *f = m_dataSet ? m_dataSet->findField(c.fieldName) : nullptr;
    return f ? f->displayLabel() : c.fieldName;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace platform::db
