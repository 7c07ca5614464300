// The stock screen on both databases: saving stock lines with and without an account
// movement, refused saves, the save button's one-click rule, dates in both modes, the list
// and its totals, deleting, remaining stock, the two printed lists run headless into their
// page stores, and the main window's commands.
#include "app/StokIslem.h"
#include "app/unCariIslem.h"
#include "app/unKisiAraBul.h"
#include "app/unStokIslemRapor.h"
#include "app/unYeniRaporlar.h"
#include "platform/db/Query.h"
#include "platform/gdi/MetafileReader.h"
#include "tests/report/ControlsTestSupport.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ErrorBox.h"
#include "report/BRDefinition.h"
#include "report/BRPrntr.h"
#include "tests/app/SeciciFixture.h"
#include "tests/app/TanitimFixture.h"
#include "tests/app/UnknownSaveCases.h"
#include "tests/platform/db/DroppingProxy.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <deque>
#include <functional>

using namespace platform::db;
namespace pui = platform::ui;

namespace {

// Makes a QString from a UTF-16 literal; used for the Turkish texts in the case tables.
QString t(const char16_t *s) { return QString::fromUtf16(s); }

// Every text the pages of a finished run print, in order.
QStringList pageTexts(TBRPrinter &printer)
{
    // Collects the texts of every page from 1 to PageCount, in the order they are drawn. A page
    // GetPage does not give is skipped. Only records of types 83 and 84 go to readTextRecord;
    // every other record is passed over.
    QStringList texts;
    for (int page = 1; page <= printer.PageCount(); ++page) {
        const std::optional<platform::gdi::Metafile> mf = printer.GetPage(page);
        if (!mf)
            continue;
        platform::gdi::MetafileReader reader(mf->bytes());
        while (reader.next()) {
            if (reader.type() != 83 && reader.type() != 84)
                continue;
            if (const auto text = platform::gdi::readTextRecord(reader.record()))
                texts.append(text->text);
        }
    }
    return texts;
}

// A printed text with its horizontal extent on the page, in the page's logical units.
struct YerlesikMetin
{
    // text is the drawn string and y the vertical coordinate of its reference point; texts on one
    // printed line share it. left and right are its horizontal span.
    QString text;
    int y = 0;
    int left = 0;
    int right = 0;
};

// Every text of page `page` with where it lies: the reference point and the text alignment in
// force give one edge, the character advances the width.
QList<YerlesikMetin> placedTexts(TBRPrinter &printer, int page)
{
    // Returns nothing when the page is missing. Each text is placed from its reference point, the
    // alignment in force and the sum of its character advances.
    QList<YerlesikMetin> texts;
    const std::optional<platform::gdi::Metafile> mf = printer.GetPage(page);
    if (!mf)
        return texts;
    constexpr quint32 emrSetTextAlign = 22, taRight = 2, taCenter = 6;
    // An alignment record stays in force for every later text until the next one, so align is kept
    // across the loop. A page with none counts as left-aligned (0).
    quint32 align = 0;
    platform::gdi::MetafileReader reader(mf->bytes());
    while (reader.next()) {
        if (reader.type() == emrSetTextAlign) {
            // The alignment mode is read at offset 8 of the record; a record too short for it
            // counts as 0.
            align = platform::gdi::readU32(reader.record(), 8).value_or(0);
            continue;
        }
        if (reader.type() != 83 && reader.type() != 84)
            continue;
        const auto text = platform::gdi::readTextRecord(reader.record());
        // Blank texts have nothing visible, so they are left out of the neighbour checks.
        if (!text || text->text.trimmed().isEmpty())
            continue;
        int width = 0;
        for (int d : text->dx)
            width += d;
        int left = text->reference.x();
        // Center is tested first because its value 6 includes the right bit 2; checked for right
        // first, a centered text would move by its whole width. Example: reference x 500 and
        // advances 10, 10, 10 give width 30. Centered spans 485 to 515, right-aligned 470 to 500,
        // left-aligned 500 to 530.
        if ((align & taCenter) == taCenter)
            left -= width / 2;
        else if (align & taRight)
            left -= width;
        texts.append({text->text, text->reference.y(), left, left + width});
    }
    return texts;
}

}  // namespace

// Each test starts from a database seeded with three accounts and four products, with the working
// year set to the current one. The screen is not made here: each test calls open with the mode it
// needs.
class StokTest : public TanitimTest
{
protected:
    void SetUp() override
    {
        TanitimTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
        // The working year is the current year, so the screen's year limits and defaults match the
        // dates the tests build with yil().
        m_ana->setCalismaYili(QString::number(yil()));
        m_raporlar = std::make_unique<TfrmYeniRaporlar>(m_ana->ConnKorvadenMdb());
        m_arama = std::make_unique<TfrmKisiAraBul>(*m_ana);
        // The picker wraps m_arama, so m_arama is made first. The form later takes the main
        // window, the reports and the picker by reference.
        m_picker = std::make_unique<ScriptedPicker>(*m_arama);
    }

    void TearDown() override
    {
        // Destroys the form first, then the picker and the window it wraps, then the reports. All
        // of this happens before the base TearDown, so nothing refers to an object already gone.
        m_form.reset();
        m_picker.reset();
        m_arama.reset();
        m_raporlar.reset();
        TanitimTest::TearDown();
    }

    // The current calendar year. Every date in these tests is built from it, so they hold in any
    // year.
    static int yil() { return QDate::currentDate().year(); }

    void open(const QString &mod)
    {
        // Assigning destroys any screen an earlier open made. Showing sets up the mode and shows
        // the right-click notice.
        m_form = std::make_unique<TfrmStokIslemRapor>(*m_ana, *m_raporlar, *m_picker, mod);
        m_form->show();
    }

    void seed()
    {
        // Account 1 is the bakery's own cash account. Accounts 2 and 3 are customers with the
        // identity fields StokHesapMetni prints.
        const struct
        {
            int no;
            const char16_t *adi, *soyadi, *unvani, *tc, *baba;
        } accounts[] = {
            {1, u"KENDİ FIRINIMIZ", u"100-KASA HESABI", u"Kuv Fırın", u"1", u"-"},
            {2, u"Ali", u"Yılmaz", u"Yılmaz Market", u"12345678901", u"Hasan"},
            {3, u"Veli", u"Kaya", u"Kaya Büfe", u"10987654321", u"Ahmet"},
        };
        for (const auto &a : accounts)
            conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO,TIPI,ADI,SOYADI,UNVANI,TC_KIMLIK_NO,BABA_ADI,"
                                          "DOG_TARIHI) VALUES (:NO,'Alıcı, Müşteri, Bayi',:ADI,:SOYADI,:UNVANI,:TC,"
                                          ":BABA,:DOG)"),
                           {a.no, t(a.adi), t(a.soyadi), t(a.unvani), t(a.tc), t(a.baba), QDate(1970, 5, 4)});
        // The four prices fill BIRIM_FIYATI, TEZGAH_FIYATI, BAYI_FIYATI and OZEL_FIYAT in that
        // order, and price choices 0 to 3 select them. Ekmek and Simit are outputs (Cikti); Un and
        // Maya are inputs (Girdi). Ekmek's special price 1,7551 has more than two decimals to test
        // rounding.
        const struct
        {
            int kod;
            const char16_t *adi, *birimi, *turu;
            double f[4];
        } products[] = {
            {1, u"Ekmek", u"ADET", u"Cikti", {1.00, 1.25, 1.50, 1.7551}},
            {2, u"Simit", u"ADET", u"Cikti", {0.50, 0.60, 0.40, 0.45}},
            {3, u"Un", u"KİLO", u"Girdi", {10, 11, 12, 13}},
            {4, u"Maya", u"PAKET", u"Girdi", {2, 3, 4, 5}},
        };
        for (const auto &p : products)
            conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,TEZGAH_FIYATI,"
                                          "BAYI_FIYATI,OZEL_FIYAT,KDV_ORANI,TURU) "
                                          "VALUES (:K,:A,:B,:F1,:F2,:F3,:F4,8,:T)"),
                           {p.kod, t(p.adi), t(p.birimi), p.f[0], p.f[1], p.f[2], p.f[3], t(p.turu)});
    }

    // A product line as other screens write it.
    void addLine(int no, const QDate &tarih, int urun, int miktar, double fiyat, const QString &turu, int kisi = 0,
                 int khIslemNo = 0)
    {
        // Written straight to the table, bypassing the screen, with TUTARI = price × quantity.
        // kisi 0 means no account. khIslemNo 0 means the line booked no account movement;
        // otherwise it is that movement's ISLEM_NO.
        conn().execute(QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO,KISI_NO,TARIH,URUN_KODU,FIYATI,MIKTARI,"
                                      "TUTARI,TURU,KH_ISLEM_NO,IRSALIYE,FATURA) "
                                      "VALUES (:NO,:KISI,:TARIH,:URUN,:FIYAT,:MIKTAR,:TUTAR,:TURU,:KH,'Yok','Yok')"),
                       {no, kisi, tarih, urun, fiyat, miktar, fiyat * miktar, turu, khIslemNo});
    }

    void chooseProduct(const QString &name)
    {
        QComboBox *c = m_form->CmBoxUrunler();
        // Selects by visible text, then runs the form's change handler directly, which refills the
        // product fields and the list. A name not in the list gives index -1.
        c->setCurrentIndex(c->findText(name));
        m_form->CmBoxUrunlerChange();
    }

    // Types a quantity into the box as a clerk does: click, remove the last digit, type.
    void typeQuantity(const QString &text)
    {
        // After a product is chosen the box shows "0". End and Backspace remove it so the typed
        // digits replace it; plain typing after Escape gives "07" instead.
        QLineEdit *miktar = m_form->edStokMiktar();
        QTest::mouseClick(miktar, Qt::LeftButton);
        QTest::keyClick(miktar, Qt::Key_End);
        QTest::keyClick(miktar, Qt::Key_Backspace);
        QTest::keyClicks(miktar, text);
    }

    QString labelText(const char *name) const { return m_form->Etiket(QString::fromLatin1(name))->text(); }

    // m_raporlar holds the report definitions and their printers. m_picker answers each
    // SBStokKisiBulClick with the next account number queued in its picks. m_form is the screen
    // under test, made by open.
    std::unique_ptr<TfrmYeniRaporlar> m_raporlar;
    std::unique_ptr<TfrmKisiAraBul> m_arama;
    std::unique_ptr<ScriptedPicker> m_picker;
    std::unique_ptr<TfrmStokIslemRapor> m_form;
};

