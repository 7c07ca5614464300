#include "app/Rutinler.h"

#include "app/unParaOku.h"
#include "platform/text/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Int(|x| * olcek + 0.5) / olcek with the sign put back, all in extended precision. The
// symmetric form keeps exact negative amounts (-10.20 * 100 lies just above -1020 as a double).
double yuvarla(double x, long double olcek)
{
    if (!std::isfinite(x))
        return x;
    const long double carpim = std::fabs(static_cast<long double>(x)) * olcek;
    const long double sonuc = std::trunc(carpim + 0.5L) / olcek;
    return static_cast<double>(x < 0 ? -sonuc : sonuc);
}

// The shortest regional text of a number (decimal comma).
QString bolgeselMetin(double x)
{
    return platform::text::floatToStr(x, platform::text::Regional{});
}

}  // namespace

double KurusYuvarla(double tutar)
{
    return yuvarla(tutar, 100.0L);
}

qint64 BolVeYuvarla(qint64 n, qint64 d)
{
    const qint64 q = (2 * std::llabs(n) + d) / (2 * d);
    return n < 0 ? -q : q;
}

qint64 TutarKurus(double tutar)
{
    // Millionths of a lira hold every amount below 9 * 10^12 Ytl; beyond that the double
    // itself has no kuruş left to round.
    if (!std::isfinite(tutar))
        return 0;
    if (std::fabs(tutar) >= 9e12)
        return std::llroundl(static_cast<long double>(tutar) * 100.0L);
    return BolVeYuvarla(std::llroundl(static_cast<long double>(tutar) * 1e6L), 10000);
}

double KurusTutari(double tutar)
{
    return static_cast<double>(TutarKurus(tutar)) / 100.0;
}

bool TutarSinirda(long double deger)
{
    // Compared in kuruş as the amount is rounded: 9999999999,994 still takes the limit's kuruş,
    // 9999999999,995 would round past it.
    return std::isfinite(deger) && std::fabs(deger) * 100.0L < static_cast<long double>(EnBuyukTutarKurus) + 0.5L;
}

QString EnBuyukTutarMetni()
{
    return platform::text::formatFloat(u"#,##0.00", EnBuyukTutar);
}

double KgYuvarla(double miktar)
{
    return yuvarla(miktar, 1000.0L);
}

double BindeYuvarla(double deger)
{
    return yuvarla(deger, 1000.0L);
}

QString NoktayaCevir(QStringView sayi)
{
    const qsizetype p = sayi.indexOf(u',');
    if (p < 0)
        return sayi.toString();
    return sayi.left(p).toString() + u'.' + sayi.mid(p + 1, 6).toString();
}

QString Bicimlendir(double tutar)
{
    const QString s = bolgeselMetin(KurusYuvarla(tutar));
    auto bosluk = [](qsizetype n) { return QString(std::max<qsizetype>(n, 0), u' '); };
    const qsizetype p = s.indexOf(u',');
    if (p >= 0 && s.size() - p - 1 == 1)
        return bosluk(11 - s.size()) + s + u'0';  // one decimal: 12,5 -> 12,50
    return bosluk(12 - s.size()) + s;
}

QString BoslukSifirUret(QStringView metin, QStringView mod, unsigned char genislik)
{
    QChar dolgu;
    if (mod == u"Bosluk")
        dolgu = u' ';
    else if (mod == u"Sifir")
        dolgu = u'0';
    else
        return metin.toString();
    const qsizetype eksik = static_cast<qsizetype>(genislik) - metin.size();
    if (eksik <= 0)
        return metin.toString();
    return QString(eksik, dolgu) + metin.toString();
}

QString BankaKurusYuvarla(double tutar)
{
    const QString s = bolgeselMetin(KurusYuvarla(tutar));
    const qsizetype p = s.indexOf(u',');
    if (p < 0)
        return s + QStringLiteral(".00");
    const QString tamKisim = s.left(p);
    const QString kesir = s.mid(p + 1);
    return tamKisim + u'.' + (kesir.size() >= 2 ? kesir.left(2) : kesir + u'0');
}

QString TurkceKaraktersiz(QStringView metin)
{
    QString sonuc;
    sonuc.reserve(metin.size());
    for (const QChar c : metin) {
        switch (c.unicode()) {
        case 0x0131: sonuc += u'i'; break;  // ı
        case 0x0130: sonuc += u'I'; break;  // İ
        case 0x011F: sonuc += u'g'; break;  // ğ
        case 0x011E: sonuc += u'G'; break;  // Ğ
        case 0x015F: sonuc += u's'; break;  // ş
        case 0x015E: sonuc += u'S'; break;  // Ş
        case 0x00E7: sonuc += u'c'; break;  // ç
        case 0x00C7: sonuc += u'C'; break;  // Ç
        case 0x00FC: sonuc += u'u'; break;  // ü
        case 0x00DC: sonuc += u'U'; break;  // Ü
        case 0x00F6: sonuc += u'o'; break;  // ö
        case 0x00D6: sonuc += u'O'; break;  // Ö
        default: sonuc += c; break;
        }
    }
    return sonuc;
}

QString YaziylaYaz(double tutar)
{
    // Lira and kuruş both come from the amount rounded to kuruş, so an amount that rounds up to
    // a whole lira (9,999 -> 10) is written as that whole amount.
    if (!std::isfinite(tutar))
        return QStringLiteral("-Ytl");
    const double yuvarlak = std::fabs(KurusYuvarla(tutar));
    double lira = std::trunc(yuvarlak);
    long long kurus = std::llround((static_cast<long double>(yuvarlak) - lira) * 100.0L);
    if (kurus >= 100) {
        lira += 1.0;
        kurus -= 100;
    }
    const QString liraYazi = SayiyiYaziyaCevir(lira) + QStringLiteral("-Ytl");
    if (kurus == 0)
        return liraYazi;
    return liraYazi + u'-' + SayiyiYaziyaCevir(static_cast<double>(kurus)) + QStringLiteral("-Ykr");
}
