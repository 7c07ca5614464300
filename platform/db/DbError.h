#pragma once
// Errors of the database layer. DbError carries a Turkish message for the user: what went
// wrong and what to do. The database's own text, where there is one, is its detail, for a
// technician; it never carries a secret. OutcomeUnknown marks a write that may or may not
// have been stored; Aborted is the silent cancel a Before... handler raises to stop the
// operation it guards (see DataSet).
#include <QString>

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

// A write whose outcome is unknown: the server connection was lost while the statement or
// its COMMIT was under way, so the change may or may not be stored. It is never sent again
// by itself; the caller looks for what it wrote (its keys are known) once the connection is
// back, and tells the user the truth.
class OutcomeUnknown : public DbError
{
public:
    using DbError::DbError;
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
