#pragma once
// The work of the master-data screens (accounts, products, vehicles, bakeries) apart from
// their widgets: the coded-value lists, the installation's own rows (the cash till and the
// own bakery) created on an empty table, the delete refusals, the product checks and the
// read-only editing discipline after a navigator action. Every statement runs on the
// caller's scratch query with bound parameters.
#include "app/Profil.h"

#include <QString>
#include <QStringList>

namespace platform::db
{
class DataSet;
class Query;
} // namespace platform::db

// Coded values, in list order.
QStringList SosyalGuvenlikKurumlari(); // SG_KURULUSU
QStringList Bankalar(); // BANKA_ADI (a free entry is also accepted)
QStringList UcretBirimleri(); // UCRET_BIRIMI
QStringList UrunBirimleri(); // URUN.BIRIMI
QStringList UrunTuruBasliklari(); // captions of URUN.TURU: produced and sold, raw material
QStringList UrunTuruDegerleri(); // stored values in the same order: "Cikti", "Girdi"

// The cash till's kind and the own bakery's person in charge.
QString KasaTipi();
QString KendiFirinYetkilisi();

// When KISI has no row (checked on `qryDegisken`), appends and posts the cash-till row
// (key from the next key, hence 1) on the open account table `tbl`. Returns true when it
// made the row. A failed post cancels the new row and throws.
bool KasaHesabiniOlustur(platform::db::Query &qryDegisken, platform::db::Query &sqlTemp,
    platform::db::DataSet &tbl, const TProfil &profil);
// The same for FIRIN and the own-bakery row.
bool KendiFiriniOlustur(platform::db::Query &qryDegisken, platform::db::Query &sqlTemp,
    platform::db::DataSet &tbl, const TProfil &profil);

enum class TSilmeKarari {
    Silinebilir,
    KendiSatiri, // the installation's own row: refused without a message
    HareketVar, // movements refer to it: refused with the message below
};

// Whether the current account of `tbl` may be deleted: never the cash till (key 1) or a
// row titled with the firm title; never an account that account or product movements name.
TSilmeKarari KisiSilmeKarari(
    platform::db::Query &sqlTemp, const platform::db::DataSet &tbl, const TProfil &profil);
// The warning shown for an account with movements (title, text; flag 48).
QString KisiSilinemezBasligi();
QString KisiSilinemezMetni();

// Whether the current bakery of `tbl` may be deleted: never key 1 or the firm's name.
TSilmeKarari FirinSilmeKarari(const platform::db::DataSet &tbl, const TProfil &profil);

// Whether any product movement names product `urunKodu`.
bool UrunHareketGordu(platform::db::Query &sqlTemp, int urunKodu);
// "Listelenen Toplam Ürün Sayısı =  " + count.
QString UrunKayitSayisiMetni(int sayi);
// True when the row being posted has no special price (the post is then refused).
bool OzelFiyatEksik(const platform::db::DataSet &tbl);

// When the account being inserted or edited has an empty title, sets it to `tipBasligi`.
// Returns true when it set it.
bool UnvanBossaDoldur(platform::db::DataSet &tbl, const QString &tipBasligi);

// The read-only switch of a screen's table ("Kapat" or "Ac"), shown on its bound controls.
void AlanlariKapatAc(platform::db::DataSet &tbl, const QString &mod);

// After a navigator action: insert and edit make the fields writable, any other action
// read-only; after insert the new row's key column `kolon` takes the next key of `tablo`.
enum class TNavigatorIslemi { Diger, Ekle, Duzenle };
void NavigatorSonrasi(TNavigatorIslemi islem, platform::db::DataSet &tbl, platform::db::Query &sqlTemp,
    const QString &tablo, const QString &kolon);
