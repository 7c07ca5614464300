/*
 * Registers the report resources and loads two layouts into a definition library, binding them to
 * two query-backed data sets held by an owner. The accessors look each layout up by name and cast
 * its report to a band report. The Hazirla methods write the letterhead and heading. Onizle
 * previews with the query's controls disabled until the run ends.
 */
#include "app/unYeniRaporlar.h"

#include "app/Profil.h"
#include "platform/db/Query.h"
#include "report/BRCtrls.h"
#include "report/BRDbDataSet.h"
#include "report/BRDefinition.h"
#include "report/BandRpt.h"

// The layouts live in the program's resource file, linked from a static library: register it
// explicitly (outside any namespace, as the resource compiler requires).
static void raporKaynaklariniYukle() { Q_INIT_RESOURCE(reports); }

namespace {

// Definitions are fetched from m_tanimlar by these names, so they must match the names inside the
// loaded layouts.
const QString stokRaporuAdi = QStringLiteral("RepStokRaporu");
const QString urunVerKisilerAdi = QStringLiteral("RepUrunVerKisiler");

// onEk selects the letterhead labels, so "Antet_07_" addresses Antet_07_01 to Antet_07_03.
void antetYaz(TBRDefinition &tanim, const QString &onEk, const TProfil &profil, const QString &baslikEtiketi,
              const QString &baslik)
{
    tanim.Component<TBRLabel>(onEk + QStringLiteral("01")).SetCaption(profil.FirmaAdi);
    tanim.Component<TBRLabel>(onEk + QStringLiteral("02")).SetCaption(profil.Adres);
    tanim.Component<TBRLabel>(onEk + QStringLiteral("03")).SetCaption(profil.Ilce + QStringLiteral(" - ") + profil.Il);
    tanim.Component<TBRLabel>(baslikEtiketi).SetCaption(baslik);
}

}  // namespace

// Members are built in declaration order, so each query exists before the data set that wraps it.
TfrmYeniRaporlar::TfrmYeniRaporlar(platform::db::Connection &connection, QWidget *parent)
    : QWidget(parent),
      m_qryStokDurumu(std::make_unique<platform::db::Query>(connection)),
      m_qryUrunVerKisiler(std::make_unique<platform::db::Query>(connection)),
      m_dsStokDurumu(std::make_unique<TBRDbDataSet>(*m_qryStokDurumu, QStringLiteral("QryStokDurumu"))),
      m_dsUrunVerKisiler(std::make_unique<TBRDbDataSet>(*m_qryUrunVerKisiler, QStringLiteral("QryUrunVerKisiler"))),
      m_tanimlar(std::make_unique<TBRDefinitionLibrary>())
{
    setObjectName(QStringLiteral("frmYeniRaporlar"));
    // Must run before Load, which reads the ":/reports/" paths.
    raporKaynaklariniYukle();
    // Both data sets are added to m_sahip before Load receives it.
    m_sahip.AddDataSet(m_dsStokDurumu.get());
    m_sahip.AddDataSet(m_dsUrunVerKisiler.get());
    m_tanimlar->Load(StokRaporuDosyasi(), &m_sahip);
    m_tanimlar->Load(UrunVerKisilerDosyasi(), &m_sahip);
}

TfrmYeniRaporlar::~TfrmYeniRaporlar()
{
    // The reports end any run before the data sets they walk go away.
    m_tanimlar.reset();
}

QString TfrmYeniRaporlar::StokRaporuDosyasi() { return QStringLiteral(":/reports/RepStokRaporu.json"); }
QString TfrmYeniRaporlar::UrunVerKisilerDosyasi() { return QStringLiteral(":/reports/RepUrunVerKisiler.json"); }

TBRDefinition &TfrmYeniRaporlar::StokRaporuTanimi() const { return m_tanimlar->Definition(stokRaporuAdi); }
TBRDefinition &TfrmYeniRaporlar::UrunVerKisilerTanimi() const { return m_tanimlar->Definition(urunVerKisilerAdi); }

TBandRep &TfrmYeniRaporlar::RepStokRaporu() const
{
    // A reference dynamic_cast throws std::bad_cast if the report is not a TBandRep.
    return dynamic_cast<TBandRep &>(StokRaporuTanimi().Report());
}

TBandRep &TfrmYeniRaporlar::RepUrunVerKisiler() const
{
    return dynamic_cast<TBandRep &>(UrunVerKisilerTanimi().Report());
}

void TfrmYeniRaporlar::StokRaporuHazirla(const TProfil &profil, const QString &baslik)
{
    antetYaz(StokRaporuTanimi(), QStringLiteral("Antet_07_"), profil, QStringLiteral("BRLabStokBaslik"), baslik);
}

void TfrmYeniRaporlar::UrunVerKisilerHazirla(const TProfil &profil, const QString &baslik)
{
    antetYaz(UrunVerKisilerTanimi(), QStringLiteral("Antet_12_"), profil, QStringLiteral("BRLUrunVerKisiBaslik"),
             baslik);
}

void TfrmYeniRaporlar::Onizle(TBandRep &rapor, platform::db::Query &qry)
{
    qry.disableControls();
    struct KontrolKapali
    {
        platform::db::Query &qry;
        TBandRep &rapor;
        // Runs on every exit from Onizle, even when PreviewModal throws. It waits for the run to
        // end before enabling the controls again.
        ~KontrolKapali()
        {
            rapor.WaitForRun();
            qry.enableControls();
        }
    } kapali{qry, rapor};
    rapor.PreviewModal();
}
