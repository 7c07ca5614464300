/*
 * Turns the account's discount rule, the entry boxes' texts and the movement's values into prices,
 * numbers, limit checks, messages and description texts, with no widget of its own. Values are
 * read through SayiDegeri or MiktarDegeri. The limit check reads its texts through SinirDegeri
 * inside SinirAsimi, and that result picks the wording in SinirAsimiMetni. Delivery-note numbers
 * share one anchored pattern, so IrsaliyeNoGecerli accepts the same shape that IrsaliyeNoOnerisi
 * counts as in use, except that the proposal trims each text first. Nothing keeps state between
 * calls apart from that compiled pattern.
 */
#include "app/FiyatIslemleri.h"

#include "app/Rutinler.h"
#include "platform/text/Format.h"

#include <QRegularExpression>


namespace pt = platform::text;

QStringList FiyatTipleri()
{
    return {QStringLiteral("Birim Fiyatı"), QStringLiteral("Tezgah Fiyatı"), QStringLiteral("Bayi Fiyatı"),
            QStringLiteral("Özel Fiyat")};
}

QString IskontoOraniBirimi() { return QStringLiteral("İSKONTO ORANI"); }
QString IndirimTutariBirimi() { return QStringLiteral("İNDİRİM TUTARI"); }

TIndirimTeklifi IndirimTeklifi(const QString &ucretBirimi, const QString &birimDegeri, double birimFiyat)
{
    TIndirimTeklifi teklif;
    const QString deger = birimDegeri.trimmed();
    // Only an empty or exact "0" text stops here; "0,0" goes on and is converted like any other
    // value.
    if (deger.isEmpty() || deger == u"0")
        return teklif;
    if (ucretBirimi == IskontoOraniBirimi()) {
        const double oran = SayiDegeri(deger);
        // Worked: price 2,00 and rate "10" give 2,00 − 0,20 = 1,80 after rounding to kuruş; the
        // message names the price less this rounded price, so the amount shown is the one really
        // taken off.
        const double indirimli = KurusYuvarla(birimFiyat - oran * birimFiyat / 100);
        teklif.sorulacak = true;
        teklif.baslik = QStringLiteral("İskonto Yapılsın mı?");
        teklif.metin = QStringLiteral("Lütfen Dikkat!  ") + Bicimlendir(birimFiyat - indirimli)
                       + QStringLiteral("  Ytl Tutarında İskonto Yapılsın mı?  Not. Cari Hesap Tanıtım Kartında ")
                       + QStringLiteral("İskonto Oranı Belirlenmiştir.");
        teklif.yeniFiyat = indirimli;
    } else if (ucretBirimi == IndirimTutariBirimi()) {
        const double tutar = SayiDegeri(deger);
        // An amount equal to or above the price, such as 1,50 off a 1,50 price, would leave
        // nothing or less, so nothing is offered.
        if (tutar >= birimFiyat)
            return teklif;
        teklif.sorulacak = true;
        teklif.baslik = QStringLiteral("İndirim Yapılsın mı?");
        // The message repeats the account's text as given, untrimmed, while the new price uses its
        // converted value and is not rounded.
        teklif.metin = QStringLiteral("Lütfen Dikkat!  ") + birimDegeri
                       + QStringLiteral(" Ytl Tutarında İndirim Yapılsın mı? ")
                       + QStringLiteral("  Not. Cari Hesap Tanıtım Kartında İndirim Tutarı Belirlenmiştir.");
        teklif.yeniFiyat = birimFiyat - tutar;
    }
    // Any unit word other than the two rules arrives here with the default offer that asks
    // nothing.
    return teklif;
}

double SayiDegeri(QStringView metin)
{
    const QStringView t = metin.trimmed();
    if (t.isEmpty())
        return 0;
    return pt::strToFloat(t);
}

int MiktarDegeri(QStringView metin)
{
    const QStringView t = metin.trimmed();
    if (t.isEmpty())
        return 0;
    // Every character is checked before converting, so a sign, a comma or an inner space ("1 2")
    // throws the message below instead of reaching strToInt.
    for (QChar c : t) {
        if (!MiktarTusuGecer(c))
            throw pt::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    }
    return pt::strToInt(t);  // digits only; too many of them still do not convert
}

// Only ASCII digits pass, plus the comma for prices; a minus sign never does, so no negative value
// can be typed.
bool FiyatTusuGecer(QChar c) { return (c >= u'0' && c <= u'9') || c == u','; }
bool MiktarTusuGecer(QChar c) { return c >= u'0' && c <= u'9'; }

std::optional<long double> SinirDegeri(QStringView metin)
{
    const QString t = metin.trimmed().toString();
    if (t.isEmpty())
        return 0.0L;
    // Two commas cannot be one decimal number, so "1,000,5" reads as no number at all.
    if (t.count(u',') > 1)
        return std::nullopt;
    bool ok = false;
    const double deger = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<long double>(deger);
}

TSinirAsimi SinirAsimi(QStringView deger, QStringView carpan)
{
    const std::optional<long double> d = SinirDegeri(deger);
    if (!d)
        return TSinirAsimi::Yok;
    // The value alone is checked first, so a value beyond the limit reports Deger even when the
    // product would be beyond it too.
    if (!TutarSinirda(*d))
        return TSinirAsimi::Deger;
    const std::optional<long double> c = SinirDegeri(carpan);
    // A multiplier that does not read as a number skips the product check; the default "0" makes
    // the product 0.
    if (c && !TutarSinirda(*d * *c))
        return TSinirAsimi::Carpim;
    return TSinirAsimi::Yok;
}

