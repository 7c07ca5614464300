#include "platform/sys/OutputFiles.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace platform::sys {

namespace {

// Permissions of a new target: those of the file it replaces, or read-write for the owner
// and readable for everyone else, as an ordinary new file.
QFileDevice::Permissions targetPermissions(const QString &target)
{
    if (QFileInfo::exists(target))
        return QFile::permissions(target);
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
}

}  // namespace

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles()
{
    discard();
}

std::optional<OutputFiles::Pending> OutputFiles::create(const QString &target, QString *error)
{
    if (target.isEmpty()) {
        if (error)
            *error = QStringLiteral("No file name given.");
        return std::nullopt;
    }
    // A hidden name beside the target: same folder, so the rename never crosses file systems.
    const QFileInfo info(target);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.")
                                           + info.fileName() + QStringLiteral(".yazim-"))
        + "XXXXXX";
    const int fd = mkstemp(pattern.data()); // O_EXCL, mode 0600
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    Pending pending{target, QFile::decodeName(pattern), std::make_unique<QFile>()};
    QFile::setPermissions(pending.temporary, targetPermissions(target));
    if (!pending.file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(pattern.constData());
        if (error)
            *error = pending.file->errorString();
        return std::nullopt;
    }
    return pending;
}

QFile *OutputFiles::open(const QString &target, QString *error)
{
    if (!close(error))
        return nullptr;
    std::optional<Pending> pending = create(target, error);
    if (!pending)
        return nullptr;
    m_open = pending->file.get();
    m_files.push_back(std::move(*pending));
    return m_open;
}

bool OutputFiles::add(const QString &target, const QByteArray &bytes, QString *error)
{
    std::optional<Pending> pending = create(target, error);
    if (!pending)
        return false;
    QFile *written = pending->file.get();
    m_files.push_back(std::move(*pending));
    const bool ok = written->write(bytes) == bytes.size() && written->flush();
    if (!ok && error)
        *error = written->errorString();
    written->close();
    return ok;
}

bool OutputFiles::close(QString *error)
{
    if (!m_open)
        return true;
    QFile &file = *m_open;
    m_open = nullptr;
    const bool written = file.flush() && file.error() == QFileDevice::NoError;
    const QString reason = file.errorString();
    file.close();
    if (!written && error)
        *error = reason;
    return written;
}

bool OutputFiles::commit(QString *error)
{
    if (!close(error)) {
        discard();
        return false;
    }
    for (Pending &pending : m_files) {
        const QByteArray from = QFile::encodeName(pending.temporary);
        const QByteArray to = QFile::encodeName(pending.target);
        if (std::rename(from.constData(), to.constData()) != 0) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            discard();
            return false;
        }
        pending.file.reset(); // renamed: nothing of it is left to remove
    }
    m_files.clear();
    return true;
}

void OutputFiles::discard()
{
    m_open = nullptr;
    for (Pending &pending : m_files) {
        if (!pending.file)
            continue;
        pending.file->close();
        ::unlink(QFile::encodeName(pending.temporary).constData());
    }
    m_files.clear();
}

}  // namespace platform::sys
