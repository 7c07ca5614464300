// The document reports on both databases: delivery note, invoice, invoiced delivery note and
// the customer variants run headless on a small fixture of movements and exported to a
// recording filter; checked for line amounts, the VAT split, totals, the amount in words, the
// delivery list, the letterhead and the stationery switch. Also the line arithmetic and the
// print state alone, and that every name the code uses exists in the loaded layouts.
#include "app/BelgeRaporlari.h"
#include "app/Profil.h"
#include "app/Rutinler.h"
#include "app/unBandReps.h"
#include "platform/db/Query.h"
#include "report/BRDefinition.h"
#include "report/BRExportIntf.h"
#include "tests/app/TanitimFixture.h"

#include <QRegularExpression>

#include <cmath>

using namespace platform::db;

namespace
{

// Keeps every text line (and the point size it prints in) and the names of the graphics a
// report hands to an export filter.
class BelgeFiltresi : public TBRExportFilter
{
public:
    BelgeFiltresi()
        : TBRExportFilter(QString())
    {
    }
    // Keeps the text and the font's point size in parallel lists (index i of one matches index i
    // of the other), and ignores position, colour and alignment. The six-point test relies on the
    // pairing.
    void TextOut(long double, long double, const platform::gdi::Font &font, platform::gdi::ColorRef,
        TAlignment, const QString &text) override
    {
        texts << text;
        sizes << font.size;
    }
    // A null control is kept as an empty name, so the list still gets one entry per call.
    void AcceptGraphic(long double, long double, TBRPrintable *control) override
    {
        graphics << (control ? control->Name() : QString());
    }
    // A page's texts are the ones since the previous EndPage. A page with no text adds nothing to
    // pages, yet pageStart still moves to the end.
    void EndPage() override
    {
        if (texts.size() > pageStart)
            pages << texts.mid(pageStart);
        pageStart = texts.size();
    }
    QStringList texts;
    QList<int> sizes;
    QStringList graphics;
    QList<QStringList> pages;
    qsizetype pageStart = 0;
};

// Builds a QString from a UTF-16 literal, so the Turkish letters reach the checks unchanged.
QString t(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

TEST(BelgeSatiri, SplitsTheAmountChargedIntoNetAndVat)
{
    struct Case {
        const char *name;
        // fiyati is the unit price charged, tutari the amount charged and oran the VAT percent.
        // The expected values are the net unit price, the net amount and the VAT.
        double fiyati, tutari, oran;
        double birimNet, net, kdv;
    };
    const Case cases[] = {
        // 10 x 1,18 at 18 %: the invoice totals the 11,80 charged (not 11,45).
        { "charged amount kept", 1.18, 11.80, 18, 1.00, 10.00, 1.80 },
        { "net rounded, VAT the rest", 2.5, 10.00, 8, 2.31, 9.26, 0.74 },
        // 0,50 / 1,01 = 0,495049...: the net rounds up and the VAT is what is left.
        { "one percent", 0.50, 0.50, 1, 0.50, 0.50, 0.00 },
        { "rate 0: no VAT", 2.346, 7.04, 0, 2.35, 7.04, 0.0 },
        { "a large line", 999.99, 499995.00, 18, 847.45, 423724.58, 76270.42 },
        { "nothing charged", 0.99, 0, 18, 0.84, 0.0, 0.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TBelgeSatiri s = BelgeSatiriHesapla(c.fiyati, c.tutari, c.oran);
        EXPECT_NEAR(s.birimNet, c.birimNet, 1e-9);
        EXPECT_NEAR(s.net, c.net, 1e-9);
        EXPECT_NEAR(s.kdv, c.kdv, 1e-9);
        // The charged amount is carried into the line exactly, with no tolerance.
        EXPECT_EQ(s.tutar, c.tutari);
    }
    const TBelgeSatiri s = BelgeSatiriHesapla(1.18, 11.80, 18);
    // 10,00 net plus 1,80 VAT is taken back to whole kuruş before spelling, so the words show
    // exactly 11,80.
    EXPECT_EQ(YaziylaYaz(KurusYuvarla(s.net + s.kdv)), QStringLiteral("OnBir-Ytl-Seksen-Ykr"));
}

// The split is exact: N = G x 100 / (100 + rate) rounded once, halves away from zero.
TEST(BelgeSatiri, SplitsInWholeKurusWithHalvesAwayFromZero)
{
    struct Case {
        const char *name;
        // kdvDahil is the gross amount in kuruş and oran the rate in percent. net is the expected
        // net in kuruş.
        qint64 kdvDahil;
        int oran;
        qint64 net;
    };
    const Case cases[] = {
        // 303 x 100 / 120 = 252,5: a tie, rounded up (a double division gave 2,52).
        { "tie at 20 %", 303, 20, 253 },
        { "tie at 20 %, large", 29999997, 20, 24999998 },
        { "just below a tie at 20 %", 302, 20, 252 },
        // 11 x 100 / 110 = 10 exactly; 1155 x 100 / 110 = 1050; 231 x 100 / 110 = 210.
        { "10 % exact", 1155, 10, 1050 },
        // 99 x 100 / 110 = 90; 1 x 100 / 110 = 0,909.. -> 1; 5 x 100 / 110 = 4,54 -> 5.
        { "10 % one kuruş", 1, 10, 1 },
        { "10 % five kuruş", 5, 10, 5 },
        // 1111 x 100 / 110 = 1010; 1617 x 100 / 110 = 1470.
        { "10 % a few lira", 1617, 10, 1470 },
        // 27 x 100 / 108 = 25 exactly; 135 x 100 / 108 = 125.
        { "8 % exact", 135, 8, 125 },
        // 59 x 100 / 118 = 50 exactly; 1 kuruş at 18 %: 0,847 -> 1.
        { "18 % exact", 59, 18, 50 },
        { "18 % one kuruş", 1, 18, 1 },
        // 101 x 100 / 101 = 100; 0,50 at 1 %: 49,50495 -> 50.
        { "1 % exact", 101, 1, 100 },
        { "rate 0 keeps the amount", 999999999999, 0, 999999999999 },
        { "nothing charged", 0, 20, 0 },
        // A return: the same magnitude with the sign, ties away from zero as well.
        { "negative tie at 20 %", -303, 20, -253 },
        // The largest line the columns are tested with: 99.999,99 x 99.999 at 20 %.
        { "largest line at 20 %", 999989900001, 20, 833324916668 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KdvHaricKurus(c.kdvDahil, c.oran), c.net);
    }

    // Every amount up to 100.000,00 at every rate in use, against the definition: the distance
    // to the exact quotient is at most half a kuruş, and a tie went away from zero.
    for (int oran : { 0, 1, 8, 10, 18, 20 }) {
        SCOPED_TRACE(oran);
        // bolen is 100 + rate, the divisor of the definition. For example 120 at 20 %.
        const qint64 bolen = 100 + oran;
        int hatali = 0;
        // Ten million and one amounts for each of the six rates, from 0 up to 100.000,00 in kuruş.
        for (qint64 g = 0; g <= 10000000; ++g) {
            const qint64 n = KdvHaricKurus(g, oran);
            const qint64 fark = g * 100 - n * bolen; // bolen x (exact quotient - n)
            // A result is right if it is strictly within half a kuruş, or if the exact quotient is
            // n - 0,5, a tie taken upward. Take 303 at 20 %: n = 253 gives fark = 30300 - 30360 =
            // -60, and 2 x -60 = -120 = -bolen, so it passes. n = 252 would give +60, and 120 is
            // not below 120, so it would count as wrong.
            const bool dogru = 2 * std::llabs(fark) < bolen || 2 * fark == -bolen;
            hatali += !dogru;
        }
        EXPECT_EQ(hatali, 0);
    }
}

TEST(BelgeSatiri, AmountsAreTakenToTheKurusAsWritten)
{
    struct Case {
        double tutar;
        qint64 kurus;
    };
    // 1,555 x 7 = 10,885 lies just below the half as a double; as written it is a tie.
    const Case cases[] = { { 10.885, 1089 }, { 1.555 * 7, 1089 }, { 3.03, 303 }, { 0.005, 1 }, { -0.005, -1 },
        { 0.004999, 0 }, { 99999.99 * 99999, 999989900001 }, { 0, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tutar);
        EXPECT_EQ(TutarKurus(c.tutar), c.kurus);
    }
    // The layouts' expressions split with the same routine.
    EXPECT_DOUBLE_EQ(KdvHaric(3.03, 20), 2.53);
    EXPECT_DOUBLE_EQ(KdvTutari(3.03, 20), 0.50);
}

TEST(BelgeDurumu, BuildsTheDeliveryListAndTotalPerRun)
{
    TBelgeDurumu d;
    const QDate gun(2026, 3, 1);
    // A row counts once it is both prepared and reported as printed; the helper does both steps.
    auto ekle = [&d](const TBelgeSatiri &satir, bool liste, const QDate &tarih, const QString &no) {
        d.SatirHazirla(satir, liste, tarih, no);
        d.SatirYazildi(true);
    };
    ekle(BelgeSatiriHesapla(1.18, 11.80, 18), true, gun, QStringLiteral("A-000123"));
    ekle(BelgeSatiriHesapla(1.18, 11.80, 18), true, gun, QStringLiteral("A-000123"));
    // Each listed row appends "(dd.MM.yyyy-number) " with a trailing space. Two identical rows
    // give two entries, not one.
    EXPECT_EQ(d.IrsaliyeListesi(), QStringLiteral("(01.03.2026-A-000123) (01.03.2026-A-000123) "));
    // 11,80 + 11,80 = 23,60, and the words follow the total.
    EXPECT_NEAR(d.GenelToplam(), 23.60, 1e-9);
    EXPECT_EQ(d.Yaziyla(), t(u"YirmiÜç-Ytl-Altmış-Ykr"));

    // Without list extension (the invoiced delivery note) only the total grows.
    ekle(BelgeSatiriHesapla(10, 10, 0), false, gun, QStringLiteral("B-000001"));
    // A row prepared but not yet printed (it moved to the next page) does not count yet.
    d.SatirHazirla(BelgeSatiriHesapla(5, 5, 0), true, gun, QStringLiteral("C-1"));
    // 23,60 + 10,00 = 33,60. The 5,00 row is prepared but not printed, so it is left out.
    EXPECT_NEAR(d.GenelToplam(), 33.60, 1e-9);
    d.SatirYazildi(false);
    // After a prepared row is reported as not printed, a later SatirYazildi(true) without a new
    // SatirHazirla adds nothing to the total or the list.
    d.SatirYazildi(true);
    EXPECT_NEAR(d.GenelToplam(), 33.60, 1e-9);
    EXPECT_EQ(d.IrsaliyeListesi(), QStringLiteral("(01.03.2026-A-000123) (01.03.2026-A-000123) "));

    // A new run starts empty; a range list replaces the rows' entries and survives the reset.
    d.SetAralikIrsaliyeListesi(QStringLiteral("01.03.2026+A-000123, "));
    // The range list is set before Baslat(). Baslat() empties the total and the visible list, but
    // once a listed row prints, the list shows the range string instead of "(01.03.2026-X-1) ".
    d.Baslat();
    EXPECT_EQ(d.GenelToplam(), 0.0);
    EXPECT_TRUE(d.IrsaliyeListesi().isEmpty());
    ekle(BelgeSatiriHesapla(1.18, 11.80, 18), true, gun, QStringLiteral("X-1"));
    EXPECT_EQ(d.IrsaliyeListesi(), QStringLiteral("01.03.2026+A-000123, "));
}

TEST(BelgeRaporlari, VariantsKindsAndLetterhead)
{
    // The variant is picked by an exact, case-sensitive name: lower case or an unknown name falls
    // back to Standart.
    EXPECT_EQ(MusteriDuzeni(QStringLiteral("TOLUNLAR")), TMusteriDuzeni::Tolunlar);
    EXPECT_EQ(MusteriDuzeni(QStringLiteral("NUZA")), TMusteriDuzeni::Nuza);
    EXPECT_EQ(MusteriDuzeni(QStringLiteral("tolunlar")), TMusteriDuzeni::Standart);
    EXPECT_EQ(MusteriDuzeni(QStringLiteral("KORVADEN")), TMusteriDuzeni::Standart);

    // Only kinds 1 to 6 have a stationery layout; 0, 7 and -1 get null.
    for (int tur : { 0, 7, -1 })
        EXPECT_EQ(KirtasiyeDuzeni(tur), nullptr) << tur;
    EXPECT_EQ(KirtasiyeDuzeni(1)->rapor, TBelgeRaporu::Irsaliye);
    EXPECT_EQ(KirtasiyeDuzeni(4)->rapor, TBelgeRaporu::Fatura);
    EXPECT_EQ(KirtasiyeDuzeni(6)->rapor, TBelgeRaporu::IrsaFatura);

    TProfil p;
    p.FirmaAdi = t(u"Örnek Fırın");
    p.VergiDairesi = QStringLiteral("Merkez");
    p.VergiNo = QStringLiteral("1234567890");
    p.Adres = t(u"Çarşı Cad. 5");
    p.Ilce = t(u"Kadıköy");
    p.Il = t(u"İstanbul");
    // The three letterhead lines are the firm name, then "V.D. office - V.NO number", then the
    // address followed by "district-province".
    const std::array<QString, 3> a = BelgeAntetSatirlari(p);
    EXPECT_EQ(a[0], t(u"Örnek Fırın"));
    EXPECT_EQ(a[1], QStringLiteral("V.D. Merkez - V.NO 1234567890"));
    EXPECT_EQ(a[2], t(u"Çarşı Cad. 5 Kadıköy-İstanbul"));

    // The surname's left edge is 65 + 10 + 5 x 9 = 120 for a five-letter first name.
    EXPECT_EQ(SoyadiSolPiksel(65, QStringLiteral("Ahmet")), 65 + 10 + 45);
}

// Adds a report form on the seeded database to TanitimTest's connection and main window. It also
// replaces each report's preview step with a recorder.
class BandRepsTest : public TanitimTest
{
protected:
    void SetUp() override
    {
        TanitimTest::SetUp();
        // Seeding and report setup run only when the base fixture neither skipped nor failed.
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
        // The form is built after seeding, on the main window's connection.
        m_reps = std::make_unique<TfrmBandReps>(m_ana->ConnKorvadenMdb());
        // Headless preview: wait for the building thread and export the report once more.
        for (TBelgeRaporu r : TumBelgeRaporlari) {
            TBandRep &rapor = m_reps->Rapor(r);
            rapor.ShowProgress = false;
            // Instead of showing a preview, the callback waits for the build thread and counts the
            // call. It then notes which report ran and its error, exports once more into a local
            // BelgeFiltresi, and keeps the running total as it stands right after the run.
            rapor.OnPreview = [this, &rapor, r](TBRPrinter &) {
                rapor.WaitForRun();
                ++m_previews;
                m_shown = r;
                m_runError = rapor.LastRunError();
                BelgeFiltresi filter;
                rapor.ExportToFilter(filter);
                // The filter is local to the callback, so its lists are copied out for the checks.
                m_filter = { filter.texts, filter.sizes, filter.graphics, filter.pages };
                m_totalAfterRun = m_reps->GenelToplam();
            };
        }
    }

    void TearDown() override
    {
        // The form is destroyed before the base fixture tears down, since it was created on the
        // connection taken from the base fixture's main window.
        m_reps.reset();
        TanitimTest::TearDown();
    }

    void seed()
    {
        // One customer, number 2, with a company title and a tax office. The two products carry 18
        // % and 8 % VAT.
        conn().execute(
            QStringLiteral("INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI, VERGI_DAIRESI, "
                           "VERGI_NO, ADRESI) VALUES (2, 'Bayi', 'Ahmet', :SOYADI, 'Ahmet Market', "
                           "'Merkez', '1234567890', :ADRES)"),
            { t(u"Yılmaz"), t(u"Çarşı Sok. 3") });
        conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, KDV_ORANI, TURU) "
                                      "VALUES (10, 'Ekmek', 'ADET', 18, 'Cikti')"));
        conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, KDV_ORANI, TURU) "
                                      "VALUES (20, 'Pasta', 'ADET', 8, 'Cikti')"));
        const struct {
            int no, urun;
            double fiyat;
            int miktar;
            QString irsaliyeNo;
        } satirlar[] = {
            { 1, 10, 1.18, 10, QStringLiteral("A-000123") },
            { 2, 20, 2.5, 4, QStringLiteral("A-000124") },
        };
        // Each amount is price x quantity: 1,18 x 10 = 11,80 and 2,5 x 4 = 10,00, together the
        // 21,80 the tests expect. The two movements have different delivery numbers, so the
        // delivery list has two entries.
        for (const auto &s : satirlar)
            conn().execute(
                QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, "
                               "MIKTARI, TUTARI, TURU, IRSALIYE, FATURA, IRSALIYE_NO, PLAKA_NO) "
                               "VALUES (:NO, 2, :TARIH, :URUN, :FIYAT, :MIKTAR, :TUTAR, 'Cikti', "
                               "'Var', 'Var', :IRS, '34 ABC 12')"),
                { s.no, QDate(2026, 3, 1), s.urun, s.fiyat, s.miktar, s.fiyat * s.miktar, s.irsaliyeNo });
    }

    // Fills the document query with the movements (all, or none); `teslim`: with the
    // delivery's date, number and plate, which some commands' statements leave out.
    void fill(bool bos = false, bool teslim = true)
    {
        Query &q = m_reps->QryIrsaliyeFatura();
        // The query is closed before its statement and parameter are replaced.
        q.close();
        q.setSql(QStringLiteral("SELECT K.KISI_NO, K.UNVANI, K.ADI, K.SOYADI, K.VERGI_DAIRESI, K.VERGI_NO, "
                                "K.ADRESI, U.URUN_ADI, "
                                "U.BIRIMI, U.KDV_ORANI, H.FIYATI, H.MIKTARI, H.TUTARI ")
            + (teslim ? QStringLiteral(", H.TARIH, H.IRSALIYE_NO, H.PLAKA_NO ") : QString())
            + QStringLiteral(
                "FROM URUN_HAREKET H JOIN KISI K ON K.KISI_NO = H.KISI_NO "
                "JOIN URUN U ON U.URUN_KODU = H.URUN_KODU WHERE H.ISLEM_NO > :ALT ORDER BY H.ISLEM_NO"));
        // Every movement number inserted in this file is below 100, so ALT = 100 leaves the query
        // empty and 0 takes every row.
        q.paramByName(QStringLiteral("ALT")).setValue(bos ? 100 : 0);
        q.open();
    }

    TProfil profil() const
    {
        TProfil p;
        p.FirmaAdi = t(u"Örnek Fırın");
        p.VergiDairesi = QStringLiteral("Merkez");
        // The tax number 99 shows up as "V.D. Merkez - V.NO 99" on the letterhead.
        p.VergiNo = QStringLiteral("99");
        p.Adres = QStringLiteral("Cad. 1");
        p.Ilce = t(u"Kadıköy");
        p.Il = t(u"İstanbul");
        return p;
    }

    void run(TBelgeRaporu r)
    {
        // The counters and captured texts are reset, so each check sees only this run.
        m_previews = 0;
        m_filter = {};
        m_reps->Onizle(r);
        ASSERT_EQ(m_previews, 1);
        ASSERT_EQ(m_shown, r);
        ASSERT_TRUE(m_runError.isEmpty()) << m_runError.toStdString();
    }

    bool has(const QString &text) const { return m_filter.texts.contains(text); }
    // Counts the exported graphics whose names start with the prefix.
    int graphicsNamed(const QString &prefix) const
    {
        int n = 0;
        for (const QString &g : m_filter.graphics)
            n += g.startsWith(prefix);
        return n;
    }

    std::unique_ptr<TfrmBandReps> m_reps;
    int m_previews = 0;
    TBelgeRaporu m_shown = TBelgeRaporu::Irsaliye;
    QString m_runError;
    struct {
        QStringList texts;
        QList<int> sizes;
        QStringList graphics;
        QList<QStringList> pages;
    } m_filter;
    double m_totalAfterRun = 0;
};

