// The account search and its picker window, on both databases.
#include "app/KisiArama.h"
#include "app/unKisiAraBul.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "tests/app/TanitimFixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace platform::db;

namespace
{

// Walks the query from its first row to eof and collects each row's KISI_NO in row order, so a
// test checks both which accounts a search returned and the order they came in. The query's cursor
// is left past the last row.
QList<int> keys(Query &q)
{
    QList<int> result;
    for (q.first(); !q.eof(); q.next())
        result << q.fieldByName(QStringLiteral("KISI_NO")).asInteger();
    return result;
}

} // namespace

// AramaBicimi upper-cases by Turkish rules, i to İ and ı to I, and leaves capitals, digits and
// other letters untouched. OnekDeseni makes a LIKE prefix pattern: it puts ! before each %, _ and
// ! and appends %. So "%5_a!" becomes "!%5!_a!!%", a typed % or _ matches only itself, and an
// empty prefix gives "%". An apostrophe passes through as it is.
TEST(KisiAramaText, UpperCaseAndPatterns)
{
    EXPECT_EQ(AramaBicimi(u"istanbul ılık şğüöç âîû"), QStringLiteral("İSTANBUL ILIK ŞĞÜÖÇ ÂÎÛ"));
    EXPECT_EQ(AramaBicimi(u"İI é1"), QStringLiteral("İI é1")); // capitals and others stay
    EXPECT_EQ(OnekDeseni(u""), QStringLiteral("%"));
    EXPECT_EQ(OnekDeseni(u"O'N"), QStringLiteral("O'N%"));
    EXPECT_EQ(OnekDeseni(u"%5_a!"), QStringLiteral("!%5!_a!!%"));
    // Eight kinds. The fixture and the cases below index this list by position, so its order
    // matters.
    EXPECT_EQ(KisiTipleri().size(), 8);
    EXPECT_EQ(KayitSayisiMetni(3), QStringLiteral("Listelenen Toplam Kayıt Sayısı : 3"));
}

// The rows set the Turkish cases against each other: dotted İsmail and ismet, plain-ASCII Ismail,
// dotless ışık and IŞIL, an apostrophe, a literal % and _, two names that differ only at _ against
// x, and account 10 with a null first name.
class KisiAramaTest : public TanitimTest
{
protected:
    void SetUp() override
    {
        TanitimTest::SetUp();
        // Returns before inserting when the base fixture skipped or failed, so no rows go to a
        // connection that cannot be used.
        if (IsSkipped() || HasFatalFailure())
            return;
        const QStringList tip = KisiTipleri();
        addAccount(1, text(u"İsmail"), text(u"Yılmaz"), tip[4], text(u"İsmail Ticaret"));
        addAccount(2, text(u"ismet"), text(u"Kaya"), tip[0], QVariant());
        addAccount(3, text(u"Ismail"), text(u"Ak"), tip[2], text(u"Ak Gıda"));
        addAccount(4, text(u"ışık"), text(u"Öztürk"), tip[5], text(u"ışık unlu"));
        addAccount(5, text(u"IŞIL"), text(u"Şahin"), tip[4], text(u"Şahin Market"));
        addAccount(6, text(u"O'Neil"), text(u"Çelik"), tip[7], text(u"Çelik Ltd"));
        addAccount(7, text(u"Ahmet'e"), text(u"100%"), tip[7], text(u"Yüzde"));
        addAccount(8, text(u"A_B"), text(u"Kuş"), tip[6], text(u"Alt"));
        addAccount(9, text(u"AxB"), text(u"Kuş"), tip[6], text(u"Alt"));
        addAccount(10, QVariant(), text(u"Boş"), tip[6], text(u"Adsız"));
    }
};

