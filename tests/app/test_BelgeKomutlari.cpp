// The document commands and the movement screen's printing on both databases: the day
// count, which product movements each command marks in range and row mode, what the
// document query then holds, the questions and their answers, and the texts of the account
// statement and the day list.
#include "app/BelgeKomutlari.h"
#include "app/BelgeRaporlari.h"
#include "app/CariHareketListesi.h"
#include "app/CariIslemBelgeleri.h"
#include "app/CariIslemYazdir.h"
#include "app/CariRaporlar.h"
#include "app/unBandReps.h"
#include "app/unCariIslem.h"
#include "app/unKisiAraBul.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorBox.h"
#include "report/BRDefinition.h"
#include "report/BRExportIntf.h"
#include "report_output/BRExport.h"
#include "tests/app/SeciciFixture.h"
#include "tests/app/TanitimFixture.h"
#include "tests/platform/db/DroppingProxy.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <deque>

using namespace platform::db;

namespace
{

QString t(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Day D of every seeded and queried date. The seed rows, the ranges and the expected delivery
// lists are all counted from it: D - 6, D - 1, D and D + 1.
const QDate gun(2026, 3, 10);

// A previewer that only records which command reached it, in order, and ignores the document
// result. Tests can then count how many previews followed.
class KayitliOnizleyici : public TBelgeOnizleyici
{
public:
    void BelgeyiGoster(TBelgeKomutu komut, const TBelgeSonucu &) override { komutlar.push_back(komut); }
    std::vector<TBelgeKomutu> komutlar;
};

// The picker as the screen uses it; these tests never pick.
class HicSecmeyen : public TCariHesapSecici
{
public:
    // The picker holds a reference to the search window, so the window must outlive it. The
    // fixture's TearDown resets them in that order.
    explicit HicSecmeyen(TfrmKisiAraBul &window)
        : m_window(window)
    {
    }
    void setKisiTipi(int) override { }
    // Returning false means no account is ever picked here.
    bool Sec(QWidget *) override { return false; }
    // The data set the screen reads is the search window's temporary query.
    DataSet &VeriKumesi() override { return m_window.QryKisiTemp(); }

private:
    TfrmKisiAraBul &m_window;
};

} // namespace

class BelgeKomutTest : public TanitimTest
{
protected:
    // Seeding and the query are skipped when the base fixture skipped or failed, so TearDown must
    // cope with a null m_qry.
    void SetUp() override
    {
        TanitimTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
        // Every document query in this fixture runs on the main connection. Its state after a
        // command is what the tests inspect.
        m_qry = std::make_unique<Query>(m_ana->ConnKorvadenMdb());
    }

    void TearDown() override
    {
        // The query is released before the base TearDown, while the connection it was built on
        // still exists.
        m_qry.reset();
        TanitimTest::TearDown();
    }

    // Seeds two accounts (2 and 3), two products (10 and 20) and six output product movements.
    // Each movement links to its own account movement 100..105. Only row 2 starts with its
    // delivery note issued.
    void seed()
    {
        const struct {
            int no;
            QString unvani;
        } kisiler[] = { { 2, QStringLiteral("Ahmet Market") }, { 3, QStringLiteral("Can Bakkal") } };
        for (const auto &k : kisiler)
            conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI, ADRESI) "
                                          "VALUES (:NO, :TIPI, 'Ad', 'Soyad', :UNVANI, 'Adres')"),
                { k.no, t(u"Alıcı, Müşteri, Bayi"), k.unvani });
        conn().execute(
            QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, BIRIM_FIYATI, KDV_ORANI, TURU) "
                           "VALUES (10, 'Ekmek', 'ADET', 2.5, 8, 'Cikti')"));
        conn().execute(
            QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, BIRIMI, BIRIM_FIYATI, KDV_ORANI, TURU) "
                           "VALUES (20, 'Pasta', 'ADET', 40, 8, 'Cikti')"));
        const struct {
            int no, kisi;
            QDate tarih;
            int urun;
            double fiyat;
            int miktar;
            double tutar;
            int kh;
            QString irsaliye, fatura, irsaliyeNo;
        } urunler[] = {
            { 1, 2, gun, 10, 2.0, 10, 20.4, 100, QStringLiteral("Yok"), QStringLiteral("Yok"),
                QStringLiteral("A-1") },
            { 2, 2, gun, 20, 35, 2, 70, 101, QStringLiteral("Var"), QStringLiteral("Yok"), QStringLiteral("A-2") },
            { 3, 2, gun.addDays(-1), 10, 2.5, 5, 12.6, 102, QStringLiteral("Yok"), QStringLiteral("Yok"),
                QStringLiteral("A-3") },
            { 4, 2, gun.addDays(-6), 10, 2.5, 3, 7.5, 103, QStringLiteral("Yok"), QStringLiteral("Yok"),
                QStringLiteral("A-4") },
            { 5, 3, gun, 10, 2.5, 7, 17.5, 104, QStringLiteral("Yok"), QStringLiteral("Yok"),
                QStringLiteral("B-1") },
            { 6, 2, gun.addDays(1), 10, 2.5, 1, 2.5, 105, QStringLiteral("Yok"), QStringLiteral("Yok"),
                QStringLiteral("A-5") },
        };
        for (const auto &u : urunler)
            conn().execute(
                QStringLiteral(
                    "INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, MIKTARI, TUTARI, "
                    "TURU, KH_ISLEM_NO, IRSALIYE, FATURA, IRSALIYE_NO, PLAKA_NO) "
                    "VALUES (:NO, :KISI, :TARIH, :URUN, :FIYAT, :MIKTAR, :TUTAR, 'Cikti', :KH, :IRS, :FAT, "
                    ":IRSNO, '34 ABC 12')"),
                { u.no, u.kisi, u.tarih, u.urun, u.fiyat, u.miktar, u.tutar, u.kh, u.irsaliye, u.fatura,
                    u.irsaliyeNo });
    }

    // The flags of product movements 1..6 as "V"/"Y" strings: delivery note, then invoice.
    QString bayraklar(const QString &alan)
    {
        // Each character is the first letter of the stored flag: "Var" gives V and "Yok" gives Y.
        // Row 1 comes first. A missing row would contribute an empty string and shorten the
        // result.
        QString out;
        for (int no = 1; no <= 6; ++no)
            out += conn()
                       .scalar(QStringLiteral("SELECT ") + alan
                               + QStringLiteral(" FROM URUN_HAREKET WHERE ISLEM_NO = :NO"),
                           { no })
                       .toString()
                       .left(1);
        return out;
    }
    // Both flag strings joined by a slash. For example, the seeded state reads "YVYYYY/YYYYYY":
    // only row 2 has its delivery note.
    QString bayraklar() { return bayraklar(QStringLiteral("IRSALIYE")) + u'/' + bayraklar(QStringLiteral("FATURA")); }

    // Prepares a document without a preview, always for account 2 on day D. gunFarki follows
    // GunFarki: -1 is row mode, 0 or more is the range D - gunFarki to D. islemNo picks the
    // account movement and urunKodu the product for one-product commands.
    TBelgeSonucu calistir(TBelgeKomutu komut, int gunFarki, int islemNo = 100, int urunKodu = 10)
    {
        TBelgeSecimi secim;
        secim.islemNo = islemNo;
        secim.kisiNo = 2;
        secim.urunKodu = urunKodu;
        secim.tarih = gun;
        secim.gunFarki = gunFarki;
        return BelgeHazirla(komut, secim, m_ana->ConnKorvadenMdb(), *m_qry, m_ana->SqlTemp(), nullptr);
    }

    // The titles of every recorded message box in the order they were shown. Tests compare them to
    // the expected sequence of questions.
    QStringList basliklar() const
    {
        QStringList out;
        for (const auto &m : m_dialogs.messages)
            out << m.title;
        return out;
    }

    std::unique_ptr<Query> m_qry;
};