TEST_P(StokTest, ShowingSetsUpEachMode)
{
    // Entry mode uses one date, today, for both ends and shows the save button and the quantity.
    // Report mode covers the whole working year and shows the end date instead. Both start on
    // outputs with price choice 0. So the list holds TÜMÜ and the two output products only, and
    // the unit price box is highlighted.
    const struct Case
    {
        const char *name;
        QString mod;
        QString tarihEtiketi;
        QDate bas, bit;
        bool kayit;
    } cases[] = {
        {"entry", TfrmStokIslemRapor::KayitModu(), t(u"İşlem Tarihi"), QDate::currentDate(), QDate::currentDate(),
         true},
        {"reports", TfrmStokIslemRapor::RaporModu(), t(u"Başlangıç Tarihi"), QDate(yil(), 1, 1), QDate(yil(), 12, 31),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each open, so only that showing's notice is counted.
        m_dialogs.messages.clear();
        open(c.mod);
        EXPECT_EQ(labelText("LabTarih"), c.tarihEtiketi);
        EXPECT_EQ(m_form->dtpStokBasTar()->date(), c.bas);
        EXPECT_EQ(m_form->dtpStokBitTar()->date(), c.bit);
        EXPECT_EQ(m_form->dtpStokBitTar()->isVisible(), !c.kayit);
        EXPECT_EQ(m_form->btnStokKaydet()->isVisible(), c.kayit);
        EXPECT_EQ(m_form->edStokMiktar()->isVisible(), c.kayit);
        EXPECT_EQ(m_form->StokTuru(), stCikti);
        EXPECT_EQ(m_form->FiyatSecimi(), 0);
        const QStringList urunler = {t(u"TÜMÜ"), QStringLiteral("Ekmek"), QStringLiteral("Simit")};
        QStringList listed;
        for (int i = 0; i < m_form->CmBoxUrunler()->count(); ++i)
            listed << m_form->CmBoxUrunler()->itemText(i);
        EXPECT_EQ(listed, urunler);
        // No product is chosen yet, so the special price box shows 0.
        EXPECT_EQ(m_form->Kutu(QStringLiteral("DBEdOZEL_FIYAT"))->text(), QStringLiteral("0"));
        EXPECT_EQ(m_form->Kutu(QStringLiteral("DBEdBIRIM_FIYATI"))->palette().color(QPalette::Base),
                  QColor(Qt::yellow));
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, t(u" Sağ Tıklayınız "));
        EXPECT_EQ(m_dialogs.messages[0].flags, 64);
    }
}

TEST_P(StokTest, PriceChoiceAndAmountText)
{
    open(TfrmStokIslemRapor::KayitModu());
    // Choosing Ekmek fills the price boxes; the quantity starts at 0 and the amount text at zero.
    chooseProduct(QStringLiteral("Ekmek"));
    EXPECT_EQ(m_form->UrunKodu(), 1);
    EXPECT_EQ(m_form->Kutu(QStringLiteral("DBEdTEZGAH_FIYATI"))->text(), QStringLiteral("1,25"));
    EXPECT_EQ(m_form->edStokMiktar()->text(), QStringLiteral("0"));
    EXPECT_EQ(labelText("STxtTutari"), QStringLiteral("0,00 Ytl"));

    // Amount = price rounded to kuruş × quantity, printed with dot-grouped thousands and
    // right-aligned after the label. Choice 0 at 1200 units gives 1.200,00. Choice 3 takes 1,7551
    // as 1,76, so 3 units give 5,28, not 5,2653 rounded to 5,27.
    const struct Case
    {
        int fiyat;
        const char *miktar;
        double p, a;
        const char16_t *metin;
    } cases[] = {
        {0, "1200", 1.00, 1200.00, u"Tutarı :      1.200,00 Ytl"},
        {1, "3", 1.25, 3.75, u"Tutarı :          3,75 Ytl"},
        {2, "7", 1.50, 10.50, u"Tutarı :         10,50 Ytl"},
        // the special price 1,7551 is rounded to kuruş first: 1,76 x 3
        {3, "3", 1.76, 5.28, u"Tutarı :          5,28 Ytl"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fiyat);
        m_form->edStokMiktar()->setText(QString::fromLatin1(c.miktar));
        m_form->setFiyatSecimi(c.fiyat);
        EXPECT_DOUBLE_EQ(m_form->BirimFiyat(), c.p);
        EXPECT_DOUBLE_EQ(m_form->Tutar(), c.a);
        EXPECT_EQ(labelText("STxtTutari"), t(c.metin));
        // The highlight follows the chosen price: the special price box is yellow only at choice 3
        // and white at the others.
        const QString ozel = m_form->Kutu(QStringLiteral("DBEdOZEL_FIYAT"))->palette().color(QPalette::Base).name();
        EXPECT_EQ(ozel, c.fiyat == 3 ? QStringLiteral("#ffff00") : QStringLiteral("#ffffff"));
    }
    // Letters cannot be typed into the quantity.
    m_form->edStokMiktar()->clear();
    // Letters and the comma are dropped as they are typed, so "1a2," leaves "12".
    typeInto(m_form->edStokMiktar(), QStringLiteral("1a2,"));
    EXPECT_EQ(m_form->edStokMiktar()->text(), QStringLiteral("12"));
    // ... and no more digits than the quantity column holds.
    typeInto(m_form->edStokMiktar(), QStringLiteral("3456789012"));
    // Only seven more digits fit after 12, giving 123456789. At 1,76 that stays below the largest
    // amount, so no message is shown.
    EXPECT_EQ(m_form->edStokMiktar()->text(), QStringLiteral("123456789"));
    EXPECT_TRUE(m_dialogs.messages.size() == 1u);  // only the notice on showing
}

