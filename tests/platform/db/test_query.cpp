// Queries on both databases: bound parameters, field types, dates and labels.
#include "platform/db/Query.h"
#include "tests/platform/db/TestDatabase.h"

#include <limits>
#include <vector>

using namespace platform::db;

class QueryTest : public testdb::BothDatabases
{
protected:
    // Inserts one movement row with bound values. The date is a QVariant so callers can pass
    // either a QDate or a QDateTime.
    void addMovement(int no, const QVariant &date, const QString &kind, int account, double amount)
    {
        conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, TUTAR) "
                                      "VALUES (:NO, :TARIH, :TURU, :KISI, :TUTAR)"),
                       {no, date, kind, account, amount});
    }
};

TEST_P(QueryTest, ValuesAreBoundNeverSpliced)
{
    // Cut to 20 characters, the width of ADI checked in TextWidthsCountCharacters. The quote,
    // semicolon and dashes are bound as data: the insert affects exactly one row, and the same
    // text used as a bound parameter in a WHERE finds that row unchanged.
    const QString hostile = QStringLiteral("O'Brien'); DELETE FROM KISI; --");
    Query q(conn());
    q.setSql(QStringLiteral("INSERT INTO KISI (KISI_NO, ADI, SOYADI) VALUES (:NO, :ADI, :SOYADI)"));
    ASSERT_EQ(q.parameters().count(), 3);
    // Parameters can be reached by index, in order of appearance, and by name regardless of case
    // ("adi").
    q.parameters()[0].setAsInteger(1);
    q.paramByName(QStringLiteral("adi")).setAsString(hostile.left(20));
    q.paramByName(QStringLiteral("SOYADI")).setValue(QStringLiteral("İĞŞÇÖÜ ığşçöü"));
    EXPECT_EQ(q.execSql(), 1);

    Query r(conn());
    r.setSql(QStringLiteral("SELECT ADI, SOYADI FROM KISI WHERE ADI = :ADI"));
    r.parameters()[0].setValue(hostile.left(20));
    r.open();
    ASSERT_EQ(r.recordCount(), 1);
    EXPECT_EQ(r.fieldByName(QStringLiteral("adi")).asString(), hostile.left(20));
    EXPECT_EQ(r.fieldByName(QStringLiteral("SOYADI")).asString(), QStringLiteral("İĞŞÇÖÜ ığşçöü"));
}

TEST_P(QueryTest, ColumnTypesFollowTheSchema)
{
    struct Case
    {
        const char *column;
        FieldType type;
        int size;
    };
    // Text columns report their width in characters; every other type reports size 0.
    const Case cases[] = {
        {"KISI_NO", FieldType::Integer, 0},  {"TIPI", FieldType::String, 30},
        {"ADRESI", FieldType::String, 100},  {"ACIKLAMA", FieldType::Memo, 0},
        {"BIRIM_UCRETI", FieldType::Float, 0}, {"DOG_TARIHI", FieldType::DateTime, 0},
    };
    Query q(conn());
    q.setSql(QStringLiteral("SELECT * FROM KISI"));
    q.open();
    // An empty table still gives full field descriptions on open.
    EXPECT_TRUE(q.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        const Field &f = q.fieldByName(QString::fromLatin1(c.column));
        EXPECT_EQ(f.fieldName(), QString::fromLatin1(c.column));
        EXPECT_EQ(f.dataType(), c.type);
        EXPECT_EQ(f.size(), c.size);
    }
    Query u(conn());
    u.setSql(QStringLiteral("SELECT KDV_ORANI FROM URUN"));
    u.open();
    // KDV_ORANI is the only column here reported as SmallInt.
    EXPECT_EQ(u.field(0)->dataType(), FieldType::SmallInt);
}

