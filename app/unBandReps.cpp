/*
 * Builds and runs the document reports over one shared query. The constructor loads every layout
 * from compiled-in resources against a single data set over QryIrsaliyeFatura. bindHandlers then
 * attaches band handlers that feed the print state (TBelgeDurumu) row by row and fill computed
 * labels while pages are built. Each setup call (letterhead, blank or filled stationery, surname
 * placement, variant delivery lists) first waits for any running build of its report before
 * touching that report's components. Onizle waits for every report, since all of them read the
 * same query. The helpers in the anonymous namespace break a delivery list into label lines at
 * entry boundaries.
 */
#include "app/unBandReps.h"

#include "app/Profil.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "report/BRCtrls.h"
#include "report/BRDbDataSet.h"
#include "report/BRDefinition.h"

#include <algorithm>
#include <utility>
#include <vector>

// The layouts live in a static library's resource file, which must be registered by hand.
static void belgeKaynaklariniYukle()
{
    // Must run before any layout is loaded, because belgeDosyasi's paths point into this resource.
    Q_INIT_RESOURCE(reports);
}

namespace pdb = platform::db;

namespace
{

QString belgeDosyasi(TBelgeRaporu rapor)
{
    // The resource path is ":/reports/" plus the report's name plus ".json"; the constructor loads
    // each layout from it.
    return QStringLiteral(":/reports/") + BelgeRaporAdi(rapor) + QStringLiteral(".json");
}

// The statements differ by command: the delivery's date and number are not in every one.
QDate tarihAlani(const pdb::Query &q)
{
    const pdb::Field *alan = q.findField(QStringLiteral("TARIH"));
    // findField gives null when the open statement has no such column; the row then yields a null
    // date rather than an error.
    return alan ? alan->asDateTime().date() : QDate();
}

QString irsaliyeNoAlani(const pdb::Query &q)
{
    const pdb::Field *alan = q.findField(QStringLiteral("IRSALIYE_NO"));
    return alan ? alan->asString() : QString();
}

// The delivery list's entries as lines of the label, broken only between entries (the
// label's own wrapping would also break inside an entry, at the hyphen of its number): each
// line with the number of entries it holds.
std::vector<std::pair<QString, int>> listeSatirlari(TBRLabel &etiket, const QStringList &girdiler)
{
    // Greedy fill: each entry is appended to the current line while the label still formats the
    // candidate on one line. For entries a, b, c where "a b" fits and "a b c" wraps, the result is
    // ("a b", 2), ("c", 1). Empty input gives an empty vector.
    std::vector<std::pair<QString, int>> satirlar;
    QString satir;
    int adet = 0;
    for (const QString &girdi : girdiler) {
        const QString aday = satir.isEmpty() ? girdi : satir + u' ' + girdi;
        // The label is used as the measuring device, so its caption is left holding the last
        // candidate; every caller overwrites it afterwards.
        etiket.SetCaption(aday);
        // The empty-line check keeps an entry wider than the label on a line of its own, instead
        // of emitting an empty line before it.
        if (!satir.isEmpty() && etiket.FormattedLines().size() > 1) {
            satirlar.emplace_back(satir, adet);
            satir = girdi;
            adet = 1;
        } else {
            satir = aday;
            ++adet;
        }
    }
    // The line still being built when the entries run out is emitted last.
    if (!satir.isEmpty())
        satirlar.emplace_back(satir, adet);
    return satirlar;
}

QStringList girdilerOf(const QString &liste)
{
    // Runs of spaces and leading or trailing spaces produce no empty entries.
    return liste.split(u' ', Qt::SkipEmptyParts);
}

// Sets the whole delivery list into its label a line at a time; the label stretches.
void listeyiYaz(TBRLabel &etiket, const QString &liste)
{
    QStringList satirlar;
    for (const auto &[satir, adet] : listeSatirlari(etiket, girdilerOf(liste)))
        satirlar << satir;
    // Each entry-bounded line becomes one line of the caption, separated by '\r'.
    etiket.SetCaption(satirlar.join(u'\r'));
}

// Fills a fixed box with whole entries, as many lines as it prints on the page under way;
// when they do not all fit, its last line says that the list continues. Returns the entries
// placed.
int kutuyaYaz(TBRLabel &etiket, const QStringList &girdiler)
{
    // Clamped to at least one line, so a box reporting zero or fewer lines still shows the
    // continuation note.
    const auto enCok = static_cast<size_t>(std::max(1, etiket.LinesInBox()));
    const auto satirlar = listeSatirlari(etiket, girdiler);
    QStringList yazilan;
    int yerlesen = 0;
    for (size_t i = 0; i < satirlar.size(); ++i) {
        if (satirlar.size() > enCok && i + 1 == enCok) {
            yazilan << ListeDevamNotu();
            break;
        }
        yazilan << satirlar[i].first;
        yerlesen += satirlar[i].second;
    }
    etiket.SetCaption(yazilan.join(u'\r'));
    // The caller slices the entry list at this count to get what continues after the lines.
    return yerlesen;
}

void cerceveYaz(TBRFrame &cerceve, bool ciz)
{
    // All four sides are set together, so a band frame is either fully drawn or fully absent.
    cerceve.DrawTop = ciz;
    cerceve.DrawBottom = ciz;
    cerceve.DrawLeft = ciz;
    cerceve.DrawRight = ciz;
}

} // namespace