TEST_P(BandRepsTest, InvoicesPrintLinesVatSplitTotalsWordsAndDeliveryList)
{
    struct Case {
        TBelgeRaporu rapor;
        int tur;
        QString baslik, yaziEtiketi;
        bool liste; // the invoice prints the delivery list
    };
    // tur is the kind passed to the print switch. liste marks the report that fills the delivery
    // list.
    const Case cases[] = {
        { TBelgeRaporu::Fatura, 3, QStringLiteral("F A T U R A"), QStringLiteral("BRLFaturaYaziyla"), true },
        { TBelgeRaporu::IrsaFatura, 5, t(u"İRSALİYELİ FATURA"), QStringLiteral("BRLIrsaFatYaziyla"), false },
    };
    fill();
    m_reps->AntetleriYazdir(profil());
    for (const Case &c : cases) {
        SCOPED_TRACE(BelgeRaporAdi(c.rapor).toStdString());
        m_reps->BosDoluIrsaliyeFatura(c.tur, QStringLiteral("Dolu"));
        run(c.rapor);
        // Lines: net unit price, net amount, VAT; sums, and the grand total is the 21,80 charged.
        for (const char *v : { "1,00", "10,00", "1,80", "2,31", "9,26", "0,74", "19,26", "2,54", "21,80" })
            EXPECT_TRUE(has(QString::fromLatin1(v))) << v << "\n" << m_filter.texts.join(u'|').toStdString();
        EXPECT_FALSE(has(QStringLiteral("21,39"))); // rate x price subtracted from the price
        EXPECT_NEAR(m_totalAfterRun, 21.80, 1e-9);
        EXPECT_TRUE(has(t(u"YirmiBir-Ytl-Seksen-Ykr")));
        EXPECT_TRUE(has(c.baslik));
        EXPECT_TRUE(has(t(u"Örnek Fırın")));
        EXPECT_TRUE(has(QStringLiteral("V.D. Merkez - V.NO 99")));
        EXPECT_TRUE(has(t(u"Cad. 1 Kadıköy-İstanbul")));
        EXPECT_TRUE(has(QStringLiteral("Ahmet Market")));
        EXPECT_TRUE(has(QStringLiteral("Ekmek")));
        // Only the invoice fills the delivery list; the invoiced delivery note leaves it empty.
        EXPECT_EQ(m_reps->IrsaliyeListesi().isEmpty(), !c.liste);
        if (c.liste) {
            EXPECT_EQ(
                m_reps->IrsaliyeListesi(), QStringLiteral("(01.03.2026-A-000123) (01.03.2026-A-000124) "));
            EXPECT_TRUE(m_filter.texts.join(u' ').contains(QStringLiteral("(01.03.2026-A-000123)")));
        }
    }
}

