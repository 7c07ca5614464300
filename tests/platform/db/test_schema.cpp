// The schema scripts on both databases, and the set-up script that creates the encrypted
// embedded database, judged by the sqlcipher and sqlite3 programs.
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/sys/Process.h"
#include "tests/platform/db/TestDatabase.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <crypt.h>

using namespace platform::db;

// Each TEST_P below runs once per parameter that testdb::BothDatabases supplies, instantiated by
// KORVADEN_BOTH_DATABASES at the end, and reaches the database under test through conn().
class SchemaTest : public testdb::BothDatabases
{
};

TEST_P(SchemaTest, SevenTablesWithTheirColumnsInOrderAndTheirKeys)
{
    struct Case
    {
        const char *table;
        const char *key;
        // Column names in table order; the comparison with fieldNames() is order-sensitive, so a
        // column that is added, dropped or moved fails the case.
        QStringList columns;
    };
    // Splits on commas only, so the column text must hold no spaces, and a trailing comma would
    // add an empty name.
    const auto list = [](const char *text) { return QString::fromLatin1(text).split(u','); };
    const Case cases[] = {
        {"KISI", "KISI_NO",
         list("KISI_NO,TIPI,TC_KIMLIK_NO,ADI,SOYADI,BABA_ADI,DOG_TARIHI,UNVANI,VERGI_DAIRESI,VERGI_NO,SG_KURULUSU,"
              "SG_NUMARASI,BIRIM_UCRETI,UCRET_BIRIMI,BANKA_ADI,BANKA_SUBE_ADI,BANKA_SUBE_KODU,BANKA_HESAP_NO,"
              "TELEFON,FAKS,CEPTEL,ADRESI,ACIKLAMA")},
        {"KISI_HAREKET", "ISLEM_NO", list("ISLEM_NO,TARIH,TURU,KISI_NO,MIKTAR,UCRET,TUTAR,ACIKLAMA")},
        {"URUN", "URUN_KODU",
         list("URUN_KODU,URUN_ADI,BIRIMI,BIRIM_FIYATI,TEZGAH_FIYATI,BAYI_FIYATI,OZEL_FIYAT,KDV_ORANI,TURU")},
        {"URUN_HAREKET", "ISLEM_NO",
         list("ISLEM_NO,KISI_NO,TARIH,URUN_KODU,FIYATI,MIKTARI,TUTARI,TURU,KH_ISLEM_NO,IRSALIYE,FATURA,"
              "IRSALIYE_NO,PLAKA_NO")},
        {"ARABA", "ARAC_NO", list("ARAC_NO,PLAKA_NO,SOFOR_ADI,VERGI_DAIRESI,VERGI_NO,TELEFON,CEPTEL,ACIKLAMA")},
        {"FIRIN", "FIRIN_NO",
         list("FIRIN_NO,FIRIN_ADI,YETKILI,VERGI_DAIRESI,VERGI_NO,TELEFON,FAKS,CEPTEL,ADRESI,ACIKLAMA")},
        {"YETKI", "ISLEM_NO", list("ISLEM_NO,KUL_ADI,SIFRE,YETKI")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        Table t(conn());
        t.setTableName(QString::fromLatin1(c.table));
        t.open();
        EXPECT_EQ(t.fieldNames(), c.columns);
        // Each table must have exactly one key field, the one named in its case; a composite or
        // missing key fails.
        EXPECT_EQ(t.keyFields(), QStringList{QString::fromLatin1(c.key)});
    }
}

TEST_P(SchemaTest, InsertsWithoutColumnListsFollowTheColumnOrder)
{
    // The movement screens insert product movements by position.
    Query q(conn());
    // The thirteen values fill the thirteen URUN_HAREKET columns by position: 1 is ISLEM_NO, 7 is
    // KISI_NO, :TARIH is TARIH, 3 is URUN_KODU, 2.5 FIYATI, 4 MIKTARI, 10 TUTARI, 'Cikti' TURU, 9
    // KH_ISLEM_NO, the two 'Yok' IRSALIYE and FATURA, then IRSALIYE_NO and PLAKA_NO; the \r line
    // breaks must be accepted as whitespace.
    q.setSql(QStringLiteral("INSERT INTO URUN_HAREKET\rVALUES(1,7, :TARIH,3,2.5,\r4,10,'Cikti',9,'Yok','Yok',\r"
                            "'A-000123','34 ABC 1234')"));
    // :TARIH is the only named parameter, so it is parameters()[0]; a leap day checks that the
    // date survives the round trip.
    q.parameters()[0].setAsDate(QDate(2024, 2, 29));
    EXPECT_EQ(q.execSql(), 1);
    q.setSql(QStringLiteral("SELECT * FROM URUN_HAREKET"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("TARIH")).asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q.fieldByName(QStringLiteral("PLAKA_NO")).asString(), QStringLiteral("34 ABC 1234"));
    // 9 sits ninth and PLAKA_NO last, so a column order that differs from the list shows up as a
    // wrong value here.
    EXPECT_EQ(q.fieldByName(QStringLiteral("KH_ISLEM_NO")).asInteger(), 9);
}

KORVADEN_BOTH_DATABASES(SchemaTest);

namespace {

// exitCode stays -1 when the program did not start or did not exit normally.
struct Tool
{
    int exitCode = -1;
    QByteArray output;
};

Tool runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
             const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Standard error is merged into output, so the error-message checks below find text the tools
    // write to either stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    Tool t;
    if (!p.waitForStarted())
        return t;
    p.write(input);
    // Closing the write channel gives the tool end of input, so a program reading statements from
    // stdin, like sqlcipher here, runs them and exits.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    t.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    t.output = p.readAll();
    return t;
}

}  // namespace

