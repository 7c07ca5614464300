// The daily reports window on both databases: each of the eleven reports run headless from
// the window into its page store and exported to a recording filter, checked for its rows,
// title, letterhead and totals; the filters, the window's defaults, the date correction and
// the layouts' names.
#include "app/CariRaporSorgulari.h"
#include "app/CariRaporlar.h"
#include "app/KisiArama.h"
#include "app/Profil.h"
#include "app/unCariIslem.h"
#include "app/unCariRaporlar.h"
#include "app/unKisiAraBul.h"
#include "platform/db/Query.h"
#include "platform/text/Cp1254.h"
#include "report/BRCtrls.h"
#include "report/BRDefinition.h"
#include "report/BRExportIntf.h"
#include "report/BRMetaSearch.h"
#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "tests/app/SeciciFixture.h"
#include "tests/app/TanitimFixture.h"
#include "tests/report/ControlsTestSupport.h"
#include "tests/report_output/PdfTools.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>

using namespace platform::db;

namespace
{

// Builds a QString from a u"" literal, so Turkish letters such as ı, ş and İ keep their code
// points whatever the narrow character set is. Every expected text with a non-ASCII letter goes
// through it.
QString t(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Every show() call selects the range from mart1 to mart31. The seed puts movement 9 on 1
// February, outside the range, and movement 10 on 31 March, inside it, so the cases check that
// both ends are inclusive.
const QDate mart1(2026, 3, 1);
const QDate mart31(2026, 3, 31);

} // namespace

// The fixture seeds four persons, two products, two vehicles, ten account movements and four
// product movements. It builds the window around a scripted picker and hooks each layout's preview
// so the outcome lands in members that tests read once show() returns.
class CariRaporTest : public TanitimTest
{
protected:
    void SetUp() override
    {
        // The base SetUp may skip the test when a database is unavailable, or fail fatally.
        // Returning here keeps seed() and the window from running without a connection.
        TanitimTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
        // Setting the working year to 2026 gives the window its start date of 1 January 2026,
        // which WindowStartsOnTheWorkingYearAndCorrectsTheRange checks.
        m_ana->setCalismaYili(QStringLiteral("2026"));
        // The three objects are built in this order because the picker wraps the search window and
        // the report window takes both by reference. TearDown resets them in the reverse order, so
        // nothing outlives what it refers to.
        m_arama = std::make_unique<TfrmKisiAraBul>(*m_ana);
        m_picker = std::make_unique<ScriptedPicker>(*m_arama);
        m_form = std::make_unique<TfrmCariRaporlar>(*m_ana, *m_picker);
        m_form->show();
        // Headless preview: wait for the building thread, keep the page count and export the
        // report once more into the recording filter.
        for (TCariRaporDuzeni duzen :
            { TCariRaporDuzeni::CariKart, TCariRaporDuzeni::CariListe, TCariRaporDuzeni::IrsaliyeListesi }) {
            // The report object belongs to the window's report collection. The lambda below holds
            // it by reference, so it stays valid only while m_form is alive.
            TBandRep &rapor = m_form->Raporlar().Rapor(duzen);
            rapor.ShowProgress = false;
            // Each preview overwrites the same members, so a test sees only the latest run.
            // m_previews is the one value that counts across runs, and show() sets it back to
            // zero.
            rapor.OnPreview = [this, &rapor, duzen](TBRPrinter &printer) {
                // The page count and the stored page are read only after WaitForRun returns. Read
                // earlier, they could belong to a report still being built.
                rapor.WaitForRun();
                ++m_previews;
                m_duzen = duzen;
                m_pages = printer.PageCount();
                m_page1 = printer.GetPage(1);
                m_runError = rapor.LastRunError();
                // The recording filter keeps the exported texts in print order. Tests rely on that
                // order when they look for the value just after a caption.
                RecordingFilter filter;
                rapor.ExportToFilter(filter);
                m_texts = filter.texts;
            };
        }
    }

    void TearDown() override
    {
        m_form.reset();
        m_picker.reset();
        m_arama.reset();
        TanitimTest::TearDown();
    }

