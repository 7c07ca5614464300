#pragma once
// A PostgreSQL server of one test, in a temporary folder on a free loopback port, that the
// test may stop and start again (the shared test cluster must not be restarted under the
// other tests). The server binaries come from KORVADEN_PGBIN or the newest installed
// version; as root the server runs as the "postgres" user.
#include "platform/db/Connection.h"
#include "platform/sys/Process.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testdb {

class PrivateServer
{
public:
    PrivateServer()
    {
        QString bin = qEnvironmentVariable("KORVADEN_PGBIN");
        if (bin.isEmpty()) {
            QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            std::sort(versions.begin(), versions.end(),
                      [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
            if (!versions.isEmpty())
                bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
        }
        m_bin = bin;
    }
    ~PrivateServer()
    {
        if (m_started)
            pgCtl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Creates and starts the cluster; false with the reason in `error` when it cannot.
    bool create()
    {
        if (m_bin.isEmpty() || !QFileInfo::exists(m_bin + QStringLiteral("/initdb")))
            return fail(QStringLiteral("no PostgreSQL server binaries"));
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                | QFile::ExeOther);
        if (::geteuid() == 0
            && !platform::sys::runProcess(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir.path()}).ok())
            return fail(QStringLiteral("cannot hand the folder to postgres"));
        m_port = freePort();
        const auto init = asServerUser(m_bin + QStringLiteral("/initdb"),
                                       {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), user(),
                                        QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                                        QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")});
        if (!init.ok())
            return fail(QString::fromLocal8Bit(init.standardError));
        return start();
    }

    bool start()
    {
        const auto run = pgCtl({QStringLiteral("-w"), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                                QStringLiteral("-o"),
                                QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                    .arg(m_port)
                                    .arg(m_dir.path()),
                                QStringLiteral("start")});
        m_started = run.ok();
        if (!m_started)
            return fail(QString::fromLocal8Bit(run.standardError + run.standardOutput));
        return true;
    }

    // Fast: the server ends every connection, as when it is restarted. Immediate: the server
    // processes are killed at once, as in a power cut; the next start recovers from the log.
    enum class Shutdown { Fast, Immediate };
    bool stop(Shutdown how = Shutdown::Fast)
    {
        const bool ok = pgCtl({QStringLiteral("-w"), QStringLiteral("-m"),
                               how == Shutdown::Fast ? QStringLiteral("fast") : QStringLiteral("immediate"),
                               QStringLiteral("stop")})
                            .ok();
        m_started = !ok;
        return ok;
    }

    bool restart() { return stop() && start(); }

    platform::db::ConnectionParams params(const QString &database) const
    {
        platform::db::ConnectionParams p;
        p.provider = platform::db::Provider::PostgreSQL;
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_port;
        p.user = user();
        p.database = database;
        p.applicationName = QStringLiteral("korvaden-test");
        return p;
    }

    QString error() const { return m_error; }

    // The server's processes: the postmaster, then the processes it started (one per
    // connection among them). Empty when it does not run.
    QList<pid_t> processes() const
    {
        QFile pidFile(dataFolder() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return {};
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        if (postmaster <= 0)
            return {};
        QList<pid_t> out{postmaster};
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool number = false;
            const pid_t pid = pid_t(entry.toInt(&number));
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == postmaster)
                out.append(pid);
        }
        return out;
    }

    // What the server has written to its log since it was created (every start appends).
    QByteArray log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static QString user() { return QStringLiteral("korvaden"); }
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data")); }

    bool fail(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    platform::sys::ProcessResult asServerUser(const QString &program, const QStringList &args) const
    {
        if (::geteuid() != 0)
            return platform::sys::runProcess(program, args);
        return platform::sys::runProcess(QStringLiteral("runuser"),
                                         QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                     QStringLiteral("--"), program}
                                             + args);
    }

    platform::sys::ProcessResult pgCtl(const QStringList &args) const
    {
        return asServerUser(m_bin + QStringLiteral("/pg_ctl"), QStringList{QStringLiteral("-D"), dataFolder()} + args);
    }

    // A loopback port nobody listens on now.
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    QString m_bin;
    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_started = false;
    QString m_error;
};

}  // namespace testdb