// GunFarki turns the day-count text into the count minus one, wrapped to a signed byte. For
// example, "129" gives 128, which wraps to -128, and "256" gives 255, which wraps to -1. Text that
// is no number, and the empty text, give no value.
TEST(BelgeGunFarki, CountMinusOneInASignedByte)
{
    const struct {
        QString metin;
        std::optional<int> n;
    } cases[] = {
        { QStringLiteral("0"), -1 },
        { QStringLiteral("1"), 0 },
        { QStringLiteral("7"), 6 },
        { QStringLiteral("31"), 30 },
        { QStringLiteral("128"), 127 },
        { QStringLiteral("129"), -128 },
        { QStringLiteral("256"), -1 },
        { QStringLiteral("-2147483648"), -1 },
        { QStringLiteral("abc"), std::nullopt },
        { QString(), std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.metin.toStdString());
        EXPECT_EQ(GunFarki(c.metin), c.n);
    }
}

// Range mode marks without asking, only the account's rows of the range (and product).
TEST_P(BelgeKomutTest, RangeModeMarksTheRangeWithoutAsking)
{
    const struct {
        TBelgeKomutu komut;
        int gunFarki;
        QString beklenen; // delivery-note flags of rows 1..6 / invoice flags
    } cases[] = {
        { TBelgeKomutu::TekIrsaliye, 1, QStringLiteral("VVVYYY/YYYYYY") },
        { TBelgeKomutu::TumIrsaliye, 1, QStringLiteral("VVVYYY/YYYYYY") },
        { TBelgeKomutu::TumIrsaliye, 0, QStringLiteral("VVYYYY/YYYYYY") },
        { TBelgeKomutu::TekFatura, 1, QStringLiteral("YVYYYY/VYVYYY") },
        { TBelgeKomutu::TumFatura, 1, QStringLiteral("YVYYYY/VVVYYY") },
        { TBelgeKomutu::TumFatura, 6, QStringLiteral("YVYYYY/VVVVYY") },
        { TBelgeKomutu::TekIrsaliyeliFatura, 1, QStringLiteral("VVVYYY/VYVYYY") },
        { TBelgeKomutu::TumIrsaliyeliFatura, 1, QStringLiteral("VVVYYY/VVVYYY") },
        { TBelgeKomutu::TumIrsaliyeliFatura, 5, QStringLiteral("VVVYYY/VVVYYY") },
    };
    // The flags are reset before each case, so every expectation starts from "YVYYYY/YYYYYY". For
    // example, TumIrsaliye with n 0 covers only D, marking rows 1 and 2. TumIrsaliyeliFatura with
    // n 5 stops at D - 5 and so leaves row 4 of D - 6 unmarked.
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("command %1, n %2").arg(static_cast<int>(c.komut)).arg(c.gunFarki).toStdString());
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Yok', FATURA = 'Yok'"));
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var' WHERE ISLEM_NO = 2"));
        m_dialogs.messages.clear();
        const TBelgeSonucu sonuc = calistir(c.komut, c.gunFarki);
        EXPECT_TRUE(sonuc.goster);
        EXPECT_TRUE(sonuc.aralik);
        // The range ends on D and starts gunFarki days earlier: n 1 covers D - 1 and D.
        EXPECT_EQ(sonuc.basTar, gun.addDays(-c.gunFarki));
        EXPECT_EQ(sonuc.bitTar, gun);
        EXPECT_EQ(bayraklar().toStdString(), c.beklenen.toStdString());
        // Range mode asks nothing, so no message box may appear. The marking must also leave no
        // transaction open.
        EXPECT_TRUE(m_dialogs.messages.empty());
        EXPECT_FALSE(m_ana->ConnKorvadenMdb().inTransaction());
    }
}

TEST_P(BelgeKomutTest, RangeInvoiceOfOneProductSumsWhatTheRangeCharged)
{
    // Seven days: D - 6 to D holds rows 1, 3 and 4 of product 10.
    const TBelgeSonucu sonuc = calistir(TBelgeKomutu::TekFatura, 6);
    // The single record is product 10 summed over rows 1, 3 and 4. Quantity is 10 + 5 + 3 = 18.
    // Amount is 20,40 + 12,60 + 7,50 = 40,50. The price is then 40,50 / 18 = 2,25.
    ASSERT_TRUE(sonuc.goster);
    ASSERT_EQ(m_qry->recordCount(), 1);
    m_qry->first();
    EXPECT_EQ(m_qry->fieldByName(QStringLiteral("MIKTARI")).asInteger(), 18);
    // 20,40 + 12,60 + 7,50 to the kuruş (no longer rounded to whole lira), at their average price.
    EXPECT_DOUBLE_EQ(m_qry->fieldByName(QStringLiteral("TUTARI")).asFloat(), 40.5);
    EXPECT_DOUBLE_EQ(m_qry->fieldByName(QStringLiteral("FIYATI")).asFloat(), 40.5 / 18);
    EXPECT_EQ(m_qry->fieldByName(QStringLiteral("IRSALIYE_NO")).asString(), QStringLiteral("A-1"));
    EXPECT_EQ(m_qry->fieldByName(QStringLiteral("UNVANI")).asString(), QStringLiteral("Ahmet Market"));
    // The delivery list by date and number.
    EXPECT_EQ(
        sonuc.aralikIrsaliyeListesi, QStringLiteral("04.03.2026+A-4, 09.03.2026+A-3, 10.03.2026+A-1, "));

    // The delivery note of the same range carries the quantity and a zero amount.
    calistir(TBelgeKomutu::TekIrsaliye, 6);
    m_qry->first();
    EXPECT_EQ(m_qry->fieldByName(QStringLiteral("MIKTARI")).asInteger(), 18);
    // The amount is checked as text because the delivery note's amount field reads as "0".
    EXPECT_EQ(m_qry->fieldByName(QStringLiteral("TUTARI")).asString(), QStringLiteral("0"));
}

TEST_P(BelgeKomutTest, RangeDocumentsOfAllProductsGroupAtThePricesSoldAt)
{
    const TBelgeSonucu fatura = calistir(TBelgeKomutu::TumFatura, 1);
    // TumFatura over D - 1..D for account 2 groups into one record per product: product 10 from
    // rows 1 and 3, and product 20 from row 2.
    ASSERT_EQ(m_qry->recordCount(), 2);
    QMap<int, std::pair<int, double>> satirlar;
    // The records are keyed by product code, so the check does not depend on the order the query
    // returns them in.
    for (m_qry->first(); !m_qry->eof(); m_qry->next())
        satirlar[m_qry->fieldByName(QStringLiteral("URUN_KODU")).asInteger()]
            = { m_qry->fieldByName(QStringLiteral("MIKTARI")).asInteger(),
                  m_qry->fieldByName(QStringLiteral("FIYATI")).asFloat() };
    // Not the list prices 2,50 and 40,00: (20,40 + 12,60) / 15 and 70,00 / 2.
    EXPECT_EQ(satirlar.value(10), std::make_pair(15, 33.0 / 15));
    EXPECT_EQ(satirlar.value(20), std::make_pair(2, 35.0));
    EXPECT_EQ(
        fatura.aralikIrsaliyeListesi, QStringLiteral("09.03.2026+A-3, 10.03.2026+A-1, 10.03.2026+A-2, "));

    // One product of the invoiced delivery note: the list only holds that product's rows.
    const TBelgeSonucu tek = calistir(TBelgeKomutu::TekIrsaliyeliFatura, 1, 101, 20);
    ASSERT_EQ(m_qry->recordCount(), 1);
    m_qry->first();
    EXPECT_EQ(m_qry->fieldByName(QStringLiteral("URUN_KODU")).asInteger(), 20);
    EXPECT_EQ(tek.aralikIrsaliyeListesi, QStringLiteral("10.03.2026+A-2, "));

    // The range delivery note ships on D; its number and plate are empty, not missing.
    const TBelgeSonucu irsaliye = calistir(TBelgeKomutu::TumIrsaliye, 3);
    // Over D - 3..D there are still two products, because rows 1, 2 and 3 fall in the range and
    // row 4 of D - 6 does not.
    ASSERT_EQ(m_qry->recordCount(), 2);
    m_qry->first();
    EXPECT_EQ(m_qry->fieldByName(QStringLiteral("TARIH")).asString(), QStringLiteral("10.03.2026"));
    for (const QString &ad : { QStringLiteral("IRSALIYE_NO"), QStringLiteral("PLAKA_NO") }) {
        // The fields must exist in the record so the report can bind them, even though their
        // values are empty.
        ASSERT_NE(m_qry->findField(ad), nullptr) << ad.toStdString();
        EXPECT_EQ(m_qry->fieldByName(ad).asString(), QString()) << ad.toStdString();
    }
    EXPECT_TRUE(irsaliye.aralikIrsaliyeListesi.isEmpty());
}