TEST_P(StokTest, SaveWritesTheLineAndTheChosenAccountMovement)
{
    // Each case saves five Un at price choice 1 (11,00, so amount 55,00) on one day. With an
    // account picked, the save asks which way to book it: Yes a debit (Borç), No a credit
    // (Alacak), Cancel the product line only. Without an account nothing is asked.
    const struct Case
    {
        const char *name;
        int pick;        // 0: no account chosen
        int answer;      // answer to the account question
        const char16_t *kisiTuru;  // nullptr: no account movement
    } cases[] = {
        {"no account", 0, 0, nullptr},
        {"debit", 2, pui::IdYes, u"Borç"},
        {"credit", 3, pui::IdNo, u"Alacak"},
        {"cancel", 2, pui::IdCancel, nullptr},
    };
    const QDate gun = QDate(yil(), 3, 14);
    int beklenenSatir = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // KISI_HAREKET is emptied for each case, but product lines pile up. So case n expects n
        // lines, with ISLEM_NO n on the newest.
        conn().execute(QStringLiteral("DELETE FROM KISI_HAREKET"));
        open(TfrmStokIslemRapor::KayitModu());
        m_form->setStokTuru(stGirdi);
        m_form->dtpStokBasTar()->setDate(gun);
        chooseProduct(QStringLiteral("Un"));
        m_form->setFiyatSecimi(1);
        m_form->edStokMiktar()->setText(QStringLiteral("5"));
        // The picker returns the queued account, and the account number label shows it.
        if (c.pick) {
            m_picker->picks.push_back(c.pick);
            m_form->SBStokKisiBulClick();
            EXPECT_EQ(labelText("LabKisiSiraNo"), QString::number(c.pick));
        }
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers.push_back(c.answer);
        // guarded returns false when the click throws, and the error then appears as an error box.
        pui::guarded([&] { m_form->btnStokKaydetClick(); });
        ++beklenenSatir;

        // The product line.
        Query q(conn());
        // Newest first, so the fields read below belong to the line this case saved.
        q.setSql(QStringLiteral("SELECT * FROM URUN_HAREKET ORDER BY ISLEM_NO DESC"));
        q.open();
        ASSERT_EQ(q.recordCount(), beklenenSatir);
        EXPECT_EQ(q.fieldByName(QStringLiteral("ISLEM_NO")).asInteger(), beklenenSatir);
        EXPECT_EQ(q.fieldByName(QStringLiteral("KISI_NO")).asInteger(), c.pick);
        EXPECT_EQ(q.fieldByName(QStringLiteral("TARIH")).asDate(), gun);
        EXPECT_EQ(q.fieldByName(QStringLiteral("URUN_KODU")).asInteger(), 3);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("FIYATI")).asFloat(), 11.0);
        EXPECT_EQ(q.fieldByName(QStringLiteral("MIKTARI")).asInteger(), 5);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("TUTARI")).asFloat(), 55.0);
        EXPECT_EQ(q.fieldByName(QStringLiteral("TURU")).asString(), QStringLiteral("Girdi"));
        // KH_ISLEM_NO names the account movement the line booked, or 0 when it booked none.
        const int bagli = q.fieldByName(QStringLiteral("KH_ISLEM_NO")).asInteger();
        EXPECT_EQ(q.fieldByName(QStringLiteral("IRSALIYE")).asString(), QStringLiteral("Yok"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("FATURA")).asString(), QStringLiteral("Yok"));
        EXPECT_TRUE(q.fieldByName(QStringLiteral("IRSALIYE_NO")).isNull());
        EXPECT_TRUE(q.fieldByName(QStringLiteral("PLAKA_NO")).isNull());
        EXPECT_EQ(m_form->HareketTuru(), QStringLiteral("Girdi"));

        // The question, the account movement and the notice.
        q.setSql(QStringLiteral("SELECT * FROM KISI_HAREKET"));
        q.open();
        if (!c.pick) {
            EXPECT_TRUE(m_dialogs.messages.empty());
        } else {
            ASSERT_FALSE(m_dialogs.messages.empty());
            EXPECT_EQ(m_dialogs.messages[0].title, t(u"Cari Hesap Tipi Seçiniz"));
            // The low four bits of the flags are the button set. The text quotes the account text
            // in double quotes.
            EXPECT_EQ(m_dialogs.messages[0].flags & 0xF, pui::MbYesNoCancel);
            EXPECT_TRUE(m_dialogs.messages[0].text.contains(u'"' + m_form->edStokKisiBilgisi()->text() + u'"'));
        }
        // With no account, or after Cancel, there is no movement and the line's link stays 0.
        if (!c.kisiTuru) {
            EXPECT_EQ(q.recordCount(), 0);
            EXPECT_EQ(bagli, 0);
            continue;
        }
        ASSERT_EQ(q.recordCount(), 1);
        // The line names the account movement it booked.
        EXPECT_EQ(bagli, q.fieldByName(QStringLiteral("ISLEM_NO")).asInteger());
        EXPECT_EQ(q.fieldByName(QStringLiteral("TURU")).asString(), t(c.kisiTuru));
        EXPECT_EQ(q.fieldByName(QStringLiteral("KISI_NO")).asInteger(), c.pick);
        EXPECT_EQ(q.fieldByName(QStringLiteral("TARIH")).asDate(), gun);
        EXPECT_EQ(q.fieldByName(QStringLiteral("MIKTAR")).asInteger(), 5);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("UCRET")).asFloat(), 11.0);
        EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("TUTAR")).asFloat(), 55.0);
        // The description gives quantity, unit, product name and the amount in Ytl. A second
        // message then reports the movement.
        EXPECT_EQ(q.fieldByName(QStringLiteral("ACIKLAMA")).asString(), t(u"5 KİLO Un Verildi.(55 Ytl)"));
        ASSERT_EQ(m_dialogs.messages.size(), 2u);
        EXPECT_EQ(m_dialogs.messages[1].title, QStringLiteral("Cari Hesap Hareketi"));
    }
}

TEST_P(StokTest, FailedStatementsShowTheirErrorAndKeepTheEntry)
{
    // Each case makes one table unreachable by renaming it, then saves with an account and Yes.
    // Neither case leaves a product line, so the line and its movement are written as one change
    // that is undone whole.
    const struct Case
    {
        const char *name;
        const char *tablo;   // made unreachable for the save
        int urunSatiri;      // product lines written
        bool dugmeAcik;      // the save button stays enabled for another try
    } cases[] = {
        {"product line", "URUN_HAREKET", 0, true},
        // the line and the movement it books are one change: neither stays
        {"account movement", "KISI_HAREKET", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString tablo = QString::fromLatin1(c.tablo);
        open(TfrmStokIslemRapor::KayitModu());
        chooseProduct(QStringLiteral("Ekmek"));
        m_picker->picks.push_back(2);
        m_form->SBStokKisiBulClick();
        m_form->edStokMiktar()->setText(QStringLiteral("4"));
        // Renamed away so the statement on it fails on both databases.
        conn().execute(QStringLiteral("ALTER TABLE ") + tablo + QStringLiteral(" RENAME TO YEDEK_TABLO"));
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers.push_back(pui::IdYes);
        EXPECT_FALSE(pui::guarded([&] { m_form->btnStokKaydetClick(); }));
        // Renamed back before any check, so count can read the table and an early failure leaves
        // the schema whole for the next case.
        conn().execute(QStringLiteral("ALTER TABLE YEDEK_TABLO RENAME TO ") + tablo);
        ASSERT_FALSE(m_dialogs.messages.empty());
        EXPECT_EQ(m_dialogs.messages.back().title, pui::errorBoxTitle());
        EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), c.urunSatiri);
        EXPECT_EQ(count(QStringLiteral("KISI_HAREKET")), 0);
        // The button stays enabled, and the quantity and account stay, so the clerk can save again
        // as is.
        EXPECT_EQ(m_form->btnStokKaydet()->isEnabled(), c.dugmeAcik);
        EXPECT_EQ(m_form->edStokMiktar()->text(), QStringLiteral("4"));
        EXPECT_EQ(labelText("LabKisiSiraNo"), QStringLiteral("2"));
        // Cleared so the next case starts with no lines.
        conn().execute(QStringLiteral("DELETE FROM URUN_HAREKET"));
    }
}

TEST_P(StokTest, AccountTextAndLongDescription)
{
    TCariHesapBilgisi h;
    h.unvani = QStringLiteral("Yılmaz Market");
    h.adi = QStringLiteral("Ali");
    h.soyadi = QStringLiteral("Yılmaz");
    h.tcKimlikNo = QStringLiteral("12345678901");
    h.babaAdi = QStringLiteral("Hasan");
    h.dogTarihi = QStringLiteral("04.05.1970");
    // Title, name and surname, then the identity number, then the father's name and birth date in
    // parentheses.
    EXPECT_EQ(StokHesapMetni(h), t(u"Yılmaz Market Ali Yılmaz - 12345678901 - (Hasan - 04.05.1970)"));

    const QString uzun = StokCariAciklamasi(12345, QStringLiteral("ADET"),
                                            QStringLiteral("Çok Uzun Adlı Bir Ürün Adı Kırk Karakter Dolu"), 1234.5);
    // The description is cut to fifty characters: number, unit, then as much of the product name
    // as fits.
    EXPECT_EQ(uzun.size(), 50);
    EXPECT_TRUE(uzun.startsWith(QStringLiteral("12345 ADET Çok Uzun")));
    // The 50-character description fits the column on both databases.
    TStokGirdisi g;
    g.tarih = QDate(yil(), 1, 2);
    g.kisiNo = 2;
    g.urunKodu = 1;
    g.miktar = 12345;
    // Saving with a movement returns the new line's ISLEM_NO. The movement is found through the
    // line's KH_ISLEM_NO, and its stored description must equal the fifty characters on both
    // databases.
    const int k = StokHareketiKaydet(m_ana->SqlTemp(), g, TStokCariHareketi{true, uzun});
    const int l = conn().scalar(QStringLiteral("SELECT KH_ISLEM_NO FROM URUN_HAREKET WHERE ISLEM_NO = :N"), {k}).toInt();
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT ACIKLAMA FROM KISI_HAREKET WHERE ISLEM_NO = :N"), {l}).toString(),
              uzun);
}

TEST_P(StokTest, IncompleteEntriesWriteNothing)
{
    // TÜMÜ is not a product, and an empty quantity, 0 and 000 all count as zero. Each refusal
    // shows one message, puts the focus on the control to correct and keeps the save button
    // enabled.
    const struct Case
    {
        const char *name;
        const char16_t *urun;
        const char *miktar;
        const char16_t *baslik;
        const char *odak;
    } cases[] = {
        {"no product", u"TÜMÜ", "5", u"Ürün Seçilmemiş", "CmBoxUrunler"},
        {"empty quantity", u"Ekmek", "", u"Ürün Miktarı Girilmemiş", "edStokMiktar"},
        {"zero quantity", u"Ekmek", "0", u"Ürün Miktarı Girilmemiş", "edStokMiktar"},
        {"zeros", u"Ekmek", "000", u"Ürün Miktarı Girilmemiş", "edStokMiktar"},
    };
    open(TfrmStokIslemRapor::KayitModu());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chooseProduct(t(c.urun));
        m_form->edStokMiktar()->setText(QString::fromLatin1(c.miktar));
        m_dialogs.messages.clear();
        m_form->btnStokKaydetClick();
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, t(c.baslik));
        EXPECT_EQ(m_dialogs.messages[0].flags, 16);
        EXPECT_EQ(m_form->focusWidget() ? m_form->focusWidget()->objectName() : QString(),
                  QString::fromLatin1(c.odak));
        EXPECT_TRUE(m_form->btnStokKaydet()->isEnabled());
    }
    // None of the refused saves wrote a line.
    EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), 0);
}