// m_veri wraps *m_qryIrsaliyeFatura, so the query has to be created first. That holds because of
// the members' declaration order in the class, not the order of this list.
TfrmBandReps::TfrmBandReps(pdb::Connection &connection, QWidget *parent)
    : QWidget(parent)
    , m_qryIrsaliyeFatura(std::make_unique<pdb::Query>(connection))
    , m_veri(std::make_unique<TBRDbDataSet>(*m_qryIrsaliyeFatura, QStringLiteral("QryIrsaliyeFatura")))
    , m_veriSahibi(std::make_unique<TBRDataSetOwner>())
    , m_tanimlar(std::make_unique<TBRDefinitionLibrary>())
    , m_durum(std::make_unique<TBelgeDurumu>())
{
    belgeKaynaklariniYukle();
    BelgeIfadeleriniKaydet();
    setObjectName(QStringLiteral("frmBandReps"));
    setWindowTitle(QStringLiteral("Band Reports"));
    m_qryIrsaliyeFatura->setObjectName(QStringLiteral("QryIrsaliyeFatura"));
    // The data set is registered with the owner before any layout is loaded with that owner.
    m_veriSahibi->AddDataSet(m_veri.get());
    for (TBelgeRaporu rapor : TumBelgeRaporlari) {
        // One layout per entry of TumBelgeRaporlari; Tanim later finds each by the same name.
        TCustomBandRep &r = m_tanimlar->Load(belgeDosyasi(rapor), m_veriSahibi.get()).Report();
        // The preview opens on the pages alone, without thumbnails or the search panel.
        r.PrevShowThumbs = false;
        r.PrevShowSearch = false;
    }
    // Runs after all layouts are loaded, since it looks up components in each of them.
    bindHandlers();
}

TfrmBandReps::~TfrmBandReps()
{
    // A building thread must not outlive the query and the state it reads.
    for (TBelgeRaporu rapor : TumBelgeRaporlari)
        Rapor(rapor).WaitForRun();
}

TBRDefinition &TfrmBandReps::Tanim(TBelgeRaporu rapor) const
{
    // Lookup is by the report's name, the same name its resource file was loaded under.
    return m_tanimlar->Definition(BelgeRaporAdi(rapor));
}

TBandRep &TfrmBandReps::Rapor(TBelgeRaporu rapor) const
{
    // A reference dynamic_cast throws std::bad_cast if the loaded report is not a TBandRep.
    return dynamic_cast<TBandRep &>(Tanim(rapor).Report());
}

void TfrmBandReps::SetAralikIrsaliyeListesi(const QString &liste)
{
    m_durum->SetAralikIrsaliyeListesi(liste);
}

double TfrmBandReps::GenelToplam() const
{
    return m_durum->GenelToplam();
}

QString TfrmBandReps::IrsaliyeListesi() const
{
    return m_durum->IrsaliyeListesi();
}

bool TfrmBandReps::sorguBos() const
{
    // A closed query counts as empty; handlers and commands use this as their guard.
    return !m_qryIrsaliyeFatura->isActive() || m_qryIrsaliyeFatura->isEmpty();
}

