#include "ShellFixture.h"

#include "app/Bakim.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/sys/Process.h"
#include "tests/ScopedEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <iostream>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList dataFiles()
{
    return QDir(platform::sys::dataFolder()).entryList(QDir::Files, QDir::Name);
}

// The database file and the lock file every connection to it holds.
const QStringList veritabaniDosyalari{u"KORVADEN.MDB"_qs, u"KORVADEN.MDB-lock"_qs};

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A shell script named pg_dump in `bin` that stands in for the dump client.
bool standInClient(const QTemporaryDir &bin, const QByteArray &script)
{
    QFile client(bin.filePath(QStringLiteral("pg_dump")));
    if (!bin.isValid() || !client.open(QIODevice::WriteOnly))
        return false;
    client.write("#!/bin/sh\n" + script);
    client.close();
    return client.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

mode_t fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// Compaction writes a new file; it keeps the mode and group the installation gave the old
// one, whatever they are.
TEST_F(ShellTest, CompactionKeepsTheFilesModeAndGroup)
{
    m_db.close();
    const QByteArray path = QFile::encodeName(platform::sys::databaseFile());
    EXPECT_EQ(fileMode(platform::sys::databaseFile()), 0600u);   // as it was created
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    // A group of the bakery's staff: any group the test may give (root may give any).
    const gid_t group = ::geteuid() == 0 ? before.st_gid + 1 : before.st_gid;
    ASSERT_EQ(::chown(path.constData(), static_cast<uid_t>(-1), group), 0);
    for (const mode_t mode : {mode_t(0640), mode_t(0600), mode_t(0660)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
        const TBakimSonucu sonuc = funcVTBakimi(platform::sys::databaseFile(), platform::sys::databasePassword());
        ASSERT_TRUE(sonuc.basarili) << sonuc.hata.toStdString();
        struct stat after {};
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_gid, group);
        EXPECT_EQ(after.st_uid, before.st_uid);
    }
}

// A database file nobody may write (made read-only on purpose, owned by whoever): the menu's
// compaction refuses it with the reason, even for a user whom the system would let replace
// it, and leaves the file as it was: its bytes, mode, owner and group.
TEST_F(ShellTest, CompactionRefusesAReadOnlyFileAndLeavesItAsItWas)
{
    m_db.close();
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    const QString dosya = platform::sys::databaseFile();
    const QByteArray path = QFile::encodeName(dosya);
    struct Case
    {
        const char *name;
        mode_t mode;
        bool otherOwner;  // owned by another user (only root may give a file away)
    };
    const Case cases[] = {
        {"read-only, another user's", 0444, true},
        {"read-only, the user's own", 0444, false},
        {"readable by its owner only, no write", 0400, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.name << ": only root may give a file to another user" << std::endl;
            continue;
        }
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.constData(), &before), 0);
        const QByteArray original = fileBytes(dosya);

        m_dialogs.messages.clear();
        EXPECT_TRUE(platform::ui::guarded([&] { m_ana->Komut(QStringLiteral("Programa Bakım Yap"))->trigger(); }));
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].title, u"Hata"_qs);
        EXPECT_TRUE(m_dialogs.messages[0].text.contains(QDir::toNativeSeparators(dosya) + u" dosyasına yazılamıyor"_qs))
            << m_dialogs.messages[0].text.toStdString();
        EXPECT_TRUE(m_dialogs.messages[0].text.contains(u"salt okunur")) << m_dialogs.messages[0].text.toStdString();

        struct stat after {};
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(fileBytes(dosya), original);
        EXPECT_EQ(dataFiles(), veritabaniDosyalari);
        ASSERT_EQ(::chown(path.constData(), ::geteuid(), ::getegid()), 0);
    }
}

namespace {
const char *const bakimDosyasiVariable = "KORVADEN_TEST_BAKIM_FILE";
}

// Run only as the child of CompactionByAnotherUserLeavesAFileItCouldNotGiveBack (skipped
// otherwise): compacts the file named in its environment and prints the outcome.
TEST(BakimWorker, CompactsTheFileItIsGiven)
{
    if (!qEnvironmentVariableIsSet(bakimDosyasiVariable))
        GTEST_SKIP() << "started by CompactionByAnotherUserLeavesAFileItCouldNotGiveBack";
    const TBakimSonucu sonuc =
        funcVTBakimi(qEnvironmentVariable(bakimDosyasiVariable), platform::sys::databasePassword());
    std::cout << "basarili=" << sonuc.basarili << "\nhata=" << sonuc.hata.toStdString() << std::endl;
}

