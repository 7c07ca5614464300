// Creates the embedded database when it is missing: the tables of the schema script given
// as the only argument, the file keyed with the database password setting, and the
// administrator "yonetici" with a yescrypt hash of the default administrator password and
// every permission. Secrets come from the settings (environment), never from arguments,
// and are never printed. The file appears complete or not at all.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <crypt.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

QString yescryptHash(const QString &password)
{
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt))
        throw platform::db::DbError(QStringLiteral("Parola özeti için tuz üretilemedi."));
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *hash = crypt_r(password.toUtf8().constData(), salt, data.get());
    if (!hash || hash[0] == '*')
        throw platform::db::DbError(QStringLiteral("Parola özeti hesaplanamadı."));
    return QString::fromLatin1(hash);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        say(QStringLiteral("Kullanım: korvaden-create-database db/sqlite.sql"));
        return 2;
    }
    const QString target = platform::sys::databaseFile();
    if (QFileInfo::exists(target)) {
        say(QStringLiteral("Veritabanı zaten var: %1").arg(target));
        return 0;
    }
    QFile scriptFile(QString::fromLocal8Bit(argv[1]));
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("Şema dosyası okunamadı: %1").arg(scriptFile.fileName()));
        return 1;
    }
    const QString script = QString::fromUtf8(scriptFile.readAll());
    if (!QDir().mkpath(platform::sys::dataFolder())) {
        say(QStringLiteral("Klasör oluşturulamadı: %1").arg(platform::sys::dataFolder()));
        return 1;
    }
    const QString temporary = target + QStringLiteral(".yeni-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        platform::db::ConnectionParams params;
        params.provider = platform::db::Provider::SQLite;
        params.filePath = temporary;
        params.password = platform::sys::databasePassword();
        params.create = true;
        platform::db::Connection connection;
        connection.open(params);
        platform::db::Transaction transaction(connection);
        connection.executeScript(script);
        connection.execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI, SIFRE, YETKI) "
                                          "VALUES (1, :KUL_ADI, :SIFRE, :YETKI)"),
                           {QStringLiteral("yonetici"), yescryptHash(platform::sys::defaultAdminPassword()),
                            QString(50, u'1')});
        transaction.commit();
        connection.close();
    } catch (const platform::db::DbError &e) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-lock"));
        say(QStringLiteral("Veritabanı oluşturulamadı: %1").arg(e.message()));
        return 1;
    }
    // The new file's lock file goes; the database's own is made when it is first opened.
    QFile::remove(temporary + QStringLiteral("-lock"));
    if (!QFile::rename(temporary, target)) {
        QFile::remove(temporary);
        say(QStringLiteral("Veritabanı yerine konamadı: %1").arg(target));
        return 1;
    }
    say(QStringLiteral("Veritabanı oluşturuldu: %1").arg(target));
    return 0;
}
