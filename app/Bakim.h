#pragma once
// Maintenance of the database: compacting the embedded database file and backing up the
// server database with the server's dump client. Plain functions: the main window shows
// their outcome. Secrets never reach a command line or a message.
#include <QString>

#include <atomic>

// Outcome of a maintenance step: success, or the reason it failed.
struct TBakimSonucu
{
    bool basarili = false;
    QString hata;
};

// Compacts the keyed database file `dosya` into `dosya` + "x" with the same key, checks
// the copy and then renames it over the original in one atomic step; the file keeps its
// owner, group and mode. A file this user may not write, or whose owner and group the new
// file could not keep, is refused. On any failure the original is left as it was and no
// "x" file of this compaction remains. The file must not be open.
TBakimSonucu funcVTBakimi(const QString &dosya, const QString &anahtar);

// Removes the full keyed copy `dosya` + "x" that an interrupted compaction left behind,
// only while no connection (a compaction's included) has the file open; true when there
// was one and it went.
bool EskiKopyayiSil(const QString &dosya);

// Where and how to dump the server database.
struct TYedekAyarlari
{
    QString sunucu;        // host name or address; empty: the client's default
    int port = 0;          // 0: the client's default
    QString kullanici;
    QString sifre;         // passed to the client through its environment only
    QString veritabani;
    QString klasor;        // the backup folder; created when missing
    QString program = QStringLiteral("pg_dump");
};

// True when `ad` can be handed to the client as a server or database name: letters,
// digits and "._-" (":" too for a server), not starting with "-".
bool SunucuAdiGecerli(const QString &ad);
bool VeritabaniAdiGecerli(const QString &ad);

// The backup file of a database: <klasor>/<veritabani>.BAK.
QString YedekDosyasi(const TYedekAyarlari &ayarlar);

// Dumps the database in the client's custom format into YedekDosyasi (mode 0600) and
// waits for it; any thread. Setting `iptal` stops the client. The previous backup is
// replaced only when the new dump succeeded. Throws std::runtime_error with the "create
// the folder yourself" message when the folder is missing and cannot be created; other
// failures (a stop included) come back in the result with the client's message.
TBakimSonucu SunucuYedekle(const TYedekAyarlari &ayarlar, const std::atomic<bool> *iptal = nullptr);
