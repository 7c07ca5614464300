#pragma once
// The login check and the user table's rules, on the main window's scratch query. User
// names compare without regard to case (Turkish rules); the password is checked against the
// row's hash here, never in SQL. A row still holding a clear password is rehashed.
#include <QString>

namespace platform::db {
class Query;
}

struct TGirisSonucu
{
    bool basarili = false;
    QString kullaniciAdi;   // as the row holds it
    QString yetki;          // the row's permission string
};

TGirisSonucu KullaniciGirisi(platform::db::Query &sqlTemp, const QString &kullanici,
                             const QString &sifre);

// True when another row of YETKI (key other than `islemNo`) has the user name `ad`, whatever
// its case.
bool KullaniciAdiBaskasinda(platform::db::Query &qry, const QString &ad, int islemNo);
