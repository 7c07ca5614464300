#pragma once
// Database routines of the main window shared by the screens: the next key of a table and
// the read-only switch of a data set's fields.
#include <QString>

namespace platform::db {
class DataSet;
class Query;
}

// The next key of `tablo`: its largest `kolon` plus one, read as "SIRADAKI" on the scratch
// query `sqlTemp`; 1 for an empty table. Only the key sources of the schema are accepted
// ("KISI"/"KISI_NO", "KISI_HAREKET"/"ISLEM_NO", "URUN"/"URUN_KODU", "URUN_HAREKET"/"ISLEM_NO",
// "ARABA"/"ARAC_NO", "FIRIN"/"FIRIN_NO", "YETKI"/"ISLEM_NO"); others throw DbError.
int PKeySonNoyuGetir(platform::db::Query &sqlTemp, const QString &tablo, const QString &kolon);

// "Kapat" makes every field of the data set read-only, "Ac" writable; another mode does
// nothing.
void KolonKapatAc(platform::db::DataSet &dataSet, const QString &mod);
