// The installation profile table and the connection of a profile.
#include "app/Baglanti.h"
#include "app/Profil.h"
#include "platform/db/DbError.h"
#include "platform/sys/SystemNames.h"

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
