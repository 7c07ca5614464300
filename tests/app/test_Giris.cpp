/*
 * Drives the login box and the main window through a fixture, and also calls the password,
 * permission and login functions directly. ShellTest supplies m_kutu (the login box), m_ana (the
 * main window), m_db and m_dialogs, which collects the message boxes shown and supplies answers
 * from messageAnswers in order. The tests cover salted and clear passwords, the three tries,
 * working-year bounds, permission strings enabling menu commands, Turkish messages for a damaged
 * database file, the index build on an older database and the user administration panel. GirisTest
 * repeats the case-insensitive name checks as a parameterized test.
 */
#include "ShellFixture.h"
#include "tests/app/TanitimFixture.h"
#include "tests/platform/db/SmallDisk.h"

#include "app/Baglanti.h"
#include "app/Giris.h"
#include "app/IsBekleme.h"
#include "app/Yetkiler.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBNavigator.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <iostream>
#include <optional>

using platform::ui::DBNavigator;

namespace {

// Collects the captions of the enabled main-menu commands in menu order, so a test can compare the
// exact set a permission string unlocks.
QStringList enabledCommands(const TfrmAnaForm &ana)
{
    QStringList result;
    for (const QAction *a : ana.MenuKomutlari())
        if (a->isEnabled())
            result << a->text();
    return result;
}

}  // namespace

// A hash starts with "$y$" and carries a fresh salt, so the same password hashes differently
// twice. A stored value without the prefix that equals the typed text is reported as DogruAmaAcik.
// An empty pair or a damaged hash is Yanlis.
TEST(Sifre, HashesAreSaltedAndCheckedWithClearRowsFlagged)
{
    const QString a = SifreOzeti(QStringLiteral("gizli şifre"));
    const QString b = SifreOzeti(QStringLiteral("gizli şifre"));
    EXPECT_TRUE(a.startsWith(u"$y$"));
    EXPECT_NE(a, b);   // a fresh salt each time
    EXPECT_EQ(SifreKontrol(QStringLiteral("gizli şifre"), a), TSifreKontrol::Dogru);
    EXPECT_EQ(SifreKontrol(QStringLiteral("gizli sifre"), a), TSifreKontrol::Yanlis);
    EXPECT_EQ(SifreKontrol(QStringLiteral("1234"), QStringLiteral("1234")), TSifreKontrol::DogruAmaAcik);
    EXPECT_EQ(SifreKontrol(QString(), QString()), TSifreKontrol::Yanlis);
    EXPECT_EQ(SifreKontrol(QStringLiteral("x"), QStringLiteral("$y$bozuk")), TSifreKontrol::Yanlis);
}

// Permission strings are 50 characters of '0' and '1', where position n (counted from 1) governs
// the nth command. Position 0 and positions beyond a short string are refused. The administrator
// gets all ones whatever is stored, while other users get their stored string unchanged. A year
// text containing a letter throws.
TEST(Yetkiler, PermissionStrings)
{
    EXPECT_EQ(YetkiDizisi({true, false, true}), u"101"_qs + QString(47, u'0'));
    EXPECT_EQ(YetkiDizisi({}).size(), 50);
    EXPECT_TRUE(YetkiVar(QStringLiteral("01"), 2));
    EXPECT_FALSE(YetkiVar(QStringLiteral("01"), 3));   // beyond a short string: refused
    EXPECT_FALSE(YetkiVar(QStringLiteral("01"), 0));
    EXPECT_EQ(GecerliYetkiler(QStringLiteral("yonetici"), QString()), QString(50, u'1'));
    EXPECT_EQ(GecerliYetkiler(QStringLiteral("ali"), QStringLiteral("10")), u"10"_qs);
    EXPECT_THROW(CalismaYiliSayisi(QStringLiteral("20a7")), std::runtime_error);
}

// On its first appearance the box has its fixed size, the current year preset and the bakery name
// cut to 20 characters. A correct administrator login hides it and shows the main window with all
// 18 commands enabled and all three tries left.
TEST_F(ShellTest, LoginAsAdministratorShowsTheMainWindowWithEveryCommand)
{
    m_kutu->show();
    EXPECT_EQ(m_kutu->windowTitle(), u"Yetki Kontrolu"_qs);
    EXPECT_EQ(m_kutu->size(), QSize(358, 266));
    EXPECT_EQ(m_kutu->edCalismaYili()->text(), currentYear());
    EXPECT_EQ(m_kutu->CmBxFirinAdi()->count(), 1);
    EXPECT_EQ(m_kutu->CmBxFirinAdi()->itemText(0), m_ana->Profil().FirmaAdi.left(20));

    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    EXPECT_TRUE(m_ana->isVisible());
    EXPECT_FALSE(m_kutu->isVisible());
    EXPECT_EQ(m_ana->KullaniciAdi(), u"yonetici"_qs);
    EXPECT_EQ(m_ana->CalismaYili(), currentYear());
    EXPECT_EQ(m_ana->MenuKomutlari().size(), 18);
    EXPECT_EQ(enabledCommands(*m_ana).size(), 18);
    EXPECT_TRUE(m_ana->CikisKomutu()->isEnabled());
    EXPECT_EQ(m_kutu->KalanHak(), 3);
}

// Return in the user name field moves focus to the password field, and Return there confirms as
// Tamam does.
TEST_F(ShellTest, EnterMovesOnAndConfirmsFromThePassword)
{
    m_kutu->show();
    QApplication::setActiveWindow(m_kutu.get());
    m_kutu->edKul_Adi()->setFocus();
    QTest::keyClick(m_kutu->edKul_Adi(), Qt::Key_Return);
    EXPECT_TRUE(m_kutu->edSifre()->hasFocus());
    QTest::keyClicks(m_kutu->edSifre(), platform::sys::defaultAdminPassword());
    QTest::keyClick(m_kutu->edSifre(), Qt::Key_Return);
    EXPECT_TRUE(m_ana->isVisible());
    EXPECT_FALSE(m_kutu->isVisible());
}

