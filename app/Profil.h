#pragma once
// The installation profile: who the installation belongs to and which database kind it
// uses. A compiled-in table of profiles; the build's profile code (CMake cache variable
// KORVADEN_PROFILE) selects one at start. Plain values, copied by the main window.
#include <QDate>
#include <QString>
#include <QStringList>

struct TProfil
{
    QString VeritabaniAdi;   // server catalog name; also the backup file and device name
    QString FirmaAdi;        // the installation's company name
    QString VergiDairesi;    // tax office
    QString VergiNo;         // tax number
    QString Il;              // city
    QString Ilce;            // district
    QString Adres;           // street address
    QString VeritabaniTuru;  // "MSACCESS" (embedded file) or "SQLSERVER" (database server)
    QString BuYil;           // four-digit year of today's date
    QString IlkKurulum;      // first-run notice: "EVET" or "HAYIR"
};

// The profile of the row with `profilKodu`; a code that no row has leaves every profile
// value empty. The current year is taken from `bugun` in any case (characters 7 to 10 of
// its short-date text).
TProfil MusteriFabrikalari(const QString &profilKodu, const QDate &bugun = QDate::currentDate());

// The profile code this build was made with.
QString DerlemeProfilKodu();

// The codes of the compiled-in table, in table order.
QStringList ProfilKodlari();