TEST_P(StokTest, OneClickRecordsOneLineUntilSomethingChanges)
{
    // After a save the button is disabled, and only a change of product, date, account text or
    // picked account enables it again. A product or date change also clears the chosen account, so
    // the loop picks account 2 again before the next save.
    open(TfrmStokIslemRapor::KayitModu());
    chooseProduct(QStringLiteral("Ekmek"));
    m_picker->picks.push_back(2);
    m_form->SBStokKisiBulClick();

    const struct Step
    {
        const char *name;
        std::function<void()> change;  // what re-enables the button
        bool hesapKalir;               // the account stays chosen
    } steps[] = {
        {"product", [&] { chooseProduct(QStringLiteral("Simit")); }, false},
        {"date", [&] { m_form->dtpStokBasTar()->setDate(m_form->dtpStokBasTar()->date().addDays(-1)); }, false},
        {"account text", [&] { typeInto(m_form->edStokKisiBilgisi(), QStringLiteral("x")); }, true},
        {"picked account", [&] { m_picker->picks.push_back(3); m_form->SBStokKisiBulClick(); }, true},
    };
    int satir = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Each step types a quantity and answers Cancel to the account question. Every save
        // therefore writes exactly one product line and no movement.
        m_form->edStokMiktar()->setText(QStringLiteral("2"));
        m_dialogs.messageAnswers.push_back(pui::IdCancel);
        m_form->btnStokKaydetClick();
        ++satir;
        // Once saved, the button turns off, so a second click cannot write the same line again.
        EXPECT_FALSE(m_form->btnStokKaydet()->isEnabled());
        EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), satir);
        s.change();
        EXPECT_TRUE(m_form->btnStokKaydet()->isEnabled());
        if (!s.hesapKalir) {
            EXPECT_EQ(labelText("LabKisiSiraNo"), QStringLiteral("0"));
            EXPECT_TRUE(m_form->edStokKisiBilgisi()->text().isEmpty());
            m_picker->picks.push_back(2);
            m_form->SBStokKisiBulClick();
        }
    }
}

// A stock line typed by the keyboard: the quantity, priced with the chosen price, stays
// within the largest amount an entry holds; one figure past it is refused with a message
// naming the box and the limit, and a price choice that takes the amount past it is refused
// at the save. The day moved by a key or a wheel notch keeps the typed entry, and after the
// save the keyboard is on the product list, not on the disabled save button.
TEST_P(StokTest, QuantityStopsAtTheLargestAmountAndTheKeyboardMovesOn)
{
    // A price stored before the limit (10^17) as the special price.
    conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,TEZGAH_FIYATI,"
                                  "BAYI_FIYATI,OZEL_FIYAT,KDV_ORANI,TURU) "
                                  "VALUES (5,'Pasta','ADET',25,25,25,1E17,8,'Cikti')"));
    // The window is made active so focus moves and key clicks reach it as they would for a clerk.
    open(TfrmStokIslemRapor::KayitModu());
    QApplication::setActiveWindow(m_form.get());
    chooseProduct(QStringLiteral("Pasta"));
    const QString productText =
        t(u"Lütfen Dikkat! \"Miktarı\" Kutusundaki Değerle Tutar (Fiyatı x Miktarı) Çok Büyük Olur. Tutar En Çok "
          u"9.999.999.999,99 Ytl Olabilir. Lütfen Daha Küçük Bir Değer Giriniz.");
    QLineEdit *miktar = m_form->edStokMiktar();

    m_dialogs.messages.clear();
    typeQuantity(QStringLiteral("399999999"));  // 9.999.999.975 Ytl at 25
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_EQ(miktar->text(), QStringLiteral("399999999"));
    EXPECT_EQ(m_form->Etiket(QStringLiteral("STxtTutari"))->text(), t(u"Tutarı :  9.999.999.975,00 Ytl"));
    miktar->selectAll();
    QTest::keyClicks(miktar, QStringLiteral("40000000"));
    EXPECT_TRUE(m_dialogs.messages.empty());
    QTest::keyClick(miktar, Qt::Key_0);  // 10^10 Ytl
    // The keystroke is refused: the text stays at 40000000, and one message names the box and the
    // limit.
    EXPECT_EQ(miktar->text(), QStringLiteral("40000000"));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"Değer Çok Büyük"));
    EXPECT_EQ(m_dialogs.messages[0].text, productText);

    // The special price of 10^17 for the typed quantity: no amount is computed into an
    // overflow, and the save names the quantity and writes nothing.
    QTest::mouseClick(m_form->findChild<QRadioButton *>(QStringLiteral("RBFiyat4")), Qt::LeftButton, {},
                      QPoint(6, 9));
    // At 10^17 the 40000000 units would pass the limit by far, so the amount text states the limit
    // instead of a figure.
    ASSERT_EQ(m_form->FiyatSecimi(), 3);
    EXPECT_EQ(m_form->Etiket(QStringLiteral("STxtTutari"))->text(), t(u"Tutarı :  En Çok 9.999.999.999,99 Ytl"));
    m_dialogs.messages.clear();
    // The save refuses with the same text, puts the focus back on the quantity and writes nothing.
    QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, productText);
    EXPECT_EQ(QApplication::focusWidget(), miktar);
    EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), 0);
    // Back to the unit price of 25 for the save below.
    QTest::mouseClick(m_form->findChild<QRadioButton *>(QStringLiteral("RBFiyat1")), Qt::LeftButton, {},
                      QPoint(6, 9));

    // An account picked; the day moved by ↑ and by a wheel notch: the entry stays.
    m_picker->picks.push_back(2);
    QTest::mouseClick(m_form->Dugme(QStringLiteral("SBStokKisiBul")), Qt::LeftButton);
    QDateEdit *date = m_form->dtpStokBasTar();
    const QDate day = date->date();
    QLineEdit *field = date->findChild<QLineEdit *>();
    // The click at the left of the field's text and Home put the cursor at its start. Down and one
    // wheel notch down (120 is one notch) each step the date back once, and the checks expect two
    // days back.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
    QTest::keyClick(date, Qt::Key_Home);
    QTest::keyClick(date, Qt::Key_Down);
    const QPointF at(10, date->height() / 2.0);
    QWheelEvent notch(at, date->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(date, &notch);
    // Moving the day keeps the typed quantity and the picked account.
    EXPECT_EQ(date->date(), day.addDays(-2));
    EXPECT_EQ(miktar->text(), QStringLiteral("40000000"));
    EXPECT_EQ(labelText("LabKisiSiraNo"), QStringLiteral("2"));

    m_dialogs.messageAnswers.push_back(pui::IdCancel);  // no account movement
    QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
    EXPECT_FALSE(m_form->btnStokKaydet()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), m_form->CmBoxUrunler());
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT TUTARI FROM URUN_HAREKET")).toDouble(), 1000000000.0);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT TARIH FROM URUN_HAREKET")).toDate(), day.addDays(-2));
}

TEST_P(StokTest, DatesInBothModes)
{
    // In entry mode each date set on the start is copied at once to the end, so the list shows
    // that day. Leaving the start box brings a date outside the working year back to its nearest
    // end: the last day of the year before becomes 1 January, and the first day of the year after
    // becomes 31 December. A date inside the year stays.
    open(TfrmStokIslemRapor::KayitModu());
    const struct Case
    {
        QDate girilen, kalan;
    } kayit[] = {
        {QDate(yil() - 1, 12, 31), QDate(yil(), 1, 1)},
        {QDate(yil() + 1, 1, 1), QDate(yil(), 12, 31)},
        {QDate(yil(), 6, 15), QDate(yil(), 6, 15)},
    };
    for (const Case &c : kayit) {
        SCOPED_TRACE(c.girilen.toString(Qt::ISODate).toStdString());
        m_form->dtpStokBasTar()->setDate(c.girilen);
        EXPECT_EQ(m_form->dtpStokBitTar()->date(), c.girilen);  // the list shows that day
        m_form->dtpStokBasTarExit();
        EXPECT_EQ(m_form->dtpStokBasTar()->date(), c.kalan);
        EXPECT_EQ(m_form->dtpStokBitTar()->date(), c.kalan);
    }

    // In report mode setting the start does not touch the end. Leaving the start box copies the
    // start into the end.
    open(TfrmStokIslemRapor::RaporModu());
    m_form->dtpStokBitTar()->setDate(QDate(yil(), 2, 1));
    m_form->dtpStokBasTar()->setDate(QDate(yil(), 3, 1));
    EXPECT_EQ(m_form->dtpStokBitTar()->date(), QDate(yil(), 2, 1));  // no copy in mode "Rapor"
    m_form->dtpStokBasTarExit();
    EXPECT_EQ(m_form->dtpStokBitTar()->date(), QDate(yil(), 3, 1));
}

