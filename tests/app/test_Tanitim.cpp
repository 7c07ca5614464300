// The master-data screens (accounts, products, vehicles, bakeries) on both databases, and
// their menu commands in the main window.
#include "app/KisiArama.h"
#include "app/Tanitim.h"
#include "app/TanitimKontrolleri.h"
#include "app/unAracTanitim.h"
#include "app/unFirinTanitim.h"
#include "app/unKisiAraBul.h"
#include "app/unPersonelTanitimi.h"
#include "app/unUrunTanitim.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "tests/app/TanitimFixture.h"
#include "tests/platform/db/DroppingProxy.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace platform::db;
using platform::ui::DBNavigator;

namespace
{

// Builds the control name as "DBEd" plus the field name and looks it up through Kontrol.
// qobject_cast yields null when no such control exists or it is not a line edit. The menu test
// relies on that null to skip the price box on screens that have none.
QLineEdit *box(const TTanitimEkrani &screen, const char *field)
{
    return qobject_cast<QLineEdit *>(screen.Kontrol(QStringLiteral("DBEd") + QString::fromLatin1(field)));
}

// Returns every button under the kind radio group. Tests index the list by position and expect
// button i to set KisiTipleri()[i], as the checks after the clicks on buttons 4 and 0 confirm.
QList<QAbstractButton *> kindButtons(TfrmPersonelTanitimi &screen)
{
    return screen.DBRdGrpTipi()->findChildren<QAbstractButton *>();
}

} // namespace

// Parameterised fixture, instantiated once per database by the macro after the menu test. It adds
// direct database reads and a message search to the TanitimTest helpers.
class TanitimEkranTest : public TanitimTest
{
protected:
    // Runs a scalar query on the fixture's connection. Assertions therefore see what the database
    // holds, not what a screen's table has cached.
    QVariant value(const QString &sql, const QVariantList &params = {}) { return conn().scalar(sql, params); }

    // Searches every recorded message rather than only the last one, so the check holds whatever
    // other dialogs the same action recorded.
    bool anyMessageTitled(const QString &title) const
    {
        for (const auto &m : m_dialogs.messages)
            if (m.title == title)
                return true;
        return false;
    }
};

// Opening the account and bakery screens seeds each empty table with one own row. A second opening
// must not add another.
TEST_P(TanitimEkranTest, EmptyTablesGainTheOwnRowsOnce)
{
    // Two rounds: the first creates the rows and the second proves that opening again keeps the
    // count at 1.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            TfrmPersonelTanitimi screen(*m_ana, nullptr);
            screen.show();
            EXPECT_EQ(screen.windowTitle(), QStringLiteral("Cari Hesap veya Personel Tanıtımı"));
            // The own row must already be visible in the screen's table by the time show()
            // returns.
            EXPECT_EQ(screen.tblKisiTanitim().recordCount(), 1);
        }
        {
            TfrmFirinTanitim screen(*m_ana);
            screen.show();
            EXPECT_EQ(screen.tblFirinTanitim().recordCount(), 1);
        }
        EXPECT_EQ(count(QStringLiteral("KISI")), 1);
        EXPECT_EQ(count(QStringLiteral("FIRIN")), 1);
    }
    // After both rounds each table holds exactly one row, so fieldByName on the freshly opened
    // query reads that seeded row.
    Query q(conn());
    q.setSql(QStringLiteral("SELECT * FROM KISI"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("KISI_NO")).asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("TIPI")).asString(), QStringLiteral("Kendisi"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ADI")).asString(), text(u"KENDİ FIRINIMIZ"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("SOYADI")).asString(), QStringLiteral("100-KASA HESABI"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("UNVANI")).asString(), firma());
    // The identity number and the tax number are both expected to carry the profile's VergiNo.
    EXPECT_EQ(q.fieldByName(QStringLiteral("TC_KIMLIK_NO")).asString(), m_ana->Profil().VergiNo);
    EXPECT_EQ(q.fieldByName(QStringLiteral("VERGI_NO")).asString(), m_ana->Profil().VergiNo);
    EXPECT_EQ(q.fieldByName(QStringLiteral("VERGI_DAIRESI")).asString(), m_ana->Profil().VergiDairesi);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ADRESI")).asString(), text(u"FIRIN SOKAK NO:1 KADIKÖY-İSTANBUL"));
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM FIRIN"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("FIRIN_NO")).asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("FIRIN_ADI")).asString(), firma());
    EXPECT_EQ(q.fieldByName(QStringLiteral("YETKILI")).asString(), text(u"YETKİLİ KİŞİ"));
    EXPECT_EQ(
        q.fieldByName(QStringLiteral("ADRESI")).asString(), text(u"FIRIN SOKAK NO:1  KADIKÖY - İSTANBUL"));
}