    // Each figure in the expectations below follows from these rows. For example, the March
    // account movements are 1–8 and 10, nine rows that sum to 25+20+20+50+30+30+15+15+20 = 225.
    void seed()
    {
        const QString alici = t(u"Alıcı, Müşteri, Bayi");
        const QString satici = t(u"Satıcı, Toptancı, Tedarikçi");
        const QString personel = t(u"Ürün Dağıtım Personeli");
        const struct {
            int no;
            QString tipi, adi, soyadi, unvani;
        } kisiler[] = {
            { 1, QStringLiteral("Kendisi"), t(u"KENDİ FIRINIMIZ"), QStringLiteral("100-KASA HESABI"),
                QStringLiteral("Firma") },
            { 2, alici, QStringLiteral("Ahmet"), t(u"Yılmaz"), QStringLiteral("Ahmet Market") },
            { 3, satici, QStringLiteral("Mehmet"), QStringLiteral("Un"), QStringLiteral("Un Toptan") },
            { 4, personel, QStringLiteral("Ali"), t(u"Şoför"), QStringLiteral("Dağıtıcı") },
        };
        // Every person gets the same tax office "Merkez" and number "123". The statement test
        // finds "Merkez" among the printed texts.
        for (const auto &k : kisiler)
            conn().execute(
                QStringLiteral(
                    "INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI, VERGI_DAIRESI, VERGI_NO) "
                    "VALUES (:NO, :TIPI, :ADI, :SOYADI, :UNVANI, :VD, :VN)"),
                { k.no, k.tipi, k.adi, k.soyadi, k.unvani, QStringLiteral("Merkez"), QStringLiteral("123") });
        conn().execute(
            QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, BIRIM_FIYATI, KDV_ORANI, TURU) "
                           "VALUES (10, 'Ekmek', 'ADET', 2.5, 8, 'Cikti')"));
        conn().execute(
            QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, BIRIM_FIYATI, KDV_ORANI, TURU) "
                           "VALUES (20, 'Un', :BIRIMI, 10, 8, 'Girdi')"),
            { t(u"KİLO") });
        // Two plates are inserted: "34 ABC 12" for vehicle 1 and "06 XY 99" for vehicle 2. The
        // window's plate box is filled from this table.
        conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (1, '34 ABC 12')"));
        conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (2, '06 XY 99')"));

        const QString borc = t(u"Borç");
        const QString alacak = QStringLiteral("Alacak");
        const struct {
            int no;
            QDate tarih;
            QString turu;
            int kisi, miktar;
            double ucret, tutar;
            QString aciklama;
        } hareketler[] = {
            { 1, mart1, borc, 2, 10, 2.5, 25, t(u"Ekmek satışı") },
            { 2, QDate(2026, 3, 2), alacak, 2, 0, 0, 20, t(u"Müşteri ödemesi") },
            { 3, QDate(2026, 3, 2), borc, 1, 0, 0, 20, QStringLiteral("Kasaya giren") },
            { 4, QDate(2026, 3, 3), alacak, 3, 5, 10, 50, t(u"Un alışı") },
            { 5, QDate(2026, 3, 4), borc, 3, 0, 0, 30, t(u"Toptancıya ödeme") },
            { 6, QDate(2026, 3, 4), alacak, 1, 0, 0, 30, t(u"Kasadan çıkan") },
            { 7, QDate(2026, 3, 5), borc, 4, 0, 0, 15, QStringLiteral("Avans") },
            { 8, QDate(2026, 3, 5), alacak, 1, 0, 0, 15, QStringLiteral("Avans kasadan") },
            { 9, QDate(2026, 2, 1), borc, 2, 4, 2.5, 10, t(u"Şubat satışı") },
            { 10, mart31, borc, 2, 8, 2.5, 20, t(u"Araçla satış") },
        };
        for (const auto &h : hareketler)
            conn().execute(
                QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, MIKTAR, UCRET, "
                               "TUTAR, ACIKLAMA) "
                               "VALUES (:NO, :TARIH, :TURU, :KISI, :MIKTAR, :UCRET, :TUTAR, :ACIKLAMA)"),
                { h.no, h.tarih, h.turu, h.kisi, h.miktar, h.ucret, h.tutar, h.aciklama });

        const struct {
            int no, kisi;
            QDate tarih;
            int urun;
            double fiyat;
            int miktar;
            double tutar;
            QString turu;
            int kh;
            QString irsaliye, fatura;
            // A null QVariant stores NULL in PLAKA_NO for the purchase, which has no vehicle.
            QVariant plaka;
        } urunler[] = {
            { 1, 2, mart1, 10, 2.5, 10, 25, QStringLiteral("Cikti"), 1, QStringLiteral("Var"),
                QStringLiteral("Yok"), QStringLiteral("06 XY 99") },
            { 2, 3, QDate(2026, 3, 3), 20, 10, 5, 50, QStringLiteral("Girdi"), 4, QStringLiteral("Yok"),
                QStringLiteral("Yok"), QVariant() },
            { 3, 2, mart31, 10, 2.5, 8, 20, QStringLiteral("Cikti"), 10, QStringLiteral("Yok"),
                QStringLiteral("Var"), QStringLiteral("34 ABC 12") },
            { 4, 2, QDate(2026, 2, 1), 10, 2.5, 4, 10, QStringLiteral("Cikti"), 9, QStringLiteral("Yok"),
                QStringLiteral("Yok"), QStringLiteral("34 ABC 12") },
        };
        for (const auto &u : urunler)
            conn().execute(
                QStringLiteral(
                    "INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, MIKTARI, TUTARI, "
                    "TURU, KH_ISLEM_NO, IRSALIYE, FATURA, PLAKA_NO) "
                    "VALUES (:NO, :KISI, :TARIH, :URUN, :FIYAT, :MIKTAR, :TUTAR, :TURU, :KH, :IRS, :FAT, "
                    ":PLAKA)"),
                { u.no, u.kisi, u.tarih, u.urun, u.fiyat, u.miktar, u.tutar, u.turu, u.kh, u.irsaliye,
                    u.fatura, u.plaka });
    }

    // Chooses the report and the range on the window and presses "Raporu Göster".
    void show(int rapor)
    {
        // The report choice and both dates are set before the click, so every case runs over 1–31
        // March 2026.
        m_form->setRaporSecimi(rapor);
        m_form->dtpCariBasTar()->setDate(mart1);
        m_form->dtpCariBitTar()->setDate(mart31);
        // The capture members are cleared here. If no preview runs, a test cannot pass on the
        // texts or page of an earlier run.
        m_previews = 0;
        m_texts.clear();
        m_page1.reset();
        m_form->btnRaporuGoster()->click();
    }

    // Collects every message box the fixture's dialog recorder caught, one per line. It is used as
    // the failure text whenever a preview did not happen.
    QString errors() const
    {
        QString out;
        for (const auto &m : m_dialogs.messages)
            out += m.title + QStringLiteral(": ") + m.text + u'\n';
        return out;
    }

    std::unique_ptr<TfrmKisiAraBul> m_arama;
    std::unique_ptr<ScriptedPicker> m_picker;
    std::unique_ptr<TfrmCariRaporlar> m_form;
    int m_previews = 0;
    TCariRaporDuzeni m_duzen = TCariRaporDuzeni::CariKart;
    int m_pages = 0;
    QString m_runError;
    QStringList m_texts;
    std::optional<platform::gdi::Metafile> m_page1;
};

