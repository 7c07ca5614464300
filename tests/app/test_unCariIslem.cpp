// The daily movements screen on both databases: what each operation kind writes, refused
// and failed saves, balances, deleting, discounts, delivery-note proposals, sequential entry
// and the main window's command.
#include "app/CariHareketListesi.h"
#include "app/CariIslemKayit.h"
#include "app/unCariIslem.h"
#include "app/unKisiAraBul.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ErrorBox.h"
#include "tests/app/SeciciFixture.h"
#include "tests/app/TanitimFixture.h"
#include "tests/app/UnknownSaveCases.h"
#include "tests/platform/db/DroppingProxy.h"
#include "tests/platform/db/PrivateServer.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <iostream>
#include <thread>

using namespace platform::db;

namespace {

QString t(const char16_t *s) { return QString::fromUtf16(s); }

}  // namespace

class CariIslemTest : public TanitimTest
{
protected:
    void SetUp() override
    {
        TanitimTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seed(conn());
        openScreen();
    }

    void openScreen()
    {
        m_arama = std::make_unique<TfrmKisiAraBul>(*m_ana);
        m_picker = std::make_unique<ScriptedPicker>(*m_arama);
        m_form = std::make_unique<TfrmCariIslem>(*m_ana, *m_picker);
        m_form->show();
    }

    void TearDown() override
    {
        m_form.reset();
        m_picker.reset();
        m_arama.reset();
        TanitimTest::TearDown();
    }

    static void seed(Connection &db)
    {
        const struct
        {
            int no;
            const char16_t *tipi, *adi, *soyadi, *unvani, *birim;
            double deger;
        } accounts[] = {
            {1, u"Kendisi", u"KENDİ FIRINIMIZ", u"100-KASA HESABI", u"Kuv Fırın", nullptr, 0},
            {2, u"Alıcı, Müşteri, Bayi", u"Ali", u"Yılmaz", u"Yılmaz Market", u"İSKONTO ORANI", 10},
            {3, u"Alıcı, Müşteri, Bayi", u"Veli", u"Kaya", u"Kaya Büfe", u"İNDİRİM TUTARI", 2},
            {4, u"Üretim ve İmalat Personeli", u"Ayşe", u"Demir", u"Usta", nullptr, 0},
            {5, u"Satıcı, Toptancı, Tedarikçi", u"Hasan", u"Un", u"Un Deposu", nullptr, 0},
            {6, u"Alıcı, Müşteri, Bayi", u"Can", u"Öz", u"Öz Fırın", nullptr, 0},
        };
        for (const auto &a : accounts)
            db.execute(QStringLiteral("INSERT INTO KISI (KISI_NO,TIPI,ADI,SOYADI,UNVANI,UCRET_BIRIMI,BIRIM_UCRETI) "
                                          "VALUES (:NO,:TIPI,:ADI,:SOYADI,:UNVANI,:BIRIM,:DEGER)"),
                           {a.no, t(a.tipi), t(a.adi), t(a.soyadi), t(a.unvani),
                            a.birim ? QVariant(t(a.birim)) : QVariant(), a.deger});
        const struct
        {
            int kod;
            const char16_t *adi, *birimi, *turu;
            double f[4];
        } products[] = {
            {1, u"Ekmek", u"ADET", u"Cikti", {1.00, 1.25, 1.50, 1.75}},
            {2, u"Simit", u"ADET", u"Cikti", {0.50, 0.60, 0.40, 0.45}},
            {3, u"Un", u"KİLO", u"Girdi", {10, 11, 12, 13}},
            {4, u"Maya", u"PAKET", u"Girdi", {2, 3, 4, 5}},
        };
        for (const auto &p : products)
            db.execute(QStringLiteral("INSERT INTO URUN (URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,TEZGAH_FIYATI,"
                                          "BAYI_FIYATI,OZEL_FIYAT,KDV_ORANI,TURU) "
                                          "VALUES (:K,:A,:B,:F1,:F2,:F3,:F4,8,:T)"),
                           {p.kod, t(p.adi), t(p.birimi), p.f[0], p.f[1], p.f[2], p.f[3], t(p.turu)});
        db.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO,PLAKA_NO) VALUES (1,'34 ABC 12')"));
    }

    QLineEdit *box(const char *name) const { return m_form->Kutu(QString::fromLatin1(name)); }
    QLabel *label(const char *name) const { return m_form->Etiket(QString::fromLatin1(name)); }

    struct Entry
    {
        int kind;
        int account;      // picked in the search window (not used by kind 6)
        int product = 0;  // product code for kinds 0, 5, 6
        const char *quantity = "";
        const char *amount = "";  // kinds 1 to 4
    };

    // Enters one movement as the user would and presses "&Kaydet" (errors reach the box).
    bool enter(const Entry &e)
    {
        m_form->btnCariEkleClick();
        if (e.kind != itUretimMalzemesi)
            m_picker->picks.push_back(e.account);
        m_form->setIslemTipi(e.kind);
        if (UrunluIslem(e.kind)) {
            chooseProduct(e.product);
            m_form->CBoxFiyatlarExit();
            box("edCariMiktari")->clear();
            typeInto(box("edCariMiktari"), QString::fromLatin1(e.quantity));
            m_form->edCariMiktariExit();
        } else {
            box("edCariTutari")->clear();
            typeInto(box("edCariTutari"), QString::fromLatin1(e.amount));
            m_form->edCariTutariExit();
        }
        return save();
    }

    // Presses "&Kaydet"; false when an error reached the default error box.
    bool save()
    {
        const bool ok = platform::ui::guarded([&] { m_form->btnCariKaydetClick(); });
        if (!ok)
            std::cerr << "save failed: " << m_dialogs.lastMessage().text.toStdString() << '\n';
        return ok;
    }

    void chooseProduct(int code)
    {
        QComboBox *combo = m_form->ComboUrunListesi();
        combo->setCurrentIndex(combo->findData(code));
        m_form->ComboUrunListesiChange();
    }

    // A sale of product 1 to account 6 as the save routine takes it, without the screen.
    static TCariIslemGirdisi saleInput(int quantity, double price, double amount)
    {
        TCariIslemGirdisi girdi;
        girdi.islemTipi = itUrunSatisi;
        girdi.tarih = QDate(2026, 3, 14);
        girdi.hesap.kisiNo = 6;
        girdi.hesap.unvani = girdi.hesap.adi = girdi.hesap.soyadi = QStringLiteral("X");
        girdi.miktarMetni = QString::number(quantity);
        girdi.miktar = quantity;
        girdi.birimFiyat = price;
        girdi.tutar = amount;
        girdi.urunKodu = 1;
        return girdi;
    }

    int rows(const QString &table) { return count(table); }
    int maxKey(const QString &table)
    {
        return conn().scalar(QStringLiteral("SELECT MAX(ISLEM_NO) FROM ") + table).toInt();
    }

    // One row of a statement as a list of values.
    QVariantList row(const QString &sql, const QVariantList &params = {})
    {
        Query q(conn());
        q.setSql(sql);
        for (int i = 0; i < params.size(); ++i)
            q.parameters()[i].setValue(params.at(i));
        q.open();
        QVariantList values;
        if (!q.isEmpty()) {
            for (int i = 0; i < q.fieldCount(); ++i)
                values.append(q.field(i)->value());
        }
        return values;
    }

    // The keyboard and the mouse: keys go to the focused control, as typing does.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // Empties the focused box key by key.
    static void erase()
    {
        press(Qt::Key_End);
        for (int i = 0; i < 16; ++i)
            press(Qt::Key_Backspace);
    }
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    void clickKind(int kind)
    {
        const auto kinds = m_form->findChild<QWidget *>(QStringLiteral("RdGrpCariIslemTipi"))
                               ->findChildren<QRadioButton *>();
        // On the round mark: the caption may end before the middle of the wide button.
        QTest::mouseClick(kinds.at(kind), Qt::LeftButton, {}, QPoint(6, kinds.at(kind)->height() / 2));
    }

    // "&Ekle", the account picked in the search and a sale chosen, all by mouse; the focus
    // ends in the product list.
    void startSale(int account)
    {
        QApplication::setActiveWindow(m_form.get());
        click(m_form->Dugme(QStringLiteral("btnCariEkle")));
        m_picker->picks.push_back(account);
        clickKind(itUrunSatisi);
    }

    // "&Ekle", the account picked, a customer payment chosen and `amount` typed in Tutarı,
    // all by mouse and keys.
    void startPayment(int account, const QString &amount)
    {
        QApplication::setActiveWindow(m_form.get());
        click(m_form->Dugme(QStringLiteral("btnCariEkle")));
        m_picker->picks.push_back(account);
        clickKind(itMusteriOdemesi);
        click(box("edCariTutari"));
        erase();
        type(amount);
    }

    std::unique_ptr<TfrmKisiAraBul> m_arama;
    std::unique_ptr<ScriptedPicker> m_picker;
    std::unique_ptr<TfrmCariIslem> m_form;
};

