// Opening, errors and transactions on both databases.
#include "tests/platform/db/SmallDisk.h"
#include "tests/platform/db/TestDatabase.h"

#include "platform/sys/Paths.h"
#include "platform/sys/Process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::db;

// An empty subclass gives the parameterized suite its own name; each TEST_P below runs once per
// provider.
class ConnectionTest : public testdb::BothDatabases
{
};

// The user reads what is wrong and which setting holds the password; the database's own
// words stay in the error's detail, for a technician.
TEST_P(ConnectionTest, WrongPasswordIsRefusedInTurkishNamingItsSetting)
{
    // Starts from the open test database's parameters so only the password differs, and clears
    // create, which TestDatabase::create sets for SQLite, so only opening the existing file is
    // tried.
    ConnectionParams p = m_db->params();
    p.password = QStringLiteral("wrong");
    p.create = false;
    Connection other;
    try {
        other.open(p);
        // FAIL returns from the test, so a successful open is reported and the isConnected check
        // below is not reached.
        FAIL() << "opened with a wrong password";
    } catch (const DbError &e) {
        const QString setting = isPostgres() ? QStringLiteral("KORVADEN_SERVER_PASSWORD")
                                             : QStringLiteral("KORVADEN_DB_PASSWORD");
        // The database's own words for a refused login: PostgreSQL's authentication error, and
        // SQLite's "file is not a database" for a wrong key.
        const QString detail = isPostgres() ? QStringLiteral("password authentication failed")
                                            : QStringLiteral("is not a database");
        EXPECT_TRUE(e.message().contains(setting)) << e.what();
        EXPECT_TRUE(e.message().contains(u"şifre")) << e.what();
        EXPECT_FALSE(e.message().contains(detail)) << e.what();
        EXPECT_TRUE(e.detail().contains(detail)) << e.detail().toStdString();
        // Neither the message nor the detail may echo the password that was tried.
        for (const QString &text : {e.message(), e.detail()})
            EXPECT_FALSE(text.contains(QStringLiteral("wrong"))) << text.toStdString();
    }
    EXPECT_FALSE(other.isConnected());
}

