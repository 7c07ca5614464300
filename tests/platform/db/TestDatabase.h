/*
 * Builds one throwaway database for each test and gives the test an open Connection on it. For
 * SQLite, TestDatabase::create makes a keyed file in its own temporary folder. For PostgreSQL, it
 * goes through the server's postgres database to create a uniquely named database, then opens that
 * one. In both cases it then runs the provider's schema script from the source tree, unless told
 * not to. The destructor closes the connection and, for PostgreSQL, drops the database;
 * BothDatabases wraps this in gtest set-up and tear-down, and KORVADEN_BOTH_DATABASES runs each
 * such suite once per provider.
 */
#pragma once
// A fresh database built from the real db/ scripts for one test: an SQLCipher file in a
// temporary folder, or a new PostgreSQL database (unique name, dropped afterwards) on the
// server named by KORVADEN_TEST_PGHOST/PGPORT/PGUSER/PGPASSWORD. Without those the
// PostgreSQL case is skipped, unless KORVADEN_REQUIRE_PG=1 makes it fail.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testdb {

inline QString sourceFile(const QString &relative)
{
    // Joins the build-given KORVADEN_SOURCE_DIR with a relative path, e.g. "db/sqlite.sql" becomes
    // "<source dir>/db/sqlite.sql".
    return QStringLiteral(KORVADEN_SOURCE_DIR) + u'/' + relative;
}

inline QString readText(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty string, the same result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline bool postgresConfigured()
{
    // Only the host variable decides, and it counts as set even when its value is empty.
    return qEnvironmentVariableIsSet("KORVADEN_TEST_PGHOST");
}

inline bool postgresRequired()
{
    // Only the exact value "1" counts; "true" or "yes" do not.
    return qEnvironmentVariable("KORVADEN_REQUIRE_PG") == QStringLiteral("1");
}

inline platform::db::ConnectionParams serverParams(const QString &database)
{
    platform::db::ConnectionParams p;
    p.provider = platform::db::Provider::PostgreSQL;
    p.host = qEnvironmentVariable("KORVADEN_TEST_PGHOST");
    p.port = qEnvironmentVariableIntValue("KORVADEN_TEST_PGPORT");
    p.user = qEnvironmentVariable("KORVADEN_TEST_PGUSER");
    p.password = qEnvironmentVariable("KORVADEN_TEST_PGPASSWORD");
    p.database = database;
    p.applicationName = QStringLiteral("korvaden-test");
    return p;
}

inline std::string providerName(const testing::TestParamInfo<platform::db::Provider> &info)
{
    // Names the parameter in the generated test names, e.g.
    // Db/ConnectionTest.ClosedConnectionRefusesWork/SQLite.
    return info.param == platform::db::Provider::SQLite ? "SQLite" : "PostgreSQL";
}

// Owns the database of one test; the connection is open on it after create().
class TestDatabase
{
public:
    explicit TestDatabase(platform::db::Provider provider) : m_provider(provider) {}
    ~TestDatabase() { drop(); }
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // False when the database cannot be made (the reason is in `skipReason`).
    bool create(bool withSchema = true)
    {
        using namespace platform::db;
        if (m_provider == Provider::SQLite) {
            if (!m_dir.isValid())
                return fail("no temporary folder");
            ConnectionParams p;
            p.provider = Provider::SQLite;
            p.filePath = m_dir.filePath(QStringLiteral("KORVADEN.MDB"));
            p.password = QStringLiteral("test-key-\u00DE\u00B5");
            p.create = true;
            m_params = p;
            m_connection.open(p);
            if (withSchema)
                m_connection.executeScript(readText(sourceFile(QStringLiteral("db/sqlite.sql"))));
            return true;
        }
        if (!postgresConfigured())
            return fail("KORVADEN_TEST_PGHOST is not set");
        // Id128 gives 32 hex digits with no braces or dashes, and 20 of them are kept. That makes
        // a 31-character name of letters, digits and underscores, which goes into the SQL
        // unquoted.
        m_name = QStringLiteral("korvaden_t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
        // A separate admin connection to the postgres database is needed, since the new database
        // does not exist yet to connect to.
        Connection admin;
        admin.open(serverParams(QStringLiteral("postgres")));
        admin.executeScript(QStringLiteral("CREATE DATABASE ") + m_name);
        m_params = serverParams(m_name);
        m_connection.open(m_params);
        if (withSchema)
            m_connection.executeScript(readText(sourceFile(QStringLiteral("db/postgresql.sql"))));
        return true;
    }

    platform::db::Connection &connection() { return m_connection; }
    const platform::db::ConnectionParams &params() const { return m_params; }
    QString skipReason() const { return m_reason; }
    QString folder() const { return m_dir.path(); }

private:
    bool fail(const char *reason)
    {
        m_reason = QString::fromLatin1(reason);
        return false;
    }

    void drop()
    {
        // Closed first because PostgreSQL refuses to drop a database while a session is connected
        // to it; for SQLite this also releases the file before QTemporaryDir removes its folder.
        m_connection.close();
        // An empty name means create never reached the PostgreSQL step, so there is nothing to
        // drop.
        if (m_provider != platform::db::Provider::PostgreSQL || m_name.isEmpty())
            return;
        // Errors are swallowed because drop runs from the destructor, which must not throw.
        try {
            platform::db::Connection admin;
            admin.open(serverParams(QStringLiteral("postgres")));
            admin.executeScript(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name);
        } catch (const platform::db::DbError &) {
        }
    }

    platform::db::Provider m_provider;
    QTemporaryDir m_dir;
    QString m_name;
    QString m_reason;
    platform::db::ConnectionParams m_params;
    platform::db::Connection m_connection;
};

// Base of the tests that run on both databases.
class BothDatabases : public testing::TestWithParam<platform::db::Provider>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TestDatabase>(GetParam());
        // FAIL() returns from SetUp, so when PostgreSQL is required a missing server is a failure
        // and never becomes a skip.
        if (!m_db->create()) {
            if (postgresRequired())
                FAIL() << "PostgreSQL required: " << m_db->skipReason().toStdString();
            GTEST_SKIP() << m_db->skipReason().toStdString();
        }
    }
    // Resetting here drops the database, so each test starts on a fresh one.
    void TearDown() override { m_db.reset(); }

    platform::db::Connection &conn() { return m_db->connection(); }
    bool isPostgres() const { return GetParam() == platform::db::Provider::PostgreSQL; }

    std::unique_ptr<TestDatabase> m_db;
};

}  // namespace testdb

// Instantiates the suite under the prefix Db, once with SQLite and once with PostgreSQL.
#define KORVADEN_BOTH_DATABASES(Suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(Db, Suite,                                                               \
                             testing::Values(platform::db::Provider::SQLite,                          \
                                             platform::db::Provider::PostgreSQL),                     \
                             testdb::providerName)