TEST_P(CariRaporTest, EachReportListsItsRowsWithTitleAndTotals)
{
    struct Case {
        int rapor;
        // With the Alacak filter, the March credits are movements 2, 4, 6 and 8, four rows summing
        // to 20+50+30+15 = 115. With Borç, the debits are 1, 3, 5, 7 and 10, five rows summing to
        // 25+20+30+15+20 = 110.
        int borcAlacak; // 0 "Alacak", 1 "Borç", 2 "Tümü"
        int kisiTipi; // 0..7 a kind, 8 "Tümü"
        TCariRaporDuzeni duzen;
        QString baslik;
        QStringList satirlar; // descriptions (or titles) of the rows that must be listed
        QStringList olmayanlar; // and of rows that must not
        QString sayi; // "Listelenen" count
        QString toplam; // the amount sum as printed (empty: not printed)
    };
    const QString aralik = QStringLiteral("( 01.03.2026 - 31.03.2026 )");
    // The double spaces inside these titles are part of the printed text. The contains() checks
    // match whole texts exactly.
    const QString ekstre = t(u"CARİ  HESAP  EKSTRESİ  ") + aralik;
    const QString liste = t(u"CARİ  İŞLEM  HAREKET  LİSTESİ  ") + aralik;
    // Delivery-note figures come from the March product movements. No note: movements 2 and 3,
    // 50+20 = 70. Note present: movement 1, 25. No invoice: movements 1 and 2, 25+50 = 75. Invoice
    // present: movement 3, 20.
    const Case cases[] = {
        { crCariHesapEkstresi, 2, 8, TCariRaporDuzeni::CariKart, ekstre,
            { t(u"Ekmek satışı"), t(u"Müşteri ödemesi"), t(u"Araçla satış") },
            { t(u"Şubat satışı"), t(u"Un alışı") }, QStringLiteral("3"), QString() },
        { crCariIslemHareketleri, 2, 8, TCariRaporDuzeni::CariListe, liste,
            { t(u"Ekmek satışı"), QStringLiteral("Kasaya giren"), t(u"Un alışı"),
                QStringLiteral("Avans kasadan"), t(u"Araçla satış") },
            { t(u"Şubat satışı") }, QStringLiteral("9"), QStringLiteral("225,00") },
        { crCariIslemHareketleri, 0, 8, TCariRaporDuzeni::CariListe, liste,
            { t(u"Müşteri ödemesi"), t(u"Un alışı") }, { t(u"Ekmek satışı"), QStringLiteral("Avans") },
            QStringLiteral("4"), QStringLiteral("115,00") },
        { crCariIslemHareketleri, 1, 8, TCariRaporDuzeni::CariListe, liste,
            { t(u"Ekmek satışı"), QStringLiteral("Avans") }, { t(u"Un alışı") }, QStringLiteral("5"),
            QStringLiteral("110,00") },
        { crIrsaliyesiYok, 2, 8, TCariRaporDuzeni::IrsaliyeListesi,
            t(u"01.03.2026 - 31.03.2026 Tarihleri Arası İRSALİYESİ Yok Olanlar"),
            { QStringLiteral("Un Toptan") }, {}, QStringLiteral("2"), QStringLiteral("70,00") },
        { crIrsaliyesiVar, 2, 8, TCariRaporDuzeni::IrsaliyeListesi,
            t(u"01.03.2026 - 31.03.2026 Tarihleri Arası İRSALİYESİ Var Olanlar"),
            { QStringLiteral("Ahmet Market") }, { QStringLiteral("Un Toptan") }, QStringLiteral("1"),
            QStringLiteral("25,00") },
        { crFaturasiYok, 2, 8, TCariRaporDuzeni::IrsaliyeListesi,
            t(u"01.03.2026 - 31.03.2026 Tarihleri Arası FATURASI Yok Olanlar"),
            { QStringLiteral("Ahmet Market"), QStringLiteral("Un Toptan") }, {}, QStringLiteral("2"),
            QStringLiteral("75,00") },
        { crFaturasiVar, 2, 8, TCariRaporDuzeni::IrsaliyeListesi,
            t(u"01.03.2026 - 31.03.2026 Tarihleri Arası FATURASI Var Olanlar"),
            { QStringLiteral("Ahmet Market") }, { QStringLiteral("Un Toptan") }, QStringLiteral("1"),
            QStringLiteral("20,00") },
        { crKasayaGiren, 2, 8, TCariRaporDuzeni::CariListe,
            QStringLiteral("01.03.2026 Tarihinde Kasaya Giren Para Hareketleri"), { t(u"Müşteri ödemesi") },
            { QStringLiteral("Kasaya giren"), t(u"Un alışı") }, QStringLiteral("1"),
            QStringLiteral("20,00") },
        { crKasadanCikan, 2, 8, TCariRaporDuzeni::CariListe,
            t(u"01.03.2026 Tarihinde Kasadan Çıkan Para Hareketleri"),
            { t(u"Toptancıya ödeme"), QStringLiteral("Avans") }, { t(u"Kasadan çıkan"), t(u"Ekmek satışı") },
            QStringLiteral("2"), QStringLiteral("45,00") },
        { crUretimMalzemeleri, 2, 8, TCariRaporDuzeni::CariKart,
            t(u"Üretimde Kullanılan Malzemeler Listesi ") + aralik, { t(u"Un alışı") },
            { t(u"Toptancıya ödeme") }, QStringLiteral("1"), QStringLiteral("50,00") },
        { crAracDagitimListesi, 2, 8, TCariRaporDuzeni::CariListe,
            t(u"34 ABC 12 Plakalı Aracın Ürün Dağıtım Listesi ") + aralik,
            { t(u"Ekmek satışı"), t(u"Araçla satış") }, { t(u"Müşteri ödemesi"), QStringLiteral("Avans") },
            QStringLiteral("2"), QStringLiteral("45,00") },
        { crTumHareketler, 2, 4, TCariRaporDuzeni::CariListe, liste,
            { t(u"Ekmek satışı"), t(u"Müşteri ödemesi"), t(u"Araçla satış") },
            { t(u"Un alışı"), QStringLiteral("Avans") }, QStringLiteral("3"), QStringLiteral("65,00") },
        { crTumHareketler, 2, 8, TCariRaporDuzeni::CariListe, liste,
            { t(u"Un alışı"), QStringLiteral("Avans"), QStringLiteral("Kasaya giren") },
            { t(u"Şubat satışı") }, QStringLiteral("9"), QStringLiteral("225,00") },
        { crTumHareketler, 1, 3, TCariRaporDuzeni::CariListe, liste, { QStringLiteral("Avans") },
            { t(u"Toptancıya ödeme"), t(u"Ekmek satışı") }, QStringLiteral("1"), QStringLiteral("15,00") },
    };
    // The plate is chosen once for the whole table. The vehicle list case expects it in its title,
    // and its sum 45,00 is 25 + 20 from movements 1 and 10.
    m_form->CBoxPlakaNo()->setCurrentText(QStringLiteral("34 ABC 12"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("report %1, filter %2, kind %3")
                         .arg(c.rapor)
                         .arg(c.borcAlacak)
                         .arg(c.kisiTipi)
                         .toStdString());
        // The debit/credit filter and the kind are set on the window before each run. The report
        // takes them from there, not from show().
        m_form->setBorcAlacak(c.borcAlacak);
        m_form->setKisiTipi(c.kisiTipi);
        // The picks are refilled for every case, so each run has a scripted answer ready in case
        // the report asks for an account.
        m_picker->picks = { 2 };
        show(c.rapor);
        // The loop stops here if no preview ran. All later checks would only repeat the same
        // failure, and errors() shows the message box raised instead.
        ASSERT_EQ(m_previews, 1) << errors().toStdString();
        EXPECT_TRUE(m_runError.isEmpty()) << m_runError.toStdString();
        EXPECT_EQ(m_duzen, c.duzen);
        EXPECT_EQ(m_pages, 1);
        EXPECT_TRUE(m_texts.contains(c.baslik)) << m_texts.join(u'|').toStdString();
        for (const QString &s : c.satirlar)
            EXPECT_TRUE(m_texts.contains(s)) << s.toStdString();
        for (const QString &s : c.olmayanlar)
            EXPECT_FALSE(m_texts.contains(s)) << s.toStdString();
        // The delivery-list layout prints the count caption without a trailing space, while the
        // other two layouts print it with one. The count itself is the next exported text.
        const qsizetype listelenen
            = m_texts.indexOf(c.duzen == TCariRaporDuzeni::IrsaliyeListesi ? QStringLiteral("Listelenen :")
                                                                           : QStringLiteral("Listelenen : "));
        ASSERT_GE(listelenen, 0);
        EXPECT_EQ(m_texts.value(listelenen + 1), c.sayi);
        if (!c.toplam.isEmpty()) {
            EXPECT_TRUE(m_texts.contains(c.toplam)) << m_texts.join(u'|').toStdString();
        }
        // The stored page the preview shows prints the same title and sum.
        ASSERT_TRUE(m_page1.has_value());
        // The stored page is searched as well as the export. This proves the preview's page holds
        // the title and sum, not only the second export.
        EXPECT_TRUE(FindTextInMetafile(c.baslik, *m_page1, true));
        if (!c.toplam.isEmpty()) {
            EXPECT_TRUE(FindTextInMetafile(c.toplam, *m_page1, true));
        }
        // Letterhead: the firm title leads every report.
        EXPECT_TRUE(m_texts.contains(firma()));
    }
    // The check covers all fifteen cases together. Any message box raised along the way fails the
    // test once.
    EXPECT_TRUE(m_dialogs.messages.empty()) << errors().toStdString();
}

