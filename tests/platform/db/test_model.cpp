// The item model over a data set: titled and hidden columns, following the data set.
#include "platform/db/DataSetModel.h"
#include "platform/db/Table.h"
#include "tests/platform/db/TestDatabase.h"

#include <QSignalSpy>

using namespace platform::db;

class ModelTest : public testdb::BothDatabases
{
};

TEST_P(ModelTest, ColumnsRowsAndTexts)
{
    conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIM_FIYATI) VALUES (1, 'Ekmek', 0.5)"));
    Table t(conn());
    t.setTableName(QStringLiteral("URUN"));
    // The model is attached before open and shows 0 rows. Once the table opens it follows it, by
    // default with one column per field (9 here) and the field name as header.
    DataSetModel model(&t);
    EXPECT_EQ(model.rowCount(), 0);
    t.open();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 9);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("URUN_ADI"));

    t.fieldByName(QStringLiteral("BIRIM_FIYATI")).setDisplayFormat(QStringLiteral("0.00"));
    // Each entry is a field name, a title and a hidden flag. An empty title falls back to the
    // field's display label, set only afterwards and still shown. An unknown name such as "YOK"
    // keeps its column, but fieldAt gives nullptr and its data is invalid.
    model.setColumns({{QStringLiteral("URUN_KODU"), QString(), true},
                      {QStringLiteral("URUN_ADI"), QStringLiteral("Ürün Adı"), false},
                      {QStringLiteral("BIRIM_FIYATI"), QString(), false},
                      {QStringLiteral("YOK"), QStringLiteral("Yok"), false}});
    t.fieldByName(QStringLiteral("BIRIM_FIYATI")).setDisplayLabel(QStringLiteral("Fiyatı"));
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_TRUE(model.isColumnHidden(0));
    EXPECT_FALSE(model.isColumnHidden(1));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ürün Adı"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Fiyatı"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Ekmek"));
    // DisplayRole uses the field's display format with the decimal comma, "0,50", while EditRole
    // gives the raw 0.5.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("0,50"));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toDouble(), 0.5);
    EXPECT_EQ(model.fieldAt(3), nullptr);
    EXPECT_FALSE(model.data(model.index(0, 3)).isValid());

    // The model follows the table: editing a field emits dataChanged, append adds a row, cancel
    // takes it back, and close leaves 0 rows.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    t.edit();
    t.fieldByName(QStringLiteral("URUN_ADI")).setAsString(QStringLiteral("Simit"));
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Simit"));
    t.post();
    t.append();
    EXPECT_EQ(model.rowCount(), 2);
    t.cancel();
    EXPECT_EQ(model.rowCount(), 1);
    t.close();
    EXPECT_EQ(model.rowCount(), 0);
}

KORVADEN_BOTH_DATABASES(ModelTest);
