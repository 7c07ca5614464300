#pragma once
// Database routines of the main window shared by the screens: the next key of a table, the
// read-only switch of a data set's fields, and the commit of a change whose rows are known
// by their keys.
#include <QString>
#include <QVariantList>

namespace platform::db {
class DataSet;
class Query;
class Transaction;
}

// The next key of `tablo`: its largest `kolon` plus one, read as "SIRADAKI" on the scratch
// query `sqlTemp`; 1 for an empty table. Only the key sources of the schema are accepted
// ("KISI"/"KISI_NO", "KISI_HAREKET"/"ISLEM_NO", "URUN"/"URUN_KODU", "URUN_HAREKET"/"ISLEM_NO",
// "ARABA"/"ARAC_NO", "FIRIN"/"FIRIN_NO", "YETKI"/"ISLEM_NO"); others throw DbError.
int PKeySonNoyuGetir(platform::db::Query &sqlTemp, const QString &tablo, const QString &kolon);

// "Kapat" makes every field of the data set read-only, "Ac" writable; another mode does
// nothing.
void KolonKapatAc(platform::db::DataSet &dataSet, const QString &mod);

// Commits `islem`. When the COMMIT loses the server connection, the outcome is read from the
// database instead of being guessed or the change being sent again: `sayim` (run on
// `sqlTemp` with `degerler`) counts the rows, found by their keys, that the committed change
// leaves, and `beklenen` is that count (1 for a row saved, 0 for one deleted). Another count:
// DbError with `olmadi`; the server unreachable: OutcomeUnknown with `bilinmiyor`.
void IslemiOnayla(platform::db::Transaction &islem, platform::db::Query &sqlTemp, const QString &sayim,
                  const QVariantList &degerler, int beklenen, const QString &olmadi, const QString &bilinmiyor);