TEST_P(CariRaporTest, StatementTakesThePickedAccountAndItsWholeBalance)
{
    // Kind 4 is chosen so the picker can offer person 2, Ahmet Market, whom the scripted pick then
    // takes.
    m_form->setKisiTipi(4);
    m_picker->picks = { 2 };
    show(crCariHesapEkstresi);
    ASSERT_EQ(m_previews, 1) << errors().toStdString();
    // Exactly one picker opening shows that the statement asks for its account each time it is
    // run.
    EXPECT_EQ(m_picker->shown, 1);
    // After a pick, the label holds the chosen person's number. It is what the window shows as the
    // statement's account.
    EXPECT_EQ(m_form->LabRaporKisiNo()->text(), QStringLiteral("2"));
    // The identity of the account and the balance of all its movements (February's too):
    // credit 20, debit 25 + 10 + 20, remaining 20 - 55.
    for (const QString &s :
        { QStringLiteral("Ahmet Market"), t(u"Yılmaz"), QStringLiteral("Merkez"), t(u"Toplam Alacak :"),
            t(u"Toplam Borç   :"), QStringLiteral("20"), QStringLiteral("55"), QStringLiteral("-35") })
        EXPECT_TRUE(m_texts.contains(s)) << s.toStdString() << " in " << m_texts.join(u'|').toStdString();
    // The three sums of the summary are switched off.
    EXPECT_FALSE(m_texts.contains(QStringLiteral("65,00")));

    // Cancelling the picker keeps the previous account.
    m_picker->picks = { 0 };
    // A pick of 0 stands for cancelling the picker. The label must still read 2, and the report
    // still lists Ahmet's sale.
    show(crCariHesapEkstresi);
    EXPECT_EQ(m_form->LabRaporKisiNo()->text(), QStringLiteral("2"));
    EXPECT_TRUE(m_texts.contains(t(u"Ekmek satışı")));

    // The picker starts on the window's kind; "Tümü" lists every kind.
    m_form->setKisiTipi(5);
    m_picker->picks = { 3 };
    show(crCariHesapEkstresi);
    // The picker receives the window's kind index, 5 here. Person 3, the flour seller, can then be
    // picked and the flour purchase printed.
    EXPECT_EQ(m_picker->lastKind, 5);
    EXPECT_TRUE(m_texts.contains(t(u"Un alışı")));
    m_form->setKisiTipi(TumuIndeksi);
    m_picker->picks = { 0 };
    show(crCariHesapEkstresi);
    // With the "Tümü" index, the picker is handed -1 rather than the index itself.
    EXPECT_EQ(m_picker->lastKind, -1);
    EXPECT_TRUE(m_dialogs.messages.empty()) << errors().toStdString();
}

TEST_P(CariRaporTest, MaterialsListShowsTheTillCaptionsAndItsSumOnlyOnce)
{
    // BRExprKartTutar is the card layout's sum expression. It starts disabled, and only this
    // report turns it on for its run.
    TBRDefinition &kart = m_form->Raporlar().Tanim(TCariRaporDuzeni::CariKart);
    TBRPrintable &toplam = kart.Component<TBRPrintable>(QStringLiteral("BRExprKartTutar"));
    EXPECT_FALSE(toplam.Enabled());
    // Kind 0 and the Tümü filter are the defaults, so the materials list covers the single March
    // purchase: movement 4, 50.
    show(crUretimMalzemeleri);
    ASSERT_EQ(m_previews, 1) << errors().toStdString();
    // The purchase's amount, once in its row and once as the sum (mask ",0.00").
    EXPECT_EQ(m_texts.count(QStringLiteral("50,00")), 2) << m_texts.join(u'|').toStdString();
    EXPECT_TRUE(m_texts.contains(t(u"Kasadan Çıkan :")));
    EXPECT_TRUE(m_texts.contains(t(u"Kasada Kalan  :")));
    // The three till figures this run prints come out as a bare "0".
    EXPECT_EQ(m_texts.count(QStringLiteral("0")), 3) << m_texts.join(u'|').toStdString();
    // Switched off again once the preview is over.
    EXPECT_FALSE(toplam.Enabled());
    // The statement that follows does not print the sum (25 + 20 + 20 in the range).
    m_form->setKisiTipi(4);
    m_picker->picks = { 2 };
    show(crCariHesapEkstresi);
    EXPECT_TRUE(m_texts.contains(t(u"Ekmek satışı")));
    EXPECT_FALSE(m_texts.contains(QStringLiteral("65,00")));
    EXPECT_TRUE(m_texts.contains(t(u"Toplam Alacak :")));
}

