/*
 * Exercises the data-aware widgets against a keyed SQLite file in a temporary directory. Each test
 * binds a control to the fixture's query and drives it by keyboard, mouse or direct calls. It then
 * checks the dataset state and, through stored, what reached the database after post. Dialogs go
 * to a ScriptedDialogs instance, so confirmations are answered from a queue and every message
 * shown is recorded.
 */
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScriptedDialogs.h"

#include "TestApp.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform::ui;
using platform::db::DataSet;

namespace {


// A keyed SQLite file with a small table of three rows.
class DataControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // testApp must run first, because widgets cannot be created before the application object
        // exists.
        testApp();
        ASSERT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("test.db"));
        platform::db::ConnectionParams params;
        params.provider = platform::db::Provider::SQLite;
        params.filePath = path;
        params.password = QStringLiteral("anahtar");
        params.create = true;
        m_conn.open(params);
        m_conn.execute(QStringLiteral(
            "CREATE TABLE ARABA (ARAC_NO INTEGER PRIMARY KEY, PLAKA_NO VARCHAR(12), SOFOR_ADI VARCHAR(25))"));
        m_conn.execute(QStringLiteral("INSERT INTO ARABA VALUES (1, '34 AB 01', 'Ali')"));
        m_conn.execute(QStringLiteral("INSERT INTO ARABA VALUES (2, '34 AB 02', 'Veli')"));
        m_conn.execute(QStringLiteral("INSERT INTO ARABA VALUES (3, '34 AB 03', 'Ayşe')"));
        // Ordering by key makes record numbers 1 to 3 match ARAC_NO 1 to 3, which the tests rely
        // on when they call stored.
        m_table.setSql(QStringLiteral("SELECT * FROM ARABA ORDER BY ARAC_NO"));
        m_table.setUpdateTable(QStringLiteral("ARABA"), {QStringLiteral("ARAC_NO")});
        m_table.open();
    }

    // Reads a column straight from the database by key, bypassing the dataset, so it shows only
    // what post has committed. The column name is pasted into the SQL text, while the key is
    // bound.
    QString stored(int key, const char *column)
    {
        return m_conn
            .scalar(QStringLiteral("SELECT %1 FROM ARABA WHERE ARAC_NO = :NO").arg(QLatin1String(column)),
                    {key})
            .toString();
    }

    QTemporaryDir m_dir;
    platform::db::Connection m_conn;
    // Declared after m_conn, so it is built on an existing connection and destroyed before it.
    platform::db::Query m_table{m_conn};
    ScriptedDialogs m_dialogs;
    // Installed after m_dialogs and removed before it, so every dialog shown during a test goes to
    // the scripted service.
    ScopedDialogService m_scope{m_dialogs};
};

}  // namespace

TEST_F(DataControlsTest, EditFollowsTheRecordAndTypingEditsAndPosts)
{
    DBEdit edit;
    edit.setDataField(&m_table, QStringLiteral("SOFOR_ADI"));
    EXPECT_EQ(edit.text(), u"Ali"_qs);
    // The length limit comes from the VARCHAR(25) column.
    EXPECT_EQ(edit.maxLength(), 25);
    m_table.next();
    EXPECT_EQ(edit.text(), u"Veli"_qs);

    edit.show();
    edit.setFocus();
    edit.selectAll();
    // Typing into the bound edit moves the dataset into Edit by itself.
    QTest::keyClicks(&edit, QStringLiteral("Hasan"));
    EXPECT_EQ(m_table.state(), DataSet::State::Edit);
    EXPECT_EQ(edit.text(), u"Hasan"_qs);   // typing is not overwritten by its own echo
    ASSERT_TRUE(m_table.post());
    EXPECT_EQ(stored(2, "SOFOR_ADI"), u"Hasan"_qs);

    // Closing the dataset empties the control and makes it read-only.
    m_table.close();
    EXPECT_EQ(edit.text(), QString());
    EXPECT_TRUE(edit.isReadOnly());
}

