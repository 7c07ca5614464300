#pragma once
// Starting another program with an argument vector (never through a shell) and
// waiting for it. Secrets go to the child through `environment`, never its arguments; the
// installation's secret variables of this process's environment never reach it.
#include <QByteArray>
#include <QIODevice>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>

namespace platform::sys {

struct ProcessResult
{
    bool started = false;
    bool finished = false;   // false when it crashed, timed out or was cancelled
    bool cancelled = false;  // stopped because the caller asked to
    int exitCode = -1;
    int signal = 0;             // the signal that ended it, when it died by one we did not send
    QByteArray standardOutput;  // unless it went to ProcessOptions::standardOutput
    QByteArray standardError;
    QString outputError;        // why ProcessOptions::standardOutput took no more (the child was stopped)

    bool ok() const { return started && finished && exitCode == 0 && outputError.isEmpty(); }
};

struct ProcessOptions
{
    QProcessEnvironment environment;  // added to this process's own (less its secrets)
    int timeoutMs = 600000;
    // The child creates its files readable by their owner only (umask 077).
    bool privateFiles = false;
    // Set from another thread to kill the child; looked at every few tenths of a second.
    const std::atomic<bool> *cancel = nullptr;
    // When set, the child's output is written there as it comes, not kept in memory.
    QIODevice *standardOutput = nullptr;
};

// Runs `program` with `arguments` and waits for it; any thread.
ProcessResult runProcess(const QString &program, const QStringList &arguments, const ProcessOptions &options);
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = {}, int timeoutMs = 600000);

}  // namespace platform::sys