TEST_P(CariRaporTest, DeliveryListExportsToPlainText)
{
    TCariRaporKosulu kosul;
    kosul.rapor = crFaturasiYok;
    kosul.basTar = mart1;
    kosul.bitTar = mart31;
    // Hazirla builds the report straight from a condition and the profile without opening the
    // window. This test never goes through the preview hook.
    TBandRep &rapor = m_form->Raporlar().Hazirla(kosul, m_ana->Profil(), m_ana->SqlTemp());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("liste.txt"));
    {
        TBRAsciiExportFilter filter(path);
        rapor.ExportToFilter(filter);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The ASCII export is read as code page 1254 and split on CR LF, so Turkish letters such as İ
    // in "KİLO" compare correctly.
    const QStringList lines = platform::text::fromCp1254(file.readAll()).split(QStringLiteral("\r\n"));
    // The helper returns the first line containing the given part, with runs of spaces collapsed.
    // Column padding then does not affect the comparison, and an empty string means no line
    // matched.
    const auto line = [&](const QString &part) {
        for (const QString &l : lines)
            if (l.contains(part))
                return l.simplified();
        return QString();
    };
    EXPECT_FALSE(line(t(u"Tarihleri Arası FATURASI Yok Olanlar")).isEmpty());
    // The line with the tax office must match the second letterhead line built from the same
    // profile, whatever spacing the export adds.
    EXPECT_EQ(line(QStringLiteral("V.D. ")), IrsaliyeAntetSatirlari(m_ana->Profil())[1].simplified());
    // One row per product line, its columns in order, and the count and sum of the list.
    EXPECT_EQ(
        line(QStringLiteral("Ahmet Market")), t(u"01.03.2026 Ahmet Market Ahmet Yılmaz 2,50 10 ADET 25,00"));
    EXPECT_EQ(line(QStringLiteral("Un Toptan")), t(u"03.03.2026 Un Toptan Mehmet Un 10,00 5 KİLO 50,00"));
    // The count 2 and sum 75,00 are the no-invoice rows 1 and 2, 25 + 50.
    EXPECT_EQ(line(QStringLiteral("Listelenen")), QStringLiteral("Listelenen : 2 Toplam : 75,00"));
}