void TfrmBandReps::bindHandlers()
{
    // The handlers capture references to the query and state. These are objects owned by this
    // container, so they stay valid as long as the reports that call the handlers.
    pdb::Query &q = *m_qryIrsaliyeFatura;
    TBelgeDurumu &durum = *m_durum;
    // Bound as each report's before-print event, so every run begins with a fresh Baslat of the
    // shared state.
    auto basla = [&durum](TCustomBandRep &, bool &) { durum.Baslat(); };
    auto satirEkle = [&q, &durum](bool listeyiUzat) {
        // Reads price, amount and VAT rate from the query's current row, so it must run while the
        // detail band sits on that row.
        const TBelgeSatiri satir = BelgeSatiriHesapla(q.fieldByName(QStringLiteral("FIYATI")).asFloat(),
            q.fieldByName(QStringLiteral("TUTARI")).asFloat(),
            q.fieldByName(QStringLiteral("KDV_ORANI")).asFloat());
        if (!listeyiUzat) {
            durum.SatirHazirla(satir, false, QDate(), QString());
            return;
        }
        // Only the detail bands bound with true pass the row's date and delivery number, empty
        // when the statement lacks them.
        durum.SatirHazirla(satir, true, tarihAlani(q), irsaliyeNoAlani(q));
    };
    // Finds a label by component name inside one report's definition.
    auto etiket = [this](TBelgeRaporu rapor, const QString &ad) -> TBRLabel & {
        return Tanim(rapor).Component<TBRLabel>(ad);
    };
    // Builds a handler that writes the state's amount in words into the named label, skipping
    // empty queries.
    auto yaziyla = [this, &durum, etiket](TBelgeRaporu rapor, const QString &ad) {
        return [this, &durum, etiket, rapor, ad](TBRCustomBand &, bool &) {
            if (!sorguBos())
                etiket(rapor, ad).SetCaption(durum.Yaziyla());
        };
    };
    // The variants' title box takes the entries it prints, measured on the page of this run
    // (a printer's resolution or the stored page's); the rest follows the lines.
    auto baslikListesi = [this, etiket](TBelgeRaporu rapor, const QString &ad) {
        return [this, etiket, rapor, ad](TBRCustomBand &, bool &) {
            if (sorguBos())
                return;
            const QStringList &girdiler = m_varyantListesi.girdiler;
            const int yerlesen = kutuyaYaz(etiket(rapor, ad), girdiler);
            // What the box could not hold is kept as a space-joined string. With 7 entries and 4
            // placed, entries 5 to 7 go to the continuation band.
            m_varyantListesi.devam = girdiler.mid(yerlesen).join(u' ');
        };
    };
    auto devamListesi = [this, etiket](TBelgeRaporu rapor) {
        return [this, etiket, rapor](TBRCustomBand &, bool &yaz) {
            // The out-parameter decides whether the continuation band prints, so nothing prints
            // when everything fitted or the query is empty.
            yaz = !sorguBos() && !m_varyantListesi.devam.isEmpty();
            if (yaz)
                listeyiYaz(etiket(rapor, QStringLiteral("BRLIrsDevam")), m_varyantListesi.devam);
        };
    };
    // Each report that runs the shared state starts it in a before-print event. TolunlarIrsaliye
    // starts it but gets no line handlers below.
    Tanim(TBelgeRaporu::Irsaliye).BindHandler(QStringLiteral("RepIrsaliyeBeforePrint"), basla);
    Tanim(TBelgeRaporu::IrsaFatura).BindHandler(QStringLiteral("RepIrsaFaturaBeforePrint"), basla);
    for (TBelgeRaporu r : { TBelgeRaporu::Fatura, TBelgeRaporu::TahirOrkun, TBelgeRaporu::TolunlarFatura,
             TBelgeRaporu::TolunlarIrsaliye })
        Tanim(r).BindHandler(QStringLiteral("BandFaturaBeforePrint"), basla);
    // The invoice-style detail bands add each row with its date and number, building the delivery
    // list.
    for (TBelgeRaporu r : { TBelgeRaporu::Fatura, TBelgeRaporu::TahirOrkun, TBelgeRaporu::TolunlarFatura })
        Tanim(r).BindHandler(
            QStringLiteral("BRBand1BeforePrint"), [satirEkle](TBRCustomBand &, bool &) { satirEkle(true); });
    // The invoiced delivery note adds its rows without extending the list.
    Tanim(TBelgeRaporu::IrsaFatura)
        .BindHandler(
            QStringLiteral("BRBand3BeforePrint"), [satirEkle](TBRCustomBand &, bool &) { satirEkle(false); });
    // After each detail band, the state learns whether the band actually printed.
    auto yazildi = [&durum](TBRCustomBand &, bool basildi) { durum.SatirYazildi(basildi); };
    for (TBelgeRaporu r : { TBelgeRaporu::Fatura, TBelgeRaporu::TahirOrkun, TBelgeRaporu::TolunlarFatura })
        Tanim(r).BindHandler(QStringLiteral("BRBand1AfterPrint"), yazildi);
    Tanim(TBelgeRaporu::IrsaFatura).BindHandler(QStringLiteral("BRBand3AfterPrint"), yazildi);

    // The invoice's footer writes the total in words.
    Tanim(TBelgeRaporu::Fatura)
        .BindHandler(QStringLiteral("PageFooterBand2BeforePrint"),
            yaziyla(TBelgeRaporu::Fatura, QStringLiteral("BRLFaturaYaziyla")));
    // The delivery list follows the last line, wrapping onto further pages when it is long.
    Tanim(TBelgeRaporu::Fatura)
        .BindHandler(
            QStringLiteral("BRBandIrsTarNoBeforePrint"), [this, &durum, etiket](TBRCustomBand &, bool &) {
                if (!sorguBos())
                    listeyiYaz(
                        etiket(TBelgeRaporu::Fatura, QStringLiteral("BRLIrsTarNo")), durum.IrsaliyeListesi());
            });
    Tanim(TBelgeRaporu::IrsaFatura)
        .BindHandler(QStringLiteral("BRBand9BeforePrint"),
            yaziyla(TBelgeRaporu::IrsaFatura, QStringLiteral("BRLIrsaFatYaziyla")));
    Tanim(TBelgeRaporu::TahirOrkun)
        .BindHandler(QStringLiteral("BRBand12BeforePrint"),
            yaziyla(TBelgeRaporu::TahirOrkun, QStringLiteral("BRLabel141")));
    Tanim(TBelgeRaporu::TolunlarFatura)
        .BindHandler(QStringLiteral("BRBand15BeforePrint"),
            yaziyla(TBelgeRaporu::TolunlarFatura, QStringLiteral("BRLabel165")));
    // The two variants fill their title boxes from the entries varyantListesiHazirla prepared.
    Tanim(TBelgeRaporu::TahirOrkun)
        .BindHandler(QStringLiteral("BRBand11BeforePrint"),
            baslikListesi(TBelgeRaporu::TahirOrkun, QStringLiteral("BRLabel145")));
    Tanim(TBelgeRaporu::TolunlarFatura)
        .BindHandler(QStringLiteral("BRBand14BeforePrint"),
            baslikListesi(TBelgeRaporu::TolunlarFatura, QStringLiteral("BRLabel158")));
    for (TBelgeRaporu r : { TBelgeRaporu::TahirOrkun, TBelgeRaporu::TolunlarFatura })
        Tanim(r).BindHandler(QStringLiteral("BRBandIrsDevamBeforePrint"), devamListesi(r));
}

