#pragma once
// The work of the stock screen apart from its widgets: the two stock kinds, the products of
// a kind, pricing a quantity, the product-movement list with its totals, saving one stock
// line and its optional account movement, deleting one stock line, a product's remaining
// stock and the list of accounts that received a product. Every statement runs on the
// caller's query with bound parameters; dates are bound as dates; amounts are Ytl.
#include "app/CariIslemKayit.h"
#include "platform/db/DataSetModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::db {
class DataSet;
class Query;
}

// The two kinds of the kind group, in order.
enum TStokTuru : int {
    stCikti = 0,  // products made and sold
    stGirdi = 1,  // raw materials and supplies
};
QStringList StokTurleri();
// "Cikti" or "Girdi".
QString StokTuruKodu(int stokTuru);
// The product list's first entry.
QString TumuUrunler();

// The products of a kind by name, with their unit, four prices and VAT rate.
struct TStokUrunu
{
    TUrunBilgisi urun;
    int kdvOrani = 0;
};
QList<TStokUrunu> StokUrunListesi(platform::db::Query &qry, int stokTuru);

// Price entries "1.Fiyat" .. "4.Fiyat" (list, counter, dealer, special price).
QStringList StokFiyatSecenekleri();
// The chosen price rounded to kuruş, and the quantity priced with it.
double StokBirimFiyati(const TUrunBilgisi &urun, int fiyatIndeksi);
double StokTutari(double miktar, double birimFiyat);
// "Tutarı :  " + the amount in 12 characters with thousands points and two decimals + " Ytl".
QString StokTutarMetni(double tutar);
QString StokSifirTutarMetni();

// The list of product movements of the kind (and of one product when `urunKodu` > 0)
// between two days, newest first, on `qry` (QryStokDurumu); its grid columns by position.
void StokDurumuListele(platform::db::Query &qry, int stokTuru, int urunKodu, const QDate &bas, const QDate &bit);
QList<platform::db::DataSetModel::Column> StokDurumuKolonlari();

// Totals of the listed rows, each sum rounded to kuruş, and the three labels' texts.
struct TStokToplamlari
{
    double miktar = 0;
    double tutar = 0;
    int kayitSayisi = 0;
};
TStokToplamlari StokToplamlari(platform::db::DataSet &liste);
QString ToplamMiktarMetni(double miktar);
QString ToplamTutarMetni(double tutar);
QString ListelenenMetni(int kayitSayisi);

// In mode "Kayit" the operation date stays inside the working year.
QDate CalismaYilinaCek(const QDate &tarih, int calismaYili);

// One stock line as entered.
struct TStokGirdisi
{
    int stokTuru = stCikti;
    QDate tarih;
    int kisiNo = 0;          // 0: no account
    int urunKodu = 0;
    double birimFiyat = 0;   // P, already rounded to kuruş
    int miktar = 0;
    double tutar = 0;        // A, already rounded to kuruş
};

// Why a stock line cannot be saved; empty title when it can.
struct TStokEksik
{
    QString baslik;
    QString metin;
    bool urun = false;  // true: focus to the product list, else to the quantity
};
TStokEksik StokGirdisiEksik(int urunKodu, const QString &miktarMetni);

// The account movement a stock line books on its account: a debit ("Borç") or a credit.
struct TStokCariHareketi
{
    bool borc = true;
    QString aciklama;
};

// A stock save whose COMMIT lost the server connection and whose outcome stays unknown (the
// server out of reach): carries the line's key and its transaction's mark (transaction()), so
// that StokHareketiKayitli can ask for it.
class TBelirsizStokKaydi : public platform::db::OutcomeUnknown
{
public:
    TBelirsizStokKaydi(const platform::db::OutcomeUnknown &belirsiz, int islemNo)
        : OutcomeUnknown(belirsiz)
        , islemNo(islemNo)
    {
    }
    int islemNo;
};

// Writes the product line (delivery note and invoice "Yok") and, when `cari` is given, the
// account movement it books, in one transaction: the line's KH_ISLEM_NO holds that
// movement's key (0 without one). Returns the line's key. Throws DbError; nothing stays
// written then. A COMMIT that loses the server connection is never sent again: the server is
// asked for that transaction; stored, the save stands; rolled back, DbError says it was not
// saved; the server unreachable, TBelirsizStokKaydi says the outcome is not known. Deleting
// a line does the same (with OutcomeUnknown).
int StokHareketiKaydet(platform::db::Query &sqlTemp, const TStokGirdisi &girdi,
                       const std::optional<TStokCariHareketi> &cari = std::nullopt);
// Whether the save whose transaction is `islem` (TBelirsizStokKaydi::transaction()) is stored
// (its line and the account movement it booked: the two are one change), as the server's
// record of that transaction says; a line of another workstation under the same key is not
// this save. Throws DbError while the database cannot be asked.
bool StokHareketiKayitli(platform::db::Query &sqlTemp, const platform::db::TransactionMark &islem);

// The question asked before a save when an account is chosen: "yes" books a debit, "no" a
// credit, "cancel" the product line alone.
QString CariHesapSorusuBasligi();
QString CariHesapSorusuMetni(const QString &hesapMetni);
// quantity + " " + unit + " " + product + " Verildi.(" + amount + " Ytl)", cut to 50.
QString StokCariAciklamasi(int miktar, const QString &birimi, const QString &urunAdi, double tutar);
QString CariHareketBilgiBasligi();
QString CariHareketBilgiMetni();

// The account text shown after a pick (title, first name, surname, identity number,
// father's name, birth date).
QString StokHesapMetni(const TCariHesapBilgisi &hesap);

// Deleting one stock line: lines that belong to an account movement (KH_ISLEM_NO set) stay;
// they are deleted with their movement on the movement screen.
enum class TStokSilmeSonucu { Silindi, CariHareketiVar, Yok };
TStokSilmeSonucu StokSatiriSil(platform::db::Query &sqlTemp, int islemNo);
QString StokSilmeSorusuBasligi();
QString StokSilmeSorusuMetni();
QString CariHareketiVarBasligi();
QString CariHareketiVarMetni();

// Total in and out of one product between two days.
struct TKalanStok
{
    double giris = 0;
    double cikis = 0;
};
TKalanStok KalanStokHesapla(platform::db::Query &sqlTemp, int urunKodu, const QDate &bas, const QDate &bit);
QString KalanStokBasligi();
QString KalanStokMetni(const QString &urunAdi, const QString &birimi, const TKalanStok &stok);

// The accounts that received product `urunKodu` between two days, newest first, on `qry`
// (QryUrunVerKisiler); ADSOYAD is title - first name surname.
void UrunVerKisilerListele(platform::db::Query &qry, int urunKodu, const QDate &bas, const QDate &bit);

// Report headings.
QString StokRaporuBasligi(const QString &urunListesiMetni);
QString UrunVerKisiBasligi(const QString &urunAdi);

// Texts of the screen.
QString SagTiklayinizBasligi();
QString SagTiklayinizMetni();
