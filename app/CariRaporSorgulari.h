#pragma once
// The work of the daily reports window apart from its widgets: the eleven report choices,
// which layout and title each one prints with, the letterhead lines, and the statement each
// one runs. Every value the user chose (dates, account, debit/credit filter, kind, plate)
// is bound as a parameter, never written into the statement; dates are bound as dates.
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace platform::db
{
class Query;
}
struct TProfil;

// Report choices, in the order of the window's report group.
enum TCariRaporSecimi : int {
    crCariHesapEkstresi = 0,
    crCariIslemHareketleri = 1,
    crIrsaliyesiYok = 2,
    crIrsaliyesiVar = 3,
    crFaturasiYok = 4,
    crFaturasiVar = 5,
    crKasayaGiren = 6,
    crKasadanCikan = 7,
    crUretimMalzemeleri = 8,
    crAracDagitimListesi = 9,
    crTumHareketler = 10,
};
constexpr int CariRaporSayisi = 11;

// The three layouts the reports print with.
enum class TCariRaporDuzeni { CariKart, CariListe, IrsaliyeListesi };

// Captions of the report group, of the debit/credit group ("Alacak", "Borç", "Tümü").
QStringList CariRaporSecenekleri();
QStringList BorcAlacakSecenekleri();
// The debit/credit filter text F of an item of that group: "Alacak", "Borç", or empty.
QString BorcAlacakFiltresi(int item);

// What the user chose on the window.
struct TCariRaporKosulu {
    int rapor = crCariHesapEkstresi;
    QDate basTar;
    QDate bitTar;
    int borcAlacak = 2; // item of the debit/credit group (2: "Tümü")
    int kisiTipi = 8; // item of the kind group, 0..7 a kind, 8 "Tümü"
    int kisiNo = 0; // the account of the statement (report 0)
    QString plakaNo; // the vehicle of report 9
};

TCariRaporDuzeni CariRaporDuzeni(int rapor);
// The report title written into the layout (dates as short-date text).
QString CariRaporBasligi(const TCariRaporKosulu &kosul);

// Sets the report's statement on `qry` and binds its parameters; the caller opens it.
// Reports 2 to 5 run on the document query, the others on the report query.
void CariRaporSorgusu(platform::db::Query &qry, const TCariRaporKosulu &kosul);

// The three letterhead lines: of the account layouts (firm title; street address;
// district - city) and of the delivery-note list (title; tax office and number; address).
std::array<QString, 3> CariAntetSatirlari(const TProfil &profil);
std::array<QString, 3> IrsaliyeAntetSatirlari(const TProfil &profil);

// The account number label's text as an account number ("000" and empty give 0).
int RaporKisiNo(const QString &etiket);