void TfrmBandReps::AntetleriYazdir(const TProfil &profil)
{
    // The three profile lines are paired index by index with each report's three label names.
    const std::array<QString, 3> satirlar = BelgeAntetSatirlari(profil);
    for (TBelgeRaporu rapor : TumBelgeRaporlari) {
        // A build may still be reading these labels on its thread, so the caption change waits for
        // it.
        Rapor(rapor).WaitForRun();
        const std::array<QString, 3> etiketler = AntetEtiketleri(rapor);
        for (size_t i = 0; i < etiketler.size(); ++i)
            Tanim(rapor).Component<TBRLabel>(etiketler[i]).SetCaption(satirlar[i]);
    }
}

void TfrmBandReps::BosDoluIrsaliyeFatura(int tur, const QString &mod)
{
    const TKirtasiyeDuzeni *duzen = KirtasiyeDuzeni(tur);
    // A kind with no stationery layout changes nothing.
    if (!duzen)
        return;
    TBRDefinition &tanim = Tanim(duzen->rapor);
    Rapor(duzen->rapor).WaitForRun();
    // Any mode other than "Bos" counts as filled, so "Dolu" and an empty string both print the
    // captions and frames.
    const bool dolu = mod != u"Bos";
    // Captions are switched on or off, and band frames are drawn or dropped, together by mode.
    for (const QString &ad : duzen->kontroller)
        tanim.Component<TBRPrintable>(ad).SetEnabled(dolu);
    for (const QString &ad : duzen->bantlar)
        cerceveYaz(tanim.Component<TBRCustomBand>(ad).Frame(), dolu);
    // These fields lose their bottom line in both modes.
    for (const QString &ad : duzen->altCizgiler)
        tanim.Component<TBRPrintable>(ad).Frame().DrawBottom = false;
}

