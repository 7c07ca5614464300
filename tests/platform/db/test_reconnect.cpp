// A server connection that the server ended (restart, shutdown): the next statement
// reconnects once and runs; inside a transaction nothing is applied; with the server away
// the save fails with a clear message and the typed record stays in the data set.
#include "tests/platform/db/PrivateServer.h"
#include "tests/platform/db/TestDatabase.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"

using namespace platform::db;

namespace {

class Reconnect : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.create()) {
            if (testdb::postgresRequired())
                FAIL() << m_server.error().toStdString();
            GTEST_SKIP() << m_server.error().toStdString();
        }
        Connection admin;
        admin.open(m_server.params(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE korvaden"));
        m_conn.open(m_server.params(QStringLiteral("korvaden")));
        m_conn.executeScript(testdb::readText(testdb::sourceFile(QStringLiteral("db/postgresql.sql"))));
    }

    int vehicles() { return m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA")).toInt(); }

    // A vehicle card typed into the table and saved.
    static bool saveVehicle(Table &table, int no, const QString &plate)
    {
        table.append();
        table.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(no);
        table.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(plate);
        return table.post();
    }

    testdb::PrivateServer m_server;
    Connection m_conn;
};

TEST_F(Reconnect, SaveAfterARestartReconnectsAndSaves)
{
    Table table(m_conn);
    table.setTableName(QStringLiteral("ARABA"));
    table.open();
    ASSERT_TRUE(saveVehicle(table, 1, QStringLiteral("34 AB 01")));

    ASSERT_TRUE(m_server.restart()) << m_server.error().toStdString();
    ASSERT_TRUE(saveVehicle(table, 2, QStringLiteral("34 AB 02")));
    EXPECT_TRUE(m_conn.isConnected());

    // Reading after another restart works the same way.
    ASSERT_TRUE(m_server.restart());
    Query query(m_conn);
    query.setSql(QStringLiteral("SELECT PLAKA_NO FROM ARABA ORDER BY ARAC_NO"));
    query.open();
    ASSERT_EQ(query.recordCount(), 2);
    query.last();
    EXPECT_EQ(query.fieldByName(QStringLiteral("PLAKA_NO")).asString(), u"34 AB 02");
}

TEST_F(Reconnect, LostInsideATransactionAppliesNothing)
{
    {
        Transaction transaction(m_conn);
        m_conn.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (1, 'ilk')"));
        ASSERT_TRUE(m_server.restart());
        // The second half of the change must not run on a new connection by itself.
        try {
            m_conn.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (2, 'ikinci')"));
            FAIL() << "a statement ran after its transaction was lost";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(u"geri alındı")) << e.what();
        }
        EXPECT_THROW(m_conn.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO) VALUES (3)")), DbError);
        EXPECT_THROW(transaction.commit(), DbError);
    }
    EXPECT_FALSE(m_conn.inTransaction());
    EXPECT_EQ(vehicles(), 0);   // reconnected, and nothing of the change is there

    // The same change runs whole once the connection is back.
    Transaction again(m_conn);
    m_conn.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (1, 'ilk')"));
    m_conn.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (2, 'ikinci')"));
    again.commit();
    EXPECT_EQ(vehicles(), 2);
}

TEST_F(Reconnect, SaveWhileTheServerIsDownFailsAndKeepsTheTypedRecord)
{
    Table table(m_conn);
    table.setTableName(QStringLiteral("ARABA"));
    table.open();
    ASSERT_TRUE(saveVehicle(table, 1, QStringLiteral("34 AB 01")));

    ASSERT_TRUE(m_server.stop());
    try {
        saveVehicle(table, 2, QStringLiteral("34 AB 02"));
        FAIL() << "saved with the server down";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u"yeniden kurulamadı")) << e.what();
    }
    EXPECT_EQ(table.state(), DataSet::State::Insert);
    EXPECT_EQ(table.fieldByName(QStringLiteral("PLAKA_NO")).asString(), u"34 AB 02");

    // Back up: the same typed record is saved once, nothing doubled.
    ASSERT_TRUE(m_server.start()) << m_server.error().toStdString();
    ASSERT_TRUE(table.post());
    EXPECT_EQ(vehicles(), 2);
    EXPECT_EQ(m_conn.scalar(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = 2")).toString(), u"34 AB 02");
}

}  // namespace
