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

// Table and column names reach the statement only from this list; a source's place in it
// names its key lock.
constexpr AnahtarKaynagi anahtarKaynaklari[] = {
    {"KISI", "KISI_NO"},   {"KISI_HAREKET", "ISLEM_NO"}, {"URUN", "URUN_KODU"}, {"URUN_HAREKET", "ISLEM_NO"},
    {"ARABA", "ARAC_NO"},  {"FIRIN", "FIRIN_NO"},        {"YETKI", "ISLEM_NO"},
};

// The program's class of key locks on the server ("KORV"), beside which each key source has
// its own lock.
constexpr int anahtarKilitleri = 0x4B4F5256;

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
    const platform::db::Connection &baglanti = sqlTemp.connection();
    if (baglanti.provider() == platform::db::Provider::PostgreSQL && baglanti.inTransaction()) {
        // Another save holding the lock is waited for; the MAX below is a statement of its
        // own, so it sees the row that save stored under the lock.
        sqlTemp.close();
        sqlTemp.setSql(QStringLiteral("SELECT pg_advisory_xact_lock(:SINIF, :KAYNAK)"));
        sqlTemp.parameters()[0].setAsInteger(anahtarKilitleri);
        sqlTemp.parameters()[1].setAsInteger(int(kaynak - anahtarKaynaklari));
        sqlTemp.open();
    }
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

bool IslemKaydedildi(platform::db::Query &sqlTemp, const platform::db::TransactionMark &islem)
{
    sqlTemp.close();
    return sqlTemp.connection().transactionOutcome(islem) == platform::db::TransactionOutcome::Committed;
}
