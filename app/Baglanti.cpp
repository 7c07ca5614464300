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

// Whether the database has the index `ad` (its name as our schema writes it).
bool indeksVar(platform::db::Connection &baglanti, const QString &ad)
{
    const bool sunucu = baglanti.provider() == platform::db::Provider::PostgreSQL;
    const QString sorgu = sunucu
        ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = :AD")
        : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = :AD");
    return baglanti.scalar(sorgu, {sunucu ? ad.toLower() : ad}).toInt() > 0;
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

void DBBaglantisi(platform::db::Connection &baglanti, const TProfil &profil, const TBilgisayarAdlari &adlar,
                  const TBeklemeKutusu &bekle)
{
    baglanti.close();
    const QString cumle = BaglantiCumlesi(profil, adlar);
    if (!cumle.isEmpty())
        baglanti.setConnectionString(cumle);
    baglanti.open();
    HesapIndeksleriniKur(baglanti, bekle);
}

QString HesapIndeksi(platform::db::Provider provider)
{
    // The server keeps the columns the key does not order by in the index's leaves only.
    if (provider == platform::db::Provider::PostgreSQL)
        return QStringLiteral("CREATE INDEX IF NOT EXISTS KISI_HAREKET_HESAP ON KISI_HAREKET (KISI_NO, TARIH) "
                              "INCLUDE (ISLEM_NO, TURU, MIKTAR, UCRET, TUTAR, ACIKLAMA)");
    return QStringLiteral("CREATE INDEX IF NOT EXISTS KISI_HAREKET_HESAP ON KISI_HAREKET "
                          "(KISI_NO, TARIH, ISLEM_NO, TURU, MIKTAR, UCRET, TUTAR, ACIKLAMA)");
}

const QStringList &EskiHesapIndeksleri()
{
    static const QStringList adlar{QStringLiteral("KISI_HAREKET_KISI_NO")};
    return adlar;
}

QString HesapIndeksiBasligi()
{
    return QStringLiteral("Veritabanı Hazırlanıyor");
}

QString HesapIndeksiMesaji()
{
    return QStringLiteral("Veritabanı bu sürüme hazırlanıyor: cari hareketlerin dizini oluşturuluyor. "
                          "Bu işlem bir kez yapılır, lütfen bekleyiniz...");
}

void HesapIndeksleriniKur(platform::db::Connection &baglanti, const TBeklemeKutusu &bekle)
{
    // The catalog is asked first: creating an index "if not exists" still locks the movement
    // table on the server, and the connection opens at every login.
    QStringList komutlar;
    try {
        if (!indeksVar(baglanti, QStringLiteral("KISI_HAREKET_HESAP")))
            komutlar << HesapIndeksi(baglanti.provider());
        for (const QString &eski : EskiHesapIndeksleri())
            if (indeksVar(baglanti, eski))
                komutlar << QStringLiteral("DROP INDEX IF EXISTS ") + eski;
    } catch (const platform::db::DbError &) {
        return;
    }
    if (komutlar.isEmpty())
        return;
    // Nothing else uses the connection meanwhile: the caller waits for the work to end.
    const auto kur = [&] {
        try {
            // Building the index reads every movement: it may take longer than a save may wait.
            platform::db::LongerWait uzun(baglanti);
            for (const QString &komut : komutlar)
                baglanti.execute(komut);
        } catch (const platform::db::DbError &) {
        }
    };
    if (bekle)
        bekle(HesapIndeksiBasligi(), HesapIndeksiMesaji(), kur);
    else
        kur();
}