// Walks five accounts through the navigator's delete. Own rows are refused silently, rows with
// movements are refused with a warning, and only the free account goes.
TEST_P(TanitimEkranTest, AccountsThatCannotBeDeleted)
{
    TfrmPersonelTanitimi screen(*m_ana, nullptr);
    // Showing the screen seeds key 1 as the cash till, so addAccount starts at key 2.
    screen.show(); // creates the cash till
    // Key 2 has the cash kind and the firm title, making it a second own row.
    addAccount(2, text(u"Şube"), text(u"Kendi"), KasaTipi(), firma());
    addAccount(3, text(u"Hesap"), text(u"Hareketli"));
    addAccount(4, text(u"Ürün"), text(u"Alan"));
    addAccount(5, text(u"Serbest"), text(u"Kişi"));
    // Key 3 gets an account movement and key 4 a product movement (just below). Both are meant to
    // block deletion.
    conn().execute(
        QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, KISI_NO, TURU, TUTAR) VALUES (1, 3, :T, 10)"),
        { text(u"Borç") });
    conn().execute(
        QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, URUN_KODU) VALUES (1, 4, 1)"));
    // Refresh makes the screen's table see the rows that were inserted straight through the
    // connection.
    screen.Navigator()->click(DBNavigator::Refresh);

    // refusedWithMessage separates a refusal that shows the KisiSilinemez warning from one that
    // shows nothing.
    struct Case {
        const char *name;
        int key;
        bool deleted;
        bool refusedWithMessage;
    };
    const Case cases[] = {
        { "cash till", 1, false, false },
        { "titled with the firm title", 2, false, false },
        { "account movements", 3, false, true },
        { "product movements", 4, false, true },
        { "free account", 5, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT stops the case if the key is missing, so Delete never runs on whatever row
        // happens to be current.
        ASSERT_TRUE(screen.tblKisiTanitim().locate(QStringLiteral("KISI_NO"), c.key));
        // Cleared so that the message search below sees only this delete's dialogs.
        m_dialogs.messages.clear();
        screen.DBNaviKisiTanitim()->click(DBNavigator::Delete);
        // Presence is checked in the database, independent of the screen's cached rows.
        const bool present
            = value(QStringLiteral("SELECT COUNT(*) FROM KISI WHERE KISI_NO = :K"), { c.key }).toInt() == 1;
        EXPECT_EQ(present, !c.deleted);
        EXPECT_EQ(anyMessageTitled(KisiSilinemezBasligi()), c.refusedWithMessage);
        if (c.refusedWithMessage) {
            EXPECT_EQ(m_dialogs.lastMessage().text, KisiSilinemezMetni());
            EXPECT_EQ(m_dialogs.lastMessage().flags, 48);
        }
        // A refused delete must leave the cursor on the same row.
        if (!c.deleted) {
            EXPECT_EQ(screen.tblKisiTanitim().fieldByName(QStringLiteral("KISI_NO")).asInteger(), c.key);
        }
    }
    // Of the five rows only key 5 is removed, leaving 4.
    EXPECT_EQ(screen.tblKisiTanitim().recordCount(), 4);
}

// Calls the two delete decisions directly with a default TProfil, so no row matches the profile's
// data.
TEST_P(TanitimEkranTest, WithoutAFirmTitleUntitledRowsStayDeletable)
{
    // Key 1 has the cash kind but a null title. It is still judged an own row, so the kind alone
    // is enough here.
    addAccount(1, text(u"Kasa"), text(u"Hesabı"), KasaTipi(), QVariant());
    // Key 5 has neither kind nor title and must come out Silinebilir.
    addAccount(5, text(u"Adsız"), text(u"Hesap"), QVariant(), QVariant());
    conn().execute(QStringLiteral("INSERT INTO FIRIN (FIRIN_NO) VALUES (1), (2)"));
    const TProfil bos; // a profile code that no row has
    // Only the account decision takes a scratch query. Both decisions judge the table's current
    // record, so last() changes the row under test.
    Query sqlTemp(conn());
    Table kisi(conn());
    kisi.setTableName(QStringLiteral("KISI"));
    kisi.open();
    EXPECT_EQ(KisiSilmeKarari(sqlTemp, kisi, bos), TSilmeKarari::KendiSatiri);
    kisi.last();
    EXPECT_EQ(KisiSilmeKarari(sqlTemp, kisi, bos), TSilmeKarari::Silinebilir);
    Table firin(conn());
    firin.setTableName(QStringLiteral("FIRIN"));
    firin.open();
    EXPECT_EQ(FirinSilmeKarari(firin, bos), TSilmeKarari::KendiSatiri);
    firin.last();
    EXPECT_EQ(FirinSilmeKarari(firin, bos), TSilmeKarari::Silinebilir);
}