TEST_P(BelgeKomutTest, RowModeAsksAndMarksOnlyOnYes)
{
    const QString irsaliyeSor = t(u"İRSALİYE Kesinlik Sorgusu");
    const QString faturaSor = QStringLiteral("FATURA Kesinlik Sorgusu");
    const QString ikisiSor = t(u"İRSALİYELİ FATURA Kesinlik Sorgusu");
    const QString irsaliyesiYok = t(u"İrsaliyesi Yok");
    const int evet = platform::ui::IdYes;
    const int hayir = platform::ui::IdNo;
    const struct {
        const char *ad;
        TBelgeKomutu komut;
        int islemNo;
        std::vector<int> cevaplar;
        QStringList sorular;
        bool goster;
        QString beklenen;
    } cases[] = {
        { "delivery note, yes", TBelgeKomutu::TekIrsaliye, 100, { evet }, { irsaliyeSor }, true,
            QStringLiteral("VVYYYY/YYYYYY") },
        { "delivery note, no", TBelgeKomutu::TekIrsaliye, 100, { hayir }, { irsaliyeSor }, true,
            QStringLiteral("YVYYYY/YYYYYY") },
        { "delivery note already issued", TBelgeKomutu::TekIrsaliye, 101, {}, {}, true,
            QStringLiteral("YVYYYY/YYYYYY") },
        { "all delivery notes of the day", TBelgeKomutu::TumIrsaliye, 100, { evet }, { irsaliyeSor }, true,
            QStringLiteral("VVYYYY/YYYYYY") },
        { "invoice without delivery note, yes twice", TBelgeKomutu::TekFatura, 100, { evet, evet },
            { faturaSor, irsaliyesiYok }, true, QStringLiteral("YVYYYY/VYYYYY") },
        { "invoice without delivery note, then no", TBelgeKomutu::TekFatura, 100, { evet, hayir },
            { faturaSor, irsaliyesiYok }, false, QStringLiteral("YVYYYY/YYYYYY") },
        { "invoice, no", TBelgeKomutu::TekFatura, 100, { hayir }, { faturaSor }, true,
            QStringLiteral("YVYYYY/YYYYYY") },
        { "invoice with delivery note", TBelgeKomutu::TekFatura, 101, { evet }, { faturaSor }, true,
            QStringLiteral("YVYYYY/YVYYYY") },
        { "all invoices, a row lacks its delivery note, no", TBelgeKomutu::TumFatura, 100, { evet, hayir },
            { faturaSor, irsaliyesiYok }, false, QStringLiteral("YVYYYY/YYYYYY") },
        { "invoiced delivery note", TBelgeKomutu::TekIrsaliyeliFatura, 100, { evet }, { ikisiSor }, true,
            QStringLiteral("VVYYYY/VYYYYY") },
        { "all invoiced delivery notes", TBelgeKomutu::TumIrsaliyeliFatura, 100, { evet }, { ikisiSor }, true,
            QStringLiteral("VVYYYY/VVYYYY") },
        { "movement without product rows", TBelgeKomutu::TekFatura, 999, {}, {}, false,
            QStringLiteral("YVYYYY/YYYYYY") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ad);
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Yok', FATURA = 'Yok'"));
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var' WHERE ISLEM_NO = 2"));
        m_dialogs.messages.clear();
        // The answers are consumed in order by the recording dialog service, one for each question
        // asked.
        m_dialogs.messageAnswers.assign(c.cevaplar.begin(), c.cevaplar.end());
        // -1 selects row mode: only the selected movement, or the account's rows of day D for the
        // all-products commands.
        const TBelgeSonucu sonuc = calistir(c.komut, -1, c.islemNo);
        EXPECT_FALSE(sonuc.aralik);
        EXPECT_EQ(sonuc.goster, c.goster);
        EXPECT_EQ(basliklar(), c.sorular);
        EXPECT_EQ(bayraklar().toStdString(), c.beklenen.toStdString());
        // Every queued answer must be used. A leftover answer would mean a question the test
        // expected was not asked.
        EXPECT_TRUE(m_dialogs.messageAnswers.empty());
        // Every message shown in row mode is a yes/no question with the question icon.
        for (const auto &m : m_dialogs.messages)
            EXPECT_EQ(m.flags & (platform::ui::MbYesNo | platform::ui::MbIconQuestion),
                platform::ui::MbYesNo | platform::ui::MbIconQuestion);
    }
}

TEST_P(BelgeKomutTest, RowModeAllInvoicesAskByTheFirstRowButMarkEveryRow)
{
    // The day's invoices already issued: no question, nothing marked, the preview follows.
    conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET FATURA = 'Var' WHERE ISLEM_NO IN (1, 2)"));
    // With rows 1 and 2, the day's rows of account 2, already invoiced, nothing is asked, and
    // goster is still true.
    EXPECT_TRUE(calistir(TBelgeKomutu::TumFatura, -1).goster);
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_EQ(bayraklar(QStringLiteral("FATURA")).toStdString(), "VVYYYY");

    // Yes to the question and to the first row's missing delivery note marks every row.
    conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET FATURA = 'Yok'"));
    m_dialogs.messages.clear();
    // The first yes answers the marking question. The second answers the missing delivery note of
    // row 1, the first row of the day. Row 2 has its note, yet it is marked with row 1.
    m_dialogs.messageAnswers = { platform::ui::IdYes, platform::ui::IdYes };
    const TBelgeSonucu sonuc = calistir(TBelgeKomutu::TumFatura, -1);
    EXPECT_TRUE(sonuc.goster);
    EXPECT_EQ(bayraklar(QStringLiteral("FATURA")).toStdString(), "VVYYYY");
    EXPECT_EQ(basliklar(), (QStringList { QStringLiteral("FATURA Kesinlik Sorgusu"), t(u"İrsaliyesi Yok") }));
    // The day's two rows, 1 and 2, are in the query for the preview.
    EXPECT_EQ(m_qry->recordCount(), 2);
}

