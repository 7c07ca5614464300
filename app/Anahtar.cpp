#include "app/Anahtar.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

namespace {

struct AnahtarKaynagi
{
    const char *tablo;
    const char *kolon;
};

// Table and column names reach the statement only from this list.
constexpr AnahtarKaynagi anahtarKaynaklari[] = {
    {"KISI", "KISI_NO"},   {"KISI_HAREKET", "ISLEM_NO"}, {"URUN", "URUN_KODU"}, {"URUN_HAREKET", "ISLEM_NO"},
    {"ARABA", "ARAC_NO"},  {"FIRIN", "FIRIN_NO"},        {"YETKI", "ISLEM_NO"},
};

}  // namespace

int PKeySonNoyuGetir(platform::db::Query &sqlTemp, const QString &tablo, const QString &kolon)
{
    const AnahtarKaynagi *kaynak = nullptr;
    for (const AnahtarKaynagi &k : anahtarKaynaklari) {
        if (tablo == QLatin1String(k.tablo) && kolon == QLatin1String(k.kolon))
            kaynak = &k;
    }
    if (!kaynak)
        throw platform::db::DbError(QStringLiteral("Anahtar kaynağı tanınmıyor: %1.%2").arg(tablo, kolon));
    sqlTemp.close();
    sqlTemp.setSql(QStringLiteral("SELECT MAX(") + QLatin1String(kaynak->kolon) + QStringLiteral(")+1 AS SIRADAKI\rFROM ")
                   + QLatin1String(kaynak->tablo));
    sqlTemp.open();
    const platform::db::Field &siradaki = sqlTemp.fieldByName(QStringLiteral("SIRADAKI"));
    if (siradaki.isNull())
        return 1;
    const int n = siradaki.asInteger();
    return n > 0 ? n : 1;
}

void KolonKapatAc(platform::db::DataSet &dataSet, const QString &mod)
{
    bool salt;
    if (mod == u"Kapat")
        salt = true;
    else if (mod == u"Ac")
        salt = false;
    else
        return;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        dataSet.field(i)->setReadOnly(salt);
}

void IslemiOnayla(platform::db::Transaction &islem, platform::db::Query &sqlTemp, const QString &sayim,
                  const QVariantList &degerler, int beklenen, const QString &olmadi, const QString &bilinmiyor)
{
    namespace pdb = platform::db;
    try {
        islem.commit();
        return;
    } catch (const pdb::OutcomeUnknown &) {
    }
    int sayi = -1;
    try {
        sqlTemp.close();
        sqlTemp.setSql(sayim);
        for (int i = 0; i < degerler.size(); ++i)
            sqlTemp.parameters()[i].setValue(degerler.at(i));
        sqlTemp.open();
        sayi = sqlTemp.field(0)->asInteger();
        sqlTemp.close();
    } catch (const pdb::DbError &) {
        throw pdb::OutcomeUnknown(bilinmiyor);
    }
    if (sayi != beklenen)
        throw pdb::DbError(olmadi);
}
