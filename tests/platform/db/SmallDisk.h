#pragma once
// A small file system of its own, mounted over a folder for a test's life, so that the test
// can fill it to the last byte or make it read-only, as a full or write-protected disk is.
// Mounting needs root (as CI runs); elsewhere the test that needs it is skipped.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testdb {

class SmallDisk
{
public:
    // Mounts an empty file system of `bytes` over `folder` (made when missing).
    explicit SmallDisk(const QString &folder, qint64 bytes = 4 * 1024 * 1024)
        : m_folder(QFile::encodeName(folder)), m_options("size=" + QByteArray::number(bytes) + ",mode=0755")
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, m_options.constData()) == 0;
    }
    ~SmallDisk()
    {
        // Lazily: a connection the test still holds must not keep the folder.
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }

    // Writes a filler file until not one byte more fits.
    void fill() const
    {
        const int fd = ::open((m_folder + "/dolgu").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const QByteArray block(64 * 1024, 'd');
        for (qsizetype size = block.size(); size > 0; size /= 2) {
            while (::write(fd, block.constData(), size_t(size)) == size) {
            }
        }
        ::close(fd);
    }

    // No write reaches it any more, whoever writes.
    bool makeReadOnly() const
    {
        return ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, m_options.constData()) == 0;
    }

private:
    QByteArray m_folder;
    QByteArray m_options;
    bool m_mounted = false;
};

}  // namespace testdb