TEST_F(DataControlsTest, ReadOnlyFieldRefusesTyping)
{
    m_table.fieldByName(QStringLiteral("PLAKA_NO")).setReadOnly(true);
    DBEdit edit;
    edit.setDataField(&m_table, QStringLiteral("PLAKA_NO"));
    EXPECT_TRUE(edit.isReadOnly());
    // Writing through the link is refused for a read-only field: the dataset stays in Browse and
    // the edit keeps its value.
    edit.link().write(QStringLiteral("X"));
    EXPECT_EQ(m_table.state(), DataSet::State::Browse);
    EXPECT_EQ(edit.text(), u"34 AB 01"_qs);
}

TEST_F(DataControlsTest, MaskedEditKeepsTheMaskLiterals)
{
    DBMaskEdit edit;
    edit.setEditMask(QStringLiteral(">00 AA 00;_"));
    edit.setDataField(&m_table, QStringLiteral("PLAKA_NO"));
    edit.show();
    edit.setFocus();
    edit.selectAll();
    // Under the mask the literal blanks are kept in the field value.
    QTest::keyClicks(&edit, QStringLiteral("06zz99"));   // ">" makes letters upper case
    EXPECT_EQ(m_table.fieldByName(QStringLiteral("PLAKA_NO")).asString(), u"06 ZZ 99"_qs);
    QTest::keyClicks(&edit, QStringLiteral("7"));   // the mask is full: nothing more goes in
    ASSERT_TRUE(m_table.post());
    EXPECT_EQ(stored(1, "PLAKA_NO"), u"06 ZZ 99"_qs);
}

TEST_F(DataControlsTest, ComboRadioAndMemoWriteTheirValues)
{
    DBComboBox combo;
    combo.addItems({QStringLiteral("Ali"), QStringLiteral("Veli")});
    combo.setDataField(&m_table, QStringLiteral("SOFOR_ADI"));
    EXPECT_EQ(combo.currentText(), u"Ali"_qs);
    combo.setCurrentIndex(1);
    EXPECT_EQ(m_table.state(), DataSet::State::Edit);
    EXPECT_EQ(m_table.fieldByName(QStringLiteral("SOFOR_ADI")).asString(), u"Veli"_qs);
    // Cancelling puts the original value back into the combo.
    m_table.cancel();
    EXPECT_EQ(combo.currentText(), u"Ali"_qs);

    DBRadioGroup group(QStringLiteral("Sürücü"));
    // The first list holds the captions and the second the values stored in the field, so an item
    // is matched by its value.
    group.setItems({QStringLiteral("Birinci"), QStringLiteral("İkinci")},
                   {QStringLiteral("Ali"), QStringLiteral("Ayşe")});
    group.setDataField(&m_table, QStringLiteral("SOFOR_ADI"));
    EXPECT_EQ(group.itemIndex(), 0);
    m_table.next();   // "Veli" matches no item
    // A value that matches no item leaves no button checked, which gives index -1.
    EXPECT_EQ(group.itemIndex(), -1);
    group.findChildren<QRadioButton *>().at(1)->click();
    EXPECT_EQ(m_table.fieldByName(QStringLiteral("SOFOR_ADI")).asString(), u"Ayşe"_qs);
    ASSERT_TRUE(m_table.post());
    EXPECT_EQ(stored(2, "SOFOR_ADI"), u"Ayşe"_qs);

    DBMemo memo;
    memo.setDataField(&m_table, QStringLiteral("PLAKA_NO"));
    EXPECT_EQ(memo.toPlainText(), u"34 AB 02"_qs);
    memo.setPlainText(QStringLiteral("06 ZZ 99"));
    ASSERT_TRUE(m_table.post());
    EXPECT_EQ(stored(2, "PLAKA_NO"), u"06 ZZ 99"_qs);
}