QString SinirAsimiBasligi() { return QStringLiteral("Değer Çok Büyük"); }

QString SinirAsimiMetni(const QString &kutu, TSinirAsimi asim)
{
    const QString sinir = EnBuyukTutarMetni();
    // Only Carpim gets the price-times-quantity wording; Deger, and Yok if passed, get the plain
    // value wording.
    if (asim == TSinirAsimi::Carpim)
        return QStringLiteral("Lütfen Dikkat! \"%1\" Kutusundaki Değerle Tutar (Fiyatı x Miktarı) Çok Büyük Olur. "
                              "Tutar En Çok %2 Ytl Olabilir. Lütfen Daha Küçük Bir Değer Giriniz.")
            .arg(kutu, sinir);
    return QStringLiteral("Lütfen Dikkat! \"%1\" Kutusundaki Değer Çok Büyük. Fiyat, Miktar ve Tutar En Çok %2 "
                          "Olabilir. Lütfen Daha Küçük Bir Değer Giriniz.")
        .arg(kutu, sinir);
}

QString MiktarAciklamasi(int islemTipi, const QString &miktar, const QString &birimi, const QString &urunAdi,
                         const QString &fiyat, const QString &tutar)
{
    QString metin = miktar.trimmed() + u' ' + birimi + u' ' + urunAdi.trimmed();
    // Kind 6 names no price or amount; every other kind appends the price and the amount from the
    // trimmed texts. The unit text goes in as given.
    if (islemTipi == 6)
        metin += QStringLiteral(" İmalatta Kullanıldı.");
    else
        metin += QStringLiteral(" x ") + fiyat.trimmed() + QStringLiteral(" = ") + tutar.trimmed()
                 + QStringLiteral(" Ytl");
    // The text is cut after joining, so a long product name can lose the price and amount tail.
    return metin.left(AciklamaUzunlugu);
}

QString TutarAciklamasi(int islemTipi, const QString &tutar)
{
    switch (islemTipi) {
    case 1:
    case 2:
    case 4:
        return (tutar.trimmed() + QStringLiteral(" Ytl Nakit Ödeme Yapıldı")).left(AciklamaUzunlugu);
    case 3:
        return (tutar.trimmed() + QStringLiteral(" Ytl Maaş veya Yevmiye Hakedişi")).left(AciklamaUzunlugu);
    default:
        return {};
    }
}

namespace {

// The largest number a series can hold; the pattern allows at most seven digits.
constexpr long long enBuyukIrsaliyeNo = 9999999;  // seven digits

const QRegularExpression &irsaliyeDeseni()
{
    // Built once on first call and reused. The series is one ASCII capital or digit, so "a-1" and
    // an eight-digit number do not match.
    static const QRegularExpression desen(QStringLiteral("^([A-Z0-9])-([0-9]{1,7})$"));
    return desen;
}

}  // namespace

// The text is matched as given, so a leading or trailing space makes it invalid, while
// IrsaliyeNoOnerisi trims before matching.
bool IrsaliyeNoGecerli(const QString &no) { return irsaliyeDeseni().match(no).hasMatch(); }

QString IrsaliyeNoOnerisi(const QStringList &kullanilanlar)
{
    QChar seri;
    long long enBuyuk = -1;
    for (const QString &no : kullanilanlar) {
        const QRegularExpressionMatch m = irsaliyeDeseni().match(no.trimmed());
        if (!m.hasMatch())
            continue;
        const QChar s = m.captured(1).at(0);
        // Numbers compare as integers, so "A-10" beats "A-9", and "A-0009" equals "A-9".
        const long long n = m.captured(2).toLongLong();
        // Series compare by character code, so digit series rank below letter series; a higher
        // series resets the largest number to its own. Worked: {"A-000050", "B-2", "A-9"} picks B
        // with 2.
        if (seri.isNull() || s > seri) {
            seri = s;
            enBuyuk = n;
        } else if (s == seri && n > enBuyuk) {
            enBuyuk = n;
        }
    }
    if (seri.isNull())
        return QStringLiteral("A-000001");
    // Worked: B with 2 gives "B-000003"; "A-999999" gives "A-1000000", seven digits beyond the six
    // of padding; with "A-9999999" in use the result is empty.
    if (enBuyuk + 1 > enBuyukIrsaliyeNo)
        return {};
    return QString(seri) + u'-' + QStringLiteral("%1").arg(enBuyuk + 1, 6, 10, QChar(u'0'));
}

QString IrsaliyeSerisiDoluBasligi() { return QStringLiteral("İrsaliye Serisi Dolu"); }
QString IrsaliyeSerisiDoluMetni()
{
    return QStringLiteral("Lütfen Dikkat! Son İrsaliye Serisinin Numaraları Dolmuştur (en çok 7 rakam). Lütfen "
                          "Yeni Bir Seri Harfi ile İrsaliye No Giriniz (Örnek: B-000001).");
}

QString HataliIrsaliyeNoBasligi() { return QStringLiteral("Hatalı İrsaliye No"); }
QString HataliIrsaliyeNoMetni(const QString &no)
{
    return QStringLiteral("Lütfen Dikkat! İrsaliye No Hatalı: \"") + no
           + QStringLiteral("\". İrsaliye No Bir Harf veya Rakam, \"-\" ve 1 ile 7 Arası Rakamdan Oluşmalıdır "
                            "(Örnek: A-000123). İrsaliye Yoksa Kutuyu Boş Bırakınız.");
}
