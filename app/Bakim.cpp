#include "app/Bakim.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/FileLock.h"
#include "platform/sys/OutputFiles.h"
#include "platform/sys/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes a rename inside `folder` durable.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = QStringLiteral("%1 dosyası %2 olarak değiştirilemedi.").arg(from, to);
        return false;
    }
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

// The compacted copy takes the original's owner, group and mode (it was made 0600 while
// it filled); where it cannot, the original stays.
void takeModeOf(const QString &dosya, const QString &kopya)
{
    struct stat original {};
    if (::stat(QFile::encodeName(dosya).constData(), &original) != 0)
        throw std::runtime_error(
            QStringLiteral("%1 dosyasının izinleri okunamadı.").arg(QDir::toNativeSeparators(dosya)).toStdString());
    const QByteArray path = QFile::encodeName(kopya);
    if (::chown(path.constData(), original.st_uid, original.st_gid) != 0)
        throw std::runtime_error(QStringLiteral("%1 dosyasının sahibi ve grubu verilemedi.")
                                     .arg(QDir::toNativeSeparators(kopya))
                                     .toStdString());
    if (::chmod(path.constData(), original.st_mode & 07777) != 0)
        throw std::runtime_error(
            QStringLiteral("%1 dosyasının izinleri verilemedi.").arg(QDir::toNativeSeparators(kopya)).toStdString());
}

// Compacts the file open on `source` into `kopya`.
void compactInto(platform::db::Connection &source, const QString &kopya, const QString &anahtar)
{
    // The copy starts as an empty file of our own (an empty file is an empty database),
    // readable by the owner only.
    const int fd = ::open(QFile::encodeName(kopya).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        throw std::runtime_error(
            QStringLiteral("%1 dosyası oluşturulamadı.").arg(QDir::toNativeSeparators(kopya)).toStdString());
    ::close(fd);
    // The copy is written with the same key; file name and key are bound, never spliced.
    source.execute(QStringLiteral("ATTACH DATABASE :DOSYA AS sikistirilmis KEY :ANAHTAR"),
                   {kopya, anahtar});
    source.scalar(QStringLiteral("SELECT sqlcipher_export('sikistirilmis')"));
    source.execute(QStringLiteral("DETACH DATABASE sikistirilmis"));
}

QString checkCopy(const QString &kopya, const QString &anahtar)
{
    platform::db::ConnectionParams params;
    params.provider = platform::db::Provider::SQLite;
    params.filePath = kopya;
    params.password = anahtar;
    platform::db::Connection copy;
    copy.open(params);
    const QString result = copy.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    copy.close();
    return result;
}

// The compacted copy beside the database file: its name plus "x".
QString kopyaYolu(const QString &dosya)
{
    return dosya + QStringLiteral("x");
}

// The copy, and the journal and lock file the database made beside it.
const QStringList &kopyaEkleri()
{
    static const QStringList ekler{QString(), QStringLiteral("-journal"), QStringLiteral("-lock")};
    return ekler;
}

// Removes the copy an interrupted compaction left; the caller holds the file's exclusive
// use. True when there was a copy or its journal.
bool kopyayiKaldir(const QString &dosya)
{
    const QString kopya = kopyaYolu(dosya);
    bool vardi = false;
    for (const QString &ek : kopyaEkleri()) {
        if (QFileInfo::exists(kopya + ek) && QFile::remove(kopya + ek))
            vardi = vardi || ek.isEmpty() || ek == u"-journal";
    }
    return vardi;
}

// Whether this user may give a file of its own the group `grup`.
bool grubunda(gid_t grup)
{
    if (grup == ::getegid())
        return true;
    std::vector<gid_t> gruplar(size_t(std::max(::getgroups(0, nullptr), 0)));
    gruplar.resize(size_t(std::max(::getgroups(int(gruplar.size()), gruplar.data()), 0)));
    return std::find(gruplar.begin(), gruplar.end(), grup) != gruplar.end();
}

// Why compaction may not replace `dosya`, or empty when it may. The compacted file takes the
// place of the old one with its owner, group and mode, so a file this user may not write,
// or whose owner or group the new file could not keep, is left as it is.
QString degistirilemez(const QString &dosya)
{
    const QString ad = QDir::toNativeSeparators(dosya);
    if (const QString neden = platform::sys::OutputFiles::refusal(dosya); !neden.isEmpty())
        return QStringLiteral("%1 dosyasına yazılamıyor (%2); bakım dosyayı değiştirmedi. Dosyanın yazma iznini "
                              "sistem yöneticinize verdirip tekrar deneyin.")
            .arg(ad, neden);
    struct stat st {};
    if (::stat(QFile::encodeName(dosya).constData(), &st) != 0)
        return QStringLiteral("%1 dosyasının izinleri okunamadı.").arg(ad);
    if (::geteuid() == 0)
        return QString();
    if (st.st_uid != ::geteuid() || !grubunda(st.st_gid))
        return QStringLiteral("%1 dosyası başka bir kullanıcıya ya da gruba ait; bakım dosyanın sahibini ve "
                              "izinlerini koruyamayacağı için dosyayı değiştirmedi. Bakımı dosyanın sahibi olan "
                              "kullanıcı ya da sistem yöneticisi yapmalıdır.")
            .arg(ad);
    return QString();
}

}  // namespace

