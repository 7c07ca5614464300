#pragma once
// Database routines of the main window shared by the screens: the next key of a table, the
// read-only switch of a data set's fields, and whether a save whose COMMIT lost the server
// is stored.
#include "platform/db/DbError.h"

#include <QString>
#include <QVariantList>

namespace platform::db {
class DataSet;
class Query;
}

// The next key of `tablo`: its largest `kolon` plus one, read as "SIRADAKI" on the scratch
// query `sqlTemp`; 1 for an empty table. Only the key sources of the schema are accepted
// ("KISI"/"KISI_NO", "KISI_HAREKET"/"ISLEM_NO", "URUN"/"URUN_KODU", "URUN_HAREKET"/"ISLEM_NO",
// "ARABA"/"ARAC_NO", "FIRIN"/"FIRIN_NO", "YETKI"/"ISLEM_NO"); others throw DbError.
// Inside a transaction the key is the save's own: on the server the table's key lock is taken
// first and held by the transaction until it ends, so two workstations saving at once never
// take the same key (on the file a write transaction holds the whole file already).
int PKeySonNoyuGetir(platform::db::Query &sqlTemp, const QString &tablo, const QString &kolon);

// "Kapat" makes every field of the data set read-only, "Ac" writable; another mode does
// nothing.
void KolonKapatAc(platform::db::DataSet &dataSet, const QString &mod);

// Whether the transaction `islem`, whose COMMIT lost the server connection, is stored: the
// server's own record of it answers, not rows that look alike (another workstation may have
// saved the same account, day and amount under the key it tried). Throws DbError while the
// server cannot tell.
bool IslemKaydedildi(platform::db::Query &sqlTemp, const platform::db::TransactionMark &islem);