TEST_F(DataControlsTest, GridTitlesHidesAndFollowsTheDataSet)
{
    DBGrid grid;
    // Each entry holds a field name, a title and a hidden flag, so ARAC_NO is hidden and SOFOR_ADI
    // shows its own title.
    grid.setDataSet(&m_table, {{QStringLiteral("ARAC_NO"), QString(), true},
                               {QStringLiteral("SOFOR_ADI"), QStringLiteral("Şoför Adı"), false}});
    EXPECT_TRUE(grid.isColumnHidden(0));
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), u"Şoför Adı"_qs);
    EXPECT_EQ(grid.model()->rowCount(), 3);

    m_table.last();
    // Moving the dataset moves the grid's current row; grid rows count from 0, record numbers from
    // 1.
    EXPECT_EQ(grid.currentIndex().row(), 2);

    grid.show();
    int clicked = -1;
    QObject::connect(&grid, &DBGrid::cellClick, [&](int row, int) {
        clicked = m_table.recNo();
        EXPECT_EQ(row, 0);
    });
    const QRect cell = grid.visualRect(grid.model()->index(0, 1));
    // Clicking row 0 moves the dataset to record 1 before cellClick fires, so the handler already
    // sees recNo 1.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(m_table.recNo(), 1);
    EXPECT_EQ(clicked, 1);   // the record had moved before the click was announced
}

TEST_F(DataControlsTest, NavigatorRunsBeforeActionThenActionThenClick)
{
    DBNavigator nav;
    nav.setDataSet(&m_table);
    std::vector<std::pair<char, int>> calls;
    // beforeAction runs before the button's action. Calling abortOperation there cancels both the
    // action and the onClick that would follow it.
    nav.beforeAction = [&](DBNavigator::Button b) {
        calls.push_back({'b', b});
        if (b == DBNavigator::Next && m_table.recNo() == 2)
            platform::db::abortOperation();
    };
    nav.onClick = [&](DBNavigator::Button b) { calls.push_back({'c', b}); };

    // Post is disabled while browsing, and First is disabled on the first record.
    EXPECT_FALSE(nav.isButtonEnabled(DBNavigator::Post));
    EXPECT_FALSE(nav.isButtonEnabled(DBNavigator::First));   // at the first record
    nav.click(DBNavigator::Next);
    EXPECT_EQ(m_table.recNo(), 2);
    nav.click(DBNavigator::Next);    // aborted: stays, no click event
    EXPECT_EQ(m_table.recNo(), 2);
    const std::vector<std::pair<char, int>> expected = {
        {'b', DBNavigator::Next}, {'c', DBNavigator::Next}, {'b', DBNavigator::Next}};
    EXPECT_EQ(calls, expected);

    nav.click(DBNavigator::Edit);
    EXPECT_EQ(m_table.state(), DataSet::State::Edit);
    EXPECT_TRUE(nav.isButtonEnabled(DBNavigator::Post));
    EXPECT_FALSE(nav.isButtonEnabled(DBNavigator::Insert));
    nav.click(DBNavigator::Cancel);
    EXPECT_EQ(m_table.state(), DataSet::State::Browse);
}

TEST_F(DataControlsTest, NavigatorDeleteAsksFirstAndDatabaseErrorsAreShown)
{
    DBNavigator nav;
    nav.setDataSet(&m_table);
    // The first delete is answered with cancel and keeps the row; the second, answered OK, removes
    // it.
    m_dialogs.messageAnswers = {IdCancel, IdOk};
    nav.click(DBNavigator::Delete);
    EXPECT_EQ(m_table.recordCount(), 3);
    nav.click(DBNavigator::Delete);
    EXPECT_EQ(m_table.recordCount(), 2);
    EXPECT_EQ(m_dialogs.messages.size(), 2u);
    EXPECT_EQ(m_dialogs.messages[0].text, u"Kayıt silinsin mi?"_qs);

    // A duplicate key fails in the database: the message is shown, the row stays in insert.
    nav.click(DBNavigator::Insert);
    // Key 3 already exists, so post fails in the database. The error is shown as an OK box with a
    // stop icon, and the dataset remains in Insert.
    m_table.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(3);
    nav.click(DBNavigator::Post);
    ASSERT_EQ(m_dialogs.messages.size(), 3u);
    EXPECT_EQ(m_dialogs.messages[2].flags, MbOk | MbIconStop);
    EXPECT_EQ(m_table.state(), DataSet::State::Insert);
}