TEST_P(BelgeKomutTest, DayRowsComeInDeliveryNoteNumberOrderOnBothDatabases)
{
    // Entered against their order: numbers compared as numbers, the series first, and sales
    // without a number (null or empty) after every numbered one.
    const struct {
        int no;
        QVariant irsaliyeNo;
    } satislar[] = { { 7, QVariant() }, { 8, QStringLiteral("B-1000000") }, { 9, QStringLiteral("A-12") },
        { 10, QStringLiteral("B-999999") }, { 11, QString() }, { 12, QStringLiteral("A-000005") },
        { 13, QStringLiteral("9-000001") } };
    for (const auto &s : satislar)
        conn().execute(
            QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, TARIH, URUN_KODU, FIYATI, MIKTARI, "
                           "TUTARI, TURU, KH_ISLEM_NO, IRSALIYE, FATURA, IRSALIYE_NO) "
                           "VALUES (:NO, 2, :TARIH, 10, 2.5, 1, 2.5, 'Cikti', :KH, 'Var', 'Var', :IRSNO)"),
            { s.no, gun, 100 + s.no, s.irsaliyeNo });
    conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE_NO = 'A-0' WHERE ISLEM_NO = 2"));
    // With every flag already set, row mode asks no question, so no answers need to be queued.
    conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var', FATURA = 'Var'"));
    // The expected order has the series compared as text and the digits compared as numbers.
    // A-000005 (5) comes after A-1 and before A-12. B-999999 comes before B-1000000. The two
    // unnumbered sales come last.
    const QStringList beklenen = { QStringLiteral("9-000001"), QStringLiteral("A-0"), QStringLiteral("A-1"),
        QStringLiteral("A-000005"), QStringLiteral("A-12"), QStringLiteral("B-999999"),
        QStringLiteral("B-1000000"), QString(), QString() };

    // Row mode: the day's rows.
    ASSERT_TRUE(calistir(TBelgeKomutu::TumFatura, -1).goster);
    QStringList numaralar;
    for (m_qry->first(); !m_qry->eof(); m_qry->next())
        numaralar << m_qry->fieldByName(QStringLiteral("IRSALIYE_NO")).asString();
    EXPECT_EQ(numaralar, beklenen);

    // Range mode: the delivery list, by date first (day D-1's A-3 comes before day D).
    const TBelgeSonucu sonuc = calistir(TBelgeKomutu::TumFatura, 1);
    // The date and the plus sign are cut from each entry, leaving only the numbers to compare with
    // the row-mode order.
    QStringList liste = sonuc.aralikIrsaliyeListesi.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    for (QString &girdi : liste)
        girdi = girdi.mid(girdi.indexOf(u'+') + 1);
    EXPECT_EQ(liste, QStringList { QStringLiteral("A-3") } + beklenen);
}

TEST_P(BelgeKomutTest, PreviewFollowsOnlyWhenThereIsSomethingToShow)
{
    KayitliOnizleyici onizleyici;
    TBelgeSecimi secim;
    secim.islemNo = 100;
    secim.kisiNo = 2;
    secim.urunKodu = 10;
    secim.tarih = gun;
    secim.gunFarki = 0;
    // This call runs the whole command: preparation, then preview through the given previewer.
    // gunFarki 0 is range mode over D only, so no question is asked.
    BelgeKomutu(TBelgeKomutu::TumFatura, secim, m_ana->ConnKorvadenMdb(), *m_qry, m_ana->SqlTemp(), onizleyici,
        nullptr);
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_EQ(onizleyici.komutlar, std::vector<TBelgeKomutu> { TBelgeKomutu::TumFatura });

    // Nothing to print ends with a warning that says why, in row and in range mode.
    struct Case {
        const char *name;
        TBelgeKomutu komut;
        int kisiNo, islemNo, gunFarki;
        QString mesaj;
    };
    // Each case fails before any preview. Account 9 has no rows at all, and movement 999 has no
    // product line. Each ends in exactly one OK warning under the same title, with the reason as
    // its text.
    const Case cases[] = {
        { "account without product movements", TBelgeKomutu::TumIrsaliye, 9, 100, 0, BelgeSatiriYokMesaji() },
        { "same over a range", TBelgeKomutu::TumFatura, 9, 100, 3, BelgeSatiriYokMesaji() },
        // A payment: an account movement without a product line.
        { "one-product invoice on a payment", TBelgeKomutu::TekFatura, 2, 999, -1, UrunSatiriYokMesaji() },
        { "one-product delivery note on a payment, range", TBelgeKomutu::TekIrsaliye, 2, 999, 1,
            UrunSatiriYokMesaji() },
        { "one-product invoiced delivery note on a payment, range", TBelgeKomutu::TekIrsaliyeliFatura, 2, 999,
            1, UrunSatiriYokMesaji() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.messages.clear();
        secim.kisiNo = c.kisiNo;
        secim.islemNo = c.islemNo;
        secim.gunFarki = c.gunFarki;
        // Product code 0 means the selection names no product, so the one-product commands depend
        // only on the movement.
        secim.urunKodu = 0;
        BelgeKomutu(c.komut, secim, m_ana->ConnKorvadenMdb(), *m_qry, m_ana->SqlTemp(), onizleyici, nullptr);
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, BelgeDuzenlenmediBasligi());
        EXPECT_EQ(m_dialogs.messages[0].text, c.mesaj);
        EXPECT_EQ(m_dialogs.messages[0].flags, platform::ui::MbOk | platform::ui::MbIconWarning);
    }
    // The failed cases neither preview nor mark. Only the first command's preview and its invoice
    // marks on rows 1 and 2 remain.
    EXPECT_EQ(onizleyici.komutlar.size(), 1u);
    EXPECT_EQ(bayraklar().toStdString(), "YVYYYY/VVYYYY");
}

// The same commands and the printing buttons on the movement screen itself.
class CariIslemBelgeTest : public BelgeKomutTest
{
protected:
    void SetUp() override
    {
        BelgeKomutTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Account movements 100 and 101 match the KH_ISLEM_NO of product rows 1 and 2, so the
        // screen's list of day D shows them.
        for (int kh : { 100, 101 })
            conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, TUTAR, "
                                          "ACIKLAMA) VALUES (:NO, :TARIH, :TURU, 2, 10, 'Satis')"),
                { kh, gun, t(u"Borç") });
        m_arama = std::make_unique<TfrmKisiAraBul>(*m_ana);
        m_secici = std::make_unique<HicSecmeyen>(*m_arama);
        // The form holds the picker and the picker holds the search window, which is why TearDown
        // resets them in reverse order.
        m_form = std::make_unique<TfrmCariIslem>(*m_ana, *m_secici);
        m_form->dtpCariTarih()->setDate(gun);
        // The date is set before the refresh so the list is filled with day D's movements before
        // any command runs.
        m_form->btnCariTazeleClick();
        TCariIslemRaporlari &raporlar = CariIslemRaporlari(*m_form, *m_ana);
        // Every document report and both account reports get the recording preview. The tests can
        // then tell which report a command opened by name.
        for (TBelgeRaporu r : TumBelgeRaporlari)
            kaydet(raporlar.BandReps().Rapor(r), BelgeRaporAdi(r));
        kaydet(raporlar.Raporlar().Rapor(TCariRaporDuzeni::CariKart), QStringLiteral("RepCariKart"));
        kaydet(raporlar.Raporlar().Rapor(TCariRaporDuzeni::CariListe), QStringLiteral("RepCariListe"));
    }

    void TearDown() override
    {
        m_form.reset();
        m_secici.reset();
        m_arama.reset();
        BelgeKomutTest::TearDown();
    }

    // Headless preview: note the report, wait for its run and export it once more.
    void kaydet(TBandRep &rapor, const QString &ad)
    {
        rapor.ShowProgress = false;
        rapor.OnPreview = [this, &rapor, ad](TBRPrinter &) {
            rapor.WaitForRun();
            m_onizlenen << ad;
            m_hata += rapor.LastRunError();
            RecordingFilter filter;
            rapor.ExportToFilter(filter);
            m_metin = filter.texts;
        };
    }

    void komut(const char *ad)
    {
        // Commands are found by object name among the actions of the screen's document menu.
        QAction *a = m_form->IrsaliyeFatura()->findChild<QAction *>(QString::fromLatin1(ad));
        ASSERT_NE(a, nullptr) << ad;
        // Movement 100 is made the current row first, because row mode and the one-product
        // commands act on the selected movement.
        ASSERT_TRUE(m_form->Liste().QryCariHarListesi().locate(QStringLiteral("ISLEM_NO"), 100));
        a->trigger();
    }

    std::unique_ptr<TfrmKisiAraBul> m_arama;
    std::unique_ptr<HicSecmeyen> m_secici;
    std::unique_ptr<TfrmCariIslem> m_form;
    QStringList m_onizlenen;
    QString m_hata;
    QStringList m_metin;
};

