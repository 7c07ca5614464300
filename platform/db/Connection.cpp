#include "platform/db/Connection.h"

#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/db/SqlText_p.h"
#include "platform/sys/Paths.h"

#include <QDir>
#include <QHash>
#include <QScopedValueRollback>

namespace platform::db {

namespace {

// "Key=Value;Key="quoted;value";..." -> keys in lower case, values unquoted.
QHash<QString, QString> splitConnectionString(const QString &text)
{
    QHash<QString, QString> out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && text.at(j) == u' ')
            ++j;
        QString value;
        if (j < n && (text.at(j) == u'"' || text.at(j) == u'\'')) {
            const QChar quote = text.at(j);
            ++j;
            while (j < n) {
                if (text.at(j) == quote) {
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += text.at(j++);
            }
            const qsizetype semi = text.indexOf(u';', j);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', j);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(j, end - j).trimmed();
            i = end + 1;
        }
        if (!key.isEmpty())
            out.insert(key, value);
    }
    return out;
}

// The program's fixed folder C:\KORVADEN is the root folder here.
QString mapDataSource(const QString &source)
{
    static const QString windowsRoot = QStringLiteral("C:\\KORVADEN");
    if (source.compare(windowsRoot, Qt::CaseInsensitive) == 0)
        return platform::sys::rootFolder();
    if (source.startsWith(windowsRoot + u'\\', Qt::CaseInsensitive)) {
        QString rest = source.mid(windowsRoot.size() + 1);
        rest.replace(u'\\', u'/');
        return platform::sys::rootFolder() + u'/' + rest;
    }
    return QDir::fromNativeSeparators(source);
}

std::unique_ptr<Driver> openDriver(const ConnectionParams &params, const std::function<void()> *whileWaiting)
{
    std::unique_ptr<Driver> driver;
    switch (params.provider) {
    case Provider::SQLite:
        driver = openSqlite(params);
        break;
    case Provider::PostgreSQL:
        driver = openPostgres(params, whileWaiting);
        break;
    case Provider::None:
        throw DbError(QStringLiteral("Bağlantı için veri sağlayıcı seçilmedi."));
    }
    driver->whileWaiting = whileWaiting;
    return driver;
}

// Marks the connection as waiting for the server while a statement runs. The waiting handler
// may let other work of the thread run meanwhile (a repaint, a timer): such work must not use
// the connection, whose one link is busy, so a statement it starts is refused.
class WaitingMark
{
public:
    explicit WaitingMark(bool &waiting) : m_waiting(waiting)
    {
        if (m_waiting)
            throw DbError(QStringLiteral("Veritabanı bağlantısı önceki işlemin yanıtını bekliyor; işlem yapılmadı."));
        m_waiting = true;
    }
    ~WaitingMark() { m_waiting = false; }
    WaitingMark(const WaitingMark &) = delete;
    WaitingMark &operator=(const WaitingMark &) = delete;

private:
    bool &m_waiting;
};

}  // namespace

