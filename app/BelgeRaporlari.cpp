/*
 * Holds the document reports' logic apart from their layouts: which report each layout prints
 * with, the VAT split and its two report-expression functions, the letterhead and field-name
 * tables, the stationery layouts and the print state. Every split goes through KdvHaricKurus,
 * whether it comes from BelgeSatiriHesapla, KdvHaric, KdvTutari or the KDVHARIC and KDVTUTARI
 * expressions, so a line's printed figures and its expression results come from the same kuruş
 * arithmetic. TBelgeDurumu needs its calls in order: Baslat once per run, then SatirHazirla and
 * SatirYazildi for each detail row, with the totals and lists read afterwards.
 */
#include "app/BelgeRaporlari.h"

#include "app/Profil.h"
#include "app/Rutinler.h"

#include "report/BRExprLib.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

// TolunlarIrsaliye breaks out of the switch to the final return, and so does any value outside the
// enumerators.
QString BelgeRaporAdi(TBelgeRaporu rapor)
{
    switch (rapor) {
    case TBelgeRaporu::Irsaliye:
        return QStringLiteral("RepIrsaliye");
    case TBelgeRaporu::Fatura:
        return QStringLiteral("BandFatura");
    case TBelgeRaporu::IrsaFatura:
        return QStringLiteral("RepIrsaFatura");
    case TBelgeRaporu::TahirOrkun:
        return QStringLiteral("RepTahirOrkun");
    case TBelgeRaporu::TolunlarFatura:
        return QStringLiteral("RepTolunlarFatura");
    case TBelgeRaporu::TolunlarIrsaliye:
        break;
    }
    return QStringLiteral("RepTolunlarIrsaliye");
}

namespace
{

// Rounds the rate to whole percent, with halves going away from zero: 17.5 gives 18 and 7.4 gives
// 7.
int oranYuzde(double kdvOrani)
{
    return static_cast<int>(std::lround(kdvOrani));
}

} // namespace

// The guard keeps the divisor 100 + rate positive, because a rate of -100 would divide by zero and
// any lower rate would flip the sign.
qint64 KdvHaricKurus(qint64 kdvDahilKurus, int kdvOrani)
{
    // A rate of -100 % or less splits nothing off.
    if (kdvOrani <= -100)
        return kdvDahilKurus;
    // Below 2^53 kuruş, G x 100 stays under 2^60, so the integer product cannot overflow. Example:
    // G = 303 at 20 % gives 30300 / 120 = 252.5, which becomes 253 (2,53 Ytl).
    if (std::llabs(kdvDahilKurus) < (qint64(1) << 53))
        return BolVeYuvarla(kdvDahilKurus * 100, 100 + kdvOrani);
    // Larger amounts are too big for the integer product, so they are divided in long double and
    // rounded with llroundl.
    return std::llroundl(static_cast<long double>(kdvDahilKurus) * 100.0L / (100 + kdvOrani));
}

double KdvHaric(double kdvDahil, double kdvOrani)
{
    // The amount is taken to whole kuruş and the rate to whole percent before the split, and the
    // result is converted back to Ytl by dividing by 100.
    return static_cast<double>(KdvHaricKurus(TutarKurus(kdvDahil), oranYuzde(kdvOrani))) / 100.0;
}

double KdvTutari(double kdvDahil, double kdvOrani)
{
    const qint64 g = TutarKurus(kdvDahil);
    // The VAT is G minus the net part, so the two always add up to G in kuruş. At 303 kuruş and 20
    // %, the net is 253 and the VAT is 50.
    return static_cast<double>(g - KdvHaricKurus(g, oranYuzde(kdvOrani))) / 100.0;
}

