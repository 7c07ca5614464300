#include "platform/sys/TempFile.h"

#include <QDir>

#include <cstdlib>
#include <unistd.h>

namespace platform::sys {

std::unique_ptr<TempFile> TempFile::create(const QString &prefix)
{
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + prefix) + "XXXXXX";
    const int fd = mkstemp(pattern.data());  // O_EXCL, mode 0600
    if (fd < 0)
        return nullptr;
    std::unique_ptr<TempFile> temp(new TempFile);
    temp->m_path = QFile::decodeName(pattern);
    if (!temp->m_file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(pattern.constData());
        return nullptr;
    }
    return temp;
}

TempFile::~TempFile()
{
    m_file.close();
    ::unlink(QFile::encodeName(m_path).constData());
}

}  // namespace platform::sys