// The lists with the longest values their columns hold: a 50-character title, 20-character
// names, a 50-character description, the largest price, quantity and amount (and their sum).
// On the stored page every value prints whole, no text is smaller than 6 points, and no two
// texts run into each other; in the PDF, as Poppler reads it, no word is smaller than 6 points
// either (its height against the 9-point column heading "Tarih").
TEST_P(CariRaporTest, ListsPrintTheLongestValuesWholeAndNoSmallerThanSixPoints)
{
    const QString unvan = t(u"MÜMTAZOĞULLARI MÜHENDİSLİK GIDA MAMÜLLERİ ÖMÜR AŞ.");
    const QString adi = t(u"ABDÜLKERİMŞEHMUZZADE");
    const QString soyadi = t(u"GÜMÜŞHANELİOĞULLARIM");
    const QString aciklama = t(u"MÜŞTERİ ÖDEMESİ VE ŞUBAT AYI GÜMÜŞHANE İRSALİYELER");
    // These asserts make sure the strings really fill their columns. Every letter here is a single
    // UTF-16 unit, so size() equals the character count.
    ASSERT_EQ(unvan.size(), 50);
    ASSERT_EQ(adi.size(), 20);
    ASSERT_EQ(soyadi.size(), 20);
    ASSERT_EQ(aciklama.size(), 50);
    conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI) VALUES (5, :TIPI, :ADI, "
                                  ":SOYADI, :UNVANI)"),
        { t(u"Alıcı, Müşteri, Bayi"), adi, soyadi, unvan });
    conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, BIRIM_FIYATI, KDV_ORANI, TURU) "
                                  "VALUES (30, 'Pasta', :BIRIMI, 99999.99, 20, 'Cikti')"),
        { t(u"DÜZİNE") });
    // Two identical rows, 11 and 12, are added so the delivery list's sum is larger than either
    // row. Doubling 9999890000,01 gives 19999780000,02, plus the seeded 25,00 that is
    // 19999780025,02.
    for (int no : { 11, 12 }) {
        conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, MIKTAR, UCRET, "
                                      "TUTAR, ACIKLAMA) VALUES (:NO, :TARIH, :TURU, 5, 99999, 99999.99, "
                                      "9999890000.01, :ACIKLAMA)"),
            { no, QDate(2026, 3, 20), t(u"Borç"), aciklama });
        conn().execute(QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, "
                                      "MIKTARI, TUTARI, TURU, KH_ISLEM_NO, IRSALIYE, FATURA, PLAKA_NO) "
                                      "VALUES (:NO, 5, :TARIH, 30, 99999.99, 99999, 9999890000.01, 'Cikti', :NO, "
                                      "'Var', 'Yok', '34 ABC 12')"),
            { no, QDate(2026, 3, 20) });
    }
    struct Case {
        int rapor;
        int kisi; // the account picked for a statement (0: none asked)
        QStringList degerler; // every value that must print whole
    };
    // Amounts print with a comma as the decimal separator. The expected values are written in the
    // same form as the exported texts.
    const QString tutar = QStringLiteral("9999890000,01");
    // The delivery list's sum takes in the 25,00 of the seeded delivery note too.
    const Case cases[] = {
        { crIrsaliyesiVar, 0,
            { unvan, adi, soyadi, QStringLiteral("99999,99"), QStringLiteral("99999"), t(u"DÜZİNE"), tutar,
                QStringLiteral("19999780025,02") } },
        { crCariIslemHareketleri, 0,
            { unvan, adi, soyadi, aciklama, QStringLiteral("99999,99"), tutar } },
        { crCariHesapEkstresi, 5,
            { unvan, adi, soyadi, aciklama, QStringLiteral("99999,99"), tutar } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rapor);
        // With "Tümü" the picker lists every kind, so person 5 can be picked for the statement. A
        // pick of 0 is only a fallback for reports that never ask.
        m_form->setKisiTipi(TumuIndeksi);
        m_picker->picks = { c.kisi };
        show(c.rapor);
        ASSERT_EQ(m_previews, 1) << errors().toStdString();
        ASSERT_TRUE(m_runError.isEmpty()) << m_runError.toStdString();
        ASSERT_EQ(m_pages, 1);
        ASSERT_TRUE(m_page1.has_value());
        // The helper checks every listed value against the stored page with a 6-point minimum
        // size.
        ctltest::expectWholeAndNoSmallerThan(*m_page1, c.degerler, 6.0);
        const std::vector<ctltest::PlacedText> texts = ctltest::placedTexts(*m_page1);
        // No text runs into another: side by side on a line, nor a wrapped line into the row below.
        for (size_t i = 0; i < texts.size(); ++i) {
            for (size_t j = i + 1; j < texts.size(); ++j) {
                const ctltest::PlacedText &a = texts[i], &b = texts[j];
                // Blank texts are skipped, since spacing boxes may overlap without showing
                // anything.
                if (a.text.trimmed().isEmpty() || b.text.trimmed().isEmpty())
                    continue;
                // Two texts share a line when their vertical spans overlap. They are apart when
                // one ends at or before the other begins, so boxes that only touch edges still
                // pass.
                const bool sameLine = a.top < b.top + b.height && b.top < a.top + a.height;
                const bool apart = a.right <= b.left || b.right <= a.left;
                EXPECT_TRUE(!sameLine || apart) << a.text.toStdString() << " and " << b.text.toStdString();
            }
        }

        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
        {
            TBRPDFDocumentFilter filter(pdf);
            // m_duzen, recorded by the last preview, picks the layout that was just run. The PDF
            // therefore shows the same rows as the page checked above.
            m_form->Raporlar().Rapor(m_duzen).ExportToFilter(filter);
        }
        const QList<QList<pdftest::Word>> pages = pdftest::words(pdf);
        ASSERT_EQ(pages.size(), 1);
        const auto heading = std::find_if(pages[0].begin(), pages[0].end(),
            [](const pdftest::Word &w) { return w.text == QStringLiteral("Tarih"); });
        ASSERT_NE(heading, pages[0].end());
        // The heading "Tarih" is taken to be 9 points tall, and every word is measured against it.
        // For example, if "Tarih" spans 12 units, one point is 1.333 units. An 8-unit word is 6
        // points and passes, while a 7.9-unit word is about 5.93 and fails.
        const double perPoint = (heading->yMax - heading->yMin) / 9.0;
        ASSERT_GT(perPoint, 0);
        for (const pdftest::Word &w : pages[0])
            EXPECT_GE((w.yMax - w.yMin) / perPoint, 5.95) << w.text.toStdString();
    }
}

TEST_P(CariRaporTest, DatabaseErrorShowsTheErrorBoxAndKeepsTheWindow)
{
    // Dropping the product movements table makes the invoice report's query fail when it runs.
    conn().execute(QStringLiteral("DROP TABLE URUN_HAREKET"));
    show(crFaturasiVar);
    EXPECT_EQ(m_previews, 0);
    // A failing query must yield exactly one error box and no preview.
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_TRUE(m_form->isVisible());
    // The other reports still run.
    m_dialogs.messages.clear();
    // The till report still previews after the drop, so its query does not need URUN_HAREKET.
    show(crKasayaGiren);
    EXPECT_EQ(m_previews, 1) << errors().toStdString();
    EXPECT_TRUE(m_texts.contains(t(u"Müşteri ödemesi")));
}

TEST_P(CariRaporTest, EmptyReportPrintsNoPage)
{
    // With the credit filter, the plate "06 XY 99" and the year 2025, no row matches.
    m_form->setBorcAlacak(0);
    m_form->setRaporSecimi(crAracDagitimListesi);
    m_form->CBoxPlakaNo()->setCurrentText(QStringLiteral("06 XY 99"));
    m_form->dtpCariBasTar()->setDate(QDate(2025, 1, 1));
    m_form->dtpCariBitTar()->setDate(QDate(2025, 12, 31));
    m_form->btnRaporuGoster()->click();
    ASSERT_EQ(m_previews, 1) << errors().toStdString();
    // The preview still opens but holds zero pages. The layouts do not print when empty, as
    // LayoutsHoldEveryNameTheReportsFill checks.
    EXPECT_EQ(m_pages, 0);
    EXPECT_TRUE(m_runError.isEmpty());
}

TEST_P(CariRaporTest, ValuesTravelAsParametersNotAsText)
{
    // A plate with a quote is looked up as it is, and the statement keeps its shape.
    conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (3, :P)"),
        { QStringLiteral("34' OR 1=1--") });
    // The plate also has to be added to the combo box by hand. The box was filled from ARABA when
    // the window was built, before this row existed.
    m_form->CBoxPlakaNo()->addItem(QStringLiteral("34' OR 1=1--"));
    m_form->CBoxPlakaNo()->setCurrentText(QStringLiteral("34' OR 1=1--"));
    show(crAracDagitimListesi);
    ASSERT_EQ(m_previews, 1) << errors().toStdString();
    // No product movement carries this plate, so zero pages means the quote was compared as part
    // of the value. Pasted into the SQL text, it would have changed the condition.
    EXPECT_EQ(m_pages, 0);

    TCariRaporKosulu kosul;
    kosul.basTar = mart1;
    kosul.bitTar = mart31;
    kosul.plakaNo = QStringLiteral("34' OR 1=1--");
    // Every report index from 0 to CariRaporSayisi - 1 builds its query from the same condition.
    for (int rapor = 0; rapor < CariRaporSayisi; ++rapor) {
        SCOPED_TRACE(rapor);
        kosul.rapor = rapor;
        Query qry(conn());
        CariRaporSorgusu(qry, kosul);
        // Neither the plate nor the year of the dates may appear in the SQL text. Both must reach
        // the database only through bound parameters.
        EXPECT_FALSE(qry.sql().contains(QStringLiteral("34'")));
        EXPECT_FALSE(qry.sql().contains(QStringLiteral("2026")));
        EXPECT_TRUE(qry.sql().contains(QStringLiteral("BETWEEN :BASTAR AND :BITTAR")));
        EXPECT_EQ(qry.paramByName(QStringLiteral("BASTAR")).value().toDate(), mart1);
        // Opening each query shows that its text and bound values run on this database, not only
        // that they were built.
        qry.open();
    }
}

