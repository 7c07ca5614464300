#include "app/Giris.h"

#include "app/Sifre.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

TGirisSonucu KullaniciGirisi(platform::db::Query &sqlTemp, const QString &kullanici,
                             const QString &sifre)
{
    TGirisSonucu sonuc;
    sqlTemp.close();
    sqlTemp.clearSql();
    sqlTemp.addSql(QStringLiteral("SELECT ISLEM_NO, KUL_ADI, SIFRE, YETKI FROM YETKI"));
    sqlTemp.addSql(QStringLiteral("WHERE KUL_ADI = :KUL_ADI ORDER BY ISLEM_NO"));
    sqlTemp.paramByName(QStringLiteral("KUL_ADI")).setAsString(kullanici);
    sqlTemp.open();
    bool ozetHesaplandi = false;
    for (sqlTemp.first(); !sqlTemp.eof(); sqlTemp.next()) {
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
    qry.addSql(QStringLiteral("SELECT COUNT(*) AS ADET FROM YETKI"));
    qry.addSql(QStringLiteral("WHERE KUL_ADI = :KUL_ADI AND ISLEM_NO <> :ISLEM_NO"));
    qry.paramByName(QStringLiteral("KUL_ADI")).setAsString(ad);
    qry.paramByName(QStringLiteral("ISLEM_NO")).setAsInteger(islemNo);
    qry.open();
    const bool var = qry.fieldByName(QStringLiteral("ADET")).asInteger() > 0;
    qry.close();
    return var;
}