TEST_P(CariIslemTest, EachKindWritesItsRows)
{
    struct Case
    {
        const char *name;
        Entry entry;
        int account;            // KISI_NO of the movement
        const char16_t *turu;
        int miktar;
        double ucret;
        double tutar;
        const char16_t *aciklama;
        const char16_t *till;   // TURU of the till's mirror row; null: none
        const char16_t *tillText;
        const char16_t *productTuru;  // null: no product line
        double fiyati;
        bool notes;             // product line carries the delivery-note flags
    };
    const Case cases[] = {
        {"sale", {0, 6, 1, "4"}, 6, u"Borç", 4, 1.5, 6, u"4 ADET Ekmek x 1,50 = 6 Ytl", nullptr, nullptr, u"Cikti",
         1.5, true},
        {"customer payment", {1, 6, 0, "", "150,5"}, 6, u"Alacak", 0, 0, 150.5, u"150,50 Ytl Nakit Ödeme Yapıldı",
         u"Borç", u"150,5 Ytl Müşteri Ödeme Yaptı.(Öz Fırın)", nullptr, 0, false},
        {"personnel payment", {2, 4, 0, "", "75"}, 4, u"Borç", 0, 0, 75, u"75 Ytl Nakit Ödeme Yapıldı", u"Alacak",
         u"75 Ytl Personele Ödeme Yapıldı.(Ayşe Demir)", nullptr, 0, false},
        {"personnel wages", {3, 4, 0, "", "1200"}, 4, u"Alacak", 0, 0, 1200, u"1200 Ytl Maaş veya Yevmiye Hakedişi",
         nullptr, nullptr, nullptr, 0, false},
        {"payment to a wholesaler", {4, 5, 0, "", "300"}, 5, u"Borç", 0, 0, 300, u"300 Ytl Nakit Ödeme Yapıldı",
         u"Alacak", u"300 Ytl Toptancıya Ödeme Yapıldı.(Un Deposu)", nullptr, 0, false},
        {"purchase from a wholesaler", {5, 5, 3, "10"}, 5, u"Alacak", 10, 12, 120, u"10 KİLO Un x 12 = 120 Ytl",
         nullptr, nullptr, u"Girdi", 12, false},
        {"production material", {6, 0, 3, "2"}, 1, u"", 2, 12, 24, u"2 KİLO Un İmalatta Kullanıldı.", nullptr,
         nullptr, u"Cikti", 12, false},
    };
    const QDate today = m_form->dtpCariTarih()->date();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = maxKey(QStringLiteral("KISI_HAREKET"));
        const int productsBefore = rows(QStringLiteral("URUN_HAREKET"));
        ASSERT_TRUE(enter(c.entry));
        EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));

        const QVariantList m = row(QStringLiteral("SELECT ISLEM_NO,TARIH,TURU,KISI_NO,MIKTAR,UCRET,TUTAR,ACIKLAMA "
                                                  "FROM KISI_HAREKET WHERE ISLEM_NO = :N"),
                                   {before + 1});
        ASSERT_EQ(m.size(), 8);
        EXPECT_EQ(m[1].toDate(), today);
        EXPECT_EQ(m[2].toString(), t(c.turu));
        EXPECT_FALSE(m[2].isNull());
        EXPECT_EQ(m[3].toInt(), c.account);
        EXPECT_EQ(m[4].toInt(), c.miktar);
        EXPECT_DOUBLE_EQ(m[5].toDouble(), c.ucret);
        EXPECT_DOUBLE_EQ(m[6].toDouble(), c.tutar);
        EXPECT_EQ(m[7].toString(), t(c.aciklama));

        const QVariantList till = row(QStringLiteral("SELECT TURU,KISI_NO,TUTAR,ACIKLAMA,TARIH FROM KISI_HAREKET "
                                                     "WHERE ISLEM_NO = :N"),
                                      {before + 2});
        if (c.till) {
            ASSERT_EQ(till.size(), 5);
            EXPECT_EQ(till[0].toString(), t(c.till));
            EXPECT_EQ(till[1].toInt(), 1);
            EXPECT_DOUBLE_EQ(till[2].toDouble(), c.tutar);
            EXPECT_EQ(till[3].toString(), t(c.tillText));
            EXPECT_EQ(till[4].toDate(), today);
        } else {
            EXPECT_TRUE(till.isEmpty());
        }

        const QVariantList p = row(QStringLiteral("SELECT KISI_NO,URUN_KODU,FIYATI,MIKTARI,TUTARI,TURU,KH_ISLEM_NO,"
                                                  "IRSALIYE,FATURA,IRSALIYE_NO,PLAKA_NO,TARIH FROM URUN_HAREKET "
                                                  "WHERE KH_ISLEM_NO = :N"),
                                   {before + 1});
        if (!c.productTuru) {
            EXPECT_TRUE(p.isEmpty());
            EXPECT_EQ(rows(QStringLiteral("URUN_HAREKET")), productsBefore);
            continue;
        }
        ASSERT_EQ(p.size(), 12);
        EXPECT_EQ(rows(QStringLiteral("URUN_HAREKET")), productsBefore + 1);
        EXPECT_EQ(p[0].toInt(), c.account);
        EXPECT_EQ(p[1].toInt(), c.entry.product);
        EXPECT_DOUBLE_EQ(p[2].toDouble(), c.fiyati);
        EXPECT_EQ(p[3].toInt(), c.miktar);
        EXPECT_DOUBLE_EQ(p[4].toDouble(), c.tutar);
        EXPECT_EQ(p[5].toString(), t(c.productTuru));
        EXPECT_EQ(p[6].toInt(), before + 1);
        EXPECT_EQ(p[11].toDate(), today);
        if (c.notes) {
            EXPECT_EQ(p[7].toString(), QStringLiteral("Yok"));
            EXPECT_EQ(p[8].toString(), QStringLiteral("Yok"));
        } else {
            EXPECT_TRUE(p[7].isNull());
            EXPECT_TRUE(p[8].isNull());
        }
        // Nothing typed in the number and plate fields: no number, no plate.
        EXPECT_TRUE(p[9].isNull());
        EXPECT_TRUE(p[10].isNull());
    }
    // The production material did not ask for an account.
    EXPECT_EQ(m_picker->shown, 6);
}

// A sale stores one amount, rounded to the kuruş (halves away from zero, as the decimals were
// written), in the account movement and in the product line: the balance is what the
// invoices add up to.
TEST_P(CariIslemTest, SaleStoresOneAmountToTheKurusInBothRows)
{
    struct Case
    {
        double fiyat;
        int miktar;
        double tutar;
    };
    // 1,555 x 7 = 10,885: a tie, 10,89 in both rows (not 10,885 in one and 10,88 in the other).
    const Case cases[] = {{1.555, 7, 10.89}, {1.555, 1, 1.56}, {1.555, 3, 4.67}, {0.125, 1, 0.13},
                          {99999.99, 99999, 9999899000.01}};
    Query sqlTemp(conn());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tutar);
        const TCariKayitSonucu sonuc = CariIslemKaydet(sqlTemp, saleInput(c.miktar, c.fiyat, c.fiyat * c.miktar));
        EXPECT_DOUBLE_EQ(row(QStringLiteral("SELECT TUTAR FROM KISI_HAREKET WHERE ISLEM_NO = :N"), {sonuc.islemNo})
                             .value(0).toDouble(),
                         c.tutar);
        EXPECT_DOUBLE_EQ(row(QStringLiteral("SELECT TUTARI FROM URUN_HAREKET WHERE ISLEM_NO = :N"),
                             {sonuc.urunIslemNo})
                             .value(0).toDouble(),
                         c.tutar);
    }

    // Entered on the screen: both rows hold the same amount.
    for (const char *miktar : {"7", "3"}) {
        SCOPED_TRACE(miktar);
        const int key = maxKey(QStringLiteral("KISI_HAREKET")) + 1;
        ASSERT_TRUE(enter({0, 6, 1, miktar}));
        EXPECT_DOUBLE_EQ(row(QStringLiteral("SELECT TUTAR FROM KISI_HAREKET WHERE ISLEM_NO = :N"), {key})
                             .value(0).toDouble(),
                         row(QStringLiteral("SELECT TUTARI FROM URUN_HAREKET WHERE KH_ISLEM_NO = :N"), {key})
                             .value(0).toDouble());
    }
    EXPECT_NEAR(row(QStringLiteral("SELECT SUM(TUTAR) FROM KISI_HAREKET WHERE KISI_NO = 6")).value(0).toDouble(),
                row(QStringLiteral("SELECT SUM(TUTARI) FROM URUN_HAREKET WHERE KISI_NO = 6")).value(0).toDouble(),
                1e-6);
}

TEST_P(CariIslemTest, SaleWithDeliveryNoteAndPlate)
{
    m_form->btnCariEkleClick();
    m_picker->picks.push_back(2);
    m_form->setIslemTipi(0);
    EXPECT_EQ(m_picker->lastKind, 4);
    chooseProduct(2);
    m_dialogs.messageAnswers.push_back(platform::ui::IdNo);  // no İskonto
    m_form->CBoxFiyatlarExit();
    typeInto(box("edCariMiktari"), QStringLiteral("3"));
    m_form->edCariMiktariExit();
    m_form->edCariAciklamaExit();
    EXPECT_EQ(box("edIrsaliyeNo")->text(), QStringLiteral("A-000001"));
    m_form->edIrsaliyeNoExit();
    EXPECT_EQ(m_form->CBoxPlakaNo()->currentText(), QStringLiteral("34 ABC 12"));
    ASSERT_TRUE(save());
    const QVariantList p = row(QStringLiteral("SELECT IRSALIYE_NO,PLAKA_NO,KH_ISLEM_NO FROM URUN_HAREKET"));
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0].toString(), QStringLiteral("A-000001"));
    EXPECT_EQ(p[1].toString(), QStringLiteral("34 ABC 12"));
    EXPECT_EQ(p[2].toInt(), 1);
}

TEST_P(CariIslemTest, ProductLineBelongsToTheMovementJustWritten)
{
    // Later movements of the same day exist with higher keys than the list's newest row
    // would suggest if the list were read instead of the key just issued.
    conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO,TARIH,TURU,KISI_NO,TUTAR) VALUES (7,:D,:T,3,5)"),
                   {m_form->dtpCariTarih()->date().addDays(1), t(u"Borç")});
    ASSERT_TRUE(enter({0, 6, 1, "2"}));
    EXPECT_EQ(row(QStringLiteral("SELECT KH_ISLEM_NO FROM URUN_HAREKET")).value(0).toInt(), 8);
    EXPECT_EQ(row(QStringLiteral("SELECT KISI_NO FROM KISI_HAREKET WHERE ISLEM_NO = 8")).value(0).toInt(), 6);
}

TEST_P(CariIslemTest, IncompleteEntriesWriteNothing)
{
    struct Case
    {
        const char *name;
        Entry entry;
    };
    const Case cases[] = {
        {"no account picked", {1, 0, 0, "", "100"}},
        {"zero amount", {1, 6, 0, "", "0"}},
        {"sale of no quantity", {0, 6, 1, "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.messages.clear();
        EXPECT_TRUE(enter(c.entry));
        ASSERT_FALSE(m_dialogs.messages.empty());
        EXPECT_EQ(m_dialogs.lastMessage().title, QStringLiteral("Eksik Bilgi Var"));
        EXPECT_EQ(m_dialogs.lastMessage().text, t(u"Lütfen Dikkat!  Eksik Bigi (ler) Var.  Lütfen Tamamlayınız...."));
        EXPECT_EQ(m_dialogs.lastMessage().flags, platform::ui::MbIconStop);
        EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);
        EXPECT_EQ(rows(QStringLiteral("URUN_HAREKET")), 0);
        EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
        m_form->btnCariVazgecClick();
    }
    // No kind chosen at all.
    m_form->btnCariEkleClick();
    EXPECT_TRUE(save());
    EXPECT_EQ(m_dialogs.lastMessage().title, QStringLiteral("Eksik Bilgi Var"));
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);
}