TEST_P(QueryTest, ComputedColumnsKeepTheirLabelAndType)
{
    Query q(conn());
    q.setSql(QStringLiteral("SELECT MAX(KISI_NO)+1 AS SIRADAKI FROM KISI"));
    q.open();
    EXPECT_EQ(q.fieldNames(), QStringList{QStringLiteral("SIRADAKI")});
    // With no rows, MAX gives null, so the computed column is null; its AS label is found
    // regardless of case.
    EXPECT_TRUE(q.fieldByName(QStringLiteral("Siradaki")).isNull());
    conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO) VALUES (41)"));
    q.close();
    q.open();
    // After inserting 41, MAX+1 is 42, and asString gives "42" with no decimals.
    EXPECT_EQ(q.fieldByName(QStringLiteral("SIRADAKI")).asInteger(), 42);
    EXPECT_EQ(q.fieldByName(QStringLiteral("SIRADAKI")).asString(), QStringLiteral("42"));

    addMovement(1, QDate(2024, 1, 5), QStringLiteral("Borç"), 41, 10.25);
    addMovement(2, QDate(2024, 1, 5), QStringLiteral("Borç"), 41, 0.5);
    Query s(conn());
    // '\r' separates the lines of this SQL, and :K is still found as a parameter. The two rows sum
    // to 10.25 + 0.5 = 10.75, reported as Float.
    s.setSql(QStringLiteral("SELECT TURU, SUM(TUTAR) AS TOPTUTAR FROM KISI_HAREKET\rWHERE KISI_NO = :K\rGROUP BY TURU"));
    s.parameters()[0].setValue(41);
    s.open();
    ASSERT_EQ(s.recordCount(), 1);
    EXPECT_EQ(s.fieldByName(QStringLiteral("TOPTUTAR")).dataType(), FieldType::Float);
    EXPECT_DOUBLE_EQ(s.fieldByName(QStringLiteral("TOPTUTAR")).asFloat(), 10.75);
    EXPECT_EQ(s.fieldByName(QStringLiteral("TURU")).asString(), QStringLiteral("Borç"));
}

TEST_P(QueryTest, DatesAreBoundAsDatesAndCompareAlikeOnBothDatabases)
{
    addMovement(1, QDate(2024, 1, 4), QStringLiteral("Borç"), 1, 1);
    addMovement(2, QDate(2024, 1, 5), QStringLiteral("Borç"), 1, 2);
    // Rows 2 and 3 both fall on 5 January at midnight, one given as a date and one as a date-time.
    // Row 4 is the same day at 10:30, so the cases can tell a day from a moment.
    addMovement(3, QDateTime(QDate(2024, 1, 5), QTime(0, 0)), QStringLiteral("Borç"), 1, 4);
    addMovement(4, QDateTime(QDate(2024, 1, 5), QTime(10, 30)), QStringLiteral("Borç"), 1, 8);
    addMovement(5, QDate(2024, 1, 6), QStringLiteral("Borç"), 1, 16);
    struct Case
    {
        const char *name;
        QString where;
        QVariantList params;
        int sum;  // of the matching TUTAR values, each a distinct power of two
    };
    // Each TUTAR is a distinct power of two, so a sum names exactly the rows that matched. For
    // example, "= 5 January" gives 2+4 = 6, leaving out 8 because 10:30 is not midnight. BETWEEN
    // the 4th and the 5th gives 1+2+4 = 7, and "> 10:00 on the 5th" gives 8+16 = 24.
    const Case cases[] = {
        {"one day equals its midnight", QStringLiteral("TARIH = :BASTAR"), {QDate(2024, 1, 5)}, 2 + 4},
        {"range ends at the last day's midnight", QStringLiteral("TARIH BETWEEN :BASTAR AND :BITTAR"),
         {QDate(2024, 1, 4), QDate(2024, 1, 5)}, 1 + 2 + 4},
        {"up to and including a day", QStringLiteral("TARIH <= :BASTAR"), {QDate(2024, 1, 5)}, 1 + 2 + 4},
        {"date-time parameter", QStringLiteral("TARIH = :T"), {QDateTime(QDate(2024, 1, 5), QTime(10, 30))}, 8},
        {"after a moment", QStringLiteral("TARIH > :T"), {QDateTime(QDate(2024, 1, 5), QTime(10, 0))}, 8 + 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT SUM(TUTAR) FROM KISI_HAREKET WHERE ") + c.where, c.params)
                      .toInt(),
                  c.sum);
    }
    // A parameter declared as a date takes the short-date text the screens show.
    Query p(conn());
    p.setSql(QStringLiteral("SELECT SUM(TUTAR) AS S FROM KISI_HAREKET WHERE TARIH = :BASTAR"));
    p.parameters()[0].setDataType(FieldType::Date);
    // With the Date type set, the text "05.01.2024" is read as dd.mm.yyyy, that is 5 January, so
    // the sum is again 6.
    p.parameters()[0].setValue(QStringLiteral("05.01.2024"));
    p.open();
    EXPECT_EQ(p.field(0)->asInteger(), 2 + 4);

    Query q(conn());
    q.setSql(QStringLiteral("SELECT TARIH FROM KISI_HAREKET ORDER BY ISLEM_NO"));
    q.open();
    EXPECT_EQ(q.field(0)->dataType(), FieldType::DateTime);
    EXPECT_EQ(q.field(0)->asDateTime(), QDateTime(QDate(2024, 1, 4), QTime(0, 0)));
    // A midnight value prints as the date alone. Record 4 has 10:30, so its text includes the
    // time.
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("04.01.2024"));
    q.setRecNo(4);
    EXPECT_EQ(q.field(0)->asDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 30)));
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("05.01.2024 10:30:00"));
}