// A file every user may write but that belongs to another: the compacted file could not keep
// its owner, so a compaction by this user refuses it and leaves it as it was, instead of
// putting a file of its own in its place that the owner may no longer open.
TEST_F(ShellTest, CompactionByAnotherUserLeavesAFileItCouldNotGiveBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may start the compaction as another user";
    m_db.close();
    const QString dosya = platform::sys::databaseFile();
    const QByteArray path = QFile::encodeName(dosya);
    // The other user reaches the folder and the file.
    ASSERT_EQ(::chmod(QFile::encodeName(m_home.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(platform::sys::dataFolder()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(path.constData(), 0666), 0);
    QFile::remove(dosya + QStringLiteral("-lock"));
    struct stat before {};
    ASSERT_EQ(::stat(path.constData(), &before), 0);
    const QByteArray original = fileBytes(dosya);

    QProcessEnvironment env;
    env.insert(QString::fromLatin1(bakimDosyasiVariable), dosya);
    const platform::sys::ProcessResult run = platform::sys::runProcess(
        QStringLiteral("runuser"),
        {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
         QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), QStringLiteral("--gtest_filter=BakimWorker.*")},
        env, 60000);
    ASSERT_TRUE(run.ok()) << run.standardOutput.constData() << run.standardError.constData();
    const QString out = QString::fromUtf8(run.standardOutput);
    EXPECT_TRUE(out.contains(u"basarili=0")) << out.toStdString();
    EXPECT_TRUE(out.contains(u"başka bir kullanıcıya ya da gruba ait")) << out.toStdString();

    struct stat after {};
    ASSERT_EQ(::stat(path.constData(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(fileBytes(dosya), original);
    EXPECT_FALSE(QFileInfo::exists(dosya + QStringLiteral("x")));
}

// A keyed copy that an interrupted (killed) compaction left goes when the program starts,
// with the journal and lock file the database made beside it; but only while nothing has the
// file open. While a compaction holds it the copy is that compaction's work, and while
// another instance has it open no compaction can be at work, so the copy waits for a start
// or a compaction that finds the file free.
TEST_F(ShellTest, StaleCompactedCopyIsRemovedAtStartOnlyWhileTheFileIsFree)
{
    m_db.close();
    const QString stale = platform::sys::databaseFile() + QStringLiteral("x");
    platform::db::ConnectionParams compaction = dbParams();
    compaction.exclusive = true;
    struct Case
    {
        const char *name;
        std::optional<platform::db::ConnectionParams> holder;  // who has the file open meanwhile
        bool removed;
    };
    const Case cases[] = {
        {"a compaction at work", compaction, false},
        {"another instance", dbParams(), false},
        {"nobody", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &ek : {QString(), QStringLiteral("-journal"), QStringLiteral("-lock")}) {
            QFile file(stale + ek);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(fileBytes(platform::sys::databaseFile()).left(ek.isEmpty() ? -1 : 512));
        }
        const QByteArray copy = fileBytes(stale);
        platform::db::Connection holder;
        if (c.holder)
            holder.open(*c.holder);
        TfrmAnaForm ana;
        if (c.removed) {
            EXPECT_EQ(dataFiles(), veritabaniDosyalari);
        } else {
            EXPECT_EQ(fileBytes(stale), copy);
            EXPECT_EQ(dataFiles().size(), 5);
        }
    }
}

// Programs starting, one after another, while a compaction runs: the compaction stays whole
// and succeeds every time, and the file keeps every row.
TEST_F(ShellTest, StartsDuringACompactionLeaveItWhole)
{
    {
        platform::db::Transaction t(m_db);
        for (int i = 1; i <= 20000; ++i)
            m_db.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO, SOFOR_ADI) VALUES (:N, :P, :S)"),
                         {i, QStringLiteral("34 K %1").arg(i % 1000), QString(20, u'ş')});
        t.commit();
    }
    m_db.close();
    const QString copy = platform::sys::databaseFile() + QStringLiteral("x");
    std::atomic<int> compactions{0};
    std::atomic<bool> done{false};
    QStringList failures;
    std::thread compacting([&] {
        for (int run = 0; run < 20 && !done; ++run) {
            const TBakimSonucu sonuc = funcVTBakimi(platform::sys::databaseFile(), platform::sys::databasePassword());
            // A start that looks at the file in the very moment between two compactions keeps
            // the next one from beginning, as any open program does: refused before it began,
            // that one broke nothing.
            if (sonuc.basarili)
                ++compactions;
            else if (!sonuc.hata.contains(u"pencerede açık"))
                failures << sonuc.hata;
        }
        done = true;
    });
    // A program starts whenever the compaction is seen at work.
    int startsDuringCompaction = 0;
    while (!done) {
        if (!QFileInfo::exists(copy))
            continue;
        TfrmAnaForm ana;
        if (++startsDuringCompaction >= 10)
            done = true;
    }
    compacting.join();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    EXPECT_GT(startsDuringCompaction, 0) << "no start met a compaction at work";
    EXPECT_GT(compactions, 0);
    EXPECT_FALSE(QFileInfo::exists(copy));
    platform::db::Connection after;
    after.open(dbParams());
    EXPECT_EQ(after.scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA")).toInt(), 20000);
    EXPECT_EQ(after.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), u"ok"_qs);
}

// Another instance (a second workstation) has the file open: compacting would replace the
// file under it, so the compaction is refused with a message, and the other instance goes
// on saving into the same file. Once it has closed the file, the compaction runs.
TEST_F(ShellTest, CompactionIsRefusedWhileAnotherInstanceHasTheFileOpen)
{
    m_db.close();
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    platform::db::Connection other;
    other.open(dbParams());
    const QByteArray original = fileBytes(platform::sys::databaseFile());

    m_dialogs.messages.clear();
    EXPECT_TRUE(platform::ui::guarded([&] { m_ana->VeritabaniBakimiYap1Click(); }));
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].title, u"Hata"_qs);
    EXPECT_TRUE(m_dialogs.messages[0].text.contains(u"başka bir bilgisayarda veya pencerede açık"))
        << m_dialogs.messages[0].text.toStdString();
    EXPECT_EQ(fileBytes(platform::sys::databaseFile()), original);
    EXPECT_EQ(dataFiles(), veritabaniDosyalari);
    EXPECT_TRUE(m_ana->ConnKorvadenMdb().isConnected());

    // Both instances save into the one file as before.
    other.execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (1, '34 DG 1')"));
    m_ana->ConnKorvadenMdb().execute(QStringLiteral("INSERT INTO ARABA (ARAC_NO, PLAKA_NO) VALUES (2, '34 DG 2')"));
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA")).toInt(), 2);

    other.close();
    m_dialogs.messages.clear();
    m_ana->VeritabaniBakimiYap1Click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, u"Bakım"_qs) << m_dialogs.lastMessage().text.toStdString();
    EXPECT_EQ(m_ana->ConnKorvadenMdb().scalar(QStringLiteral("SELECT COUNT(*) FROM ARABA")).toInt(), 2);
}