// The try counter belongs to the box and is not reset by a successful login, so one failure before
// a user change and two after it use up all three. The user change reopens the box at its smaller
// size, keeping the name, clearing the password and set to hide rather than close.
TEST_F(ShellTest, ThreeFailuresEndTheRunEvenAcrossReLogins)
{
    login(QStringLiteral("yonetici"), QStringLiteral("yanlis"));
    EXPECT_EQ(m_kutu->LabKalanHak()->text(), u"Kalan Hakkınız = 2"_qs);
    EXPECT_TRUE(m_kutu->isVisible());
    EXPECT_TRUE(m_dialogs.messages.empty() || m_dialogs.lastMessage().title == u"Bilgi"_qs);

    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    ASSERT_TRUE(m_ana->isVisible());

    m_ana->KullaniciDegistir1Click();
    EXPECT_TRUE(m_kutu->isVisible());
    EXPECT_EQ(m_kutu->Kapanis(), TfrmGirdiKutusu::TKapanis::Gizle);
    EXPECT_EQ(m_kutu->size(), QSize(305, 225));
    EXPECT_EQ(m_kutu->edKul_Adi()->text(), u"yonetici"_qs);
    EXPECT_TRUE(m_kutu->edSifre()->text().isEmpty());

    login(QStringLiteral("yonetici"), QStringLiteral("yanlis"));
    EXPECT_EQ(m_kutu->KalanHak(), 1);
    EXPECT_FALSE(m_kutu->ProgramBitti());
    login(QStringLiteral("kimse"), QStringLiteral("yok"));
    EXPECT_EQ(m_kutu->KalanHak(), 0);
    EXPECT_TRUE(m_kutu->ProgramBitti());
}

// Vazgeç after a login only hides the box, while a fresh box created and cancelled directly marks
// the program as ended.
TEST_F(ShellTest, CancelEndsTheProgramAtStartButOnlyHidesOnReLogin)
{
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    m_ana->CalismaYiliDegistirClick();
    m_kutu->btnVazgecClick();
    EXPECT_FALSE(m_kutu->isVisible());
    EXPECT_FALSE(m_kutu->ProgramBitti());

    TfrmGirdiKutusu ilk(*m_ana);
    ilk.show();
    ilk.btnVazgecClick();
    EXPECT_TRUE(ilk.ProgramBitti());
}

TEST_F(ShellTest, OpeningAnOlderDatabaseShowsTheIndexBeingBuiltWhileTheWindowsKeepRunning)
{
    // A database made before the account index, with movements to index.
    m_db.execute(QStringLiteral("DROP INDEX KISI_HAREKET_HESAP"));
    m_db.execute(QStringLiteral("CREATE INDEX KISI_HAREKET_KISI_NO ON KISI_HAREKET (KISI_NO, TARIH)"));
    // Twenty thousand movements spread over 50 persons give the index build enough rows to take
    // time.
    m_db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)\n"
                                "INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, TUTAR)\n"
                                "SELECT i, date('2024-01-01', '+' || (i % 365) || ' days'), 'Borç', i % 50 + 1, 1.5 "
                                "FROM n"));
    // Another workstation is writing when the login comes: the build waits for it, so the box
    // is on screen for as long as the test needs to look.
    std::optional<platform::db::Transaction> writer(std::in_place, m_db);
    // The row is written inside the still-open transaction, which is held in an optional so the
    // timer callback can end it with reset().
    m_db.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (1, '34 KRV 01')"));

    QString seenText, seenTitle;
    int ticks = 0, ticksWhileShown = 0;
    QTimer clock;
    clock.setInterval(10);
    // Every 10 ms the callback looks for the visible wait box. On the first sighting it tries
    // Escape and close(), and on each tick it records the label and title. Ticks arriving while
    // the box is up show that the event loop kept running during the build.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QProgressDialog *>(w);
            if (box && box->objectName() == BeklemeKutusuAdi() && box->isVisible()) {
                // The user cannot take the box away while the work goes on.
                if (++ticksWhileShown == 1) {
                    QTest::keyClick(box, Qt::Key_Escape);
                    box->close();
                }
                seenText = box->labelText();
                seenTitle = box->windowTitle();
            }
        }
        // Releasing the writer lets the build finish; the 300-tick limit ends the wait even if the
        // box never appears, so the test cannot hang.
        if (writer && (ticksWhileShown >= 5 || ticks > 300))
            writer.reset();
    });
    clock.start();

    m_kutu->show();
    m_kutu->edKul_Adi()->setText(QStringLiteral("yonetici"));
    m_kutu->edSifre()->setText(platform::sys::defaultAdminPassword());
    // The click returns only after the login, index build included, has completed, so the timer is
    // stopped right after it.
    QTest::mouseClick(m_kutu->findChild<QPushButton *>(QStringLiteral("btnTamam")), Qt::LeftButton);
    clock.stop();

    EXPECT_GE(ticksWhileShown, 5) << "the windows kept running while the box was up";
    EXPECT_EQ(seenText, HesapIndeksiMesaji());
    EXPECT_EQ(seenTitle, HesapIndeksiBasligi());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == BeklemeKutusuAdi() && w->isVisible());
    EXPECT_TRUE(m_ana->isVisible()) << "the login went on once the index was there";
    // After the login the account index exists and the per-person index created above is gone.
    const QString indexes = QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = :AD");
    EXPECT_EQ(m_db.scalar(indexes, {u"KISI_HAREKET_HESAP"_qs}).toInt(), 1);
    EXPECT_EQ(m_db.scalar(indexes, {u"KISI_HAREKET_KISI_NO"_qs}).toInt(), 0);
}

