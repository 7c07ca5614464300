#pragma once
// The files one save or export writes. Each file is written beside its target (a temporary
// file in the target's folder) and renamed over the target only by commit(), so a failure
// half-way leaves every old file as it was. Destroyed (or discarded) without commit, the set
// removes its temporary files. At most one file is open at a time: a set of many files (the
// pages and pictures of an export) holds no more than one descriptor.
#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform::sys {

class OutputFiles
{
public:
    OutputFiles();
    ~OutputFiles();
    OutputFiles(const OutputFiles &) = delete;
    OutputFiles &operator=(const OutputFiles &) = delete;

    // Closes the open file and starts the one that will replace target, open for writing.
    // Null with the reason in error when its temporary file cannot be created or the open
    // file cannot be completed.
    QFile *open(const QString &target, QString *error);
    // A whole file at once (a picture beside a page), written and closed without touching the
    // open file; false with the reason when it cannot be written.
    bool add(const QString &target, const QByteArray &bytes, QString *error);
    // Flushes and closes the open file; false with the reason when its bytes are not all
    // written.
    bool close(QString *error);
    // Closes the open file, then renames every file over its target in the order they were
    // opened; false with the reason at the first that fails (the rest stay temporary and go).
    bool commit(QString *error);
    // Removes every file not yet renamed; the targets stay as they were.
    void discard();


    // A scratch file beside target, open for reading and writing, for bytes that wait there
    // until the target's own file takes them: readable by the owner only, and removed from
    // the folder at once, so that it goes with its last descriptor whatever happens. Null
    // with the reason when it cannot be made.
    static std::unique_ptr<QFile> scratch(const QString &target, QString *error);

private:
    struct Pending {
        QString target;
        QString temporary; // its path (a file opened on a descriptor forgets its name)
        std::unique_ptr<QFile> file;
    };
    // A new temporary file beside target, open for writing; nothing on failure.
    std::optional<Pending> create(const QString &target, QString *error);

    std::vector<Pending> m_files;
    QFile *m_open = nullptr; // the file open() started, until it is closed
};

}  // namespace platform::sys