TEST_P(ConnectionTest, ExecuteCountsRowsAndScalarReadsOneValue)
{
    // execute returns the affected row count, and the values bind in the order the placeholders
    // appear: each INSERT gives 1, and the UPDATE without WHERE touches both rows, giving 2.
    EXPECT_EQ(conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (:N, :P)"),
                             {1, QStringLiteral("34 ABC 123")}),
              1);
    EXPECT_EQ(conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (:N, :P)"),
                             {2, QStringLiteral("06 XY 9")}),
              1);
    EXPECT_EQ(conn().execute(QStringLiteral("UPDATE ARABA SET SOFOR_ADI = :S"), {QStringLiteral("Ali")}), 2);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = :N"), {2}).toString(),
              QStringLiteral("06 XY 9"));
    // A query that finds no row gives a null value from scalar.
    EXPECT_TRUE(conn().scalar(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = 9")).isNull());
    // A placeholder with no value supplied must be refused with DbError.
    EXPECT_THROW(conn().execute(QStringLiteral("DELETE FROM ARABA WHERE ARAC_NO = :N")), DbError);
}

// A refused statement reads in Turkish, by what the database's code says; its own words are
// the detail. Only a fault a clerk cannot mend (a statement the database does not know)
// shows them, on a line of their own, for whoever is called.
TEST_P(ConnectionTest, ErrorsAreTurkishWithTheDatabasesWordsAsDetail)
{
    // detailShown says whether the database's words must also appear in the message; for the other
    // cases they must not.
    struct Case
    {
        const char *name;
        QString sql;
        QString message;           // what the user reads
        QString sqliteDetail;      // the database's own words
        QString postgresDetail;
        bool detailShown;
    };
    // Seeds ARAC_NO 1 so that the first case hits a duplicate key.
    conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO) VALUES (1)"));
    // The second case's plate has 13 characters, more than the column takes; SQLite reports it
    // through a CHECK constraint and PostgreSQL through the column type.
    const Case cases[] = {
        {"duplicate key", QStringLiteral("INSERT INTO ARABA (ARAC_NO) VALUES (1)"),
         QStringLiteral("aynı numarayla başka bir kayıt var"), QStringLiteral("UNIQUE"),
         QStringLiteral("duplicate key"), false},
        {"text too long", QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (2, '1234567890123')"),
         QStringLiteral("alabileceğinden uzun"), QStringLiteral("CHECK constraint failed"),
         QStringLiteral("too long"), false},
        {"missing value", QStringLiteral("INSERT INTO ARABA (ARAC_NO) VALUES (NULL)"),
         QStringLiteral("boş bırakılamayacak"), QStringLiteral("NOT NULL"), QStringLiteral("null value"), false},
        {"no such table", QStringLiteral("SELECT * FROM YOK_TABLO"),
         QStringLiteral("Veritabanı komutu çalıştırılamadı"), QStringLiteral("no such table"),
         QStringLiteral("does not exist"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            conn().execute(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            const QString detail = isPostgres() ? c.postgresDetail : c.sqliteDetail;
            EXPECT_TRUE(e.message().contains(c.message)) << e.what();
            EXPECT_TRUE(e.detail().contains(detail)) << e.detail().toStdString();
            // For the three constraint cases the detail must be absent from the message; for the
            // unknown table it must be present.
            EXPECT_EQ(e.message().contains(detail), c.detailShown) << e.what();
            if (c.detailShown) {
                // The shown detail must be the whole detail, on a new line after its label.
                EXPECT_TRUE(e.message().contains(QStringLiteral("\nAyrıntı: ") + e.detail())) << e.what();
            }
        }
    }
    // Two statements at once: refused before either runs.
    try {
        // Two statements in one call: PostgreSQL's own "multiple commands" text is expected, while
        // SQLite gets the program's own wording.
        conn().execute(QStringLiteral("DELETE FROM ARABA; DELETE FROM KISI"));
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(isPostgres() ? QStringLiteral("multiple commands")
                                                      : QStringLiteral("yalnızca bir SQL")))
            << e.what();
    }
    // A count of 1 shows that neither DELETE ran and that the failed inserts left nothing behind.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA")).toInt(), 1);
}

TEST_P(ConnectionTest, TransactionGuardRollsBackUnlessCommitted)
{
    try {
        // The second insert throws, so commit is never reached and the guard's destructor rolls
        // back during unwinding, taking the first insert with it.
        Transaction t(conn());
        conn().execute(QStringLiteral("INSERT INTO FIRIN (FIRIN_NO, FIRIN_ADI) VALUES (1, 'A')"));
        conn().execute(QStringLiteral("INSERT INTO FIRIN (FIRIN_NO, FIRIN_ADI) VALUES (1, 'B')"));
        t.commit();
        FAIL() << "duplicate key accepted";
    } catch (const DbError &) {
    }
    EXPECT_FALSE(conn().inTransaction());
    // A count of 0 proves that the first row was rolled back too.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM FIRIN")).toInt(), 0);

    {
        Transaction t(conn());
        conn().execute(QStringLiteral("INSERT INTO FIRIN (FIRIN_NO, FIRIN_ADI) VALUES (1, 'A')"));
        // A nested begin is refused while a transaction is open, and the outer transaction can
        // still commit afterwards; its row is the 1 counted at the end.
        EXPECT_THROW(conn().beginTransaction(), DbError);
        t.commit();
    }
    {
        Transaction t(conn());
        // The guard leaves scope without commit, so row 2 is rolled back and the final count stays
        // 1.
        conn().execute(QStringLiteral("INSERT INTO FIRIN (FIRIN_NO, FIRIN_ADI) VALUES (2, 'B')"));
    }
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM FIRIN")).toInt(), 1);
}

TEST_P(ConnectionTest, ClosedConnectionRefusesWork)
{
    conn().close();
    EXPECT_FALSE(conn().isConnected());
    EXPECT_THROW(conn().execute(QStringLiteral("SELECT 1")), DbError);
    // The same Connection object can be reopened after close.
    conn().open(m_db->params());
    EXPECT_TRUE(conn().isConnected());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

KORVADEN_BOTH_DATABASES(ConnectionTest);

TEST(SqliteFile, MissingFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    ConnectionParams p;
    p.provider = Provider::SQLite;
    // The DATA subfolder does not exist and create is not set, so there is nothing to open.
    p.filePath = dir.filePath(QStringLiteral("DATA/KORVADEN.MDB"));
    p.password = QStringLiteral("k");
    Connection c;
    try {
        c.open(p);
        FAIL() << "opened a missing file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(p.filePath)) << e.what();
    }
    // The refused open must not have created the file.
    EXPECT_FALSE(QFileInfo::exists(p.filePath));
}

// Without a key the file would be plain SQLite, readable by anyone who copies it.
TEST(SqliteFile, EmptyKeyIsRefusedWhenCreatingAndWhenOpening)
{
    testdb::TestDatabase keyed(Provider::SQLite);
    // A real keyed file to try without a key; it is closed so no open connection holds it.
    ASSERT_TRUE(keyed.create());
    keyed.connection().close();
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QString path;
        bool create;
    };
    const Case cases[] = {
        {"creating a new file", dir.filePath(QStringLiteral("YENI.MDB")), true},
        {"opening the keyed file", keyed.params().filePath, false},
        {"opening it with create set", keyed.params().filePath, true},
    };
    // A key of blanks is no key either.
    for (const QString &key : {QString(), QStringLiteral(" "), QStringLiteral(" \t  ")}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE("key '" + key.toStdString() + "'");
            // A snapshot of the contents (empty for the file that does not exist), so that the
            // check after the loop body shows the refused open changed nothing.
            const QByteArray before = testdb::readText(c.path).toUtf8();
            ConnectionParams p;
            p.provider = Provider::SQLite;
            p.filePath = c.path;
            p.password = key;
            p.create = c.create;
            Connection conn;
            try {
                conn.open(p);
                FAIL() << "opened without a key";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(u"şifre", Qt::CaseInsensitive)) << e.what();
                EXPECT_TRUE(e.message().contains(c.path)) << e.what();
            }
            EXPECT_FALSE(conn.isConnected());
            EXPECT_EQ(testdb::readText(c.path).toUtf8(), before);
        }
    }
    // The refused creates left no new file behind.
    EXPECT_FALSE(QFileInfo::exists(cases[0].path));

    // Through the connection string with an empty password clause, as an empty setting gives.
    Connection conn;
    // The same refusal must happen through the Jet-style connection string when its password
    // clause is an empty quoted value.
    conn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + keyed.params().filePath
                             + QStringLiteral(";Jet OLEDB:Database Password=\"\""));
    EXPECT_THROW(conn.open(), DbError);
}