TEST_P(StokTest, ListFiltersByKindProductAndDatesWithTotals)
{
    addLine(1, QDate(yil(), 1, 10), 1, 10, 1.5, QStringLiteral("Cikti"));
    addLine(2, QDate(yil(), 1, 10), 2, 4, 0.5, QStringLiteral("Cikti"));
    addLine(3, QDate(yil(), 2, 20), 1, 1000, 1.25, QStringLiteral("Cikti"));
    addLine(4, QDate(yil(), 2, 20), 3, 7, 12, QStringLiteral("Girdi"));
    addLine(5, QDate(yil() - 1, 12, 31), 1, 99, 1, QStringLiteral("Cikti"));
    open(TfrmStokIslemRapor::RaporModu());

    const struct Case
    {
        const char *name;
        int tur;
        const char16_t *urun;
        QDate bas, bit;
        QList<int> islemler;  // newest first; ties: the later line first
        const char16_t *miktar, *tutar, *listelenen;
    } cases[] = {
        {"all products of the year", stCikti, u"TÜMÜ", QDate(yil(), 1, 1), QDate(yil(), 12, 31), {3, 2, 1},
         u" Toplam Miktar :     1.014 ", u" Toplam Tutar :    1.267,00 ", u" Listelenen :  3 "},
        {"one product", stCikti, u"Ekmek", QDate(yil(), 1, 1), QDate(yil(), 12, 31), {3, 1},
         u" Toplam Miktar :     1.010 ", u" Toplam Tutar :    1.265,00 ", u" Listelenen :  2 "},
        {"one day", stCikti, u"TÜMÜ", QDate(yil(), 1, 10), QDate(yil(), 1, 10), {2, 1},
         u" Toplam Miktar :        14 ", u" Toplam Tutar :       17,00 ", u" Listelenen :  2 "},
        {"materials", stGirdi, u"TÜMÜ", QDate(yil(), 1, 1), QDate(yil(), 12, 31), {4},
         u" Toplam Miktar :         7 ", u" Toplam Tutar :       84,00 ", u" Listelenen :  1 "},
        {"nothing", stGirdi, u"Maya", QDate(yil(), 1, 1), QDate(yil(), 12, 31), {},
         u" Toplam Miktar :         0 ", u" Toplam Tutar :        0,00 ", u" Listelenen :  0 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each filter change lists again, so QryStokDurumu holds the filtered rows without another
        // call.
        m_form->setStokTuru(c.tur);
        m_form->dtpStokBasTar()->setDate(c.bas);
        m_form->dtpStokBitTar()->setDate(c.bit);
        chooseProduct(t(c.urun));
        Query &q = m_form->QryStokDurumu();
        QList<int> got;
        for (q.first(); !q.eof(); q.next())
            got << q.fieldByName(QStringLiteral("ISLEM_NO")).asInteger();
        EXPECT_EQ(got, c.islemler);
        EXPECT_EQ(labelText("LabToplamMiktar"), t(c.miktar));
        EXPECT_EQ(labelText("LabToplamTutar"), t(c.tutar));
        EXPECT_EQ(labelText("LabListelenen"), t(c.listelenen));
    }
    // The grid addresses the columns by position.
    const DataSetModel *model = m_form->StokDBGrid()->dataSetModel();
    const QStringList kolonlar = {QStringLiteral("ISLEM_NO"), QStringLiteral("KISI_NO"), QStringLiteral("TARIH"),
                                  QStringLiteral("URUN_KODU"), QStringLiteral("URUN_ADI"), QStringLiteral("MIKTARI"),
                                  QStringLiteral("BIRIMI"), QStringLiteral("FIYATI"), QStringLiteral("TUTARI")};
    for (int i = 0; i < kolonlar.size(); ++i)
        EXPECT_EQ(model->columns().at(i).fieldName, kolonlar.at(i));
    // The headers the clerk reads are captions, never raw field names.
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tarih"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), t(u"Ürün Kodu"));
    // A header that is empty, has an underscore or is all capitals was not given a caption.
    for (int i = 0; i < model->columnCount(); ++i) {
        const QString baslik = model->headerData(i, Qt::Horizontal).toString();
        EXPECT_FALSE(baslik.isEmpty() || baslik.contains(u'_') || baslik == baslik.toUpper()) << baslik.toStdString();
    }
}

TEST_P(StokTest, DeletingOneStockLine)
{
    addLine(1, QDate(yil(), 1, 10), 1, 10, 1.5, QStringLiteral("Cikti"));
    addLine(2, QDate(yil(), 1, 11), 1, 3, 1.5, QStringLiteral("Cikti"), 2, 7);  // from the movement screen
    // An account movement whose key equals the first line's key must not block it.
    conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO,TARIH,TURU,KISI_NO,MIKTAR,UCRET,TUTAR) "
                                  "VALUES (1,:T,'Borç',2,1,1,1)"),
                   {QDate(yil(), 1, 10)});
    open(TfrmStokIslemRapor::RaporModu());

    const struct Case
    {
        const char *name;
        int islemNo;
        int answer;
        const char16_t *hata;  // error title, nullptr: none
        int kalan;
    } cases[] = {
        {"no keeps it", 1, pui::IdNo, nullptr, 2},
        {"account movement line stays", 2, pui::IdYes, u"Hata Cari Hesap Hareketi Var", 2},
        {"stock line goes", 1, pui::IdYes, nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // locate makes the line current; the delete acts on the current row.
        ASSERT_TRUE(m_form->QryStokDurumu().locate(QStringLiteral("ISLEM_NO"), c.islemNo));
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers.push_back(c.answer);
        m_form->SeciliKaydiSilClick();
        ASSERT_GE(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, t(u"Silme Öncesi Onay Sorgusu"));
        EXPECT_EQ(m_dialogs.messages[0].flags, 292);
        if (c.hata) {
            ASSERT_EQ(m_dialogs.messages.size(), 2u);
            EXPECT_EQ(m_dialogs.messages[1].title, t(c.hata));
            EXPECT_EQ(m_dialogs.messages[1].flags, 16);
        } else {
            EXPECT_EQ(m_dialogs.messages.size(), 1u);
        }
        EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), c.kalan);
        EXPECT_EQ(m_form->QryStokDurumu().recordCount(), c.kalan);
    }
    EXPECT_EQ(count(QStringLiteral("KISI_HAREKET")), 1);
}

TEST_P(StokTest, ALineThatBookedAnAccountMovementGoesOnlyWithIt)
{
    open(TfrmStokIslemRapor::KayitModu());
    chooseProduct(QStringLiteral("Ekmek"));
    m_picker->picks.push_back(2);
    m_form->SBStokKisiBulClick();
    m_form->edStokMiktar()->setText(QStringLiteral("4"));
    m_dialogs.messageAnswers.push_back(pui::IdYes);  // a debit on the account
    ASSERT_TRUE(pui::guarded([&] { m_form->btnStokKaydetClick(); }));
    ASSERT_EQ(count(QStringLiteral("URUN_HAREKET")), 1);
    ASSERT_EQ(count(QStringLiteral("KISI_HAREKET")), 1);

    // The stock screen refuses to delete the line alone ...
    ASSERT_TRUE(m_form->QryStokDurumu().locate(QStringLiteral("ISLEM_NO"), 1));
    m_dialogs.messages.clear();
    m_dialogs.messageAnswers.push_back(pui::IdYes);
    m_form->SeciliKaydiSilClick();
    ASSERT_EQ(m_dialogs.messages.size(), 2u);
    EXPECT_EQ(m_dialogs.messages[1].title, t(u"Hata Cari Hesap Hareketi Var"));
    EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), 1);
    EXPECT_EQ(count(QStringLiteral("KISI_HAREKET")), 1);

    // ... and deleting the account movement takes the line with it: no orphan either way.
    const int hareket = conn().scalar(QStringLiteral("SELECT ISLEM_NO FROM KISI_HAREKET")).toInt();
    // CariHareketSil removes the movement and the line that points at it together.
    CariHareketSil(m_ana->SqlTemp(), hareket);
    EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), 0);
    EXPECT_EQ(count(QStringLiteral("KISI_HAREKET")), 0);
}

TEST_P(StokTest, EscapeClearsTheTypedQuantityAndEveryWayOutWithOneAsksFirst)
{
    // Escape with a typed quantity clears it back to 0 and the amount text to zero, without
    // closing.
    open(TfrmStokIslemRapor::KayitModu());
    QApplication::setActiveWindow(m_form.get());
    chooseProduct(QStringLiteral("Ekmek"));
    typeQuantity(QStringLiteral("7"));
    QLineEdit *miktar = m_form->edStokMiktar();
    m_dialogs.messages.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(miktar->text(), QStringLiteral("0"));
    EXPECT_EQ(labelText("STxtTutari"), StokSifirTutarMetni());

    // Typed after Escape without clearing, the 7 follows the 0, so the box reads 07, which counts
    // as unsaved input.
    QTest::keyClicks(miktar, QStringLiteral("7"));
    m_dialogs.messageAnswers.push_back(pui::IdNo);
    // With a quantity typed, close asks first; No keeps the window and close returns false.
    EXPECT_FALSE(m_form->close());
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, t(u"Kaydedilmemiş Bilgi"));
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(miktar->text(), QStringLiteral("07"));
    // The dialog's other ways out ask the same.
    m_dialogs.messageAnswers.push_back(pui::IdNo);
    // reject and done ask the same question, so three are asked in all, and No to each keeps the
    // entry.
    m_form->reject();
    m_dialogs.messageAnswers.push_back(pui::IdNo);
    m_form->done(QDialog::Accepted);
    EXPECT_EQ(m_dialogs.messages.size(), 3u);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(miktar->text(), QStringLiteral("07"));
    // Yes lets reject close the window; nothing was saved.
    m_dialogs.messageAnswers.push_back(pui::IdYes);
    m_form->reject();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), 0);
}