// Covers key assignment on insert, the editable/read-only switch, the kind-to-title fill, the
// input filters and the date check.
TEST_P(TanitimEkranTest, NewAccountTakesTheNextKeyAndTheKindFillsAnEmptyTitle)
{
    TfrmPersonelTanitimi screen(*m_ana, nullptr);
    screen.show();
    // With the own row (1) and this one (7) present, the next key must be max + 1 = 8.
    addAccount(7, text(u"Eski"), text(u"Hesap"));
    screen.Navigator()->click(DBNavigator::Refresh);
    Table &tbl = screen.tblKisiTanitim();

    // Browsing: every box is read-only and the kind cannot be chosen.
    EXPECT_TRUE(box(screen, "ADI")->isReadOnly());
    // In browse mode the kind buttons are disabled along with the read-only boxes.
    EXPECT_FALSE(kindButtons(screen)[4]->isEnabled());

    // Insert fills KISI_NO at once and makes the boxes editable.
    screen.DBNaviKisiTanitim()->click(DBNavigator::Insert);
    ASSERT_EQ(tbl.state(), DataSet::State::Insert);
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("KISI_NO")).asInteger(), 8);
    EXPECT_FALSE(box(screen, "ADI")->isReadOnly());

    // With an empty title, choosing kind 4 copies the kind text into both UNVANI and its box.
    kindButtons(screen)[4]->click();
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("TIPI")).asString(), KisiTipleri()[4]);
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("UNVANI")).asString(), KisiTipleri()[4]);
    EXPECT_EQ(box(screen, "UNVANI")->text(), KisiTipleri()[4]);
    kindButtons(screen)[0]->click(); // a title is there now: it stays
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("TIPI")).asString(), KisiTipleri()[0]);
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("UNVANI")).asString(), KisiTipleri()[4]);

    typeInto(box(screen, "ADI"), text(u"Ayşe"));
    typeInto(box(screen, "SOYADI"), text(u"Işık"));
    // Only digits survive: "12a3-4" becomes "1234", as the check further down confirms.
    typeInto(box(screen, "TC_KIMLIK_NO"), QStringLiteral("12a3-4")); // digits only
    // Digits and the comma survive: "12,5x" becomes "12,5", which is stored as 12.5 and shown as
    // "12,50" after the save.
    typeInto(box(screen, "BIRIM_UCRETI"), QStringLiteral("12,5x")); // digits and the comma
    // A date that never reads as one: leaving the box says so and shows the stored value again.
    typeInto(box(screen, "DOG_TARIHI"), QStringLiteral("31.02.1980"));
    EXPECT_TRUE(m_dialogs.messages.empty());
    // Emitting editingFinished fires the check that leaving the box runs. The box then falls back
    // to the stored value, which is empty on a new row.
    emit box(screen, "DOG_TARIHI")->editingFinished();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    // Only the bits under 0xF0 are compared, so the remaining flag bits are free.
    EXPECT_EQ(m_dialogs.lastMessage().flags & 0xF0, 16);
    EXPECT_EQ(box(screen, "DOG_TARIHI")->text(), QString());
    m_dialogs.messages.clear();
    // A valid date entered afterwards must raise no message. The streamed text shows whichever
    // message appeared, if any.
    typeInto(box(screen, "DOG_TARIHI"), QStringLiteral("01.02.1980"));
    EXPECT_EQ(box(screen, "TC_KIMLIK_NO")->text(), QStringLiteral("1234"));
    EXPECT_TRUE(m_dialogs.messages.empty())
        << m_dialogs.lastMessage().text.toStdString(); // half-typed values
    // Post returns the table to browse mode and makes the boxes read-only again.
    screen.DBNaviKisiTanitim()->click(DBNavigator::Post);
    EXPECT_EQ(tbl.state(), DataSet::State::Browse);
    EXPECT_TRUE(box(screen, "ADI")->isReadOnly());

    Query q(conn());
    q.setSql(QStringLiteral("SELECT * FROM KISI WHERE KISI_NO = 8"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ADI")).asString(), text(u"Ayşe"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("SOYADI")).asString(), text(u"Işık"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("TIPI")).asString(), KisiTipleri()[0]);
    EXPECT_EQ(q.fieldByName(QStringLiteral("TC_KIMLIK_NO")).asString(), QStringLiteral("1234"));
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("BIRIM_UCRETI")).asFloat(), 12.5);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DOG_TARIHI")).asDate(), QDate(1980, 2, 1));
    // After the save the boxes redisplay the stored values in their own formats: two decimals with
    // a comma, and a dd.MM.yyyy date.
    EXPECT_EQ(box(screen, "BIRIM_UCRETI")->text(), QStringLiteral("12,50"));
    EXPECT_EQ(box(screen, "DOG_TARIHI")->text(), QStringLiteral("01.02.1980"));

    // Editing a row with an empty title fills it too; a browse-mode change does nothing.
    conn().execute(QStringLiteral("UPDATE KISI SET UNVANI = NULL WHERE KISI_NO = 7"));
    screen.Navigator()->click(DBNavigator::Refresh);
    ASSERT_TRUE(tbl.locate(QStringLiteral("KISI_NO"), 7));
    // In browse mode UnvanBossaDoldur returns false and leaves the null title untouched.
    EXPECT_FALSE(UnvanBossaDoldur(tbl, KisiTipleri()[6]));
    screen.DBNaviKisiTanitim()->click(DBNavigator::Edit);
    kindButtons(screen)[6]->click();
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("UNVANI")).asString(), KisiTipleri()[6]);
    // Cancel discards the filled title, so the fill lived only in the edit buffer.
    screen.DBNaviKisiTanitim()->click(DBNavigator::Cancel);
    EXPECT_TRUE(tbl.fieldByName(QStringLiteral("UNVANI")).isNull());
}

// A failed Post must report the error and keep the insert with its typed text. The retried Post
// must pick a fresh key.
TEST_P(TanitimEkranTest, AFailedSaveShowsTheErrorAndKeepsWhatWasTyped)
{
    TfrmAracTanitim screen(*m_ana);
    screen.show();
    screen.AracDBNav()->click(DBNavigator::Insert);
    // The empty ARABA table gives key 1, and the focus lands on the plate box.
    EXPECT_EQ(screen.tblAracTanitim().fieldByName(QStringLiteral("ARAC_NO")).asInteger(), 1);
    EXPECT_EQ(screen.focusWidget(), box(screen, "PLAKA_NO"));
    typeInto(box(screen, "PLAKA_NO"), QStringLiteral("34 ABC 12"));
    // The database refuses the save (its table is away for a moment).
    conn().execute(QStringLiteral("ALTER TABLE ARABA RENAME TO ARABA_YEDEK"));
    screen.AracDBNav()->click(DBNavigator::Post);
    conn().execute(QStringLiteral("ALTER TABLE ARABA_YEDEK RENAME TO ARABA"));
    ASSERT_FALSE(m_dialogs.messages.empty());
    EXPECT_EQ(m_dialogs.lastMessage().flags & 0xF0, 16);
    // The insert survives the failure: the state is unchanged, the text is kept and the box stays
    // editable.
    EXPECT_EQ(screen.tblAracTanitim().state(), DataSet::State::Insert);
    EXPECT_EQ(box(screen, "PLAKA_NO")->text(), QStringLiteral("34 ABC 12"));
    EXPECT_FALSE(box(screen, "PLAKA_NO")->isReadOnly());
    // Another workstation took the key shown meanwhile: the save takes the next one.
    conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (1, '06 X 1')"));
    m_dialogs.messages.clear();
    screen.AracDBNav()->click(DBNavigator::Post);
    EXPECT_TRUE(m_dialogs.messages.empty());
    EXPECT_EQ(value(QStringLiteral("SELECT PLAKA_NO FROM ARABA WHERE ARAC_NO = 2")).toString(),
        QStringLiteral("34 ABC 12"));
    EXPECT_EQ(screen.tblAracTanitim().fieldByName(QStringLiteral("ARAC_NO")).asInteger(), 2);
    EXPECT_TRUE(box(screen, "PLAKA_NO")->isReadOnly());
}