namespace
{

// KDVHARIC(amount, rate) and KDVTUTARI(amount, rate): the split for the report expressions.
template <double (*Bolum)(double, double), const char *Ad> class TKdvFonksiyonu : public TBREvElementFunction
{
public:
    // Any argument count other than two is rejected. The arguments are checked in order: an error
    // argument is passed through unchanged, but a non-numeric first argument returns
    // wrongArguments before the second argument is looked at.
    TBREvResult Calculate() override
    {
        const QString ad = QString::fromLatin1(Ad);
        if (ArgumentCount() != 2)
            return brexpr::wrongArguments(ad);
        for (int i = 0; i < 2; ++i) {
            const TBREvResult &a = Argument(i);
            if (a.kind == TBREvKind::Error)
                return a;
            if (!brexpr::isNumeric(a))
                return brexpr::wrongArguments(ad);
        }
        return TBREvResult::fromFloat(
            Bolum(brexpr::numericValue(Argument(0)), brexpr::numericValue(Argument(1))));
    }
};

// These are named arrays because a string literal cannot be a template argument; Ad only names the
// function in its wrong-arguments result.
constexpr char kdvHaricAdi[] = "KDVHARIC";
constexpr char kdvTutariAdi[] = "KDVTUTARI";

} // namespace

void BelgeIfadeleriniKaydet()
{
    // call_once runs the registration a single time, however many callers or threads ask for it.
    static std::once_flag kayit;
    std::call_once(kayit, [] {
        RegisterBRFunction(BRFunctionClass<TKdvFonksiyonu<&KdvHaric, kdvHaricAdi>>,
            QStringLiteral("KDVHARIC"),
            QStringLiteral(
                "KDVHARIC(<X>,<Y>)|VAT-excluded part of the VAT-included <X> at <Y> %, to the kuruş"),
            QStringLiteral("Korvaden"), QStringLiteral("2NN"));
        RegisterBRFunction(BRFunctionClass<TKdvFonksiyonu<&KdvTutari, kdvTutariAdi>>,
            QStringLiteral("KDVTUTARI"),
            QStringLiteral("KDVTUTARI(<X>,<Y>)|VAT in the VAT-included <X> at <Y> %, to the kuruş"),
            QStringLiteral("Korvaden"), QStringLiteral("2NN"));
    });
}

// Net and VAT are both taken from the same kuruş G, so net + kdv equals tutar exactly. birimNet is
// split from the price on its own and is not derived from net.
TBelgeSatiri BelgeSatiriHesapla(double fiyati, double tutari, double kdvOrani)
{
    const int oran = oranYuzde(kdvOrani);
    const qint64 g = TutarKurus(tutari);
    const qint64 n = KdvHaricKurus(g, oran);
    TBelgeSatiri satir;
    satir.birimNet = KdvHaric(fiyati, kdvOrani);
    satir.net = static_cast<double>(n) / 100.0;
    satir.kdv = static_cast<double>(g - n) / 100.0;
    satir.tutar = static_cast<double>(g) / 100.0;
    return satir;
}