TEST_P(BandRepsTest, RangeListReplacesTheRowsOnTheInvoice)
{
    fill();
    // A range list takes the place of the rows' "(date-number)" entries on the invoice.
    m_reps->SetAralikIrsaliyeListesi(QStringLiteral("01.03.2026+A-000123, 01.03.2026+A-000124, "));
    run(TBelgeRaporu::Fatura);
    EXPECT_EQ(m_reps->IrsaliyeListesi(), QStringLiteral("01.03.2026+A-000123, 01.03.2026+A-000124, "));
    EXPECT_TRUE(m_filter.texts.join(u' ').contains(QStringLiteral("01.03.2026+A-000123,")));
    // A second run starts from zero again.
    run(TBelgeRaporu::Fatura);
    // The second run shows 21,80 and not 43,60, so each run starts its total from zero.
    EXPECT_NEAR(m_totalAfterRun, 21.80, 1e-9);
}

TEST_P(BandRepsTest, BlankOrPreprintedStationeryPerDocumentKind)
{
    struct Case {
        TBelgeRaporu rapor;
        int tur;
        QStringList basliklar; // captions printed on blank paper only
        QString serbest; // a data text printed in both modes
        QString cizgi; // column line prefix
    };
    const Case cases[] = {
        { TBelgeRaporu::Irsaliye, 1,
            { t(u"SEVK İRSALİYESİ"), t(u"SERİ:"), QStringLiteral("SIRA NO:"), t(u"TESLİM EDEN:"),
                t(u"ÜRÜN ADI"), QStringLiteral("A"), QStringLiteral("000123") },
            QStringLiteral("Ekmek"), QStringLiteral("BRShape") },
        { TBelgeRaporu::Fatura, 4,
            { QStringLiteral("F A T U R A"), QStringLiteral("GENEL TOPLAM:"), t(u"İRSALİYE TARİH VE NO:"),
                QStringLiteral("KDV TUTARI") },
            QStringLiteral("21,80"), QStringLiteral("BRShape") },
        { TBelgeRaporu::IrsaFatura, 6,
            { t(u"İRSALİYELİ FATURA"), t(u"TESLİM ALAN:"), QStringLiteral("TOPLAM:"), QStringLiteral("A") },
            QStringLiteral("21,80"), QStringLiteral("BRShape") },
    };
    fill();
    m_reps->AntetleriYazdir(profil());
    for (const Case &c : cases) {
        SCOPED_TRACE(BelgeRaporAdi(c.rapor).toStdString());
        // Running with "Dolu", then "Bos", then "Dolu" again checks that the switch works in both
        // directions, not just once.
        for (const bool bos : { false, true, false }) {
            SCOPED_TRACE(bos ? "Bos" : "Dolu");
            m_reps->BosDoluIrsaliyeFatura(c.tur, bos ? QStringLiteral("Bos") : QStringLiteral("Dolu"));
            run(c.rapor);
            for (const QString &b : c.basliklar)
                EXPECT_EQ(has(b), !bos) << b.toStdString();
            EXPECT_EQ(has(t(u"Örnek Fırın")), !bos);
            EXPECT_TRUE(has(c.serbest));
            EXPECT_TRUE(has(QStringLiteral("Ahmet Market")));
            EXPECT_EQ(graphicsNamed(c.cizgi) > 0, !bos);
            TBRDefinition &tanim = m_reps->Tanim(c.rapor);
            // The bands listed for the kind get all four frame sides in one mode and no frame side
            // in the other.
            for (const QString &bant : KirtasiyeDuzeni(c.tur)->bantlar) {
                const TBRFrame &f = tanim.Component<TBRCustomBand>(bant).Frame();
                EXPECT_EQ(f.DrawTop && f.DrawBottom && f.DrawLeft && f.DrawRight, !bos) << bant.toStdString();
                EXPECT_EQ(f.AnyFrame(), !bos) << bant.toStdString();
            }
            // The listed underline controls never get a bottom line, in either mode.
            for (const QString &ad : KirtasiyeDuzeni(c.tur)->altCizgiler)
                EXPECT_FALSE(tanim.Component<TBRPrintable>(ad).Frame().DrawBottom) << ad.toStdString();
        }
    }
}

