#include "platform/db/FileLock.h"

#include "platform/db/DbError.h"
#include "platform/sys/OutputFiles.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::db {

namespace {

// Bytes of the lock file: the file's use; the turnstile a waiting writer holds until the
// writer's byte is its own; the writer's byte, held for a whole write transaction. A writer
// who has just let go of the writer's byte must pass the turnstile again, which the next
// writer holds while it waits: so the next writer's turn comes first, and writers alternate
// however fast one of them saves.
enum : off_t { UseByte = 0, TurnstileByte = 1, WriterByte = 2 };

bool lockByte(int fd, off_t byte, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void unlockByte(int fd, off_t byte)
{
    lockByte(fd, byte, F_UNLCK);
}

// Tries `take` until it succeeds or `deadline` passes, sleeping a little longer each time
// (from 1 up to 10 ms): a turn is handed over within a few milliseconds.
template <class Take>
bool retryUntil(const QDeadlineTimer &deadline, Take take)
{
    for (int pause = 1;; pause = std::min(pause * 2, 10)) {
        if (take())
            return true;
        if (deadline.hasExpired())
            return false;
        ::usleep(useconds_t(pause) * 1000);
    }
}

}  // namespace

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileLock::open(const QString &databaseFile)
{
    const QByteArray path = QFile::encodeName(databaseFile + QStringLiteral("-lock"));
    // A new lock file may be written by whoever may write the database file: it takes the
    // file's group and permission bits.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat database {};
    if (m_fd >= 0 && ::stat(QFile::encodeName(databaseFile).constData(), &database) == 0) {
        if (::fchown(m_fd, static_cast<uid_t>(-1), database.st_gid) != 0) {
            // Not one of this user's groups: the lock file keeps the user's own.
        }
        ::fchmod(m_fd, (database.st_mode & 0666) | 0600);
    }
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_writable = m_fd >= 0;
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

void FileLock::takeShared(const QString &databaseFile, int timeoutMs)
{
    // A folder where no lock file can be made: ordinary use goes on without it, but nothing
    // may replace the file then.
    if (!open(databaseFile))
        return;
    // Maintenance holds the file for a short while: wait for it as for a writer.
    if (!retryUntil(QDeadlineTimer(timeoutMs), [&] { return lockByte(m_fd, UseByte, F_RDLCK); }))
        throw DbError(QStringLiteral("Lütfen Dikkat! Veritabanı dosyasının bakımı yapılıyor. Bakım bitince "
                                     "tekrar deneyin."));
}

void FileLock::takeExclusive(const QString &databaseFile)
{
    const int error = open(databaseFile) ? 0 : errno;
    if (!m_writable)
        throw DbError(QStringLiteral("Veritabanı dosyasının kilit dosyası açılamadı (%1-lock): %2")
                          .arg(databaseFile, platform::sys::OutputFiles::reason(error ? error : EACCES)));
    if (!lockByte(m_fd, UseByte, F_WRLCK))
        throw DbError(QStringLiteral("Lütfen Dikkat! Veritabanı dosyası şu anda başka bir bilgisayarda veya "
                                     "pencerede açık. Bakım için programın başka her yerde kapatılması "
                                     "gerekir; kapattıktan sonra tekrar deneyin."));
}

bool FileLock::tryExclusive(const QString &databaseFile)
{
    if (open(databaseFile) && m_writable && lockByte(m_fd, UseByte, F_WRLCK))
        return true;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return false;
}

bool FileLock::enterWriting(int timeoutMs)
{
    if (m_writing)
        return true;
    if (m_fd < 0 || !m_writable) {
        m_writing = true;
        return true;
    }
    const QDeadlineTimer deadline(timeoutMs);
    if (!retryUntil(deadline, [&] { return lockByte(m_fd, TurnstileByte, F_WRLCK); }))
        return false;
    const bool turn = retryUntil(deadline, [&] { return lockByte(m_fd, WriterByte, F_WRLCK); });
    unlockByte(m_fd, TurnstileByte);
    m_writing = turn;
    return turn;
}

void FileLock::leaveWriting()
{
    if (!m_writing)
        return;
    m_writing = false;
    if (m_fd >= 0 && m_writable)
        unlockByte(m_fd, WriterByte);
}

}  // namespace platform::db