// Runs each of the four master-data screens through Escape and through four ways of leaving while
// a row is being typed.
TEST_P(TanitimEkranTest, EscapeCancelsTheEditAndEveryWayOutWithOneAsksFirst)
{
    struct Case
    {
        const char *name;
        // Builds each screen as its own type behind the common TTanitimEkrani base.
        std::function<std::unique_ptr<TTanitimEkrani>(TfrmAnaForm &)> make;
        const char *table;
        const char *field;  // a box typed into
    };
    const Case cases[] = {
        {"accounts", [](TfrmAnaForm &a) { return std::make_unique<TfrmPersonelTanitimi>(a, nullptr); }, "KISI",
         "ADI"},
        {"products", [](TfrmAnaForm &a) { return std::make_unique<TfrmUrunTanitim>(a); }, "URUN", "URUN_ADI"},
        {"vehicles", [](TfrmAnaForm &a) { return std::make_unique<TfrmAracTanitim>(a); }, "ARABA", "PLAKA_NO"},
        {"bakeries", [](TfrmAnaForm &a) { return std::make_unique<TfrmFirinTanitim>(a); }, "FIRIN", "FIRIN_ADI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.table);
        std::unique_ptr<TTanitimEkrani> screen = c.make(*m_ana);
        screen->show();
        // Makes the screen the active window so that the simulated keys and clicks reach its focus
        // widget.
        QApplication::setActiveWindow(screen.get());
        const int rows = count(table);
        QLineEdit *e = box(*screen, c.field);
        // An ASSERT inside this void lambda returns only from the lambda, so the caller carries on
        // after a failed state check.
        const auto newRow = [&] {
            QTest::mouseClick(screen->Navigator()->button(DBNavigator::Insert), Qt::LeftButton);
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::keyClicks(e, QStringLiteral("Yeni"));
            ASSERT_EQ(screen->Tablo().state(), DataSet::State::Insert);
        };

        // Escape drops the row being typed; the screen stays.
        newRow();
        m_dialogs.messages.clear();
        // Escape is sent to whatever holds the focus, which is the box just clicked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(screen->isVisible());
        EXPECT_EQ(screen->Tablo().state(), DataSet::State::Browse);
        EXPECT_TRUE(e->isReadOnly());
        EXPECT_TRUE(m_dialogs.messages.empty());

        // Every way out while a row is typed asks; "No" keeps the screen and what was typed,
        // "Yes" closes it and writes nothing.
        const struct Exit
        {
            const char *name;
            std::function<void(TTanitimEkrani &)> leave;
        } exits[] = {
            {"its Çıkış button",
             [](TTanitimEkrani &s) { QTest::mouseClick(s.Kontrol(QStringLiteral("btnCikis")), Qt::LeftButton); }},
            {"the window's close", [](TTanitimEkrani &s) { s.close(); }},
            {"reject", [](TTanitimEkrani &s) { s.reject(); }},
            {"done", [](TTanitimEkrani &s) { s.done(QDialog::Accepted); }},
        };
        for (const Exit &exit : exits) {
            SCOPED_TRACE(exit.name);
            // Shown again for each exit, because the previous exit's Yes hid the screen.
            screen->show();
            QApplication::setActiveWindow(screen.get());
            newRow();
            m_dialogs.messages.clear();
            // Answers are consumed in order. No answers this first attempt and keeps the insert,
            // and the Yes queued below answers the second.
            m_dialogs.messageAnswers.push_back(platform::ui::IdNo);
            exit.leave(*screen);
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(m_dialogs.messages[0].title, text(u"Kaydedilmemiş Bilgi"));
            // The flags must equal 292 exactly, the same value the product delete question pins.
            EXPECT_EQ(m_dialogs.messages[0].flags, 292);
            EXPECT_TRUE(screen->isVisible());
            EXPECT_EQ(screen->Tablo().state(), DataSet::State::Insert);
            EXPECT_EQ(e->text(), QStringLiteral("Yeni"));
            m_dialogs.messageAnswers.push_back(platform::ui::IdYes);
            exit.leave(*screen);
            EXPECT_EQ(m_dialogs.messages.size(), 2u);
            EXPECT_FALSE(screen->isVisible());
            EXPECT_EQ(screen->Tablo().state(), DataSet::State::Browse);
            // Yes closes the screen without writing: the row count is unchanged and the table is
            // back in browse mode.
            EXPECT_EQ(count(table), rows);
        }

        // Without an edit, closing asks nothing.
        screen->show();
        m_dialogs.messages.clear();
        // With no row being typed, close() succeeds and records no dialog.
        EXPECT_TRUE(screen->close());
        EXPECT_TRUE(m_dialogs.messages.empty());
    }
}

// Keys 1 (the seeded row) and 2 (the firm's name) are refused without a dialog. Key 3 gets the
// navigator's confirmation and goes.
TEST_P(TanitimEkranTest, BakeriesThatCannotBeDeleted)
{
    TfrmFirinTanitim screen(*m_ana);
    screen.show();
    conn().execute(
        QStringLiteral("INSERT INTO FIRIN (FIRIN_NO, FIRIN_ADI) VALUES (2, :A), (3, 'Şube')"), { firma() });
    screen.FirinDBNav()->click(DBNavigator::Refresh);
    for (int key : { 1, 2, 3 }) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(screen.tblFirinTanitim().locate(QStringLiteral("FIRIN_NO"), key));
        m_dialogs.messages.clear();
        screen.FirinDBNav()->click(DBNavigator::Delete);
        // Exactly one message appears for key 3 and none for the refused keys.
        EXPECT_EQ(m_dialogs.messages.size(), key == 3 ? 1u : 0u); // only the navigator's own question
    }
    // Three rows minus key 3 leaves 2. The insert then takes max + 1 = 3 and puts the focus on the
    // name box.
    EXPECT_EQ(count(QStringLiteral("FIRIN")), 2);
    screen.FirinDBNav()->click(DBNavigator::Insert);
    EXPECT_EQ(screen.tblFirinTanitim().fieldByName(QStringLiteral("FIRIN_NO")).asInteger(), 3);
    EXPECT_EQ(screen.focusWidget(), box(screen, "FIRIN_ADI"));
}

