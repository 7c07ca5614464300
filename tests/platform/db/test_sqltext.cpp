// Parameter parsing of SQL text, the two kinds of connection strings and the stored date texts.
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Driver_p.h"
#include "platform/db/SqlText_p.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::db;

// Each case runs parseSql with '$' as the placeholder sign and checks both the ordered list of
// distinct names and the rewritten text. Names are numbered by first appearance and matched
// without regard to case, so in ":Tarih + :TARIH + :x1" both spellings become $1 under the first
// spelling, and :x1 becomes $2.
TEST(SqlText, ParametersOutsideQuotesCommentsAndCasts)
{
    struct Case
    {
        const char *name;
        QString sql;
        QStringList names;
        QString text;
    };
    // Colons inside single quotes, double-quoted identifiers, line or block comments, or forming a
    // :: cast stay as written. A colon followed by a digit or by nothing is no parameter, but
    // "a:b" still yields b. An unclosed quote or comment leaves the rest of the text unchanged.
    const Case cases[] = {
        {"range", QStringLiteral("SELECT * FROM K WHERE TARIH BETWEEN :BASTAR AND :BITTAR"),
         {QStringLiteral("BASTAR"), QStringLiteral("BITTAR")},
         QStringLiteral("SELECT * FROM K WHERE TARIH BETWEEN $1 AND $2")},
        {"same name twice, any case, is one parameter", QStringLiteral(":Tarih + :TARIH + :x1"),
         {QStringLiteral("Tarih"), QStringLiteral("x1")}, QStringLiteral("$1 + $1 + $2")},
        {"text in quotes", QStringLiteral("WHERE S = ':NO' AND T = :YES"), {QStringLiteral("YES")},
         QStringLiteral("WHERE S = ':NO' AND T = $1")},
        {"doubled quote stays inside", QStringLiteral("'it'':s :no' || :P"), {QStringLiteral("P")},
         QStringLiteral("'it'':s :no' || $1")},
        {"quoted identifier", QStringLiteral("SELECT \":ID\" FROM T WHERE A=:A"), {QStringLiteral("A")},
         QStringLiteral("SELECT \":ID\" FROM T WHERE A=$1")},
        {"cast survives", QStringLiteral("SELECT :A::integer, X::text"), {QStringLiteral("A")},
         QStringLiteral("SELECT $1::integer, X::text")},
        {"line comment", QStringLiteral("-- :C\nSELECT :D"), {QStringLiteral("D")}, QStringLiteral("-- :C\nSELECT $1")},
        {"block comment", QStringLiteral("/* :E */ :F"), {QStringLiteral("F")}, QStringLiteral("/* :E */ $1")},
        {"time literal and digits", QStringLiteral("'12:30' :1 a:b"), {QStringLiteral("b")},
         QStringLiteral("'12:30' :1 a$1")},
        {"unterminated quote", QStringLiteral("SELECT ':A"), {}, QStringLiteral("SELECT ':A")},
        {"unterminated comment", QStringLiteral("/* :A"), {}, QStringLiteral("/* :A")},
        {"colon at the end", QStringLiteral("SELECT :"), {}, QStringLiteral("SELECT :")},
    };
    for (const Case &c : cases) {
        // All cases share the same two expectations, so the trace tags each failure with its case
        // name.
        SCOPED_TRACE(c.name);
        const ParsedSql parsed = parseSql(c.sql, u'$');
        EXPECT_EQ(parsed.names, c.names);
        // Comparing as std::string makes gtest print both texts readably when they differ.
        EXPECT_EQ(parsed.text.toStdString(), c.text.toStdString());
    }
    // Only the second argument picks the placeholder sign: with '?' the same numbering gives ?1
    // and ?2.
    EXPECT_EQ(parseSql(QStringLiteral("A=:A AND B=:B"), u'?').text, QStringLiteral("A=?1 AND B=?2"));
}

