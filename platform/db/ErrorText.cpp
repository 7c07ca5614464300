/*
 * Turns database failures into DbError values whose message is a fixed Turkish text picked by
 * code, with the database's own text kept as the detail. fileError matches SQLite's extended
 * result code first by exact constraint kind, then by its primary code. For permission, read-only
 * and open faults it looks at the file and its folder on disk to tell which one refuses writing.
 * serverError matches an SQLSTATE against an ordered table and falls back to the lost-link or
 * unexpected message. serverConnectError answers login, missing-database and startup codes itself
 * and passes any other SQLSTATE on to serverError.
 */
#include "platform/db/ErrorText_p.h"

#include "platform/sys/OutputFiles.h"
#include "platform/sys/Paths.h"
#include "platform/sys/SystemNames.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace platform::db {

namespace {

// Paths in messages use the platform's own separators, so on Windows a path shows with
// backslashes.
QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The backup folder in shown form, named by the messages for a file that cannot be opened or is
// damaged, so the user knows where to restore from.
QString backupFolder()
{
    return shown(platform::sys::backupFolder());
}

// Messages both databases give for the same fault of a save.
const QString duplicateKey = QStringLiteral(
    "Kayıt yapılamadı: aynı numarayla başka bir kayıt var; büyük olasılıkla başka bir bilgisayar aynı anda "
    "kayıt yaptı. Bu işlem kaydedilmedi; tekrar deneyin.");
const QString missingValue = QStringLiteral(
    "Kayıt yapılamadı: boş bırakılamayacak bir alan boş. Bu işlem kaydedilmedi; eksik bilgiyi girip tekrar "
    "deneyin.");
const QString linkedRecord = QStringLiteral(
    "İşlem yapılamadı: kayıt, başka kayıtlara bağlı ya da bağlandığı kayıt yok. Hiçbir değişiklik "
    "kaydedilmedi.");
const QString valueOutOfRange = QStringLiteral(
    "Kayıt yapılamadı: bir alanın değeri, alanın alabileceğinden uzun ya da büyük. Bu işlem kaydedilmedi; "
    "değeri kısaltıp tekrar deneyin.");
// Shared by serialization failures and deadlocks in serverError's table: both roll the transaction
// back, so the same advice fits.
const QString conflicted = QStringLiteral(
    "Bu işlem, aynı anda başka bir bilgisayarın yaptığı işlemle çakıştı ve geri alındı; hiçbir değişiklik "
    "kaydedilmedi. Tekrar deneyin.");
const QString outOfMemory = QStringLiteral(
    "Veritabanı işlemi için bellek yetmedi. Hiçbir değişiklik kaydedilmedi; açık pencereleri ya da başka "
    "programları kapatıp tekrar deneyin.");

// A fault the user cannot mend (a statement the database does not know): the database's
// words stay in the message for whoever is called.
QString unexpected(const QString &text)
{
    // The database's text appears twice: inside the message the user reads and again as the
    // error's detail.
    return QStringLiteral("Veritabanı komutu çalıştırılamadı. Sürerse bu iletiyi sistem yöneticinize "
                          "bildirin.\nAyrıntı: %1")
        .arg(text);
}

QString diskFull(const QString &file)
{
    // Used for SQLITE_FULL and for an I/O error whose system error is ENOSPC or EDQUOT; it names
    // the folder so the user knows which disk to free.
    return QStringLiteral("Diskte yer kalmadı: veritabanı dosyası %1 büyüyemiyor. Bu işlem kaydedilmedi.\n"
                          "%2 klasörünün bulunduğu diskte yer açın (gereksiz dosyaları silin ya da başka bir "
                          "diske taşıyın) ve tekrar deneyin.")
        .arg(shown(file), shown(QFileInfo(file).absolutePath()));
}

// Whether `path` refuses writing: its mode, this user's rights or a read-only disk. A file
// nobody may write counts so even for a user whom the system would let write it.
bool refusesWriting(const QString &path)
{
    // When stat fails (for example the path does not exist), the path counts as not refusing, so
    // SQLITE_READONLY then falls to the folder message.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) != 0)
        return false;
    // access() covers this process's rights and a read-only mount. The mode test applies to files
    // only, so a file with mode 0444 refuses while a folder is judged by access() alone.
    return ::access(name.constData(), W_OK) != 0 || (!S_ISDIR(st.st_mode) && (st.st_mode & 0222) == 0);
}

QString readOnlyFile(const QString &file)
{
    return QStringLiteral("Veritabanına yazılamıyor: %1 dosyası salt okunur ya da bu kullanıcının (%2) dosyaya "
                          "yazma izni yok. Bu işlem kaydedilmedi.\nDosyanın yazma iznini sistem yöneticinize "
                          "verdirin ve programı yeniden başlatın.")
        .arg(shown(file), platform::sys::userName());
}

QString readOnlyFolder(const QString &file)
{
    // Chosen for SQLITE_READONLY when the file itself accepts writing or is missing, and for a
    // permission or open fault when the file exists but its folder refuses writing.
    return QStringLiteral("Veritabanına yazılamıyor: veritabanı dosyasının bulunduğu %1 klasörü salt okunur ya da "
                          "bu kullanıcının (%2) klasöre yazma izni yok; kayıt sırasında bu klasörde geçici bir "
                          "dosya açılır. Bu işlem kaydedilmedi.\nKlasörün yazma iznini sistem yöneticinize "
                          "verdirin ve programı yeniden başlatın.")
        .arg(shown(QFileInfo(file).absolutePath()), platform::sys::userName());
}

QString systemReason(int systemError)
{
    // Zero means no system error was recorded. The empty result lets callers drop the parenthesis
    // or put generic words in its place.
    return systemError != 0 ? platform::sys::OutputFiles::reason(systemError) : QString();
}

}  // namespace