TEST_F(ShellTest, CompactionLeavesOneValidKeyedFile)
{
    // Rows added and removed leave free pages behind for the compaction to drop.
    for (int i = 1; i <= 20; ++i)
        m_db.execute(QStringLiteral("INSERT INTO KISI (KISI_NO, ACIKLAMA) VALUES (:NO, :NOT)"),
                     {i, QString(8000, u'x')});
    m_db.execute(QStringLiteral("DELETE FROM KISI"));
    m_db.close();
    const qint64 before = QFileInfo(platform::sys::databaseFile()).size();

    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    m_dialogs.messages.clear();
    m_ana->VeritabaniBakimiYap1Click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, u"Bakım"_qs) << m_dialogs.lastMessage().text.toStdString();
    EXPECT_EQ(m_dialogs.lastMessage().text, u" Veri Tabanı Bakım İşlemi Başarılı Olarak Tamamlanmıştır. "_qs);
    EXPECT_TRUE(m_ana->ConnKorvadenMdb().isConnected());   // opened again

    EXPECT_EQ(dataFiles(), veritabaniDosyalari);
    EXPECT_LT(QFileInfo(platform::sys::databaseFile()).size(), before);
    m_db.open(dbParams());
    EXPECT_EQ(m_db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), u"ok"_qs);
    EXPECT_EQ(m_db.scalar(QStringLiteral("SELECT KUL_ADI FROM YETKI")).toString(), u"yonetici"_qs);
    m_db.close();

    // The file is still keyed: without the key it does not open.
    platform::db::ConnectionParams wrong = dbParams();
    wrong.password = QStringLiteral("baska");
    platform::db::Connection other;
    EXPECT_THROW(other.open(wrong), platform::db::DbError);
}