TEST_P(TanitimEkranTest, ProductsWithMovementsCannotBeDeletedAndNeedASpecialPrice)
{
    // Three products, all with a special price. Product 2 also gets a movement so that it cannot
    // be deleted.
    conn().execute(
        QStringLiteral("INSERT INTO URUN (URUN_KODU, URUN_ADI, OZEL_FIYAT) VALUES (1, 'Ekmek', 1), "
                       "(2, 'Simit', 1), (3, 'Un', 1)"));
    conn().execute(
        QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, KISI_NO, URUN_KODU) VALUES (1, 0, 2)"));
    TfrmUrunTanitim screen(*m_ana);
    screen.show();
    // The window size and the panel geometry are pinned exactly.
    EXPECT_EQ(screen.size(), QSize(710, 525));
    ASSERT_NE(screen.Kontrol(QStringLiteral("PnlUrun")), nullptr);
    EXPECT_EQ(screen.Kontrol(QStringLiteral("PnlUrun"))->geometry(), QRect(0, 0, 710, 520));
    // The label is expected with two spaces before the count.
    EXPECT_EQ(screen.LabUrunKaySay()->text(), QStringLiteral("Listelenen Toplam Ürün Sayısı =  3"));
    // The navigator's own delete is hidden, so deletion goes through btnUrunSil.
    EXPECT_FALSE(screen.DBNaviURUN()->button(DBNavigator::Delete)->isVisibleTo(&screen));
    auto *sil = qobject_cast<QPushButton *>(screen.Kontrol(QStringLiteral("btnUrunSil")));
    Table &tbl = screen.tblUrun();

    // With movements: refused with a warning, no question.
    ASSERT_TRUE(tbl.locate(QStringLiteral("URUN_KODU"), 2));
    sil->click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, QStringLiteral("Silinemez"));
    EXPECT_EQ(m_dialogs.lastMessage().flags, 48);
    // Without: a question whose default is "Hayır"; "Hayır" keeps it, "Evet" deletes it.
    ASSERT_TRUE(tbl.locate(QStringLiteral("URUN_KODU"), 3));
    // No answer is queued for this question, and the product stays. The IdYes queued next deletes
    // it and the label drops to 2.
    sil->click();
    EXPECT_EQ(m_dialogs.lastMessage().title, QStringLiteral("Silme Öncesi Sorgu"));
    EXPECT_EQ(m_dialogs.lastMessage().flags, 292);
    EXPECT_EQ(count(QStringLiteral("URUN")), 3);
    m_dialogs.messageAnswers.push_back(platform::ui::IdYes);
    sil->click();
    EXPECT_EQ(count(QStringLiteral("URUN")), 2);
    EXPECT_EQ(screen.LabUrunKaySay()->text(), QStringLiteral("Listelenen Toplam Ürün Sayısı =  2"));

    // A new product takes the next key (the deleted highest key comes back) and needs a special price.
    screen.DBNaviURUN()->click(DBNavigator::Insert);
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("URUN_KODU")).asInteger(), 3);
    typeInto(box(screen, "URUN_ADI"), text(u"Poğaça"));
    m_dialogs.messages.clear();
    // Without a special price the Post is refused with this exact text. The insert and the typed
    // name survive and nothing is written.
    screen.DBNaviURUN()->click(DBNavigator::Post);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, QStringLiteral("Depo No Eksik"));
    EXPECT_EQ(m_dialogs.lastMessage().text,
        QStringLiteral("Lütfen Dikkat! Depo No (lar) Eksik. Lütfen Tamamlayınız."));
    EXPECT_EQ(tbl.state(), DataSet::State::Insert);
    EXPECT_EQ(box(screen, "URUN_ADI")->text(), text(u"Poğaça"));
    EXPECT_EQ(count(QStringLiteral("URUN")), 2);
    typeInto(box(screen, "OZEL_FIYAT"), QStringLiteral("2,75"));
    auto *tur = screen.findChild<platform::ui::DBRadioGroup *>(QStringLiteral("DBRGKuruCaymi"));
    // The kind group's second button must store TURU as "Girdi".
    tur->findChildren<QAbstractButton *>()[1]->click();
    screen.DBNaviURUN()->click(DBNavigator::Post);
    EXPECT_EQ(tbl.state(), DataSet::State::Browse);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT OZEL_FIYAT FROM URUN WHERE URUN_KODU = 3")).toDouble(), 2.75);
    EXPECT_EQ(value(QStringLiteral("SELECT TURU FROM URUN WHERE URUN_KODU = 3")).toString(),
        QStringLiteral("Girdi"));
    EXPECT_EQ(screen.LabUrunKaySay()->text(), QStringLiteral("Listelenen Toplam Ürün Sayısı =  3"));
}

// Picks an account in the search dialog handed to the screen's constructor and checks where the
// cursor ends up.
TEST_P(TanitimEkranTest, AraBulMovesToThePickedAccount)
{
    addAccount(1, text(u"Kasa"), text(u"Hesabı"), KasaTipi(), firma());
    addAccount(2, text(u"Ali"), text(u"Veli"));
    addAccount(3, text(u"Zeynep"), text(u"Kaya"));
    TfrmKisiAraBul picker(*m_ana);
    TfrmPersonelTanitimi screen(*m_ana, &picker);
    screen.show();
    // Armed before the click, the timer fires inside the event loop the click runs while the
    // picker is open. It types a lowercase part of a name and presses Seç.
    QTimer::singleShot(0, &picker, [&] {
        typeInto(picker.edAdi(), text(u"zey"));
        picker.btnSec()->click();
    });
    qobject_cast<QPushButton *>(screen.Kontrol(QStringLiteral("btnKisiAraBul")))->click();
    // The pick moves the screen's table to key 3.
    EXPECT_EQ(screen.tblKisiTanitim().fieldByName(QStringLiteral("KISI_NO")).asInteger(), 3);
    // Vazgeç leaves the cursor where it was.
    QTimer::singleShot(0, &picker, [&] { picker.btnVazgec()->click(); });
    qobject_cast<QPushButton *>(screen.Kontrol(QStringLiteral("btnKisiAraBul")))->click();
    EXPECT_EQ(screen.tblKisiTanitim().fieldByName(QStringLiteral("KISI_NO")).asInteger(), 3);
}