QString fileBusyMessage()
{
    // The wait is shown in whole seconds: 5000 ms gives 5. It reads the same constant the writer
    // waits by, so the message follows any change to it.
    return QStringLiteral("Lütfen Dikkat! Veritabanı dosyasına şu anda başka bir bilgisayardan veya pencereden "
                          "kayıt yapılıyor ve %1 saniye beklendiği halde bitmedi. Bu işlem kaydedilmedi; "
                          "birkaç saniye sonra tekrar deneyin. Sürerse diğer bilgisayardaki programı kapatın.")
        .arg(fileBusyTimeoutMs / 1000);
}

// Each branch returns; the first switch catches constraint kinds only by their exact extended
// code, and anything else goes on to the second switch.
DbError fileError(int code, int systemError, const QString &text, const QString &file)
{
    switch (code) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return DbError(duplicateKey, text);
    case SQLITE_CONSTRAINT_NOTNULL:
        return DbError(missingValue, text);
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return DbError(linkedRecord, text);
    case SQLITE_CONSTRAINT_CHECK:
        // The schema's checks are the lengths and ranges of columns.
        return DbError(valueOutOfRange, text);
    default:
        break;
    }
    // The low byte of an extended code is its primary code, so for example SQLITE_IOERR_WRITE
    // lands in the SQLITE_IOERR case and SQLITE_BUSY_SNAPSHOT in SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        // A wrong key and a file that is no database read alike: the key is known only by
        // the file it opens.
        return DbError(QStringLiteral("Veritabanı dosyası açılamadı: %1 bu bilgisayardaki veritabanı şifresiyle "
                                      "açılmıyor ya da bir veritabanı dosyası değil.\nŞifre KORVADEN_DB_PASSWORD "
                                      "ayarından okunur: bu bilgisayardaki ayarın, veritabanını kullanan öteki "
                                      "bilgisayarlardakiyle aynı olduğunu denetleyin. Şifre doğruysa dosya "
                                      "bozulmuştur: programı her bilgisayarda kapatıp dosyayı en son yedekten "
                                      "geri yükleyin (yedek klasörü: %2).")
                           .arg(shown(file), backupFolder()),
                       text);
    case SQLITE_CORRUPT:
        return DbError(QStringLiteral("Veritabanı dosyası bozulmuş: %1.\nProgramı her bilgisayarda kapatın ve "
                                      "dosyayı en son yedekten geri yükleyin (yedek klasörü: %2); yedek yoksa "
                                      "sistem yöneticinize başvurun.")
                           .arg(shown(file), backupFolder()),
                       text);
    case SQLITE_FULL:
        return DbError(diskFull(file), text);
    case SQLITE_READONLY:
        // A file that refuses writing gets the file message; a writable or missing file points at
        // its folder instead.
        return DbError(refusesWriting(file) ? readOnlyFile(file) : readOnlyFolder(file), text);
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: {
        // The file is there but its journal cannot be made beside it.
        if (QFileInfo::exists(file) && refusesWriting(QFileInfo(file).absolutePath()))
            return DbError(readOnlyFolder(file), text);
        // Reached for a missing file or an unwritable file in a writable folder. Without a system
        // reason the parenthesis is left out entirely.
        const QString reason = systemReason(systemError);
        return DbError(QStringLiteral("Veritabanı dosyası açılamadı: %1%2.\nDosyanın yerinde olduğunu ve bu "
                                      "kullanıcının (%3) dosyayı ve %4 klasörünü okuyup yazabildiğini "
                                      "denetleyin.")
                           .arg(shown(file), reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason),
                                platform::sys::userName(), shown(QFileInfo(file).absolutePath())),
                       text);
    }
    case SQLITE_IOERR: {
        // A full disk or a used-up quota gets the disk-full message even though SQLite reported it
        // as an I/O error.
        if (systemError == ENOSPC || systemError == EDQUOT)
            return DbError(diskFull(file), text);
        // With no system reason, generic input/output words stand in its place.
        const QString reason = systemReason(systemError);
        return DbError(QStringLiteral("Veritabanı dosyası okunurken ya da yazılırken disk hatası oluştu: %1 (%2). "
                                      "Bu işlem kaydedilmedi.\nDiski ya da paylaşılan klasörün ağ bağlantısını "
                                      "denetleyip tekrar deneyin; sürerse sistem yöneticinize başvurun.")
                           .arg(shown(file), reason.isEmpty() ? QStringLiteral("giriş/çıkış hatası") : reason),
                       text);
    }
    // Both mean another writer held the file past the busy wait.
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(fileBusyMessage(), text);
    // Constraint kinds the first switch did not name exactly end here with a general rule-breaking
    // message.
    case SQLITE_CONSTRAINT:
        return DbError(QStringLiteral("Kayıt yapılamadı: bir değer veritabanının kurallarına uymuyor. Bu işlem "
                                      "kaydedilmedi."),
                       text);
    // A string or blob too large for SQLite shares the message for a value too long or too big for
    // its column.
    case SQLITE_TOOBIG:
        return DbError(valueOutOfRange, text);
    case SQLITE_NOMEM:
        return DbError(outOfMemory, text);
    default:
        return DbError(unexpected(text), text);
    }
}

