#pragma once
// The account search of the picker: the account kinds and the statement that lists the
// accounts of one kind whose first name, surname and title begin with the typed texts.
// The typed texts are bound as LIKE patterns with their wildcards escaped, never spliced.
// Names match without regard to case under the Turkish rules (i/İ, ı/I), the same way on
// both databases: both sides are upper-cased before LIKE compares them.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace platform::db
{
class Query;
}

// The eight account kinds in list order.
QStringList KisiTipleri();
// The ninth entry of the search and report lists ("Tümü"); it is never stored.
QString TumuSecenegi();
// Item index of "Tümü" in a kind list that ends with it.
constexpr int TumuIndeksi = 8;

// Upper case as the search compares: i -> İ, ı -> I, the other Turkish lower-case letters
// and a-z to their capitals; any other character unchanged.
QString AramaBicimi(QStringView text);

// A LIKE pattern that matches the texts beginning with `onek`: '!' escapes '!', '%' and
// '_' (the statement says ESCAPE '!'), and '%' follows.
QString OnekDeseni(QStringView onek);

struct TKisiAramaKosulu {
    int tip = TumuIndeksi; // 0..7 one kind; "Tümü" or -1 (none chosen): every kind
    QString adi;
    QString soyadi;
    QString unvani;
};

// Sets the statement on `qry` and binds its parameters; the caller opens it. An account
// whose first name or surname is empty (null) never matches; an empty title always does.
void KisiAramaSorgusu(platform::db::Query &qry, const TKisiAramaKosulu &kosul);

// "Listelenen Toplam Kayıt Sayısı : " + count.
QString KayitSayisiMetni(int sayi);
