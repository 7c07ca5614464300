// The installation profile table and the connection of a profile.
#include "app/Baglanti.h"
#include "app/CariIslemKayit.h"
#include "app/CariRaporSorgulari.h"
#include "app/Profil.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/sys/SystemNames.h"
#include "tests/platform/db/TestDatabase.h"
#include "tests/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders, then truncates and writes the file. A failed open stops only this
// helper, because a fatal assertion returns from the function it is in; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// MusteriFabrikalari turns a profile code into a database name, a database kind, a firm name, a
// first-install flag, and the year of the given date. Codes match exactly. "varsayilan" in small
// letters and "YOK" are unknown: they give empty fields but still get BuYil from the date.
TEST(Profil, RowsOfTheTableAndUnknownCodes)
{
    // A fixed day, so BuYil has a known value.
    const QDate today(2026, 12, 12);
    struct Case
    {
        const char *code;
        const char *database;
        const char *kind;
    };
    const Case cases[] = {
        {"VARSAYILAN", "KORVADEN", "MSACCESS"},
        {"SUNUCU", "KORVADEN", "SQLSERVER"},
        {"TOLUNLAR", "TOLUNLAR", "SQLSERVER"},
        {"NUZA", "NUZA", "MSACCESS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const TProfil p = MusteriFabrikalari(QString::fromLatin1(c.code), today);
        EXPECT_EQ(p.VeritabaniAdi, QString::fromLatin1(c.database));
        EXPECT_EQ(p.VeritabaniTuru, QString::fromLatin1(c.kind));
        EXPECT_FALSE(p.FirmaAdi.isEmpty());
        EXPECT_TRUE(p.IlkKurulum == u"EVET" || p.IlkKurulum == u"HAYIR");
        EXPECT_EQ(p.BuYil, QStringLiteral("2026"));
    }
    // Four known codes, and the code the build uses is one of them.
    EXPECT_EQ(ProfilKodlari().size(), 4);
    EXPECT_TRUE(ProfilKodlari().contains(DerlemeProfilKodu()));

    const TProfil none = MusteriFabrikalari(QStringLiteral("YOK"), today);
    EXPECT_TRUE(none.VeritabaniAdi.isEmpty());
    EXPECT_TRUE(none.FirmaAdi.isEmpty());
    EXPECT_TRUE(none.VeritabaniTuru.isEmpty());
    EXPECT_EQ(none.BuYil, QStringLiteral("2026"));
    EXPECT_EQ(MusteriFabrikalari(QStringLiteral("varsayilan"), today).VeritabaniAdi, QString());
}

TEST(Baglanti, ServerNameFromTheFirstLineOfServerTxt)
{
    // KORVADEN_HOME points at an empty temporary folder. DATA/SERVER.TXT does not exist yet, so
    // the server name falls back to the computer name.
    QTemporaryDir home;
    ScopedEnv env("KORVADEN_HOME", home.path());
    const QString file = home.filePath(QStringLiteral("DATA/SERVER.TXT"));
    EXPECT_EQ(BilgisayarAdiniBul().SunucuAdi, platform::sys::computerName());  // no file
    struct Case
    {
        const char *name;
        QByteArray content;
        QString server;
    };
    // The server name is the first line only. Spaces, tabs and the CR are cut off both ends, and a
    // leading UTF-8 byte-order mark is dropped. An empty file gives an empty name rather than the
    // computer-name fallback.
    const Case cases[] = {
        {"blanks around", "   FIRINSRV \t\r\nIKINCI\r\n", QStringLiteral("FIRINSRV")},
        {"only the first line", "A\nB\n", QStringLiteral("A")},
        {"empty file gives an empty name", "", QString()},
        {"byte-order mark", "\xEF\xBB\xBF" "127.0.0.1,5432\n", QStringLiteral("127.0.0.1,5432")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, so nothing from an earlier case remains.
        writeFile(file, c.content);
        const TBilgisayarAdlari adlar = BilgisayarAdiniBul();
        EXPECT_EQ(adlar.SunucuAdi, c.server);
        // The computer and user names come from the system whatever the file holds.
        EXPECT_EQ(adlar.BilgisayarAdi, platform::sys::computerName());
        EXPECT_EQ(adlar.KullaniciAdi, platform::sys::userName());
    }
}

TEST(Baglanti, ConnectionStringsOfTheTwoKinds)
{
    // Both passwords come from the environment. The file password holds a double quote to test how
    // the string quotes it.
    ScopedEnv server("KORVADEN_SERVER_PASSWORD", QStringLiteral("s3cret"));
    ScopedEnv file("KORVADEN_DB_PASSWORD", QStringLiteral("k\"ey"));
    TBilgisayarAdlari adlar{QStringLiteral("KASA-PC"), QStringLiteral("ali"), QStringLiteral("FIRINSRV")};
    TProfil p = MusteriFabrikalari(QStringLiteral("SUNUCU"));
    // A server profile. The password comes from KORVADEN_SERVER_PASSWORD and the user is SA. The
    // catalog is the profile's database, the workstation is the computer name, and the data source
    // is the server name.
    EXPECT_EQ(BaglantiCumlesi(p, adlar),
              QStringLiteral("Provider=SQLOLEDB.1;Password=s3cret;Persist Security Info=False;User ID=SA;"
                             "Initial Catalog=KORVADEN;Workstation ID=KASA-PC;Data Source=FIRINSRV"));
    // A server name cannot add fields of its own.
    adlar.SunucuAdi = QStringLiteral("evil;Initial Catalog=postgres;Password=x");
    // SunucuBaglantiBilgisi fills separate fields instead of joining a string. A name full of ;
    // and key=value therefore stays whole in host, while database and password still come from the
    // profile and the environment.
    const platform::db::ConnectionParams params = SunucuBaglantiBilgisi(p, adlar);
    EXPECT_EQ(params.host, adlar.SunucuAdi);
    EXPECT_EQ(params.database, QStringLiteral("KORVADEN"));
    EXPECT_EQ(params.password, QStringLiteral("s3cret"));

    p = MusteriFabrikalari(QStringLiteral("VARSAYILAN"));
    // The file profile: a fixed file path, with the server name not used at all.
    const QString jet = BaglantiCumlesi(p, adlar);
    EXPECT_TRUE(jet.startsWith(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\KORVADEN\\DATA\\KORVADEN.MDB;")));
    EXPECT_FALSE(jet.contains(QStringLiteral("evil")));  // server name and catalog are ignored
    // Parsing the string back gives the password with its quote intact.
    EXPECT_EQ(platform::db::parseConnectionString(jet).password, QStringLiteral("k\"ey"));

    // An unknown database kind gives an empty string.
    p.VeritabaniTuru = QStringLiteral("ORACLE");
    EXPECT_TRUE(BaglantiCumlesi(p, adlar).isEmpty());
}

TEST(Baglanti, OtherKindKeepsThePreviousStringAndFailuresCarryTheMessage)
{
    // An empty home folder, so the database file the file profile expects is missing.
    QTemporaryDir home;
    ScopedEnv env("KORVADEN_HOME", home.path());
    const TBilgisayarAdlari adlar = BilgisayarAdiniBul();
    platform::db::Connection c;
    // The embedded file is missing: the error names it.
    try {
        // The open fails and throws DbError. Its message carries the file path, which lies under
        // the temporary home.
        DBBaglantisi(c, MusteriFabrikalari(QStringLiteral("VARSAYILAN")), adlar);
        FAIL() << "opened a missing file";
    } catch (const platform::db::DbError &e) {
        EXPECT_TRUE(e.message().contains(home.path())) << e.what();
    }
    // The failed open leaves the connection closed but keeps the string it tried.
    EXPECT_FALSE(c.isConnected());
    const QString previous = c.connectionString();
    EXPECT_FALSE(previous.isEmpty());
    // An unknown profile sets no string; the previous one is tried again.
    EXPECT_THROW(DBBaglantisi(c, MusteriFabrikalari(QStringLiteral("YOK")), adlar), platform::db::DbError);
    EXPECT_EQ(c.connectionString(), previous);
}

namespace {

// The plan SQLite chooses for the statement, one line a step.
QString sqlitePlan(platform::db::Connection &c, const QString &sql, const QVariantList &params)
{
    // EXPLAIN QUERY PLAN returns one row per step, with the step's text in the detail column.
    // Parameters are bound by position, so params must follow the order of the placeholders.
    platform::db::Query plan(c);
    plan.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    for (int i = 0; i < params.size(); ++i)
        plan.parameters()[i].setValue(params[i]);
    plan.open();
    QStringList steps;
    for (plan.first(); !plan.eof(); plan.next())
        steps << plan.fieldByName(QStringLiteral("detail")).asString();
    // Joined by newlines so a test can search the whole plan with contains.
    return steps.join(u'\n');
}

bool hasIndex(platform::db::Connection &c, const QString &name)
{
    // PostgreSQL folds unquoted names to small letters, so the name is lowered before looking it
    // up in pg_indexes. SQLite keeps names as written in sqlite_master. The result is true only
    // for exactly one match.
    const QString sql = c.provider() == platform::db::Provider::PostgreSQL
        ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = :AD")
        : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = :AD");
    return c.scalar(sql, {c.provider() == platform::db::Provider::PostgreSQL ? name.toLower() : name}).toInt() == 1;
}

const QString accountIndex = QStringLiteral("KISI_HAREKET_HESAP");
const QString olderIndex = QStringLiteral("KISI_HAREKET_KISI_NO");

// Turns a database made from today's script into one made before the account index.
void makeOlder(platform::db::Connection &c)
{
    // Dropping needs the account index to be there, so this runs on a database made from the
    // current script. Afterwards only the older (KISI_NO, TARIH) index is left.
    c.execute(QStringLiteral("DROP INDEX ") + accountIndex);
    c.execute(QStringLiteral("CREATE INDEX KISI_HAREKET_KISI_NO ON KISI_HAREKET (KISI_NO, TARIH)"));
}

}  // namespace

TEST(Baglanti, OpeningAnOlderDatabaseGivesItTheAccountIndex)
{
    QTemporaryDir home;
    ScopedEnv env("KORVADEN_HOME", home.path());
    ScopedEnv key("KORVADEN_DB_PASSWORD", QStringLiteral("anahtar"));
    {
        // The block builds the database file at the path the program opens, from the schema
        // script, then makes it older. The older connection ends with the block, before
        // DBBaglantisi opens the same file.
        QDir().mkpath(platform::sys::dataFolder());
        platform::db::ConnectionParams params;
        params.provider = platform::db::Provider::SQLite;
        params.filePath = platform::sys::databaseFile();
        params.password = platform::sys::databasePassword();
        params.create = true;
        platform::db::Connection older;
        older.open(params);
        older.executeScript(testdb::readText(testdb::sourceFile(QStringLiteral("db/sqlite.sql"))));
        makeOlder(older);
        ASSERT_FALSE(hasIndex(older, accountIndex));
    }
    platform::db::Connection c;
    QStringList shown;
    // The wait box given to DBBaglantisi records the title and message and runs the work at once.
    // The build therefore finishes before the call returns, and every box shown ends up in the
    // list.
    const TBeklemeKutusu bekle = [&](const QString &baslik, const QString &mesaj, const std::function<void()> &is) {
        shown << baslik + QStringLiteral(": ") + mesaj;
        is();
    };
    // Opening builds the missing account index under one box and removes the older index beside
    // it.
    DBBaglantisi(c, MusteriFabrikalari(QStringLiteral("VARSAYILAN")), BilgisayarAdiniBul(), bekle);
    EXPECT_EQ(shown, QStringList{u"Veritabanı Hazırlanıyor: "_qs + HesapIndeksiMesaji()});
    EXPECT_TRUE(hasIndex(c, accountIndex));
    EXPECT_FALSE(hasIndex(c, olderIndex)) << "redundant beside the account index";
    // The balance and the statement of one account read the index alone, never the table.
    platform::db::Query statement(c);
    // CariRaporSorgusu fills the statement query with SQL and parameters for account 7 and the
    // first quarter. With the two balance queries and a statement up to a day, these are the
    // account reads whose plans are checked.
    TCariRaporKosulu kosul;
    kosul.kisiNo = 7;
    kosul.basTar = QDate(2024, 1, 1);
    kosul.bitTar = QDate(2024, 3, 31);
    CariRaporSorgusu(statement, kosul);
    const struct
    {
        const char *name;
        QString sql;
        QVariantList params;
    } cases[] = {
        {"balance", CariBakiyeSorgusu(false), {7}},
        {"balance up to a day", CariBakiyeSorgusu(true), {7, QStringLiteral("2024-03-31")}},
        {"statement of a period", statement.sql(), statement.parameters().values()},
        {"statement up to a day",
         QStringLiteral("SELECT * FROM KISI_HAREKET WHERE KISI_NO = :KISI_NO AND TARIH <= :BASTAR "
                        "ORDER BY TARIH, ISLEM_NO"),
         {7, QStringLiteral("2024-03-31")}},
    };
    // Each plan must read the covering index with KISI_NO as its leading equality and contain no
    // SCAN step. Neither the table nor the whole index is then walked.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const QString plan = sqlitePlan(c, k.sql, k.params);
        EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX KISI_HAREKET_HESAP (KISI_NO=?")))
            << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("SCAN"))) << plan.toStdString();
    }
    // Opening it again finds the index there: nothing is built and no box is shown.
    shown.clear();
    // A second open finds the index, so nothing is built and the wait box is not called.
    DBBaglantisi(c, MusteriFabrikalari(QStringLiteral("VARSAYILAN")), BilgisayarAdiniBul(), bekle);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(hasIndex(c, accountIndex));
}

// BothDatabases gives conn() on each database the test runs on; nothing is added here.
class HesapIndeksTest : public testdb::BothDatabases
{
};

TEST_P(HesapIndeksTest, NewDatabasesHaveItAndOlderOnesGetIt)
{
    EXPECT_TRUE(hasIndex(conn(), accountIndex)) << "made by the schema script";
    EXPECT_FALSE(hasIndex(conn(), olderIndex));
    const QString script = testdb::readText(testdb::sourceFile(
        isPostgres() ? QStringLiteral("db/postgresql.sql") : QStringLiteral("db/sqlite.sql")));
    // The script holds exactly the statement HesapIndeksi gives, ending in ;. Databases made from
    // the script and databases given the index at opening therefore end up with the same index.
    EXPECT_TRUE(script.contains(HesapIndeksi(conn().provider()) + u';'));

    int builds = 0;
    // Counts the builds. The work runs at once, so the index exists when HesapIndeksleriniKur
    // returns.
    const TBeklemeKutusu bekle = [&](const QString &, const QString &, const std::function<void()> &is) {
        ++builds;
        is();
    };
    HesapIndeksleriniKur(conn(), bekle);
    EXPECT_EQ(builds, 0) << "nothing to build in a new database";

    // An older database gets one build, and the older index goes.
    makeOlder(conn());
    HesapIndeksleriniKur(conn(), bekle);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(hasIndex(conn(), accountIndex));
    EXPECT_FALSE(hasIndex(conn(), olderIndex));

    // A database that had only the older index dropped: the account index is all it needs.
    conn().execute(QStringLiteral("DROP INDEX ") + accountIndex);
    // With neither index left, a build runs again. The next call finds the index and does nothing.
    HesapIndeksleriniKur(conn(), bekle);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(hasIndex(conn(), accountIndex));
    HesapIndeksleriniKur(conn(), bekle);
    EXPECT_EQ(builds, 2);
}

KORVADEN_BOTH_DATABASES(HesapIndeksTest);
