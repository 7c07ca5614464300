#pragma once
// The report engine's exception. Faults inside expressions are error values instead
// (see BRExpr); everything else the engine refuses raises EBRError with its message.
#include <QString>

#include <stdexcept>

class EBRError : public std::runtime_error
{
public:
    explicit EBRError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};