TEST_F(ShellTest, FailedCompactionKeepsTheOriginalAndReportsIt)
{
    m_db.close();
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    struct Case
    {
        const char *name;
        QString key;
    };
    // A wrong key (the file cannot be read) and a stale copy from an earlier interrupted run.
    // The file is compacted with no connection open, as the menu command does.
    m_ana->ConnKorvadenMdb().close();
    const Case cases[] = {{"wrong key", QStringLiteral("yanlis")}, {"stale copy", QString()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray original = fileBytes(platform::sys::databaseFile());
        if (c.key.isEmpty()) {
            QFile stale(platform::sys::databaseFile() + QStringLiteral("x"));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("eski yarım kopya");
            stale.close();
            EXPECT_TRUE(funcVTBakimi(platform::sys::databaseFile(), platform::sys::databasePassword()).basarili);
        } else {
            const TBakimSonucu sonuc = funcVTBakimi(platform::sys::databaseFile(), c.key);
            EXPECT_FALSE(sonuc.basarili);
            EXPECT_FALSE(sonuc.hata.isEmpty());
            EXPECT_EQ(fileBytes(platform::sys::databaseFile()), original);
        }
        EXPECT_EQ(dataFiles(), veritabaniDosyalari);
    }

    // Through the menu: a file that is not a database gives the error box, never "Bakım".
    QFile bad(platform::sys::databaseFile());
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write(QByteArray(4096, 'z'));
    bad.close();
    m_dialogs.messages.clear();
    // The connection is opened again after the report; on this file that fails as well, and
    // its error reaches the default error box.
    EXPECT_FALSE(platform::ui::guarded([&] { m_ana->VeritabaniBakimiYap1Click(); }));
    ASSERT_EQ(m_dialogs.messages.size(), 2u);
    EXPECT_EQ(m_dialogs.messages[0].title, u"Hata"_qs);
    EXPECT_EQ(m_dialogs.messages[0].flags, 16);
    EXPECT_TRUE(m_dialogs.messages[0].text.startsWith(u"Lütfen Dikkat! Hata. Veri Tabanı Bakımı Yapılamadı."));
    EXPECT_EQ(m_dialogs.messages[1].title, platform::ui::errorBoxTitle());
    EXPECT_EQ(fileBytes(platform::sys::databaseFile()), QByteArray(4096, 'z'));
    EXPECT_EQ(dataFiles(), veritabaniDosyalari);
}

TEST_F(ShellTest, FailedCompactionLeavesAWorkingConnection)
{
    m_db.close();
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    // A folder where the compacted copy must go: the copy cannot be made, the file is intact.
    const QString engel = platform::sys::databaseFile() + QStringLiteral("x");
    ASSERT_TRUE(QDir().mkpath(engel + QStringLiteral("/icerik")));
    const QByteArray original = fileBytes(platform::sys::databaseFile());

    struct Case
    {
        const char *name;
        void (TfrmAnaForm::*command)();
    };
    const Case cases[] = {
        {"Programa Bakım Yap", &TfrmAnaForm::VeritabaniBakimiYap1Click},
        {"Veritabanı Güncelle", &TfrmAnaForm::VeritabaniGuncelle1Click},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.messages.clear();
        EXPECT_TRUE(platform::ui::guarded([&] { (m_ana.get()->*c.command)(); }));
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.lastMessage().title, u"Hata"_qs);
        EXPECT_EQ(fileBytes(platform::sys::databaseFile()), original);
        // The screens go on working on the same file.
        EXPECT_TRUE(m_ana->ConnKorvadenMdb().isConnected());
        EXPECT_EQ(m_ana->ConnKorvadenMdb().scalar(QStringLiteral("SELECT KUL_ADI FROM YETKI")).toString(),
                  u"yonetici"_qs);
    }
    QDir(engel).removeRecursively();
}

