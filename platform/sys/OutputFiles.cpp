#include "platform/sys/OutputFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::sys {

namespace {

// Hidden names: "." + target name + kMark + host + "-" + pid + "-" + random. The host tells
// the writers of a folder that several computers share apart: only this computer can tell
// whether a process id of its own still runs.
constexpr char kMark[] = ".yazim-";

const QString &thisHost()
{
    static const QString host = OutputFiles::hostTag(QSysInfo::machineHostName());
    return host;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Descriptors one set may hold for completed files that wait for their commit: half of what
// the process may open now, after raising its own limit to what the system allows.
std::size_t descriptorBudget()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return std::size_t(64);
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 16384);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            getrlimit(RLIMIT_NOFILE, &limit);
    }
    return std::max<std::size_t>(16, std::size_t(limit.rlim_cur) / 2);
}

// Gives the unnamed file open on fd the name path; false with errno set.
bool linkUnnamed(int fd, const QByteArray &path)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    return ::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0; // no /proc
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes the hidden files that writers of this computer which no longer run left in folder.
void sweep(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral(".*") + QLatin1String(kMark) + u'*'},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QStringList parts =
            name.mid(name.lastIndexOf(QLatin1String(kMark)) + int(std::strlen(kMark))).split(u'-');
        // host-pid-random. Names without a host come from earlier versions: pid-random is
        // judged by its process id here, a bare random part (no process id) always goes.
        if (parts.size() > 3 || (parts.size() == 3 && parts.first() != thisHost()))
            continue; // another computer's: it alone knows whether its writer runs
        bool numeric = false;
        const qint64 pid = parts.size() > 1 ? parts.at(parts.size() - 2).toLongLong(&numeric) : 0;
        if (numeric && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH))
            continue; // a writer that still runs keeps its files
        ::unlink(encoded(QDir(folder).filePath(name)).constData());
    }
}

}  // namespace

QString OutputFiles::refusal(const QString &target)
{
    struct stat st {};
    if (::stat(encoded(target).constData(), &st) != 0)
        return QString(); // a new file: its folder answers when the file is made
    if (S_ISDIR(st.st_mode))
        return OutputFiles::reason(EISDIR);
    // A file nobody may write is kept as it is, even by a user whom the system would let
    // write it: it was made read-only on purpose.
    if (::access(encoded(target).constData(), W_OK) != 0)
        return OutputFiles::reason(errno);
    if ((st.st_mode & 0222) == 0)
        return QStringLiteral("Dosya salt okunur");
    return QString();
}

