/*
 * Owns the daily reports' data: two queries on one connection, each wrapped as a report data set
 * under the name the layouts use, and both registered with one owner. The three layouts are loaded
 * from the resource file with that owner. Hazirla waits for any preview still building, picks the
 * layout and query for the report, runs its statement, writes the letterhead, title and balances,
 * and returns the report. Goster previews it, switching the statement layout's total expression on
 * only while the materials list runs.
 */
#include "app/CariRaporlar.h"

#include "app/CariIslemKayit.h"
#include "app/Profil.h"
#include "app/Rutinler.h"
#include "platform/db/Query.h"
#include "report/BRDbDataSet.h"
#include "report/BRDefinition.h"

#include <QtGlobal>

// The layouts live in a static library's resource file, which must be registered by hand.
static void raporKaynaklariniYukle()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this free function; the
    // constructor calls it before any layout is loaded from ":/reports/".
    Q_INIT_RESOURCE(reports);
}

namespace pdb = platform::db;

namespace
{

const QString repCariKart = QStringLiteral("RepCariKart");
const QString repCariListe = QStringLiteral("RepCariListe");
const QString repIrsaliyeListesi = QStringLiteral("RepIrsaliyeListesi");

QString duzenAdi(TCariRaporDuzeni duzen)
{
    // CariKart and CariListe return their own names; IrsaliyeListesi, and any value outside the
    // enum, falls through to RepIrsaliyeListesi.
    switch (duzen) {
    case TCariRaporDuzeni::CariKart:
        return repCariKart;
    case TCariRaporDuzeni::CariListe:
        return repCariListe;
    case TCariRaporDuzeni::IrsaliyeListesi:
        break;
    }
    return repIrsaliyeListesi;
}

void etiketYaz(TBRDefinition &tanim, const QString &ad, const QString &metin)
{
    tanim.Component<TBRLabel>(ad).SetCaption(metin);
}

// The account statement's and the materials list's balance labels.
void bakiyeYaz(TBRDefinition &kart, const TCariBakiye &bakiye, bool sifirla)
{
    const std::array<QString, 3> basliklar = RaporBakiyeEtiketleri(bakiye.kasa);
    etiketYaz(kart, QStringLiteral("BRLabel86"), basliklar[0]);
    etiketYaz(kart, QStringLiteral("BRLabel87"), basliklar[1]);
    etiketYaz(kart, QStringLiteral("BRLabel89"), basliklar[2]);
    const QString sifir = QStringLiteral("0");
    // With `sifirla` set, the three totals print "0", while the captions still follow bakiye.kasa;
    // otherwise the labels get the Bicimlendir texts, trimmed.
    etiketYaz(kart, QStringLiteral("BRLabTopAlacak"), sifirla ? sifir : Bicimlendir(bakiye.alacak).trimmed());
    etiketYaz(kart, QStringLiteral("BRLabTopBorc"), sifirla ? sifir : Bicimlendir(bakiye.borc).trimmed());
    etiketYaz(kart, QStringLiteral("BRLabTopKalan"), sifirla ? sifir : Bicimlendir(bakiye.kalan).trimmed());
}

const QString kartTutarToplami = QStringLiteral("BRExprKartTutar");

} // namespace

QString CariRaporDosyasi(const QString &raporAdi)
{
    // For example, "RepCariKart" gives ":/reports/RepCariKart.json".
    return QStringLiteral(":/reports/") + raporAdi + QStringLiteral(".json");
}

TCariRaporlar::TCariRaporlar(pdb::Connection &connection)
    : m_qryCariRapor(std::make_unique<pdb::Query>(connection))
    , m_qryIrsaliyeFatura(std::make_unique<pdb::Query>(connection))
    , m_cariRaporVeri(std::make_unique<TBRDbDataSet>(*m_qryCariRapor, QStringLiteral("QryCariRapor")))
    , m_irsaliyeVeri(
          std::make_unique<TBRDbDataSet>(*m_qryIrsaliyeFatura, QStringLiteral("QryIrsaliyeFatura")))
    , m_veriSahibi(std::make_unique<TBRDataSetOwner>())
    , m_tanimlar(std::make_unique<TBRDefinitionLibrary>())
{
    raporKaynaklariniYukle();
    m_qryCariRapor->setObjectName(QStringLiteral("QryCariRapor"));
    m_qryIrsaliyeFatura->setObjectName(QStringLiteral("QryIrsaliyeFatura"));
    m_veriSahibi->AddDataSet(m_cariRaporVeri.get());
    m_veriSahibi->AddDataSet(m_irsaliyeVeri.get());
    for (const QString &ad : { repCariKart, repCariListe, repIrsaliyeListesi }) {
        // Each layout is loaded with the owner that holds both named data sets, which the layouts
        // print from.
        TBRDefinition &tanim = m_tanimlar->Load(CariRaporDosyasi(ad), m_veriSahibi.get());
        TCustomBandRep &rapor = tanim.Report();
        // The preview opens on the pages alone, without thumbnails or the search panel.
        rapor.PrevShowThumbs = false;
        rapor.PrevShowSearch = false;
    }
}