TEST(SqliteFile, NewFileIsForItsOwnerOnlyFromTheStart)
{
    QTemporaryDir dir;
    // Under umask 022 a file made with 0666 would be 0644, so the 0600 expected below must come
    // from Connection itself and not from the umask.
    const mode_t old = ::umask(022);
    ConnectionParams p;
    p.provider = Provider::SQLite;
    p.filePath = dir.filePath(QStringLiteral("KORVADEN.MDB"));
    p.password = QStringLiteral("k");
    p.create = true;
    Connection conn;
    conn.open(p);
    // A write makes sure the file is on disk before its mode is read.
    conn.execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(p.filePath).constData(), &st), 0);
    // Masking with 0777 keeps only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SqliteFile, OpensFromTheFileConnectionString)
{
    testdb::TestDatabase db(Provider::SQLite);
    ASSERT_TRUE(db.create());
    // A row written on the first connection, to be read back through the connection string.
    db.connection().execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI) VALUES (1, 'yonetici')"));
    db.connection().close();
    Connection c;
    // The password is quoted inside the Jet password clause, and the provider is recognized from
    // the string as SQLite.
    c.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + db.params().filePath
                          + QStringLiteral(";Mode=ReadWrite;Persist Security Info=False;"
                                           "Jet OLEDB:Database Password=\"")
                          + db.params().password + u'"');
    c.open();
    EXPECT_EQ(c.provider(), Provider::SQLite);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT KUL_ADI FROM YETKI")).toString(), QStringLiteral("yonetici"));
}