TEST_P(QueryTest, TextWidthsCountCharacters)
{
    // The limit counts characters, not bytes: 20 'Ş' fit into ADI although each takes more than
    // one byte in UTF-8, and a 21st throws.
    const QString twenty(20, QChar(u'Ş'));
    EXPECT_EQ(conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, ADI) VALUES (1, :A)"), {twenty}), 1);
    EXPECT_THROW(conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, ADI) VALUES (2, :A)"), {twenty + u'Ş'}),
                 DbError);
    // The mended widths: 50 characters of description, 12 of plate, a long password hash.
    EXPECT_NO_THROW(conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, ACIKLAMA) VALUES (1, :A)"),
                                   {QString(50, u'ç')}));
    EXPECT_NO_THROW(conn().execute(QStringLiteral("INSERT INTO URUN_HAREKET (ISLEM_NO, PLAKA_NO) VALUES (1, :P)"),
                                   {QStringLiteral("34 ABC 1234")}));
    EXPECT_NO_THROW(conn().execute(QStringLiteral("INSERT INTO YETKI (ISLEM_NO, SIFRE) VALUES (1, :S)"),
                                   {QString(128, u'x')}));
}

TEST_P(QueryTest, ParametersKeepValuesAcrossTextChangesAndMissingOnesAreNull)
{
    Query q(conn());
    // Parameters come from the SQL text in order of appearance. A name kept after setSql keeps its
    // value and type (A stays "x" as String), while a new one (B) starts null. An unknown name or
    // an index past the count throws, and addSql adds the parameters of the appended text.
    q.setSql(QStringLiteral("SELECT :A AS A"));
    q.paramByName(QStringLiteral("A")).setAsString(QStringLiteral("x"));
    q.setSql(QStringLiteral("SELECT :B AS B, :A AS A"));
    ASSERT_EQ(q.parameters().names(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(q.parameters()[1].value().toString(), QStringLiteral("x"));
    EXPECT_EQ(q.parameters()[1].dataType(), FieldType::String);
    EXPECT_TRUE(q.parameters()[0].isNull());
    EXPECT_THROW(q.paramByName(QStringLiteral("C")), DbError);
    EXPECT_THROW(q.parameters()[2], DbError);
    q.addSql(QStringLiteral("WHERE 1 = :ONE"));
    q.paramByName(QStringLiteral("ONE")).setAsInteger(1);
    q.open();
    EXPECT_TRUE(q.fieldByName(QStringLiteral("B")).isNull());
    EXPECT_EQ(q.fieldByName(QStringLiteral("A")).asString(), QStringLiteral("x"));
}

TEST_P(QueryTest, OpenNeedsRowsAndExecSqlNeedsNone)
{
    Query q(conn());
    q.setSql(QStringLiteral("DELETE FROM KISI"));
    // open requires a statement that returns rows: a DELETE or an unknown table throws and leaves
    // the query inactive. execSql on the empty table reports 0 affected rows.
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(q.execSql(), 0);
    q.setSql(QStringLiteral("SELECT * FROM OLMAYAN"));
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.isActive());
}

TEST_P(QueryTest, ServerCastsSurviveParameterParsing)
{
    // SQLite has no "::" casts; there a double colon inside a text must survive instead.
    Query q(conn());
    // On PostgreSQL, "::integer" after :N is a cast, not a second parameter, so exactly one
    // parameter is parsed. "41" + 1 gives 42 on both databases.
    q.setSql(isPostgres() ? QStringLiteral("SELECT :N::integer + 1 AS X, '7'::integer AS Y")
                          : QStringLiteral("SELECT CAST(:N AS INTEGER) + 1 AS X, '::Y' AS Y"));
    ASSERT_EQ(q.parameters().count(), 1);
    q.parameters()[0].setAsString(QStringLiteral("41"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("X")).asInteger(), 42);
    if (isPostgres())
        EXPECT_EQ(q.fieldByName(QStringLiteral("Y")).asInteger(), 7);
    else
        EXPECT_EQ(q.fieldByName(QStringLiteral("Y")).asString(), QStringLiteral("::Y"));
}

TEST_P(QueryTest, JoinedDerivedTableOfTheMovementList)
{
    conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, ADI, UNVANI) VALUES (7, 'Veli', 'Bayi')"));
    addMovement(1, QDate(2024, 1, 5), QStringLiteral("Alacak"), 7, 3);
    addMovement(2, QDate(2024, 1, 5), QStringLiteral("Borç"), 7, 5);
    addMovement(3, QDate(2024, 1, 6), QStringLiteral("Borç"), 7, 9);
    Query q(conn());
    // A derived table joined through its KNO alias. Two movements fall on the 5th, and ISLEM_NO
    // DESC puts 2 first. With SELECT *, the KISI_HAREKET columns come first, so field 0 is
    // ISLEM_NO.
    q.setSql(QStringLiteral("SELECT * FROM KISI_HAREKET,\r(SELECT KISI_NO AS KNO,TIPI,ADI,UNVANI\rFROM KISI) ALT\r"
                            "WHERE KISI_NO = ALT.KNO AND TARIH = :BASTAR\rORDER BY ISLEM_NO DESC"));
    q.parameters()[0].setAsDate(QDate(2024, 1, 5));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ISLEM_NO")).asInteger(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("KNO")).asInteger(), 7);
    EXPECT_EQ(q.fieldByName(QStringLiteral("UNVANI")).asString(), QStringLiteral("Bayi"));
    EXPECT_EQ(q.field(0)->fieldName(), QStringLiteral("ISLEM_NO"));
}