TBakimSonucu funcVTBakimi(const QString &dosya, const QString &anahtar)
{
    TBakimSonucu sonuc;
    const QString kopya = kopyaYolu(dosya);
    if (!QFileInfo::exists(dosya)) {
        sonuc.hata = QStringLiteral("%1 dosyası bulunamadı.").arg(QDir::toNativeSeparators(dosya));
        return sonuc;
    }
    if (const QString neden = degistirilemez(dosya); !neden.isEmpty()) {
        sonuc.hata = neden;
        return sonuc;
    }
    // The file is replaced under every connection to it: compaction runs only while no
    // other connection, of this or another instance, has it open, and keeps others out
    // until the compacted file is in place. Its copy is touched only while that holds.
    platform::db::Connection source;
    try {
        platform::db::ConnectionParams params;
        params.provider = platform::db::Provider::SQLite;
        params.filePath = dosya;
        params.password = anahtar;
        params.exclusive = true;
        source.open(params);
        kopyayiKaldir(dosya);
        compactInto(source, kopya, anahtar);
        const QString check = checkCopy(kopya, anahtar);
        QFile::remove(kopya + QStringLiteral("-lock"));
        if (check != u"ok")
            throw std::runtime_error(
                QStringLiteral("Sıkıştırılan kopya denetimden geçemedi: %1").arg(check).toStdString());
        takeModeOf(dosya, kopya);
        if (!replaceFile(kopya, dosya, &sonuc.hata)) {
            QFile::remove(kopya);
            return sonuc;
        }
        sonuc.basarili = true;
    } catch (const std::exception &e) {
        // Without the file's exclusive use the copy may be another compaction's at work.
        if (source.isConnected())
            kopyayiKaldir(dosya);
        sonuc.hata = QString::fromUtf8(e.what());
    }
    return sonuc;
}

bool EskiKopyayiSil(const QString &dosya)
{
    const QString kopya = kopyaYolu(dosya);
    bool var = false;
    for (const QString &ek : kopyaEkleri())
        var = var || QFileInfo::exists(kopya + ek);
    if (!var)
        return false;
    // A copy is stale only when no compaction is at work on it, in this program or another:
    // a compaction holds the file's exclusive use, so the copy goes only while that is ours.
    platform::db::FileLock kullanim;
    if (!kullanim.tryExclusive(dosya))
        return false;
    return kopyayiKaldir(dosya);
}

bool SunucuAdiGecerli(const QString &ad)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.:-]*$"));
    return ad.isEmpty() || pattern.match(ad).hasMatch();
}

bool VeritabaniAdiGecerli(const QString &ad)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    return pattern.match(ad).hasMatch();
}

QString YedekDosyasi(const TYedekAyarlari &ayarlar)
{
    return QDir(ayarlar.klasor).filePath(ayarlar.veritabani + QStringLiteral(".BAK"));
}

TBakimSonucu SunucuYedekle(const TYedekAyarlari &ayarlar, const std::atomic<bool> *iptal)
{
    TBakimSonucu sonuc;
    if (!QDir().mkpath(ayarlar.klasor))
        throw std::runtime_error((QDir::toNativeSeparators(ayarlar.klasor)
                                  + QStringLiteral("  Klasörünü Kendiniz Oluşturunuz."))
                                     .toStdString());
    if (!SunucuAdiGecerli(ayarlar.sunucu) || !VeritabaniAdiGecerli(ayarlar.veritabani)
        || !SunucuAdiGecerli(ayarlar.kullanici)) {
        sonuc.hata = QStringLiteral("Sunucu, kullanıcı veya veritabanı adı geçersiz.");
        return sonuc;
    }

    // The dump holds the whole database with the users' password hashes: it is written for
    // its owner only, beside the old backup, which it replaces only once it is complete.
    const QString hedef = YedekDosyasi(ayarlar);
    platform::sys::OutputFiles files;
    QString error;
    QIODevice *dump = files.open(hedef, &error, platform::sys::OutputFiles::Access::OwnerOnly);
    if (!dump) {
        sonuc.hata = platform::sys::OutputFiles::cannotCreate(hedef, error);
        return sonuc;
    }

    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password")};
    if (!ayarlar.sunucu.isEmpty())
        args << QStringLiteral("--host=") + ayarlar.sunucu;
    if (ayarlar.port > 0)
        args << QStringLiteral("--port=") + QString::number(ayarlar.port);
    if (!ayarlar.kullanici.isEmpty())
        args << QStringLiteral("--username=") + ayarlar.kullanici;
    args << QStringLiteral("--dbname=") + ayarlar.veritabani;

    // The client writes the dump on its standard output, into the file.
    platform::sys::ProcessOptions options;
    options.environment.insert(QStringLiteral("PGPASSWORD"), ayarlar.sifre);
    options.cancel = iptal;
    options.standardOutput = dump;
    const platform::sys::ProcessResult run = platform::sys::runProcess(ayarlar.program, args, options);
    if (!run.ok()) {
        QString message = QString::fromLocal8Bit(run.standardError).trimmed();
        if (run.cancelled)
            message = QStringLiteral("Yedekleme kullanıcı isteğiyle durduruldu; önceki yedek yerinde duruyor.");
        else if (!run.outputError.isEmpty())
            message = platform::sys::OutputFiles::cannotWrite(hedef, run.outputError);
        else if (!run.started)
            message = QStringLiteral("%1 programı çalıştırılamadı.").arg(ayarlar.program);
        else if (message.isEmpty())
            message = QStringLiteral("%1 programı %2 koduyla bitti.")
                          .arg(ayarlar.program)
                          .arg(run.exitCode);
        sonuc.hata = message;
        return sonuc;
    }
    if (!files.commit(&error)) {
        sonuc.hata = platform::sys::OutputFiles::cannotWrite(hedef, error);
        return sonuc;
    }
    sonuc.basarili = true;
    return sonuc;
}
