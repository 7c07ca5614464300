#pragma once
// The work of the daily account movements screen apart from its widgets: the seven
// operation kinds, the account and product look-ups, saving one movement (the account
// movement, its cash-till mirror row and its product line, in one transaction), deleting a
// movement with its product line, and the balances of one account. Every statement runs on
// the caller's scratch query with bound parameters; dates are bound as dates; amounts are Ytl.
#include "platform/db/DbError.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace platform::db {
class DataSet;
class Query;
}

// Operation kinds, in the order of the screen's list.
enum TCariIslemTipi : int {
    itUrunSatisi = 0,        // sale to a customer (Borç), product line "Cikti"
    itMusteriOdemesi = 1,    // customer pays (Alacak), till "Borç"
    itPersoneleOdeme = 2,    // payment or advance to personnel (Borç), till "Alacak"
    itPersonelHakedisi = 3,  // wages earned by personnel (Alacak)
    itToptanciyaOdeme = 4,   // payment to a wholesaler (Borç), till "Alacak"
    itToptancidanAlis = 5,   // purchase from a wholesaler (Alacak), product line "Girdi"
    itUretimMalzemesi = 6,   // material used in production: account 1, product line "Cikti"
};
constexpr int CariIslemTipiSayisi = 7;
// The cash till's account.
constexpr int KasaKisiNo = 1;

// Captions of the seven kinds as the screen lists them.
QStringList CariIslemTipleri();
// "Borç" or "Alacak" of the account movement; empty for production materials and for none.
QString CariHareketTuru(int islemTipi);
// Whether the kind writes a product line, and that line's TURU ("Cikti" / "Girdi").
bool UrunluIslem(int islemTipi);
QString UrunHareketTuru(int islemTipi);
// "Borç" or "Alacak" of the till's mirror row; empty for kinds without one.
QString KasaHareketTuru(int islemTipi);
// The account-kind item the search window is preset to (-1: none).
int AramaKisiTipi(int islemTipi);

// One product of the product list (kept with its key; the list shows the name).
struct TUrunSecenegi
{
    int urunKodu = 0;
    QString urunAdi;
};
// The products offered for the kind: "Cikti" products by code for sales, "Girdi" products by
// name for purchases and production materials; none for the other kinds.
QList<TUrunSecenegi> UrunListesi(platform::db::Query &qryDegisken, int islemTipi);

// A product's unit and four prices (list, counter, dealer, special).
struct TUrunBilgisi
{
    bool bulundu = false;
    int urunKodu = 0;
    QString urunAdi;
    QString birimi;
    std::array<double, 4> fiyatlar{};
};
TUrunBilgisi UrunBilgisi(platform::db::Query &qryTemp, int urunKodu);

// The account fields the screen shows, as texts.
struct TCariHesapBilgisi
{
    int kisiNo = 0;
    QString unvani, adi, soyadi, babaAdi, dogTarihi, tcKimlikNo, vergiDairesi, vergiNo;
    QString birimUcreti;  // BIRIM_UCRETI rounded to kuruş, general number format
    QString ucretBirimi;
};
// From the current record of a data set with the KISI columns (the search window's).
TCariHesapBilgisi CariHesapBilgisiOku(const platform::db::DataSet &kisi);
// Account `kisiNo` read from KISI; nothing when there is no such account.
std::optional<TCariHesapBilgisi> CariHesapBilgisiGetir(platform::db::Query &qryTemp, int kisiNo);

// Plates of the vehicles, in order.
QStringList PlakaListesi(platform::db::Query &qryDegisken);
// The delivery-note numbers in use on product lines.
QStringList KullanilanIrsaliyeNolari(platform::db::Query &qryDegisken);

// One movement as entered.
struct TCariIslemGirdisi
{
    int islemTipi = -1;
    QDate tarih;
    TCariHesapBilgisi hesap;
    QString miktarMetni;    // the quantity field's text (whole units)
    double miktar = 0;
    double birimFiyat = 0;
    double tutar = 0;
    QString aciklama;
    int urunKodu = 0;
    QString irsaliyeNo;     // empty: none (stored as null)
    QString plakaNo;        // empty: none (stored as null)
};