TEST_P(CariIslemTest, QuantityTakesWholeUnitsOnly)
{
    m_form->btnCariEkleClick();
    m_picker->picks.push_back(6);
    m_form->setIslemTipi(0);
    chooseProduct(1);
    m_form->CBoxFiyatlarExit();
    box("edCariMiktari")->clear();
    typeInto(box("edCariMiktari"), QStringLiteral("1,5a."));
    EXPECT_EQ(box("edCariMiktari")->text(), QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(m_form->Tutar(), 22.5);

    // A value that arrives without the keyboard (pasted) does not convert: nothing is written
    // and the entry stays as typed.
    box("edCariMiktari")->setText(QStringLiteral("1,5"));
    m_dialogs.messages.clear();
    EXPECT_FALSE(save());
    EXPECT_EQ(m_dialogs.lastMessage().text, QStringLiteral("'1,5' is not a valid integer value"));
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);
    EXPECT_EQ(rows(QStringLiteral("URUN_HAREKET")), 0);
    EXPECT_EQ(box("edCariMiktari")->text(), QStringLiteral("1,5"));
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
}

TEST_P(CariIslemTest, FailingProductLineLeavesNoMovementBehind)
{
    m_form->btnCariEkleClick();
    m_picker->picks.push_back(6);
    m_form->setIslemTipi(0);
    chooseProduct(1);
    m_form->CBoxFiyatlarExit();
    typeInto(box("edCariMiktari"), QStringLiteral("4"));
    m_form->edCariMiktariExit();
    // The product lines' table is gone: the product statement fails after the movement.
    conn().executeScript(QStringLiteral("ALTER TABLE URUN_HAREKET RENAME TO URUN_HAREKET_YEDEK"));
    m_dialogs.messages.clear();
    EXPECT_FALSE(save());
    EXPECT_EQ(m_dialogs.lastMessage().title, platform::ui::errorBoxTitle());
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);
    // The entry is kept for another try.
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
    EXPECT_EQ(box("edCariUnvani")->text(), t(u"Öz Fırın"));
    EXPECT_DOUBLE_EQ(m_form->Tutar(), 6);
    conn().executeScript(QStringLiteral("ALTER TABLE URUN_HAREKET_YEDEK RENAME TO URUN_HAREKET"));
    EXPECT_TRUE(save());
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 1);
    EXPECT_EQ(rows(QStringLiteral("URUN_HAREKET")), 1);
}

TEST_P(CariIslemTest, FailingStatementRollsBackTheWholeSave)
{
    // The logic on its own: a plate too wide for its column fails the product INSERT itself.
    TCariIslemGirdisi girdi = saleInput(2, 1.5, 3);
    girdi.plakaNo = QStringLiteral("34 ABC 123456");
    Query sqlTemp(conn());
    EXPECT_THROW(CariIslemKaydet(sqlTemp, girdi), DbError);
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);
    EXPECT_EQ(rows(QStringLiteral("URUN_HAREKET")), 0);
    EXPECT_FALSE(conn().inTransaction());
    // Quotes in typed texts are data, not SQL.
    girdi.plakaNo = QStringLiteral("34'X");
    girdi.irsaliyeNo = QStringLiteral("A-000001");
    girdi.aciklama = QStringLiteral("O'Brien'); DROP TABLE KISI; --");
    const TCariKayitSonucu sonuc = CariIslemKaydet(sqlTemp, girdi);
    EXPECT_EQ(sonuc.islemNo, 1);
    EXPECT_EQ(sonuc.urunIslemNo, 1);
    EXPECT_EQ(row(QStringLiteral("SELECT ACIKLAMA FROM KISI_HAREKET")).value(0).toString(), girdi.aciklama);
    EXPECT_EQ(row(QStringLiteral("SELECT PLAKA_NO FROM URUN_HAREKET")).value(0).toString(), girdi.plakaNo);
}

TEST_P(CariIslemTest, ListShowsTheDayWithProductColumns)
{
    ASSERT_TRUE(enter({0, 6, 1, "4"}));
    ASSERT_TRUE(enter({1, 6, 0, "", "150,5"}));
    ASSERT_TRUE(enter({6, 0, 3, "2"}));
    // Another day's movement is not listed.
    conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO,TARIH,TURU,KISI_NO,TUTAR) VALUES (50,:D,:T,6,9)"),
                   {m_form->dtpCariTarih()->date().addDays(-1), t(u"Borç")});
    m_form->btnCariTazeleClick();

    Query &list = m_form->Liste().QryCariHarListesi();
    ASSERT_EQ(list.recordCount(), 4);  // sale, payment, its till row, production material
    EXPECT_EQ(label("LabCariKaySay")->text(), t(u" Listelenen Kayıt Sayısı :  4"));
    const DataSetModel *model = m_form->CariHarDBGrid()->dataSetModel();
    ASSERT_EQ(model->columnCount(), 22);
    for (int hidden : {0, 3, 12})
        EXPECT_TRUE(model->isColumnHidden(hidden)) << hidden;
    EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), t(u"Ürün Adı"));
    EXPECT_EQ(model->headerData(21, Qt::Horizontal).toString(), t(u"Ürün Kodu"));

    struct Expected
    {
        int islemNo;
        const char16_t *urunAdi;
        int urunKodu;
        const char16_t *tutar;
    };
    const Expected expected[] = {
        {4, u"Un", 3, u"24,00"},  // newest first
        {3, u"", 0, u"150,50"},
        {2, u"", 0, u"150,50"},
        {1, u"Ekmek", 1, u"6,00"},
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(model->data(model->index(r, 0)).toInt(), expected[r].islemNo);
        EXPECT_EQ(model->data(model->index(r, 7)).toString(), t(expected[r].urunAdi));
        EXPECT_EQ(list.valueAt(r, list.fieldByName(QStringLiteral("Urun_Kodu")).index()).toInt(),
                  expected[r].urunKodu);
        EXPECT_EQ(model->data(model->index(r, 10)).toString(), t(expected[r].tutar));
    }
    EXPECT_EQ(model->data(model->index(3, 4)).toString(), t(u"Öz Fırın"));
    EXPECT_EQ(model->data(model->index(3, 2)).toString(), t(u"Borç"));

    // The till's balance: the payment went in; the sale and the production material did not move it.
    m_form->btnCariEkleClick();
    m_form->setIslemTipi(itUretimMalzemesi);
    EXPECT_EQ(box("edCariUnvani")->text(), t(u"Kuv Fırın"));
    EXPECT_EQ(label("LabCariTopKalan")->text(), t(u"Kasada Kalan"));
    EXPECT_EQ(box("edCariTopBorc")->text(), QStringLiteral("      150,50"));
    EXPECT_EQ(box("edCariTopAlacak")->text(), QStringLiteral("           0"));
    EXPECT_EQ(box("edCariTopKalan")->text(), QStringLiteral("      150,50"));
}

TEST_P(CariIslemTest, BalancesUpToThePickedDate)
{
    ASSERT_TRUE(enter({0, 6, 1, "4"}));          // customer owes 6
    ASSERT_TRUE(enter({1, 6, 0, "", "150,5"}));  // pays 150,5: till +150,5
    ASSERT_TRUE(enter({2, 4, 0, "", "75"}));     // till −75
    ASSERT_TRUE(enter({4, 5, 0, "", "300"}));    // till −300
    ASSERT_TRUE(enter({6, 0, 3, "2"}));          // no effect on the till
    // Movements of other days: yesterday's counts, tomorrow's does not.
    conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO,TARIH,TURU,KISI_NO,TUTAR) VALUES (90,:D,:T,6,10)"),
                   {m_form->dtpCariTarih()->date().addDays(-1), t(u"Borç")});
    conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO,TARIH,TURU,KISI_NO,TUTAR) VALUES (91,:D,:T,6,1000)"),
                   {m_form->dtpCariTarih()->date().addDays(1), t(u"Borç")});

    struct Case
    {
        const char *name;
        Entry choose;  // the entry whose account is shown (not saved)
        const char16_t *labels[3];
        const char16_t *values[3];
        bool red;
    };
    const Case cases[] = {
        {"till", {6, 0, 3, "1"}, {u"Kasadan Çıkan", u"Kasaya Giren", u"Kasada Kalan"},
         {u"         375", u"      150,50", u"     -224,50"}, true},
        {"customer", {1, 6}, {u"Toplam Alacak", u"Toplam Borç", u"Toplam Kalan"},
         {u"      150,50", u"          16", u"      134,50"}, false},
        {"personnel", {3, 4}, {u"Toplam Alacak", u"Toplam Borç", u"Toplam Kalan"},
         {u"           0", u"          75", u"         -75"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_form->btnCariEkleClick();
        if (c.choose.kind != itUretimMalzemesi)
            m_picker->picks.push_back(c.choose.account);
        m_form->setIslemTipi(c.choose.kind);
        const char *labels[] = {"LabCariTopAlacak", "LabCariTopBorc", "LabCariTopKalan"};
        const char *boxes[] = {"edCariTopAlacak", "edCariTopBorc", "edCariTopKalan"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(label(labels[i])->text(), t(c.labels[i]));
            EXPECT_EQ(box(boxes[i])->text(), t(c.values[i]));
        }
        const QPalette p = box("edCariTopKalan")->palette();
        EXPECT_EQ(p.color(QPalette::Base), c.red ? QColor(Qt::red) : QColor(Qt::white));
        EXPECT_EQ(p.color(QPalette::Text), c.red ? QColor(Qt::white) : QColor(Qt::black));
        m_form->btnCariVazgecClick();
        EXPECT_EQ(box("edCariTopKalan")->palette().color(QPalette::Base), QColor(Qt::white));
    }
    // With all movements (the reports window's call) tomorrow's counts too.
    Query sqlTemp(conn());
    EXPECT_DOUBLE_EQ(ToplamCariBakiyeHesapla(sqlTemp, 6, std::nullopt).kalan, 150.5 - 1016);
    EXPECT_DOUBLE_EQ(ToplamCariBakiyeHesapla(sqlTemp, 6, m_form->dtpCariTarih()->date().addDays(-1)).kalan, -10);
}

TEST_P(CariIslemTest, DeletingRemovesTheMovementAndItsProductLine)
{
    ASSERT_TRUE(enter({0, 6, 1, "4"}));          // 1 + product line
    ASSERT_TRUE(enter({1, 6, 0, "", "150,5"}));  // 2 + till row 3
    ASSERT_TRUE(enter({2, 4, 0, "", "75"}));     // 4 + till row 5
    ASSERT_TRUE(enter({3, 4, 0, "", "75"}));     // 6, wages: no till row
    ASSERT_TRUE(enter({4, 5, 0, "", "300"}));    // 7 + till row 8
    ASSERT_EQ(rows(QStringLiteral("KISI_HAREKET")), 8);
    Query &list = m_form->Liste().QryCariHarListesi();

    struct Case
    {
        const char *name;
        int key;
        int answer;
        int movementsLeft;
        int productLinesLeft;
    };
    const Case cases[] = {
        {"answered no", 1, platform::ui::IdNo, 8, 1},
        {"sale", 1, platform::ui::IdYes, 7, 0},
        {"wages have no till row", 6, platform::ui::IdYes, 6, 0},
        {"customer payment takes its till row", 2, platform::ui::IdYes, 4, 0},
        {"personnel payment takes its till row", 4, platform::ui::IdYes, 2, 0},
        {"wholesaler payment takes its till row", 7, platform::ui::IdYes, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(list.locate(QStringLiteral("ISLEM_NO"), c.key));
        m_dialogs.messageAnswers.push_back(c.answer);
        EXPECT_TRUE(platform::ui::guarded([&] { m_form->btnCariSilClick(); }));
        EXPECT_EQ(m_dialogs.lastMessage().title, t(u"Silme Öncesi Sorgu"));
        EXPECT_EQ(m_dialogs.lastMessage().flags, 292);
        EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), c.movementsLeft);
        EXPECT_EQ(rows(QStringLiteral("URUN_HAREKET")), c.productLinesLeft);
        EXPECT_EQ(list.recordCount(), c.movementsLeft);
    }
    // The till counts no deleted payment.
    EXPECT_DOUBLE_EQ(::ToplamCariBakiyeHesapla(m_ana->SqlTemp(), KasaKisiNo, std::nullopt).kalan, 0);

    // An empty day: nothing is asked.
    m_form->dtpCariTarih()->setDate(m_form->dtpCariTarih()->date().addDays(-3));
    ASSERT_EQ(list.recordCount(), 0);
    m_dialogs.messages.clear();
    m_form->btnCariSilClick();
    EXPECT_TRUE(m_dialogs.messages.empty());
}

