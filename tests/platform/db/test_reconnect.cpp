// A server connection that the server ended (restart, shutdown): the next statement
// reconnects once and runs; inside a transaction nothing is applied; with the server away
// the save fails with a clear message and the typed record stays in the data set.
#include "tests/platform/db/DroppingProxy.h"
#include "tests/platform/db/PrivateServer.h"
#include "tests/platform/db/TestDatabase.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <memory>
#include <thread>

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

// The connection lost while a write is under way, through a relay that drops it before the
// server sees the statement or after the server ran it: the write is never sent again by
// itself, and what the program reports is what the table holds.
class LostDuringWrite : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_db.create()) {
            if (testdb::postgresRequired())
                FAIL() << m_db.skipReason().toStdString();
            GTEST_SKIP() << m_db.skipReason().toStdString();
        }
        m_proxy = std::make_unique<testdb::DroppingProxy>(m_db.params().port);
        m_conn.open(m_proxy->through(m_db.params()));
    }

    int vehicles(const QString &plate)
    {
        return m_db.connection()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA WHERE PLAKA_NO = :P"), {plate})
            .toInt();
    }

    testdb::TestDatabase m_db{Provider::PostgreSQL};
    std::unique_ptr<testdb::DroppingProxy> m_proxy;
    Connection m_conn;
};

TEST_F(LostDuringWrite, CommitTellsItsOutcomeIsUnknownAndTheTableTellsTheTruth)
{
    using Drop = testdb::DroppingProxy::Drop;
    const struct Case
    {
        const char *name;
        Drop drop;
        bool stored;
    } cases[] = {
        {"lost before the server got the COMMIT", Drop::BeforeServer, false},
        {"lost after the server committed", Drop::AfterAnswer, true},
    };
    int no = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString plate = QStringLiteral("34 KT %1").arg(++no);
        m_proxy->arm("COMMIT", c.drop);
        {
            Transaction transaction(m_conn);
            m_conn.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (:N, :P)"), {no, plate});
            EXPECT_THROW(transaction.commit(), OutcomeUnknown);
        }
        EXPECT_TRUE(m_proxy->fired());
        EXPECT_FALSE(m_conn.inTransaction());
        // The connection is back for the caller's look; nothing was sent again.
        EXPECT_EQ(m_conn.scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA WHERE ARAC_NO = :N"), {no}).toInt(),
                  c.stored ? 1 : 0);
        EXPECT_EQ(vehicles(plate), c.stored ? 1 : 0);
        EXPECT_EQ(m_proxy->sent(plate.toUtf8()), 1);
    }
}

TEST_F(LostDuringWrite, SavingARecordLooksForItInsteadOfSendingItAgain)
{
    using Drop = testdb::DroppingProxy::Drop;
    Table table(m_conn);
    table.setTableName(QStringLiteral("ARABA"));
    table.open();
    const auto type = [&](int no, const QString &plate) {
        table.append();
        table.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(no);
        table.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(plate);
    };

    // The server ran the INSERT, the answer was lost: the record is found, the save stands.
    type(1, QStringLiteral("34 AA 1"));
    m_proxy->arm("INSERT INTO ARABA", Drop::AfterAnswer);
    EXPECT_TRUE(table.post());
    EXPECT_EQ(table.state(), DataSet::State::Browse);
    EXPECT_EQ(vehicles(QStringLiteral("34 AA 1")), 1);
    EXPECT_EQ(m_proxy->sent("INSERT INTO ARABA"), 1);

    // The INSERT never reached the server: "not saved", said for certain; the typed record
    // stays and a second save stores it once.
    type(2, QStringLiteral("34 AA 2"));
    m_proxy->arm("INSERT INTO ARABA", Drop::BeforeServer);
    try {
        table.post();
        FAIL() << "a lost INSERT was reported as saved";
    } catch (const OutcomeUnknown &e) {
        FAIL() << "the outcome could be known: " << e.what();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u"kaydedilmedi")) << e.what();
    }
    EXPECT_EQ(table.state(), DataSet::State::Insert);
    EXPECT_EQ(vehicles(QStringLiteral("34 AA 2")), 0);
    EXPECT_EQ(m_proxy->sent("INSERT INTO ARABA"), 2);
    EXPECT_TRUE(table.post());
    EXPECT_EQ(vehicles(QStringLiteral("34 AA 2")), 1);
    EXPECT_EQ(m_proxy->sent("INSERT INTO ARABA"), 3);

    // An UPDATE that ran is found the same way.
    ASSERT_TRUE(table.locate(QStringLiteral("ARAC_NO"), 1));
    table.edit();
    table.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(QStringLiteral("34 AA 9"));
    m_proxy->arm("UPDATE ARABA", Drop::AfterAnswer);
    EXPECT_TRUE(table.post());
    EXPECT_EQ(vehicles(QStringLiteral("34 AA 9")), 1);
    EXPECT_EQ(m_proxy->sent("UPDATE ARABA"), 1);

    // The server unreachable after the loss: the outcome stays unknown, the record in edit;
    // once it is back, the next save looks first and sends nothing again.
    type(3, QStringLiteral("34 AA 3"));
    m_proxy->arm("INSERT INTO ARABA", Drop::AfterAnswer);
    m_proxy->setRefusing(true);
    EXPECT_THROW(table.post(), OutcomeUnknown);
    EXPECT_EQ(table.state(), DataSet::State::Insert);
    EXPECT_THROW(table.post(), OutcomeUnknown);   // still unknown, never "not saved"
    m_proxy->setRefusing(false);
    EXPECT_TRUE(table.post());
    EXPECT_EQ(vehicles(QStringLiteral("34 AA 3")), 1);
    EXPECT_EQ(m_proxy->sent("INSERT INTO ARABA"), 4);
}