TEST_P(StokTest, RemainingStockOfTheProduct)
{
    // Un lines: 100 in, then 30 and 25 out this year, and 500 in the year before.
    addLine(1, QDate(yil(), 1, 10), 3, 100, 12, QStringLiteral("Girdi"));
    addLine(2, QDate(yil(), 2, 10), 3, 30, 12, QStringLiteral("Cikti"));
    addLine(3, QDate(yil(), 3, 10), 3, 25, 12, QStringLiteral("Cikti"));
    addLine(4, QDate(yil() - 1, 3, 10), 3, 500, 12, QStringLiteral("Girdi"));
    // Entry mode counts the whole working year whatever the start date: in 100, out 55, left 45,
    // with the previous year's 500 left out. Report mode counts only the date range: the 30 out in
    // February. The remaining amount can therefore go negative, -30.
    const struct Case
    {
        const char *name;
        QString mod;
        QDate bas, bit;
        const char16_t *metin;
    } cases[] = {
        {"entry: the working year", TfrmStokIslemRapor::KayitModu(), QDate(yil(), 2, 1), QDate(),
         u"Un  Ürününden Toplam Giriş Miktarı =  100 KİLO  Çıkış Miktarı =  55 KİLO  Kalan Miktar =  45 KİLO"},
        {"reports: the range", TfrmStokIslemRapor::RaporModu(), QDate(yil(), 2, 1), QDate(yil(), 2, 28),
         u"Un  Ürününden Toplam Giriş Miktarı =  0 KİLO  Çıkış Miktarı =  30 KİLO  Kalan Miktar =  -30 KİLO"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.mod);
        m_form->setStokTuru(stGirdi);
        m_form->dtpStokBasTar()->setDate(c.bas);
        if (c.bit.isValid())
            m_form->dtpStokBitTar()->setDate(c.bit);
        chooseProduct(QStringLiteral("Un"));
        m_dialogs.messages.clear();
        m_form->btnKalanStokClick();
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, t(u"Ürün Giriş-Çıkış Miktarları"));
        EXPECT_EQ(m_dialogs.messages[0].text, t(c.metin));
        EXPECT_EQ(m_dialogs.messages[0].flags, 64);
    }
}

TEST_P(StokTest, PrintedStockListCarriesTheRowsAndTotals)
{
    addLine(1, QDate(yil(), 1, 10), 1, 10, 1.5, QStringLiteral("Cikti"), 2);
    addLine(2, QDate(yil(), 1, 12), 2, 1000, 0.5, QStringLiteral("Cikti"));
    // Printing runs the report into the printer's page store without a device, and the pages are
    // read back as metafiles.
    open(TfrmStokIslemRapor::RaporModu());
    m_form->btnListeYazdirClick();
    const std::shared_ptr<TBRPrinter> printer = m_raporlar->RepStokRaporu().SharedPrinter();
    ASSERT_TRUE(printer);
    ASSERT_EQ(printer->PageCount(), 1);
    const QStringList texts = pageTexts(*printer);
    const QString profil = m_ana->Profil().FirmaAdi;
    for (const QString &beklenen :
         {profil, m_ana->Profil().Ilce + QStringLiteral(" - ") + m_ana->Profil().Il,
          t(u"ÜRÜN BAZINDA STOK HAREKET LİSTESİ  (TÜMÜ )"), QStringLiteral("S.No"), t(u"Ürün Adı"),
          QStringLiteral("Har.Türü"), QStringLiteral("Simit"), QStringLiteral("Ekmek"),
          QStringLiteral("12.01.%1").arg(yil()), QStringLiteral("1000"), QStringLiteral("500,00"),
          QStringLiteral("1.010"), QStringLiteral("515,00"), t(u"Listelenen Ürün Sayısı : ")}) {
        EXPECT_TRUE(texts.contains(beklenen)) << beklenen.toStdString() << "\n" << texts.join(u'|').toStdString();
    }
    // The running count numbers the rows; the grid is attached again afterwards.
    EXPECT_TRUE(texts.contains(QStringLiteral("1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2")));
    // The query's controls are enabled again after printing, so the grid follows it as before.
    EXPECT_FALSE(m_form->QryStokDurumu().controlsDisabled());
}

TEST_P(StokTest, PrintedColumnsKeepApart)
{
    // Long names and wide numbers in every column.
    conn().execute(QStringLiteral("UPDATE URUN SET URUN_ADI = 'Simit Susamlı Büyük Boy' WHERE URUN_KODU = 2"));
    // Twelve lines, Simit for odd i and Ekmek for even, quantities 100001 to 100012 at 1234,56,
    // each with an account.
    for (int i = 1; i <= 12; ++i)
        addLine(i, QDate(yil(), 1, i), 1 + i % 2, 100000 + i, 1234.56, QStringLiteral("Cikti"), 2);
    open(TfrmStokIslemRapor::RaporModu());
    m_form->btnListeYazdirClick();
    const std::shared_ptr<TBRPrinter> printer = m_raporlar->RepStokRaporu().SharedPrinter();
    ASSERT_TRUE(printer);
    QMap<int, QList<YerlesikMetin>> lines;
    // Texts are grouped by their y into printed lines.
    for (const YerlesikMetin &m : placedTexts(*printer, 1))
        lines[m.y].append(m);
    int checked = 0;
    for (QList<YerlesikMetin> &line : lines) {
        // Each line is sorted by left edge, and every pair of neighbours is compared.
        std::sort(line.begin(), line.end(), [](const auto &a, const auto &b) { return a.left < b.left; });
        for (int i = 1; i < line.size(); ++i) {
            // The gap must be at least half the left text's average character width: 10 characters
            // spanning 400 units need 20. std::max keeps the divisor at least 1.
            const YerlesikMetin &a = line.at(i - 1);
            const YerlesikMetin &b = line.at(i);
            // At least the width of a space between neighbours, which a reader sees as a gap.
            EXPECT_GE(b.left - a.right, (a.right - a.left) / std::max<qsizetype>(a.text.size(), 1) / 2)
                << a.text.toStdString() << " | " << b.text.toStdString() << " " << a.left << "-" << a.right << " "
                << b.left << "-" << b.right;
            ++checked;
        }
    }
    // More than 96 pairs were compared, so the rows were checked and not only the headers.
    EXPECT_GT(checked, 12 * 8);
}

// Both stock lists with the longest values their columns hold: a 40-character product name,
// a 50-character title with 20-character names, the largest price, quantity and amount (and
// their sums). On the stored page every value prints whole and no text is smaller than 6 points.
TEST_P(StokTest, PrintedListsHoldTheLongestValuesWholeAndNoSmallerThanSixPoints)
{
    const QString urun = t(u"MÜŞTERİYE ÖZEL ÇİFTE KAVRULMUŞ GÜMÜŞHANE");
    const QString unvan = t(u"MÜMTAZOĞULLARI MÜHENDİSLİK GIDA MAMÜLLERİ ÖMÜR AŞ.");
    const QString adi = t(u"ABDÜLKERİMŞEHMUZZADE");
    const QString soyadi = t(u"GÜMÜŞHANELİOĞULLARIM");
    // The lengths are the column limits; checking them makes sure the test really uses the longest
    // values.
    ASSERT_EQ(urun.size(), 40);
    ASSERT_EQ(unvan.size(), 50);
    conn().execute(QStringLiteral("INSERT INTO URUN (URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,KDV_ORANI,TURU) "
                                  "VALUES (5,:A,:B,99999.99,20,'Cikti')"),
                   {urun, t(u"DÜZİNE")});
    conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO,TIPI,ADI,SOYADI,UNVANI) "
                                  "VALUES (4,'Alıcı, Müşteri, Bayi',:ADI,:SOYADI,:UNVANI)"),
                   {adi, soyadi, unvan});
    // 99.999,99 x 99.999 each.
    addLine(1, QDate(yil(), 1, 10), 5, 99999, 99999.99, QStringLiteral("Cikti"), 4);
    addLine(2, QDate(yil(), 1, 11), 5, 99999, 99999.99, QStringLiteral("Cikti"), 4);
    open(TfrmStokIslemRapor::RaporModu());

    // Each list must fit on one page, and every given value must print whole at 6 points or more.
    const auto check = [](TBRPrinter &printer, const QStringList &values) {
        ASSERT_EQ(printer.PageCount(), 1);
        ctltest::expectWholeAndNoSmallerThan(*printer.GetPage(1), values, 6.0);
    };
    const QString tutar = QStringLiteral("9.999.899.000,01");
    const QString toplam = QStringLiteral("19.999.798.000,02");
    {
        SCOPED_TRACE("stock list");
        m_form->btnListeYazdirClick();
        const std::shared_ptr<TBRPrinter> printer = m_raporlar->RepStokRaporu().SharedPrinter();
        ASSERT_TRUE(printer);
        check(*printer, {urun, t(u"DÜZİNE"), QStringLiteral("99.999,99"), QStringLiteral("99999"), tutar,
                         QStringLiteral("199.998"), toplam});
    }
    {
        SCOPED_TRACE("receivers of the product");
        // The receivers list is for the product of the current row, here product 5.
        ASSERT_TRUE(m_form->QryStokDurumu().locate(QStringLiteral("ISLEM_NO"), 1));
        m_form->UrunVerildigiKisilerClick();
        const std::shared_ptr<TBRPrinter> printer = m_raporlar->RepUrunVerKisiler().SharedPrinter();
        ASSERT_TRUE(printer);
        check(*printer, {unvan + QStringLiteral(" - ") + adi + u' ' + soyadi, urun, t(u"DÜZİNE"),
                         QStringLiteral("99.999,99"), QStringLiteral("99999"), tutar, toplam});
    }
}