TEST_P(CariIslemTest, PriceListAndDiscounts)
{
    struct Case
    {
        const char *name;
        int account;
        int answer;        // 0: no question expected
        const char16_t *title;
        double price;
        const char16_t *priceText;
    };
    const Case cases[] = {
        {"iskonto accepted", 2, platform::ui::IdYes, u"İskonto Yapılsın mı?", 1.35, u"        1,35"},
        {"iskonto refused", 2, platform::ui::IdNo, u"İskonto Yapılsın mı?", 1.50, u"        1,50"},
        {"indirim above the price", 3, 0, nullptr, 1.50, u"        1,50"},
        {"no rule", 6, 0, nullptr, 1.50, u"        1,50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_form->btnCariEkleClick();
        m_picker->picks.push_back(c.account);
        m_form->setIslemTipi(0);
        chooseProduct(1);
        // The four prices, the dealer price chosen.
        QComboBox *prices = m_form->CBoxFiyatlar();
        ASSERT_EQ(prices->count(), 4);
        EXPECT_EQ(prices->itemText(0), QStringLiteral("           1"));
        EXPECT_EQ(prices->itemText(1), QStringLiteral("        1,25"));
        EXPECT_EQ(prices->currentIndex(), 2);
        EXPECT_EQ(label("LabFiyatTipi")->text(), t(u"Bayi Fiyatı"));
        EXPECT_EQ(label("LabBirimi")->text(), QStringLiteral("ADET"));
        EXPECT_DOUBLE_EQ(m_form->BirimFiyat(), 1.5);

        m_dialogs.messages.clear();
        if (c.answer)
            m_dialogs.messageAnswers.push_back(c.answer);
        m_form->CBoxFiyatlarExit();
        if (c.title) {
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(m_dialogs.messages[0].title, t(c.title));
            EXPECT_TRUE(m_dialogs.messages[0].text.contains(QStringLiteral("0,15  Ytl")));
            EXPECT_EQ(m_dialogs.messages[0].flags, 36);
        } else {
            EXPECT_TRUE(m_dialogs.messages.empty());
        }
        EXPECT_DOUBLE_EQ(m_form->BirimFiyat(), c.price);
        EXPECT_EQ(prices->currentText(), t(c.priceText));
        m_form->btnCariVazgecClick();
    }

    // Another entry of the list, and a typed price that is no entry.
    m_form->btnCariEkleClick();
    m_picker->picks.push_back(6);
    m_form->setIslemTipi(0);
    chooseProduct(1);
    typeInto(box("edCariMiktari"), QStringLiteral("3"));
    QComboBox *prices = m_form->CBoxFiyatlar();
    prices->setCurrentIndex(3);
    m_form->CBoxFiyatlarChange();
    EXPECT_EQ(label("LabFiyatTipi")->text(), t(u"Özel Fiyat"));
    EXPECT_DOUBLE_EQ(m_form->Tutar(), 3 * 1.75);
    EXPECT_EQ(box("edCariTutari")->text(), QStringLiteral("        5,25"));
    prices->lineEdit()->clear();
    typeInto(prices, QStringLiteral("2.a,5"));  // the full stop and letters are dropped
    EXPECT_EQ(prices->currentText(), QStringLiteral("2,5"));
    EXPECT_EQ(label("LabFiyatTipi")->text(), t(u"Özel Fiyat"));
    EXPECT_DOUBLE_EQ(m_form->BirimFiyat(), 2.5);
    EXPECT_DOUBLE_EQ(m_form->Tutar(), 7.5);
}

TEST_P(CariIslemTest, LeavingThePriceBoxOffersTheDiscountHoweverItIsLeft)
{
    struct Case
    {
        const char *name;
        Qt::Key key;  // Qt::Key_unknown: a click on the quantity box
    };
    const Case cases[] = {
        {"Tab", Qt::Key_Tab},
        {"Enter", Qt::Key_Return},
        {"click on the quantity", Qt::Key_unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startSale(2);  // İSKONTO ORANI 10; bread's dealer price 1,50
        QComboBox *prices = m_form->CBoxFiyatlar();
        click(prices->lineEdit());
        ASSERT_EQ(QApplication::focusWidget(), prices);
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers.push_back(platform::ui::IdYes);
        if (c.key == Qt::Key_unknown)
            click(box("edCariMiktari"));
        else
            press(c.key);
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, t(u"İskonto Yapılsın mı?"));
        EXPECT_DOUBLE_EQ(m_form->BirimFiyat(), 1.35);
        EXPECT_EQ(prices->currentText(), QStringLiteral("        1,35"));
        EXPECT_EQ(QApplication::focusWidget(), box("edCariMiktari"));
        // The quantity then prices at the discounted price.
        erase();
        type(QStringLiteral("4"));
        EXPECT_DOUBLE_EQ(m_form->Tutar(), 4 * 1.35);
        click(m_form->Dugme(QStringLiteral("btnCariVazgec")));
    }
}

TEST_P(CariIslemTest, NumberBoxesTakeOnlyTheirKeysAndEnterMovesOn)
{
    startSale(6);  // no discount rule
    QComboBox *prices = m_form->CBoxFiyatlar();
    click(prices->lineEdit());
    erase();
    m_dialogs.messages.clear();
    type(QStringLiteral("2x.,5a"));  // letters and the full stop are dropped as they are typed
    EXPECT_EQ(prices->currentText(), QStringLiteral("2,5"));
    EXPECT_TRUE(m_dialogs.messages.empty());  // no conversion error on the way
    EXPECT_DOUBLE_EQ(m_form->BirimFiyat(), 2.5);

    // Enter leaves the price box and the plate box as Tab would.
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), box("edCariMiktari"));
    type(QStringLiteral("3b"));  // the box was entered by Tab: its text is selected
    EXPECT_EQ(box("edCariMiktari")->text(), QStringLiteral("3"));
    QComboBox *plates = m_form->CBoxPlakaNo();
    click(plates->lineEdit());
    ASSERT_EQ(QApplication::focusWidget(), plates);
    press(Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), plates);
    EXPECT_TRUE(m_form->isVisible());
}

TEST_P(CariIslemTest, EscapeCancelsTheEntryAndClosingWithOneAsksFirst)
{
    startSale(6);
    click(box("edCariMiktari"));
    erase();
    type(QStringLiteral("5"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->KayitDurumu().isEmpty());
    EXPECT_EQ(m_form->IslemTipi(), -1);
    EXPECT_EQ(box("edCariMiktari")->text(), QStringLiteral("0"));
    EXPECT_TRUE(box("edCariUnvani")->text().isEmpty());
    EXPECT_TRUE(m_form->Dugme(QStringLiteral("btnCariEkle"))->isEnabled());

    // Closing with an entry asks; "No" keeps the window and the entry.
    startSale(6);
    m_dialogs.messages.clear();
    m_dialogs.messageAnswers.push_back(platform::ui::IdNo);
    EXPECT_FALSE(m_form->close());
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"Kaydedilmemiş Bilgi"));
    EXPECT_EQ(m_dialogs.messages[0].flags, 292);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
    EXPECT_EQ(box("edCariUnvani")->text(), t(u"Öz Fırın"));
    // "Yes" closes it, writing nothing.
    m_dialogs.messageAnswers.push_back(platform::ui::IdYes);
    EXPECT_TRUE(m_form->close());
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);

    // Without an entry, Escape closes the window at once.
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    click(m_form->Dugme(QStringLiteral("btnCariTazele")));
    m_dialogs.messages.clear();
    press(Qt::Key_Escape);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_dialogs.messages.empty());
}

// A payment typed (Ekle, the kind, the account, 20 in Tutarı): every way out of the screen
// asks first. "No" keeps the screen and the entry; "Yes" closes it and writes nothing.
TEST_P(CariIslemTest, EveryWayOutAsksWhileAnEntryIsUnsaved)
{
    const struct Exit
    {
        const char *name;
        std::function<void(TfrmCariIslem &)> leave;
    } exits[] = {
        {"its Çıkış button", [](TfrmCariIslem &f) { click(f.Dugme(QStringLiteral("btnCariCikis"))); }},
        {"the window's close", [](TfrmCariIslem &f) { f.close(); }},
        {"reject", [](TfrmCariIslem &f) { f.reject(); }},
        {"done", [](TfrmCariIslem &f) { f.done(QDialog::Accepted); }},
    };
    for (const Exit &exit : exits) {
        SCOPED_TRACE(exit.name);
        m_form->show();
        startPayment(2, QStringLiteral("20"));
        ASSERT_EQ(box("edCariUnvani")->text(), t(u"Yılmaz Market"));

        m_dialogs.messages.clear();
        m_dialogs.messageAnswers.push_back(platform::ui::IdNo);
        exit.leave(*m_form);
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, t(u"Kaydedilmemiş Bilgi"));
        EXPECT_EQ(m_dialogs.messages[0].flags, 292);
        EXPECT_TRUE(m_form->isVisible());
        EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
        EXPECT_EQ(box("edCariTutari")->text().trimmed(), QStringLiteral("20"));

        m_dialogs.messageAnswers.push_back(platform::ui::IdYes);
        exit.leave(*m_form);
        EXPECT_EQ(m_dialogs.messages.size(), 2u);
        EXPECT_FALSE(m_form->isVisible());
        EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);
    }
}