// With the database file renamed away, the connection fails. An error box appears, no try is used
// and the box stays. Renaming the file back lets the same login succeed.
TEST_F(ShellTest, ConnectionFailureIsShownAndCostsNoTry)
{
    m_db.close();
    ASSERT_TRUE(QFile::rename(platform::sys::databaseFile(), platform::sys::databaseFile() + u".yedek"_qs));
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    EXPECT_EQ(m_dialogs.lastMessage().flags, 16);
    EXPECT_FALSE(m_dialogs.lastMessage().text.isEmpty());
    EXPECT_EQ(m_kutu->KalanHak(), 3);
    EXPECT_TRUE(m_kutu->isVisible());
    EXPECT_FALSE(m_ana->isVisible());

    // The user may try again once the database is back.
    ASSERT_TRUE(QFile::rename(platform::sys::databaseFile() + u".yedek"_qs, platform::sys::databaseFile()));
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    EXPECT_TRUE(m_ana->isVisible());
}

// What a clerk reads when the database file fails at start: the login box's Tamam gives, in
// Turkish, the cause and what to do, naming the real file, folder, setting or backup folder,
// never the database's English words; the failure costs no try and the box stays.
TEST_F(ShellTest, StartUpFaultsOfTheDatabaseFileAreToldInTurkish)
{
    // Each case damages the file, types credentials, and lists the phrases the Turkish text must
    // contain plus a word expected in the details. Every run first rewrites the intact bytes.
    const QString file = platform::sys::databaseFile();
    const QString folder = QDir::toNativeSeparators(platform::sys::dataFolder());
    const QString yedek = QDir::toNativeSeparators(platform::sys::backupFolder());
    addUser(2, QStringLiteral("ali"), QStringLiteral("1234"), QStringLiteral("1111"));  // a clear password
    m_db.close();
    // The intact file is read once, after the connection is closed, so every case starts from the
    // same bytes.
    const QByteArray intact = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const auto writeFile = [&](const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    struct Case
    {
        const char *name;
        std::function<void()> harm;
        QString user, password;
        QStringList says;
        QString details;  // the database's own words, behind the details button
    };
    // Declared outside the table, so the full-disk lambda can create it and the loop can see
    // whether mounting worked. It lives until the end of the test.
    std::unique_ptr<testdb::SmallDisk> disk;
    const Case cases[] = {
        {"wrong key",
         [&] {
             QFile::remove(file);
             // A database created with another key will not open with the expected one, which the
             // details report as not being a database.
             createDatabase(file, QStringLiteral("baska-bir-anahtar"));
         },
         u"yonetici"_qs, platform::sys::defaultAdminPassword(),
         {u"şifresiyle açılmıyor"_qs, u"KORVADEN_DB_PASSWORD"_qs, QDir::toNativeSeparators(file)},
         u"not a database"_qs},
        {"cut file", [&] { writeFile(intact.left(6000)); }, u"yonetici"_qs, platform::sys::defaultAdminPassword(),
         {u"geri yükleyin"_qs, yedek, QDir::toNativeSeparators(file)}, u"malformed"_qs},
        {"full disk",
         [&] {
             disk = std::make_unique<testdb::SmallDisk>(platform::sys::dataFolder());
             // When nothing can be mounted, the lambda returns early and the check in the loop
             // skips the case instead of failing it.
             if (!disk->mounted())
                 return;
             writeFile(intact);
             // The disk is filled after the intact file is written, so opening succeeds and only
             // the hash write at login runs out of space.
             disk->fill();
         },
         // The clear password is hashed at this login: a write.
         u"ali"_qs, u"1234"_qs, {u"Diskte yer kalmadı"_qs, folder + u" klasörünün bulunduğu diskte yer açın"_qs},
         u"full"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(intact);
        c.harm();
        if (disk && !disk->mounted()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": no file system can be mounted here" << std::endl;
            continue;
        }
        m_kutu->show();
        m_kutu->edKul_Adi()->clear();
        m_kutu->edSifre()->clear();
        QTest::keyClicks(m_kutu->edKul_Adi(), c.user);
        QTest::keyClicks(m_kutu->edSifre(), c.password);
        m_dialogs.messages.clear();
        QTest::mouseClick(m_kutu->findChild<QPushButton *>(QStringLiteral("btnTamam")), Qt::LeftButton);
        // Exactly one message box per attempt. Its text must hold each expected phrase and none of
        // the listed English words; the database's own wording appears only in the details.
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        const QString text = m_dialogs.lastMessage().text;
        EXPECT_EQ(m_dialogs.lastMessage().flags, 16);
        for (const QString &part : c.says)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << " in " << text.toStdString();
        for (const char *english : {"database", "encrypted", "malformed", "disk is full"})
            EXPECT_FALSE(text.contains(QLatin1String(english))) << text.toStdString();
        EXPECT_TRUE(m_dialogs.lastMessage().details.contains(c.details))
            << m_dialogs.lastMessage().details.toStdString();
        EXPECT_EQ(m_kutu->KalanHak(), 3);
        EXPECT_TRUE(m_kutu->isVisible());
        EXPECT_FALSE(m_ana->isVisible());
        // Closing the main window's connection frees the file so the next case can rewrite it.
        m_ana->ConnKorvadenMdb().close();
    }
}

// Texts with quotes and SQL comment marks must fail both through KullaniciGirisi and through the
// box, where such a text costs one try like any other wrong password.
TEST_F(ShellTest, InjectedTextNeverLogsIn)
{
    const char *attempts[][2] = {
        {"yonetici", "' OR '1'='1"},
        {"' OR '1'='1", "' OR '1'='1"},
        {"yonetici' --", "x"},
        {"yonetici", ""},
    };
    // Called before SqlTemp is used directly, as in the other tests that call KullaniciGirisi.
    m_ana->DBBaglantisi();
    for (const auto &a : attempts) {
        SCOPED_TRACE(a[0]);
        TGirisSonucu sonuc = KullaniciGirisi(m_ana->SqlTemp(), QString::fromUtf8(a[0]), QString::fromUtf8(a[1]));
        EXPECT_FALSE(sonuc.basarili);
    }
    login(QStringLiteral("yonetici"), QStringLiteral("' OR '1'='1"));
    EXPECT_FALSE(m_ana->isVisible());
    EXPECT_EQ(m_kutu->KalanHak(), 2);
}

// A row whose password is stored in clear is accepted and rewritten as a salted hash that still
// checks against the same password. Later logins go through the hash, and a different password is
// refused.
TEST_F(ShellTest, ClearPasswordIsAcceptedOnceAndRehashed)
{
    addUser(2, QStringLiteral("ali"), QStringLiteral("1234"), QStringLiteral("1111"));
    m_ana->DBBaglantisi();
    TGirisSonucu sonuc = KullaniciGirisi(m_ana->SqlTemp(), QStringLiteral("ali"), QStringLiteral("1234"));
    ASSERT_TRUE(sonuc.basarili);
    EXPECT_EQ(sonuc.kullaniciAdi, u"ali"_qs);
    const QString stored = storedPassword(QStringLiteral("ali"));
    EXPECT_TRUE(stored.startsWith(u"$y$"));
    EXPECT_EQ(SifreKontrol(QStringLiteral("1234"), stored), TSifreKontrol::Dogru);
    EXPECT_TRUE(KullaniciGirisi(m_ana->SqlTemp(), QStringLiteral("ali"), QStringLiteral("1234")).basarili);
    EXPECT_FALSE(KullaniciGirisi(m_ana->SqlTemp(), QStringLiteral("ali"), QStringLiteral("12345")).basarili);
    // The comparison of names is the database's: case matters.
    EXPECT_FALSE(KullaniciGirisi(m_ana->SqlTemp(), QStringLiteral("ALI"), QStringLiteral("1234")).basarili);
}

// Leaving the year field checks the year against the lowest accepted year and the current year. A
// refused year brings one error box and resets the field to the current year.
TEST_F(ShellTest, WorkingYearBounds)
{
    struct Case
    {
        const char *name;
        QString year;
        bool accepted;
    };
    const int now = QDate::currentDate().year();
    const Case cases[] = {
        {"2006 refused", QStringLiteral("2006"), false},
        {"2007 accepted", QStringLiteral("2007"), true},
        {"current year accepted", QString::number(now), true},
        {"next year refused", QString::number(now + 1), false},
    };
    m_kutu->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.messages.clear();
        m_kutu->edCalismaYili()->setText(c.year);
        // guarded runs the handler so that an escaping exception lands in the default error box,
        // as the non-numeric case below relies on.
        platform::ui::guarded([&] { m_kutu->edCalismaYiliExit(); });
        if (c.accepted) {
            EXPECT_TRUE(m_dialogs.messages.empty());
            EXPECT_EQ(m_kutu->edCalismaYili()->text(), c.year);
        } else {
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(m_dialogs.lastMessage().title, u"Hatalı Çalışma Yılı"_qs);
            EXPECT_EQ(m_dialogs.lastMessage().flags, 16);
            EXPECT_EQ(m_dialogs.lastMessage().text,
                      u"Lütfen Dikkat! Hatalı Çalışma Yılı Girildi. Çalışma Yılı 2007 Yılından Küçük "
                      "Olamaz veya "_qs + currentYear() + u" Yılından Büyük Olamaz."_qs);
            EXPECT_EQ(m_kutu->edCalismaYili()->text(), currentYear());
        }
    }
    // Not a number: a conversion error in the default error box; nothing else changes.
    m_dialogs.messages.clear();
    m_kutu->edCalismaYili()->setText(QStringLiteral("20x6"));
    platform::ui::guarded([&] { m_kutu->edCalismaYiliExit(); });
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, platform::ui::errorBoxTitle());
    EXPECT_TRUE(m_dialogs.lastMessage().text.contains(u"20x6"));

    // The year of a successful login is the box's.
    m_kutu->edCalismaYili()->setText(QStringLiteral("2010"));
    // The year left in the field, not the current year, becomes the main window's working year and
    // appears in its caption.
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    EXPECT_EQ(m_ana->CalismaYili(), u"2010"_qs);
    // The first login shows the main window, whose own caption then holds.
    EXPECT_EQ(m_ana->windowTitle(), u"Kuv Fırın Programı v2.1 - Çalışma Yılı : 2010"_qs);
}