TEST_P(CariIslemBelgeTest, MenuCommandMarksAsksForStationeryAndPreviews)
{
    // The day's invoice: the marking question, the missing delivery note of the first row,
    // then the stationery question.
    m_form->CmBxGunSayisi()->setCurrentText(QStringLiteral("0"));
    // The three answers go to the marking question, the first row's missing delivery note, and No
    // to the stationery question. The preview still follows the No.
    m_dialogs.messageAnswers = { platform::ui::IdYes, platform::ui::IdYes, platform::ui::IdNo };
    komut("TumuneFatura");
    EXPECT_EQ(basliklar(), (QStringList { QStringLiteral("FATURA Kesinlik Sorgusu"), t(u"İrsaliyesi Yok"),
                               t(u"Boşmu Dolumu Sorgusu") }));
    EXPECT_EQ(m_dialogs.messages.back().text, KirtasiyeSorusu(false));
    EXPECT_EQ(m_onizlenen, QStringList { QStringLiteral("BandFatura") });
    EXPECT_TRUE(m_hata.isEmpty()) << m_hata.toStdString();
    // The invoice flags of rows 1 and 2 were set by this command.
    EXPECT_EQ(bayraklar().toStdString(), "YVYYYY/VVYYYY");
    EXPECT_TRUE(m_metin.contains(QStringLiteral("Ekmek"))) << m_metin.join(u'|').toStdString();
    EXPECT_TRUE(m_metin.contains(QStringLiteral("Pasta")));

    // Row mode on the selected movement: the marking question, then the stationery one.
    m_dialogs.messages.clear();
    m_onizlenen.clear();
    m_form->CmBxGunSayisi()->setCurrentText(QStringLiteral("0"));
    // Delivery note of movement 100: yes to marking, then yes to stationery. The invoice marks
    // from the first command stay in place.
    m_dialogs.messageAnswers = { platform::ui::IdYes, platform::ui::IdYes };
    komut("IrsaliyeDuzenle");
    EXPECT_EQ(basliklar(), (QStringList { t(u"İRSALİYE Kesinlik Sorgusu"), t(u"Boşmu Dolumu Sorgusu") }));
    EXPECT_EQ(m_dialogs.messages.back().text, KirtasiyeSorusu(true));
    EXPECT_EQ(m_onizlenen, QStringList { QStringLiteral("RepIrsaliye") });
    EXPECT_EQ(bayraklar(QStringLiteral("IRSALIYE")).toStdString(), "VVYYYY");
}

TEST_P(CariIslemBelgeTest, RangeDocumentsPreviewWithoutQuestionsButTheStationery)
{
    const struct {
        const char *komut;
        QString rapor;
        QString beklenen;
    } cases[] = {
        { "TumuneFatura", QStringLiteral("BandFatura"), QStringLiteral("YVYYYY/VVVYYY") },
        { "TumuneIrsaliye", QStringLiteral("RepIrsaliye"), QStringLiteral("VVVYYY/YYYYYY") },
        { "TumIrsaliyeliFatura", QStringLiteral("RepIrsaFatura"), QStringLiteral("VVVYYY/VVVYYY") },
        { "FaturaDuzenle", QStringLiteral("BandFatura"), QStringLiteral("YVYYYY/VYVYYY") },
    };
    // Day count "2" gives gunFarki 1, the range D - 1..D. It therefore covers rows 1, 2 and 3 of
    // account 2, and only rows 1 and 3 for the one-product product 10.
    m_form->CmBxGunSayisi()->setCurrentText(QStringLiteral("2"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.komut);
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Yok', FATURA = 'Yok'"));
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var' WHERE ISLEM_NO = 2"));
        m_dialogs.messages.clear();
        m_onizlenen.clear();
        m_hata.clear();
        // Range mode asks no marking question, so the one answer is for the stationery question.
        m_dialogs.messageAnswers = { platform::ui::IdYes };
        komut(c.komut);
        EXPECT_EQ(basliklar(), QStringList { t(u"Boşmu Dolumu Sorgusu") });
        EXPECT_EQ(m_onizlenen, QStringList { c.rapor });
        EXPECT_TRUE(m_hata.isEmpty()) << m_hata.toStdString();
        EXPECT_EQ(bayraklar().toStdString(), c.beklenen.toStdString());
        EXPECT_TRUE(m_metin.contains(QStringLiteral("Ekmek"))) << m_metin.join(u'|').toStdString();
    }
}