ConnectionParams parseConnectionString(const QString &connectionString)
{
    const QHash<QString, QString> items = splitConnectionString(connectionString);
    const QString provider = items.value(QStringLiteral("provider"));
    ConnectionParams params;
    if (provider.startsWith(QStringLiteral("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)) {
        params.provider = Provider::SQLite;
        params.filePath = mapDataSource(items.value(QStringLiteral("data source")));
        params.password = items.value(QStringLiteral("jet oledb:database password"));
        if (params.filePath.isEmpty())
            throw DbError(QStringLiteral("Bağlantı bilgisinde veritabanı dosyası yok."));
    } else if (provider.compare(QStringLiteral("SQLOLEDB"), Qt::CaseInsensitive) == 0
               || provider.startsWith(QStringLiteral("SQLOLEDB."), Qt::CaseInsensitive)) {
        params.provider = Provider::PostgreSQL;
        QString host = items.value(QStringLiteral("data source"));
        // "host,port" names a port as the server's own clients write it.
        const qsizetype comma = host.lastIndexOf(u',');
        if (comma >= 0) {
            bool ok = false;
            const int port = host.mid(comma + 1).trimmed().toInt(&ok);
            if (!ok || port <= 0 || port > 65535)
                throw DbError(QStringLiteral("Bağlantı bilgisindeki sunucu portu geçersiz: %1")
                                  .arg(host.mid(comma + 1).trimmed()));
            params.port = port;
            host = host.left(comma).trimmed();
        }
        params.host = host;
        params.database = items.value(QStringLiteral("initial catalog"));
        params.user = items.value(QStringLiteral("user id"));
        params.password = items.value(QStringLiteral("password"));
        params.applicationName = items.value(QStringLiteral("workstation id"));
    } else {
        throw DbError(QStringLiteral("Bağlantı bilgisindeki veri sağlayıcı tanınmıyor: %1")
                          .arg(provider.isEmpty() ? QStringLiteral("(boş)") : provider));
    }
    return params;
}

Connection::Connection() = default;
Connection::~Connection()
{
    close();
}

void Connection::setConnectionString(const QString &connectionString)
{
    m_connectionString = connectionString;
}

void Connection::open()
{
    open(parseConnectionString(m_connectionString));
}

void Connection::open(const ConnectionParams &params)
{
    close();
    WaitingMark waiting(m_waiting);
    m_driver = openDriver(params, &m_whileWaiting);
    m_params = params;
}

void Connection::close()
{
    m_driver.reset();
    m_params = {};
    m_inTransaction = false;
}

void Connection::setWhileWaiting(std::function<void()> handler)
{
    m_whileWaiting = std::move(handler);
}

std::chrono::milliseconds Connection::answerWait(bool reading) const
{
    return (reading && !m_inTransaction && !m_beginning) || m_longerWaits > 0 ? m_params.readWait
                                                                                : m_params.saveWait;
}

bool Connection::isConnected() const
{
    // A server connection that was lost stays open: it is reopened by the next statement.
    return m_params.provider != Provider::None;
}

Driver &Connection::requireDriver() const
{
    if (!m_driver)
        throw DbError(QStringLiteral("Veritabanı bağlantısı açık değil."));
    return *m_driver;
}

namespace {

// Statements that change nothing may be sent again when the connection was lost while they
// ran; any other statement may have been applied before the link went.
bool resendable(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    qsizetype end = 0;
    while (end < text.size() && !text[end].isSpace() && text[end] != u'(')
        ++end;
    const QStringView word = text.left(end);
    for (const auto reading : {u"SELECT", u"BEGIN", u"SHOW", u"PRAGMA"})
        if (word.compare(QStringView(reading), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const QString lostNothingSaved = QStringLiteral(
    "Veritabanı sunucusuyla bağlantı koptu. Yapılan işlem geri alındı, hiçbir değişiklik kaydedilmedi; "
    "bağlantı yeniden kurulunca tekrar deneyin.");

}  // namespace

void Connection::reconnect()
{
    try {
        m_driver.reset();
        m_driver = openDriver(m_params, &m_whileWaiting);
    } catch (const DbError &error) {
        m_driver.reset();
        throw DbError(QStringLiteral("Veritabanı sunucusuyla bağlantı koptu ve yeniden kurulamadı; "
                                     "hiçbir değişiklik kaydedilmedi.\n")
                          + error.message(),
                      error.detail());
    }
}

void Connection::lostDuringWrite(const DbError &error, const TransactionMark &mark)
{
    // A server that did not answer is not waited for a second time here: the caller's look
    // reconnects when it asks.
    const bool answered = !m_driver || !m_driver->timedOut();
    m_driver.reset();
    if (answered) {
        try {
            reconnect();
        } catch (const DbError &) {
            // Reopened at the next statement; the outcome stays unknown either way.
        }
    }
    throw OutcomeUnknown(QStringLiteral("Veritabanı sunucusuyla bağlantı, kayıt sırasında koptu; kaydın yapılıp "
                                        "yapılmadığı bilinmiyor."),
                         error.detail(), mark);
}

Driver &Connection::liveDriver()
{
    if (!m_driver && m_params.provider != Provider::None) {
        // Lost earlier and not yet reopened.
        if (m_inTransaction)
            throw DbError(lostNothingSaved);
        reconnect();
    }
    Driver &driver = requireDriver();
    if (driver.lostWhileIdle()) {
        // Nothing was sent: inside a transaction the server has rolled it back; outside one
        // the statement goes to a new connection.
        if (m_inTransaction)
            throw DbError(lostNothingSaved);
        reconnect();
    }
    return *m_driver;
}

// A statement that finds the connection ended before it was sent goes to a new connection
// (liveDriver). One that loses it while under way may have run: a reading statement runs
// again on a new connection; a writing one is never sent again. Outside a transaction its
// outcome is unknown (OutcomeUnknown, the connection reopened when it can be, so that the
// caller can look for what it wrote); inside one, the server rolled the transaction back, so
// the statement fails and so does every further statement until the caller rolls back.
//
// A statement given up at its bound is not sent again either: the server did not answer it.
template <class Statement>
auto Connection::withReconnect(Statement statement, bool resend)
{
    WaitingMark waiting(m_waiting);
    Driver &driver = liveDriver();
    driver.answerWait = answerWait(resend);
    try {
        return statement(driver);
    } catch (const DbError &error) {
        if (!driver.connectionLost())
            throw;
        if (m_inTransaction)
            throw DbError(lostNothingSaved);
        if (!resend)
            lostDuringWrite(error);
        if (driver.timedOut()) {
            m_driver.reset();
            throw;
        }
        reconnect();
    }
    m_driver->answerWait = answerWait(resend);
    return statement(*m_driver);
}

ResultSet Connection::run(const QString &sql, const QVariantList &params)
{
    return withReconnect([&](Driver &driver) { return driver.runNamed(sql, params); }, resendable(sql));
}

QStringList Connection::primaryKey(const QString &table)
{
    return withReconnect([&](Driver &driver) { return driver.primaryKey(table); }, true);
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    return run(sql, params).rowsAffected;
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const ResultSet result = run(sql, params);
    if (result.rows.empty() || result.rows.width() == 0)
        return {};
    return result.rows[0][0];
}

void Connection::executeScript(const QString &script)
{
    withReconnect([&](Driver &driver) { driver.runScript(script); }, false);
}

void Connection::beginTransaction()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("Bir işlem (transaction) zaten açık."));
    // On the file a write transaction takes the write lock at once: a second instance
    // saving at the same time waits for it (up to the busy timeout) instead of failing
    // when a transaction that began by reading must turn into a writing one.
    // The BEGIN of a save waits as long as the save's statements.
    {
        const QScopedValueRollback beginning(m_beginning, true);
        run(provider() == Provider::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    }
    m_inTransaction = true;
}

void Connection::commit()
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("Açık bir işlem (transaction) yok."));
    Driver *live = nullptr;
    try {
        live = &liveDriver();
    } catch (const DbError &) {
        // The connection was lost before the COMMIT went: the transaction is gone.
        m_inTransaction = false;
        throw;
    }
    Driver &driver = *live;
    WaitingMark waiting(m_waiting);
    driver.answerWait = answerWait(false);
    // What the server knows this transaction by, for asking its fate should the COMMIT's
    // answer be lost. Losing the link now loses nothing: the COMMIT was not sent.
    TransactionMark mark;
    try {
        mark = driver.transactionMark();
    } catch (const DbError &) {
        if (!driver.connectionLost())
            throw;
        m_inTransaction = false;
        throw DbError(lostNothingSaved);
    }
    try {
        driver.run(QStringLiteral("COMMIT"), {});
    } catch (const DbError &error) {
        m_inTransaction = false;
        // The server may have stored the transaction before the link went.
        if (driver.connectionLost())
            lostDuringWrite(error, mark);
        // A failed commit ends the transaction on both databases' terms only after a
        // rollback; make sure nothing stays half-open.
        try {
            driver.run(QStringLiteral("ROLLBACK"), {});
        } catch (const DbError &) {
        }
        throw;
    }
    m_inTransaction = false;
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!m_driver)
        return;
    Driver &driver = *m_driver;
    WaitingMark waiting(m_waiting);
    driver.answerWait = answerWait(false);
    try {
        driver.run(QStringLiteral("ROLLBACK"), {});
    } catch (const DbError &) {
        // A server that went away has discarded the transaction itself.
        if (!driver.connectionLost())
            throw;
    }
}

TransactionOutcome Connection::transactionOutcome(const TransactionMark &mark)
{
    if (mark.isEmpty() || provider() != Provider::PostgreSQL)
        throw DbError(QStringLiteral("İşlemin sonucu veritabanından öğrenilemiyor."));
    // A server that crashed before the transaction's writes reached its disk has lost them and
    // hands their id out again: its log, replayed at the restart, stops before where it stood
    // after those writes. The COMMIT came after them, so the transaction was not stored,
    // whatever the id's new owner did. Otherwise the id is the transaction's alone and its
    // status is the answer.
    const QString status = QStringLiteral(
        "SELECT CASE WHEN pg_postmaster_start_time()::text <> :SERVER_START\n"
        "AND pg_last_wal_replay_lsn() < CAST(:LOG_POSITION AS pg_lsn) THEN 'lost'\n"
        "ELSE txid_status(:ID) END");
    // The server process of the lost connection may not have noticed the loss yet and still
    // hold the transaction open: it is told to end, and given a few seconds to do so.
    bool toldToEnd = false;
    for (int look = 0; look < 100; ++look) {
        const QString answer = scalar(status, {mark.serverStart, mark.logPosition, mark.id}).toString();
        if (answer == u"committed")
            return TransactionOutcome::Committed;
        if (answer == u"aborted" || answer == u"lost")
            return TransactionOutcome::RolledBack;
        if (answer != u"in progress")
            throw DbError(QStringLiteral("Veritabanı sunucusunda işlemin kaydı artık yok; sonucu öğrenilemiyor."));
        if (!toldToEnd) {
            toldToEnd = true;
            try {
                // That process only, and only while it runs this very transaction.
                scalar(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity\n"
                                      "WHERE pid = :PID AND backend_xid = (:ID % 4294967296)::text::xid"),
                       {mark.serverProcess, mark.id});
            } catch (const DbError &) {
                // Not allowed to end it: it ends by itself when it notices the loss.
            }
        } else {
            scalar(QStringLiteral("SELECT pg_sleep(0.05)"));
        }
    }
    throw DbError(QStringLiteral("İşlem veritabanı sunucusunda hâlâ açık görünüyor; sonucu henüz bilinmiyor."));
}

bool Connection::storedAfterLoss(const TransactionMark &mark, const QString &unknown)
{
    try {
        return transactionOutcome(mark) == TransactionOutcome::Committed;
    } catch (const DbError &) {
        throw OutcomeUnknown(unknown, mark);
    }
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.beginTransaction();
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        m_connection.rollback();
    } catch (const DbError &) {
        // The connection is gone; the server rolled the transaction back itself.
    }
}

void Transaction::commit()
{
    m_done = true;
    m_connection.commit();
}

void Transaction::commitOrAsk(const QString &notStored, const QString &unknown)
{
    TransactionMark mark;
    try {
        commit();
        return;
    } catch (const OutcomeUnknown &e) {
        mark = e.transaction();
    }
    if (!m_connection.storedAfterLoss(mark, unknown))
        throw DbError(notStored);
}

}  // namespace platform::db