// One file of the set: written through a buffer of its own straight to its descriptor, so
// that a failure keeps the system's error number.
class OutputFiles::File : public QIODevice
{
public:
    // A file for target, written in order; or, with random, one read and written anywhere
    // (a scratch file, straight to its descriptor).
    File(QString target, int fd, QByteArray hiddenName, bool random = false)
        : m_target(std::move(target))
        , m_fd(fd)
        , m_hidden(std::move(hiddenName))
        , m_random(random)
    {
        QIODevice::open((random ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Unbuffered);
    }
    ~File() override
    {
        release();
        if (!m_hidden.isEmpty() && !m_placed)
            ::unlink(m_hidden.constData());
    }

    bool isSequential() const override { return !m_random; }
    qint64 size() const override
    {
        struct stat st {};
        return m_random && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : QIODevice::size();
    }
    const QString &target() const { return m_target; }
    bool holdsDescriptor() const { return m_fd >= 0; }
    bool named() const { return !m_hidden.isEmpty(); }
    OutputFiles::Access access() const { return m_access; }
    void setAccess(OutputFiles::Access access) { m_access = access; }

    // Where the completed bytes wait in the set's spool once the file itself is gone.
    bool spooled() const { return m_spoolLength >= 0; }
    qint64 spoolOffset() const { return m_spoolOffset; }
    qint64 spoolLength() const { return m_spoolLength; }
    // Copies the completed file's bytes to the end of spool (at offset) and lets the file
    // go: an unnamed file vanishes with its descriptor. False with the reason.
    bool moveInto(QIODevice &spool, qint64 offset, QString *error)
    {
        if (!spool.seek(offset))
            return fail(EIO, error);
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        qint64 length = 0;
        for (;;) {
            const ssize_t n = ::pread(m_fd, chunk.data(), size_t(chunk.size()), off_t(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno, error);
            if (n == 0)
                break;
            if (spool.write(chunk.constData(), n) != n) {
                if (error)
                    *error = spool.errorString();
                return false;
            }
            length += n;
        }
        m_spoolOffset = offset;
        m_spoolLength = length;
        release();
        return true;
    }

    // Writes what is buffered and syncs it to the disk; false with the reason.
    bool complete(QString *error)
    {
        if (m_failure == 0 && drain() && m_fd >= 0 && ::fsync(m_fd) != 0)
            m_failure = errno;
        if (m_failure == 0)
            return true;
        if (error)
            *error = errorString();
        return false;
    }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        QIODevice::close();
    }
    // Gives a completed unnamed file the hidden name beside its target; false with errno.
    bool nameIt(const QByteArray &hidden)
    {
        if (!linkUnnamed(m_fd, hidden))
            return false;
        m_hidden = hidden;
        return true;
    }
    // Puts the file in place of its target; false with the reason.
    bool place(QString *error)
    {
        const QByteArray to = encoded(m_target);
        if (!named() && linkUnnamed(m_fd, to)) {
            m_placed = true; // no old file: the file takes its name in one step
            return true;
        }
        if (!named() && !nameIt(hiddenNameFor(m_target)))
            return fail(errno, error);
        if (std::rename(m_hidden.constData(), to.constData()) != 0)
            return fail(errno, error);
        m_placed = true;
        return true;
    }

    // A hidden name beside target for this process of this computer.
    static QByteArray hiddenNameFor(const QString &target)
    {
        const QFileInfo info(target);
        return encoded(QStringLiteral("%1/.%2%3%4-%5-%6")
                           .arg(info.absolutePath(), info.fileName(), QLatin1String(kMark), thisHost())
                           .arg(::getpid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        if (!m_random)
            return -1;
        ssize_t n;
        do
            n = ::pread(m_fd, data, size_t(size), off_t(pos()));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            setErrorString(reason(errno));
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_failure != 0)
            return -1;
        if (m_random) {
            for (qint64 done = 0; done < size;) {
                const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(pos() + done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    setErrorString(reason(n < 0 ? errno : ENOSPC));
                    return -1;
                }
                done += n;
            }
            return size;
        }
        m_buffer.append(data, size);
        if (m_buffer.size() >= kBuffer && !drain())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype kBuffer = 1 << 16;

    bool drain()
    {
        qsizetype done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.constData() + done, size_t(m_buffer.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failure = n < 0 ? errno : ENOSPC;
                setErrorString(reason(m_failure));
                m_buffer.clear();
                return false;
            }
            done += n;
        }
        m_buffer.clear();
        return true;
    }
    bool fail(int number, QString *error)
    {
        if (error)
            *error = reason(number);
        return false;
    }

    QString m_target;
    int m_fd;
    QByteArray m_hidden; // its name while it has one
    QByteArray m_buffer;
    bool m_random;
    int m_failure = 0;
    bool m_placed = false;
    OutputFiles::Access m_access = OutputFiles::Access::Usual;
    qint64 m_spoolOffset = 0;
    qint64 m_spoolLength = -1; // -1 while the file holds its own bytes
};

OutputFiles::OutputFiles() = default;

OutputFiles::~OutputFiles()
{
    discard();
}

QString OutputFiles::reason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("Diskte yer kalmadı");
    case EDQUOT: return QStringLiteral("Disk kotası doldu");
    case EACCES:
    case EPERM: return QStringLiteral("Erişim izni yok");
    case EROFS: return QStringLiteral("Dosya sistemi salt okunur");
    case ENOENT: return QStringLiteral("Böyle bir dosya ya da klasör yok");
    case ENOTDIR: return QStringLiteral("Yoldaki bir ad klasör değil");
    case EISDIR: return QStringLiteral("Bu bir klasör");
    case EIO: return QStringLiteral("Giriş/çıkış hatası");
    case EFBIG: return QStringLiteral("Dosya çok büyük");
    case ENAMETOOLONG: return QStringLiteral("Dosya adı çok uzun");
    case EMFILE:
    case ENFILE: return QStringLiteral("Açık dosya sınırına ulaşıldı");
    case EEXIST: return QStringLiteral("Bu adda bir dosya zaten var");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("Dosya kullanımda");
    case ELOOP: return QStringLiteral("Yolda çok fazla bağlantı var");
    case ENOMEM: return QStringLiteral("Bellek yetmedi");
    case EINVAL: return QStringLiteral("Geçersiz değer");
    case EOPNOTSUPP: return QStringLiteral("İşlem bu dosya sisteminde desteklenmiyor");
    case EXDEV: return QStringLiteral("Dosya başka bir dosya sisteminde");
    case ENXIO:
    case ENODEV: return QStringLiteral("Aygıt yok");
    case ESTALE: return QStringLiteral("Ağ üzerindeki dosyaya artık ulaşılamıyor");
    case ETIMEDOUT: return QStringLiteral("Bağlantı zaman aşımına uğradı");
    case ECONNREFUSED: return QStringLiteral("Bağlantı reddedildi");
    case ECONNRESET: return QStringLiteral("Bağlantı karşı taraftan kesildi");
    case EHOSTUNREACH:
    case ENETUNREACH: return QStringLiteral("Sunucuya ulaşılamıyor");
    default: return QStringLiteral("Sistem hatası (kod %1)").arg(error);
    }
}