// The delivery reports list a day's delivery notes in number order (A-5 before A-12, the
// six-digit ones before the seven-digit ones), those without a number last.
TEST_P(CariRaporTest, DeliveryReportsListByDateThenNumber)
{
    // All five sales share one day and the delivery-note flag. Only the note number decides their
    // order.
    const struct {
        int no;
        QVariant irsaliyeNo;
    } satislar[] = { { 11, QStringLiteral("B-1000000") }, { 12, QVariant() }, { 13, QStringLiteral("A-12") },
        { 14, QStringLiteral("B-999999") }, { 15, QStringLiteral("A-5") } };
    for (const auto &s : satislar)
        conn().execute(QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, "
                                      "MIKTARI, TUTARI, TURU, KH_ISLEM_NO, IRSALIYE, FATURA, IRSALIYE_NO) "
                                      "VALUES (:NO, 2, :TARIH, 10, 1, 1, 1, 'Cikti', :NO, 'Var', 'Yok', :IRS)"),
            { s.no, QDate(2026, 3, 2), s.irsaliyeNo });
    TCariRaporKosulu kosul;
    kosul.basTar = QDate(2026, 3, 2);
    kosul.bitTar = QDate(2026, 3, 2);
    kosul.rapor = crIrsaliyesiVar;
    Query qry(conn());
    CariRaporSorgusu(qry, kosul);
    qry.open();
    QStringList nolar;
    for (qry.first(); !qry.eof(); qry.next())
        nolar << qry.fieldByName(QStringLiteral("IRSALIYE_NO")).asString();
    // Plain text ordering would put "B-1000000" before "B-999999". This expectation requires
    // numeric order within each letter, with the null number last.
    EXPECT_EQ(nolar,
        (QStringList { QStringLiteral("A-5"), QStringLiteral("A-12"), QStringLiteral("B-999999"),
            QStringLiteral("B-1000000"), QString() }));
}

TEST_P(CariRaporTest, WindowStartsOnTheWorkingYearAndCorrectsTheRange)
{
    EXPECT_EQ(m_form->windowTitle(), t(u"Cari Hesap ve Cari İşlem Raporları"));
    EXPECT_EQ(m_form->dtpCariBasTar()->date(), QDate(2026, 1, 1));
    // The end date starts on today's date, so this check depends on the clock when the test runs.
    EXPECT_EQ(m_form->dtpCariBitTar()->date(), QDate::currentDate());
    EXPECT_EQ(m_form->RaporSecimi(), 0);
    EXPECT_EQ(m_form->KisiTipi(), 0);
    EXPECT_EQ(m_form->BorcAlacak(), 2);
    // The default filter index 2 ("Tümü") gives an empty filter string, so the query adds no
    // debit/credit condition.
    EXPECT_EQ(m_form->BorcAlacakFiltresi(), QString());
    // "000" is the label's value before any account has been picked.
    EXPECT_EQ(m_form->LabRaporKisiNo()->text(), QStringLiteral("000"));
    ASSERT_EQ(m_form->CBoxPlakaNo()->count(), 2);
    // "06 XY 99" is listed first although it was inserted as vehicle 2, and it is selected by
    // default.
    EXPECT_EQ(m_form->CBoxPlakaNo()->itemText(0), QStringLiteral("06 XY 99"));
    EXPECT_EQ(m_form->CBoxPlakaNo()->currentIndex(), 0);

    m_form->dtpCariBasTar()->setDate(QDate(2026, 5, 10));
    m_form->dtpCariBitTar()->setDate(QDate(2026, 5, 1));
    // An end date earlier than the start is pulled up to the start: 10 May and 1 May become 10 May
    // to 10 May. An end date after the start, such as 1 June, is left unchanged.
    m_form->dtpCariTarihExit();
    EXPECT_EQ(m_form->dtpCariBitTar()->date(), QDate(2026, 5, 10));
    m_form->dtpCariBitTar()->setDate(QDate(2026, 6, 1));
    m_form->dtpCariTarihExit();
    EXPECT_EQ(m_form->dtpCariBitTar()->date(), QDate(2026, 6, 1));
}

TEST_P(CariRaporTest, MenuCommandOpensTheWindow)
{
    // The fixture's window is destroyed first, so the top-level search below can only find the one
    // the menu command opens.
    m_form.reset();
    QAction *komut = m_ana->Komut(t(u"Günlük Raporlar"));
    ASSERT_NE(komut, nullptr);
    bool opened = false;
    // The zero-delay timer only fires once an event loop runs. The check and reject() happen while
    // trigger() is still inside the command's own loop, which is what lets trigger() return.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *pencere = qobject_cast<TfrmCariRaporlar *>(w); pencere && pencere->isVisible()) {
                // The new window counts as properly opened only if it loaded both seeded plates.
                opened = pencere->CBoxPlakaNo()->count() == 2;
                pencere->reject();
            }
        }
    });
    komut->trigger();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(m_dialogs.messages.empty()) << errors().toStdString();
}

// Every TEST_P above runs once against each of the two databases.
KORVADEN_BOTH_DATABASES(CariRaporTest);

// ---- without a database