TEST_F(ShellTest, BackupOnTheEmbeddedDatabaseOnlyShowsTheNotice)
{
    login(QStringLiteral("yonetici"), platform::sys::defaultAdminPassword());
    m_dialogs.messages.clear();
    m_ana->YedeklemeYap1Click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, u"CD Yazıcı ile Yedek Alınız."_qs);
    EXPECT_EQ(m_dialogs.lastMessage().flags, 64);
    EXPECT_TRUE(m_dialogs.startedProcesses.empty());
    EXPECT_FALSE(QFileInfo::exists(platform::sys::backupFolder()));
}

TEST(Yedek, NamesThatCouldBeOptionsAreRefused)
{
    struct Case
    {
        const char *name;
        bool server;
        bool database;
    };
    const Case cases[] = {
        {"KORVADEN", true, true},
        {"db.example.com", true, true},
        {"127.0.0.1", true, true},
        {"-oProxyCommand", false, false},
        {"--file=/etc/passwd", false, false},
        {"host=evil dbname=x", false, false},
        {"a b", false, false},
        {"postgresql://x", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SunucuAdiGecerli(QString::fromUtf8(c.name)), c.server);
        EXPECT_EQ(VeritabaniAdiGecerli(QString::fromUtf8(c.name)), c.database);
    }
    TYedekAyarlari ayarlar;
    ayarlar.veritabani = QStringLiteral("-x");
    QTemporaryDir dir;
    ayarlar.klasor = dir.path();
    const TBakimSonucu sonuc = SunucuYedekle(ayarlar);
    EXPECT_FALSE(sonuc.basarili);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(Yedek, MissingFolderThatCannotBeMadeRaisesTheMessage)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("YEDEK")));   // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TYedekAyarlari ayarlar;
    ayarlar.veritabani = QStringLiteral("KORVADEN");
    ayarlar.klasor = dir.filePath(QStringLiteral("YEDEK"));
    try {
        SunucuYedekle(ayarlar);
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QDir::toNativeSeparators(ayarlar.klasor) + u"  Klasörünü Kendiniz Oluşturunuz."_qs);
    }
}

// Against the test cluster: a real dump that pg_restore reads back, and a failure that
// keeps the previous backup and reports the client's message.
TEST(Yedek, ServerDumpIsReadableByTheRestoreClient)
{
    const QString host = qEnvironmentVariable("KORVADEN_TEST_PGHOST");
    if (host.isEmpty()) {
        if (qEnvironmentVariable("KORVADEN_REQUIRE_PG") == u"1")
            FAIL() << "KORVADEN_TEST_PGHOST is not set";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    platform::db::ConnectionParams admin;
    admin.provider = platform::db::Provider::PostgreSQL;
    admin.host = host;
    admin.port = qEnvironmentVariableIntValue("KORVADEN_TEST_PGPORT");
    admin.user = qEnvironmentVariable("KORVADEN_TEST_PGUSER");
    admin.password = qEnvironmentVariable("KORVADEN_TEST_PGPASSWORD");
    admin.database = QStringLiteral("postgres");
    const QString name = QStringLiteral("korvaden_yedek_")
                         + QUuid::createUuid().toString(QUuid::Id128).left(12);

    platform::db::Connection server;
    server.open(admin);
    server.execute(QStringLiteral("CREATE DATABASE ") + name);
    {
        platform::db::ConnectionParams p = admin;
        p.database = name;
        platform::db::Connection db;
        db.open(p);
        db.executeScript(schemaScript(QStringLiteral("postgresql.sql")));
        db.execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, KUL_ADI, SIFRE, YETKI) VALUES (1, 'yonetici', 'x', 'y')"));
    }

    QTemporaryDir dir;
    TYedekAyarlari ayarlar;
    ayarlar.sunucu = admin.host;
    ayarlar.port = admin.port;
    ayarlar.kullanici = admin.user;
    ayarlar.sifre = admin.password;
    ayarlar.veritabani = name;
    ayarlar.klasor = dir.filePath(QStringLiteral("YEDEK"));
    const QString pgBin = qEnvironmentVariable("KORVADEN_PGBIN");
    if (!pgBin.isEmpty())
        ayarlar.program = QDir(pgBin).filePath(QStringLiteral("pg_dump"));

    const mode_t umask = ::umask(022);   // the usual umask would leave the dump 0644
    const TBakimSonucu sonuc = SunucuYedekle(ayarlar);
    ::umask(umask);
    EXPECT_TRUE(sonuc.basarili) << sonuc.hata.toStdString();
    const QString file = YedekDosyasi(ayarlar);
    EXPECT_TRUE(file.endsWith(name + u".BAK"_qs));
    EXPECT_EQ(fileMode(file), 0600u);   // it holds every user's password hash
    const QString restore = pgBin.isEmpty() ? QStringLiteral("pg_restore")
                                            : QDir(pgBin).filePath(QStringLiteral("pg_restore"));
    const platform::sys::ProcessResult list =
        platform::sys::runProcess(restore, {QStringLiteral("--list"), file});
    EXPECT_TRUE(list.ok()) << list.standardError.toStdString();
    EXPECT_TRUE(list.standardOutput.toLower().contains("table data public yetki"))
        << list.standardOutput.toStdString();

    // A wrong password: the client's message comes back and the good backup stays.
    const QByteArray good = fileBytes(file);
    ayarlar.sifre = QStringLiteral("yanlis-sifre");
    const TBakimSonucu failed = SunucuYedekle(ayarlar);
    EXPECT_FALSE(failed.basarili);
    EXPECT_TRUE(failed.hata.contains(u"password", Qt::CaseInsensitive)) << failed.hata.toStdString();
    EXPECT_FALSE(failed.hata.contains(u"yanlis-sifre"));
    EXPECT_EQ(fileBytes(file), good);
    EXPECT_EQ(QDir(ayarlar.klasor).entryList(QDir::Files), QStringList{name + u".BAK"_qs});

    server.execute(QStringLiteral("DROP DATABASE ") + name);
}