QString BelgeTarihi(const QDate &tarih)
{
    // An invalid date gives an empty string, so IrsaliyeGirdisi then yields "(-" number ") ".
    return tarih.isValid() ? tarih.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString IrsaliyeGirdisi(const QDate &tarih, const QString &irsaliyeNo)
{
    // Produces "(dd.MM.yyyy-" number ") " with a trailing space, so that entries can be appended
    // one after another.
    return u'(' + BelgeTarihi(tarih) + u'-' + irsaliyeNo + QStringLiteral(") ");
}

// The CASE term sorts NULL or blank numbers last (1 comes after 0). The series is taken from the
// first character and the digits from the third character on. Comparing the digit count before the
// digits puts A-5 before A-12, and A-005 ties with A-5.
QString IrsaliyeNoSirasi()
{
    // The digits after "X-" without their leading zeros: a longer number is a larger one.
    return QStringLiteral("CASE WHEN IRSALIYE_NO IS NULL OR TRIM(IRSALIYE_NO) = '' THEN 1 ELSE 0 END,"
                          "SUBSTR(IRSALIYE_NO,1,1),LENGTH(LTRIM(SUBSTR(IRSALIYE_NO,3),'0')),"
                          "LTRIM(SUBSTR(IRSALIYE_NO,3),'0')");
}

QString ListeDevamNotu()
{
    return QStringLiteral("(Devamı Aşağıdadır)");
}

// Empty profile fields still leave their separators behind, for example "V.D.  - V.NO ".
std::array<QString, 3> BelgeAntetSatirlari(const TProfil &profil)
{
    return { profil.FirmaAdi,
        QStringLiteral("V.D. ") + profil.VergiDairesi + QStringLiteral(" - V.NO ") + profil.VergiNo,
        profil.Adres + u' ' + profil.Ilce + u'-' + profil.Il };
}

std::array<QString, 3> AntetEtiketleri(TBelgeRaporu rapor)
{
    // The prefix "Antet_01_0" gives "Antet_01_01" to "Antet_01_03", which are the same names that
    // head the stationery control lists.
    auto uc = [](const QString &onek) {
        return std::array<QString, 3> { onek + u'1', onek + u'2', onek + u'3' };
    };
    switch (rapor) {
    case TBelgeRaporu::Irsaliye:
        return uc(QStringLiteral("Antet_01_0"));
    case TBelgeRaporu::Fatura:
        return uc(QStringLiteral("Antet_02_0"));
    case TBelgeRaporu::IrsaFatura:
        return uc(QStringLiteral("Antet_05_0"));
    case TBelgeRaporu::TahirOrkun:
        return { QStringLiteral("BRLabel108"), QStringLiteral("BRLabel109"), QStringLiteral("BRLabel126") };
    case TBelgeRaporu::TolunlarFatura:
        return { QStringLiteral("BRLabel107"), QStringLiteral("BRLabel139"), QStringLiteral("BRLabel148") };
    // TolunlarIrsaliye and any out-of-range value fall through to the final set of labels.
    case TBelgeRaporu::TolunlarIrsaliye:
        break;
    }
    return { QStringLiteral("BRLabel155"), QStringLiteral("BRLabel156"), QStringLiteral("BRLabel169") };
}

TMusteriDuzeni MusteriDuzeni(const QString &veritabaniAdi)
{
    // The comparison is exact and case-sensitive, so every other name, lowercase spellings
    // included, gets Standart.
    if (veritabaniAdi == u"TOLUNLAR")
        return TMusteriDuzeni::Tolunlar;
    if (veritabaniAdi == u"NUZA")
        return TMusteriDuzeni::Nuza;
    return TMusteriDuzeni::Standart;
}

namespace
{

QStringList adlar(const char *const *liste, int n)
{
    QStringList sonuc;
    for (int i = 0; i < n; ++i)
        sonuc << QString::fromLatin1(liste[i]);
    return sonuc;
}

// N is deduced from the braced list, so the count passed on always matches the number of names.
template <int N> QStringList adlar(const char *const (&liste)[N])
{
    return adlar(liste, N);
}

// These function-local statics are built on first use (thread-safely) and live for the rest of the
// program, which lets KirtasiyeDuzeni hand out pointers to them. The delivery note's altCizgiler
// list is empty.
const TKirtasiyeDuzeni &irsaliyeDuzeni()
{
    static const TKirtasiyeDuzeni duzen { TBelgeRaporu::Irsaliye,
        adlar({ "Antet_01_01", "Antet_01_02", "Antet_01_03", "BRLabel1", "BRLabel27", "BRLabel26",
            "BRLabel28", "BRLabel5", "BRLabel25", "BRLabel15", "BRLabel23", "BRLabel46", "BRLabel95",
            "BRExpr6", "BRExpr5", "BRLabel11", "BRLabel24", "BRLabel2", "BRLabel94", "BRLabel29", "BRLabel44",
            "BRLabel31", "BRLabel32", "BRShape1", "BRShape2", "BRShape3", "BRShape4", "BRShape5", "BRShape6",
            "BRShape7", "BRShape8" }),
        adlar({ "TitleBand1", "ChildBand2", "BRBand6", "PageFooterBand1" }), QStringList() };
    return duzen;
}

const TKirtasiyeDuzeni &faturaDuzeni()
{
    static const TKirtasiyeDuzeni duzen { TBelgeRaporu::Fatura,
        adlar({ "Antet_02_01", "Antet_02_02", "Antet_02_03", "BRLabel8", "BRLabel7", "BRLabel9", "BRLabel6",
            "BRLabel10", "BRLabel22", "BRLabel12", "BRLabel14", "BRLabel16", "BRLabel18", "BRLabel17",
            "BRLabel19", "BRLabel3", "BRLabel20", "BRLabel33", "BRLabel13", "BRLabGenTop", "BRLabel21",
            "BRShape9", "BRShape10", "BRShape11", "BRShape12", "BRShape13", "BRShape14", "BRShape15",
            "BRShape16", "BRShape17", "BRShape18" }),
        adlar({ "BRBand2", "ChildBand1", "BRBand1", "PageFooterBand2" }),
        adlar({ "BRExpr2", "BRExpr13", "BRExpr12", "BRExpr11" }) };
    return duzen;
}

const TKirtasiyeDuzeni &irsaFaturaDuzeni()
{
    static const TKirtasiyeDuzeni duzen { TBelgeRaporu::IrsaFatura,
        adlar({ "Antet_05_01", "Antet_05_02", "Antet_05_03", "BRLabel40", "BRLabel39", "BRLabel99",
            "BRLabel36", "BRLabel122", "BRLabel123", "BRLabel100", "BRLabel103", "BRLabel102", "BRLabel42",
            "BRLabel47", "BRLabel48", "BRLabel104", "BRLabel105", "BRLabel106", "BRLabel110", "BRLabel120",
            "BRLabel118", "BRLabel119", "BRLabel121", "BRLabel124", "BRLabel113", "BRLabel125", "BRExpr38",
            "BRExpr39", "BRShape19", "BRShape20", "BRShape21", "BRShape22", "BRShape23", "BRShape24",
            "BRShape25", "BRShape26", "BRShape27", "BRShape28" }),
        adlar({ "BRBand8", "BRChildBand1", "BRBand3", "BRBand9" }),
        adlar({ "BRExpr17", "BRExpr37", "BRExpr36", "BRExpr18" }) };
    return duzen;
}

} // namespace

// The kinds follow the TBelgeKomutu numbering, so the one-row and all-rows commands of each
// document share one layout.
const TKirtasiyeDuzeni *KirtasiyeDuzeni(int tur)
{
    switch (tur) {
    case 1:
    case 2:
        return &irsaliyeDuzeni();
    case 3:
    case 4:
        return &faturaDuzeni();
    case 5:
    case 6:
        return &irsaFaturaDuzeni();
    default:
        return nullptr;
    }
}

QStringList TolunlarKapaliEtiketler()
{
    return adlar({ "BRLabel153", "BRLabel107", "BRLabel139", "BRLabel148", "BRLabel157", "BRLabel151",
        "BRLabel152", "BRLabel150", "BRLabel154", "BRLabel168", "BRLabel166", "BRLabel167" });
}

QStringList TahirOrkunKapaliEtiketler()
{
    return adlar({ "BRLabel108", "BRLabel109", "BRLabel126", "BRLabel127", "BRLabel128", "BRLabel129",
        "BRLabel130", "BRLabel131", "BRLabel132", "BRLabel133", "BRLabel134", "BRLabel135", "BRLabel136",
        "BRLabel137", "BRLabel138", "BRLabel140", "BRLabel142", "BRLabel143", "BRLabel144", "BRLabel146",
        "BRLabel147" });
}

// TolunlarIrsaliye, and any value outside the enumerators, gets empty names, so callers must check
// for empty before looking fields up.
TAdSoyadAlanlari AdSoyadAlanlari(TBelgeRaporu rapor)
{
    switch (rapor) {
    case TBelgeRaporu::Irsaliye:
        return { QStringLiteral("BRDBText8"), QStringLiteral("BRDBText9") };
    case TBelgeRaporu::Fatura:
        return { QStringLiteral("BRDBText18"), QStringLiteral("BRDBText21") };
    case TBelgeRaporu::IrsaFatura:
        return { QStringLiteral("BRDBText32"), QStringLiteral("BRDBText77") };
    case TBelgeRaporu::TahirOrkun:
        return { QStringLiteral("BRDBText86"), QStringLiteral("BRDBText89") };
    case TBelgeRaporu::TolunlarFatura:
        return { QStringLiteral("BRDBText94"), QStringLiteral("BRDBText96") };
    case TBelgeRaporu::TolunlarIrsaliye:
        break;
    }
    return {};
}

int SoyadiSolPiksel(int adiSolPiksel, const QString &adi)
{
    // Allows 9 pixels per UTF-16 unit of the first name plus a 10-pixel gap. For "Ali" at 100, the
    // surname starts at 100 + 10 + 27 = 137.
    return adiSolPiksel + 10 + 9 * static_cast<int>(adi.size());
}

// Only the pending flag is cleared; the stale pending values and the range list stay and are
// overwritten by the next SatirHazirla.
void TBelgeDurumu::Baslat()
{
    std::lock_guard<std::mutex> kilit(m_mutex);
    m_genelToplam = 0;
    m_irsaliyeListesi.clear();
    m_bekleyenVar = false;
}

void TBelgeDurumu::SatirHazirla(
    const TBelgeSatiri &satir, bool listeyiUzat, const QDate &tarih, const QString &irsaliyeNo)
{
    // A new preparation replaces any pending row that was never confirmed, so that earlier row
    // never reaches the total.
    std::lock_guard<std::mutex> kilit(m_mutex);
    m_bekleyenVar = true;
    m_bekleyenTutar = satir.tutar;
    m_bekleyenListe = listeyiUzat;
    m_bekleyenGirdi = listeyiUzat ? IrsaliyeGirdisi(tarih, irsaliyeNo) : QString();
}

// The flag is cleared before anything is added, so a repeated call for the same row adds nothing.
void TBelgeDurumu::SatirYazildi(bool yazildi)
{
    std::lock_guard<std::mutex> kilit(m_mutex);
    if (!m_bekleyenVar)
        return;
    m_bekleyenVar = false;
    if (!yazildi)
        return;
    // A row that was prepared but not printed (yazildi false) is dropped here, so a band that
    // moves to the next page is counted only when it finally prints.
    m_genelToplam += m_bekleyenTutar;
    if (!m_bekleyenListe)
        return;
    // When a range list is set, it replaces the whole list instead of being appended, so it
    // appears once however many rows print.
    if (!m_aralikIrsaliyeListesi.isEmpty())
        m_irsaliyeListesi = m_aralikIrsaliyeListesi;
    else
        m_irsaliyeListesi += m_bekleyenGirdi;
}

double TBelgeDurumu::GenelToplam() const
{
    std::lock_guard<std::mutex> kilit(m_mutex);
    return m_genelToplam;
}

// Returns a copy taken under the lock, so the caller keeps a consistent value while rows are still
// being added.
QString TBelgeDurumu::IrsaliyeListesi() const
{
    std::lock_guard<std::mutex> kilit(m_mutex);
    return m_irsaliyeListesi;
}

QString TBelgeDurumu::AralikIrsaliyeListesi() const
{
    std::lock_guard<std::mutex> kilit(m_mutex);
    return m_aralikIrsaliyeListesi;
}

void TBelgeDurumu::SetAralikIrsaliyeListesi(const QString &liste)
{
    std::lock_guard<std::mutex> kilit(m_mutex);
    m_aralikIrsaliyeListesi = liste;
}

// The total is read under the lock through GenelToplam and is rounded to the kuruş before it is
// turned into words.
QString TBelgeDurumu::Yaziyla() const
{
    return YaziylaYaz(KurusYuvarla(GenelToplam()));
}