TEST_P(StokTest, ReceiversOfAProduct)
{
    addLine(1, QDate(yil(), 1, 10), 1, 10, 1.5, QStringLiteral("Cikti"), 2);
    addLine(2, QDate(yil(), 1, 12), 1, 20, 1.5, QStringLiteral("Cikti"), 3);
    addLine(3, QDate(yil(), 1, 13), 1, 5, 1.5, QStringLiteral("Cikti"));  // no account: not listed
    addLine(4, QDate(yil(), 1, 14), 2, 7, 0.5, QStringLiteral("Cikti"), 2);  // another product
    open(TfrmStokIslemRapor::RaporModu());
    // The current row's product, Ekmek, decides which list is printed.
    ASSERT_TRUE(m_form->QryStokDurumu().locate(QStringLiteral("ISLEM_NO"), 1));
    m_form->UrunVerildigiKisilerClick();

    Query &q = m_raporlar->QryUrunVerKisiler();
    QStringList adlar;
    for (q.first(); !q.eof(); q.next())
        adlar << q.fieldByName(QStringLiteral("ADSOYAD")).asString();
    // Each receiver reads as title - name surname. Totals are 10 + 20 = 30 units and 15 + 30 =
    // 45,00.
    EXPECT_EQ(adlar, QStringList({t(u"Kaya Büfe - Veli Kaya"), t(u"Yılmaz Market - Ali Yılmaz")}));

    const std::shared_ptr<TBRPrinter> printer = m_raporlar->RepUrunVerKisiler().SharedPrinter();
    ASSERT_TRUE(printer);
    const QStringList texts = pageTexts(*printer);
    for (const QString &beklenen :
         {t(u"Ekmek VERİLEN CARİ HESABLAR LİSTESİ"), t(u"Kaya Büfe - Veli Kaya"), t(u"Yılmaz Market - Ali Yılmaz"),
          t(u"Listelenen Kişi Sayısı : "), QStringLiteral("30"), QStringLiteral("45,00")}) {
        EXPECT_TRUE(texts.contains(beklenen)) << beklenen.toStdString() << "\n" << texts.join(u'|').toStdString();
    }
}

TEST_P(StokTest, LayoutsHoldEveryControlTheScreenFills)
{
    const struct Case
    {
        TBRDefinition &tanim;
        QStringList adlar;
    } cases[] = {
        {m_raporlar->StokRaporuTanimi(),
         {QStringLiteral("Antet_07_01"), QStringLiteral("Antet_07_02"), QStringLiteral("Antet_07_03"),
          QStringLiteral("BRLabStokBaslik")}},
        {m_raporlar->UrunVerKisilerTanimi(),
         {QStringLiteral("Antet_12_01"), QStringLiteral("Antet_12_02"), QStringLiteral("Antet_12_03"),
          QStringLiteral("BRLUrunVerKisiBaslik")}},
    };
    // Each layout must hold the header labels and title the screen fills by name, have no handler
    // names and carry the program's report title.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tanim.Name().toStdString());
        const QStringList names = c.tanim.ComponentNames();
        for (const QString &ad : c.adlar)
            EXPECT_TRUE(names.contains(ad)) << ad.toStdString();
        EXPECT_TRUE(c.tanim.HandlerNames().isEmpty());
        EXPECT_EQ(c.tanim.Report().ReportTitle(), t(u"K.U.V. Fırın Programı"));
    }
}

TEST_P(StokTest, MenuCommandsOpenTheScreenInTheirMode)
{
    // Each menu command opens the screen in its own mode and with its own background colour.
    const struct Case
    {
        const char16_t *komut;
        QString mod;
        unsigned renk;  // 0x00BBGGRR
    } cases[] = {
        {u"Stok Giriş-Çıkış İşlemleri", TfrmStokIslemRapor::KayitModu(), 16112877},
        {u"Stok İşlem Raporları", TfrmStokIslemRapor::RaporModu(), 16766378},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mod.toStdString());
        QAction *command = m_ana->Komut(t(c.komut));
        ASSERT_NE(command, nullptr);
        QString mod;
        QColor renk;
        // The timer fires inside the modal loop that trigger starts. It reads the visible screen's
        // mode and colour and rejects it, which lets trigger return. Nothing was typed, so
        // rejecting asks nothing.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *screen = qobject_cast<TfrmStokIslemRapor *>(w); screen && screen->isVisible()) {
                    mod = screen->Mod();
                    renk = screen->palette().color(QPalette::Window);
                    screen->reject();
                }
            }
        });
        command->trigger();
        EXPECT_EQ(mod, c.mod);
        // The colour is stored as 0x00BBGGRR: red in the low byte, green next, blue above.
        EXPECT_EQ(renk, QColor(c.renk & 0xFF, (c.renk >> 8) & 0xFF, (c.renk >> 16) & 0xFF));
    }
}

KORVADEN_BOTH_DATABASES(StokTest);

// A stock line saved or deleted while the server connection drops during the COMMIT: what
// the program says is what the table holds, and nothing is sent a second time by itself.
TEST_P(StokTest, ASaveOrDeleteWhoseCommitLosesTheServerTellsTheTruth)
{
    // The proxy cuts a network link to the server, which an SQLite file does not have.
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    using Drop = testdb::DroppingProxy::Drop;
    // The proxy forwards to the test server's port. The program's connection is reopened through
    // it so every statement passes the proxy.
    testdb::DroppingProxy proxy(m_db->params().port);
    m_ana->ConnKorvadenMdb().open(proxy.through(m_db->params()));
    TStokGirdisi girdi;
    girdi.tarih = QDate(yil(), 3, 1);
    girdi.urunKodu = 1;
    girdi.miktar = 5;
    const auto lines = [&] { return count(QStringLiteral("URUN_HAREKET")); };

    // The link drops before the COMMIT reaches the server. The save throws with a message saying
    // it was not saved, and the table has no line.
    proxy.arm("COMMIT", Drop::BeforeServer);
    try {
        StokHareketiKaydet(m_ana->SqlTemp(), girdi);
        FAIL() << "a save that never reached the server was taken as done";
    } catch (const platform::db::DbError &e) {
        EXPECT_TRUE(e.message().contains(u"kaydedilmedi")) << e.what();
    }
    EXPECT_EQ(lines(), 0);

    // The link drops after the server answered the COMMIT. The save still returns a line number,
    // and the line is stored.
    proxy.arm("COMMIT", Drop::AfterAnswer);
    const int islemNo = StokHareketiKaydet(m_ana->SqlTemp(), girdi);
    EXPECT_EQ(lines(), 1);
    // This counts both saves: the first INSERT was sent before its COMMIT was lost, and the second
    // by this save.
    EXPECT_EQ(proxy.sent("INSERT INTO URUN_HAREKET"), 2);   // one per save, none again

    // The same holds for a delete. A COMMIT lost before the server keeps the line, and the message
    // says it was not deleted. A lost answer still reports Silindi, and the line is gone.
    proxy.arm("COMMIT", Drop::BeforeServer);
    try {
        StokSatiriSil(m_ana->SqlTemp(), islemNo);
        FAIL() << "a delete that never reached the server was taken as done";
    } catch (const platform::db::DbError &e) {
        EXPECT_TRUE(e.message().contains(u"silinmedi")) << e.what();
    }
    EXPECT_EQ(lines(), 1);

    proxy.arm("COMMIT", Drop::AfterAnswer);
    EXPECT_EQ(StokSatiriSil(m_ana->SqlTemp(), islemNo), TStokSilmeSonucu::Silindi);
    EXPECT_EQ(lines(), 0);

    // The server unreachable after the loss: the outcome is said to be unknown.
    proxy.arm("COMMIT", Drop::AfterAnswer);
    // With new connections refused the outcome cannot be checked, so the save throws
    // OutcomeUnknown. The server did commit, so the table holds the line.
    proxy.setRefusing(true);
    EXPECT_THROW(StokHareketiKaydet(m_ana->SqlTemp(), girdi), platform::db::OutcomeUnknown);
    proxy.setRefusing(false);
    EXPECT_EQ(lines(), 1);
}