// "Yedekleme Yap" on the server profile, through the menu handler: the server named in
// SERVER.TXT, the fixed login with the password from its setting, the notice only after a
// good dump, and the error box with the client's message after a failed one.
TEST_F(ShellTest, ServerBackupFromTheMenu)
{
    const QString host = qEnvironmentVariable("KORVADEN_TEST_PGHOST");
    if (host.isEmpty()) {
        if (qEnvironmentVariable("KORVADEN_REQUIRE_PG") == u"1")
            FAIL() << "KORVADEN_TEST_PGHOST is not set";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    platform::db::ConnectionParams admin;
    admin.provider = platform::db::Provider::PostgreSQL;
    admin.host = host;
    admin.port = qEnvironmentVariableIntValue("KORVADEN_TEST_PGPORT");
    admin.user = qEnvironmentVariable("KORVADEN_TEST_PGUSER");
    admin.password = qEnvironmentVariable("KORVADEN_TEST_PGPASSWORD");
    admin.database = QStringLiteral("postgres");
    platform::db::Connection server;
    server.open(admin);
    try {
        server.execute(QStringLiteral("CREATE ROLE \"SA\" LOGIN SUPERUSER PASSWORD 'sa-test-sifresi'"));
    } catch (const platform::db::DbError &) {
        server.execute(QStringLiteral("ALTER ROLE \"SA\" LOGIN SUPERUSER PASSWORD 'sa-test-sifresi'"));
    }
    server.execute(QStringLiteral("DROP DATABASE IF EXISTS \"KORVADEN\""));
    server.execute(QStringLiteral("CREATE DATABASE \"KORVADEN\""));

    struct PasswordSetting
    {
        QByteArray old = qgetenv("KORVADEN_SERVER_PASSWORD");
        ~PasswordSetting()
        {
            if (old.isNull())
                qunsetenv("KORVADEN_SERVER_PASSWORD");
            else
                qputenv("KORVADEN_SERVER_PASSWORD", old);
        }
    } restore;
    qputenv("KORVADEN_SERVER_PASSWORD", "sa-test-sifresi");
    QFile serverTxt(platform::sys::serverNameFile());
    ASSERT_TRUE(serverTxt.open(QIODevice::WriteOnly));
    serverTxt.write((QStringLiteral("  %1,%2  \nikinci satır\n").arg(host).arg(admin.port)).toUtf8());
    serverTxt.close();

    TfrmAnaForm ana(QStringLiteral("SUNUCU"));
    ASSERT_EQ(ana.Profil().VeritabaniTuru, u"SQLSERVER"_qs);
    ana.BilgisayarAdiniBul();
    ana.YedeklemeYap1Click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, u"CD Yazıcı ile Yedek Alınız."_qs) << m_dialogs.lastMessage().text.toStdString();
    EXPECT_TRUE(m_dialogs.lastMessage().text.contains(u"KORVADEN.BAK"));
    const QString file = QDir(platform::sys::backupFolder()).filePath(QStringLiteral("KORVADEN.BAK"));
    const platform::sys::ProcessResult list =
        platform::sys::runProcess(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    EXPECT_TRUE(list.ok()) << list.standardError.toStdString();

    qputenv("KORVADEN_SERVER_PASSWORD", "yanlis");
    m_dialogs.messages.clear();
    ana.YedeklemeYap1Click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, u"Hata"_qs);
    EXPECT_EQ(m_dialogs.lastMessage().flags, 16);
    EXPECT_TRUE(m_dialogs.lastMessage().text.contains(u"password", Qt::CaseInsensitive));
    EXPECT_TRUE(QFileInfo::exists(file));

    server.execute(QStringLiteral("DROP DATABASE \"KORVADEN\""));
    server.execute(QStringLiteral("DROP ROLE \"SA\""));
}