// The server connection lost while a payment's COMMIT is under way: before the server got
// it (not stored) and after it committed (stored). The clerk is told which, the list shows
// what is there, and nothing is sent a second time by itself: a payment is its movement and
// its till row, two INSERTs per save.
TEST_P(CariIslemTest, ASaveWhoseCommitLosesTheServerTellsTheTruthAndIsNeverSentTwice)
{
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    using Drop = testdb::DroppingProxy::Drop;
    testdb::DroppingProxy proxy(m_db->params().port);
    m_ana->ConnKorvadenMdb().open(proxy.through(m_db->params()));
    const QByteArray insert = "INSERT INTO KISI_HAREKET";
    const Entry payment{itMusteriOdemesi, 2, 0, "", "20"};

    const struct Case
    {
        const char *name;
        Drop drop;
        TKayitSonu sonu;
    } cases[] = {
        {"lost before the server got the COMMIT", Drop::BeforeServer, TKayitSonu::Kaydedilmedi},
        {"lost after the server committed", Drop::AfterAnswer, TKayitSonu::Kaydedildi},
    };
    int stored = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int sentBefore = proxy.sent(insert);
        proxy.arm("COMMIT", c.drop);
        m_dialogs.messages.clear();
        EXPECT_TRUE(enter(payment));
        EXPECT_TRUE(proxy.fired());
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, BelirsizKayitBasligi());
        EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(c.sonu));
        EXPECT_EQ(proxy.sent(insert) - sentBefore, 2);
        if (c.sonu == TKayitSonu::Kaydedildi) {
            stored += 2;
            EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
            EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariKaydet"))->isEnabled());
        } else {
            // The entry stays for the clerk's own second Kaydet, which stores it once.
            EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
            EXPECT_EQ(box("edCariTutari")->text().trimmed(), QStringLiteral("20"));
            EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), stored);
            m_dialogs.messages.clear();
            click(m_form->Dugme(QStringLiteral("btnCariKaydet")));
            EXPECT_TRUE(m_dialogs.messages.empty());
            stored += 2;
            EXPECT_EQ(proxy.sent(insert) - sentBefore, 4);
        }
        EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), stored);
        EXPECT_EQ(m_form->Liste().KayitSayisi(), stored);
    }

    // The server cannot be asked after the loss: "unknown", the entry stays; the next Kaydet
    // asks first, finds the save and sends nothing again.
    const int sentBefore = proxy.sent(insert);
    proxy.arm("COMMIT", Drop::AfterAnswer);
    proxy.setRefusing(true);
    m_dialogs.messages.clear();
    EXPECT_TRUE(enter(payment));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
    proxy.setRefusing(false);
    m_dialogs.messages.clear();
    EXPECT_TRUE(save());
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Kaydedildi));
    EXPECT_EQ(proxy.sent(insert) - sentBefore, 2);
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), stored + 2);
    EXPECT_EQ(m_form->Liste().KayitSayisi(), stored + 2);
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
}

// A payment whose COMMIT lost the server, which then stays out of reach: the outcome is
// unknown and the entry stays. Every way of letting the entry go looks for the save first.
// The server still away, the clerk is asked: "Hayır" keeps the entry and the save (its
// Kaydet looks again and sends nothing), "Evet" lets it go. The server back: a stored save
// is reported and listed once, nothing is sent again; one not stored goes without a word.
TEST_P(CariIslemTest, LettingGoAnEntryWhoseSaveIsUnknownLooksForTheSaveFirst)
{
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    namespace pui = platform::ui;
    using Drop = testdb::DroppingProxy::Drop;
    testdb::DroppingProxy proxy(m_db->params().port);
    m_ana->ConnKorvadenMdb().open(proxy.through(m_db->params()));
    const QByteArray insert = "INSERT INTO KISI_HAREKET";
    const QDate today = QDate::currentDate();
    const QDate day(today.year(), today.month(), 14);
    const auto button = [&](const char *name) { return m_form->Dugme(QString::fromLatin1(name)); };
    bool away = false;
    const auto setAway = [&](bool a) {
        away = a;
        proxy.setRefusing(a);
    };

    const struct Way
    {
        const char *name;
        std::function<void()> letGo;
        bool asksFirst = false;  // "Kaydedilmemiş Bilgi" comes first
        bool newEntry = false;   // a new entry takes its place
        bool nextDay = false;    // the screen shows the next day
        bool leaves = false;     // the window closes
    } ways[] = {
        {"Vazgeç", [&] { click(button("btnCariVazgec")); }},
        // Ekle waits for Tazele, which lists from the server; it may go away again at once.
        {"Ekle after Tazele",
         [&] {
             const bool wasAway = away;
             setAway(false);
             click(button("btnCariTazele"));
             if (wasAway) {
                 proxy.arm("SELECT", Drop::BeforeServer);
                 setAway(true);
             }
             click(button("btnCariEkle"));
         },
         false, true},
        {"Escape", [&] { press(Qt::Key_Escape); }},
        {"Çıkış", [&] { click(button("btnCariCikis")); }, true, false, false, true},
        {"the next day in the date box", [&] { QTest::keyClick(m_form->dtpCariTarih(), Qt::Key_Up); }, false,
         false, true},
    };
    using unknownsave::Server;
    const auto shown = [&](const QString &text) { return unknownsave::shown(m_dialogs, text); };

    int stored = 0;
    for (const Way &w : ways) {
        for (const unknownsave::Outcome &o : unknownsave::kOutcomes) {
            SCOPED_TRACE(std::string(w.name) + ", " + o.name);
            if (!m_form->isVisible())
                m_form->show();
            QApplication::setActiveWindow(m_form.get());
            m_form->dtpCariTarih()->setDate(day);
            click(button("btnCariEkle"));
            m_picker->picks.push_back(2);
            clickKind(itMusteriOdemesi);
            click(box("edCariTutari"));
            erase();
            type(QStringLiteral("20"));

            const int sentBefore = proxy.sent(insert);
            proxy.arm("COMMIT", o.drop);
            setAway(true);
            m_dialogs.messages.clear();
            click(button("btnCariKaydet"));
            ASSERT_TRUE(proxy.fired());
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            ASSERT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
            ASSERT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
            if (o.drop == Drop::AfterAnswer)
                stored += 2;  // the payment and its till row

            const auto letGo = [&](std::initializer_list<int> answers) {
                unknownsave::letGo(m_dialogs, w.letGo, w.asksFirst, answers);
            };
            if (o.server == Server::Away) {
                letGo({pui::IdNo});
                ASSERT_NO_FATAL_FAILURE(unknownsave::expectQuestion(m_dialogs));
                EXPECT_TRUE(m_form->isVisible());
                EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
                EXPECT_EQ(m_form->IslemTipi(), int(itMusteriOdemesi));
                EXPECT_EQ(box("edCariTutari")->text().trimmed(), QStringLiteral("20"));
                EXPECT_EQ(m_form->dtpCariTarih()->date(), day);
                // The save is kept: its Kaydet looks again and sends nothing.
                m_dialogs.messages.clear();
                click(button("btnCariKaydet"));
                ASSERT_EQ(m_dialogs.messages.size(), 1u);
                EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
                letGo({pui::IdYes});
                EXPECT_EQ(shown(BelirsizKayittanVazgecmeSorusu()), 1);
                setAway(false);
            } else {
                setAway(false);
                letGo({});
                const bool found = o.server == Server::Stored;
                EXPECT_EQ(shown(BelirsizKayitMetni(TKayitSonu::Kaydedildi)), found ? 1 : 0);
                EXPECT_EQ(m_dialogs.messages.size(), (w.asksFirst ? 1u : 0u) + (found ? 1u : 0u));
                if (found) {
                    EXPECT_EQ(m_dialogs.messages.back().title, BelirsizKayitBasligi());
                    EXPECT_EQ(m_form->Liste().KayitSayisi(), w.nextDay ? 0 : stored);
                }
            }
            EXPECT_EQ(proxy.sent(insert) - sentBefore, 2);
            EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), stored);
            EXPECT_EQ(m_form->isVisible(), !w.leaves);
            EXPECT_EQ(m_form->KayitDurumu(), w.newEntry ? QStringLiteral("Ekle") : QString());
            EXPECT_EQ(m_form->IslemTipi(), -1);
            EXPECT_EQ(box("edCariTutari")->text(), QStringLiteral("0"));
            EXPECT_EQ(m_form->dtpCariTarih()->date(), w.nextDay ? day.addDays(1) : day);
            if (w.newEntry)
                click(button("btnCariVazgec"));
        }
    }
}