TEST(ServerConnection, OpensFromTheServerConnectionString)
{
    if (!testdb::postgresConfigured()) {
        if (testdb::postgresRequired())
            FAIL() << "PostgreSQL required";
        GTEST_SKIP() << "KORVADEN_TEST_PGHOST is not set";
    }
    const ConnectionParams p = testdb::serverParams(QStringLiteral("postgres"));
    Connection c;
    // In the SQL Server-style string the port follows the host after a comma in Data Source, and
    // Workstation ID becomes PostgreSQL's application_name, e.g. KASA-1 as checked below.
    c.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=") + p.password
                          + QStringLiteral(";Persist Security Info=False;User ID=") + p.user
                          + QStringLiteral(";Initial Catalog=postgres;Workstation ID=KASA-1;Data Source=") + p.host
                          + u',' + QString::number(p.port));
    c.open();
    EXPECT_EQ(c.provider(), Provider::PostgreSQL);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT current_setting('application_name')")).toString(),
              QStringLiteral("KASA-1"));
}

namespace {

// A loopback port where nothing listens: one the system just handed out and took back.
int freePort()
{
    // sin_port is left zero by the {} initializer, so bind lets the system choose a port;
    // getsockname reads it back, and close frees it with nothing listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    // ntohs turns the port from network byte order into a host integer.
    return ntohs(address.sin_port);
}

}  // namespace

// A connection the server refuses, or that finds no server, reads in Turkish by the
// server's code (or the lack of any answer): what is wrong, what to check, which setting or
// file holds the value; the libpq or server words are the detail.
TEST(ServerConnection, RefusalsAreToldInTurkishByTheirCause)
{
    if (!testdb::postgresConfigured()) {
        if (testdb::postgresRequired())
            FAIL() << "PostgreSQL required";
        GTEST_SKIP() << "KORVADEN_TEST_PGHOST is not set";
    }
    // A socket that listens, so the system accepts the connection, but never reads.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), length), 0);
    // listen makes the system accept the connection, but the socket is never accepted or read, so
    // the client's startup message gets no reply.
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length);
    const int silentPort = ntohs(address.sin_port);
    struct Case
    {
        const char *name;
        std::function<void(ConnectionParams &)> change;
        QStringList says;
        QString detail;
    };
    // Each case edits the base parameters; every text in says must be in the message, and detail
    // must be in the detail only.
    const Case cases[] = {
        {"nothing listens", [](ConnectionParams &p) { p.port = freePort(); },
         {u"ulaşılamadı"_qs, u"veritabanı sunucusunun çalışır"_qs,
          QDir::toNativeSeparators(platform::sys::serverNameFile())},
         u"Connection refused"_qs},
        {"wrong password", [](ConnectionParams &p) { p.password = QStringLiteral("yanlis"); },
         {u"girişi kabul etmedi"_qs, u"KORVADEN_SERVER_PASSWORD"_qs}, u"password authentication failed"_qs},
        {"no password", [](ConnectionParams &p) { p.password.clear(); },
         {u"girişi kabul etmedi"_qs, u"KORVADEN_SERVER_PASSWORD"_qs}, u"no password supplied"_qs},
        {"no such database", [](ConnectionParams &p) { p.database = QStringLiteral("korvaden_yok"); },
         {u"korvaden_yok veritabanı bulunamadı"_qs}, u"does not exist"_qs},
        // A port that takes the connection and never answers: given up at the bound.
        {"nothing answers", [&](ConnectionParams &p) { p.port = silentPort; },
         {u"ulaşılamadı"_qs, u"veritabanı sunucusunun çalışır"_qs}, u"timeout"_qs},
    };
    // No password file of the machine's may stand in for the missing password.
    const QByteArray oldPassFile = qgetenv("PGPASSFILE");
    // A password file path that does not exist keeps libpq from finding a saved password, so the
    // "no password" case really reaches the server with none.
    qputenv("PGPASSFILE", "/nonexistent/korvaden-pgpass");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionParams p = testdb::serverParams(QStringLiteral("postgres"));
        c.change(p);
        Connection conn;
        try {
            conn.open(p);
            ADD_FAILURE() << "connected";
        } catch (const DbError &e) {
            for (const QString &part : c.says)
                EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in " << e.what();
            EXPECT_TRUE(e.detail().contains(c.detail)) << e.detail().toStdString();
            EXPECT_FALSE(e.message().contains(c.detail)) << e.what();
            // The server's LOCATION field must not reach the detail.
            EXPECT_FALSE(e.detail().contains(u"LOCATION")) << e.detail().toStdString();
        }
        EXPECT_FALSE(conn.isConnected());
    }
    ::close(silent);
    // qgetenv gives a null array when the variable was unset, so it is then removed instead of
    // being set to empty.
    if (oldPassFile.isNull())
        qunsetenv("PGPASSFILE");
    else
        qputenv("PGPASSFILE", oldPassFile);
}

