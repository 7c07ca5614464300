#pragma once
// The locks beside a database file, on its lock file `<file>-lock`. Every connection to the
// file holds its use: shared for ordinary work, exclusive for maintenance that replaces the
// file or clears what an interrupted maintenance left. Writers also queue there, so that
// they take turns: a writer who has just finished waits behind every writer who was already
// waiting. The locks are the system's locks of one open file (so two connections of one
// process exclude each other as two processes do), on bytes of the lock file, never of the
// database file, whose own locks stay undisturbed. They go with the object.
#include <QString>

namespace platform::db {

class FileLock
{
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Shared use of `databaseFile`, waiting up to `timeoutMs` while maintenance holds it. In
    // a folder where no lock file can be made the file is used without one. Throws DbError.
    void takeShared(const QString &databaseFile, int timeoutMs);
    // Exclusive use; throws DbError at once while any other connection has the file open.
    void takeExclusive(const QString &databaseFile);
    // Exclusive use when no connection has the file open now; false (nothing held) otherwise.
    bool tryExclusive(const QString &databaseFile);

    // Waits for this writer's turn, up to `timeoutMs`; false when it did not come. Without a
    // lock file this user may write, the turn is there at once (writers then wait as the
    // database makes them).
    bool enterWriting(int timeoutMs);
    void leaveWriting();
    bool writing() const { return m_writing; }

private:
    // Opens (creating it when it can) the lock file; false when there is none to open.
    bool open(const QString &databaseFile);

    int m_fd = -1;
    bool m_writable = false;  // the lock file is open for writing: exclusive locks possible
    bool m_writing = false;
};

}  // namespace platform::db