// Each "Tanıtımlar" command opens its screen modally; a new row is saved through the navigator.
TEST_P(TanitimEkranTest, MenuCommandsOpenTheScreensAndSaveThroughTheNavigator)
{
    // One case per Tanıtımlar menu command: the box to type into, the text to type and the column
    // it must land in.
    struct Case {
        const char16_t *command;
        const char *firstBox;
        const char16_t *typed;
        const char *table;
        const char *column;
        int expectedRows; // the own row is made first where the screen makes one
    };
    const Case cases[] = {
        { u"Cari Hesap Tanıtımı", "ADI", u"Hüseyin", "KISI", "ADI", 2 },
        { u"Ürün Tanıtımı", "URUN_ADI", u"Açma", "URUN", "URUN_ADI", 1 },
        { u"Araç Tanıtımı", "PLAKA_NO", u"34 ÇĞ 99", "ARABA", "PLAKA_NO", 1 },
        { u"Fırın Tanıtımı", "FIRIN_ADI", u"Şube Fırını", "FIRIN", "FIRIN_ADI", 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.command).toStdString());
        QAction *command = m_ana->Komut(QString::fromUtf16(c.command));
        ASSERT_NE(command, nullptr);
        bool seen = false;
        // Runs once the command's modal screen is up. If the active modal widget is not a
        // TTanitimEkrani, seen stays false and the ASSERT below fails.
        QTimer::singleShot(0, m_ana.get(), [&] {
            auto *screen = qobject_cast<TTanitimEkrani *>(QApplication::activeModalWidget());
            if (!screen)
                return;
            seen = true;
            screen->Navigator()->click(DBNavigator::Insert);
            typeInto(box(*screen, c.firstBox), QString::fromUtf16(c.typed));
            // Only the product screen has this box. On the others box() returns null and nothing
            // is typed.
            if (QLineEdit *price = box(*screen, "OZEL_FIYAT"))
                typeInto(price, QStringLiteral("1,5"));
            screen->Navigator()->click(DBNavigator::Post);
            // Çıkış after the Post closes the screen, which lets trigger() return.
            qobject_cast<QPushButton *>(screen->Kontrol(QStringLiteral("btnCikis")))->click();
        });
        // trigger() returns only after the screen opened by the command has closed.
        command->trigger();
        ASSERT_TRUE(seen);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        const QString table = QString::fromLatin1(c.table);
        EXPECT_EQ(count(table), c.expectedRows);
        // The typed text must be stored exactly once in its column.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ")
                          + QString::fromLatin1(c.column) + QStringLiteral(" = :V"),
                      { QString::fromUtf16(c.typed) })
                      .toInt(),
            1);
    }
    // No dialog may appear across all four commands.
    EXPECT_TRUE(m_dialogs.messages.empty()) << m_dialogs.lastMessage().text.toStdString();
}

// Instantiates every test in this fixture for each of the two databases.
KORVADEN_BOTH_DATABASES(TanitimEkranTest);

// The product screen's number boxes take only what their columns hold (the rate digits, the
// prices digits and the decimal comma); a pasted text that is no number is named in correct
// Turkish by the caption the clerk sees. Tab runs from the boxes to the save button and
// reaches "Ürün Sil" last.
TEST_P(TanitimEkranTest, ProductBoxesTakeWhatTheirColumnsHoldAndDeleteComesLastInTabOrder)
{
    // Each case clears a number box and types key by key, so every character passes the box's key
    // filter.
    TfrmUrunTanitim screen(*m_ana);
    screen.show();
    QApplication::setActiveWindow(&screen);
    QTest::mouseClick(screen.Navigator()->button(DBNavigator::Insert), Qt::LeftButton);
    ASSERT_EQ(screen.Tablo().state(), DataSet::State::Insert);

    // typed is what the keys send and shown is what the box must hold afterwards.
    const struct Case
    {
        const char *field;
        const char16_t *typed;
        const char16_t *shown;
    } cases[] = {
        {"KDV_ORANI", u"8a%,1", u"81"},
        {"KDV_ORANI", u"12345", u"1234"},   // four digits: the box's length
        {"BIRIM_FIYATI", u"12,5a", u"12,5"},
        {"TEZGAH_FIYATI", u"x1,25", u"1,25"},
        {"BAYI_FIYATI", u"9.5", u"95"},
        {"OZEL_FIYAT", u"-3", u"3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit *e = box(screen, c.field);
        // Clicking, selecting all and pressing Delete empties the box through the keyboard before
        // typing.
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text(c.typed));
        EXPECT_EQ(e->text(), text(c.shown));
    }

    // Pasted: the box keeps it until it is left, and then names itself by its caption.
    QLineEdit *kdv = box(screen, "KDV_ORANI");
    QTest::mouseClick(kdv, Qt::LeftButton);
    kdv->selectAll();
    // insert() writes the text directly, without the key filter, so "8a" stays in the box until it
    // is left.
    kdv->insert(QStringLiteral("8a"));   // what a paste inserts, past the key filter
    ASSERT_EQ(kdv->text(), QStringLiteral("8a"));
    m_dialogs.messages.clear();
    // Tab leaves the box, which triggers the check and a message naming the box by its caption.
    QTest::keyClick(kdv, Qt::Key_Tab);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, text(u"'8a' Kdv Oranı % alanı için geçerli bir tamsayı değil."));

    // From the last price: the save button, ... "Çıkış", and "Ürün Sil" last.
    QWidget *ozel = box(screen, "OZEL_FIYAT");
    QTest::mouseClick(ozel, Qt::LeftButton);
    // Tab from the last price goes straight to the navigator's Post button.
    QTest::keyClick(ozel, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), screen.Navigator()->button(DBNavigator::Post));
    QWidget *cikis = screen.Kontrol(QStringLiteral("btnCikis"));
    QWidget *sil = screen.Kontrol(QStringLiteral("btnUrunSil"));
    // At most 20 Tabs to reach Çıkış, so a broken tab chain fails at the ASSERT below instead of
    // looping forever.
    for (int i = 0; i < 20 && QApplication::focusWidget() != cikis; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cikis);
    QTest::keyClick(cikis, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sil);
    QTest::keyClick(sil, Qt::Key_Tab);
    // After Ürün Sil, Tab wraps around to the grid.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(screen.Grid()));   // round to the top again

    // Leaves the insert before the screen is destroyed at the end of the scope.
    screen.Navigator()->click(DBNavigator::Cancel);
}

