#include "app/Baglanti.h"

#include "platform/db/DbError.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/sys/SystemNames.h"

#include <QFile>

namespace {

// A connection-string value, quoted when it holds a character that would end or open a
// field; a double quote inside is doubled.
QString deger(const QString &value)
{
    const bool plain = !value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'')
                       && !value.contains(u'=') && value.trimmed() == value;
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString sunucuAdiOku(const QString &fallback)
{
    QFile file(platform::sys::serverNameFile());
    if (!file.exists())
        return fallback;
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    // Only the first line counts; it may carry a byte-order mark and a CR.
    QByteArray line = file.readLine(4096);
    if (line.startsWith("\xEF\xBB\xBF"))
        line.remove(0, 3);
    return QString::fromUtf8(line).trimmed();
}

}  // namespace

TBilgisayarAdlari BilgisayarAdiniBul()
{
    TBilgisayarAdlari adlar;
    adlar.BilgisayarAdi = platform::sys::computerName();
    adlar.KullaniciAdi = platform::sys::userName();
    adlar.SunucuAdi = sunucuAdiOku(adlar.BilgisayarAdi);
    return adlar;
}

QString BaglantiCumlesi(const TProfil &profil, const TBilgisayarAdlari &adlar)
{
    if (profil.VeritabaniTuru == u"SQLSERVER")
        return QStringLiteral("Provider=SQLOLEDB.1;Password=") + deger(platform::sys::serverPassword())
               + QStringLiteral(";Persist Security Info=False;User ID=SA;Initial Catalog=") + deger(profil.VeritabaniAdi)
               + QStringLiteral(";Workstation ID=") + deger(adlar.BilgisayarAdi) + QStringLiteral(";Data Source=")
               + deger(adlar.SunucuAdi);
    if (profil.VeritabaniTuru == u"MSACCESS") {
        QString password = platform::sys::databasePassword();
        password.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\KORVADEN\\DATA\\KORVADEN.MDB;"
                              "Mode=ReadWrite;Persist Security Info=False;Jet OLEDB:Database Password=\"")
               + password + u'"';
    }
    return {};
}

platform::db::ConnectionParams SunucuBaglantiBilgisi(const TProfil &profil, const TBilgisayarAdlari &adlar)
{
    TProfil sunucu = profil;
    sunucu.VeritabaniTuru = QStringLiteral("SQLSERVER");
    return platform::db::parseConnectionString(BaglantiCumlesi(sunucu, adlar));
}

void DBBaglantisi(platform::db::Connection &baglanti, const TProfil &profil, const TBilgisayarAdlari &adlar)
{
    baglanti.close();
    const QString cumle = BaglantiCumlesi(profil, adlar);
    if (!cumle.isEmpty())
        baglanti.setConnectionString(cumle);
    baglanti.open();
    HesapIndeksleriniKur(baglanti);
}

const QStringList &HesapIndeksleri()
{
    static const QStringList komutlar{
        QStringLiteral("CREATE INDEX IF NOT EXISTS KISI_HAREKET_KISI_NO ON KISI_HAREKET (KISI_NO, TARIH)")};
    return komutlar;
}

void HesapIndeksleriniKur(platform::db::Connection &baglanti)
{
    // The catalog is asked for the account index first: creating it "if not exists" still
    // locks the movement table on the server, and the connection opens at every login.
    const QString varMi = baglanti.provider() == platform::db::Provider::PostgreSQL
        ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'kisi_hareket_kisi_no'")
        : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'KISI_HAREKET_KISI_NO'");
    // The indexes only make reading faster: a database that refuses them (a server login
    // without the right to create them) is used as it is.
    try {
        if (baglanti.scalar(varMi).toInt() > 0)
            return;
        for (const QString &komut : HesapIndeksleri())
            baglanti.execute(komut);
    } catch (const platform::db::DbError &) {
    }
}