TEST_P(KisiAramaTest, FiltersByKindAndTurkishPrefixes)
{
    struct Case {
        const char *name;
        int tip;
        const char16_t *adi;
        const char16_t *soyadi;
        const char16_t *unvani;
        QList<int> expected;
    };
    const Case cases[] = {
        { "everything", TumuIndeksi, u"", u"", u"", { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "no kind chosen", -1, u"", u"", u"", { 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "dotted capital", TumuIndeksi, u"İs", u"", u"", { 1, 2 } },
        { "dotted small finds both cases", TumuIndeksi, u"is", u"", u"", { 1, 2 } },
        { "dotless small", TumuIndeksi, u"ış", u"", u"", { 4, 5 } },
        { "dotless capital", TumuIndeksi, u"IŞ", u"", u"", { 4, 5 } },
        { "ASCII I is dotless", TumuIndeksi, u"ısm", u"", u"", { 3 } },
        { "apostrophe", TumuIndeksi, u"O'", u"", u"", { 6 } },
        { "apostrophe inside", TumuIndeksi, u"ahmet'E", u"", u"", { 7 } },
        { "percent is a letter", TumuIndeksi, u"", u"100%", u"", { 7 } },
        { "underscore is a letter", TumuIndeksi, u"a_", u"", u"", { 8 } },
        { "surname", TumuIndeksi, u"", u"şa", u"", { 5 } },
        { "kind", 4, u"", u"", u"", { 1, 5 } },
        { "kind and name", 4, u"ı", u"", u"", { 5 } },
        { "personnel kind", 2, u"", u"", u"", { 3 } },
        { "title; an empty title always matches", TumuIndeksi, u"", u"", u"ak g", { 2, 3 } },
        { "no match", TumuIndeksi, u"zz", u"", u"", {} },
    };
    // One Query serves every case: KisiAramaSorgusu replaces its SQL and parameters from the
    // condition, and open runs them.
    Query q(conn());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TKisiAramaKosulu kosul;
        kosul.tip = c.tip;
        kosul.adi = QString::fromUtf16(c.adi);
        kosul.soyadi = QString::fromUtf16(c.soyadi);
        kosul.unvani = QString::fromUtf16(c.unvani);
        KisiAramaSorgusu(q, kosul);
        q.open();
        EXPECT_EQ(keys(q), c.expected);
    }
    // Searching only reads, so all ten seeded rows are still there.
    EXPECT_EQ(count(QStringLiteral("KISI")), 10);
}

TEST_P(KisiAramaTest, PickerFiltersWhileTypingAndReturnsThePickedRow)
{
    // Showing runs the first search with empty prefixes and all kinds. Nine rows are listed
    // because account 10 stays out, and the count label says 9.
    TfrmKisiAraBul picker(*m_ana);
    picker.show();
    Query &q = picker.QryKisiTemp();
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Kişi Ara Bul Ekranı"));
    EXPECT_EQ(picker.KisiTipi(), TumuIndeksi);
    EXPECT_EQ(q.recordCount(), 9);
    EXPECT_EQ(picker.LabKayitSayisi()->text(), QStringLiteral("Listelenen Toplam Kayıt Sayısı : 9"));

    // The grid's columns are those callers read by position; the key column is hidden.
    platform::ui::DBGrid *grid = picker.KisiAraBulDbGrid();
    // Twelve columns. TfrmKisiAraBul's Kol constants are the positions callers read, so adding or
    // moving a column changes what those callers get.
    ASSERT_EQ(grid->model()->columnCount(), 12);
    EXPECT_TRUE(grid->isColumnHidden(TfrmKisiAraBul::KolKISI_NO));
    EXPECT_EQ(grid->dataSetModel()->fieldAt(TfrmKisiAraBul::KolTIPI)->fieldName(), QStringLiteral("TIPI"));
    EXPECT_EQ(grid->dataSetModel()->fieldAt(TfrmKisiAraBul::KolVERGI_DAIRESI)->fieldName(),
        QStringLiteral("VERGI_DAIRESI"));

    // Each keystroke searches again; "iş" upper-cases to "İŞ".
    typeInto(picker.edAdi(), text(u"iş")); // "İŞ..." : nobody
    EXPECT_EQ(q.recordCount(), 0);
    picker.edAdi()->clear();
    // "ı" becomes "I" and finds Ismail, ışık and IŞIL, in key order.
    typeInto(picker.edAdi(), text(u"ı"));
    EXPECT_EQ(keys(q), (QList<int> { 3, 4, 5 }));
    // Changing the kind searches again with the typed prefix kept. Of 3, 4 and 5 only account 5 is
    // kind 4; account 1 is kind 4 too but starts with İ.
    picker.setKisiTipi(4);
    EXPECT_EQ(keys(q), QList<int> { 5 });
    EXPECT_EQ(picker.LabKayitSayisi()->text(), QStringLiteral("Listelenen Toplam Kayıt Sayısı : 1"));
    // Back to all kinds the grid lists 3, 4, 5 again, which puts account 4 on row 1 for the clicks
    // below.
    picker.setKisiTipi(TumuIndeksi);

    // Double-clicking a row closes with OK and leaves that row current.
    grid->setFocus();
    const QModelIndex row = grid->model()->index(1, TfrmKisiAraBul::KolUNVANI); // account 4
    // The single click makes the row current before the double-click picks it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_FALSE(picker.isVisible());
    // SeciliDeger reads the current row by column position, and it still works after the window is
    // hidden.
    EXPECT_EQ(picker.SeciliDeger(TfrmKisiAraBul::KolKISI_NO).toInt(), 4);
    EXPECT_EQ(picker.SeciliDeger(TfrmKisiAraBul::KolADI).toString(), text(u"ışık"));
}

TEST_P(KisiAramaTest, PickerStaysPositionedForSequentialEntry)
{
    TfrmKisiAraBul picker(*m_ana);
    // A row is picked (modally, as the screens do) ...
    QTimer::singleShot(0, &picker, [&] {
        picker.QryKisiTemp().locate(QStringLiteral("KISI_NO"), 6);
        picker.btnSec()->click();
    });
    ASSERT_EQ(picker.exec(), QDialog::Accepted);
    EXPECT_EQ(picker.SeciliDeger(TfrmKisiAraBul::KolKISI_NO).toInt(), 6);

    // ... and showing it again keeps the filters and that row, so the next pick is one step away.
    addAccount(11, text(u"Ayşe"), text(u"Ak"), KisiTipleri()[4]);
    // The second showing reads the list again, now with the new account, and still has account 6
    // current. So next() lands on 7, the next key.
    QTimer::singleShot(0, &picker, [&] {
        EXPECT_EQ(picker.QryKisiTemp().recordCount(), 10); // the list is read again
        EXPECT_EQ(picker.SeciliDeger(TfrmKisiAraBul::KolKISI_NO).toInt(), 6);
        picker.QryKisiTemp().next();
        picker.btnSec()->click();
    });
    ASSERT_EQ(picker.exec(), QDialog::Accepted);
    EXPECT_EQ(picker.SeciliDeger(TfrmKisiAraBul::KolKISI_NO).toInt(), 7);

    // Cancelling reports Cancel.
    QTimer::singleShot(0, &picker, [&] { picker.btnVazgec()->click(); });
    // The cancel button ends exec with Rejected.
    EXPECT_EQ(picker.exec(), QDialog::Rejected);
}

KORVADEN_BOTH_DATABASES(KisiAramaTest);