// A dump client that hangs: the progress box stays up, the windows keep handling their
// events (timers, repaints) and "Vazgeç" stops it; the previous backup stays as it was.
TEST_F(ShellTest, StalledServerBackupCanBeStoppedFromItsProgressBox)
{
    QTemporaryDir bin;
    ASSERT_TRUE(standInClient(bin, "exec sleep 60\n"));
    const ScopedEnv path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));

    QDir().mkpath(platform::sys::backupFolder());
    const QString previous = QDir(platform::sys::backupFolder()).filePath(QStringLiteral("KORVADEN.BAK"));
    QFile old(previous);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("dunku yedek");
    old.close();

    TfrmAnaForm ana(QStringLiteral("SUNUCU"));
    ana.BilgisayarAdiniBul();
    ana.show();
    int ticks = 0;
    int paints = 0;
    bool boxShown = false;
    struct PaintCounter : QObject
    {
        int &count;
        explicit PaintCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } counter(paints);
    ana.installEventFilter(&counter);
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        ana.update();
        auto *box = ana.findChild<QProgressDialog *>(QStringLiteral("YedeklemeIlerleme"));
        if (ticks == 6 && box) {
            boxShown = box->isVisible();
            if (auto *button = box->findChild<QPushButton *>())
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    timer.start();
    m_dialogs.messages.clear();
    ana.YedeklemeYap1Click();
    timer.stop();

    EXPECT_TRUE(boxShown);
    EXPECT_GE(ticks, 6);
    EXPECT_GT(paints, 0);
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, u"Hata"_qs);
    EXPECT_TRUE(m_dialogs.lastMessage().text.contains(u"durduruldu")) << m_dialogs.lastMessage().text.toStdString();
    EXPECT_EQ(fileBytes(previous), QByteArray("dunku yedek"));
    EXPECT_EQ(QDir(platform::sys::backupFolder()).entryList(QDir::Files), QStringList{u"KORVADEN.BAK"_qs});
}

// The dump client is a child process: it gets the server password it needs, through its
// environment, and none of the installation's secrets the program itself was given.
TEST_F(ShellTest, TheDumpClientGetsItsPasswordAndNoOtherSecret)
{
    // A stand-in client that writes its environment as the dump (on its standard output).
    QTemporaryDir bin;
    ASSERT_TRUE(standInClient(bin, "env\n"));
    const ScopedEnv path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));
    const ScopedEnv key("KORVADEN_DB_PASSWORD", "dosya-anahtari-1");
    const ScopedEnv server("KORVADEN_SERVER_PASSWORD", "sunucu-sifresi-2");
    const ScopedEnv admin("KORVADEN_ADMIN_PASSWORD", "yonetici-sifresi-3");

    TfrmAnaForm ana(QStringLiteral("SUNUCU"));
    ana.BilgisayarAdiniBul();
    ana.YedeklemeYap1Click();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.lastMessage().title, u"CD Yazıcı ile Yedek Alınız."_qs) << m_dialogs.lastMessage().text.toStdString();
    const QByteArray environment =
        fileBytes(QDir(platform::sys::backupFolder()).filePath(QStringLiteral("KORVADEN.BAK")));
    EXPECT_TRUE(environment.contains("\nPGPASSWORD=sunucu-sifresi-2\n")) << environment.constData();
    for (const char *secret : {"dosya-anahtari-1", "yonetici-sifresi-3", "KORVADEN_DB_PASSWORD",
                               "KORVADEN_SERVER_PASSWORD", "KORVADEN_ADMIN_PASSWORD"}) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(environment.contains(secret));
    }
}