// Each user's string enables exactly the commands at its '1' positions, in menu order. The
// administrator's row is zeroed first to show that its stored string is ignored.
TEST_F(ShellTest, PermissionStringsEnableExactlyTheirCommands)
{
    struct Case
    {
        const char *name;
        QString user;
        QString rights;
        QStringList enabled;
    };
    const QStringList masterData = {QStringLiteral("Cari Hesap Tanıtımı"), QStringLiteral("Ürün Tanıtımı"),
                                    QStringLiteral("Araç Tanıtımı"), QStringLiteral("Fırın Tanıtımı")};
    const Case cases[] = {
        {"four ones", QStringLiteral("ali"), QStringLiteral("1111") + QString(46, u'0'), masterData},
        {"short string counts as zero", QStringLiteral("veli"), QStringLiteral("11"),
         {masterData[0], masterData[1]}},
        {"position 18 is the last command", QStringLiteral("ayse"), QString(17, u'0') + QStringLiteral("1"),
         {QStringLiteral("Hakkinda")}},
    };
    // Keys start at 2, after the administrator's row.
    int no = 2;
    for (const Case &c : cases)
        addUser(no++, c.user, SifreOzeti(QStringLiteral("s")), c.rights);
    m_db.execute(QStringLiteral("UPDATE YETKI SET YETKI = :Y WHERE KUL_ADI = 'yonetici'"), {QString(50, u'0')});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        login(c.user, QStringLiteral("s"));
        ASSERT_EQ(m_ana->KullaniciAdi(), c.user);
        EXPECT_EQ(enabledCommands(*m_ana), c.enabled);
        // Returns to the login box for the next case's login.
        m_ana->KullaniciDegistir1Click();
    }
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    EXPECT_EQ(enabledCommands(*m_ana).size(), 18);   // whatever its row holds
}