// A stock line whose COMMIT lost the server, which then stays out of reach: the clerk is told
// the outcome is unknown and the entry stays. Once the server is back, the next Kaydet looks
// for the line before anything is sent again: stored, it is not written a second time; not
// stored, the clerk is told so and the Kaydet after stores it once. A Kaydet while the server
// is still out of reach sends nothing; an account movement booked with the line is stored
// with it, once.
TEST_P(StokTest, ASaveWhoseOutcomeIsUnknownIsLookedForBeforeItIsSentAgain)
{
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    using Drop = testdb::DroppingProxy::Drop;
    testdb::DroppingProxy proxy(m_db->params().port);
    m_ana->ConnKorvadenMdb().open(proxy.through(m_db->params()));
    const QByteArray insert = "INSERT INTO URUN_HAREKET";
    const auto lines = [&] { return count(QStringLiteral("URUN_HAREKET")); };

    // The first case loses the answer after the server committed and books a debit on account 2.
    // The second loses the COMMIT before the server, with no account.
    const struct Case
    {
        const char *name;
        Drop drop;
        bool stored;
        int pick;  // the account debited with the line; 0: none
    } cases[] = {
        {"lost after the server committed, with a debit", Drop::AfterAnswer, true, 2},
        {"lost before the server got the COMMIT", Drop::BeforeServer, false, 0},
    };
    int stored = 0;
    int movements = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(TfrmStokIslemRapor::KayitModu());
        QApplication::setActiveWindow(m_form.get());
        chooseProduct(QStringLiteral("Ekmek"));
        typeQuantity(QStringLiteral("5"));
        QLineEdit *miktar = m_form->edStokMiktar();
        if (c.pick) {
            m_picker->picks.push_back(c.pick);
            QTest::mouseClick(m_form->Dugme(QStringLiteral("SBStokKisiBul")), Qt::LeftButton);
            // Yes is queued once, because only the first click asks the account question.
            m_dialogs.messageAnswers.push_back(pui::IdYes);
        }
        const int sentBefore = proxy.sent(insert);

        proxy.arm("COMMIT", c.drop);
        // The COMMIT is dropped and reconnecting is refused, so the first click cannot learn the
        // outcome.
        proxy.setRefusing(true);
        m_dialogs.messages.clear();
        QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
        EXPECT_TRUE(proxy.fired());
        ASSERT_EQ(m_dialogs.messages.size(), c.pick ? 2u : 1u);  // the account question first
        EXPECT_EQ(m_dialogs.messages.back().title, BelirsizKayitBasligi());
        EXPECT_EQ(m_dialogs.messages.back().text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
        EXPECT_TRUE(m_form->btnStokKaydet()->isEnabled());
        EXPECT_EQ(miktar->text(), QStringLiteral("5"));

        m_dialogs.messages.clear();
        // A second click while the server is away looks, cannot reach it and shows the unknown
        // outcome again. It sends no INSERT.
        QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
        EXPECT_EQ(proxy.sent(insert) - sentBefore, 1);

        proxy.setRefusing(false);
        m_dialogs.messages.clear();
        // With the server back, the click looks first and reports Kaydedildi or Kaydedilmedi,
        // still without sending. When the line was stored with a debit, the account notice
        // follows.
        QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
        ASSERT_EQ(m_dialogs.messages.size(), c.pick ? 2u : 1u);  // then the account notice
        EXPECT_EQ(m_dialogs.messages[0].title, BelirsizKayitBasligi());
        EXPECT_EQ(m_dialogs.messages[0].text,
                  BelirsizKayitMetni(c.stored ? TKayitSonu::Kaydedildi : TKayitSonu::Kaydedilmedi));
        EXPECT_EQ(proxy.sent(insert) - sentBefore, 1);
        if (!c.stored) {
            EXPECT_EQ(lines(), stored);
            EXPECT_TRUE(m_form->btnStokKaydet()->isEnabled());
            EXPECT_EQ(miktar->text(), QStringLiteral("5"));
            m_dialogs.messages.clear();
            // Not stored: the entry stays, and the next click writes it with no message, the
            // second INSERT of this case.
            QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
            EXPECT_TRUE(m_dialogs.messages.empty());
            EXPECT_EQ(proxy.sent(insert) - sentBefore, 2);
        }
        // Either way the line and any movement are stored once, the button is off and the list
        // shows the running count.
        ++stored;
        movements += c.pick ? 1 : 0;
        EXPECT_EQ(lines(), stored);
        EXPECT_EQ(count(QStringLiteral("KISI_HAREKET")), movements);
        EXPECT_FALSE(m_form->btnStokKaydet()->isEnabled());
        EXPECT_EQ(labelText("LabListelenen"), ListelenenMetni(stored));
    }
}

// A line whose COMMIT lost the server, which then stays out of reach: the outcome is unknown.
// Every way of letting the entry go looks for the save first (another product chosen keeps
// the save, so closing still asks). The server still away, the clerk is asked: "Hayır"
// keeps the entry and the save (its Kaydet looks again and sends nothing), "Evet" lets it
// go. The server back: a stored line is reported and listed once, nothing is sent again; one
// not stored goes without a word.
TEST_P(StokTest, LettingGoAnEntryWhoseSaveIsUnknownLooksForTheSaveFirst)
{
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    using Drop = testdb::DroppingProxy::Drop;
    testdb::DroppingProxy proxy(m_db->params().port);
    m_ana->ConnKorvadenMdb().open(proxy.through(m_db->params()));
    const QByteArray insert = "INSERT INTO URUN_HAREKET";

    // Three ways of leaving the entry, each run against every outcome in kOutcomes. asksFirst
    // means the unsaved-entry question comes before the look for the save. Escape does not close
    // the window; the close does.
    const struct Way
    {
        const char *name;
        std::function<void()> letGo;
        bool asksFirst = false;     // "Kaydedilmemiş Bilgi" comes first
        bool otherProduct = false;  // another product chosen first takes the quantity away
    } ways[] = {
        {"Escape", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"the window's close", [&] { m_form->close(); }, true},
        {"another product, then the window's close", [&] { m_form->close(); }, true, true},
    };
    using unknownsave::Server;
    const auto shown = [&](const QString &text) { return unknownsave::shown(m_dialogs, text); };

    int stored = 0;
    for (const Way &w : ways) {
        for (const unknownsave::Outcome &o : unknownsave::kOutcomes) {
            SCOPED_TRACE(std::string(w.name) + ", " + o.name);
            open(TfrmStokIslemRapor::KayitModu());
            QApplication::setActiveWindow(m_form.get());
            chooseProduct(QStringLiteral("Ekmek"));
            typeQuantity(QStringLiteral("5"));
            QLineEdit *miktar = m_form->edStokMiktar();

            const int sentBefore = proxy.sent(insert);
            proxy.arm("COMMIT", o.drop);
            proxy.setRefusing(true);
            m_dialogs.messages.clear();
            QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
            ASSERT_TRUE(proxy.fired());
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            ASSERT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
            // A COMMIT lost after the server's answer was committed, so one more line is expected
            // whatever happens next.
            if (o.drop == Drop::AfterAnswer)
                ++stored;

            if (w.otherProduct) {
                // Down in the product box moves to another product. That resets the quantity to 0
                // but keeps the unknown save pending.
                QTest::keyClick(m_form->CmBoxUrunler(), Qt::Key_Down);
                ASSERT_NE(m_form->CmBoxUrunler()->currentText(), QStringLiteral("Ekmek"));
                ASSERT_EQ(miktar->text(), QStringLiteral("0"));
            }
            // Runs the way through the shared helper with the answers queued for its questions.
            const auto letGo = [&](std::initializer_list<int> answers) {
                unknownsave::letGo(m_dialogs, w.letGo, w.asksFirst, answers);
            };
            if (o.server == Server::Away) {
                // Server away: No to the question keeps the window and what remains of the entry.
                letGo({pui::IdNo});
                ASSERT_NO_FATAL_FAILURE(unknownsave::expectQuestion(m_dialogs));
                EXPECT_TRUE(m_form->isVisible());
                EXPECT_EQ(miktar->text(), w.otherProduct ? QStringLiteral("0") : QStringLiteral("5"));
                // The save is kept: its Kaydet looks again and sends nothing.
                m_dialogs.messages.clear();
                QTest::mouseClick(m_form->btnStokKaydet(), Qt::LeftButton);
                ASSERT_EQ(m_dialogs.messages.size(), 1u);
                EXPECT_EQ(m_dialogs.messages[0].text, BelirsizKayitMetni(TKayitSonu::Bilinmiyor));
                // Yes lets the entry go. The question is counted once because the messages were
                // cleared before the Kaydet.
                letGo({pui::IdYes});
                EXPECT_EQ(shown(BelirsizKayittanVazgecmeSorusu()), 1);
                proxy.setRefusing(false);
            } else {
                // Server back before letting go: the look finds the outcome, so no question is
                // asked. A stored line is reported once, and a missing one goes silently.
                proxy.setRefusing(false);
                letGo({});
                const bool found = o.server == Server::Stored;
                EXPECT_EQ(shown(BelirsizKayitMetni(TKayitSonu::Kaydedildi)), found ? 1 : 0);
                EXPECT_EQ(m_dialogs.messages.size(), (w.asksFirst ? 1u : 0u) + (found ? 1u : 0u));
                if (found) {
                    EXPECT_EQ(m_dialogs.messages.back().title, BelirsizKayitBasligi());
                    // The count label is checked only when the product is unchanged, since the
                    // list is filtered by product.
                    if (!w.otherProduct) {
                        EXPECT_EQ(labelText("LabListelenen"), ListelenenMetni(stored));
                    }
                }
            }
            // Every round sent exactly one INSERT. The window stays only after Escape, and the
            // quantity ends at 0 either way.
            EXPECT_EQ(proxy.sent(insert) - sentBefore, 1);
            EXPECT_EQ(count(QStringLiteral("URUN_HAREKET")), stored);
            EXPECT_EQ(m_form->isVisible(), !w.asksFirst);
            EXPECT_EQ(miktar->text(), QStringLiteral("0"));
        }
    }
}
