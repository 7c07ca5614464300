#pragma once
// TBRDbDataSet puts a data set of the database layer (a query or a table) behind the
// engine's TBRDataSet, so that reports walk database rows. The wrapped data set is not
// owned; its owner keeps it alive while reports point at the adapter.
#include "report/BRDataSets.h"

namespace platform::db {
class DataSet;
class Query;
}

class TBRDbDataSet : public TBRDataSet
{
public:
    // name: the component name that expressions use ("Name.Field").
    TBRDbDataSet(platform::db::DataSet &dataSet, const QString &name);

    platform::db::DataSet &Source() const { return m_dataSet; }

    QString Name() const override { return m_name; }
    bool Active() const override;
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() const override;
    bool Bof() const override;
    int RecordCount() const override;
    int RecNo() const override;
    int FieldCount() const override;
    QString FieldName(int index) const override;
    TBRFieldKind FieldKind(int index) const override;
    QVariant FieldValue(int index) const override;
    QString FieldText(int index) const override;

    // The wrapped data set as a query (null for a table).
    platform::db::Query *Query() const;

private:
    platform::db::DataSet &m_dataSet;
    QString m_name;
};
