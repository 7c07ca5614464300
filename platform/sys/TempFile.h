#pragma once
// A private scratch file in the temporary folder, open for reading and writing for its whole
// life. It has no name in any folder (or loses the one it was made with at once), so it goes
// with its descriptor whatever happens to the process: a crash leaves nothing behind.
#include <QFile>
#include <QString>

#include <memory>

namespace platform::sys {

class TempFile
{
public:
    // Returns null when no file can be created. The prefix names the file for the moment it
    // has a name, where the file system cannot make files without one.
    static std::unique_ptr<TempFile> create(const QString &prefix);
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    QFile &file() { return m_file; }
    // A name by which this process, and no other, may open the file again while it lives
    // (its descriptor under /proc/self/fd): for a library that takes a file name only.
    QString path() const { return m_path; }

private:
    TempFile() = default;
    QFile m_file;
    QString m_path;
};

}  // namespace platform::sys
