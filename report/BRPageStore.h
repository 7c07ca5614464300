#pragma once
// The stored-page stream and the page list of one report run.
//
// TBRStream is a byte stream that lives in memory until it grows past MemoryLimit bytes and
// then moves to one private temporary file without a name, which goes with the stream (or
// with the process, however it ends); it can also hold a copy of a stored-report file. Every
// call takes the stream's own recursive lock. Its errors give the system's reason in Turkish.
//
// TBRPageList appends pages (one page = one EMF) to its stream in the stored-report layout:
// a 128-byte header, then per page its 1-based number, the offset just past the record, the
// payload (plain EMF bytes, or a 32-bit byte count and the TBRCompress code) and the record's
// own start offset. All integers are little-endian; offsets are absolute and 32-bit. The list
// owns its stream. Lock order: page list first, stream inside; both locks are recursive.
#include "platform/gdi/Metafile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QFile;
class QIODevice;

namespace platform::sys
{
class TempFile;
}

class TBRStream
{
public:
    enum class Origin { Beginning, Current, End };
    static constexpr std::int32_t DefaultMemoryLimit = 250000;

    // An empty stream in memory.
    explicit TBRStream(std::int32_t memoryLimit = DefaultMemoryLimit);
    // Judges a file before it is copied, from its size and first bytes (at most 177); raises
    // EBRError to refuse it.
    using FileCheck = std::function<void(qint64 size, const QByteArray &head)>;
    // A stream holding a copy of an existing file (which it never changes): what is done to
    // the file afterwards does not reach the stream. Raises EBRError when the file cannot be
    // read, is no regular file (without waiting on a pipe) or is refused by check.
    static std::unique_ptr<TBRStream> CreateFromFile(const QString &fileName, const FileCheck &check = {});
    ~TBRStream();
    TBRStream(const TBRStream &) = delete;
    TBRStream &operator=(const TBRStream &) = delete;

    // Read and Write return the byte count done; reading at the end returns 0.
    qint64 Read(void *buffer, qint64 count);
    qint64 Write(const void *buffer, qint64 count);
    // Returns the new position. Raises EBRError for a position before the start.
    qint64 Seek(qint64 offset, Origin origin);
    qint64 Position();
    qint64 Size();
    // Read or write exactly `count` bytes, or raise EBRError.
    void ReadBuffer(void *buffer, qint64 count);
    void WriteBuffer(const void *buffer, qint64 count);
    // Cuts the stream to `size` bytes (used to drop a half-written record).
    void Truncate(qint64 size);
    // Copies the whole content, from offset 0, in blocks of 10240 bytes.
    // Writes the whole stream to destination; goOn, when given, is asked after every block
    // and stops the copy with false (the answer then is false).
    bool SaveToStream(QIODevice &destination, const std::function<bool()> &goOn = {});

    void LockStream() { m_lock.lock(); }
    void UnlockStream() { m_lock.unlock(); }
    // BasicLockable, for std::lock_guard / std::unique_lock.
    void lock() { LockStream(); }
    void unlock() { UnlockStream(); }

    bool InMemory();
    std::int32_t MemoryLimit() const { return m_memoryLimit; }
    // A name by which this process may open the temporary file again once the stream has
    // moved to one; empty otherwise.
    QString TempFileName();

private:
    void moveToFile();
    QFile *fileStore();

    std::recursive_mutex m_lock;
    std::int32_t m_memoryLimit;
    bool m_inMemory = true;
    QByteArray m_memory;
    qint64 m_position = 0;
    std::unique_ptr<platform::sys::TempFile> m_tempFile;
    int m_fileError = 0; // the error number of the temporary file's last failed read or write
};

class TBRPageList
{
public:
    static constexpr int HeaderSize = 128;
    static constexpr int OldHeaderSize = 124;
    // Largest page (EMF bytes) that is stored or accepted from a file.
    static constexpr qint64 MaxPageBytes = 256 * 1024 * 1024;

    TBRPageList();
    ~TBRPageList();
    TBRPageList(const TBRPageList &) = delete;
    TBRPageList &operator=(const TBRPageList &) = delete;

    // Takes ownership of the stream of a new run (or frees the held one when null); the list
    // starts empty on it.
    void SetStream(std::unique_ptr<TBRStream> stream);
    TBRStream *Stream() const { return m_stream.get(); }

    // Whether page payloads are compressed. Set before the first page; a loaded file sets it
    // from its header.
    bool Compression() const { return m_compression; }
    void SetCompression(bool on) { m_compression = on; }
    int PageCount() const { return m_pageCount; }

    // Appends one page's EMF bytes. Raises EBRError without a stream, for a page over
    // MaxPageBytes, when the store would pass 2 GB, or when the stream fails; the list is then
    // as before the call.
    void AddPage(QByteArrayView emf);
    void AddPage(const platform::gdi::Metafile &page) { AddPage(QByteArrayView(page.bytes())); }
    // Page `pageNumber` (1..PageCount) as EMF bytes; nullopt outside that range. Raises EBRError
    // when the stored record or its page image is corrupt.
    std::optional<QByteArray> GetPageBytes(int pageNumber);
    // The same page as a metafile (a value the caller keeps).
    std::optional<platform::gdi::Metafile> GetPage(int pageNumber);
    // Rewrites the file header with the final page count.
    void Finish();
    // Writes the whole stream to `fileName`, replacing the file only once all is written.
    // goOn is asked after every block; false stops the save and leaves the file as it was
    // (the answer then is false).
    bool SaveToFile(const QString &fileName, const std::function<bool()> &goOn = {});
    // Opens a stored-report file as the stream, after checking its header and every record,
    // each page image read whole (expanded when compressed). Raises EBRError, the list keeping
    // its previous content, for anything but a whole header followed by whole records: an
    // empty, short or foreign file, a damaged record or page, data after the last record.
    void LoadFromFile(const QString &fileName);
    // Forgets the pages (the stream stays).
    void Clear();

    void LockList() { m_lock.lock(); }
    void UnlockList() { m_lock.unlock(); }
    // BasicLockable, for std::lock_guard / std::unique_lock.
    void lock() { LockList(); }
    void unlock() { UnlockList(); }

    // The 128-byte file header for `pageCount` pages, written at `oleDate` (days since
    // 30 December 1899, time of day as the fraction).
    static QByteArray fileHeader(std::int32_t pageCount, double oleDate, bool compressed);
    // The current local date and time in that form.
    static double oleNow();

private:
    void writeFileHeader();

    std::recursive_mutex m_lock;
    std::atomic<bool> m_compression { false };
    std::atomic<int> m_pageCount { 0 };
    std::unique_ptr<TBRStream> m_stream;
    // Start offset of each page's record: pages are found directly instead of by walking.
    std::vector<std::int32_t> m_recordStarts;
};
