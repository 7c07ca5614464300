#pragma once
// The document reports' logic apart from the layouts: which layout each document kind
// prints with, the VAT split of a line, the delivery-list entries, the letterhead lines,
// the customer variant an installation uses, what the stationery switch turns on and off,
// and the print state the band handlers build while a report runs. Amounts are Ytl.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <mutex>

struct TProfil;

// The six document layouts on the report container.
enum class TBelgeRaporu {
    Irsaliye, // delivery note "RepIrsaliye"
    Fatura, // invoice "BandFatura"
    IrsaFatura, // invoiced delivery note "RepIrsaFatura"
    TahirOrkun, // pre-printed invoice "RepTahirOrkun"
    TolunlarFatura, // pre-printed invoice "RepTolunlarFatura"
    TolunlarIrsaliye, // pre-printed delivery note "RepTolunlarIrsaliye"
};
constexpr std::array<TBelgeRaporu, 6> TumBelgeRaporlari
    = { TBelgeRaporu::Irsaliye, TBelgeRaporu::Fatura, TBelgeRaporu::IrsaFatura, TBelgeRaporu::TahirOrkun,
          TBelgeRaporu::TolunlarFatura, TBelgeRaporu::TolunlarIrsaliye };

// The layout's report name ("RepIrsaliye", "BandFatura", ...).
QString BelgeRaporAdi(TBelgeRaporu rapor);

// The VAT split of a VAT-included amount G (kuruş) at a rate in whole percent: the
// VAT-excluded part N = G x 100 / (100 + rate), computed in integers and rounded exactly to
// the kuruş, halves away from zero (3,03 at 20 % -> 2,53); the VAT is G - N. The one routine
// every document splits with: the band handlers and the layouts' expressions KDVHARIC and
// KDVTUTARI call it, so the figures and the words printed beside them agree.
qint64 KdvHaricKurus(qint64 kdvDahilKurus, int kdvOrani);
// KdvHaricKurus of the amount taken to the kuruş (TutarKurus), in Ytl.
double KdvHaric(double kdvDahil, double kdvOrani);
// The VAT of the amount taken to the kuruş: TutarKurus(G) - KdvHaricKurus, in Ytl.
double KdvTutari(double kdvDahil, double kdvOrani);
// Makes KDVHARIC and KDVTUTARI known to the report expressions; the layouts need it before they load.
void BelgeIfadeleriniKaydet();

// One line of an invoice, split from what the customer was charged: G the line's amount
// (TUTARI, VAT included, to the kuruş), N := KdvHaric(G), V := G - N; the unit price shown is the
// VAT-excluded part of the price charged. The document's totals are the sums of N, V and G.
struct TBelgeSatiri {
    double birimNet = 0; // U: KdvHaric(FIYATI)
    double net = 0; // N: KdvHaric(TUTARI)
    double kdv = 0; // V: TUTARI - N
    double tutar = 0; // G: TUTARI
};
TBelgeSatiri BelgeSatiriHesapla(double fiyati, double tutari, double kdvOrani);

// A delivery's entry in an invoice's delivery list: "(" date "-" number ") ".
QString IrsaliyeGirdisi(const QDate &tarih, const QString &irsaliyeNo);
// A date as the documents write it (short date, "12.12.2026"); an invalid date is empty.
QString BelgeTarihi(const QDate &tarih);

// The terms of an ORDER BY that put delivery notes in number order: numbered rows first, then
// by series and by the number as a number (A-5 before A-12, B-999999 before B-1000000), on
// both databases. The caller puts the date before them and the entry key after them.
QString IrsaliyeNoSirasi();

// The last line of a delivery-list box that cannot hold every entry: the list continues
// after the document's lines.
QString ListeDevamNotu();

// The letterhead: the firm title; "V.D. " tax office " - V.NO " tax number; street address
// " " district "-" city.
std::array<QString, 3> BelgeAntetSatirlari(const TProfil &profil);
// The three letterhead labels of a layout.
std::array<QString, 3> AntetEtiketleri(TBelgeRaporu rapor);

// The customer variant chosen by the installation's database name.
enum class TMusteriDuzeni { Standart, Tolunlar, Nuza };
TMusteriDuzeni MusteriDuzeni(const QString &veritabaniAdi);

// What the stationery switch of one document kind touches: the controls it enables or
// disables, the report's bands whose four frame sides it sets (the report's own frame too),
// and the sum expressions whose bottom side is always cleared.
struct TKirtasiyeDuzeni {
    TBelgeRaporu rapor = TBelgeRaporu::Irsaliye;
    QStringList kontroller;
    QStringList bantlar;
    QStringList altCizgiler;
};
// Kinds 1 and 2: the delivery note, 3 and 4 the invoice, 5 and 6 the invoiced delivery note;
// null for any other kind.
const TKirtasiyeDuzeni *KirtasiyeDuzeni(int tur);

// The variant invoices' captions that their preparation switches off (letterhead included).
QStringList TolunlarKapaliEtiketler();
QStringList TahirOrkunKapaliEtiketler();

// The surname field's and the first-name field's names of a layout (empty for the variant
// delivery note, whose names are not placed).
struct TAdSoyadAlanlari {
    QString adi;
    QString soyadi;
};
TAdSoyadAlanlari AdSoyadAlanlari(TBelgeRaporu rapor);
// The surname's left edge in design pixels (96 per inch, zoom 100).
int SoyadiSolPiksel(int adiSolPiksel, const QString &adi);

// The print state of the document being built: reset at each run's start, grown by each
// detail row on the report's building thread, read by the footers and by the commands
// after the run. A row counts once its band has printed: the engine asks a band before it
// knows whether the band fits, and a row that moves to the next page must not reach the
// words of the page before. Every access is guarded.
class TBelgeDurumu
{
public:
    // GenelToplam := 0; IrsaliyeListesi := empty (the range list stays).
    void Baslat();
    // The detail band is about to print this line (with listeyiUzat also its delivery
    // entry: the range list when one is set, else the row's entry).
    void SatirHazirla(
        const TBelgeSatiri &satir, bool listeyiUzat, const QDate &tarih, const QString &irsaliyeNo);
    // The band has printed (or not): the prepared line is added to GenelToplam and the list.
    void SatirYazildi(bool yazildi);

    double GenelToplam() const;
    QString IrsaliyeListesi() const;
    QString AralikIrsaliyeListesi() const;
    void SetAralikIrsaliyeListesi(const QString &liste);
    // The amount in words of round2(GenelToplam).
    QString Yaziyla() const;

private:
    mutable std::mutex m_mutex;
    double m_genelToplam = 0;
    QString m_irsaliyeListesi;
    QString m_aralikIrsaliyeListesi;
    bool m_bekleyenVar = false;
    double m_bekleyenTutar = 0;
    bool m_bekleyenListe = false;
    QString m_bekleyenGirdi;
};
