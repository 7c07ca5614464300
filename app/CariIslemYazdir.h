#pragma once
// What the daily movements screen prints on the daily reports' layouts: the chosen account's
// statement up to the screen's date with the screen's balance texts, and the list of the
// day's movements. Each fills the report query and the layout's labels and returns the
// report to preview; the account and the date are bound as parameters. The reports object
// belongs to the caller.
#include <QDate>
#include <QString>

#include <array>

class TBandRep;
class TCariRaporlar;
struct TProfil;

// The statement's title and the day list's title.
QString CariKartBasligi();
QString CariListeBasligi();

// Every movement of account `kisiNo` up to and including `tarih`; `toplamlar` are the
// screen's credit, debit and remainder texts (printed trimmed).
TBandRep &CariKartiHazirla(TCariRaporlar &raporlar, int kisiNo, const QDate &tarih, const TProfil &profil,
    const std::array<QString, 3> &toplamlar);
// Every movement of `tarih`, newest key first.
TBandRep &CariListesiHazirla(TCariRaporlar &raporlar, const QDate &tarih, const TProfil &profil);