QString OutputFiles::hostTag(const QString &hostName)
{
    QString tag;
    for (const QChar c : hostName)
        tag += c.unicode() < 128 && c.isLetterOrNumber() ? c : u'_';
    if (tag.isEmpty())
        return QStringLiteral("adsiz");
    constexpr int kLongest = 24;
    if (tag.size() <= kLongest)
        return tag;
    // Its start, and a checksum of the whole name so that long names alike stay apart.
    quint32 hash = 2166136261u; // FNV-1a
    for (const char byte : hostName.toUtf8())
        hash = (hash ^ quint8(byte)) * 16777619u;
    return tag.left(kLongest - 9) + u'_' + QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

QString OutputFiles::cannotCreate(const QString &target, const QString &reason)
{
    return QStringLiteral("\"%1\" dosyası oluşturulamadı: %2.").arg(QDir::toNativeSeparators(target), reason);
}

QString OutputFiles::cannotWrite(const QString &target, const QString &reason)
{
    return QStringLiteral("\"%1\" dosyasına yazılamadı: %2.").arg(QDir::toNativeSeparators(target), reason);
}

std::unique_ptr<QIODevice> OutputFiles::scratch(const QString &target, QString *error)
{
    if (target.isEmpty()) {
        if (error)
            *error = QStringLiteral("Dosya adı verilmedi");
        return nullptr;
    }
    const QByteArray folder = encoded(QFileInfo(target).absolutePath());
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray pattern = File::hiddenNameFor(target) + "XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC); // mode 0600
        if (fd >= 0)
            ::unlink(pattern.constData());
    }
    if (fd < 0) {
        if (error)
            *error = reason(errno);
        return nullptr;
    }
    return std::make_unique<File>(target, fd, QByteArray(), true);
}

