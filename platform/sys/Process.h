#pragma once
// Starting another program with an argument vector (never through a shell) and
// waiting for it. Secrets go to the child through `environment`, never its arguments.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace platform::sys {

struct ProcessResult
{
    bool started = false;
    bool finished = false;   // false when it crashed or timed out
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;

    bool ok() const { return started && finished && exitCode == 0; }
};

// Runs `program` with `arguments`; `environment` is added to this process's own.
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = {}, int timeoutMs = 600000);

}  // namespace platform::sys