// Two workstations saving into one file on a shared folder. A save begins a transaction,
// reads the largest key and inserts the next one, as the screens do; the second instance
// waits for the first instead of failing.
namespace {

// These variables carry the file path and the key from the parent test to the worker process.
const char *const workerFileVariable = "KORVADEN_TEST_WORKER_FILE";
const char *const workerKeyVariable = "KORVADEN_TEST_WORKER_KEY";

// create is not set, so the worker only opens the file the parent made.
ConnectionParams workerFile(const QString &path, const QString &key)
{
    ConnectionParams p;
    p.provider = Provider::SQLite;
    p.filePath = path;
    p.password = key;
    return p;
}

}  // namespace

// Run only as the child of TwoInstancesSaveIntoOneFileWithoutAFailure (skipped otherwise):
// saves for three seconds and reports every failure.
TEST(EmbeddedWorker, SavesForAFewSeconds)
{
    // In an ordinary run the variable is absent and the worker is skipped.
    if (!qEnvironmentVariableIsSet(workerFileVariable))
        GTEST_SKIP() << "started by TwoInstancesSaveIntoOneFileWithoutAFailure";
    Connection conn;
    conn.open(workerFile(qEnvironmentVariable(workerFileVariable), qEnvironmentVariable(workerKeyVariable)));
    int saved = 0;
    const QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired()) {
        try {
            Transaction save(conn);
            // The key is read as MAX+1 inside the transaction; if two workers' saves overlapped
            // they would pick the same key, and the insert would fail as a reported save.
            const int key = conn.scalar(QStringLiteral("SELECT COALESCE(MAX(ISLEM_NO), 0) + 1 FROM YETKI")).toInt();
            conn.execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI) VALUES (:NO, :AD)"),
                         {key, QStringLiteral("w%1").arg(::getpid())});
            save.commit();
            ++saved;
        } catch (const DbError &e) {
            ADD_FAILURE() << "save " << saved + 1 << " failed: " << e.what();
        }
    }
    // The parent looks for this "saved N" line in the child's output.
    std::cout << "saved " << saved << std::endl;
}

TEST(SqliteFile, TwoInstancesSaveIntoOneFileWithoutAFailure)
{
    testdb::TestDatabase db(Provider::SQLite);
    ASSERT_TRUE(db.create());
    db.connection().close();
    // The environment holds only the two worker variables.
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(workerFileVariable), db.params().filePath);
    env.insert(QString::fromLatin1(workerKeyVariable), db.params().password);
    platform::sys::ProcessResult runs[2];
    // One worker starts on a thread and the other on this thread, so both run at once;
    // /proc/self/exe reruns this test binary filtered to the worker, with a 60000 ms limit.
    std::thread first([&] {
        runs[0] = platform::sys::runProcess(QStringLiteral("/proc/self/exe"),
                                            {QStringLiteral("--gtest_filter=EmbeddedWorker.*")}, env, 60000);
    });
    runs[1] = platform::sys::runProcess(QStringLiteral("/proc/self/exe"),
                                        {QStringLiteral("--gtest_filter=EmbeddedWorker.*")}, env, 60000);
    first.join();
    int saved = 0;
    for (const auto &run : runs) {
        EXPECT_TRUE(run.ok()) << run.standardOutput.constData();
        const int at = run.standardOutput.indexOf("saved ");
        ASSERT_GE(at, 0) << run.standardOutput.constData();
        // Takes the digits after "saved " up to the line end, e.g. "saved 412\n" gives 412.
        const int n = run.standardOutput.mid(at + 6).split('\n').first().toInt();
        EXPECT_GT(n, 0);
        saved += n;
    }
    Connection conn;
    conn.open(db.params());
    // Every save is there once, under keys 1..n without a gap.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM YETKI")).toInt(), saved);
    // Count and maximum both equal the sum: e.g. 412 + 390 saves means 802 rows keyed 1..802, with
    // no gap and no key used twice.
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT MAX(ISLEM_NO) FROM YETKI")).toInt(), saved);
}

