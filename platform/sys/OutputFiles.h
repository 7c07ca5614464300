#pragma once
// The files one save or export writes. Each file is written beside its target, in a file
// without a name where the file system offers one (so that a crash leaves nothing behind),
// synced, and renamed over the target only by commit(), so a failure half-way leaves every
// old file as it was. Destroyed (or discarded) without commit, the set leaves nothing.
//
// A new file takes the usual mode (0666 less the umask); a file that replaces another keeps
// the mode of the one it replaces. A target that may not be written (read-only, or in a
// folder the user may not write) is refused, not replaced. Every reason is the system's
// own, in Turkish.
//
// A set that holds more completed files than the process may keep open keeps the bytes of
// the rest in one unnamed scratch file until the commit, so that a crash leaves no name
// behind whatever the open-files limit.
//
// Where the file system has no unnamed files, each one has a hidden name beside its target
// that carries the writing computer's name and process id; the next set that writes into
// that folder removes such files of this computer's processes that no longer run. Files of
// other computers (a folder shared over the network) are left to them.
#include <QIODevice>
#include <QString>

#include <memory>
#include <set>
#include <vector>

namespace platform::sys {

class OutputFiles
{
public:
    OutputFiles();
    ~OutputFiles();
    OutputFiles(const OutputFiles &) = delete;
    OutputFiles &operator=(const OutputFiles &) = delete;

    // Who may read a new file: as any program's (0666 less the umask, or the mode of the
    // file replaced), or its owner only (0600 whatever it replaces).
    enum class Access { Usual, OwnerOnly };

    // Closes the open file and starts the one that will replace target, open for writing.
    // Null with the reason in error when the target is refused, when its file cannot be
    // created or when the open file cannot be completed.
    QIODevice *open(const QString &target, QString *error, Access access = Access::Usual);
    // A whole file at once (a picture beside a page), written and closed without touching the
    // open file; false with the reason when it cannot be written.
    bool add(const QString &target, const QByteArray &bytes, QString *error);
    // Completes the open file (its bytes written and synced); false with the reason when they
    // are not all on the disk.
    bool close(QString *error);
    // Closes the open file, then puts every file in place of its target in the order they
    // were opened and syncs their folders; false with the reason at the first that fails
    // (the rest are dropped).
    bool commit(QString *error);
    // Drops every file not yet in place; the targets stay as they were.
    void discard();

    // A scratch file beside target, open for reading and writing, for bytes that wait there
    // until the target's own file takes them: readable by the owner only, and without a name,
    // so that it goes with its last descriptor whatever happens. Null with the reason when it
    // cannot be made; its errors carry the system's reason.
    static std::unique_ptr<QIODevice> scratch(const QString &target, QString *error);

    // Why `target` may not be replaced, in Turkish, or empty when it may: a folder, a file
    // this user may not write, or one nobody may write (made read-only on purpose, which
    // even a user whom the system would let write it respects).
    static QString refusal(const QString &target);
    // The system's reason for an error number, in Turkish.
    static QString reason(int error);
    // A computer's name as hidden names carry it: ASCII letters and digits, anything else
    // made '_', at most 24 characters (a long name keeps its start and a checksum of it all).
    static QString hostTag(const QString &hostName);
    // The messages of a file that cannot be made or written, with their reason.
    static QString cannotCreate(const QString &target, const QString &reason);
    static QString cannotWrite(const QString &target, const QString &reason);

    class File;

private:
    // A new file for target, open for writing; null with the reason on failure.
    std::unique_ptr<File> create(const QString &target, QString *error, Access access = Access::Usual);
    // Lets a completed file's descriptor go when this set holds more than the process may
    // keep open: an unnamed file's bytes move into the set's one unnamed spool.
    bool park(File &file, QString *error);
    // Puts a spooled file in place: its bytes copied from the spool into a new unnamed file.
    bool unspool(File &file, QString *error);

    std::vector<std::unique_ptr<File>> m_files;
    std::unique_ptr<QIODevice> m_spool; // completed files' bytes, one after the other
    qint64 m_spoolSize = 0;
    File *m_open = nullptr;    // the file open() started, until it is closed
    std::set<QString> m_swept; // folders already cleared of stale files
};

}  // namespace platform::sys
