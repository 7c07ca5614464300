#pragma once
// The private CUPS server that scripts/test starts (KORVADEN_TEST_CUPS holds its socket)
// and PDF queues of a test's own on it, whose device is a file in a temporary folder and
// which are removed when the test ends. Without the server the tests skip, unless
// KORVADEN_REQUIRE_CUPS says that it must be there.
#include "platform/sys/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSizeF>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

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
    void reject()
    {
        const auto r = run(QStringLiteral("cupsreject"), {QStringLiteral("-h"), m_server, m_name});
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

// What the server logged of each job of a queue, in order: "<copies> <sides> <media>
// <collation>" (PageLogFormat in scripts/print-server.sh; the log lies beside the socket).
inline QStringList jobLogOf(const QString &server, const QString &queue)
{
    QFile log(QFileInfo(server).dir().filePath(QStringLiteral("log/page_log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList jobs;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() == 6 && fields[0] == queue)
            jobs.append(fields.mid(2).join(QLatin1Char(' ')));
    }
    return jobs;
}

} // namespace cupstest
