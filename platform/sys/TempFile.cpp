/*
 * Creates an unnamed read-write file in the temporary folder. Its descriptor is wrapped in a QFile
 * that closes it, and the file is reachable by name only through /proc/self/fd.
 */
#include "platform/sys/TempFile.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform::sys {

std::unique_ptr<TempFile> TempFile::create(const QString &prefix)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these three errors mean O_TMPFILE is unsupported; then a uniquely named file is made
    // with mode 0600 and unlinked at once. Any other error returns null.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray pattern = folder + '/' + QFile::encodeName(prefix) + "XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC); // O_EXCL, mode 0600
        if (fd >= 0)
            ::unlink(pattern.constData());
    }
    if (fd < 0)
        return nullptr;
    std::unique_ptr<TempFile> temp(new TempFile);
    temp->m_path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    if (!temp->m_file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return temp;
}

TempFile::~TempFile() = default;

}  // namespace platform::sys