TEST_P(BandRepsTest, EarlierPagesCarryTheTotalsAndWordsSoFar)
{
    // Twenty more lines of 10 x 1,18 at 18 %: 11,80 each, several pages of 148 mm.
    for (int no = 3; no <= 22; ++no)
        conn().execute(
            QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, "
                           "MIKTARI, TUTARI, TURU, IRSALIYE_NO) "
                           "VALUES (:NO, 2, :TARIH, 10, 1.18, 10, 11.8, 'Cikti', 'A-000125')"),
            { no, QDate(2026, 3, 2) });
    fill();
    run(TBelgeRaporu::Fatura);
    ASSERT_GE(m_filter.pages.size(), 2);
    // 21,80 + 20 x 11,80 = 257,80.
    EXPECT_NEAR(m_totalAfterRun, 257.80, 1e-9);
    EXPECT_TRUE(m_filter.pages.last().contains(YaziylaYaz(257.80)))
        << m_filter.pages.last().join(u'|').toStdString();
    EXPECT_TRUE(m_filter.pages.last().contains(QStringLiteral("257,80")));
    // The first page must not show the final figures, only its own running total.
    EXPECT_FALSE(m_filter.pages.first().contains(QStringLiteral("257,80")));
    EXPECT_FALSE(m_filter.pages.first().contains(YaziylaYaz(257.80)));
    // The first page's footer: the words of its own grand total (21,80 + n x 11,80).
    const QStringList &ilk = m_filter.pages.first();
    const auto satirlar = static_cast<int>(ilk.count(QStringLiteral("Ekmek")));
    ASSERT_GE(satirlar, 2);
    // Rows come in movement order: one bread, one cake, then more bread. So a first page with n
    // bread lines totals 11,80 + 10,00 + (n - 1) x 11,80. For example, 5 bread lines give 69,00.
    // The ASSERT above guarantees that the cake row is on that page.
    const double kismi = 21.80 + (satirlar - 1) * 11.80;
    EXPECT_TRUE(ilk.contains(YaziylaYaz(kismi))) << satirlar << " " << ilk.join(u'|').toStdString();
}

