#include "app/Giris.h"

#include "app/Sifre.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/TurkishCase.h"

namespace {

// User names compare without regard to case, by the Turkish rules ("Yonetici" is
// "yonetici", "IŞIK" is "ışık" but not "işik"). Neither database folds Turkish case in SQL,
// so the few rows of YETKI are compared here.
bool ayniKullanici(const QString &a, const QString &b)
{
    return platform::text::turkishUpper(a) == platform::text::turkishUpper(b);
}

}  // namespace

TGirisSonucu KullaniciGirisi(platform::db::Query &sqlTemp, const QString &kullanici,
                             const QString &sifre)
{
    TGirisSonucu sonuc;
    sqlTemp.close();
    sqlTemp.clearSql();
    sqlTemp.addSql(QStringLiteral("SELECT ISLEM_NO, KUL_ADI, SIFRE, YETKI FROM YETKI"));
    sqlTemp.addSql(QStringLiteral("ORDER BY ISLEM_NO"));
    sqlTemp.open();
    bool ozetHesaplandi = false;
    for (sqlTemp.first(); !sqlTemp.eof(); sqlTemp.next()) {
        if (!ayniKullanici(sqlTemp.fieldByName(QStringLiteral("KUL_ADI")).asString(), kullanici))
            continue;
        const QString kayit = sqlTemp.fieldByName(QStringLiteral("SIFRE")).asString();
        ozetHesaplandi = ozetHesaplandi || SifreOzetiMi(kayit);
        const TSifreKontrol kontrol = SifreKontrol(sifre, kayit);
        if (kontrol == TSifreKontrol::Yanlis)
            continue;
        sonuc.basarili = true;
        sonuc.kullaniciAdi = sqlTemp.fieldByName(QStringLiteral("KUL_ADI")).asString();
        sonuc.yetki = sqlTemp.fieldByName(QStringLiteral("YETKI")).asString();
        if (kontrol == TSifreKontrol::DogruAmaAcik) {
            const int islemNo = sqlTemp.fieldByName(QStringLiteral("ISLEM_NO")).asInteger();
            sqlTemp.connection().execute(
                QStringLiteral("UPDATE YETKI SET SIFRE = :SIFRE WHERE ISLEM_NO = :ISLEM_NO"),
                {SifreOzeti(sifre), islemNo});
        }
        break;
    }
    // An unknown name costs a hash too, so the time of the answer does not tell it.
    if (!ozetHesaplandi)
        SifreKontrolSuresi(sifre);
    sqlTemp.close();
    return sonuc;
}

bool KullaniciAdiBaskasinda(platform::db::Query &qry, const QString &ad, int islemNo)
{
    qry.close();
    qry.clearSql();
    qry.addSql(QStringLiteral("SELECT KUL_ADI FROM YETKI"));
    qry.addSql(QStringLiteral("WHERE ISLEM_NO <> :ISLEM_NO"));
    qry.paramByName(QStringLiteral("ISLEM_NO")).setAsInteger(islemNo);
    qry.open();
    bool var = false;
    for (qry.first(); !qry.eof() && !var; qry.next())
        var = ayniKullanici(qry.fieldByName(QStringLiteral("KUL_ADI")).asString(), ad);
    qry.close();
    return var;
}