KORVADEN_BOTH_DATABASES(QueryTest);

TEST_P(QueryTest, EveryRowReadsItsOwnValuesWhereNeighboursRepeat)
{
    // A statement's rows: the account's identity on each, dates and kinds repeating from
    // row to row, gaps of nothing between equal values, numbers to the columns' ends.
    conn().execute(QStringLiteral("INSERT INTO KISI (KISI_NO, TIPI, ADI, SOYADI, DOG_TARIHI, BIRIM_UCRETI) "
                                  "VALUES (7, 'Alıcı, Müşteri, Bayi', 'Şükrü', NULL, :D, 12.5)"),
                   {QDate(1980, 2, 29)});
    // What was inserted for each row, compared in ISLEM_NO order after reading back.
    struct Expected
    {
        QDateTime tarih;
        QVariant turu, aciklama;
        int miktar;
        double tutar;
    };
    std::vector<Expected> rows;
    // The kinds repeat every four rows, and each row with i % 4 == 3 gets a null TURU.
    const QString kinds[] = {QStringLiteral("Borç"), QStringLiteral("Borç"), QStringLiteral("Alacak"), QString()};
    // More distinct descriptions than a column remembers, fewer distinct days.
    for (int i = 0; i < 150; ++i) {
        Expected e;
        // Three rows per day from 27 February, so the days run over 2024's 29 February. Every
        // sixth row, i % 6 == 5, has 13:45:07: for example, i = 5 falls on the 28th at 13:45:07.
        e.tarih = QDateTime(QDate(2024, 2, 27).addDays(i / 3), i % 6 == 5 ? QTime(13, 45, 7) : QTime(0, 0));
        e.turu = kinds[i % 4].isNull() ? QVariant() : QVariant(kinds[i % 4]);
        // Every fifth row has a null description. Others take i/2, so neighbours share a text: i =
        // 2 and 3 both give "Ödeme 1".
        e.aciklama = i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("Ödeme %1").arg(i / 2));
        // The values alternate near the int limits: i = 0 gives the minimum, and i = 1 gives the
        // maximum minus 1.
        e.miktar = i % 2 ? std::numeric_limits<int>::max() - i : std::numeric_limits<int>::min() + i;
        // Rows with i % 3 != 0 store 123456789012.34, the rest -0.01*i, for example -0.03 for i =
        // 3. EXPECT_EQ below compares the doubles exactly.
        e.tutar = i % 3 ? 123456789012.34 : -0.01 * i;
        conn().execute(QStringLiteral("INSERT INTO KISI_HAREKET (ISLEM_NO, TARIH, TURU, KISI_NO, MIKTAR, TUTAR, "
                                      "ACIKLAMA) VALUES (:NO, :T, :TURU, 7, :M, :TUTAR, :A)"),
                       {i + 1, e.tarih, e.turu, e.miktar, e.tutar, e.aciklama});
        rows.push_back(e);
    }
    Query q(conn());
    q.setSql(QStringLiteral("SELECT * FROM KISI_HAREKET,\r(SELECT KISI_NO AS KNO,TIPI,ADI,SOYADI,DOG_TARIHI,"
                            "BIRIM_UCRETI FROM KISI) ALT\rWHERE KISI_NO = ALT.KNO ORDER BY ISLEM_NO"));
    q.open();
    ASSERT_EQ(q.recordCount(), int(rows.size()));
    EXPECT_EQ(q.fieldByName(QStringLiteral("TARIH")).dataType(), FieldType::DateTime);
    for (const Expected &e : rows) {
        SCOPED_TRACE(q.recNo());
        EXPECT_EQ(q.fieldByName(QStringLiteral("TARIH")).value(), QVariant(e.tarih));
        EXPECT_EQ(q.fieldByName(QStringLiteral("TURU")).value(), e.turu);
        EXPECT_EQ(q.fieldByName(QStringLiteral("ACIKLAMA")).value(), e.aciklama);
        EXPECT_EQ(q.fieldByName(QStringLiteral("MIKTAR")).value(), QVariant(e.miktar));
        EXPECT_EQ(q.fieldByName(QStringLiteral("TUTAR")).asFloat(), e.tutar);
        EXPECT_EQ(q.fieldByName(QStringLiteral("TIPI")).asString(), QStringLiteral("Alıcı, Müşteri, Bayi"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("ADI")).asString(), QStringLiteral("Şükrü"));
        EXPECT_TRUE(q.fieldByName(QStringLiteral("SOYADI")).isNull());
        // The account's identity repeats on every row, including the leap day 29 February 1980
        // read back as midnight.
        EXPECT_EQ(q.fieldByName(QStringLiteral("DOG_TARIHI")).asDateTime(), QDateTime(QDate(1980, 2, 29), QTime(0, 0)));
        EXPECT_EQ(q.fieldByName(QStringLiteral("BIRIM_UCRETI")).asFloat(), 12.5);
        q.next();
    }
    // After 150 next calls from the first record, the cursor has stepped past the last row.
    EXPECT_TRUE(q.eof());

    // A text in a date column that is no date stays visible as it is, among real dates.
    if (!isPostgres()) {
        // These writes run only when not on PostgreSQL. Records 2 and 3 get a plain text and
        // record 4 gets a day that does not exist. All three must read back as the stored text,
        // while records 1 and 5 stay date-times, in the order of the expected array.
        conn().execute(QStringLiteral("UPDATE KISI_HAREKET SET TARIH = 'bozuk' WHERE ISLEM_NO IN (2, 3)"));
        conn().execute(QStringLiteral("UPDATE KISI_HAREKET SET TARIH = '2024-02-30' WHERE ISLEM_NO = 4"));
        q.close();
        q.open();
        const QVariant expected[] = {QVariant(rows[0].tarih), QVariant(QStringLiteral("bozuk")),
                                     QVariant(QStringLiteral("bozuk")), QVariant(QStringLiteral("2024-02-30")),
                                     QVariant(rows[4].tarih)};
        for (const QVariant &v : expected) {
            SCOPED_TRACE(q.recNo());
            EXPECT_EQ(q.fieldByName(QStringLiteral("TARIH")).value(), v);
            q.next();
        }
    }
}
