#pragma once
// A grid over a data set through platform::db::DataSetModel, with titled and hidden
// columns. Selecting a row moves the data set to that record and the grid follows the
// data set's current record. Read-only: edits go through the bound controls.
#include "platform/db/DataSetModel.h"

#include <QPointer>
#include <QTableView>

namespace platform::ui {

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    // The model is owned by the grid; an empty column list shows every visible field.
    void setDataSet(platform::db::DataSet *dataSet,
                    const QList<platform::db::DataSetModel::Column> &columns = {});
    platform::db::DataSet *dataSet() const { return m_model ? m_model->dataSet() : nullptr; }
    platform::db::DataSetModel *dataSetModel() const { return m_model; }

signals:
    // A cell was clicked, after the data set moved to its record.
    void cellClick(int row, int column);

private:
    void applyHidden();
    void followDataSet(int row);
    void userMoved(const QModelIndex &current);

    platform::db::DataSetModel *m_model = nullptr;
    bool m_following = false;
};

}  // namespace platform::ui