TEST(CreateDatabase, MakesAnEncryptedFileWithTheAdministrator)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVADEN_HOME"), home.path());
    env.insert(QStringLiteral("KORVADEN_BUILD"), QStringLiteral(KORVADEN_BINARY_DIR));
    const QString key = QStringLiteral("ş-key'\"x");
    const QString admin = QStringLiteral("admin-pw-9");
    env.insert(QStringLiteral("KORVADEN_DB_PASSWORD"), key);
    env.insert(QStringLiteral("KORVADEN_ADMIN_PASSWORD"), admin);
    const QString script = testdb::sourceFile(QStringLiteral("scripts/create-database"));
    const QString file = home.filePath(QStringLiteral("DATA/KORVADEN.MDB"));

    const Tool first = runTool(QStringLiteral("/bin/bash"), {script}, env);
    ASSERT_EQ(first.exitCode, 0) << first.output.constData();
    // Neither secret may appear in the script's combined output.
    EXPECT_FALSE(first.output.contains(key.toUtf8()));
    EXPECT_FALSE(first.output.contains(admin.toUtf8()));
    ASSERT_TRUE(QFileInfo::exists(file));
    // Group and other read bits must both be clear on the created file.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    // Our own layer opens it with the key.
    ConnectionParams p;
    p.provider = Provider::SQLite;
    p.filePath = file;
    p.password = key;
    Connection c;
    c.open(p);
    Query q(c);
    q.setSql(QStringLiteral("SELECT * FROM YETKI"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("KUL_ADI")).asString(), QStringLiteral("yonetici"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("YETKI")).asString(), QString(50, u'1'));
    const QByteArray hash = q.fieldByName(QStringLiteral("SIFRE")).asString().toLatin1();
    // crypt_r with the stored hash as its setting hashes the password with the same method and
    // salt; an identical result means the stored hash belongs to the administrator password.
    EXPECT_TRUE(hash.startsWith("$y$")) << hash.constData();
    crypt_data data{};
    EXPECT_STREQ(crypt_r(admin.toUtf8().constData(), hash.constData(), &data), hash.constData());
    c.close();

    // The sqlcipher program reads it with the key; plain sqlite3 cannot read it at all.
    QByteArray keyLiteral = key.toUtf8();
    keyLiteral.replace("'", "''");
    const Tool cipher = runTool(QStringLiteral("sqlcipher"), {file}, env,
                                "PRAGMA key = '" + keyLiteral + "';\nSELECT KUL_ADI FROM YETKI;\n");
    EXPECT_TRUE(cipher.output.contains("yonetici")) << cipher.output.constData();
    const Tool plain = runTool(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT * FROM YETKI;")}, env);
    EXPECT_NE(plain.exitCode, 0);
    EXPECT_TRUE(plain.output.contains("not a database")) << plain.output.constData();
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The file must not begin with the plain SQLite header, and the user name must not appear
    // anywhere in its raw bytes.
    EXPECT_FALSE(bytes.startsWith("SQLite format 3"));
    EXPECT_FALSE(bytes.contains("yonetici"));
    raw.close();

    // A second run leaves an existing database alone.
    const QDateTime modified = QFileInfo(file).lastModified();
    // The second run gets a different key; the unchanged modification time and a successful reopen
    // with the first key show the file was not recreated.
    env.insert(QStringLiteral("KORVADEN_DB_PASSWORD"), QStringLiteral("other"));
    const Tool second = runTool(QStringLiteral("/bin/bash"), {script}, env);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    c.open(p);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM YETKI")).toInt(), 1);
}

TEST(CreateDatabase, ABrokenSchemaLeavesNoFile)
{
    QTemporaryDir home;
    QFile bad(home.filePath(QStringLiteral("bad.sql")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first statement is valid and the second is not, so the run must fail even though part of
    // the schema could have been applied.
    bad.write("CREATE TABLE YETKI (ISLEM_NO INTEGER PRIMARY KEY);\nCREATE TABLE (;\n");
    bad.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVADEN_HOME"), home.path());
    const Tool run = runTool(QStringLiteral(KORVADEN_BINARY_DIR "/korvaden-create-database"), {bad.fileName()}, env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains("syntax error")) << run.output.constData();
    // No database file may be left under DATA after the failed run.
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("DATA"))).isEmpty());
}

// KORVADEN_DB_PASSWORD set but empty (or only blanks) would make a file with no real key.
TEST(CreateDatabase, AnEmptyKeySettingIsRefusedAndLeavesNoFile)
{
    // An empty value, a single space, and blanks around a tab are each refused in turn.
    for (const QString &key : {QString(), QStringLiteral(" "), QStringLiteral(" \t ")}) {
        SCOPED_TRACE(key.toStdString());
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVADEN_HOME"), home.path());
        env.insert(QStringLiteral("KORVADEN_DB_PASSWORD"), key);
        const Tool run = runTool(QStringLiteral(KORVADEN_BINARY_DIR "/korvaden-create-database"),
                                 {testdb::sourceFile(QStringLiteral("db/sqlite.sql"))}, env);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(run.output).contains(u"şifresi boş")) << run.output.constData();
        EXPECT_TRUE(QDir(home.filePath(QStringLiteral("DATA"))).isEmpty());
    }
}