// A command's marking whose COMMIT loses the server connection, in row mode (after the
// question) and in range mode: before the server got it, after it committed, and committed
// with the server unreachable after the loss. The marks are looked for, never sent again;
// the document follows only when they are stored, and the clerk hears the truth otherwise.
TEST_P(CariIslemBelgeTest, AMarkingWhoseCommitLosesTheServerIsLookedFor)
{
    // The connection proxy only applies to a server database, so the test is skipped on the file
    // database.
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    using Drop = testdb::DroppingProxy::Drop;
    testdb::DroppingProxy proxy(m_db->params().port);
    // The main connection is reopened through the proxy, so its traffic can be counted and its
    // COMMIT dropped.
    m_ana->ConnKorvadenMdb().open(proxy.through(m_db->params()));
    const QByteArray isaret = "UPDATE URUN_HAREKET SET";
    const QString isaretsiz = QStringLiteral("YVYYYY/YYYYYY");
    const int evet = platform::ui::IdYes;

    const struct {
        const char *name;
        const char *komut;
        const char *gunSayisi; // "0": the selected row, "2": the last two days
        std::deque<int> cevaplar;
        Drop drop;
        bool unreachable;
        QString beklenen;      // the marks afterwards
        QString rapor;         // empty: no document
        const char16_t *said;  // the error box's text, in part; nullptr: none
    } cases[] = {
        { "row, lost before the server", "IrsaliyeDuzenle", "0", { evet }, Drop::BeforeServer, false, isaretsiz,
            QString(), u"işaretlenmedi" },
        { "row, committed", "IrsaliyeDuzenle", "0", { evet, evet }, Drop::AfterAnswer, false,
            QStringLiteral("VVYYYY/YYYYYY"), QStringLiteral("RepIrsaliye"), nullptr },
        { "row, committed, server unreachable", "IrsaliyeDuzenle", "0", { evet }, Drop::AfterAnswer, true,
            QStringLiteral("VVYYYY/YYYYYY"), QString(), u"bilinmiyor" },
        { "range, lost before the server", "TumuneFatura", "2", {}, Drop::BeforeServer, false, isaretsiz,
            QString(), u"işaretlenmedi" },
        { "range, committed", "TumuneFatura", "2", { evet }, Drop::AfterAnswer, false,
            QStringLiteral("YVYYYY/VVVYYY"), QStringLiteral("BandFatura"), nullptr },
        { "range, committed, server unreachable", "TumuneFatura", "2", {}, Drop::AfterAnswer, true,
            QStringLiteral("YVYYYY/VVVYYY"), QString(), u"bilinmiyor" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Yok', FATURA = 'Yok'"));
        conn().execute(QStringLiteral("UPDATE URUN_HAREKET SET IRSALIYE = 'Var' WHERE ISLEM_NO = 2"));
        m_form->CmBxGunSayisi()->setCurrentText(QString::fromLatin1(c.gunSayisi));
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers = c.cevaplar;
        m_onizlenen.clear();
        const int sentBefore = proxy.sent(isaret);
        // The proxy is armed to drop the connection on the next COMMIT, either before the server
        // sees it or after the server has answered.
        proxy.arm("COMMIT", c.drop);
        // With refusing set, reconnecting after the drop fails. The outcome of the commit then
        // cannot be learned, and the error says so.
        proxy.setRefusing(c.unreachable);
        komut(c.komut);
        // Refusing is switched off again before the checks, so the flag reads in bayraklar can
        // reach the server.
        proxy.setRefusing(false);
        EXPECT_TRUE(proxy.fired());
        // Exactly one marking UPDATE was sent in each case, which shows that the marking is not
        // sent a second time after the loss.
        EXPECT_EQ(proxy.sent(isaret) - sentBefore, 1);
        EXPECT_EQ(bayraklar().toStdString(), c.beklenen.toStdString());
        EXPECT_EQ(m_onizlenen, c.rapor.isEmpty() ? QStringList() : QStringList { c.rapor });
        EXPECT_TRUE(m_dialogs.messageAnswers.empty());
        // Every case ends with a message: the error box when the marks are missing or unknown,
        // otherwise the stationery question.
        ASSERT_FALSE(m_dialogs.messages.empty());
        if (c.said) {
            EXPECT_EQ(m_dialogs.lastMessage().title, platform::ui::errorBoxTitle());
            EXPECT_TRUE(m_dialogs.lastMessage().text.contains(QString::fromUtf16(c.said)))
                << m_dialogs.lastMessage().text.toStdString();
        } else {
            EXPECT_EQ(m_dialogs.lastMessage().title, t(u"Boşmu Dolumu Sorgusu"));
        }
    }
}

TEST_P(CariIslemBelgeTest, FunctionKeysOnTheScreenOpenTheDocuments)
{
    // A payment of the day: an account movement without a product line.
    conn().execute(
        QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, TUTAR, ACIKLAMA) "
                       "VALUES (106, :TARIH, 'Alacak', 2, 10, 'Odeme')"),
        { gun });
    m_form->show();
    // The form is made the active window so that its function keys reach the screen.
    QApplication::setActiveWindow(m_form.get());
    m_form->dtpCariTarih()->setDate(gun);
    m_form->btnCariTazeleClick();
    // Day count "2" puts the keys in range mode, so the stationery question is the only one asked.
    m_form->CmBxGunSayisi()->setCurrentText(QStringLiteral("2"));
    QWidget *liste = m_form->findChild<QWidget *>(QStringLiteral("CariHarDBGrid"));
    QWidget *aciklama = m_form->Kutu(QStringLiteral("edCariAciklama"));
    ASSERT_NE(liste, nullptr);
    ASSERT_NE(aciklama, nullptr);

    struct Case {
        const char *name;
        Qt::Key tus;
        QWidget *odak;
        int islemNo;
        QString rapor; // empty: a warning instead of a document
    };
    // F1 to F6 open, in turn, the one-product and all-products delivery note, invoice, and
    // invoiced delivery note. F4 is repeated with the focus in a text box to show the entry
    // control does not take the key.
    const Case cases[] = {
        { "F1 one-product delivery note", Qt::Key_F1, liste, 100, QStringLiteral("RepIrsaliye") },
        { "F2 all-products delivery note", Qt::Key_F2, liste, 100, QStringLiteral("RepIrsaliye") },
        { "F3 one-product invoice", Qt::Key_F3, liste, 100, QStringLiteral("BandFatura") },
        { "F4 all-products invoice", Qt::Key_F4, liste, 100, QStringLiteral("BandFatura") },
        { "F5 one-product invoiced delivery note", Qt::Key_F5, liste, 100, QStringLiteral("RepIrsaFatura") },
        { "F6 all-products invoiced delivery note", Qt::Key_F6, liste, 100, QStringLiteral("RepIrsaFatura") },
        { "F4 with the focus in an entry box", Qt::Key_F4, aciklama, 100, QStringLiteral("BandFatura") },
        { "F3 on a payment", Qt::Key_F3, liste, 106, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.messages.clear();
        m_onizlenen.clear();
        m_hata.clear();
        // The one queued No answers the stationery question. Every case expects exactly one
        // message.
        m_dialogs.messageAnswers = { platform::ui::IdNo };
        ASSERT_TRUE(m_form->Liste().QryCariHarListesi().locate(QStringLiteral("ISLEM_NO"), c.islemNo));
        c.odak->setFocus();
        QTest::keyClick(c.odak, c.tus);
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        if (c.rapor.isEmpty()) {
            EXPECT_TRUE(m_onizlenen.isEmpty());
            EXPECT_EQ(m_dialogs.messages[0].text, UrunSatiriYokMesaji());
            continue;
        }
        EXPECT_EQ(m_dialogs.messages[0].title, t(u"Boşmu Dolumu Sorgusu"));
        EXPECT_EQ(m_onizlenen, QStringList { c.rapor });
        EXPECT_TRUE(m_hata.isEmpty()) << m_hata.toStdString();
    }
}

TEST_P(CariIslemBelgeTest, FunctionKeysWorkAfterAMessageBoxClosedWithEnter)
{
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    m_form->dtpCariTarih()->setDate(gun);
    m_form->btnCariTazeleClick();
    m_dialogs.messages.clear();
    m_form->CmBxGunSayisi()->setCurrentText(QStringLiteral("2"));
    ASSERT_TRUE(m_form->Liste().QryCariHarListesi().locate(QStringLiteral("ISLEM_NO"), 100));
    {
        // A real message box of the screen ("Cari Kartı" without an account), closed with Enter.
        platform::ui::QtDialogService gercek;
        platform::ui::ScopedDialogService servis(gercek);
        bool kapandi = false;
        QTimer bekle;
        // The timer polls every 10 ms for a modal widget other than the form. It presses Return on
        // it once and stops, because the click below blocks until the box is closed.
        QObject::connect(&bekle, &QTimer::timeout, [&] {
            QWidget *kutu = QApplication::activeModalWidget();
            if (!kutu || kutu == m_form.get())
                return;
            bekle.stop();
            QTest::keyClick(kutu, Qt::Key_Return);
            kapandi = true;
        });
        bekle.start(10);
        // Without an account on the screen, the statement button shows its modal warning.
        QTest::mouseClick(m_form->Dugme(QStringLiteral("btnCariKarti")), Qt::LeftButton);
        ASSERT_TRUE(kapandi);
    }
    // Pending events are processed so the screen is active again before the key is sent.
    QApplication::processEvents();
    // The key reaches the screen's window, not any control in it.
    m_dialogs.messageAnswers = { platform::ui::IdNo };
    // The key goes to the window handle rather than a child widget, so it checks that the screen
    // itself handles the function key after the modal box closed.
    QTest::keyClick(m_form->windowHandle(), Qt::Key_F4);
    EXPECT_EQ(QApplication::activeWindow(), m_form.get());
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"Boşmu Dolumu Sorgusu"));
    EXPECT_EQ(m_onizlenen, QStringList { QStringLiteral("BandFatura") });
}