TEST_P(BandRepsTest, DeliveryNoteShowsShippingDataWithoutPrices)
{
    fill();
    // Kind 2 in "Dolu" mode.
    m_reps->BosDoluIrsaliyeFatura(2, QStringLiteral("Dolu"));
    run(TBelgeRaporu::Irsaliye);
    EXPECT_TRUE(has(QStringLiteral("01.03.2026")));
    EXPECT_TRUE(has(QStringLiteral("34 ABC 12")));
    // The delivery number "A-000123" prints as a series "A" and a number "000123".
    EXPECT_TRUE(has(QStringLiteral("000123")));
    EXPECT_TRUE(has(QStringLiteral("A")));
    // No net price and no amount in words on a delivery note.
    EXPECT_FALSE(has(QStringLiteral("2,31")));
    EXPECT_FALSE(has(t(u"YirmiBir-Ytl-Seksen-Ykr")));
}

TEST_P(BandRepsTest, StatementWithoutDeliveryFieldsStillPrintsTheDocuments)
{
    // Without date, number and plate in the statement, every report must still run.
    fill(false, false);
    for (TBelgeRaporu r : TumBelgeRaporlari) {
        SCOPED_TRACE(BelgeRaporAdi(r).toStdString());
        run(r);
        EXPECT_TRUE(has(QStringLiteral("Ahmet Market")));
    }
    run(TBelgeRaporu::Fatura);
    EXPECT_TRUE(has(t(u"YirmiBir-Ytl-Seksen-Ykr")));
    // Each row's entry becomes "(-) ", since date and number are empty around the dash.
    EXPECT_EQ(m_reps->IrsaliyeListesi(), QStringLiteral("(-) (-) "));
}

