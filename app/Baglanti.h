#pragma once
// The names of this computer and the database connection of the profile: the embedded
// database file or the database server. Passwords come from the settings and are never
// logged or shown.
#include "app/Profil.h"
#include "platform/db/Connection.h"

#include <QStringList>

#include <functional>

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

// Shows that the program is busy with `is` while it runs (a box with a title and a message):
// the window that opens the connection gives one that runs the work on a thread of its own
// behind a progress box, so the windows keep repainting. Without one the work runs at once.
using TBeklemeKutusu
    = std::function<void(const QString &baslik, const QString &mesaj, const std::function<void()> &is)>;

// Closes the connection, sets its string by the database kind (another kind keeps the
// previous string) and opens it, then gives an older database the account index (see
// HesapIndeksleriniKur). Throws platform::db::DbError with the database's message.
void DBBaglantisi(platform::db::Connection &baglanti, const TProfil &profil, const TBilgisayarAdlari &adlar,
                  const TBeklemeKutusu &bekle = {});

// The index the account statement and the account balance read by: one account's movements
// in date order with every column of the movement, so neither reads the table itself. It is
// the statement the db/ script of that database holds.
QString HesapIndeksi(platform::db::Provider provider);
// Indexes of older databases that the account index makes redundant.
const QStringList &EskiHesapIndeksleri();
// Gives a database that lacks it the account index and drops the redundant older ones. The
// build reads every movement (seconds at a million), so it runs through `bekle`. A database
// that refuses (a server login without the right to create indexes) is used as it is.
void HesapIndeksleriniKur(platform::db::Connection &baglanti, const TBeklemeKutusu &bekle = {});
// The title and the message of the box shown while the index is built.
QString HesapIndeksiBasligi();
QString HesapIndeksiMesaji();