TEST_P(CariIslemBelgeTest, CustomerVariantsFollowTheDatabaseName)
{
    const struct {
        QString veritabani;
        TBelgeKomutu komut;
        QString rapor;
        bool soru; // the stationery question is asked
    } cases[] = {
        { QStringLiteral("TOLUNLAR"), TBelgeKomutu::TumFatura, QStringLiteral("RepTolunlarFatura"), false },
        { QStringLiteral("TOLUNLAR"), TBelgeKomutu::TekIrsaliye, QStringLiteral("RepTolunlarIrsaliye"), false },
        { QStringLiteral("TOLUNLAR"), TBelgeKomutu::TumIrsaliyeliFatura, QStringLiteral("RepIrsaFatura"), true },
        { QStringLiteral("NUZA"), TBelgeKomutu::TekFatura, QStringLiteral("RepTahirOrkun"), false },
        { QStringLiteral("NUZA"), TBelgeKomutu::TumIrsaliye, QStringLiteral("RepIrsaliye"), true },
        { QStringLiteral("BASKA"), TBelgeKomutu::TekFatura, QStringLiteral("BandFatura"), true },
    };
    TfrmBandReps &bandReps = CariIslemRaporlari(*m_form, *m_ana).BandReps();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rapor.toStdString());
        TProfil profil = m_ana->Profil();
        profil.VeritabaniAdi = c.veritabani;
        // The previewer is built on a copied profile with only the database name changed, so the
        // main profile stays as it was.
        TBandRepsOnizleyici onizleyici(bandReps, profil, nullptr);
        TBelgeSecimi secim;
        secim.islemNo = 100;
        secim.kisiNo = 2;
        secim.urunKodu = 10;
        secim.tarih = gun;
        secim.gunFarki = 1;
        m_dialogs.messages.clear();
        m_onizlenen.clear();
        m_hata.clear();
        BelgeKomutu(c.komut, secim, m_ana->ConnKorvadenMdb(), bandReps.QryIrsaliyeFatura(), m_ana->SqlTemp(),
            onizleyici, nullptr);
        EXPECT_EQ(m_onizlenen, QStringList { c.rapor });
        EXPECT_EQ(basliklar().size(), c.soru ? 1 : 0);
        EXPECT_TRUE(m_hata.isEmpty()) << m_hata.toStdString();
    }
}

TEST_P(CariIslemBelgeTest, DayCountThatIsNoNumberCountsOneDayAndResetsTheBox)
{
    // The box is made editable so text that is no number can be entered into it.
    m_form->CmBxGunSayisi()->setEditable(true);
    m_form->CmBxGunSayisi()->setEditText(QStringLiteral("bir"));
    m_dialogs.messageAnswers = { platform::ui::IdNo };
    komut("TumuneFatura");
    // The text gives no day count, so the command runs as a one-day range over D. That asks only
    // the stationery question and marks the invoices of rows 1 and 2. The box then reads "0"
    // again.
    EXPECT_EQ(basliklar(), QStringList { t(u"Boşmu Dolumu Sorgusu") });
    EXPECT_EQ(bayraklar().toStdString(), "YVYYYY/VVYYYY");
    EXPECT_EQ(m_form->CmBxGunSayisi()->currentText(), QStringLiteral("0"));
}

TEST_P(CariIslemBelgeTest, ClosingTheDayCountListShowsTheNotice)
{
    m_form->show();
    m_dialogs.messages.clear();
    // Opening and closing the day-count list is enough to raise the notice. The events are
    // processed so it appears before the checks.
    m_form->CmBxGunSayisi()->showPopup();
    m_form->CmBxGunSayisi()->hidePopup();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, QStringLiteral("Bilgi"));
    EXPECT_TRUE(m_dialogs.messages[0].text.startsWith(t(u"Lütfen Dikkat! İrsaliyeyi veya Faturayı")));
}

TEST_P(CariIslemBelgeTest, EmptyListRunsNoCommandButSaysSo)
{
    // Day D - 20 has no account movements, so the list is empty. The command warns, opens nothing
    // and marks nothing.
    m_form->dtpCariTarih()->setDate(gun.addDays(-20));
    m_form->btnCariTazeleClick();
    m_form->IrsaliyeFatura()->findChild<QAction *>(QStringLiteral("TumuneFatura"))->trigger();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, BelgeDuzenlenmediBasligi());
    EXPECT_EQ(m_dialogs.messages[0].text, BosListeMesaji());
    EXPECT_TRUE(m_onizlenen.isEmpty());
    EXPECT_EQ(bayraklar().toStdString(), "YVYYYY/YYYYYY");
}

TEST_P(CariIslemBelgeTest, StatementNeedsAnAccountAndTheDayListPrintsTheDay)
{
    // No account is filled in yet, so the statement only warns.
    m_form->Dugme(QStringLiteral("btnCariKarti"))->click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, QStringLiteral("Cari Hesap Seçiniz"));
    EXPECT_EQ(m_dialogs.messages[0].text, t(u"Lütfen Cari Hesap Seçimi Yapınız..."));
    EXPECT_TRUE(m_onizlenen.isEmpty());

    m_form->Kutu(QStringLiteral("edCariUnvani"))->setText(QStringLiteral("Ahmet Market"));
    m_form->Kutu(QStringLiteral("edCariAdi"))->setText(QStringLiteral("Ad"));
    m_form->Kutu(QStringLiteral("edCariSoyadi"))->setText(QStringLiteral("Soyad"));
    // The account number is read from this label, and the name fields fill the statement's header.
    m_form->Etiket(QStringLiteral("LabCariKisiNo"))->setText(QStringLiteral("2"));
    m_form->Dugme(QStringLiteral("btnCariKarti"))->click();
    EXPECT_EQ(m_onizlenen, QStringList { QStringLiteral("RepCariKart") });
    EXPECT_TRUE(m_metin.contains(t(u"CARİ  HESAP  EKSTRESİ"))) << m_metin.join(u'|').toStdString();

    m_onizlenen.clear();
    m_form->Dugme(QStringLiteral("btnCariYazdir"))->click();
    EXPECT_EQ(m_onizlenen, QStringList { QStringLiteral("RepCariListe") });
    EXPECT_TRUE(m_metin.contains(t(u"CARİ  İŞLEM  HAREKET  LİSTESİ"))) << m_metin.join(u'|').toStdString();
    // Movements 100 and 101 of day D both carry the description "Satis".
    EXPECT_EQ(m_metin.count(QStringLiteral("Satis")), 2);
    EXPECT_TRUE(m_hata.isEmpty()) << m_hata.toStdString();
    // Neither print raised another message after the first warning.
    EXPECT_EQ(m_dialogs.messages.size(), 1u);
}