TEST(CariRaporSorgulari, FiltersTitlesAndLetterheads)
{
    // The window offers exactly one option per report index.
    EXPECT_EQ(CariRaporSecenekleri().size(), CariRaporSayisi);
    EXPECT_EQ(BorcAlacakFiltresi(0), QStringLiteral("Alacak"));
    EXPECT_EQ(BorcAlacakFiltresi(1), t(u"Borç"));
    EXPECT_EQ(BorcAlacakFiltresi(2), QString());
    // Both "000" and an empty text give account 0, meaning no account.
    EXPECT_EQ(RaporKisiNo(QStringLiteral("000")), 0);
    EXPECT_EQ(RaporKisiNo(QString()), 0);
    EXPECT_EQ(RaporKisiNo(QStringLiteral("42")), 42);

    TProfil profil;
    profil.FirmaAdi = QStringLiteral("Firma");
    profil.VergiDairesi = QStringLiteral("Merkez");
    profil.VergiNo = QStringLiteral("123");
    profil.Adres = QStringLiteral("Cad. 1");
    profil.Ilce = QStringLiteral("Kadıköy");
    profil.Il = QStringLiteral("İstanbul");
    // The account letterhead's third line joins district and city with " - ". The delivery
    // letterhead's third line puts the address first and joins district and city with a bare
    // hyphen.
    EXPECT_EQ(CariAntetSatirlari(profil)[2], t(u"Kadıköy - İstanbul"));
    EXPECT_EQ(IrsaliyeAntetSatirlari(profil)[1], QStringLiteral("V.D. Merkez - V.NO 123"));
    EXPECT_EQ(IrsaliyeAntetSatirlari(profil)[2], t(u"Cad. 1 Kadıköy-İstanbul"));
}

TEST(CariRaporSorgulari, LayoutsHoldEveryNameTheReportsFill)
{
    shellApp();
    // A connection that is never opened: loading the layouts needs none.
    Connection conn;
    TCariRaporlar raporlar(conn);
    const struct {
        const char *rapor;
        QStringList adlar;
    } cases[] = {
        { "RepCariKart",
            { QStringLiteral("Antet_Cari_01"), QStringLiteral("Antet_Cari_02"),
                QStringLiteral("Antet_Cari_03"), QStringLiteral("BRLCariKartBaslik"),
                QStringLiteral("BRLabTopAlacak"), QStringLiteral("BRLabTopBorc"),
                QStringLiteral("BRLabTopKalan"), QStringLiteral("BRLabel86"), QStringLiteral("BRLabel87"),
                QStringLiteral("BRLabel89"), QStringLiteral("BRExprKartTutar") } },
        { "RepCariListe",
            { QStringLiteral("Antet_Cari_21"), QStringLiteral("Antet_Cari_22"),
                QStringLiteral("Antet_Cari_23"), QStringLiteral("BRLabCariBaslik") } },
        { "RepIrsaliyeListesi",
            { QStringLiteral("Antet_03_01"), QStringLiteral("Antet_03_02"), QStringLiteral("Antet_03_03"),
                QStringLiteral("BRLIrsaliyeBaslik") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rapor);
        // A layout can be fetched by its name as well as by its TCariRaporDuzeni value. Both are
        // used in this file.
        TBRDefinition &tanim = raporlar.Tanim(QString::fromLatin1(c.rapor));
        const QStringList adlar = tanim.ComponentNames();
        for (const QString &ad : c.adlar)
            EXPECT_TRUE(adlar.contains(ad)) << ad.toStdString();
        // None of the layouts carries event handler names.
        EXPECT_TRUE(tanim.HandlerNames().isEmpty());
        const TCustomBandRep &rapor = tanim.Report();
        EXPECT_EQ(rapor.ReportTitle(), t(u"K.U.V. Fırın Programı"));
        EXPECT_FALSE(rapor.PrevShowThumbs);
        EXPECT_FALSE(rapor.PrevShowSearch);
        // PrintIfEmpty being false is why a report with no rows leaves the preview with zero
        // pages.
        EXPECT_FALSE(dynamic_cast<const TBandRep &>(rapor).PrintIfEmpty());
    }
    EXPECT_FALSE(raporlar.Tanim(TCariRaporDuzeni::CariKart)
                     .Component<TBRPrintable>(QStringLiteral("BRExprKartTutar"))
                     .Enabled());
    // Texts filled in at run time keep the width of their layout (0.1 mm), not that of
    // their design caption.
    EXPECT_NEAR(static_cast<double>(raporlar.Tanim(TCariRaporDuzeni::CariListe)
                                        .Component<TBRPrintable>(QStringLiteral("Antet_Cari_21"))
                                        .Size()
                                        .Width()),
        1800.0, 1.0);
}

TEST_P(CariRaporTest, AccountLayoutFindsEveryFieldItPrintsInItsQueries)
{
    // The statement selects only the columns its layout prints: each one must be there, or
    // its box would print blank.
    TCariRaporlar raporlar(conn());
    TBRDefinition &tanim = raporlar.Tanim(TCariRaporDuzeni::CariKart);
    QStringList alanlar;
    // Only data-bound text boxes count here. Their DataField is the column name the layout reads
    // from the query.
    for (const QString &ad : tanim.ComponentNames()) {
        if (const auto *kutu = dynamic_cast<const TBRDBText *>(tanim.FindControl(ad)))
            alanlar << kutu->DataField();
    }
    // Requiring at least 14 fields keeps the check below from passing when the lookup finds no
    // fields at all.
    ASSERT_GE(alanlar.size(), 14);
    for (int rapor : { int(crCariHesapEkstresi), int(crUretimMalzemeleri) }) {
        SCOPED_TRACE(rapor);
        // Both the statement and the materials list print through the card layout, so both queries
        // must supply every one of its fields.
        ASSERT_EQ(CariRaporDuzeni(rapor), TCariRaporDuzeni::CariKart);
        TCariRaporKosulu kosul;
        kosul.rapor = rapor;
        kosul.kisiNo = 1;
        kosul.basTar = QDate(2026, 3, 1);
        kosul.bitTar = QDate(2026, 3, 31);
        // The collection's own query object is used, since it is the one the card layout is bound
        // to.
        Query &qry = raporlar.QryCariRapor();
        CariRaporSorgusu(qry, kosul);
        qry.open();
        for (const QString &alan : alanlar)
            EXPECT_NE(qry.findField(alan), nullptr) << alan.toStdString();
    }
}