TCariRaporlar::~TCariRaporlar() = default;

TBRDefinition &TCariRaporlar::Tanim(const QString &raporAdi) const
{
    return m_tanimlar->Definition(raporAdi);
}

TBRDefinition &TCariRaporlar::Tanim(TCariRaporDuzeni duzen) const
{
    return Tanim(duzenAdi(duzen));
}

TBandRep &TCariRaporlar::Rapor(TCariRaporDuzeni duzen) const
{
    // dynamic_cast on a reference throws std::bad_cast if the layout's report is not a TBandRep.
    return dynamic_cast<TBandRep &>(Tanim(duzen).Report());
}

TBandRep &TCariRaporlar::Hazirla(const TCariRaporKosulu &kosul, const TProfil &profil, pdb::Query &sqlTemp)
{
    // A closed preview's building thread may still be ending; the queries are its data.
    for (TCariRaporDuzeni d :
        { TCariRaporDuzeni::CariKart, TCariRaporDuzeni::CariListe, TCariRaporDuzeni::IrsaliyeListesi })
        Rapor(d).WaitForRun();

    const TCariRaporDuzeni duzen = CariRaporDuzeni(kosul.rapor);
    TBRDefinition &tanim = Tanim(duzen);

    // The till's balance goes to the materials list before its statement, as the account's
    // balance goes to the statement after its query (all movements, not only the range).
    std::optional<TCariBakiye> kasaBakiyesi;
    // Computed before the report query opens, and over every till movement, because nullopt sets
    // no last day.
    if (kosul.rapor == crUretimMalzemeleri)
        kasaBakiyesi = ToplamCariBakiyeHesapla(sqlTemp, KasaKisiNo, std::nullopt);

    // Reports 2 to 5, which use the delivery-note layout, read QryIrsaliyeFatura; all other
    // reports read QryCariRapor.
    pdb::Query &qry = duzen == TCariRaporDuzeni::IrsaliyeListesi ? *m_qryIrsaliyeFatura : *m_qryCariRapor;
    CariRaporSorgusu(qry, kosul);
    qry.open();

    const QString baslik = CariRaporBasligi(kosul);
    if (duzen == TCariRaporDuzeni::IrsaliyeListesi) {
        const std::array<QString, 3> antet = IrsaliyeAntetSatirlari(profil);
        etiketYaz(tanim, QStringLiteral("Antet_03_01"), antet[0]);
        etiketYaz(tanim, QStringLiteral("Antet_03_02"), antet[1]);
        etiketYaz(tanim, QStringLiteral("Antet_03_03"), antet[2]);
        etiketYaz(tanim, QStringLiteral("BRLIrsaliyeBaslik"), baslik);
    } else {
        const std::array<QString, 3> antet = CariAntetSatirlari(profil);
        // Letterhead labels are the prefix plus 1..3: "Antet_Cari_01" and so on for the statement
        // layout (reports 0 and 8), "Antet_Cari_21" and so on for the list layout.
        const QString onek = duzen == TCariRaporDuzeni::CariKart ? QStringLiteral("Antet_Cari_0")
                                                                 : QStringLiteral("Antet_Cari_2");
        for (int i = 0; i < 3; ++i)
            etiketYaz(tanim, onek + QString::number(i + 1), antet[static_cast<size_t>(i)]);
        etiketYaz(tanim,
            duzen == TCariRaporDuzeni::CariKart ? QStringLiteral("BRLCariKartBaslik")
                                                : QStringLiteral("BRLabCariBaslik"),
            baslik);
    }

    // The statement's totals are the account's whole balance, not the balance of the chosen range;
    // the materials list gets the till's captions with zero totals.
    if (kosul.rapor == crCariHesapEkstresi)
        bakiyeYaz(tanim, ToplamCariBakiyeHesapla(sqlTemp, kosul.kisiNo, std::nullopt), false);
    else if (kasaBakiyesi)
        bakiyeYaz(tanim, *kasaBakiyesi, true);
    return Rapor(duzen);
}

void TCariRaporlar::Goster(const TCariRaporKosulu &kosul, const TProfil &profil, pdb::Query &sqlTemp)
{
    TBandRep &rapor = Hazirla(kosul, profil, sqlTemp);
    if (kosul.rapor != crUretimMalzemeleri) {
        rapor.PreviewModal();
        return;
    }
    // The total expression is switched on only for the materials list, which shares the statement
    // layout.
    TBRPrintable &toplam = Tanim(TCariRaporDuzeni::CariKart).Component<TBRPrintable>(kartTutarToplami);
    toplam.SetEnabled(true);
    try {
        rapor.PreviewModal();
    } catch (...) {
        // When the preview fails, the building thread is awaited first so that the switch is not
        // turned off under a running build; then the error is rethrown.
        rapor.WaitForRun();
        toplam.SetEnabled(false);
        throw;
    }
    // The building thread reads the switch: it goes off only once the run has ended.
    rapor.WaitForRun();
    toplam.SetEnabled(false);
}
