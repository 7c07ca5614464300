#pragma once
// The private CUPS server that scripts/test starts (KORVADEN_TEST_CUPS holds its socket)
// and PDF queues of a test's own on it, whose device is a file in a temporary folder and
// which are removed when the test ends. Without the server the tests skip, unless
// KORVADEN_REQUIRE_CUPS says that it must be there.
#include "platform/sys/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

#include <signal.h>

namespace cupstest {

// The server's socket, or empty (the caller then skips with the message in reason).
inline QString serverSocket(QString &reason)
{
    const QString socket = qEnvironmentVariable("KORVADEN_TEST_CUPS");
    if (socket.isEmpty())
        reason = QStringLiteral("no private print server: scripts/test starts one (KORVADEN_TEST_CUPS)");
    return socket;
}

#define CUPSTEST_SERVER_OR_SKIP(var)                                                              \
    QString var;                                                                                  \
    {                                                                                             \
        QString reason_;                                                                          \
        var = cupstest::serverSocket(reason_);                                                    \
        if (var.isEmpty()) {                                                                      \
            if (qEnvironmentVariableIsSet("KORVADEN_REQUIRE_CUPS"))                               \
                FAIL() << reason_.toStdString();                                                  \
            GTEST_SKIP() << reason_.toStdString();                                                \
        }                                                                                         \
    }

inline platform::sys::ProcessResult run(const QString &program, const QStringList &arguments)
{
    return platform::sys::runProcess(program, arguments);
}

inline QString fixture(const char *name)
{
    return QStringLiteral(KORVADEN_FIXTURES "/print/") + QLatin1String(name);
}

// A PDF queue of the test's own. Options are lpadmin's ("-o", "PageSize=A5", ...).
class Queue
{
public:
    Queue(const QString &server, const QString &ppd, const QStringList &options = {})
        : m_server(server)
    {
        static std::atomic<int> serial{0};
        m_name = QStringLiteral("korvaden_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        // cupsd writes the device file itself; its filters run as another user.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther);
        m_output = m_dir.filePath(QStringLiteral("out.pdf"));
        QStringList arguments{QStringLiteral("-h"), m_server, QStringLiteral("-p"), m_name, QStringLiteral("-E"),
                              QStringLiteral("-v"), QStringLiteral("file://") + m_output, QStringLiteral("-P"), ppd};
        arguments += options;
        const auto added = run(QStringLiteral("lpadmin"), arguments);
        EXPECT_TRUE(added.ok()) << added.standardError.toStdString();
    }
    ~Queue() { remove(); }
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;

    QString name() const { return m_name; }
    QString output() const { return m_output; }

    void remove()
    {
        run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), m_server, QStringLiteral("-x"), m_name});
    }
    // The queue refuses jobs, giving reason when there is one.
    void reject(const QString &reason = {})
    {
        QStringList arguments{QStringLiteral("-h"), m_server};
        if (!reason.isEmpty())
            arguments << QStringLiteral("-r") << reason;
        const auto r = run(QStringLiteral("cupsreject"), arguments << m_name);
        EXPECT_TRUE(r.ok()) << r.standardError.toStdString();
    }

    // Waits until the queue holds no job that is not finished (at most 60 s); true when the
    // output file is there then.
    bool waitForJobs() const
    {
        for (int i = 0; i < 600; ++i) {
            const auto jobs = run(QStringLiteral("lpstat"), {QStringLiteral("-h"), m_server, QStringLiteral("-o"), m_name});
            if (jobs.ok() && jobs.standardOutput.trimmed().isEmpty())
                return QFile(m_output).size() > 0;
            QThread::msleep(100);
        }
        return false;
    }

private:
    QString m_server;
    QTemporaryDir m_dir;
    QString m_name;
    QString m_output;
};