TEST_P(BandRepsTest, EmptyQueryPreviewsNothing)
{
    fill(true);
    for (TBelgeRaporu r : TumBelgeRaporlari)
        m_reps->Onizle(r);
    // Neither variant command may preview an empty query.
    m_reps->TOLUNLAR();
    m_reps->NUZA_TahirOrkun();
    EXPECT_EQ(m_previews, 0);
}

TEST_P(BandRepsTest, CustomerVariantsPrintDataOnlyWithTheirDeliveryList)
{
    struct Case {
        TBelgeRaporu rapor;
        // liste is the caption the title label must carry, and yaziEtiketi the label for the
        // words.
        QString liste; // the delivery list in the title: every row's entry, whole lines
        QString yaziEtiketi; // the words label
    };
    const Case cases[] = {
        { TBelgeRaporu::TolunlarFatura, QStringLiteral("01.03.2026+A-000123, 01.03.2026+A-000124,"),
            QStringLiteral("BRLabel165") },
        // The narrow box holds one entry a line.
        { TBelgeRaporu::TahirOrkun, QStringLiteral("01.03.2026+A-000123,\r01.03.2026+A-000124,"),
            QStringLiteral("BRLabel141") },
    };
    fill();
    m_reps->AntetleriYazdir(profil());
    for (const Case &c : cases) {
        SCOPED_TRACE(BelgeRaporAdi(c.rapor).toStdString());
        m_previews = 0;
        // Each variant has its own command instead of Onizle().
        if (c.rapor == TBelgeRaporu::TolunlarFatura)
            m_reps->TOLUNLAR();
        else
            m_reps->NUZA_TahirOrkun();
        ASSERT_EQ(m_previews, 1);
        ASSERT_EQ(m_shown, c.rapor);
        EXPECT_TRUE(m_runError.isEmpty()) << m_runError.toStdString();
        // The variants print data only: no title, no letterhead and no "GENEL TOPLAM:".
        EXPECT_FALSE(has(QStringLiteral("F A T U R A")));
        EXPECT_FALSE(has(t(u"Örnek Fırın")));
        EXPECT_FALSE(has(QStringLiteral("GENEL TOPLAM:")));
        EXPECT_TRUE(has(QStringLiteral("Ahmet Market")));
        EXPECT_TRUE(has(QStringLiteral("21,80")));
        EXPECT_TRUE(has(t(u"YirmiBir-Ytl-Seksen-Ykr")));
        const QString hepsi = m_filter.texts.join(u'|');
        // Only the part before the first "\r" is searched in the printed texts, because the narrow
        // box splits the list across lines. The full caption is compared on the label below.
        EXPECT_TRUE(hepsi.contains(c.liste.section(u'\r', 0, 0))) << hepsi.toStdString();
        EXPECT_TRUE(hepsi.contains(QStringLiteral("A-000123"))) << hepsi.toStdString();
        EXPECT_EQ(m_reps->Tanim(c.rapor)
                      .Component<TBRLabel>(QStringLiteral("BRLabel")
                          + (c.rapor == TBelgeRaporu::TolunlarFatura ? QStringLiteral("158")
                                                                     : QStringLiteral("145")))
                      .Caption(),
            c.liste);
        // The surname follows the first name ("Ahmet": 10 + 9 x 5 pixels further right).
        const TAdSoyadAlanlari alanlar = AdSoyadAlanlari(c.rapor);
        TBRDefinition &tanim = m_reps->Tanim(c.rapor);
        // 10 + 9 x 5 = 55 pixels for the five-letter first name, within one pixel.
        EXPECT_NEAR(tanim.Component<TBRPrintable>(alanlar.soyadi).PixelLeft(),
            tanim.Component<TBRPrintable>(alanlar.adi).PixelLeft() + 55, 1);
    }

    // The variant delivery note is data only by its layout.
    run(TBelgeRaporu::TolunlarIrsaliye);
    EXPECT_FALSE(has(t(u"SEVK İRSALİYESİ")));
    EXPECT_FALSE(has(t(u"Örnek Fırın")));
    EXPECT_TRUE(has(QStringLiteral("Ahmet Market")));
    EXPECT_TRUE(has(QStringLiteral("Ekmek")));
    EXPECT_FALSE(has(QStringLiteral("2,31")));
}