TEST_F(LostDuringWrite, AConnectionEndedWhileIdleIsReopenedBeforeTheStatement)
{
    // The server ends the idle connection (an administrator, a restart): the next write goes
    // to a new connection, once, with no "unknown" about it.
    const int pid = m_conn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    ASSERT_TRUE(m_db.connection()
                    .scalar(QStringLiteral("SELECT pg_terminate_backend(:PID)"), {pid})
                    .toBool());
    // Once the server's farewell has reached the program's end of the link.
    for (int waited = 0; waited < 250 && m_proxy->ended() == 0; ++waited)
        ::usleep(20000);
    ASSERT_EQ(m_proxy->ended(), 1);
    EXPECT_EQ(m_conn.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (7, '34 ID 7')")), 1);
    EXPECT_EQ(vehicles(QStringLiteral("34 ID 7")), 1);
    EXPECT_EQ(m_proxy->sent("34 ID 7"), 1);
}

TEST_F(LostDuringWrite, AReadingStatementWhoseServerProcessIsEndedRunsAgain)
{
    // The server ends the process running the statement (an administrator, a restart): a
    // reading statement is sent again on a new connection and gives its result.
    const int pid = m_conn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    std::thread administrator([&] {
        Connection admin;
        admin.open(m_db.params());
        for (int waited = 0; waited < 250; ++waited) {
            const QString state = admin.scalar(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = :PID"),
                                               {pid})
                                      .toString();
            if (state == u"active") {
                admin.scalar(QStringLiteral("SELECT pg_terminate_backend(:PID)"), {pid});
                return;
            }
            ::usleep(20000);
        }
    });
    EXPECT_EQ(m_conn.scalar(QStringLiteral("SELECT 42 FROM pg_sleep(0.5)")).toInt(), 42);
    administrator.join();
    EXPECT_EQ(m_proxy->sent("pg_sleep"), 2);
    EXPECT_NE(m_conn.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt(), pid);
}

}  // namespace

namespace {

// A new record whose key is handed out at the save, as the master-data cards take theirs:
// when the save's COMMIT is lost, the server's record of that transaction says whether the
// card is stored. A card another workstation saved meanwhile with the same plate is not it.
TEST_F(LostDuringWrite, ANewRecordsSaveIsAskedForByItsTransaction)
{
    using Drop = testdb::DroppingProxy::Drop;
    const struct Case
    {
        const char *name;
        Drop drop;
        bool stored;
        bool otherFirst;  // the other saves before the post asks (else it would wait for the lost one)
    } cases[] = {
        {"lost before the server got the COMMIT", Drop::BeforeServer, false, true},
        {"lost after the server committed", Drop::AfterAnswer, true, true},
        {"lost on the way, the server still waiting for the COMMIT", Drop::Silently, false, false},
    };
    int no = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString plate = QStringLiteral("34 YK %1").arg(++no);
        const auto otherSaves = [&] {
            m_db.connection().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) "
                                                     "SELECT COALESCE(MAX(ARAC_NO), 0) + 1, :P FROM ARABA"),
                                      {plate});
        };
        Table table(m_conn);
        table.setTableName(QStringLiteral("ARABA"));
        table.setNewKey(QStringLiteral("ARAC_NO"), [&] {
            return m_conn.scalar(QStringLiteral("SELECT COALESCE(MAX(ARAC_NO), 0) + 1 FROM ARABA"));
        });
        table.open();
        table.append();
        table.fieldByName(QStringLiteral("ARAC_NO")).setAsInteger(1);  // the key shown: a proposal
        table.fieldByName(QStringLiteral("PLAKA_NO")).setAsString(plate);

        // The COMMIT is lost and the server stays out of reach: unknown, the card stays typed.
        m_proxy->arm("COMMIT", c.drop);
        m_proxy->setRefusing(true);
        EXPECT_THROW(table.post(), OutcomeUnknown);
        EXPECT_EQ(table.state(), DataSet::State::Insert);
        const int sent = m_proxy->sent("INSERT INTO ARABA");

        // Another workstation saves the same card, under the next free key.
        if (c.otherFirst)
            otherSaves();

        // Back: the next post asks the server; stored, nothing is sent again; not stored,
        // the card is saved now, under a key of its own.
        m_proxy->setRefusing(false);
        EXPECT_TRUE(table.post());
        if (!c.otherFirst)
            otherSaves();
        EXPECT_EQ(table.state(), DataSet::State::Browse);
        EXPECT_EQ(m_proxy->sent("INSERT INTO ARABA") - sent, c.stored ? 0 : 1);
        EXPECT_EQ(vehicles(plate), 2);
        EXPECT_EQ(m_db.connection()
                      .scalar(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = :N"),
                              {table.fieldByName(QStringLiteral("ARAC_NO")).asInteger()})
                      .toString(),
                  plate);
    }
}

// While a statement waits for the server, the connection's waiting handler runs again and
// again; a statement the handler starts on the same connection is refused, and the waiting
// one still gets its answer.
TEST_F(LostDuringWrite, TheWaitingHandlerRunsAndCannotUseTheBusyConnection)
{
    int calls = 0;
    int refused = 0;
    m_conn.setWhileWaiting([&] {
        ++calls;
        try {
            m_conn.scalar(QStringLiteral("SELECT 1"));
        } catch (const DbError &) {
            ++refused;
        }
    });
    EXPECT_EQ(m_conn.scalar(QStringLiteral("SELECT 42 FROM pg_sleep(0.3)")).toInt(), 42);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(refused, calls);
    m_conn.setWhileWaiting({});
    EXPECT_EQ(m_proxy->sent("SELECT 1"), 0);
}

}  // namespace
