/*
 * Tests the main shell window: the menu bar's captions, hidden entries, separators and shortcuts,
 * the texts shown after login, the exit question from the menu and from the close box, link
 * handling, the background picture loader on damaged files, the registered export filters and the
 * hidden document command. Every test works through the ShellTest fixture. Its m_ana is the main
 * window and login() gets past the login step. Its m_dialogs recorder keeps the messages and
 * opened URLs and hands out the answers queued in messageAnswers.
 */
#include "ShellFixture.h"

#include "app/unIrsaliyeFatura.h"
#include "platform/ui/Dialogs.h"
#include "report/BRExportIntf.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QTimer>
#include <QImage>
#include <QLabel>
#include <QMenuBar>

namespace {

// Flattens the menu bar into one string per top-level entry, so one list comparison checks
// captions, order, visibility, separators and shortcuts together. A hidden menu with one item
// becomes "Name (gizli): Item". A separator becomes "-", and a shortcut follows its item in
// brackets, as in "Ürün Tanıtımı[Ctrl+U]".
QStringList menuLayout(const TfrmAnaForm &ana)
{
    QStringList result;
    for (const QAction *top : ana.menuBar()->actions()) {
        // Hidden top-level entries stay in the list with a suffix, so hiding an entry changes the
        // expected string instead of silently dropping the entry.
        QString line = top->text() + (top->isVisible() ? QString() : QStringLiteral(" (gizli)"));
        // An entry without a submenu, like the exit command, yields only its text and no colon.
        if (top->menu()) {
            line += QStringLiteral(":");
            for (const QAction *a : top->menu()->actions()) {
                line += QStringLiteral(" ") + (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->shortcut().isEmpty())
                    line += QStringLiteral("[") + a->shortcut().toString() + QStringLiteral("]");
            }
        }
        result << line;
    }
    return result;
}

}  // namespace

TEST_F(ShellTest, MenuCaptionsSeparatorsAndShortcuts)
{
    // text() returns the raw caption, so the "&" mnemonic marker stays in the first entry.
    const QStringList expected = {
        u"&Tanıtımlar: Cari Hesap Tanıtımı[F1] - Ürün Tanıtımı[Ctrl+U] - Araç Tanıtımı[Ctrl+A] - "
        "Fırın Tanıtımı[Ctrl+F]"_qs,
        u"Günlük İşlemler: Günlük Hareketler[F2] - Günlük Raporlar[F3]"_qs,
        u"İrsaliye Fatura (gizli): İrsaliye ve Fatura İşlemleri"_qs,
        u"Stok İşlemleri: Stok Giriş-Çıkış İşlemleri - Stok İşlem Raporları"_qs,
        u"Sistem: Yedekleme Yap - Kullanıcı Değiştir - Çalışma Yılı Değiştir - Programa Bakım Yap - "
        "Kullanıcı Yetkilendirme - Default Değer Atama - Veritabanı Güncelle - Yeni Çalışma Yılı Aç"_qs,
        u"Yardım: Hakkinda"_qs,
        u"Çıkış"_qs,
    };
    EXPECT_EQ(menuLayout(*m_ana), expected);
}

TEST_F(ShellTest, MainWindowTextsAfterLogin)
{
    // The label checks below need the window shown, so the test stops here if login did not bring
    // it up.
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    ASSERT_TRUE(m_ana->isVisible());
    // Looks up a named child control of the main window and reads it as a label.
    const auto text = [&](const char *name) {
        return qobject_cast<QLabel *>(m_ana->Kontrol(QString::fromLatin1(name)))->text();
    };
    const QString year = currentYear();
    EXPECT_EQ(m_ana->windowTitle(), u"Kuv Fırın Programı v2.1 - Çalışma Yılı : "_qs + year);
    EXPECT_EQ(text("LabCalismaYili"), u"  Çalışma Yılı : "_qs + year + u"  "_qs);
    EXPECT_EQ(text("LabFIRMA_ADI"), m_ana->Profil().FirmaAdi);
    EXPECT_TRUE(text("STxtSaat").startsWith(u"Saat "));
    // 13 characters: "Saat " is 5 and "HH:mm:ss" is 8.
    EXPECT_EQ(text("STxtSaat").size(), 13);   // "Saat HH:mm:ss"

    const QString tarih = text("STxtTarih");
    const QStringList days = {u"Pazar"_qs, u"Pazartesi"_qs, u"Salı"_qs, u"Çarşamba"_qs,
                              u"Perşembe"_qs, u"Cuma"_qs, u"Cumartesi"_qs};
    const QDate today = QDate::currentDate();
    // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), and % 7 maps Sunday to 0, which is why the
    // list starts with "Pazar". A Monday gives 1 and so "Pazartesi".
    EXPECT_EQ(tarih, u"Bugün "_qs + today.toString(u"dd.MM.yyyy"_qs) + u" "_qs + days[today.dayOfWeek() % 7]);
    EXPECT_FALSE(m_ana->Kontrol(QStringLiteral("LabFIRMAKODU"))->isVisible());

    // Captions are centred on the screen width.
    QWidget *firma = m_ana->Kontrol(QStringLiteral("LabFIRMA_ADI"));
    // The label's centre is x plus half its width. It must lie within one pixel of half the screen
    // width (an integer division).
    EXPECT_NEAR(firma->x() + firma->width() / 2.0, m_ana->EkranGenisligi() / 2, 1.0);
}