// The largest line a document takes (99.999,99 x 99.999) at 20 % and at 0 % VAT, on every
// invoice layout: each figure prints whole in its column, and no amount, the line's VAT
// and the page totals included, shrinks below 6 points on the page the PDF is made from.
TEST_P(BandRepsTest, LargestLineAmountsPrintWholeAndNoSmallerThanSixPoints)
{
    conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, KDV_ORANI, TURU) "
                                  "VALUES (30, 'Un', 'ADET', 20, 'Cikti'), (40, 'Su', 'ADET', 0, 'Cikti')"));
    for (int urun : { 30, 40 })
        conn().execute(
            QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, MIKTARI, "
                           "TUTARI, TURU, IRSALIYE, FATURA, IRSALIYE_NO, PLAKA_NO) "
                           "VALUES (:NO, 2, :TARIH, :URUN, 99999.99, 99999, 9999890000.01, 'Cikti', "
                           "'Var', 'Var', 'A-000125', '34 ABC 12')"),
            { urun, QDate(2026, 3, 1), urun });
    fill();
    // 9.999.890.000,01 at 20 %: net 8.333.241.666,675 rounds away from zero.
    const QString net20 = QStringLiteral("8333241666,68"), kdv20 = QStringLiteral("1666648333,33");
    const QString net0 = QStringLiteral("9999890000,01");
    struct Case {
        TBelgeRaporu rapor;
        QStringList rakamlar;
    };
    const Case cases[] = {
        { TBelgeRaporu::Fatura, { net20, kdv20, net0 } },
        { TBelgeRaporu::IrsaFatura, { net20, kdv20, net0 } },
        { TBelgeRaporu::TahirOrkun, { net20, net0 } },
        { TBelgeRaporu::TolunlarFatura, { net20, net0 } },
    };
    // Matches plain amounts, digits without thousand separators and two decimals. Only these texts
    // have their point size checked.
    const QRegularExpression tutar(QStringLiteral("^\\d+,\\d\\d$"));
    for (const Case &c : cases) {
        SCOPED_TRACE(BelgeRaporAdi(c.rapor).toStdString());
        m_previews = 0;
        if (c.rapor == TBelgeRaporu::TolunlarFatura)
            m_reps->TOLUNLAR();
        else if (c.rapor == TBelgeRaporu::TahirOrkun)
            m_reps->NUZA_TahirOrkun();
        else
            m_reps->Onizle(c.rapor);
        ASSERT_EQ(m_previews, 1);
        ASSERT_TRUE(m_runError.isEmpty()) << m_runError.toStdString();
        for (const QString &rakam : c.rakamlar)
            EXPECT_TRUE(has(rakam)) << rakam.toStdString() << "\n" << m_filter.texts.join(u'|').toStdString();
        // The sizes must pair with the texts one to one before they are indexed together.
        ASSERT_EQ(m_filter.sizes.size(), m_filter.texts.size());
        int tutarlar = 0;
        for (qsizetype i = 0; i < m_filter.texts.size(); ++i) {
            if (!tutar.match(m_filter.texts[i]).hasMatch())
                continue;
            ++tutarlar;
            EXPECT_GE(m_filter.sizes[i], 6) << m_filter.texts[i].toStdString();
        }
        // There must be at least as many amount texts as expected figures, so the size check
        // cannot pass on an empty page.
        EXPECT_GE(tutarlar, c.rakamlar.size());
    }
}