// What a save wrote: the keys of the account movement, the mirror row and the product line
// (0 for rows not written), and, when its COMMIT lost the server connection, the mark of its
// transaction.
struct TCariKayitSonucu
{
    int islemNo = 0;
    int kasaIslemNo = 0;
    int urunIslemNo = 0;
    platform::db::TransactionMark islem;
};

// Whether the entry is complete enough to save: a kind, the account's title, first name and
// surname, an amount above 0, and a delivery-note number that is either empty or complete.
bool CariGirdiTamam(const TCariIslemGirdisi &girdi);
// The "missing data" box.
QString EksikBilgiBasligi();
QString EksikBilgiMetni();

// A save whose COMMIT lost the server connection: it may or may not be stored. Carries the
// keys the save wrote and its transaction's mark, so that CariIslemKayitli can ask for it.
class TBelirsizKayit : public platform::db::OutcomeUnknown
{
public:
    TBelirsizKayit(const QString &mesaj, const TCariKayitSonucu &kayit)
        : OutcomeUnknown(mesaj)
        , sonuc(kayit)
    {
    }
    TCariKayitSonucu sonuc;
};

// Writes the movement, its till mirror row (kinds 1, 2, 4) and its product line (kinds 0, 5,
// 6) in one transaction on `sqlTemp`'s connection: all of them or none. A quantity that is
// no whole number throws ConvertError and a failed statement DbError, in both cases before
// anything stays written. A COMMIT that loses the server connection throws TBelirsizKayit:
// nothing is sent again. The entry must be complete (CariGirdiTamam).
TCariKayitSonucu CariIslemKaydet(platform::db::Query &sqlTemp, const TCariIslemGirdisi &girdi);

// Whether the save `kayit`, whose COMMIT lost the server connection, is stored: the server's
// record of its transaction says (it stored all its rows or none). A movement of another
// workstation under the same key, account, day and amount is not this save. Throws DbError
// while the database cannot be asked.
bool CariIslemKayitli(platform::db::Query &sqlTemp, const TCariKayitSonucu &kayit);
// What the clerk is told after a save whose outcome was unknown: stored, not stored, or
// still unknown (the server cannot be asked yet).
enum class TKayitSonu { Kaydedildi, Kaydedilmedi, Bilinmiyor };
// Asks `kayitli` whether the save is stored; Bilinmiyor while the database cannot be asked.
TKayitSonu BelirsizKaydaBak(const std::function<bool()> &kayitli);
QString BelirsizKayitBasligi();
QString BelirsizKayitMetni(TKayitSonu sonu);
// Asked (with BelirsizKayitBasligi) before an entry whose save is still unknown is let go.
QString BelirsizKayittanVazgecmeSorusu();

// The till's mirror-row description for kinds 1, 2 and 4, cut to 50 characters.
QString KasaAciklamasi(int islemTipi, double tutar, const TCariHesapBilgisi &hesap);

// Deletes account movement `islemNo`, the product lines that belong to it and, for a
// payment, its mirror row on the till, in one transaction. When the COMMIT loses the server
// connection, the server is asked for that transaction: stored, the delete stands; rolled
// back, DbError says it was not deleted; the server unreachable, OutcomeUnknown.
void CariHareketSil(platform::db::Query &sqlTemp, int islemNo);
QString SilmeSorusuBasligi();
QString SilmeSorusuMetni();

// Balances of one account: credit and debit (each sum rounded to kuruş) and the remainder,
// credit − debit, or for the till debit − credit. With `sonTarih` only movements up to and
// including that day count.
struct TCariBakiye
{
    bool kasa = false;
    double alacak = 0;
    double borc = 0;
    double kalan = 0;
};
TCariBakiye ToplamCariBakiyeHesapla(platform::db::Query &sqlTemp, int kisiNo, std::optional<QDate> sonTarih);
// The statement the balance runs: parameters KISI_NO and, when `tarihli`, BASTAR.
QString CariBakiyeSorgusu(bool tarihli);

// Captions beside the three balance fields (credit, debit, remainder), and those of the
// account statement report.
std::array<QString, 3> BakiyeEtiketleri(bool kasa);
std::array<QString, 3> RaporBakiyeEtiketleri(bool kasa);