// While the first-install flag holds and the administrator still has the default password, showing
// the box brings one notice that names that password. After the hash changes, no notice appears.
TEST_F(ShellTest, FirstRunNoticeOnlyWhileTheDefaultPasswordHolds)
{
    ASSERT_EQ(m_ana->Profil().IlkKurulum, u"EVET"_qs);
    m_kutu->show();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_TRUE(m_dialogs.lastMessage().text.contains(platform::sys::defaultAdminPassword()));
    EXPECT_EQ(m_dialogs.lastMessage().flags, 64);
    m_kutu->hide();

    m_db.execute(QStringLiteral("UPDATE YETKI SET SIFRE = :S WHERE KUL_ADI = 'yonetici'"),
                 {SifreOzeti(QStringLiteral("yeni-sifre"))});
    m_dialogs.messages.clear();
    m_kutu->show();
    EXPECT_TRUE(m_dialogs.messages.empty());
}

// The notice is read by whoever sits at the box: it names the published password only,
// never one given through the setting (not even while "yonetici" still has it).
TEST_F(ShellTest, FirstRunNoticeNeverShowsAPasswordFromTheSetting)
{
    // Saves the environment setting and restores it when the test ends, unsetting it if it was
    // absent, so later tests see the original value.
    struct AdminSetting
    {
        QByteArray old = qgetenv("KORVADEN_ADMIN_PASSWORD");
        ~AdminSetting()
        {
            if (old.isNull())
                qunsetenv("KORVADEN_ADMIN_PASSWORD");
            else
                qputenv("KORVADEN_ADMIN_PASSWORD", old);
        }
    } restore;
    struct Case
    {
        const char *name;
        const char *setting;   // null: not set
        bool named;
    };
    // The notice names the password only when it is the published default, whether the setting is
    // unset or set to that same value. Any other value is left out, while the notice itself still
    // appears.
    const Case cases[] = {
        {"published default", nullptr, true},
        {"the published value set explicitly", "735029", true},
        {"a password of the installation", "Kurulum-91!x", false},
        {"a password that looks like the default's neighbour", "735030", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setting)
            qputenv("KORVADEN_ADMIN_PASSWORD", c.setting);
        else
            qunsetenv("KORVADEN_ADMIN_PASSWORD");
        // The password follows the setting, so the administrator's hash is reset to match it in
        // each case.
        const QString password = platform::sys::defaultAdminPassword();
        m_db.execute(QStringLiteral("UPDATE YETKI SET SIFRE = :S WHERE KUL_ADI = 'yonetici'"),
                     {SifreOzeti(password)});
        m_dialogs.messages.clear();
        m_kutu->show();
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        const QString text = m_dialogs.lastMessage().text;
        EXPECT_TRUE(text.startsWith(u"Lütfen Dikkat! yonetici Adlı Kullanıcının")) << text.toStdString();
        EXPECT_EQ(text.contains(password), c.named) << text.toStdString();
        m_kutu->hide();
    }
}

// A user with every permission who is not yonetici is still refused user administration: an error
// box appears and the login box stays hidden.
TEST_F(ShellTest, OnlyTheAdministratorOpensUserAdministration)
{
    addUser(2, QStringLiteral("ali"), SifreOzeti(QStringLiteral("s")), QString(50, u'1'));
    login(QStringLiteral("ali"), QStringLiteral("s"));
    m_ana->KullaniciYetkilendirme1Click();
    EXPECT_EQ(m_dialogs.lastMessage().title, u"Yetkisiz Kullanıcı"_qs);
    EXPECT_EQ(m_dialogs.lastMessage().flags, 16);
    EXPECT_FALSE(m_kutu->isVisible());
}

