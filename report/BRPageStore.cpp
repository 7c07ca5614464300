#include "report/BRPageStore.h"

#include "platform/sys/OutputFiles.h"
#include "platform/sys/TempFile.h"
#include "report/BRCompress.h"
#include "report/BRError.h"

#include "platform/gdi/MetafileReader.h"

#include <QDateTime>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr qint64 kMaxOffset = std::numeric_limits<std::int32_t>::max();
constexpr qint64 kCopyBlock = 10240;
// The bytes that tell a stored-report file: its header, and where an older, shorter header
// puts the signature of the first page image (see headerSizeOf).
constexpr qint64 kHeadBytes = 177;
// Page number, NextOffset and the trailing RecordStart around each payload.
constexpr qint64 kRecordOverhead = 12;
// The first word of every stored-report header.
constexpr quint16 kFormatWord = 3;

void appendI32(QByteArray &out, std::int32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

std::int32_t readI32(TBRStream &stream)
{
    char bytes[4];
    stream.ReadBuffer(bytes, 4);
    return qFromLittleEndian<std::int32_t>(bytes);
}

std::int32_t readI32At(TBRStream &stream, qint64 offset)
{
    stream.Seek(offset, TBRStream::Origin::Beginning);
    return readI32(stream);
}

// A message, with the system's reason when there is an error number.
QString withReason(const QString &message, int error)
{
    return error ? QStringLiteral("%1: %2.").arg(message, platform::sys::OutputFiles::reason(error)) : message + u'.';
}

QString cannotOpen(const QString &fileName, const QString &reason)
{
    return QStringLiteral("\"%1\" dosyası açılamadı: %2.").arg(fileName, reason);
}

EBRError corruptFile(const QString &detail)
{
    return EBRError(QStringLiteral("Rapor dosyası bozuk: %1.").arg(detail));
}

EBRError notStoredReport(const QString &detail)
{
    return EBRError(QStringLiteral("Bu bir rapor dosyası değil: %1.").arg(detail));
}

// The header size of a stored-report file of size bytes that begins with head (its first
// kHeadBytes, or all of a shorter file): an uncompressed first page puts the EMF signature
// 40 bytes into its payload, which lies at 172 behind the older 124-byte header.
int headerSizeOf(qint64 size, const QByteArray &head)
{
    if (size < kHeadBytes || head.size() < kHeadBytes)
        return TBRPageList::HeaderSize;
    const bool old = head.mid(173, 4) == QByteArray("EMF\0", 4);
    return old ? TBRPageList::OldHeaderSize : TBRPageList::HeaderSize;
}

// Judges a file by its size and first bytes: refuses one too large for the format's 32-bit
// offsets, one shorter than its header and one without the format word. Returns the header
// size.
int checkStoredHead(qint64 size, const QByteArray &head)
{
    if (size > kMaxOffset)
        throw corruptFile(QStringLiteral("dosya 2 GB'tan büyük"));
    const int headerSize = headerSizeOf(size, head);
    if (size < headerSize || head.size() < headerSize)
        throw notStoredReport(QStringLiteral("dosya, başlığından kısa"));
    if (qFromLittleEndian<quint16>(head.constData()) != kFormatWord)
        throw notStoredReport(QStringLiteral("başlığı biçim sözcüğüyle başlamıyor"));
    return headerSize;
}

// Checks that the bytes are one whole page image: a valid header, records that lie inside
// it, and the end record as its last bytes.
void checkPageImage(const QByteArray &emf, int page)
{
    platform::gdi::MetafileReader reader(emf);
    while (reader.next()) {
    }
    if (!reader.sawEof() || reader.offset() + reader.record().size() != emf.size())
        throw corruptFile(QStringLiteral("%1. sayfanın görüntüsü eksik").arg(page));
}

// Reads and checks the page image of the record that starts at `start` and ends at `next`
// (both already checked to lie inside the stream, in that order).
QByteArray readPageImage(TBRStream &stream, qint64 start, qint64 next, bool compressed, int page)
{
    const qint64 payload = next - start - kRecordOverhead;
    QByteArray emf;
    stream.Seek(start + 8, TBRStream::Origin::Beginning);
    if (compressed) {
        if (payload < 4)
            throw corruptFile(QStringLiteral("%1. sayfanın bayt sayısı yok").arg(page));
        const std::int32_t count = readI32(stream);
        if (count < 0 || count > TBRPageList::MaxPageBytes || payload - 4 > TBRPageList::MaxPageBytes)
            throw corruptFile(QStringLiteral("%1. sayfanın boyu yanlış").arg(page));
        QByteArray code(payload - 4, Qt::Uninitialized);
        stream.ReadBuffer(code.data(), code.size());
        try {
            emf = TBRCompress::expandBytes(code, count);
        } catch (const EBRError &) {
            throw corruptFile(QStringLiteral("sıkıştırılmış %1. sayfa açılamıyor").arg(page));
        }
    } else {
        if (payload > TBRPageList::MaxPageBytes)
            throw corruptFile(QStringLiteral("%1. sayfanın boyu yanlış").arg(page));
        emf.resize(payload);
        stream.ReadBuffer(emf.data(), payload);
    }
    checkPageImage(emf, page);
    return emf;
}

struct LoadedPages {
    bool compressed = false;
    std::vector<std::int32_t> recordStarts;
};

// Reads the header and checks every record: numbers in sequence, each record inside the file
// and after the previous one, its back pointer right, its page image whole (expanded when
// compressed), and nothing after the last record. Only a whole header with no records is an
// empty report.
LoadedPages scanStoredFile(TBRStream &stream)
{
    LoadedPages pages;
    const qint64 size = stream.Size();
    QByteArray header(int(std::min(size, kHeadBytes)), Qt::Uninitialized);
    stream.Seek(0, TBRStream::Origin::Beginning);
    stream.ReadBuffer(header.data(), header.size());
    const int headerSize = checkStoredHead(size, header);
    const bool old = headerSize == TBRPageList::OldHeaderSize;
    const std::int32_t pageCount = qFromLittleEndian<std::int32_t>(header.constData() + 8);
    pages.compressed = header.at(old ? 21 : 25) != 0;
    if (pageCount < 0)
        throw corruptFile(QStringLiteral("sayfa sayısı eksi (%1)").arg(pageCount));
    if (pageCount > (size - headerSize) / kRecordOverhead)
        throw corruptFile(QStringLiteral("%1 sayfa %2 bayta sığmaz").arg(pageCount).arg(size));

    pages.recordStarts.reserve(static_cast<std::size_t>(pageCount));
    qint64 pos = headerSize;
    for (std::int32_t page = 1; page <= pageCount; ++page) {
        if (pos + kRecordOverhead > size)
            throw corruptFile(QStringLiteral("%1. sayfa yok").arg(page));
        const std::int32_t number = readI32At(stream, pos);
        const std::int32_t next = readI32(stream);
        if (number != page)
            throw corruptFile(QStringLiteral("%1. sayfa %2 numarasını taşıyor").arg(page).arg(number));
        if (next < pos + kRecordOverhead || next > size)
            throw corruptFile(QStringLiteral("%1. sayfa yanlış yerde bitiyor").arg(page));
        if (readI32At(stream, next - 4) != pos)
            throw corruptFile(QStringLiteral("%1. sayfanın geri göstergesi yanlış").arg(page));
        readPageImage(stream, pos, next, pages.compressed, page);
        pages.recordStarts.push_back(static_cast<std::int32_t>(pos));
        pos = next;
    }
    if (pos != size)
        throw corruptFile(QStringLiteral("%1. sayfadan sonra fazladan veri var").arg(pageCount));
    return pages;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TBRStream

TBRStream::TBRStream(std::int32_t memoryLimit)
    : m_memoryLimit(memoryLimit)
{
}

TBRStream::~TBRStream() = default;

std::unique_ptr<TBRStream> TBRStream::CreateFromFile(const QString &fileName, const FileCheck &check)
{
    // Opened without blocking and checked to be a regular file, so that a pipe or a device
    // given as a file name cannot hang the reader.
    const QByteArray path = QFile::encodeName(fileName);
    struct Descriptor {
        int fd;
        ~Descriptor()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } file{::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    const auto failed = [&fileName](int error) {
        return EBRError(cannotOpen(fileName, platform::sys::OutputFiles::reason(error)));
    };
    if (file.fd < 0)
        throw failed(errno);
    struct stat info {
    };
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw EBRError(cannotOpen(fileName, QStringLiteral("Bu bir dosya değil")));
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    // Reads up to count bytes at the file position; raises EBRError with the system's reason.
    const auto readSome = [&](char *into, qint64 count) {
        for (;;) {
            const ssize_t n = ::read(file.fd, into, std::size_t(count));
            if (n >= 0)
                return qint64(n);
            if (errno != EINTR)
                throw failed(errno);
        }
    };
    // The size and the first bytes are judged before anything is copied.
    const qint64 size = info.st_size;
    std::vector<char> block(1 << 16);
    if (check) {
        QByteArray head;
        while (head.size() < std::min<qint64>(size, kHeadBytes)) {
            const qint64 n = readSome(block.data(), std::min<qint64>(size, kHeadBytes) - head.size());
            if (n == 0)
                break;
            head.append(block.data(), n);
        }
        check(size, head);
        if (::lseek(file.fd, 0, SEEK_SET) != 0)
            throw failed(errno);
    }
    // The stream holds a copy of the file as it was when loaded: whatever is later done to
    // the file on disk, the pages shown, printed and saved are the ones that were loaded.
    // Only the bytes the file had when it was judged are copied: a file that grows meanwhile
    // is not followed.
    auto stream = std::make_unique<TBRStream>();
    for (qint64 left = size; left > 0;) {
        const qint64 n = readSome(block.data(), std::min<qint64>(left, qint64(block.size())));
        if (n == 0)
            break;
        stream->WriteBuffer(block.data(), n);
        left -= n;
    }
    stream->Seek(0, Origin::Beginning);
    return stream;
}

QFile *TBRStream::fileStore()
{
    return &m_tempFile->file();
}

qint64 TBRStream::Read(void *buffer, qint64 count)
{
    std::lock_guard guard(m_lock);
    if (count <= 0)
        return 0;
    if (m_inMemory) {
        const qint64 n = std::clamp<qint64>(m_memory.size() - m_position, 0, count);
        if (n > 0)
            std::memcpy(buffer, m_memory.constData() + m_position, static_cast<std::size_t>(n));
        m_position += n;
        return n;
    }
    const qint64 n = fileStore()->read(static_cast<char *>(buffer), count);
    if (n < 0)
        m_fileError = errno;
    return std::max<qint64>(n, 0);
}

qint64 TBRStream::Write(const void *buffer, qint64 count)
{
    std::lock_guard guard(m_lock);
    if (count <= 0)
        return 0;
    if (!m_inMemory) {
        const qint64 n = fileStore()->write(static_cast<const char *>(buffer), count);
        if (n < count)
            m_fileError = errno;
        return std::max<qint64>(n, 0);
    }
    if (m_position > m_memory.size())
        m_memory.append(QByteArray(m_position - m_memory.size(), '\0'));
    if (m_position + count > m_memory.size())
        m_memory.resize(m_position + count);
    std::memcpy(m_memory.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position += count;
    if (m_memory.size() > qint64(m_memoryLimit))
        moveToFile();
    return count;
}

// The crossing write is always an append, so the file position ends where the memory one was.
// When no file can be had, the bytes stay in memory and the caller is told.
void TBRStream::moveToFile()
{
    auto temp = platform::sys::TempFile::create(QStringLiteral("BRP"));
    if (!temp)
        throw EBRError(withReason(QStringLiteral("Rapor sayfaları için geçici dosya oluşturulamadı"), errno));
    QFile &file = temp->file();
    if (file.write(m_memory) != m_memory.size() || !file.flush() || !file.seek(m_position))
        throw EBRError(withReason(QStringLiteral("Rapor sayfaları geçici dosyaya yazılamadı"), errno));
    m_tempFile = std::move(temp);
    m_memory = QByteArray();
    m_inMemory = false;
}

qint64 TBRStream::Seek(qint64 offset, Origin origin)
{
    std::lock_guard guard(m_lock);
    qint64 base = 0;
    if (origin == Origin::Current)
        base = Position();
    else if (origin == Origin::End)
        base = Size();
    const qint64 target = base + offset;
    const QString failed = QStringLiteral("Rapor sayfalarında %1 konumuna gidilemedi").arg(target);
    if (target < 0)
        throw EBRError(withReason(failed, 0));
    if (m_inMemory)
        m_position = target;
    else if (!fileStore()->seek(target))
        throw EBRError(withReason(failed, errno));
    return target;
}

qint64 TBRStream::Position()
{
    std::lock_guard guard(m_lock);
    return m_inMemory ? m_position : fileStore()->pos();
}

qint64 TBRStream::Size()
{
    std::lock_guard guard(m_lock);
    return m_inMemory ? m_memory.size() : fileStore()->size();
}

void TBRStream::ReadBuffer(void *buffer, qint64 count)
{
    std::lock_guard guard(m_lock);
    m_fileError = 0;
    if (Read(buffer, count) != std::max<qint64>(count, 0))
        throw EBRError(withReason(QStringLiteral("Rapor sayfaları okunamadı"), m_fileError));
}

void TBRStream::WriteBuffer(const void *buffer, qint64 count)
{
    std::lock_guard guard(m_lock);
    m_fileError = 0;
    if (Write(buffer, count) != std::max<qint64>(count, 0))
        throw EBRError(withReason(QStringLiteral("Rapor sayfaları saklanamadı"), m_fileError));
}

void TBRStream::Truncate(qint64 size)
{
    std::lock_guard guard(m_lock);
    if (m_inMemory) {
        if (size < m_memory.size())
            m_memory.truncate(size);
        m_position = std::min(m_position, size);
        return;
    }
    QFile *file = fileStore();
    const qint64 pos = std::min(file->pos(), size);
    if (!file->resize(size) || !file->seek(pos))
        throw EBRError(withReason(QStringLiteral("Rapor sayfaları saklanamadı"), errno));
}

bool TBRStream::SaveToStream(QIODevice &destination, const std::function<bool()> &goOn)
{
    std::lock_guard guard(m_lock);
    QByteArray block(kCopyBlock, Qt::Uninitialized);
    // Each block is read from its own place: goOn may read pages of the stream meanwhile.
    for (qint64 at = 0;;) {
        Seek(at, Origin::Beginning);
        const qint64 n = Read(block.data(), kCopyBlock);
        if (n == 0)
            return true;
        at += n;
        if (destination.write(block.constData(), n) != n)
            throw EBRError(QStringLiteral("Rapor sayfaları yazılamadı: %1.").arg(destination.errorString()));
        if (goOn && !goOn())
            return false;
    }
}

bool TBRStream::InMemory()
{
    std::lock_guard guard(m_lock);
    return m_inMemory;
}

QString TBRStream::TempFileName()
{
    std::lock_guard guard(m_lock);
    return m_tempFile ? m_tempFile->path() : QString();
}

// ---------------------------------------------------------------------------------------
// TBRPageList

TBRPageList::TBRPageList() = default;
TBRPageList::~TBRPageList() = default;

void TBRPageList::SetStream(std::unique_ptr<TBRStream> stream)
{
    std::lock_guard guard(m_lock);
    m_stream = std::move(stream);
    m_recordStarts.clear();
    m_pageCount = 0;
}

QByteArray TBRPageList::fileHeader(std::int32_t pageCount, double oleDate, bool compressed)
{
    QByteArray header(HeaderSize, '\0');
    char *h = header.data();
    qToLittleEndian<quint16>(kFormatWord, h);
    qToLittleEndian<quint16>(40, h + 2);
    qToLittleEndian<std::int32_t>(pageCount, h + 8);
    quint64 dateBits;
    static_assert(sizeof(dateBits) == sizeof(oleDate));
    std::memcpy(&dateBits, &oleDate, sizeof dateBits);
    qToLittleEndian<quint64>(dateBits, h + 16);
    h[25] = compressed ? 1 : 0;
    return header;
}

double TBRPageList::oleNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / 86400000.0;
}

void TBRPageList::writeFileHeader()
{
    const QByteArray header = fileHeader(m_pageCount, oleNow(), m_compression);
    std::lock_guard streamGuard(*m_stream);
    m_stream->Seek(0, TBRStream::Origin::Beginning);
    m_stream->WriteBuffer(header.constData(), header.size());
    m_stream->Seek(0, TBRStream::Origin::End);
}

void TBRPageList::AddPage(QByteArrayView emf)
{
    std::lock_guard guard(m_lock);
    if (!m_stream)
        throw EBRError(QStringLiteral("Sayfaların saklanacağı yer hazır değil."));
    if (emf.size() > MaxPageBytes)
        throw EBRError(QStringLiteral("%1 baytlık sayfa saklanamayacak kadar büyük.").arg(emf.size()));

    // The whole record is built first and written with one call.
    QByteArray record;
    const QByteArray code = m_compression ? TBRCompress::compressBytes(emf) : QByteArray();
    const qint64 payload = m_compression ? 4 + code.size() : emf.size();
    record.reserve(payload + kRecordOverhead);

    std::lock_guard streamGuard(*m_stream);
    const int page = m_pageCount + 1;
    const qint64 sizeBefore = m_stream->Size();
    try {
        if (page == 1) {
            const QByteArray header = fileHeader(page, oleNow(), m_compression);
            m_stream->Seek(0, TBRStream::Origin::Beginning);
            m_stream->WriteBuffer(header.constData(), header.size());
        }
        const qint64 recordStart = m_stream->Size();
        const qint64 end = recordStart + payload + kRecordOverhead;
        if (end > kMaxOffset)
            throw EBRError(QStringLiteral("Saklanan sayfalar 2 GB'ı aşacak."));
        appendI32(record, page);
        appendI32(record, static_cast<std::int32_t>(end));
        if (m_compression) {
            appendI32(record, static_cast<std::int32_t>(emf.size()));
            record.append(code);
        } else {
            record.append(emf.data(), emf.size());
        }
        appendI32(record, static_cast<std::int32_t>(recordStart));
        m_stream->Seek(recordStart, TBRStream::Origin::Beginning);
        m_stream->WriteBuffer(record.constData(), record.size());
        m_recordStarts.push_back(static_cast<std::int32_t>(recordStart));
    } catch (...) {
        // Drop what this page wrote, so the stream still ends after the last whole record.
        try {
            m_stream->Truncate(sizeBefore);
        } catch (const EBRError &) {
        }
        throw;
    }
    m_pageCount = page;
}

std::optional<platform::gdi::Metafile> TBRPageList::GetPage(int pageNumber)
{
    std::optional<QByteArray> bytes = GetPageBytes(pageNumber);
    if (!bytes)
        return std::nullopt;
    return platform::gdi::Metafile::fromBytes(*bytes);
}

std::optional<QByteArray> TBRPageList::GetPageBytes(int pageNumber)
{
    if (pageNumber < 1 || pageNumber > m_pageCount)
        return std::nullopt;
    std::lock_guard guard(m_lock);
    if (!m_stream || pageNumber > int(m_recordStarts.size()))
        return std::nullopt;
    std::lock_guard streamGuard(*m_stream);
    TBRStream &s = *m_stream;
    // Checked again here: a loaded file may have changed on disk since it was opened.
    const qint64 start = m_recordStarts[std::size_t(pageNumber - 1)];
    const std::int32_t number = readI32At(s, start);
    const std::int32_t next = readI32(s);
    if (number != pageNumber || next < start + kRecordOverhead || next > s.Size())
        throw corruptFile(QStringLiteral("%1. sayfa yerinde değil").arg(pageNumber));
    QByteArray emf = readPageImage(s, start, next, m_compression, pageNumber);
    if (readI32(s) != start)
        throw corruptFile(QStringLiteral("%1. sayfanın geri göstergesi yanlış").arg(pageNumber));
    return emf;
}

void TBRPageList::Finish()
{
    std::lock_guard guard(m_lock);
    if (m_stream)
        writeFileHeader();
}

bool TBRPageList::SaveToFile(const QString &fileName, const std::function<bool()> &goOn)
{
    std::lock_guard guard(m_lock);
    if (!m_stream)
        throw EBRError(QStringLiteral("Kaydedilecek sayfa yok."));
    // Written beside the target and put in its place at the end: a failed save leaves the
    // old file as it was.
    platform::sys::OutputFiles files;
    QString error;
    QIODevice *file = files.open(fileName, &error);
    if (!file)
        throw EBRError(platform::sys::OutputFiles::cannotCreate(fileName, error));
    try {
        if (!m_stream->SaveToStream(*file, goOn))
            return false; // files drops what was written
    } catch (const EBRError &e) {
        const QString reason = file->errorString();
        throw EBRError(platform::sys::OutputFiles::cannotWrite(fileName, reason.isEmpty() ? e.message() : reason));
    }
    if (!files.commit(&error))
        throw EBRError(platform::sys::OutputFiles::cannotWrite(fileName, error));
    return true;
}

void TBRPageList::LoadFromFile(const QString &fileName)
{
    // A file that is no stored report, or one too large, is refused before it is copied.
    const auto judge = [&fileName](qint64 size, const QByteArray &head) {
        try {
            checkStoredHead(size, head);
        } catch (const EBRError &e) {
            throw EBRError(QStringLiteral("\"%1\": %2").arg(fileName, e.message()));
        }
    };
    std::unique_ptr<TBRStream> stream = TBRStream::CreateFromFile(fileName, judge);
    LoadedPages pages;
    try {
        pages = scanStoredFile(*stream);
    } catch (const EBRError &e) {
        throw EBRError(QStringLiteral("\"%1\": %2").arg(fileName, e.message()));
    }
    std::lock_guard guard(m_lock);
    m_stream = std::move(stream);
    m_compression = pages.compressed;
    m_pageCount = int(pages.recordStarts.size());
    m_recordStarts = std::move(pages.recordStarts);
}

void TBRPageList::Clear()
{
    std::lock_guard guard(m_lock);
    m_pageCount = 0;
    m_recordStarts.clear();
}
