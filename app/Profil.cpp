/*
 * Holds a fixed table of installation profiles keyed by code, and builds a TProfil from the row
 * for the code the build or the caller names, adding the year of the given date.
 */
#include "app/Profil.h"

#include "platform/text/Format.h"

#ifndef KORVADEN_PROFILE
// A build that does not define the profile code falls back to the first row.
#define KORVADEN_PROFILE "VARSAYILAN"
#endif

namespace {

struct ProfilSatiri
{
    const char16_t *kod;
    TProfil profil;
};

// The installations this program is built for. The first row is the default build: the
// embedded database file; the second the same business on a database server; the last
// two are the customers with their own invoice layouts (chosen by the database name).
const ProfilSatiri &satir(int i)
{
    // A function-local static, initialised on the first call, so the table exists before any
    // caller reads it.
    static const ProfilSatiri satirlar[] = {
        {u"VARSAYILAN",
         {QStringLiteral("KORVADEN"), QStringLiteral("KORVADEN EKMEK FIRINI"), QStringLiteral("KADIKÖY"),
          QStringLiteral("5550001112"), QStringLiteral("İSTANBUL"), QStringLiteral("KADIKÖY"),
          QStringLiteral("FIRIN SOKAK NO:1"), QStringLiteral("MSACCESS"), QString(), QStringLiteral("EVET")}},
        {u"SUNUCU",
         {QStringLiteral("KORVADEN"), QStringLiteral("KORVADEN EKMEK FIRINI"), QStringLiteral("KADIKÖY"),
          QStringLiteral("5550001112"), QStringLiteral("İSTANBUL"), QStringLiteral("KADIKÖY"),
          QStringLiteral("FIRIN SOKAK NO:1"), QStringLiteral("SQLSERVER"), QString(), QStringLiteral("EVET")}},
        {u"TOLUNLAR",
         {QStringLiteral("TOLUNLAR"), QStringLiteral("TOLUNLAR UNLU MAMULLER GIDA"), QStringLiteral("ÇANKAYA"),
          QStringLiteral("8460012345"), QStringLiteral("ANKARA"), QStringLiteral("ÇANKAYA"),
          QStringLiteral("ATATÜRK BULVARI NO:12"), QStringLiteral("SQLSERVER"), QString(), QStringLiteral("HAYIR")}},
        {u"NUZA",
         {QStringLiteral("NUZA"), QStringLiteral("NUZA EKMEK VE PASTA FIRINI"), QStringLiteral("KONAK"),
          QStringLiteral("6310098765"), QStringLiteral("İZMİR"), QStringLiteral("KONAK"),
          QStringLiteral("CUMHURİYET CAD. NO:5"), QStringLiteral("MSACCESS"), QString(), QStringLiteral("HAYIR")}},
    };
    return satirlar[i];
}

// Must equal the number of rows in the table above; satir() does no bounds check of its own.
constexpr int satirSayisi = 4;

}  // namespace

TProfil MusteriFabrikalari(const QString &profilKodu, const QDate &bugun)
{
    TProfil profil;
    // Codes compare exactly, case included, and the first matching row wins.
    for (int i = 0; i < satirSayisi; ++i) {
        if (profilKodu == QStringView(satir(i).kod)) {
            profil = satir(i).profil;
            break;
        }
    }
    // An unknown code leaves a default-constructed profile in which only BuYil is set. The year
    // text is the four characters from index 6 of dateToStr's text.
    profil.BuYil = platform::text::dateToStr(bugun).mid(6, 4);
    return profil;
}

QString DerlemeProfilKodu()
{
    return QStringLiteral(KORVADEN_PROFILE);
}

QStringList ProfilKodlari()
{
    QStringList kodlar;
    for (int i = 0; i < satirSayisi; ++i)
        kodlar.append(QString::fromUtf16(satir(i).kod));
    return kodlar;
}
