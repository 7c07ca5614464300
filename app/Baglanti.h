#pragma once
// The names of this computer and the database connection of the profile: the embedded
// database file or the database server. Passwords come from the settings and are never
// logged or shown.
#include "app/Profil.h"
#include "platform/db/Connection.h"

#include <QStringList>

struct TBilgisayarAdlari
{
    QString BilgisayarAdi;  // computer name (at most 15 characters)
    QString KullaniciAdi;   // the logged-in user's name (at most 20 characters)
    QString SunucuAdi;      // the database server's name
};

// Computer and user names, and the server name: the first line of SERVER.TXT in the data
// folder without blanks around it when the file exists (an empty file gives an empty
// name), otherwise the computer name.
TBilgisayarAdlari BilgisayarAdiniBul();

// The connection string of the profile's database kind; empty for another kind. Values
// that could end a field (";", quotes, outer blanks) are quoted, so a server name cannot
// add fields of its own.
QString BaglantiCumlesi(const TProfil &profil, const TBilgisayarAdlari &adlar);

// The server connection of the profile (for backups: host, catalog, user, password).
platform::db::ConnectionParams SunucuBaglantiBilgisi(const TProfil &profil, const TBilgisayarAdlari &adlar);

// Closes the connection, sets its string by the database kind (another kind keeps the
// previous string) and opens it, then gives an older database the account indexes. Throws
// platform::db::DbError with the database's message.
void DBBaglantisi(platform::db::Connection &baglanti, const TProfil &profil, const TBilgisayarAdlari &adlar);

// The indexes the account statement and the account balance read by: the statements the
// db/ scripts hold, written so that they do nothing where the index exists.
const QStringList &HesapIndeksleri();
// Creates the indexes an older database lacks; a database that refuses them stays usable.
void HesapIndeksleriniKur(platform::db::Connection &baglanti);