// "_x9" and an underscored capital name are accepted. An empty name, a leading digit, a semicolon,
// a blank, quotes, a hyphen, capitals outside ASCII and a 64-character name are refused.
TEST(SqlText, PlainIdentifiers)
{
    EXPECT_TRUE(isPlainIdentifier(QStringLiteral("KISI_HAREKET")));
    EXPECT_TRUE(isPlainIdentifier(QStringLiteral("_x9")));
    for (const char *bad : {"", "9A", "KISI;DROP", "A B", "\"A\"", "A-B", "İSİM"})
        EXPECT_FALSE(isPlainIdentifier(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(isPlainIdentifier(QString(64, u'A')));
}

TEST(ConnectionString, FileStringMapsTheFixedFolderAndKeepsTheQuotedPassword)
{
    // The home variable points at a temporary folder so the fixed drive folder in the string
    // resolves inside it. The earlier value, or its absence, is put back right after parsing, so
    // later tests see the environment as it was.
    QTemporaryDir home;
    const QByteArray saved = qgetenv("KORVADEN_HOME");
    qputenv("KORVADEN_HOME", home.path().toUtf8());
    // A file string selects the SQLite provider. Only the part of the path below the fixed folder
    // is kept under the home folder. The quoted password keeps its semicolon, and its doubled
    // quote becomes a single one.
    const ConnectionParams p = parseConnectionString(QStringLiteral(
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\KORVADEN\\DATA\\KORVADEN.MDB;Mode=ReadWrite;"
        "Persist Security Info=False;Jet OLEDB:Database Password=\"\u00DE\u00B5;x\"\"y\""));
    // qgetenv gives a null array for an unset variable, which lets the test unset it again instead
    // of restoring an empty value.
    if (saved.isNull())
        qunsetenv("KORVADEN_HOME");
    else
        qputenv("KORVADEN_HOME", saved);
    EXPECT_EQ(p.provider, Provider::SQLite);
    EXPECT_EQ(p.filePath, QDir::cleanPath(home.path()) + QStringLiteral("/DATA/KORVADEN.MDB"));
    EXPECT_EQ(p.password, QStringLiteral("\u00DE\u00B5;x\"y"));
}

TEST(ConnectionString, ServerStringGivesHostCatalogUserAndWorkstation)
{
    struct Case
    {
        const char *name;
        QString dataSource;
        QString host;
        int port;
    };
    const Case cases[] = {
        {"name only", QStringLiteral("FIRINSRV"), QStringLiteral("FIRINSRV"), 0},
        {"with port", QStringLiteral("127.0.0.1,54340"), QStringLiteral("127.0.0.1"), 54340},
        {"empty", QString(), QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConnectionParams p = parseConnectionString(
            QStringLiteral("Provider=SQLOLEDB.1;Password=Lomav3851Tek;Persist Security Info=False;User ID=SA;"
                           "Initial Catalog=TOLUNLAR;Workstation ID=KASA-PC;Data Source=")
            + c.dataSource);
        EXPECT_EQ(p.provider, Provider::PostgreSQL);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.database, QStringLiteral("TOLUNLAR"));
        EXPECT_EQ(p.user, QStringLiteral("SA"));
        EXPECT_EQ(p.password, QStringLiteral("Lomav3851Tek"));
        EXPECT_EQ(p.applicationName, QStringLiteral("KASA-PC"));
    }
}

// Each text must throw DbError: empty text, an unknown provider, no provider, a port that is not a
// number, and port 70000, above the 65535 limit of a port.
TEST(ConnectionString, UnknownProvidersAndBadPortsAreRefused)
{
    for (const char *text : {"", "Provider=MSDASQL;Data Source=x", "Data Source=x",
                             "Provider=SQLOLEDB.1;Data Source=h,notaport", "Provider=SQLOLEDB;Data Source=h,70000"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseConnectionString(QString::fromUtf8(text)), DbError);
    }
}

TEST(SqlText, ArbitraryTextNeverBreaksTheParsers)
{
    // Deterministic pseudo-random texts over the characters the parsers treat specially.
    const QString alphabet = QStringLiteral(";=\"' :-/*\\\nAb1,Ş");
    // The fixed seed gives the same 2000 texts on every run, so a failure repeats.
    quint32 state = 12345;
    const auto nextIndex = [&](int n) {
        // This is a linear congruential step. Bits from 16 up are used because the low bits of
        // such a generator repeat quickly, and the modulo maps them into 0..n-1.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % static_cast<quint32>(n));
    };
    for (int round = 0; round < 2000; ++round) {
        QString text;
        // Lengths run from 0 to 39, so empty text is among the inputs.
        const int length = nextIndex(40);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(nextIndex(alphabet.size()));
        const ParsedSql parsed = parseSql(text, u'?');
        // Every name the parser reports must have its numbered ?k placeholder somewhere in the
        // rewritten text.
        for (int k = 1; k <= parsed.names.size(); ++k)
            EXPECT_TRUE(parsed.text.contains(u'?' + QString::number(k))) << text.toStdString();
        // Only DbError is caught. Refusing a text is allowed, but any other exception or a crash
        // fails the test.
        try {
            parseConnectionString(QStringLiteral("Provider=SQLOLEDB;") + text);
        } catch (const DbError &) {
        }
    }
}

TEST(StoredDates, ReadAsWrittenWithOrWithoutTheTime)
{
    struct Case
    {
        const char *text;
        QDateTime expected;  // invalid: not a date
    };
    // 2024 is a leap year, so the same day in 2023 must be refused, as must month 13, hour 24, a
    // letter in the day, slashes, dots in the time and empty text. A date alone reads as midnight,
    // a space or T may separate the time, ".25" is 250 ms, and blanks around the text are ignored.
    const QDate day(2024, 2, 29);
    const Case cases[] = {
        {"2024-02-29", QDateTime(day, QTime(0, 0))},
        {"2024-02-29 13:45:07", QDateTime(day, QTime(13, 45, 7))},
        {"2024-02-29T13:45:07", QDateTime(day, QTime(13, 45, 7))},
        {"2024-02-29 13:45:07.25", QDateTime(day, QTime(13, 45, 7, 250))},
        {" 2024-02-29 ", QDateTime(day, QTime(0, 0))},
        {"2023-02-29", QDateTime()},
        {"2024-13-01", QDateTime()},
        {"2024-02-29 24:00:00", QDateTime()},
        {"2024-02-2x", QDateTime()},
        {"2024/02/29", QDateTime()},
        {"2024-02-29 13.45.07", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseIsoDateTime(QString::fromLatin1(c.text)), c.expected);
        // Read from the bytes the databases give, the shapes the program writes read alike.
        if (const std::optional<DateAndTime> written = parseWrittenDateTime(c.text)) {
            EXPECT_EQ(written->date.isValid() ? QDateTime(written->date, written->time) : QDateTime(), c.expected);
        }
        // What the program writes reads back as the same moment.
        if (c.expected.isValid()) {
            EXPECT_EQ(parseIsoDateTime(isoDateTimeText(c.expected)), c.expected);
        }
    }
}