// One workstation saves back to back without a pause while another saves at a clerk's
// pace: the writers take turns, so the clerk's save waits for the save under way and never
// for the whole stream of them; neither is ever refused.
TEST(SqliteFile, AClerksSaveIsNeverRefusedWhileAnotherSavesContinuously)
{
    testdb::TestDatabase db(Provider::SQLite);
    ASSERT_TRUE(db.create());
    db.connection().close();
    const auto save = [](Connection &conn, const QString &who) {
        Transaction t(conn);
        const int key = conn.scalar(QStringLiteral("SELECT COALESCE(MAX(ISLEM_NO), 0) + 1 FROM YETKI")).toInt();
        conn.execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI) VALUES (:NO, :AD)"), {key, who});
        t.commit();
    };
    // Flags shared with the continuous writer's thread.
    std::atomic<bool> clerkDone{false};
    std::atomic<int> continuousSaves{0};
    QStringList continuousFailures;
    std::thread continuous([&] {
        Connection conn;
        conn.open(db.params());
        while (!clerkDone) {
            try {
                save(conn, QStringLiteral("surekli"));
                ++continuousSaves;
            } catch (const DbError &e) {
                continuousFailures << e.message();
            }
        }
    });
    // Waits until the continuous writer has saved or failed at least once, so the clerk's saves
    // overlap its stream.
    while (continuousSaves == 0 && continuousFailures.isEmpty())
        std::this_thread::yield();

    Connection clerk;
    clerk.open(db.params());
    const int clerkSaves = 8;
    QStringList clerkFailures;
    for (int i = 0; i < clerkSaves; ++i) {
        // The clerk types the next entry.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        try {
            save(clerk, QStringLiteral("kasiyer"));
        } catch (const DbError &e) {
            clerkFailures << e.message();
        }
    }
    clerkDone = true;
    continuous.join();
    EXPECT_TRUE(clerkFailures.isEmpty()) << clerkFailures.size() << " of " << clerkSaves
                                         << " refused: " << clerkFailures.value(0).toStdString();
    EXPECT_TRUE(continuousFailures.isEmpty()) << continuousFailures.value(0).toStdString();
    // More continuous saves than clerk saves shows the other writer ran all along.
    EXPECT_GT(continuousSaves, clerkSaves) << "the other workstation was not saving all along";
    EXPECT_EQ(clerk.scalar(QStringLiteral("SELECT COUNT(*) FROM YETKI WHERE KUL_ADI = 'kasiyer'")).toInt(),
              clerkSaves - clerkFailures.size());
    // Total rows equal the largest key, so no save was lost or duplicated.
    EXPECT_EQ(clerk.scalar(QStringLiteral("SELECT COUNT(*) FROM YETKI")).toInt(),
              clerk.scalar(QStringLiteral("SELECT MAX(ISLEM_NO) FROM YETKI")).toInt());
}

TEST(SqliteFile, AWriterThatWaitsTooLongIsToldWhatToDoInTurkish)
{
    testdb::TestDatabase db(Provider::SQLite);
    ASSERT_TRUE(db.create());
    // An open transaction with an insert holds the file for writing.
    Transaction holding(db.connection());
    db.connection().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO) VALUES (1)"));
    Connection other;
    other.open(db.params());
    try {
        // Beginning on the second connection must give up after its wait and throw.
        Transaction waiting(other);
        FAIL() << "a second writer began while the first held the file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u"başka bir bilgisayardan")) << e.what();
        EXPECT_TRUE(e.message().contains(u"tekrar deneyin")) << e.what();
        EXPECT_FALSE(e.message().contains(u"locked")) << e.what();
    }
    // The refused begin leaves no transaction open on that connection.
    EXPECT_FALSE(other.inTransaction());
    // Once the holder commits, the second connection can begin, insert and commit.
    holding.commit();
    Transaction now(other);
    other.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO) VALUES (2)"));
    now.commit();
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA")).toInt(), 2);
}