// The panel opens in the same box with Kapanis set to close. The password box never shows the
// stored hash and is enabled only while inserting or editing.
TEST_F(ShellTest, UserAdministrationSavesHashesAndProtectsTheAdministrator)
{
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    m_ana->KullaniciYetkilendirme1Click();
    ASSERT_TRUE(m_kutu->YonetimPaneliAcik());
    EXPECT_EQ(m_kutu->Kapanis(), TfrmGirdiKutusu::TKapanis::Kapat);
    auto *nav = m_kutu->DBNavKullanici();
    auto &tbl = m_kutu->tblKullanici();
    EXPECT_FALSE(m_kutu->edYetkiSifre()->isEnabled());
    EXPECT_TRUE(m_kutu->edYetkiSifre()->text().isEmpty());   // never the stored value
    EXPECT_EQ(m_kutu->ChkLstMenuItems()->count(), 18);

    // A new user: key from the table, name, password, two commands ticked.
    nav->click(DBNavigator::Insert);
    ASSERT_EQ(tbl.state(), platform::db::DataSet::State::Insert);
    // The new key comes from the table: 2 follows the administrator's 1.
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("ISLEM_NO")).asInteger(), 2);
    EXPECT_TRUE(m_kutu->edYetkiSifre()->isEnabled());
    EXPECT_EQ(m_kutu->edYetkiSifre()->echoMode(), QLineEdit::Password);  // masked while typed too
    m_kutu->edYetkiKulAdi()->link().write(QStringLiteral("kasiyer"));
    m_kutu->ChkLstMenuItems()->setChecked(0, true);
    m_kutu->ChkLstMenuItems()->setChecked(4, true);

    // Without a password the new row is refused with a message and stays in insert.
    nav->click(DBNavigator::Post);
    EXPECT_EQ(tbl.state(), platform::db::DataSet::State::Insert);
    EXPECT_TRUE(m_dialogs.lastMessage().text.contains(u"Şifre"));

    m_kutu->edYetkiSifre()->setText(QStringLiteral("kasa-2024"));
    nav->click(DBNavigator::Post);
    ASSERT_EQ(tbl.state(), platform::db::DataSet::State::Browse);
    const QString hash = storedPassword(QStringLiteral("kasiyer"));
    EXPECT_EQ(SifreKontrol(QStringLiteral("kasa-2024"), hash), TSifreKontrol::Dogru);
    // Ticks on items 0 and 4 become '1' at positions 1 and 5, padded with zeros to 50 characters.
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT YETKI FROM YETKI WHERE KUL_ADI = 'kasiyer'")).toString().toStdString(),
              (u"10001"_qs + QString(45, u'0')).toStdString());
    EXPECT_TRUE(m_kutu->edYetkiSifre()->text().isEmpty());

    // Editing with an empty password box keeps the hash.
    nav->click(DBNavigator::Edit);
    // Ticking item 1 as well gives 11001 followed by zeros, while the empty password box leaves
    // the hash untouched.
    m_kutu->ChkLstMenuItems()->setChecked(1, true);
    nav->click(DBNavigator::Post);
    EXPECT_EQ(storedPassword(QStringLiteral("kasiyer")), hash);
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT YETKI FROM YETKI WHERE KUL_ADI = 'kasiyer'")).toString(),
              u"11001"_qs + QString(45, u'0'));

    // Clicking a row shows that user's permissions, locked until edit.
    auto *grid = m_kutu->KullaniciDBGrid();
    // Clicks the column-1 cell that holds the name, which moves the table to that row.
    const auto clickUser = [&](const QString &name) {
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, 1);
            if (index.data().toString() == name)
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        }
    };
    clickUser(QStringLiteral("yonetici"));
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("KUL_ADI")).asString(), u"yonetici"_qs);
    EXPECT_EQ(m_kutu->ChkLstMenuItems()->checkedList(), QList<bool>(18, true));
    clickUser(QStringLiteral("kasiyer"));
    EXPECT_EQ(tbl.fieldByName(QStringLiteral("KUL_ADI")).asString(), u"kasiyer"_qs);
    // kasiyer has three ticks, and the list stays disabled in browse state.
    EXPECT_EQ(m_kutu->ChkLstMenuItems()->checkedList().count(true), 3);
    EXPECT_FALSE(m_kutu->ChkLstMenuItems()->isEnabled());

    // A second row may not take an existing name.
    nav->click(DBNavigator::Edit);
    m_kutu->edYetkiKulAdi()->link().write(QStringLiteral("yonetici"));
    nav->click(DBNavigator::Post);
    // The duplicate name keeps the table in Edit, and Cancel then restores the row.
    EXPECT_EQ(tbl.state(), platform::db::DataSet::State::Edit);
    nav->click(DBNavigator::Cancel);

    // The administrator: name and permissions locked while editing, row never deleted.
    ASSERT_TRUE(tbl.locate(QStringLiteral("KUL_ADI"), QStringLiteral("yonetici")));
    nav->click(DBNavigator::Edit);
    EXPECT_FALSE(m_kutu->edYetkiKulAdi()->isEnabled());
    EXPECT_FALSE(m_kutu->ChkLstMenuItems()->isEnabled());
    EXPECT_TRUE(m_kutu->edYetkiSifre()->isEnabled());
    nav->click(DBNavigator::Cancel);
    // The confirmation is answered OK, so the row that survives is kept by the panel itself, not
    // by a refused question.
    m_dialogs.messageAnswers = {platform::ui::IdOk};
    nav->click(DBNavigator::Delete);
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM YETKI WHERE KUL_ADI = 'yonetici'")).toInt(), 1);

    m_kutu->btnYetkiCikisClick();
    EXPECT_FALSE(m_kutu->isVisible());

    // The new user logs in with the new password.
    m_ana->KullaniciDegistir1Click();
    // The login box reopens, so the new user's password and three commands can be checked.
    login(QStringLiteral("kasiyer"), QStringLiteral("kasa-2024"));
    EXPECT_EQ(m_ana->KullaniciAdi(), u"kasiyer"_qs);
    EXPECT_EQ(enabledCommands(*m_ana).size(), 3);
}

