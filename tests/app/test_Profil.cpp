// The installation profile table and the connection of a profile.
#include "app/Baglanti.h"
#include "app/Profil.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/sys/Paths.h"
#include "platform/sys/Settings.h"
#include "platform/sys/SystemNames.h"
#include "tests/platform/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Points KORVADEN_HOME (and optionally the secrets) at test values for one test.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_had;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(Profil, RowsOfTheTableAndUnknownCodes)
{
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
    const Case cases[] = {
        {"blanks around", "   FIRINSRV \t\r\nIKINCI\r\n", QStringLiteral("FIRINSRV")},
        {"only the first line", "A\nB\n", QStringLiteral("A")},
        {"empty file gives an empty name", "", QString()},
        {"byte-order mark", "\xEF\xBB\xBF" "127.0.0.1,5432\n", QStringLiteral("127.0.0.1,5432")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, c.content);
        const TBilgisayarAdlari adlar = BilgisayarAdiniBul();
        EXPECT_EQ(adlar.SunucuAdi, c.server);
        EXPECT_EQ(adlar.BilgisayarAdi, platform::sys::computerName());
        EXPECT_EQ(adlar.KullaniciAdi, platform::sys::userName());
    }
}

TEST(Baglanti, ConnectionStringsOfTheTwoKinds)
{
    ScopedEnv server("KORVADEN_SERVER_PASSWORD", QStringLiteral("s3cret"));
    ScopedEnv file("KORVADEN_DB_PASSWORD", QStringLiteral("k\"ey"));
    TBilgisayarAdlari adlar{QStringLiteral("KASA-PC"), QStringLiteral("ali"), QStringLiteral("FIRINSRV")};
    TProfil p = MusteriFabrikalari(QStringLiteral("SUNUCU"));
    EXPECT_EQ(BaglantiCumlesi(p, adlar),
              QStringLiteral("Provider=SQLOLEDB.1;Password=s3cret;Persist Security Info=False;User ID=SA;"
                             "Initial Catalog=KORVADEN;Workstation ID=KASA-PC;Data Source=FIRINSRV"));
    // A server name cannot add fields of its own.
    adlar.SunucuAdi = QStringLiteral("evil;Initial Catalog=postgres;Password=x");
    const platform::db::ConnectionParams params = SunucuBaglantiBilgisi(p, adlar);
    EXPECT_EQ(params.host, adlar.SunucuAdi);
    EXPECT_EQ(params.database, QStringLiteral("KORVADEN"));
    EXPECT_EQ(params.password, QStringLiteral("s3cret"));

    p = MusteriFabrikalari(QStringLiteral("VARSAYILAN"));
    const QString jet = BaglantiCumlesi(p, adlar);
    EXPECT_TRUE(jet.startsWith(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\KORVADEN\\DATA\\KORVADEN.MDB;")));
    EXPECT_FALSE(jet.contains(QStringLiteral("evil")));  // server name and catalog are ignored
    EXPECT_EQ(platform::db::parseConnectionString(jet).password, QStringLiteral("k\"ey"));

    p.VeritabaniTuru = QStringLiteral("ORACLE");
    EXPECT_TRUE(BaglantiCumlesi(p, adlar).isEmpty());
}

TEST(Baglanti, OtherKindKeepsThePreviousStringAndFailuresCarryTheMessage)
{
    QTemporaryDir home;
    ScopedEnv env("KORVADEN_HOME", home.path());
    const TBilgisayarAdlari adlar = BilgisayarAdiniBul();
    platform::db::Connection c;
    // The embedded file is missing: the error names it.
    try {
        DBBaglantisi(c, MusteriFabrikalari(QStringLiteral("VARSAYILAN")), adlar);
        FAIL() << "opened a missing file";
    } catch (const platform::db::DbError &e) {
        EXPECT_TRUE(e.message().contains(home.path())) << e.what();
    }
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
    platform::db::Query plan(c);
    plan.setSql(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    for (int i = 0; i < params.size(); ++i)
        plan.parameters()[i].setValue(params[i]);
    plan.open();
    QStringList steps;
    for (plan.first(); !plan.eof(); plan.next())
        steps << plan.fieldByName(QStringLiteral("detail")).asString();
    return steps.join(u'\n');
}

bool hasAccountIndex(platform::db::Connection &c)
{
    const QString sql = c.provider() == platform::db::Provider::PostgreSQL
        ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE indexname = 'kisi_hareket_kisi_no'")
        : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'KISI_HAREKET_KISI_NO'");
    return c.scalar(sql).toInt() == 1;
}

}  // namespace

TEST(Baglanti, OpeningAnOlderDatabaseGivesItTheAccountIndex)
{
    QTemporaryDir home;
    ScopedEnv env("KORVADEN_HOME", home.path());
    ScopedEnv key("KORVADEN_DB_PASSWORD", QStringLiteral("anahtar"));
    {
        // A database made before the index was in the script.
        QDir().mkpath(platform::sys::dataFolder());
        platform::db::ConnectionParams params;
        params.provider = platform::db::Provider::SQLite;
        params.filePath = platform::sys::databaseFile();
        params.password = platform::sys::databasePassword();
        params.create = true;
        platform::db::Connection older;
        older.open(params);
        older.executeScript(testdb::readText(testdb::sourceFile(QStringLiteral("db/sqlite.sql"))));
        older.execute(QStringLiteral("DROP INDEX KISI_HAREKET_KISI_NO"));
        ASSERT_FALSE(hasAccountIndex(older));
    }
    platform::db::Connection c;
    DBBaglantisi(c, MusteriFabrikalari(QStringLiteral("VARSAYILAN")), BilgisayarAdiniBul());
    EXPECT_TRUE(hasAccountIndex(c));
    // The balance of one account and its statement read by it, not the whole table.
    const QString balance = sqlitePlan(
        c, QStringLiteral("SELECT TURU,SUM(TUTAR) AS TOPTUTAR FROM KISI_HAREKET WHERE KISI_NO = :KISI_NO GROUP BY TURU"),
        {7});
    EXPECT_TRUE(balance.contains(QStringLiteral("USING INDEX KISI_HAREKET_KISI_NO"))) << balance.toStdString();
    const QString statement = sqlitePlan(c,
                                         QStringLiteral("SELECT * FROM KISI_HAREKET WHERE KISI_NO = :KISI_NO "
                                                        "AND (TARIH BETWEEN :BASTAR AND :BITTAR) ORDER BY ISLEM_NO DESC"),
                                         {7, QStringLiteral("2024-01-01"), QStringLiteral("2024-03-31")});
    EXPECT_TRUE(statement.contains(QStringLiteral("USING INDEX KISI_HAREKET_KISI_NO"))) << statement.toStdString();
    // Opening it again finds the index there and changes nothing.
    DBBaglantisi(c, MusteriFabrikalari(QStringLiteral("VARSAYILAN")), BilgisayarAdiniBul());
    EXPECT_TRUE(hasAccountIndex(c));
}

class HesapIndeksTest : public testdb::BothDatabases
{
};

TEST_P(HesapIndeksTest, NewDatabasesHaveItAndOlderOnesGetIt)
{
    EXPECT_TRUE(hasAccountIndex(conn())) << "made by the schema script";
    const QString script = testdb::readText(testdb::sourceFile(
        isPostgres() ? QStringLiteral("db/postgresql.sql") : QStringLiteral("db/sqlite.sql")));
    for (const QString &komut : HesapIndeksleri())
        EXPECT_TRUE(script.contains(komut + u';')) << komut.toStdString();

    conn().execute(QStringLiteral("DROP INDEX KISI_HAREKET_KISI_NO"));
    ASSERT_FALSE(hasAccountIndex(conn()));
    HesapIndeksleriniKur(conn());
    EXPECT_TRUE(hasAccountIndex(conn()));
    HesapIndeksleriniKur(conn());
    EXPECT_TRUE(hasAccountIndex(conn()));
}

KORVADEN_BOTH_DATABASES(HesapIndeksTest);