// What the server logged of each job of a queue, in order (PageLogFormat in
// scripts/print-server.sh; the log lies beside the socket): "<copies> <sides> <media>
// <collation>", and with numberUp "<pages per sheet> <their order>".
inline QStringList jobLogOf(const QString &server, const QString &queue, bool numberUp = false)
{
    QFile log(QFileInfo(server).dir().filePath(QStringLiteral("log/page_log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList jobs;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() == 8 && fields[0] == queue)
            jobs.append((numberUp ? fields.mid(6) : fields.mid(2, 4)).join(QLatin1Char(' ')));
    }
    return jobs;
}

// A CUPS server of the test's own (scripts/print-server.sh in a temporary folder, with its
// queues Korvaden_A4, Korvaden_A5 and Korvaden_Duplex), which the test may stop (SIGSTOP)
// and let go on, end and start again: a server that answered and then stalls, or goes
// away and comes back.
class PrivateServer
{
public:
    PrivateServer() { EXPECT_TRUE(start()) << m_log.toStdString(); }
    ~PrivateServer() { end(); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    QString socket() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString output(const char *file) const { return m_dir.filePath(QStringLiteral("out/") + QLatin1String(file)); }

    // Starts cupsd (again, on the same configuration and queues); true when it answers.
    bool start()
    {
        if (m_pid > 0)
            return true;
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QString script = QStringLiteral(KORVADEN_FIXTURES "/../../scripts/print-server.sh");
        m_shell.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KORVADEN_ROOT"), QStringLiteral(KORVADEN_FIXTURES "/../.."));
        m_shell.setProcessEnvironment(environment);
        m_shell.start(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("source \"$1\" && start_print_server \"$2\" && echo \"$print_server_pid\" && wait"),
                       QStringLiteral("bash"), script, m_dir.path()});
        if (!m_shell.waitForStarted())
            return false;
        while (!m_shell.canReadLine() && m_shell.state() == QProcess::Running)
            m_shell.waitForReadyRead(100);
        m_pid = m_shell.readLine().trimmed().toLongLong();
        m_log = QString::fromUtf8(m_shell.readAllStandardError());
        return m_pid > 0;
    }
    // The server stops answering (its socket still takes connections), and goes on.
    void stop() { signal(SIGSTOP); }
    // The server is killed where it stands: its connections break.
    void kill()
    {
        if (m_pid <= 0)
            return;
        signal(SIGKILL);
        m_shell.waitForFinished(10000);
        m_pid = 0;
    }
    void resume() { signal(SIGCONT); }
    // The server goes away: its socket answers no more.
    void end()
    {
        if (m_pid <= 0)
            return;
        signal(SIGCONT);
        signal(SIGTERM);
        m_shell.waitForFinished(10000);
        m_pid = 0;
    }
    void addQueue(const QString &name, const QString &device, const char *ppd = "pdf-queue.ppd")
    {
        const auto added = run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket(), QStringLiteral("-p"), name,
                                                           QStringLiteral("-E"), QStringLiteral("-v"),
                                                           QStringLiteral("file://") + device, QStringLiteral("-P"),
                                                           fixture(ppd)});
        EXPECT_TRUE(added.ok()) << added.standardError.toStdString();
    }
    void setDefaultQueue(const QString &name)
    {
        const auto set = run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket(), QStringLiteral("-d"), name});
        EXPECT_TRUE(set.ok()) << set.standardError.toStdString();
    }
    void removeQueue(const QString &name)
    {
        run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket(), QStringLiteral("-x"), name});
    }
    // Waits until no job of the server is unfinished (at most 60 s).
    bool waitForJobs() const
    {
        for (int i = 0; i < 600; ++i) {
            const auto jobs = run(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket(), QStringLiteral("-o")});
            if (jobs.ok() && jobs.standardOutput.trimmed().isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

private:
    void signal(int number)
    {
        if (m_pid > 0)
            ::kill(pid_t(m_pid), number);
    }

    QTemporaryDir m_dir;
    QProcess m_shell;
    qint64 m_pid = 0;
    QString m_log;
};

// The longest time between two ticks of a 10 ms timer of the calling (GUI) thread: how long
// that thread did not handle its events.
class TimerGaps
{
public:
    TimerGaps()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart());
        });
        m_sinceTick.start();
        m_timer.start(10);
    }
    qint64 longestMs() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

} // namespace cupstest
