#pragma once
// A temporary file created exclusively with mode 0600 in the temporary folder. It stays
// open for its whole life (it is never reopened by name) and is removed when destroyed.
#include <QFile>
#include <QString>

#include <memory>

namespace platform::sys {

class TempFile
{
public:
    // Returns null when no file can be created.
    static std::unique_ptr<TempFile> create(const QString &prefix);
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    QFile &file() { return m_file; }
    QString path() const { return m_path; }

private:
    TempFile() = default;
    QFile m_file;
    QString m_path;
};

}  // namespace platform::sys
