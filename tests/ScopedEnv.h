#pragma once
// Sets an environment variable for one scope and puts back what was there (or its absence)
// when the scope ends, also when an assertion leaves the test early.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_saved(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ScopedEnv(const char *name, const QString &value)
        : ScopedEnv(name, value.toUtf8())
    {
    }
    ScopedEnv(const char *name, const char *value)
        : ScopedEnv(name, QByteArray(value))
    {
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_had;
};
