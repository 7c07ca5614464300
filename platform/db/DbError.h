#pragma once
// Errors of the database layer. DbError carries a Turkish message for the user: what went
// wrong and what to do. The database's own text, where there is one, is its detail, for a
// technician; it never carries a secret. OutcomeUnknown marks a write that may or may not
// have been stored; Aborted is the silent cancel a Before... handler raises to stop the
// operation it guards (see DataSet).
#include <QString>
#include <QtGlobal>

#include <exception>
#include <string>

namespace platform::db {

class DbError : public std::exception
{
public:
    explicit DbError(QString message, QString detail = {})
        : m_message(std::move(message)), m_detail(std::move(detail)), m_utf8(m_message.toStdString())
    {
    }
    const QString &message() const { return m_message; }
    // The database's own text of the error (English, as the database wrote it); empty for
    // errors of our own.
    const QString &detail() const { return m_detail; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    QString m_detail;
    std::string m_utf8;
};

// What the server knows a transaction by, taken before its COMMIT, so that its fate can be
// asked of the server when the COMMIT's answer is lost (Connection::transactionOutcome): its
// id, the server process that ran it, when that server started, and where the server's log
// stood after the transaction's writes (an id may be handed out again after a crash that
// lost those writes). Empty for a write that ran on its own.
struct TransactionMark
{
    qint64 id = 0;
    int serverProcess = 0;
    QString serverStart;
    QString logPosition;
    bool isEmpty() const { return id <= 0; }
};

// A write whose outcome is unknown: the server connection was lost while the statement or
// its COMMIT was under way, so the change may or may not be stored. It is never sent again
// by itself. A lost COMMIT carries its transaction's mark: once the connection is back the
// server itself says whether that transaction was stored (rows that look alike may be another
// workstation's), and the caller tells the user the truth.
class OutcomeUnknown : public DbError
{
public:
    explicit OutcomeUnknown(QString message, QString detail = {}, TransactionMark transaction = {})
        : DbError(std::move(message), std::move(detail))
        , m_transaction(transaction)
    {
    }
    OutcomeUnknown(QString message, TransactionMark transaction)
        : OutcomeUnknown(std::move(message), {}, transaction)
    {
    }
    const TransactionMark &transaction() const { return m_transaction; }

private:
    TransactionMark m_transaction;
};

// Thrown by an event handler to cancel the operation silently (a refused delete, a
// refused post). The data-set operation that called the handler returns false.
class Aborted : public std::exception
{
public:
    const char *what() const noexcept override { return "aborted"; }
};

[[noreturn]] inline void abortOperation() { throw Aborted(); }

}  // namespace platform::db
