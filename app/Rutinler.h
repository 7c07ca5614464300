#pragma once
// The main window's shared routines that need no database: money rounding, decimal-point
// conversion for numbers written into SQL text, right-aligned and bank-style amount texts,
// blank or zero filling, Turkish letters removed, and the amount in words. Amounts are Turkish
// lira ("Ytl") with two decimals (kuruş); texts follow the Turkish regional settings (comma).
#include <QString>
#include <QStringView>
#include <QtGlobal>

// Rounding to 2 (kuruş) or 3 decimals, halves away from zero on both sides (2.345 -> 2.35,
// -2.345 -> -2.35). The product is formed in extended precision, so an amount stored just
// below a half stays below it (1.115 -> 1.11, 2.675 -> 2.67).
double KurusYuvarla(double tutar);
// n / d rounded to the nearest integer, halves away from zero (d > 0, |n| below 2^62).
qint64 BolVeYuvarla(qint64 n, qint64 d);
// An amount as whole kuruş, read as the decimal it was written as (to the millionth of a lira)
// and rounded with halves away from zero: 10,885 -> 1089, -0,005 -> -1. A price times a
// quantity (1,555 x 7) is the decimal product, not the double just below it.
qint64 TutarKurus(double tutar);
// TutarKurus in Ytl: the one amount a movement stores and its documents print.
double KurusTutari(double tutar);

// The largest price, quantity or amount an entry takes: 9.999.999.999,99 Ytl. TutarKurus is
// exact below 9 * 10^12 Ytl and KdvHaricKurus below 2^53 kuruş; the DOUBLE PRECISION columns
// keep the kuruş of every such amount, the general number format shows its 15 digits and the
// amount in words reads them. Ten digits of lira leave room for a day's, a statement's or an
// invoice's sum of several hundred such lines inside those bounds.
constexpr qint64 EnBuyukTutarKurus = 999'999'999'999;
constexpr double EnBuyukTutar = 9'999'999'999.99;
// True when |deger| (a price, a quantity, an amount or a price times a quantity, formed in
// extended precision so that the product itself cannot overflow) is at most EnBuyukTutar.
bool TutarSinirda(long double deger);
// EnBuyukTutar as the clerk reads it: "9.999.999.999,99".
QString EnBuyukTutarMetni();
double KgYuvarla(double miktar);
double BindeYuvarla(double deger);

// "1234,5" -> "1234.5": the first comma becomes a point and at most six decimals follow;
// a text without a comma is returned unchanged.
QString NoktayaCevir(QStringView sayi);

// The amount rounded to kuruş, right-aligned in 12 characters, two decimals when it has any
// ("12,5" -> "       12,50", 12 -> "          12").
QString Bicimlendir(double tutar);

// Mode "Bosluk" fills with blanks, "Sifir" with "0" on the left up to the width; any other mode
// or a text at least as long as the width leaves the text unchanged.
QString BoslukSifirUret(QStringView metin, QStringView mod, unsigned char genislik);

// The amount rounded to kuruş with a decimal point and two decimals (12 -> "12.00").
QString BankaKurusYuvarla(double tutar);

// Turkish letters replaced by their plain Latin neighbours ("Şükrü" -> "Sukru").
QString TurkceKaraktersiz(QStringView metin);

// The amount in words: the lira, "-Ytl", and when there are kuruş "-" + the kuruş + "-Ykr"
// (215,5 -> "İkiYüzOnBeş-Ytl-Elli-Ykr"). The split is made on the amount rounded to kuruş
// (9,999 -> "On-Ytl"); a negative amount gives the words of its magnitude.
QString YaziylaYaz(double tutar);
