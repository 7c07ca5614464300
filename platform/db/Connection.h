#pragma once
// One database connection: an SQLCipher file keyed with the database password, or a
// PostgreSQL server. It is opened from a connection string of the program's two kinds
// (parseConnectionString) or from explicit parameters. Used by one thread at a time;
// data sets keep a reference to it and must not outlive it.
//
// A server connection that was lost (the server restarted, the network dropped it) is
// opened again once for the statement that found it lost. A statement that never reached
// the server, or a reading one, then runs on the new connection. A writing statement, or a
// COMMIT, that lost the connection while under way is never sent again: it throws
// OutcomeUnknown and the caller looks for what it wrote. Inside a transaction every other
// loss fails the statement: the server rolled the transaction back, nothing is applied.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace platform::db {

class DbError;
class Driver;
struct ResultSet;

enum class Provider { None, SQLite, PostgreSQL };

struct ConnectionParams
{
    Provider provider = Provider::None;
    // SQLite: the database file and its key (the database password).
    QString filePath;
    // PostgreSQL: host (empty: libpq's default), port (0: libpq's default), database,
    // user and application name.
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString applicationName;
    // The key of the file or the server login's password. Never logged.
    QString password;
    // SQLite: create the file when it is missing (set-up tools and tests only).
    bool create = false;
    // SQLite: the connection is the only one to the file (maintenance that replaces it):
    // opening fails while any other connection, of any process, has the file open, and no
    // other can open it until this one is closed.
    bool exclusive = false;
};

// Parses "Key=Value;..." (keys case-insensitive, values optionally in double or single
// quotes) into parameters:
//  Provider=Microsoft.Jet.OLEDB.4.0: Data Source is the file; a path below C:\KORVADEN
//    maps below platform::sys::rootFolder(); "Jet OLEDB:Database Password" is the key.
//  Provider=SQLOLEDB(.n): Data Source = host (optionally "host,port"), Initial Catalog =
//    database, User ID = user, Password, Workstation ID = application name.
// Throws DbError for an empty or unknown provider.
ConnectionParams parseConnectionString(const QString &connectionString);

class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The string used by open(); setting it does not reopen the connection.
    void setConnectionString(const QString &connectionString);
    QString connectionString() const { return m_connectionString; }

    // Opens from the connection string / from explicit parameters. An SQLite file must
    // exist (nothing is created) and open with the key. Throws DbError with the
    // database's message; the connection then stays closed.
    void open();
    void open(const ConnectionParams &params);
    void close();
    bool isConnected() const;
    Provider provider() const { return m_params.provider; }

    // Runs one statement with bound parameters (":NAME" in order of first appearance,
    // see Query) and returns the number of rows affected. Throws DbError.
    int execute(const QString &sql, const QVariantList &params = {});
    // Runs one statement and returns the first column of its first row (null when no row).
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Runs a script of several statements without parameters (schema scripts).
    void executeScript(const QString &script);
    // Runs one statement and fetches its whole result (for the data sets).
    ResultSet run(const QString &sql, const QVariantList &params = {});
    // The primary-key columns of `table`, in key order.
    QStringList primaryKey(const QString &table);

    // Transactions; prefer the Transaction guard below. Nesting is an error. On the file a
    // transaction begins IMMEDIATE (it takes the write lock, waiting for another writer). A
    // COMMIT that loses the server connection throws OutcomeUnknown.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

private:
    Driver &requireDriver() const;
    // The driver, on a new connection when the server ended the old one while it was idle.
    Driver &liveDriver();
    void reconnect();
    // After the connection was lost while a write was under way: reopens it when it can
    // (for the caller's look at what it wrote) and throws OutcomeUnknown.
    [[noreturn]] void lostDuringWrite(const DbError &error);
    // Runs `statement` on the driver; on a lost server connection outside a transaction,
    // reconnects once and, when `resend`, runs it again (see above).
    template <class Statement>
    auto withReconnect(Statement statement, bool resend);

    QString m_connectionString;
    ConnectionParams m_params;  // of the open connection, for reconnecting
    std::unique_ptr<Driver> m_driver;
    bool m_inTransaction = false;
};

// Begins a transaction; rolls it back when destroyed without commit().
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};

}  // namespace platform::db
