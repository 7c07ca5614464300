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
// OutcomeUnknown; after a lost COMMIT the server is asked for that transaction's fate
// (transactionOutcome). Inside a transaction every other loss fails the statement: the
// server rolled the transaction back, nothing is applied.
//
// No wait on the server is without a bound: a dead link is noticed by TCP keepalives and a
// user timeout, and a server that holds the connection but does not answer by the
// connection's own deadline (ConnectionParams), after which the connection is dropped (a
// write's outcome is then unknown). While it waits the connection calls its waiting handler
// now and then (setWhileWaiting), so that the windows repaint and the clock ticks.
#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>

namespace platform::db {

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
    // PostgreSQL: the longest waits for the server. Opening waits `connectWait`; a statement
    // inside a transaction, a writing statement and a COMMIT wait `saveWait`; a reading
    // statement outside a transaction (a list, a report) waits `readWait`, and so does every
    // statement while a LongerWait lives.
    std::chrono::milliseconds connectWait{10000};
    std::chrono::milliseconds saveWait{15000};
    std::chrono::milliseconds readWait{180000};
};

// What the server's record of a transaction says after its COMMIT's answer was lost.
enum class TransactionOutcome { Committed, RolledBack };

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

    // The fate of the transaction `mark` names (OutcomeUnknown::transaction()), as the
    // server's own record of it says: stored or rolled back. Rows that look like the ones it
    // wrote are no answer: another workstation may have written them. When the server process
    // of the lost connection still holds the transaction open, that process is ended first (a
    // COMMIT it has not read is then never applied). Throws DbError while the server cannot
    // tell: out of reach, or no record of the transaction (an empty mark; a file's COMMIT is
    // never lost this way).
    TransactionOutcome transactionOutcome(const TransactionMark &mark);
    // Whether the transaction `mark` is stored, as transactionOutcome says; while the server
    // cannot tell, OutcomeUnknown with `unknown` and the mark.
    bool storedAfterLoss(const TransactionMark &mark, const QString &unknown);

    // Called again and again while the connection waits for the server (on the thread that
    // waits); it must not use this connection. Empty: the wait only waits.
    void setWhileWaiting(std::function<void()> handler);

private:
    friend class LongerWait;
    Driver &requireDriver() const;
    // The driver, on a new connection when the server ended the old one while it was idle.
    Driver &liveDriver();
    void reconnect();
    // After the connection was lost while a write was under way: reopens it when it can
    // (for the caller's look at what it wrote) and throws OutcomeUnknown.
    [[noreturn]] void lostDuringWrite(const DbError &error, const TransactionMark &mark = {});
    // Runs `statement` on the driver; on a lost server connection outside a transaction,
    // reconnects once and, when `resend`, runs it again (see above).
    template <class Statement>
    auto withReconnect(Statement statement, bool resend);
    // The bound of the next statement: a reading one outside a transaction may wait longer.
    std::chrono::milliseconds answerWait(bool reading) const;

    QString m_connectionString;
    ConnectionParams m_params;  // of the open connection, for reconnecting
    std::unique_ptr<Driver> m_driver;
    std::function<void()> m_whileWaiting;
    bool m_inTransaction = false;
    bool m_beginning = false; // a transaction's BEGIN is under way
    bool m_waiting = false;   // a statement is waiting for its answer
    int m_longerWaits = 0;    // LongerWait objects alive
};

// While it lives, every statement of the connection may wait as long as a report's query
// (ConnectionParams::readWait): for work that is known to take long, such as building an
// index.
class LongerWait
{
public:
    explicit LongerWait(Connection &connection) : m_connection(connection) { ++m_connection.m_longerWaits; }
    ~LongerWait() { --m_connection.m_longerWaits; }
    LongerWait(const LongerWait &) = delete;
    LongerWait &operator=(const LongerWait &) = delete;

private:
    Connection &m_connection;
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
    // Commits; when the COMMIT's answer is lost, the server is asked what became of the
    // transaction instead of the outcome being guessed or the change sent again: rolled
    // back, DbError with `notStored`; not known yet, OutcomeUnknown with `unknown` and the
    // transaction's mark.
    void commitOrAsk(const QString &notStored, const QString &unknown);

private:
    Connection &m_connection;
    bool m_done = false;
};

}  // namespace platform::db