// Moving through the grid with the arrow keys must move the table cursor and reload the ticks from
// that row's string, just as a mouse click does.
TEST_F(ShellTest, ArrowKeysInTheUserGridMoveThePermissionListWithThem)
{
    addUser(2, QStringLiteral("kasiyer"), SifreOzeti(QStringLiteral("k")), u"111"_qs + QString(47, u'0'));
    addUser(3, QStringLiteral("usta"), SifreOzeti(QStringLiteral("u")), u"11111"_qs + QString(45, u'0'));
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    m_ana->KullaniciYetkilendirme1Click();
    QApplication::setActiveWindow(m_kutu.get());
    auto &tbl = m_kutu->tblKullanici();
    auto *grid = m_kutu->KullaniciDBGrid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    ASSERT_EQ(tbl.fieldByName(QStringLiteral("KUL_ADI")).asString(), u"yonetici"_qs);
    ASSERT_EQ(m_kutu->ChkLstMenuItems()->checkedList().count(true), 18);

    struct Case
    {
        const char *name;
        Qt::Key key;
        const char16_t *user;
        int ticked;
    };
    const Case cases[] = {
        {"down to kasiyer", Qt::Key_Down, u"kasiyer", 3},
        {"down to usta", Qt::Key_Down, u"usta", 5},
        {"up again", Qt::Key_Up, u"kasiyer", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(grid, c.key);
        EXPECT_EQ(tbl.fieldByName(QStringLiteral("KUL_ADI")).asString(), QString::fromUtf16(c.user));
        EXPECT_EQ(m_kutu->ChkLstMenuItems()->checkedList().count(true), c.ticked);
        EXPECT_FALSE(m_kutu->ChkLstMenuItems()->isEnabled());
    }

    // Edit then Post on the row reached by the keyboard keeps its own three commands.
    auto *nav = m_kutu->DBNavKullanici();
    // Edit enables the list with kasiyer's three ticks still in place, so Post writes back the
    // same string.
    QTest::mouseClick(nav->button(DBNavigator::Edit), Qt::LeftButton);
    EXPECT_TRUE(m_kutu->ChkLstMenuItems()->isEnabled());
    EXPECT_EQ(m_kutu->ChkLstMenuItems()->checkedList().count(true), 3);
    QTest::mouseClick(nav->button(DBNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT YETKI FROM YETKI WHERE KUL_ADI = 'kasiyer'")).toString(),
              u"111"_qs + QString(47, u'0'));
}

TEST_F(ShellTest, UserNameInAnyCaseLogsInWithoutCostingATry)
{
    struct Case
    {
        const char *name;
        const char16_t *typed;
        bool in;
    };
    const Case cases[] = {
        {"capital initial", u"Yonetici", true},
        {"Turkish capitals", u"YONETİCİ", true},
        {"dotless capital I is another letter", u"YONETICI", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int tries = m_kutu->KalanHak();
        if (m_kutu->isVisible())
            m_kutu->hide();
        login(QString::fromUtf16(c.typed), platform::sys::defaultAdminPassword());
        EXPECT_EQ(m_kutu->KalanHak(), c.in ? tries : tries - 1);
        if (c.in) {
            EXPECT_EQ(m_ana->KullaniciAdi(), u"yonetici"_qs);  // as the row holds it
        }
    }
}

class GirisTest : public TanitimTest
{
};

TEST_P(GirisTest, UserNamesCompareWithoutCaseByTheTurkishRules)
{
    const struct
    {
        int no;
        const char16_t *name, *password;
    } users[] = {{1, u"yonetici", u"gizli"}, {2, u"Işık", u"ışık-1"}};
    for (const auto &u : users)
        conn().execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI, SIFRE, YETKI) VALUES (:NO, :AD, :SIFRE, :Y)"),
                       {u.no, QString::fromUtf16(u.name), SifreOzeti(QString::fromUtf16(u.password)),
                        QString(50, u'1')});
    struct Case
    {
        const char *name;
        const char16_t *typed, *password, *user;  // user: the row logged in, nullptr: none
    };
    const Case cases[] = {
        {"as stored", u"yonetici", u"gizli", u"yonetici"},
        {"capital initial", u"Yonetici", u"gizli", u"yonetici"},
        {"Turkish capitals", u"YONETİCİ", u"gizli", u"yonetici"},
        {"dotless I is another letter", u"YONETICI", u"gizli", nullptr},
        {"dotless name in capitals", u"IŞIK", u"ışık-1", u"Işık"},
        {"dotless name in small letters", u"ışık", u"ışık-1", u"Işık"},
        {"dotted i is another letter", u"işik", u"ışık-1", nullptr},
        {"right name, wrong password", u"Yonetici", u"ışık-1", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TGirisSonucu sonuc =
            KullaniciGirisi(m_ana->SqlTemp(), QString::fromUtf16(c.typed), QString::fromUtf16(c.password));
        EXPECT_EQ(sonuc.basarili, c.user != nullptr);
        if (c.user) {
            EXPECT_EQ(sonuc.kullaniciAdi, QString::fromUtf16(c.user));
        }
    }
    // Names stay unique that way.
    EXPECT_TRUE(KullaniciAdiBaskasinda(m_ana->QryDegisken(), QStringLiteral("YONETİCİ"), 2));
    EXPECT_FALSE(KullaniciAdiBaskasinda(m_ana->QryDegisken(), QStringLiteral("YONETİCİ"), 1));  // its own row
    EXPECT_TRUE(KullaniciAdiBaskasinda(m_ana->QryDegisken(), QStringLiteral("IŞIK"), 3));
    EXPECT_FALSE(KullaniciAdiBaskasinda(m_ana->QryDegisken(), QStringLiteral("İŞİK"), 3));
}

// Registers the parameterized GirisTest; its parameter values come from the macro.
KORVADEN_BOTH_DATABASES(GirisTest);

// A new user being typed in user administration: "Çıkış", Escape and the box's close ask
// first; "No" keeps what was typed, "Yes" drops it, and the password typed for it is gone
// when the box opens again (no dots on the administrator's row).
// "+" in user administration: what the administrator types next arrives in the user name
// box; after the save, whose button is then disabled, the keyboard is on the list of users.
TEST_F(ShellTest, TypingRightAfterPlusInUserAdministrationArrivesInTheNameBox)
{
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    m_ana->KullaniciYetkilendirme1Click();
    ASSERT_TRUE(m_kutu->YonetimPaneliAcik());
    QApplication::setActiveWindow(m_kutu.get());
    auto *nav = m_kutu->DBNavKullanici();
    // Insert must move focus to the name box, because the next keystrokes go to whichever widget
    // has focus.
    QTest::mouseClick(nav->button(DBNavigator::Insert), Qt::LeftButton);
    ASSERT_EQ(m_kutu->tblKullanici().state(), platform::db::DataSet::State::Insert);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("kasiyer"));
    EXPECT_EQ(m_kutu->edYetkiKulAdi()->text(), QStringLiteral("kasiyer"));
    QTest::mouseClick(m_kutu->edYetkiSifre(), Qt::LeftButton);
    QTest::keyClicks(m_kutu->edYetkiSifre(), QStringLiteral("kasa-2024"));
    QTest::mouseClick(nav->button(DBNavigator::Post), Qt::LeftButton);
    ASSERT_EQ(m_kutu->tblKullanici().state(), platform::db::DataSet::State::Browse);
    // After the save, Post is disabled and focus is back on the grid.
    EXPECT_FALSE(nav->button(DBNavigator::Post)->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(m_kutu->KullaniciDBGrid()));
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM YETKI WHERE KUL_ADI = 'kasiyer'")).toInt(), 1);
}

// Each exit is tried twice. Answered No, the question keeps the box, the insert and the typed
// password. Answered Yes, the new row is dropped and the password box is emptied, so it is blank
// when the panel reopens.
TEST_F(ShellTest, LeavingUserAdministrationWithANewUserAsksAndForgetsItsPassword)
{
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    const struct Exit
    {
        const char *name;
        std::function<void(TfrmGirdiKutusu &)> leave;
    } exits[] = {
        {"its Çıkış button",
         [](TfrmGirdiKutusu &k) {
             QTest::mouseClick(k.findChild<QPushButton *>(QStringLiteral("btnYetkiCikis")), Qt::LeftButton);
         }},
        {"the box's close", [](TfrmGirdiKutusu &k) { k.close(); }},
    };
    auto &tbl = m_kutu->tblKullanici();
    for (const Exit &exit : exits) {
        SCOPED_TRACE(exit.name);
        // Opened (again, after "Çıkış"): the administrator's row, the password box empty.
        m_ana->KullaniciYetkilendirme1Click();
        ASSERT_TRUE(m_kutu->YonetimPaneliAcik());
        EXPECT_EQ(tbl.fieldByName(QStringLiteral("KUL_ADI")).asString(), u"yonetici"_qs);
        EXPECT_TRUE(m_kutu->edYetkiSifre()->text().isEmpty());
        QTest::mouseClick(m_kutu->DBNavKullanici()->button(DBNavigator::Insert), Qt::LeftButton);
        ASSERT_EQ(tbl.state(), platform::db::DataSet::State::Insert);
        QTest::keyClicks(m_kutu->edYetkiKulAdi(), QStringLiteral("kasiyer"));
        QTest::keyClicks(m_kutu->edYetkiSifre(), QStringLiteral("gizli-42"));

        m_dialogs.messages.clear();
        // Answers are used in order: No here, and Yes for the second exit below.
        m_dialogs.messageAnswers.push_back(platform::ui::IdNo);
        exit.leave(*m_kutu);
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, u"Kaydedilmemiş Bilgi"_qs);
        EXPECT_TRUE(m_kutu->isVisible());
        EXPECT_FALSE(m_kutu->ProgramBitti());
        EXPECT_EQ(tbl.state(), platform::db::DataSet::State::Insert);
        EXPECT_EQ(m_kutu->edYetkiSifre()->text(), u"gizli-42"_qs);

        // Escape drops the new user and keeps the box.
        QTest::keyClick(m_kutu->edYetkiSifre(), Qt::Key_Escape);
        EXPECT_TRUE(m_kutu->isVisible());
        EXPECT_EQ(tbl.state(), platform::db::DataSet::State::Browse);
        EXPECT_TRUE(m_kutu->edYetkiSifre()->text().isEmpty());

        QTest::mouseClick(m_kutu->DBNavKullanici()->button(DBNavigator::Insert), Qt::LeftButton);
        QTest::keyClicks(m_kutu->edYetkiSifre(), QStringLiteral("gizli-43"));
        m_dialogs.messageAnswers.push_back(platform::ui::IdYes);
        // Closing the box in the panel ends the program after the question, while Çıkış only hides
        // the box.
        const bool closing = QString::fromLatin1(exit.name).contains(u"close");
        if (closing) {
            // Closing the box in administration ends the program, after the question.
            exit.leave(*m_kutu);
            EXPECT_TRUE(m_kutu->ProgramBitti());
        } else {
            exit.leave(*m_kutu);
            EXPECT_FALSE(m_kutu->isVisible());
        }
        EXPECT_EQ(m_dialogs.messages.size(), 2u);
        // Only the administrator's row remains, so neither the cancelled user nor the dropped one
        // was saved.
        EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM YETKI")).toInt(), 1);
        EXPECT_TRUE(m_kutu->edYetkiSifre()->text().isEmpty());
    }
}