// The same on a real server whose COMMIT is cut off while it waits on the server: in a
// deferred trigger (before the commit record: not stored) or for a synchronous standby that
// never answers (after the commit record: stored, as the server finds on recovery). The
// server ends the clerk's connection by ending its process (57P01, the server still up) or
// is stopped at once. The clerk clicks the screen's own buttons; the server's statement log
// shows what was sent.
TEST_P(CariIslemTest, ASaleWhoseCommitTheServerCutsOffIsReportedAsTheServerHoldsIt)
{
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    testdb::PrivateServer server;
    if (!server.create()) {
        if (testdb::postgresRequired())
            FAIL() << server.error().toStdString();
        GTEST_SKIP() << server.error().toStdString();
    }
    using Shutdown = testdb::PrivateServer::Shutdown;
    const ConnectionParams params = server.params(QStringLiteral("korvaden"));
    Connection db;
    {
        Connection admin;
        admin.open(server.params(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE korvaden"));
        admin.execute(QStringLiteral("ALTER DATABASE korvaden SET log_statement = 'all'"));
    }
    db.open(params);
    db.executeScript(testdb::readText(testdb::sourceFile(QStringLiteral("db/postgresql.sql"))));
    seed(db);
    // While commit_wait holds a row, a new movement's COMMIT sleeps in its deferred check.
    db.executeScript(QStringLiteral(
        "CREATE TABLE commit_wait (seconds int);"
        "CREATE FUNCTION wait_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_sleep(COALESCE((SELECT MAX(seconds) FROM commit_wait), 0)); RETURN NULL; END $$;"
        "CREATE CONSTRAINT TRIGGER wait_at_commit AFTER INSERT ON KISI_HAREKET "
        "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION wait_at_commit();"));
    m_form.reset();
    m_ana->ConnKorvadenMdb().open(params);
    openScreen();

    const auto sent = [&](const char *table) {
        return int(server.log().count(QByteArray("INSERT INTO ") + table + '('));
    };
    const auto stored = [&] {
        QList<int> keys;
        Query q(db);
        q.setSql(QStringLiteral("SELECT ISLEM_NO FROM KISI_HAREKET ORDER BY ISLEM_NO"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            keys.append(q.fieldByName(QStringLiteral("ISLEM_NO")).asInteger());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM URUN_HAREKET")).toInt(), keys.size());
        return keys;
    };
    const auto listed = [&] {
        QList<int> keys;
        Query &q = m_form->Liste().QryCariHarListesi();
        for (q.first(); !q.eof(); q.next())
            keys.append(q.fieldByName(QStringLiteral("ISLEM_NO")).asInteger());
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const auto clickSave = [&] { click(m_form->Dugme(QStringLiteral("btnCariKaydet"))); };

    enum class Wait { Trigger, Standby };
    enum class End { Backend, Server };
    const struct Case
    {
        const char *name;
        Wait wait;
        End end;
        bool stored;
    } cases[] = {
        {"process ended before the commit record", Wait::Trigger, End::Backend, false},
        {"server stopped before the commit record", Wait::Trigger, End::Server, false},
        {"process ended after the commit record", Wait::Standby, End::Backend, true},
        {"server stopped after the commit record", Wait::Standby, End::Server, true},
    };
    int sales = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wait == Wait::Trigger) {
            db.execute(QStringLiteral("INSERT INTO commit_wait VALUES (60)"));
        } else if (db.scalar(QStringLiteral("SHOW synchronous_standby_names")).toString().isEmpty()) {
            // From here on every COMMIT that writes waits for a standby that is not there.
            db.execute(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = 'yedek'"));
            ASSERT_TRUE(server.restart()) << server.error().toStdString();
        }
        const int sentBefore = sent("KISI_HAREKET");
        ASSERT_EQ(sent("URUN_HAREKET"), sentBefore);

        // A sale of 4 loaves to account 6, typed and saved by the clerk.
        startSale(6);
        click(box("edCariMiktari"));
        erase();
        type(QStringLiteral("4"));

        // Once the COMMIT waits on the server, the server ends it, from outside the program.
        std::atomic<bool> cut{false};
        std::thread administrator([&] {
            Connection watch;
            watch.open(params);
            for (int waited = 0; waited < 1000; ++waited) {
                const int pid = watch.scalar(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE state = 'active' "
                                                            "AND query = 'COMMIT' AND wait_event = :W"),
                                             {c.wait == Wait::Trigger ? QStringLiteral("PgSleep")
                                                                      : QStringLiteral("SyncRep")})
                                      .toInt();
                if (pid != 0) {
                    if (c.end == End::Backend) {
                        cut = watch.scalar(QStringLiteral("SELECT pg_terminate_backend(:PID)"), {pid}).toBool();
                    } else {
                        watch.close();
                        cut = server.stop(Shutdown::Immediate);
                    }
                    return;
                }
                ::usleep(20000);
            }
        });
        m_dialogs.messages.clear();
        clickSave();
        administrator.join();
        ASSERT_TRUE(cut) << "the COMMIT did not wait on the server";

        // The program tells what it knows: with the server up it looks at once; stopped, it
        // cannot know yet, and looks at the clerk's next Kaydet once the server is back.
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, BelirsizKayitBasligi());
        const TKayitSonu outcome = c.stored ? TKayitSonu::Kaydedildi : TKayitSonu::Kaydedilmedi;
        if (c.end == End::Server) {
            EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
            EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
            ASSERT_TRUE(server.start()) << server.error().toStdString();
            m_dialogs.messages.clear();
            clickSave();
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
        }
        EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(outcome));
        // Each save sent its two rows once, whatever the outcome.
        EXPECT_EQ(sent("KISI_HAREKET") - sentBefore, 1);
        EXPECT_EQ(sent("URUN_HAREKET") - sentBefore, 1);
        EXPECT_EQ(stored().size(), sales + (c.stored ? 1 : 0));
        EXPECT_EQ(listed(), stored());

        if (!c.stored) {
            // The sale stays typed; the clerk's second Kaydet stores it once.
            EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
            EXPECT_EQ(box("edCariMiktari")->text().trimmed(), QStringLiteral("4"));
            db.execute(QStringLiteral("DELETE FROM commit_wait"));
            m_dialogs.messages.clear();
            clickSave();
            for (const auto &message : m_dialogs.messages)
                EXPECT_EQ(message.title, t(u"Sırayla Devam Etmek İstiyor musunuz?")) << message.text.toStdString();
            EXPECT_EQ(sent("KISI_HAREKET") - sentBefore, 2);
            EXPECT_EQ(sent("URUN_HAREKET") - sentBefore, 2);
        }
        ++sales;
        EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
        EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariKaydet"))->isEnabled());
        const QList<int> keys = stored();
        EXPECT_EQ(keys.size(), sales);
        EXPECT_EQ(listed(), keys);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE KISI_NO = 6 AND MIKTAR = 4 "
                                           "AND TUTAR = 6")).toInt(),
                  sales);
    }
}

TEST_P(CariIslemTest, DeliveryNumberProposals)
{
    struct Case
    {
        const char *name;
        QStringList stored;
        const char *expected;
    };
    const Case cases[] = {
        {"none", {}, "A-000001"},
        {"A-000099", {QStringLiteral("A-000099")}, "A-000100"},
        {"B-999999", {QStringLiteral("B-999999")}, "B-1000000"},
        {"A-1000000 after A-999999", {QStringLiteral("A-999999"), QStringLiteral("A-1000000")}, "A-1000001"},
    };
    int key = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        conn().executeScript(QStringLiteral("DELETE FROM URUN_HAREKET"));
        for (const QString &no : c.stored)
            conn().execute(QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO,KISI_NO,URUN_KODU,IRSALIYE_NO) "
                                          "VALUES (:K,6,1,:N)"),
                           {++key, no});
        m_form->btnCariEkleClick();
        m_picker->picks.push_back(6);
        m_form->setIslemTipi(0);
        m_form->edCariAciklamaExit();
        EXPECT_EQ(box("edIrsaliyeNo")->text(), QString::fromLatin1(c.expected));
        m_form->btnCariVazgecClick();
    }
    // Other kinds propose nothing.
    m_form->btnCariEkleClick();
    m_picker->picks.push_back(6);
    m_form->setIslemTipi(1);
    m_form->edCariAciklamaExit();
    EXPECT_TRUE(box("edIrsaliyeNo")->text().isEmpty());
    // The field takes a series letter, a dash and up to seven digits.
    m_form->btnCariVazgecClick();
    typeInto(box("edIrsaliyeNo"), QStringLiteral("b-12345678x"));
    EXPECT_EQ(box("edIrsaliyeNo")->text(), QStringLiteral("B-1234567"));
}

TEST_P(CariIslemTest, DeliveryNumberThatCannotBeUsedIsNamed)
{
    // A half-typed number: the message names the field, nothing is written.
    startSale(6);
    click(box("edCariMiktari"));
    erase();
    type(QStringLiteral("2"));
    click(box("edIrsaliyeNo"));
    type(QStringLiteral("a-"));
    m_dialogs.messages.clear();
    click(m_form->Dugme(QStringLiteral("btnCariKaydet")));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"Hatalı İrsaliye No"));
    EXPECT_TRUE(m_dialogs.messages[0].text.contains(QStringLiteral("\"A-\"")));
    EXPECT_EQ(QApplication::focusWidget(), box("edIrsaliyeNo"));
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 0);
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));  // the entry stays for a correction

    // The last number of a series: no proposal that would be refused, but a notice.
    conn().execute(QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO,KISI_NO,URUN_KODU,IRSALIYE_NO) "
                                  "VALUES (100,6,1,'X-9999999')"));
    erase();
    click(box("edCariAciklama"));
    m_dialogs.messages.clear();
    press(Qt::Key_Tab);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"İrsaliye Serisi Dolu"));
    EXPECT_TRUE(box("edIrsaliyeNo")->text().isEmpty());
}

TEST_P(CariIslemTest, PriceKindFollowsTheChosenEntryWhenPricesAreEqual)
{
    conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,TEZGAH_FIYATI,"
                                  "BAYI_FIYATI,OZEL_FIYAT,KDV_ORANI,TURU) VALUES (5,'Pide','ADET',2,2,2,2,8,'Cikti')"));
    startSale(6);
    ASSERT_EQ(QApplication::focusWidget(), m_form->ComboUrunListesi());
    press(Qt::Key_End);  // the last product by code: Pide
    ASSERT_EQ(m_form->ComboUrunListesi()->currentText(), QStringLiteral("Pide"));
    EXPECT_EQ(label("LabFiyatTipi")->text(), t(u"Bayi Fiyatı"));

    click(m_form->CBoxFiyatlar()->lineEdit());
    struct Case
    {
        const char *name;
        Qt::Key key;
        const char16_t *kind;
    };
    const Case cases[] = {
        {"down to the special price", Qt::Key_Down, u"Özel Fiyat"},
        {"up to the dealer price", Qt::Key_Up, u"Bayi Fiyatı"},
        {"up to the counter price", Qt::Key_Up, u"Tezgah Fiyatı"},
        {"up to the list price", Qt::Key_Up, u"Birim Fiyatı"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        press(c.key);
        EXPECT_EQ(label("LabFiyatTipi")->text(), t(c.kind));
        EXPECT_DOUBLE_EQ(m_form->BirimFiyat(), 2);
    }
}

