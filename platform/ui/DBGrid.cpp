/*
 * Keeps a read-only row-selecting table in step with a data set in both directions. setDataSet
 * builds a new model and wires the signals. followDataSet moves the selection to a 0-based row.
 * userMoved turns a user's row change into a 1-based record number and then resynchronises.
 * m_following is shared between the two directions so that each one ignores the echo the other one
 * triggers.
 */
#include "platform/ui/DBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/ui/ErrorBox.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace platform::ui {

using platform::db::DataSet;
using platform::db::DataSetModel;

DBGrid::DBGrid(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // userMoved runs before cellClick is emitted, so handlers of cellClick see the data set
    // already on the clicked record.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex &index) {
        userMoved(index);
        emit cellClick(index.row(), index.column());
    });
}

void DBGrid::setDataSet(DataSet *dataSet, const QList<DataSetModel::Column> &columns)
{
    // The old model is deleted only after the view has switched to the new one, so the view never
    // refers to a destroyed model.
    DataSetModel *old = m_model;
    m_model = new DataSetModel(dataSet, this);
    m_model->setColumns(columns);
    setModel(m_model);
    delete old;
    connect(m_model, &DataSetModel::columnsHiddenChanged, this, &DBGrid::applyHidden);
    // A model reset can change which columns exist and which row is current, so both the hidden
    // columns and the selection are reapplied.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyHidden();
        if (DataSet *ds = this->dataSet())
            followDataSet(ds->recNo() - 1);
    });
    // setModel installs a new selection model, so this connection has to be made after it on every
    // call.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { userMoved(current); });
    if (dataSet)
        connect(dataSet, &DataSet::currentChanged, this, &DBGrid::followDataSet);
    applyHidden();
    if (dataSet)
        followDataSet(dataSet->recNo() - 1);
}

void DBGrid::applyHidden()
{
    if (!m_model)
        return;
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnHidden(c, m_model->isColumnHidden(c));
}

void DBGrid::followDataSet(int row)
{
    // Re-entry is blocked while either direction is already syncing.
    if (!m_model || m_following)
        return;
    m_following = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearSelection();
    } else {
        int column = 0;
        // The current index goes to the first visible column so that it does not sit in a hidden
        // cell.
        while (column < m_model->columnCount() && m_model->isColumnHidden(column))
            ++column;
        const QModelIndex index = m_model->index(row, column);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect
                                                     | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_following = false;
}

void DBGrid::userMoved(const QModelIndex &current)
{
    DataSet *ds = dataSet();
    if (m_following || !ds || !current.isValid() || !ds->isActive())
        return;
    // If the data set is already on this record, nothing moves.
    if (ds->recNo() == current.row() + 1)
        return;
    // Raised so that the data set's currentChanged during setRecNo does not call followDataSet in
    // the middle of the move.
    m_following = true;
    guarded([&] { ds->setRecNo(current.row() + 1); }, this);
    m_following = false;
    // Re-reads the record number after the move, so the selection snaps to wherever the data set
    // actually is, including when setRecNo failed or was refused.
    followDataSet(ds->recNo() - 1);
}

}  // namespace platform::ui