// The table is scanned top to bottom and the first match wins, so each exact code must come before
// its class. For example, 22001 and 22003 precede 22, and 53100 to 53300 precede 53.
DbError serverError(const QByteArray &sqlstate, const QString &text)
{
    struct Entry
    {
        const char *state;  // an SQLSTATE, or its class (two characters)
        QString message;
    };
    // Static, so the messages are built once on first use and shared by every later call.
    static const Entry table[] = {
        {"23505", duplicateKey},
        {"23502", missingValue},
        {"23503", linkedRecord},
        {"23514", valueOutOfRange},
        {"22001", valueOutOfRange},
        {"22003", valueOutOfRange},
        {"22", QStringLiteral("Kayıt yapılamadı: bir alanın değeri geçersiz. Bu işlem kaydedilmedi; değeri "
                              "düzeltip tekrar deneyin.")},
        {"40001", conflicted},
        {"40P01", conflicted},
        {"55P03", QStringLiteral("Kayıt, başka bir bilgisayarın süren işlemini bekledi ve sırası zamanında "
                                 "gelmedi. Bu işlem kaydedilmedi; birkaç saniye sonra tekrar deneyin.")},
        {"57014", QStringLiteral("Veritabanı sunucusundaki işlem zaman aşımıyla durduruldu; hiçbir değişiklik "
                                 "kaydedilmedi. Tekrar deneyin; sürerse sistem yöneticinize başvurun.")},
        {"53100", QStringLiteral("Veritabanı sunucusunun diskinde yer kalmadı. Bu işlem kaydedilmedi; sistem "
                                 "yöneticinize başvurun.")},
        {"53200", QStringLiteral("Veritabanı sunucusunun belleği yetmedi. Bu işlem kaydedilmedi; biraz sonra "
                                 "tekrar deneyin, sürerse sistem yöneticinize başvurun.")},
        {"53300", QStringLiteral("Veritabanı sunucusu yeni bağlantı kabul etmiyor: bağlantı sayısı sınırına "
                                 "ulaşıldı. Kullanılmayan bilgisayarlarda programı kapatın ya da sistem "
                                 "yöneticinize başvurun.")},
        {"53", QStringLiteral("Veritabanı sunucusunun kaynakları yetmedi. Bu işlem kaydedilmedi; sistem "
                              "yöneticinize başvurun.")},
        {"42501", QStringLiteral("Veritabanı sunucusundaki kullanıcının bu işlem için yetkisi yok. Hiçbir "
                                 "değişiklik kaydedilmedi; sistem yöneticinize başvurun.")},
        {"25006", QStringLiteral("Veritabanı sunucusu şu anda yalnızca okumaya açık. Bu işlem kaydedilmedi; "
                                 "sistem yöneticinize başvurun.")},
        {"XX", QStringLiteral("Veritabanı sunucusu, verilerinde bir bozulma buldu. Bu işlem kaydedilmedi; "
                              "sistem yöneticinize başvurun (sunucudaki yedekten geri yükleme gerekebilir).")},
    };
    for (const Entry &entry : table) {
        // A two-character entry matches any SQLSTATE it begins, so 22P02 gets the class-22
        // message; longer entries must match the whole code.
        if (sqlstate == entry.state || (qstrlen(entry.state) == 2 && sqlstate.startsWith(entry.state)))
            return DbError(entry.message, text);
    }
    // Class 08 (connection exceptions) and 57P codes mean the link is gone. They are checked after
    // the table, so 57014, a cancelled statement, keeps its own message.
    if (sqlstate.startsWith("08") || sqlstate.startsWith("57P"))
        return serverLostError(text);
    // Any code nowhere matched shows the generic message with the server's text inside it.
    return DbError(unexpected(text), text);
}