TEST(SqliteFile, AnExclusiveConnectionWaitsForNoOtherAndKeepsOthersOut)
{
    testdb::TestDatabase db(Provider::SQLite);
    ASSERT_TRUE(db.create());
    ConnectionParams exclusive = db.params();
    exclusive.create = false;
    exclusive.exclusive = true;
    Connection maintenance;
    try {
        // Refused because the test database's own connection still has the file open.
        maintenance.open(exclusive);
        FAIL() << "opened exclusively while another connection had the file open";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u"başka bir bilgisayarda veya pencerede açık")) << e.what();
    }
    db.connection().close();
    maintenance.open(exclusive);
    Connection user;
    try {
        // While the exclusive connection is open, an ordinary open is refused.
        user.open(db.params());
        FAIL() << "opened during maintenance";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(u"bakımı yapılıyor")) << e.what();
    }
    maintenance.close();
    // After maintenance closes, ordinary opens work again.
    user.open(db.params());
    EXPECT_TRUE(user.isConnected());
}

namespace {

// A keyed file with a table of a few hundred rows over many pages.
void makeFileWithRows(const QString &path, const QString &key)
{
    ConnectionParams p;
    p.provider = Provider::SQLite;
    p.filePath = path;
    p.password = key;
    p.create = true;
    Connection conn;
    conn.open(p);
    conn.execute(QStringLiteral("CREATE TABLE T (A TEXT)"));
    Transaction t(conn);
    for (int i = 0; i < 300; ++i)
        conn.execute(QStringLiteral("INSERT INTO T (A) VALUES (:A)"), {QString(200, QChar(u'a' + i % 26))});
    t.commit();
}

}  // namespace