TEST_F(ShellTest, ExitQuestionFromTheMenuAndTheCloseBox)
{
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    // Each case picks the route of the exit request, the answer queued for the question and
    // whether the program should end.
    struct Case
    {
        const char *name;
        bool fromCloseBox;
        int answer;
        bool ends;
    };
    const Case cases[] = {
        {"menu, no", false, platform::ui::IdNo, false},
        {"close box, no", true, platform::ui::IdNo, false},
        {"close box, yes", true, platform::ui::IdYes, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per case makes the size check count only this case's question, and the single
        // queued answer is consumed by it.
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers = {c.answer};
        if (c.fromCloseBox)
            m_ana->close();
        else
            m_ana->CikisKomutu()->trigger();
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.lastMessage().title, u"Çıkış Sorgusu"_qs);
        // The flags are pinned as the raw number passed to the dialog service.
        EXPECT_EQ(m_dialogs.lastMessage().flags, 36);
        // The "yes" case is last: after it the window is hidden, so a later case would not start
        // from an open window.
        EXPECT_EQ(m_kutu->ProgramBitti(), c.ends);
        EXPECT_EQ(m_ana->isVisible(), !c.ends);
    }
}

TEST_F(ShellTest, WebLinkGoesThroughTheShellService)
{
    // The About command and the link label must both go through the dialog service and open the
    // same https address.
    m_ana->Hakkinda1Click();
    m_ana->LbKoruntevasClick();
    ASSERT_EQ(m_dialogs.openedUrls.size(), 2u);
    EXPECT_EQ(m_dialogs.openedUrls[0].scheme(), u"https"_qs);
    EXPECT_EQ(m_dialogs.openedUrls[0], m_dialogs.openedUrls[1]);

    // Double-clicking the picture shows an information message whose title contains the picture
    // path.
    m_ana->ImgAnaForm1DblClick();
    EXPECT_EQ(m_dialogs.lastMessage().flags, 64);
    EXPECT_TRUE(m_dialogs.lastMessage().title.contains(platform::sys::backgroundPicture()));
}

TEST_F(ShellTest, BackgroundPictureLoadsAndACorruptOneIsIgnored)
{
    // A small valid JPEG is written before login so that login finds and loads it.
    const QString path = platform::sys::backgroundPicture();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "JPG"));
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    EXPECT_TRUE(m_ana->ArkaResimVar());

    // Broken headers, noise and an empty file leave no picture and no crash.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Damaged variants: bytes from offset 20 up to half the file set to 0xFF, the first 40 bytes
    // alone, 500 bytes of 0xFF, a two-byte file and an empty file.
    QByteArray badTables = bytes;
    for (int i = 20; i < badTables.size() / 2; ++i)
        badTables[i] = '\xFF';
    const QByteArray cases[] = {badTables, bytes.left(40), QByteArray(500, '\xFF'), QByteArray("\xFF\xD8"),
                                QByteArray()};
    for (const QByteArray &bad : cases) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bad);
        out.close();
        // The loader is called directly on the overwritten path. The size printed on failure
        // identifies the case.
        m_ana->ArkaResmiYukle(path);
        EXPECT_FALSE(m_ana->ArkaResimVar()) << bad.size();
    }
    // Reading a missing file is not an error either.
    QFile::remove(path);
    m_ana->ArkaResmiYukle(path);
    EXPECT_FALSE(m_ana->ArkaResimVar());
}

// The main window's five export components offer their filters in the preview's save
// dialog while it exists: spreadsheet, RTF, text, HTML, PDF.
TEST_F(ShellTest, MainWindowRegistersTheFiveExportFiltersInOrder)
{
    QStringList extensions;
    // Extensions are upper-cased, so only the order and names count, not their case.
    for (const TBRExportFilterLibraryEntry &entry : BRExportFilterLibrary().Filters())
        extensions << entry.Extension.toUpper();
    EXPECT_EQ(extensions, (QStringList{u"XLS"_qs, u"RTF"_qs, u"TXT"_qs, u"HTM"_qs, u"PDF"_qs}));
}

// The hidden "İrsaliye ve Fatura İşlemleri" command shows its selection window modally.
TEST_F(ShellTest, HiddenDocumentCommandShowsTheSelectionWindow)
{
    QAction *komut = m_ana->Komut(u"İrsaliye ve Fatura İşlemleri"_qs);
    ASSERT_NE(komut, nullptr);
    QString caption;
    int kinds = 0, lists = 0;
    // The timer is queued before trigger() because the modal window runs its own event loop. The
    // timer fires inside that loop, records the title and both radio groups' button counts, and
    // rejects the window so that trigger() returns instead of blocking the test.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *pencere = qobject_cast<TfrmIrsaliyeFatura *>(w); pencere && pencere->isVisible()) {
                caption = pencere->windowTitle();
                kinds = int(pencere->RdGrpBelgeTuru()->buttons().size());
                lists = int(pencere->RdGrpRaporSecimi()->buttons().size());
                pencere->reject();
            }
        }
    });
    komut->trigger();
    EXPECT_EQ(caption, u"İrsaliye ve Fatura İşlemleri"_qs);
    // Three document kinds and nine report choices.
    EXPECT_EQ(kinds, 3);
    EXPECT_EQ(lists, 9);
}