// The order of the checks matters: authorization first, then a missing database, then a server
// starting or stopping, then the statement table, and last the case where no server answered at
// all.
DbError serverConnectError(const QByteArray &sqlstate, bool passwordMissing, const QString &text,
                           const ConnectionParams &params)
{
    // An empty host reads as this computer. The port is added only when set, so host db1 with port
    // 5432 shows as "db1, port 5432".
    QString server = params.host.isEmpty() ? QStringLiteral("bu bilgisayar") : params.host;
    if (params.port > 0)
        server += QStringLiteral(", port %1").arg(params.port);
    // Class 28 is an authorization failure. A password the server asked for but none was set gets
    // the same wrong-password message.
    if (passwordMissing || sqlstate.startsWith("28"))
        return DbError(QStringLiteral("Veritabanı sunucusu (%1) girişi kabul etmedi: %2 kullanıcısının şifresi "
                                      "yanlış ya da bu bilgisayarın bağlanma izni yok.\nSunucu şifresi "
                                      "KORVADEN_SERVER_PASSWORD ayarından okunur: ayarı denetleyin ya da sistem "
                                      "yöneticinize başvurun.")
                           .arg(server, params.user),
                       text);
    if (sqlstate == "3D000")
        return DbError(QStringLiteral("Veritabanı sunucusunda (%1) %2 veritabanı bulunamadı. Veritabanının "
                                      "kurulduğunu sistem yöneticinize denetletin.")
                           .arg(server, params.database),
                       text);
    // Cannot-connect-now and admin-shutdown get a try-again message here rather than serverError's
    // lost-link message.
    if (sqlstate == "57P03" || sqlstate == "57P01")
        return DbError(QStringLiteral("Veritabanı sunucusu (%1) şu anda açılıyor ya da kapanıyor. Biraz sonra "
                                      "tekrar deneyin.")
                           .arg(server),
                       text);
    // Any other answer from the server, such as 53300 for too many connections, uses the statement
    // table.
    if (!sqlstate.isEmpty())
        return serverError(sqlstate, text);
    // No server answered: it is not running, the name or the network is wrong, or the
    // computer is off.
    return DbError(QStringLiteral("Veritabanı sunucusuna (%1) ulaşılamadı.\nSunucu bilgisayarının açık, veritabanı "
                                  "sunucusunun çalışır ve ağ bağlantısının sağlam olduğunu denetleyin. Sunucunun "
                                  "adı %2 dosyasından okunur (dosya yoksa bu bilgisayarın adı kullanılır).")
                       .arg(server, shown(platform::sys::serverNameFile())),
                   text);
}

// The message has no cause; the library's text carries it as the detail. serverError also uses it
// for class 08 and 57P codes.
DbError serverLostError(const QString &text)
{
    return DbError(QStringLiteral("Veritabanı sunucusuyla bağlantı koptu."), text);
}

}  // namespace platform::db