std::unique_ptr<OutputFiles::File> OutputFiles::create(const QString &target, QString *error, Access access)
{
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    if (target.isEmpty())
        return failed(QStringLiteral("Dosya adı verilmedi"));
    if (const QString why = refusal(target); !why.isEmpty())
        return failed(why);
    const QString folder = QFileInfo(target).absolutePath();
    if (m_swept.insert(folder).second)
        sweep(folder);

    // Mode 0666: the system takes the umask off, as for any new file.
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    QByteArray hidden;
    // Open for reading too: a completed file may have to move into the spool (park).
    int fd = ::open(encoded(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            hidden = File::hiddenNameFor(target);
            fd = ::open(hidden.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0)
        return failed(reason(errno));
    struct stat old {};
    if (access == Access::Usual && ::stat(encoded(target).constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777); // a replaced file keeps its mode
    auto file = std::make_unique<File>(target, fd, hidden);
    file->setAccess(access);
    return file;
}

bool OutputFiles::park(File &file, QString *error)
{
    const std::size_t held = std::size_t(
        std::count_if(m_files.begin(), m_files.end(), [](const auto &f) { return f->holdsDescriptor(); }));
    if (held <= descriptorBudget())
        return true;
    if (file.named()) {
        file.release(); // its hidden name keeps it
        return true;
    }
    // Past what the process may keep open, the bytes wait in one unnamed spool for the
    // commit: a crash leaves no name behind, however many files the set holds.
    if (!m_spool) {
        m_spool = scratch(file.target(), error);
        m_spoolSize = 0;
        if (!m_spool)
            return false;
    }
    if (!file.moveInto(*m_spool, m_spoolSize, error))
        return false;
    m_spoolSize += file.spoolLength();
    return true;
}

bool OutputFiles::unspool(File &file, QString *error)
{
    std::unique_ptr<File> fresh = create(file.target(), error, file.access());
    if (!fresh)
        return false;
    if (!m_spool->seek(file.spoolOffset())) {
        if (error)
            *error = reason(EIO);
        return false;
    }
    constexpr qint64 kChunk = 1 << 20;
    for (qint64 left = file.spoolLength(); left > 0;) {
        const QByteArray chunk = m_spool->read(std::min(left, kChunk));
        if (chunk.isEmpty()) {
            if (error)
                *error = m_spool->errorString().isEmpty() ? reason(EIO) : m_spool->errorString();
            return false;
        }
        if (fresh->write(chunk) != chunk.size()) {
            if (error)
                *error = fresh->errorString();
            return false;
        }
        left -= chunk.size();
    }
    return fresh->complete(error) && fresh->place(error);
}

QIODevice *OutputFiles::open(const QString &target, QString *error, Access access)
{
    if (!close(error))
        return nullptr;
    std::unique_ptr<File> file = create(target, error, access);
    if (!file)
        return nullptr;
    m_open = file.get();
    m_files.push_back(std::move(file));
    return m_open;
}

bool OutputFiles::add(const QString &target, const QByteArray &bytes, QString *error)
{
    std::unique_ptr<File> file = create(target, error);
    if (!file)
        return false;
    File &written = *file;
    m_files.push_back(std::move(file));
    if (written.write(bytes) != bytes.size()) {
        if (error)
            *error = written.errorString();
        return false;
    }
    return written.complete(error) && park(written, error);
}

bool OutputFiles::close(QString *error)
{
    if (!m_open)
        return true;
    File &file = *m_open;
    m_open = nullptr;
    return file.complete(error) && park(file, error);
}

bool OutputFiles::commit(QString *error)
{
    if (!close(error)) {
        discard();
        return false;
    }
    std::set<QString> folders;
    for (const auto &file : m_files) {
        if (!(file->spooled() ? unspool(*file, error) : file->place(error))) {
            discard();
            return false;
        }
        folders.insert(QFileInfo(file->target()).absolutePath());
    }
    for (const QString &folder : folders)
        syncFolder(folder);
    m_files.clear();
    m_spool.reset();
    return true;
}

void OutputFiles::discard()
{
    m_open = nullptr;
    m_files.clear(); // each file not in place goes with its descriptor or its hidden name
    m_spool.reset(); // and the spooled ones with the spool's descriptor
}

}  // namespace platform::sys