void TfrmBandReps::SoyadiYerlestir(TBelgeRaporu rapor)
{
    const TAdSoyadAlanlari alanlar = AdSoyadAlanlari(rapor);
    // Reports without a first-name field, and empty queries, are left as they are.
    if (alanlar.adi.isEmpty() || sorguBos())
        return;
    Rapor(rapor).WaitForRun();
    // Moves the query cursor to its first row, so the name is read from there and the cursor is
    // left there.
    m_qryIrsaliyeFatura->first();
    const QString adi = m_qryIrsaliyeFatura->fieldByName(QStringLiteral("ADI")).asString();
    TBRDefinition &tanim = Tanim(rapor);
    const TBRPrintable &adAlani = tanim.Component<TBRPrintable>(alanlar.adi);
    TBRPrintable &soyadAlani = tanim.Component<TBRPrintable>(alanlar.soyadi);
    // The surname's new left edge is derived from the first-name field's left pixel and the name
    // text.
    const int piksel = SoyadiSolPiksel(adAlani.PixelLeft(), adi);
    // A fixed box keeps its right edge: the surname moves, the field after it does not.
    const long double sag = soyadAlani.Size().Left() + soyadAlani.Size().Width();
    // The pixel position is converted into the size's own unit before it is stored.
    soyadAlani.Size().SetLeft(soyadAlani.Size().FromPixels(piksel));
    const auto *etiket = dynamic_cast<const TBRCustomLabel *>(&soyadAlani);
    // Only fixed-size labels are narrowed to keep their right edge, and never below 10 pixels.
    // Other printables keep their width, so their right edge moves with the left.
    if (etiket && !etiket->AutoSize())
        soyadAlani.Size().SetWidth(
            std::max<long double>(sag - soyadAlani.Size().Left(), soyadAlani.Size().FromPixels(10)));
}

void TfrmBandReps::varyantListesiHazirla(TBelgeRaporu rapor, const QString &kutu)
{
    // The previous build must finish before the shared query is walked and the box is cleared.
    Rapor(rapor).WaitForRun();
    // The range list, or one entry per row of the document: date "+" number ",".
    QString liste = m_durum->AralikIrsaliyeListesi();
    // A range command supplies the list; otherwise every row contributes its date and number.
    if (liste.isEmpty()) {
        pdb::Query &q = *m_qryIrsaliyeFatura;
        for (q.first(); !q.eof(); q.next())
            liste += BelgeTarihi(tarihAlani(q)) + u'+' + irsaliyeNoAlani(q) + QStringLiteral(", ");
        // The walk leaves the cursor at end of file, so it is put back on the first row for the
        // run.
        q.first();
    }
    m_varyantListesi.girdiler = girdilerOf(liste);
    // Clearing the remainder keeps a previous run's continuation from printing on this one.
    m_varyantListesi.devam.clear();
    // The box is filled when the run prints it; until then it shows nothing of another list.
    Tanim(rapor).Component<TBRLabel>(kutu).SetCaption(QString());
}

void TfrmBandReps::TolunlarHazirla()
{
    // Returns early on an empty query. Otherwise the surname is placed, then the list is prepared,
    // then the variant's captions are switched off.
    if (sorguBos())
        return;
    SoyadiYerlestir(TBelgeRaporu::TolunlarFatura);
    varyantListesiHazirla(TBelgeRaporu::TolunlarFatura, QStringLiteral("BRLabel158"));
    for (const QString &ad : TolunlarKapaliEtiketler())
        Tanim(TBelgeRaporu::TolunlarFatura).Component<TBRPrintable>(ad).SetEnabled(false);
}

void TfrmBandReps::TahirOrkunHazirla()
{
    if (sorguBos())
        return;
    SoyadiYerlestir(TBelgeRaporu::TahirOrkun);
    varyantListesiHazirla(TBelgeRaporu::TahirOrkun, QStringLiteral("BRLabel145"));
    for (const QString &ad : TahirOrkunKapaliEtiketler())
        Tanim(TBelgeRaporu::TahirOrkun).Component<TBRPrintable>(ad).SetEnabled(false);
}

void TfrmBandReps::TOLUNLAR()
{
    // The guard means an empty query neither changes the layout nor opens a preview.
    if (sorguBos())
        return;
    TolunlarHazirla();
    Onizle(TBelgeRaporu::TolunlarFatura);
}

void TfrmBandReps::NUZA_TahirOrkun()
{
    if (sorguBos())
        return;
    TahirOrkunHazirla();
    Onizle(TBelgeRaporu::TahirOrkun);
}

void TfrmBandReps::Onizle(TBelgeRaporu rapor)
{
    // A closed preview's building thread may still be ending; the query is its data.
    for (TBelgeRaporu r : TumBelgeRaporlari)
        Rapor(r).WaitForRun();
    // Checked after the wait, since the query state may change while the previous build finishes.
    if (sorguBos())
        return;
    // Blocks until the preview window closes.
    Rapor(rapor).PreviewModal();
}