TEST_P(BandRepsTest, EveryNameTheCodeUsesIsInTheLayouts)
{
    // A name passes if the layout has it as either a control or a band.
    auto var = [this](TBelgeRaporu r, const QString &ad) {
        TBRDefinition &tanim = m_reps->Tanim(r);
        EXPECT_TRUE(tanim.FindControl(ad) || tanim.FindBand(ad))
            << BelgeRaporAdi(r).toStdString() << " " << ad.toStdString();
    };
    for (TBelgeRaporu r : TumBelgeRaporlari) {
        for (const QString &ad : AntetEtiketleri(r))
            var(r, ad);
        const TAdSoyadAlanlari a = AdSoyadAlanlari(r);
        // Reports without separate first-name and surname fields return an empty name and are
        // skipped.
        if (!a.adi.isEmpty()) {
            var(r, a.adi);
            var(r, a.soyadi);
        }
        // Each layout must have no event handler left unbound.
        EXPECT_TRUE(m_reps->Tanim(r).UnboundHandlers().isEmpty()) << BelgeRaporAdi(r).toStdString();
    }
    // Each of the six kinds must name controls, bands and underlines that exist in its own report.
    for (int tur = 1; tur <= 6; ++tur) {
        const TKirtasiyeDuzeni *d = KirtasiyeDuzeni(tur);
        for (const QStringList *liste : { &d->kontroller, &d->bantlar, &d->altCizgiler })
            for (const QString &ad : *liste)
                var(d->rapor, ad);
    }
    for (const QString &ad : TolunlarKapaliEtiketler())
        var(TBelgeRaporu::TolunlarFatura, ad);
    for (const QString &ad : TahirOrkunKapaliEtiketler())
        var(TBelgeRaporu::TahirOrkun, ad);
    for (const char *ad : { "BRLFaturaYaziyla", "BRLIrsTarNo" })
        var(TBelgeRaporu::Fatura, QString::fromLatin1(ad));
    var(TBelgeRaporu::IrsaFatura, QStringLiteral("BRLIrsaFatYaziyla"));
    var(TBelgeRaporu::TahirOrkun, QStringLiteral("BRLabel141"));
    var(TBelgeRaporu::TahirOrkun, QStringLiteral("BRLabel145"));
    var(TBelgeRaporu::TolunlarFatura, QStringLiteral("BRLabel165"));
    var(TBelgeRaporu::TolunlarFatura, QStringLiteral("BRLabel158"));
}

// Registers this fixture's TEST_P cases with the macro's parameter list, so that each one runs
// once per database.
KORVADEN_BOTH_DATABASES(BandRepsTest);