TEST_P(CariIslemTest, SequentialEntryWalksThePickersList)
{
    // Customers in the picker: 2, 3, 6.
    ASSERT_TRUE(enter({0, 3, 1, "1"}));
    // The first saved sale asked whether to continue; the default answer is "No".
    EXPECT_EQ(m_form->SiraylaDevam(), QStringLiteral("Hayir"));

    // Start again with the answer "Yes".
    m_form->close();
    m_form->show();
    EXPECT_TRUE(m_form->SiraylaDevam().isEmpty());
    m_dialogs.messages.clear();
    m_dialogs.messageAnswers.push_back(platform::ui::IdNo);   // İskonto on account 2: no
    m_picker->picks.push_back(2);
    m_form->btnCariEkleClick();
    m_form->setIslemTipi(0);
    chooseProduct(1);
    m_form->CBoxFiyatlarExit();
    box("edCariMiktari")->clear();
    typeInto(box("edCariMiktari"), QStringLiteral("2"));
    m_form->edCariMiktariExit();
    m_dialogs.messageAnswers.push_back(platform::ui::IdYes);  // continue in sequence
    ASSERT_TRUE(save());
    EXPECT_EQ(m_dialogs.lastMessage().title, t(u"Sırayla Devam Etmek İstiyor musunuz?"));
    EXPECT_EQ(m_dialogs.lastMessage().flags, 292);
    EXPECT_EQ(m_form->SiraylaDevam(), QStringLiteral("Evet"));
    // The next customer is on screen, adding, with the same kind and no search shown.
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
    EXPECT_EQ(m_form->IslemTipi(), 0);
    EXPECT_EQ(box("edCariUnvani")->text(), QStringLiteral("Kaya Büfe"));
    EXPECT_EQ(box("edUcretBirimi")->text(), t(u"İNDİRİM TUTARI"));
    EXPECT_EQ(box("edBilgiBirimUcreti")->text(), QStringLiteral("2"));
    const int shown = m_picker->shown;
    m_form->CBoxFiyatlarExit();
    box("edCariMiktari")->clear();
    typeInto(box("edCariMiktari"), QStringLiteral("1"));
    m_form->edCariMiktariExit();
    ASSERT_TRUE(save());
    EXPECT_EQ(box("edCariUnvani")->text(), t(u"Öz Fırın"));  // the last customer
    EXPECT_EQ(m_form->SiraylaDevam(), QStringLiteral("Hayir"));
    m_form->CBoxFiyatlarExit();
    box("edCariMiktari")->clear();
    typeInto(box("edCariMiktari"), QStringLiteral("1"));
    m_form->edCariMiktariExit();
    ASSERT_TRUE(save());
    // After the list's last customer the entry stops.
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
    EXPECT_EQ(m_picker->shown, shown);
    EXPECT_EQ(row(QStringLiteral("SELECT COUNT(DISTINCT KISI_NO) FROM KISI_HAREKET WHERE ISLEM_NO > 1")).value(0).toInt(),
              3);
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), 4);
}

TEST_P(CariIslemTest, ShowingCancellingAndChangingTheDate)
{
    EXPECT_EQ(m_form->windowTitle(), t(u"Günlük İşlemler"));
    EXPECT_EQ(m_dialogs.messages.front().title, t(u" Sağ Tıklayınız "));
    EXPECT_EQ(m_dialogs.messages.front().flags, 64);
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
    EXPECT_EQ(m_form->dtpCariTarih()->date(), QDate::currentDate());
    EXPECT_EQ(m_form->CBoxPlakaNo()->count(), 1);
    EXPECT_EQ(m_form->CmBxGunSayisi()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(m_form->IrsaliyeFatura()->actions().size(), 13);  // six commands, separators, "Vazgeç"
    EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariKaydet"))->isEnabled());

    m_form->btnCariEkleClick();
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
    EXPECT_TRUE(m_form->Dugme(QStringLiteral("btnCariKaydet"))->isEnabled());
    EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariEkle"))->isEnabled());
    m_picker->picks.push_back(0);  // the user closes the search
    m_form->setIslemTipi(1);
    EXPECT_EQ(m_form->CariHareketTuru(), QStringLiteral("Alacak"));
    EXPECT_TRUE(box("edCariUnvani")->text().isEmpty());

    // The begun entry (a kind chosen) is let go only after the question.
    m_dialogs.messages.clear();
    m_dialogs.messageAnswers.push_back(platform::ui::IdYes);
    m_form->dtpCariTarih()->setDate(m_form->dtpCariTarih()->date().addDays(-1));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"Kaydedilmemiş Bilgi"));
    EXPECT_TRUE(m_form->KayitDurumu().isEmpty());
    EXPECT_EQ(m_form->SiraylaDevam(), QStringLiteral("Hayir"));
    EXPECT_EQ(m_form->IslemTipi(), -1);
    EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariKaydet"))->isEnabled());
    // Outside adding, choosing a kind opens no search.
    const int shown = m_picker->shown;
    m_form->setIslemTipi(1);
    EXPECT_EQ(m_picker->shown, shown);
}

// A payment typed (Ekle, the kind, the account, 35,75 in Tutarı), then the date moved by
// every way the box offers. The question comes once; "Hayır" keeps the entry on its own day,
// saveable, and "Evet" lets it go and shows the new day. Without an entry nothing is asked.
TEST_P(CariIslemTest, ADateChangeNeverDropsAnEntryWithoutAsking)
{
    namespace pui = platform::ui;
    const QDate today = QDate::currentDate();
    const QDate day(today.year(), today.month(), 14);
    QDateEdit *date = m_form->dtpCariTarih();
    const auto wheel = [date](int notches) {
        const QPointF at(10, date->height() / 2.0);
        QWheelEvent notch(at, date->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(date, &notch);
    };
    // Into the box on its day figures: a click on its text field puts the cursor there.
    const auto intoDay = [date] {
        QLineEdit *field = date->findChild<QLineEdit *>();
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
        QTest::keyClick(date, Qt::Key_Home);
    };
    const struct Way
    {
        const char *name;
        std::function<void()> change;
        QDate to;
    } ways[] = {
        {"the ↑ key", [&] { intoDay(); QTest::keyClick(date, Qt::Key_Up); }, day.addDays(1)},
        {"the ↓ key", [&] { intoDay(); QTest::keyClick(date, Qt::Key_Down); }, day.addDays(-1)},
        {"a wheel notch up", [&] { intoDay(); wheel(1); }, day.addDays(1)},
        {"a wheel notch down", [&] { intoDay(); wheel(-1); }, day.addDays(-1)},
        {"a day typed and Enter",
         [&] {
             intoDay();
             QTest::keyClick(date, Qt::Key_Right, Qt::ShiftModifier);  // the day's two figures
             QTest::keyClick(date, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClicks(date, QStringLiteral("28"));
             // Typed figures count only once the date is complete.
             EXPECT_EQ(date->date(), day);
             QTest::keyClick(date, Qt::Key_Return);
         },
         QDate(day.year(), day.month(), 28)},
        {"the next day picked in the calendar",
         [&] {
             intoDay();
             QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 6, date->height() / 2));
             QCalendarWidget *calendar = date->calendarWidget();
             ASSERT_TRUE(calendar->isVisible());
             QWidget *cells = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview"));
             ASSERT_NE(cells, nullptr);
             QTest::keyClick(cells, Qt::Key_Right);
             QTest::keyClick(cells, Qt::Key_Return);
         },
         day.addDays(1)},
    };
    const QString question = t(u"Lütfen Dikkat! Kaydedilmemiş Bilgi (ler) Var. Kaydetmeden Başka Bir Güne Geçmek "
                               u"İstiyor musunuz?");
    int saved = 0;
    for (const Way &w : ways) {
        for (const int answer : {pui::IdNo, pui::IdYes}) {
            SCOPED_TRACE(std::string(w.name) + (answer == pui::IdYes ? ", Evet" : ", Hayır"));
            date->setDate(day);
            startPayment(2, QStringLiteral("35,75"));

            m_dialogs.messages.clear();
            m_dialogs.messageAnswers.push_back(answer);
            w.change();
            if (HasFatalFailure())
                return;
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(m_dialogs.messages[0].text, question);
            EXPECT_EQ(m_dialogs.messages[0].title, t(u"Kaydedilmemiş Bilgi"));
            EXPECT_EQ(m_dialogs.messages[0].flags, 292);
            if (answer == pui::IdNo) {
                EXPECT_EQ(date->date(), day);
                EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
                EXPECT_EQ(m_form->IslemTipi(), int(itMusteriOdemesi));
                EXPECT_EQ(box("edCariUnvani")->text(), t(u"Yılmaz Market"));
                EXPECT_EQ(box("edCariTutari")->text().trimmed(), QStringLiteral("35,75"));
                // Kept and saveable, on its own day, without a second question.
                m_dialogs.messages.clear();
                click(m_form->Dugme(QStringLiteral("btnCariKaydet")));
                EXPECT_TRUE(m_dialogs.messages.empty());
                saved += 2;  // the payment and its till row
                EXPECT_EQ(row(QStringLiteral("SELECT COUNT(*) FROM KISI_HAREKET WHERE TARIH = :D AND TUTAR = 35.75"),
                              {day})
                              .value(0)
                              .toInt(),
                          saved);
            } else {
                EXPECT_EQ(date->date(), w.to);
                EXPECT_TRUE(m_form->KayitDurumu().isEmpty());
                EXPECT_EQ(m_form->IslemTipi(), -1);
                EXPECT_EQ(box("edCariTutari")->text(), QStringLiteral("0"));
                EXPECT_TRUE(box("edCariUnvani")->text().isEmpty());
                EXPECT_EQ(m_form->Liste().KayitSayisi(), 0);  // the new day's list
            }
            EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), saved);

            // Without an entry the same change moves the day at once.
            date->setDate(day);
            click(m_form->Dugme(QStringLiteral("btnCariTazele")));
            m_dialogs.messages.clear();
            w.change();
            EXPECT_TRUE(m_dialogs.messages.empty());
            EXPECT_EQ(date->date(), w.to);
            EXPECT_EQ(m_form->Liste().KayitSayisi(), 0);
        }
    }
}