// The keyboard goes where the clerk goes next on every master-data screen: after "+" (and
// after editing begins) into the first box, so that typing arrives there; after the save
// or the cancel, whose buttons are then disabled, to "+".
TEST_P(TanitimEkranTest, TypingRightAfterPlusArrivesInTheFirstBox)
{
    // make captures the fixture by reference to reach m_ana.
    const struct Case
    {
        const char *name;
        std::function<std::unique_ptr<TTanitimEkrani>()> make;
        const char *first;      // the first box's field
        const char16_t *typed;  // what the clerk types into it
    } cases[] = {
        {"accounts", [&] { return std::make_unique<TfrmPersonelTanitimi>(*m_ana, nullptr); }, "TC_KIMLIK_NO",
         u"12345678901"},
        {"products", [&] { return std::make_unique<TfrmUrunTanitim>(*m_ana); }, "URUN_ADI", u"Çörek"},
        {"vehicles", [&] { return std::make_unique<TfrmAracTanitim>(*m_ana); }, "PLAKA_NO", u"34 ABC 12"},
        {"bakeries", [&] { return std::make_unique<TfrmFirinTanitim>(*m_ana); }, "FIRIN_ADI", u"Şube Fırın"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TTanitimEkrani> screen = c.make();
        screen->show();
        QApplication::setActiveWindow(screen.get());
        DBNavigator *nav = screen->Navigator();
        QLineEdit *first = box(*screen, c.first);

        QTest::mouseClick(nav->button(DBNavigator::Insert), Qt::LeftButton);
        ASSERT_EQ(screen->Tablo().state(), DataSet::State::Insert);
        // While a row is being inserted, the Insert button is disabled.
        EXPECT_FALSE(nav->button(DBNavigator::Insert)->isEnabled());
        // The text goes to whichever widget holds the focus, so the check below proves the focus
        // sits in the first box.
        typeInto(QApplication::focusWidget(), text(c.typed));
        EXPECT_EQ(first->text(), text(c.typed));

        // Cancelled: the cancel button is disabled, the keyboard is on "+" again.
        QTest::mouseClick(nav->button(DBNavigator::Cancel), Qt::LeftButton);
        ASSERT_EQ(screen->Tablo().state(), DataSet::State::Browse);
        // After Cancel the focus returns to the Insert button.
        EXPECT_EQ(QApplication::focusWidget(), nav->button(DBNavigator::Insert));

        // "+" by the keyboard, typed, saved by a click: the row holds what was typed and
        // Space adds the next one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_EQ(screen->Tablo().state(), DataSet::State::Insert);
        ASSERT_EQ(QApplication::focusWidget(), first);
        typeInto(first, text(c.typed));
        // The product screen refuses a save without a special price, so one digit is typed into
        // it.
        if (qobject_cast<TfrmUrunTanitim *>(screen.get()))
            QTest::keyClicks(box(*screen, "OZEL_FIYAT"), QStringLiteral("1"));  // needed for the save
        QTest::mouseClick(nav->button(DBNavigator::Post), Qt::LeftButton);
        ASSERT_EQ(screen->Tablo().state(), DataSet::State::Browse);
        // The saved value is read back from the screen's own table.
        EXPECT_EQ(screen->Tablo().fieldByName(QString::fromLatin1(c.first)).asString(), text(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), nav->button(DBNavigator::Insert));

        // Editing the saved row starts in the first box too.
        QTest::mouseClick(nav->button(DBNavigator::Edit), Qt::LeftButton);
        ASSERT_EQ(screen->Tablo().state(), DataSet::State::Edit);
        // Edit moves the focus into the first box as well.
        EXPECT_EQ(QApplication::focusWidget(), first);
        QTest::mouseClick(nav->button(DBNavigator::Cancel), Qt::LeftButton);
        // Closed after Cancel, so no question is asked.
        screen->close();
    }
}

// The product's prices take values up to the largest amount an entry holds; one key past it
// is refused with a message naming the box and the limit, and the row keeps its last price.
TEST_P(TanitimEkranTest, ProductPricesStopAtTheLargestAmountAndNameTheirBox)
{
    TfrmUrunTanitim screen(*m_ana);
    screen.show();
    QApplication::setActiveWindow(&screen);
    QTest::mouseClick(screen.Navigator()->button(DBNavigator::Insert), Qt::LeftButton);
    QTest::keyClicks(box(screen, "URUN_ADI"), QStringLiteral("Pasta"));
    // largest is accepted in full. One more key (past) is refused, and the box keeps largest.
    const struct Case
    {
        const char *field;
        const char16_t *caption;
        const char16_t *largest;  // typed in full
        const char16_t *past;     // one key more: refused
    } cases[] = {
        {"BIRIM_FIYATI", u"Liste Fiyatı", u"9999999999,99", u"9"},
        {"TEZGAH_FIYATI", u"Tezgah Fiyatı", u"9999999999", u"9"},
        {"BAYI_FIYATI", u"Bayi Fiyatı", u"9999999999,99", u"5"},  // 9999999999,995 rounds past it
        {"OZEL_FIYAT", u"Özel Fiyat", u"1000000000", u"0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        QLineEdit *e = box(screen, c.field);
        QTest::mouseClick(e, Qt::LeftButton);
        m_dialogs.messages.clear();
        QTest::keyClicks(e, text(c.largest));
        EXPECT_TRUE(m_dialogs.messages.empty());
        EXPECT_EQ(e->text(), text(c.largest));
        QTest::keyClicks(e, text(c.past));
        EXPECT_EQ(e->text(), text(c.largest));
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, text(u"Değer Çok Büyük"));
        // The message names the box by its caption and states the limit.
        EXPECT_EQ(m_dialogs.messages[0].text,
            text(u"Lütfen Dikkat! \"") + text(c.caption)
                + text(u"\" Kutusundaki Değer Çok Büyük. Fiyat, Miktar ve Tutar En Çok 9.999.999.999,99 Olabilir. "
                       u"Lütfen Daha Küçük Bir Değer Giriniz."));
    }
    // A pasted price past the limit is never written: leaving the box names it and shows the
    // row's price again.
    QLineEdit *ozel = box(screen, "OZEL_FIYAT");
    QTest::mouseClick(ozel, Qt::LeftButton);
    ozel->selectAll();
    // 17 digits inserted past the key filter. Leaving the box must report it and restore the
    // 1000000000 typed earlier.
    ozel->insert(QStringLiteral("99999999999999999"));
    m_dialogs.messages.clear();
    QTest::keyClick(ozel, Qt::Key_Tab);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_TRUE(m_dialogs.messages[0].text.contains(text(u"\"Özel Fiyat\"")));
    EXPECT_EQ(ozel->text(), QStringLiteral("1000000000"));

    // The post stores all four prices at their limits.
    QTest::mouseClick(screen.Navigator()->button(DBNavigator::Post), Qt::LeftButton);
    ASSERT_EQ(screen.Tablo().state(), DataSet::State::Browse);
    const QVariantList stored = [&] {
        Query q(conn());
        q.setSql(QStringLiteral("SELECT BIRIM_FIYATI,TEZGAH_FIYATI,BAYI_FIYATI,OZEL_FIYAT FROM URUN"));
        q.open();
        QVariantList v;
        // Reads the four columns by position, in the order of the SELECT.
        for (int i = 0; i < 4; ++i)
            v.append(q.field(i)->value());
        return v;
    }();
    EXPECT_DOUBLE_EQ(stored[0].toDouble(), 9999999999.99);
    EXPECT_DOUBLE_EQ(stored[1].toDouble(), 9999999999);
    EXPECT_DOUBLE_EQ(stored[2].toDouble(), 9999999999.99);
    EXPECT_DOUBLE_EQ(stored[3].toDouble(), 1000000000);

    // The account's discount value, which the movement screen prices with, stops there too.
    TfrmPersonelTanitimi accounts(*m_ana, nullptr);
    accounts.show();
    QApplication::setActiveWindow(&accounts);
    QTest::mouseClick(accounts.Navigator()->button(DBNavigator::Insert), Qt::LeftButton);
    QLineEdit *birim = box(accounts, "BIRIM_UCRETI");
    QTest::mouseClick(birim, Qt::LeftButton);
    m_dialogs.messages.clear();
    // Eleven nines: the eleventh is refused, the box keeps ten, and one message names the box.
    QTest::keyClicks(birim, QStringLiteral("99999999999"));
    EXPECT_EQ(birim->text(), QStringLiteral("9999999999"));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_TRUE(m_dialogs.messages[0].text.contains(text(u"\"Birim Ücreti\"")));
    // Cancel, so nothing from the account screen is saved.
    accounts.Navigator()->click(DBNavigator::Cancel);
}

// A vehicle deleted with the navigator's button while the server connection drops as the
// delete runs: before the server got it and after it ran. The table is asked by the key and
// the clerk hears what it holds; the delete is sent once; while the server cannot be asked,
// the outcome is said to be unknown, never "deleted" or "not deleted".
TEST_P(TanitimEkranTest, ADeleteWhoseConnectionIsLostIsLookedForByItsKey)
{
    // Only the server database has a connection that the proxy can cut.
    if (!isPostgres())
        GTEST_SKIP() << "a server connection";
    using Drop = testdb::DroppingProxy::Drop;
    // The proxy listens in front of the test database's port and can drop the connection when a
    // chosen statement passes.
    testdb::DroppingProxy proxy(m_db->params().port);
    conn().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (1, '06 A 1'), (2, '06 B 2'), "
                                  "(3, '06 C 3')"));
    // The main form's connection is reopened through the proxy, so the screen's delete passes
    // through it.
    m_ana->ConnKorvadenMdb().open(proxy.through(m_db->params()));
    TfrmAracTanitim screen(*m_ana);
    screen.show();
    // proxy.sent() counts how often this text passed through, and arm() drops the connection on
    // it.
    const QByteArray sil = "DELETE FROM ARABA";

    const struct Case {
        const char *name;
        Drop drop;
        bool unreachable;     // the server refuses the new connection after the loss
        int key;
        bool gone;            // what the table holds afterwards
        const char16_t *said; // nullptr: nothing to say, the row is gone from the list
    } cases[] = {
        { "lost before the server got it", Drop::BeforeServer, false, 1, false, u"kayıt silinmedi" },
        { "lost after the server deleted it", Drop::AfterAnswer, false, 2, true, nullptr },
        { "deleted, the server unreachable after the loss", Drop::AfterAnswer, true, 3, true, u"bilinmiyor" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(screen.tblAracTanitim().locate(QStringLiteral("ARAC_NO"), c.key));
        const int rowsBefore = screen.tblAracTanitim().recordCount();
        // Counted before the click, so the check below sees exactly one DELETE sent by this click,
        // with no resend.
        const int sentBefore = proxy.sent(sil);
        proxy.arm(sil, c.drop);
        // When set, the proxy also refuses the reconnect after the drop.
        proxy.setRefusing(c.unreachable);
        m_dialogs.messages.clear();
        // IdOk answers the first dialog, which must be titled Onay.
        m_dialogs.messageAnswers.push_back(platform::ui::IdOk);
        QTest::mouseClick(screen.AracDBNav()->button(DBNavigator::Delete), Qt::LeftButton);
        // Switched off right after the click, so the checks below can reach the server again.
        proxy.setRefusing(false);
        EXPECT_TRUE(proxy.fired());
        EXPECT_EQ(proxy.sent(sil) - sentBefore, 1);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ARABA WHERE ARAC_NO = :K"), { c.key }).toInt(),
            c.gone ? 0 : 1);
        ASSERT_FALSE(m_dialogs.messages.empty());
        EXPECT_EQ(m_dialogs.messages[0].title, QStringLiteral("Onay"));
        // Case 2: the row is gone and the server can be asked, so only the Onay dialog appears and
        // the list shrinks by one.
        if (!c.said) {
            EXPECT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(screen.tblAracTanitim().recordCount(), rowsBefore - 1);
            continue;
        }
        // Cases 1 and 3 add a second message with the expected words, and the list keeps the row.
        ASSERT_EQ(m_dialogs.messages.size(), 2u);
        EXPECT_TRUE(m_dialogs.lastMessage().text.contains(QString::fromUtf16(c.said)))
            << m_dialogs.lastMessage().text.toStdString();
        EXPECT_EQ(screen.tblAracTanitim().recordCount(), rowsBefore);
    }
    // Once the server answers, the list shows what the table holds.
    screen.AracDBNav()->click(DBNavigator::Refresh);
    EXPECT_EQ(screen.tblAracTanitim().recordCount(), 1);
    EXPECT_EQ(screen.tblAracTanitim().fieldByName(QStringLiteral("ARAC_NO")).asInteger(), 1);
}
