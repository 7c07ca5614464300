#pragma once
// Prices, discounts and amount texts of a movement being entered on the daily movements
// screen, apart from its widgets: the product's four prices, the account's discount rule
// ("İSKONTO ORANI" a percentage, "İNDİRİM TUTARI" an amount taken off the unit price), the
// number fields' keys and conversions, the ready descriptions and the delivery-note number
// proposal. Amounts are Ytl; number texts follow the Turkish regional settings (comma).
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// The words of the four price entries in list order: list, counter, dealer, special price.
QStringList FiyatTipleri();
// The entry chosen when a product is picked: the dealer price.
constexpr int BayiFiyatiIndeksi = 2;

// The account's discount rule words (UCRET_BIRIMI).
QString IskontoOraniBirimi();
QString IndirimTutariBirimi();

// A discount the user is asked about when leaving the price list.
struct TIndirimTeklifi
{
    bool sorulacak = false;  // false: no discount applies, nothing is asked
    QString baslik;
    QString metin;
    double yeniFiyat = 0;    // the unit price after a "yes"
};

// The discount rule of the account (`ucretBirimi`, value text `birimDegeri`) on `birimFiyat`:
// İskonto: the price less the rate in percent, rounded to kuruş; İndirim: the price less the
// amount, offered only when the amount is below the price. Any other unit word, or a value
// that is empty or "0", offers nothing. A value that does not convert throws ConvertError.
TIndirimTeklifi IndirimTeklifi(const QString &ucretBirimi, const QString &birimDegeri, double birimFiyat);

// A number field's text as a number: empty (after trimming) is 0; a text that does not
// convert throws ConvertError with the conversion message the user sees.
double SayiDegeri(QStringView metin);
// The quantity field holds whole units: empty is 0; anything but digits throws ConvertError.
// At most nine digits, which the columns' 32-bit integer holds.
constexpr int MiktarUzunlugu = 9;
int MiktarDegeri(QStringView metin);
// Keys the number fields let through: digits and the decimal comma (the quantity field
// digits only); control keys are handled by the caller.
bool FiyatTusuGecer(QChar c);
bool MiktarTusuGecer(QChar c);

// Entry boxes beyond the largest amount (EnBuyukTutar). A box takes a price, a quantity or an
// amount only when the value, and the price times the quantity, stay within it.
enum class TSinirAsimi { Yok, Deger, Carpim };
// The value of a number box's text for that check: empty is 0; nullopt when it does not read
// as a number (its own conversion error is shown where it is used).
std::optional<long double> SinirDegeri(QStringView metin);
// `deger` itself, then `deger` times `carpan` (the other of price and quantity; 0 for an
// amount box; a price stored beyond the limit makes every quantity but 0 too much). Texts
// that do not read as numbers are not beyond anything.
TSinirAsimi SinirAsimi(QStringView deger, QStringView carpan = u"0");
// The refusal, naming the box by its caption ("Fiyatı") and the limit.
QString SinirAsimiBasligi();
QString SinirAsimiMetni(const QString &kutu, TSinirAsimi asim);

// Descriptions written into the description field (cut to 50 characters).
constexpr int AciklamaUzunlugu = 50;
// After the quantity: "5 ADET Ekmek x 1,50 = 7,50 Ytl", or for production materials
// "5 KİLO Un İmalatta Kullanıldı.". Texts are trimmed here.
QString MiktarAciklamasi(int islemTipi, const QString &miktar, const QString &birimi, const QString &urunAdi,
                         const QString &fiyat, const QString &tutar);
// After the amount: payments (kinds 1, 2, 4) and wages (kind 3); empty for other kinds.
QString TutarAciklamasi(int islemTipi, const QString &tutar);

// Delivery-note numbers: a series character (letter or digit), "-", and 1 to 7 digits
// ("A-000123", "B-1000000").
bool IrsaliyeNoGecerli(const QString &no);
// The number proposed after the numbers in use: the series is the highest series in use and
// the number one more than the numerically largest number of that series, written with at
// least six digits. Texts that are no delivery-note number are ignored; none in use gives
// "A-000001". When that series is full (its number 9999999 is in use) there is no proposal:
// the result is empty.
QString IrsaliyeNoOnerisi(const QStringList &kullanilanlar);
QString IrsaliyeSerisiDoluBasligi();
QString IrsaliyeSerisiDoluMetni();
// The message for a typed number that is no delivery-note number ("A-").
QString HataliIrsaliyeNoBasligi();
QString HataliIrsaliyeNoMetni(const QString &no);