// Tazele while a payment is being typed: the list shows what another workstation saved
// meanwhile, and the entry stays with "&Kaydet" enabled, saved by its click.
TEST_P(CariIslemTest, TazeleInTheMiddleOfAnEntryKeepsItSaveable)
{
    const QDate today = m_form->dtpCariTarih()->date();
    startPayment(2, QStringLiteral("35,75"));
    conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO,TARIH,TURU,KISI_NO,TUTAR) VALUES (50,:D,:T,2,10)"),
                   {today, t(u"Borç")});

    m_dialogs.messages.clear();
    click(m_form->Dugme(QStringLiteral("btnCariTazele")));
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_EQ(m_form->Liste().KayitSayisi(), 1);
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
    EXPECT_TRUE(m_form->Dugme(QStringLiteral("btnCariKaydet"))->isEnabled());
    EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariEkle"))->isEnabled());
    EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariSil"))->isEnabled());
    EXPECT_EQ(box("edCariUnvani")->text(), t(u"Yılmaz Market"));
    EXPECT_EQ(box("edCariTutari")->text().trimmed(), QStringLiteral("35,75"));
    // The account's balance counts the movement saved elsewhere.
    EXPECT_EQ(box("edCariTopBorc")->text().trimmed(), QStringLiteral("10"));

    click(m_form->Dugme(QStringLiteral("btnCariKaydet")));
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
    EXPECT_EQ(row(QStringLiteral("SELECT KISI_NO,TUTAR FROM KISI_HAREKET WHERE ISLEM_NO = 51")),
              (QVariantList{2, 35.75}));
    EXPECT_EQ(m_form->Liste().KayitSayisi(), 3);  // with the till's row

    // Without an entry Tazele lists and browses.
    click(m_form->Dugme(QStringLiteral("btnCariVazgec")));
    click(m_form->Dugme(QStringLiteral("btnCariTazele")));
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
    EXPECT_TRUE(m_form->Dugme(QStringLiteral("btnCariEkle"))->isEnabled());
    EXPECT_FALSE(m_form->Dugme(QStringLiteral("btnCariKaydet"))->isEnabled());
}

// The price, quantity, amount and discount boxes take values up to the largest amount an
// entry holds (a price times a quantity included); one key past it is refused, the text
// stays, and the message names the box and the limit. The largest is stored to the kuruş.
TEST_P(CariIslemTest, NumberBoxesStopAtTheLargestAmountAndNameTheBox)
{
    const QString limit = QStringLiteral("9.999.999.999,99");
    const QString valueText = t(u"\" Kutusundaki Değer Çok Büyük. Fiyat, Miktar ve Tutar En Çok ") + limit
                              + t(u" Olabilir. Lütfen Daha Küçük Bir Değer Giriniz.");
    const QString productText = t(u"\" Kutusundaki Değerle Tutar (Fiyatı x Miktarı) Çok Büyük Olur. Tutar En Çok ")
                                + limit + t(u" Ytl Olabilir. Lütfen Daha Küçük Bir Değer Giriniz.");
    const struct Case
    {
        const char *name;
        bool sale;                // a sale of Ekmek to Öz Fırın, else a payment of Yılmaz Market
        const char *price;        // typed into Fiyatı first (sales)
        const char *boxName;      // the box typed into
        const char16_t *caption;  // the caption the message names
        const char *largest;      // taken
        const char *past;         // the key after it: refused (none: nothing more to type)
        bool product;             // refused because of price x quantity
        double stored;            // TUTAR of the movement saved afterwards; 0: not saved
    } cases[] = {
        {"amount", false, nullptr, "edCariTutari", u"Tutarı", "9999999999,99", "9", false, 9999999999.99},
        // A third decimal that rounds to the limit's kuruş is taken, one that rounds past it not.
        {"amount with a third decimal", false, nullptr, "edCariTutari", u"Tutarı", "9999999999,994", "", false,
         9999999999.99},
        {"amount rounding past", false, nullptr, "edCariTutari", u"Tutarı", "9999999999,99", "5", false, 0},
        {"discount value", false, nullptr, "edBilgiBirimUcreti", u"Birim Değeri", "9999999999", "9", false, 0},
        {"price of one", true, "", "CBoxFiyatlar", u"Fiyatı", "9999999999,99", "5", false, 0},
        {"price whose amount goes past", true, "", "CBoxFiyatlar", u"Fiyatı", "3333333333,33", "9", true, 0},
        {"quantity at 25", true, "25", "edCariMiktari", u"Miktarı", "399999999", "", false, 9999999975},
        {"quantity whose amount goes past", true, "25", "edCariMiktari", u"Miktarı", "40000000", "0", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setActiveWindow(m_form.get());
        const bool priceBox = c.boxName == std::string("CBoxFiyatlar");
        if (c.sale) {
            startSale(6);
            click(m_form->CBoxFiyatlar()->lineEdit());
            erase();
            type(QString::fromLatin1(c.price));
            if (c.product && priceBox) {  // three of them
                click(box("edCariMiktari"));
                erase();
                type(QStringLiteral("3"));
            }
        } else {
            click(m_form->Dugme(QStringLiteral("btnCariEkle")));
            m_picker->picks.push_back(2);
            clickKind(itMusteriOdemesi);
        }
        QWidget *target = priceBox ? static_cast<QWidget *>(m_form->CBoxFiyatlar()->lineEdit()) : box(c.boxName);
        const auto text = [&] { return priceBox ? m_form->CBoxFiyatlar()->currentText() : box(c.boxName)->text(); };
        click(target);
        erase();
        m_dialogs.messages.clear();
        type(QString::fromLatin1(c.largest));
        EXPECT_TRUE(m_dialogs.messages.empty());
        EXPECT_EQ(text(), QString::fromLatin1(c.largest));
        if (*c.past) {
            type(QString::fromLatin1(c.past));
            EXPECT_EQ(text(), QString::fromLatin1(c.largest));
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(m_dialogs.messages[0].title, t(u"Değer Çok Büyük"));
            EXPECT_EQ(m_dialogs.messages[0].text,
                      t(u"Lütfen Dikkat! \"") + t(c.caption) + (c.product ? productText : valueText));
        }
        if (c.stored > 0) {
            const int key = maxKey(QStringLiteral("KISI_HAREKET")) + 1;
            press(Qt::Key_Tab);
            click(m_form->Dugme(QStringLiteral("btnCariKaydet")));
            EXPECT_DOUBLE_EQ(
                row(QStringLiteral("SELECT TUTAR FROM KISI_HAREKET WHERE ISLEM_NO = :N"), {key}).value(0).toDouble(),
                c.stored);
            if (c.sale) {
                EXPECT_DOUBLE_EQ(row(QStringLiteral("SELECT TUTARI FROM URUN_HAREKET WHERE KH_ISLEM_NO = :N"), {key})
                                     .value(0)
                                     .toDouble(),
                                 c.stored);
            }
        } else {
            click(m_form->Dugme(QStringLiteral("btnCariVazgec")));
        }
    }

    // A price stored before the limit (10^17), sold by 3: the amount is never computed into an
    // overflow, and "&Kaydet" names the price box instead of "Eksik Bilgi Var".
    conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,TEZGAH_FIYATI,"
                                  "BAYI_FIYATI,OZEL_FIYAT,KDV_ORANI,TURU) "
                                  "VALUES (9,'Dev','ADET',1E17,1E17,1E17,1E17,8,'Cikti')"));
    const int before = rows(QStringLiteral("KISI_HAREKET"));
    startSale(6);
    press(Qt::Key_End);  // the last product by code: Dev
    ASSERT_EQ(m_form->ComboUrunListesi()->currentText(), QStringLiteral("Dev"));
    click(box("edCariMiktari"));
    erase();
    m_dialogs.messages.clear();
    type(QStringLiteral("3"));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, t(u"Lütfen Dikkat! \"Miktarı") + productText);
    box("edCariMiktari")->setText(QStringLiteral("3"));  // pasted
    m_form->edCariMiktariChange();
    EXPECT_FALSE(box("edCariTutari")->text().contains(u'-'));
    m_dialogs.messages.clear();
    click(m_form->Dugme(QStringLiteral("btnCariKaydet")));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"Değer Çok Büyük"));
    EXPECT_EQ(m_dialogs.messages[0].text, t(u"Lütfen Dikkat! \"Fiyatı") + valueText);  // the price itself
    EXPECT_EQ(QApplication::focusWidget(), m_form->CBoxFiyatlar());
    EXPECT_EQ(rows(QStringLiteral("KISI_HAREKET")), before);
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Ekle"));
}

// A sale by the keyboard from the product list: Tab runs price, quantity, amount, the
// description, the delivery-note number (with its proposal there on arrival), the plate and
// "&Kaydet", which Space presses.
TEST_P(CariIslemTest, TabRunsThroughTheSaleWithTheProposedDeliveryNumberOnArrival)
{
    conn().execute(QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO,KISI_NO,URUN_KODU,IRSALIYE_NO) "
                                  "VALUES (100,6,1,'A-000041')"));
    startSale(6);
    ASSERT_EQ(QApplication::focusWidget(), m_form->ComboUrunListesi());
    const struct Step
    {
        QWidget *arrives;
        const char *typed;
    } steps[] = {
        {m_form->CBoxFiyatlar(), nullptr},
        {box("edCariMiktari"), "4"},
        {box("edCariTutari"), nullptr},
        {box("edCariAciklama"), nullptr},
        {box("edIrsaliyeNo"), nullptr},
        {m_form->CBoxPlakaNo(), nullptr},
        {m_form->Dugme(QStringLiteral("btnCariKaydet")), nullptr},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.arrives->objectName().toStdString());
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), s.arrives);
        if (s.arrives == box("edIrsaliyeNo")) {
            EXPECT_EQ(box("edIrsaliyeNo")->text(), QStringLiteral("A-000042"));
        }
        if (s.typed)
            type(QString::fromLatin1(s.typed));
    }
    EXPECT_EQ(m_form->CBoxPlakaNo()->currentText(), QStringLiteral("34 ABC 12"));
    press(Qt::Key_Space);
    EXPECT_EQ(m_form->KayitDurumu(), QStringLiteral("Gozat"));
    EXPECT_EQ(row(QStringLiteral("SELECT MIKTARI,TUTARI,IRSALIYE_NO,PLAKA_NO FROM URUN_HAREKET WHERE KH_ISLEM_NO = 1")),
              (QVariantList{4, 6.0, QStringLiteral("A-000042"), QStringLiteral("34 ABC 12")}));

    // A number typed by the clerk is not replaced when the description is left again.
    startSale(6);
    click(box("edIrsaliyeNo"));
    type(QStringLiteral("B-7"));
    click(box("edCariAciklama"));
    press(Qt::Key_Tab);
    EXPECT_EQ(box("edIrsaliyeNo")->text(), QStringLiteral("B-7"));
}

TEST_P(CariIslemTest, MenuCommandOpensTheScreen)
{
    m_form.reset();
    QAction *command = m_ana->Komut(t(u"Günlük Hareketler"));
    ASSERT_NE(command, nullptr);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *screen = qobject_cast<TfrmCariIslem *>(w); screen && screen->isVisible()) {
                opened = true;
                screen->reject();
            }
        }
    });
    command->trigger();
    EXPECT_TRUE(opened);
}

KORVADEN_BOTH_DATABASES(CariIslemTest);