// The statement and the day list printed from the movement screen.
class CariYazdirTest : public TanitimTest
{
protected:
    void SetUp() override
    {
        TanitimTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Accounts 2 and 3 with five account movements. Account 2 has one movement each on D - 30,
        // D and D + 1. Account 3 has one on D and one on D - 1.
        conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI) "
                                      "VALUES (2, :TIPI, 'Ahmet', 'Yilmaz', 'Ahmet Market')"),
            { t(u"Alıcı, Müşteri, Bayi") });
        conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, UNVANI) "
                                      "VALUES (3, :TIPI, 'Can', 'Kaya', 'Can Bakkal')"),
            { t(u"Alıcı, Müşteri, Bayi") });
        const struct {
            int no, kisi;
            QDate tarih;
            QString aciklama;
        } hareketler[] = {
            { 1, 2, gun.addDays(-30), QStringLiteral("Eski satis") },
            { 2, 2, gun, QStringLiteral("Bugunku satis") },
            { 3, 2, gun.addDays(1), QStringLiteral("Yarinki satis") },
            { 4, 3, gun, QStringLiteral("Baska hesap") },
            { 5, 3, gun.addDays(-1), QStringLiteral("Dunku baska") },
        };
        for (const auto &h : hareketler)
            conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, TUTAR, "
                                          "ACIKLAMA) VALUES (:NO, :TARIH, 'Alacak', :KISI, 10, :ACIKLAMA)"),
                { h.no, h.tarih, h.kisi, h.aciklama });
        // Both reports read from the one TCariRaporlar, so aciklamalar sees the query the last
        // prepared report filled.
        m_raporlar = std::make_unique<TCariRaporlar>(m_ana->ConnKorvadenMdb());
    }

    void TearDown() override
    {
        m_raporlar.reset();
        TanitimTest::TearDown();
    }

    // Exports the report's rendered texts without a preview, after turning off its progress
    // display.
    QStringList metinler(TBandRep &rapor)
    {
        rapor.ShowProgress = false;
        RecordingFilter filter;
        rapor.ExportToFilter(filter);
        rapor.WaitForRun();
        return filter.texts;
    }

    // The descriptions of the report query's rows in the order the query returns them.
    QStringList aciklamalar()
    {
        QStringList out;
        Query &qry = m_raporlar->QryCariRapor();
        for (qry.first(); !qry.eof(); qry.next())
            out << qry.fieldByName(QStringLiteral("ACIKLAMA")).asString();
        return out;
    }

    std::unique_ptr<TCariRaporlar> m_raporlar;
};

TEST_P(CariYazdirTest, StatementListsTheAccountUpToTheDateWithTheScreensTotals)
{
    // The three strings are the screen's totals, passed with surrounding spaces. The statement
    // prints them trimmed: " 5,00 " must not appear, but "5,00" must.
    TBandRep &rapor = CariKartiHazirla(*m_raporlar, 2, gun, m_ana->Profil(),
        { QStringLiteral("  20,00"), QStringLiteral(" 5,00 "), QStringLiteral("15,00") });
    QStringList satirlar = aciklamalar();
    // The rows are sorted first so that only the set is checked here: D - 30 and D, not the D + 1
    // movement. Order is the next test's concern.
    satirlar.sort();
    EXPECT_EQ(satirlar, (QStringList { QStringLiteral("Bugunku satis"), QStringLiteral("Eski satis") }));

    const QStringList metin = metinler(rapor);
    EXPECT_TRUE(rapor.LastRunError().isEmpty()) << rapor.LastRunError().toStdString();
    for (const QString &beklenen : { t(u"CARİ  HESAP  EKSTRESİ"), QStringLiteral("20,00"), QStringLiteral("5,00"),
             QStringLiteral("15,00"), QStringLiteral("Bugunku satis"), QStringLiteral("Eski satis"),
             m_ana->Profil().FirmaAdi })
        EXPECT_TRUE(metin.contains(beklenen)) << beklenen.toStdString() << "\n"
                                              << metin.join(u'|').toStdString();
    EXPECT_FALSE(metin.contains(QStringLiteral("Yarinki satis")));
    EXPECT_FALSE(metin.contains(QStringLiteral(" 5,00 ")));
}

TEST_P(CariYazdirTest, StatementReadsByDateThenByEntry)
{
    // Entered after the day's sale, dated before it; and a second movement on the day.
    conn().execute(
        QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, TUTAR, ACIKLAMA) "
                       "VALUES (7, :TARIH, 'Alacak', 2, 10, 'Ikinci satis')"),
        { gun });
    conn().execute(
        QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, TUTAR, ACIKLAMA) "
                       "VALUES (6, :TARIH, 'Alacak', 2, 10, 'Odeme')"),
        { gun.addDays(-9) });
    // The order is by date first: Odeme (number 6, D - 9) precedes Bugunku satis (number 2, D). On
    // the same day, number 2 comes before number 7.
    TBandRep &rapor = CariKartiHazirla(*m_raporlar, 2, gun, m_ana->Profil(), {});
    const QStringList sira { QStringLiteral("Eski satis"), QStringLiteral("Odeme"),
        QStringLiteral("Bugunku satis"), QStringLiteral("Ikinci satis") };
    EXPECT_EQ(aciklamalar(), sira);
    const QStringList metin = metinler(rapor);
    QList<qsizetype> yerler;
    for (const QString &a : sira)
        yerler << metin.indexOf(a);
    // If the first position is found and the list is non-decreasing, every later position is found
    // too. A missing description would give -1 and break the order.
    EXPECT_TRUE(std::is_sorted(yerler.begin(), yerler.end()) && yerler.first() >= 0)
        << metin.join(u'|').toStdString();
}

TEST_P(CariYazdirTest, DayListHoldsThePickedDateNewestFirst)
{
    TBandRep &rapor = CariListesiHazirla(*m_raporlar, gun, m_ana->Profil());
    // Only day D's movements are listed, for any account. Movement 4 comes before movement 2, so
    // the day's other account is listed first.
    EXPECT_EQ(aciklamalar(), (QStringList { QStringLiteral("Baska hesap"), QStringLiteral("Bugunku satis") }));
    const QStringList metin = metinler(rapor);
    EXPECT_TRUE(rapor.LastRunError().isEmpty()) << rapor.LastRunError().toStdString();
    EXPECT_TRUE(metin.contains(t(u"CARİ  İŞLEM  HAREKET  LİSTESİ"))) << metin.join(u'|').toStdString();
    EXPECT_TRUE(metin.contains(m_ana->Profil().FirmaAdi));
    const qsizetype baska = metin.indexOf(QStringLiteral("Baska hesap"));
    const qsizetype bugun = metin.indexOf(QStringLiteral("Bugunku satis"));
    ASSERT_GE(baska, 0);
    ASSERT_GE(bugun, 0);
    EXPECT_LT(baska, bugun);
    EXPECT_FALSE(metin.contains(QStringLiteral("Dunku baska")));
}

// The largest amounts and the longest descriptions print whole on the statement and the day
// list: a figure too wide for its column prints smaller, a description wraps; neither is cut.
TEST_P(CariYazdirTest, LargeAmountsAndLongDescriptionsPrintWhole)
{
    // A 50-character description with the largest quantity, price and amount. The amount is
    // 9999899000,01.
    const QString uzun = QStringLiteral("9999 ADET Uzun Bir Urun Adi x 99999,99 = 999998901");
    ASSERT_EQ(uzun.size(), 50);
    conn().execute(
        QStringLiteral(
            "INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, MIKTAR, UCRET, TUTAR, ACIKLAMA) "
            "VALUES (8, :TARIH, 'Alacak', 2, 99999, 99999.99, 9999899000.01, :ACIKLAMA)"),
        { gun, uzun });
    for (TBandRep *rapor : { &CariKartiHazirla(*m_raporlar, 2, gun, m_ana->Profil(), {}),
             &CariListesiHazirla(*m_raporlar, gun, m_ana->Profil()) }) {
        const QStringList metin = metinler(*rapor);
        for (const QString &beklenen : { QStringLiteral("9999899000,01"), QStringLiteral("99999,99") })
            EXPECT_TRUE(metin.contains(beklenen)) << beklenen.toStdString() << "\n"
                                                  << metin.join(u'|').toStdString();
        // The description's lines follow one another.
        EXPECT_TRUE(metin.join(QString()).remove(u' ').contains(QString(uzun).remove(u' ')))
            << metin.join(u'|').toStdString();
    }
}

// Each suite is run once for each of the two databases.
KORVADEN_BOTH_DATABASES(BelgeKomutTest);
KORVADEN_BOTH_DATABASES(CariYazdirTest);
KORVADEN_BOTH_DATABASES(CariIslemBelgeTest);
