#pragma once
// The delivery-note and invoice commands of the daily movements list without their widgets:
// each of the six commands selects the rows to print into the document query, marks the
// printed product movements "Var" (delivery note and/or invoice) and hands the query to a
// document previewer. Every value is bound as a parameter; the marking of a command is
// written in one transaction. The connection, queries and previewer belong to the caller.
#include <QDate>
#include <QString>

#include <optional>

class QWidget;
namespace platform::db
{
class Connection;
class Query;
} // namespace platform::db

// The six commands, numbered as their document kinds.
enum class TBelgeKomutu : int {
    TekIrsaliye = 1,
    TumIrsaliye = 2,
    TekFatura = 3,
    TumFatura = 4,
    TekIrsaliyeliFatura = 5,
    TumIrsaliyeliFatura = 6,
};

// What a command starts from: the selected list row, the screen's date and the day count.
struct TBelgeSecimi {
    int islemNo = 0; // the account movement's key (list column 0)
    int kisiNo = 0; // its account (list column 3)
    int urunKodu = 0; // its product (list column 21)
    QDate tarih; // the screen's date D
    int gunFarki = 0; // n: below 0 the selected row (or day), else the days D - n to D
};

// The day count box's text as n (the count minus one, kept in a signed byte as the box
// always held it); nullopt when the text is not a number.
std::optional<int> GunFarki(const QString &gunSayisi);

// What a command leaves for its document.
struct TBelgeSonucu {
    bool goster = false; // the document query holds rows and the preview goes ahead
    bool aralik = false; // range mode
    QDate basTar, bitTar;
    // "date+delivery note no, " for every product movement of the range (invoices).
    QString aralikIrsaliyeListesi;
    // Why there is nothing to show: a one-product command on a movement without a product
    // line (a payment), or the user said no; otherwise the account had no product rows.
    bool urunSatiriYok = false;
    bool vazgecildi = false;
};

// The warning that ends a command with nothing to print: its title, and the texts for a
// one-product command on a row without a product line, for an account without rows and for
// an empty movement list.
QString BelgeDuzenlenmediBasligi();
QString UrunSatiriYokMesaji();
QString BelgeSatiriYokMesaji();
QString BosListeMesaji();

// Selects, marks and opens the document query for `komut`. Questions go through the dialog
// service with `parent`. A "no" to the missing delivery-note question ends the command with
// nothing marked. Throws DbError; nothing of the failed command's marking stays. A COMMIT of
// the marking that loses the server connection is asked of the server: stored, the command
// goes on; rolled back, DbError says nothing was marked; the server unreachable,
// OutcomeUnknown.
TBelgeSonucu BelgeHazirla(TBelgeKomutu komut, const TBelgeSecimi &secim, platform::db::Connection &connection,
    platform::db::Query &qryIrsaliyeFatura, platform::db::Query &sqlTemp, QWidget *parent);

// Shows the document of a command from the rows of the document query: letterhead,
// stationery question, customer variants and the modal preview.
class TBelgeOnizleyici
{
public:
    virtual ~TBelgeOnizleyici() = default;
    virtual void BelgeyiGoster(TBelgeKomutu komut, const TBelgeSonucu &sonuc) = 0;
};

// BelgeHazirla, then the previewer when there is something to show, else the warning that
// says why (nothing when the user said no).
void BelgeKomutu(TBelgeKomutu komut, const TBelgeSecimi &secim, platform::db::Connection &connection,
    platform::db::Query &qryIrsaliyeFatura, platform::db::Query &sqlTemp, TBelgeOnizleyici &onizleyici,
    QWidget *parent);
