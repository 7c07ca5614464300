#pragma once
// The day's account movements of the daily movements screen: the movements of one date
// joined with their accounts, newest first, with the calculated product columns
// (`Urun_Kodu`, `Urun_Adi`) of the product line that belongs to each movement, and the
// 22 grid columns in the order the screen addresses them. Owns its query on the given
// connection, which must outlive it.
#include "platform/db/DataSetModel.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace platform::db {
class Connection;
class Query;
}

class TCariHareketListesi
{
public:
    // `sqlTemp` is the scratch query the product look-up runs on.
    TCariHareketListesi(platform::db::Connection &connection, platform::db::Query &sqlTemp);
    ~TCariHareketListesi();
    TCariHareketListesi(const TCariHareketListesi &) = delete;
    TCariHareketListesi &operator=(const TCariHareketListesi &) = delete;

    platform::db::Query &QryCariHarListesi() const { return *m_qry; }

    // Lists the movements of `tarih` (runs the statement again).
    void Listele(const QDate &tarih);
    int KayitSayisi() const;
    // The key of the current movement; 0 when the list is empty.
    int SeciliIslemNo() const;

    // The grid's columns: position, field, title, hidden.
    static QList<platform::db::DataSetModel::Column> Kolonlar();
    // " Listelenen Kayıt Sayısı :  " + count.
    static QString KayitSayisiMetni(int sayi);

private:
    struct TUrunSatiri
    {
        int kisiNo = 0;
        int urunKodu = 0;
        QString urunAdi;
    };
    void urunAlanlariniHesapla();

    std::unique_ptr<platform::db::Query> m_qry;
    platform::db::Query &m_sqlTemp;
    // Product line of each movement of the listed day, by KH_ISLEM_NO (the first one).
    QHash<int, TUrunSatiri> m_urunler;
};