// What a clerk meets when the file itself fails: the message says, in Turkish, what is wrong
// and what to do, naming the real file, folder, setting or backup folder; the database's own
// words are only the detail.
TEST(SqliteFile, FileFaultsAreToldInTurkishWithWhatToDo)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("KORVADEN_HOME");
    // KORVADEN_HOME points at a temporary folder for this test.
    qputenv("KORVADEN_HOME", QFile::encodeName(home.path()));
    const QString key = QStringLiteral("anahtar");
    const QString yedek = QDir::toNativeSeparators(platform::sys::backupFolder());
    struct Case
    {
        const char *name;
        // What the case needs: the file on a small file system of its own (mounting needs
        // root), or a user whom permission bits stop (root writes whatever they say).
        enum { Nothing, OwnDisk, NotRoot } needs;
        // Damages the file after it is made; disk is null unless the case needs its own disk.
        std::function<void(const QString &file, const testdb::SmallDisk *disk)> harm;
        // The key used when reopening; only "wrong key" differs from the key the file was made
        // with.
        QString openKey;
        QStringList says;  // with %1 the file, %2 its folder
        QString detail;
    };
    const auto cut = [](const QString &file, const testdb::SmallDisk *) {
        QFile f(file);
        // Truncation keeps the first half of the file, e.g. 2N bytes become N, so later pages are
        // missing.
        ASSERT_TRUE(f.resize(f.size() / 2));
    };
    // "wrong key" has no harm, "not a database" overwrites the file with 8192 'z' bytes, and "full
    // disk" fills the small file system after the file is made. "read-only disk" remounts it
    // read-only, "read-only file" leaves mode 0440, and "read-only folder" leaves mode 0500 so no
    // journal can be made beside the file.
    const Case cases[] = {
        {"wrong key", Case::Nothing, {}, QStringLiteral("baska"), {u"%1"_qs, u"KORVADEN_DB_PASSWORD"_qs, yedek},
         u"not a database"_qs},
        {"not a database", Case::Nothing,
         [](const QString &file, const testdb::SmallDisk *) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'z'));
         },
         key, {u"%1"_qs, u"KORVADEN_DB_PASSWORD"_qs, yedek}, u"not a database"_qs},
        {"cut in half", Case::Nothing, cut, key, {u"bozulmuş"_qs, u"%1"_qs, u"geri yükleyin"_qs, yedek}, u"malformed"_qs},
        {"full disk", Case::OwnDisk, [](const QString &, const testdb::SmallDisk *disk) { disk->fill(); }, key,
         {u"Diskte yer kalmadı"_qs, u"%1"_qs, u"%2 klasörünün bulunduğu diskte yer açın"_qs,
          u"Bu işlem kaydedilmedi"_qs},
         u"full"_qs},
        {"read-only disk", Case::OwnDisk,
         [](const QString &, const testdb::SmallDisk *disk) { ASSERT_TRUE(disk->makeReadOnly()); }, key,
         {u"Veritabanına yazılamıyor"_qs, u"%1 dosyası salt okunur"_qs, u"yazma iznini"_qs}, u"readonly"_qs},
        {"read-only file", Case::NotRoot,
         [](const QString &file, const testdb::SmallDisk *) {
             ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
         },
         key, {u"%1 dosyası salt okunur"_qs, u"dosyaya yazma izni yok"_qs}, u"readonly"_qs},
        {"read-only folder", Case::NotRoot,
         [](const QString &file, const testdb::SmallDisk *) {
             ASSERT_TRUE(QFile::setPermissions(QFileInfo(file).absolutePath(),
                                               QFile::ReadOwner | QFile::ExeOwner));
         },
         // The journal cannot be made beside the file.
         key, {u"%2 klasörü salt okunur"_qs, u"klasöre yazma izni yok"_qs}, u"unable to open"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("DATA"));
        // The effective user id 0 ignores permission bits, so these cases are only reported as
        // skipped and the loop goes on.
        if (c.needs == Case::NotRoot && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": root writes whatever the permissions say" << std::endl;
            continue;
        }
        std::unique_ptr<testdb::SmallDisk> disk;
        if (c.needs == Case::OwnDisk) {
            // Mounted over the folder before the file is made, so the file lives on the small file
            // system; the unique_ptr unmounts it at the end of the iteration.
            disk = std::make_unique<testdb::SmallDisk>(folder);
            if (!disk->mounted()) {
                std::cout << "[ SKIPPED  ] " << c.name << ": no file system can be mounted here" << std::endl;
                continue;
            }
        }
        // The cases without a disk need the folder made here; SmallDisk has already made it for
        // the others.
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/KORVADEN.MDB");
        makeFileWithRows(file, key);
        if (c.harm)
            c.harm(file, disk.get());
        ConnectionParams p;
        p.provider = Provider::SQLite;
        p.filePath = file;
        p.password = c.openKey;
        Connection conn;
        try {
            // The error may come at the open, the read or the save; whichever comes first is
            // checked.
            conn.open(p);
            // Everything read, then a save.
            EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE LENGTH(A) = 200")).toInt(), 300);
            Transaction save(conn);
            conn.execute(QStringLiteral("INSERT INTO T (A) VALUES (:A)"), {QString(4000, u'y')});
            save.commit();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            // part is a copy so the placeholders can be replaced, e.g. "%1 dosyası salt okunur"
            // becomes "<dir>/DATA/KORVADEN.MDB dosyası salt okunur".
            for (QString part : c.says) {
                part.replace(QStringLiteral("%1"), QDir::toNativeSeparators(file))
                    .replace(QStringLiteral("%2"), QDir::toNativeSeparators(folder));
                EXPECT_TRUE(e.message().contains(part)) << part.toStdString() << " in " << e.what();
            }
            EXPECT_TRUE(e.detail().contains(c.detail)) << e.detail().toStdString();
            EXPECT_FALSE(e.message().contains(c.detail)) << e.what();
            // The message must never show the key.
            EXPECT_FALSE(e.message().contains(key)) << e.what();
        }
        // Restores owner permissions on the folder after the read-only folder case, so that
        // QTemporaryDir can remove it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("KORVADEN_HOME", oldHome);
}
