#pragma once
// A Qt item model over a data set for grids: one row per record, one column per entry
// of the column list (field name, title, hidden flag). Hidden columns stay in the model
// so that column positions are those the screens address; views hide them
// (isColumnHidden). The model shows field display texts and is read-only: edits go
// through the data set. It follows the data set's signals; the data set must outlive it.
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

namespace platform::db {

class DataSet;
class Field;

class DataSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString fieldName;
        QString title;        // empty: the field's display label
        bool hidden = false;
    };

    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    DataSet *dataSet() const { return m_dataSet; }
    // An empty list shows every field, titled with its display label, hidden when the
    // field is not visible.
    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const { return m_columns; }
    Field *fieldAt(int column) const;  // null when the field is absent or the set closed
    bool isColumnHidden(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void columnsHiddenChanged();  // the hidden flags may have changed

private:
    QList<Column> effectiveColumns() const;
    void reset();

    QPointer<DataSet> m_dataSet;
    QList<Column> m_columns;   // as set
    QList<Column> m_shown;     // as shown (the field list when m_columns is empty)
};

}  // namespace platform::db
