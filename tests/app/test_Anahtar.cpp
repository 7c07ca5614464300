// Next keys and the read-only switch, on both databases.
#include "app/Anahtar.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "tests/platform/db/TestDatabase.h"

using namespace platform::db;

class AnahtarTest : public testdb::BothDatabases
{
};

TEST_P(AnahtarTest, NextKeyIsTheLargestPlusOne)
{
    Query sqlTemp(conn());
    struct Source
    {
        const char *table;
        const char *column;
    };
    // Each pair is a table and its key column; the test checks every pair the same way.
    const Source sources[] = {{"KISI", "KISI_NO"},   {"KISI_HAREKET", "ISLEM_NO"}, {"URUN", "URUN_KODU"},
                              {"URUN_HAREKET", "ISLEM_NO"}, {"ARABA", "ARAC_NO"}, {"FIRIN", "FIRIN_NO"},
                              {"YETKI", "ISLEM_NO"}};
    for (const Source &s : sources) {
        SCOPED_TRACE(s.table);
        const QString table = QString::fromLatin1(s.table);
        const QString column = QString::fromLatin1(s.column);
        EXPECT_EQ(PKeySonNoyuGetir(sqlTemp, table, column), 1);  // empty table
        // Keys are inserted out of order, so 42 can only come from the largest key (41 + 1), not
        // from the last one inserted.
        for (int key : {3, 41, 7})
            conn().execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + column
                               + QStringLiteral(") VALUES (:K)"),
                           {key});
        EXPECT_EQ(PKeySonNoyuGetir(sqlTemp, table, column), 42);
        // Freeing the highest key hands it out again; a lower freed key is not reused.
        conn().execute(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + column
                           + QStringLiteral(" IN (3, 41)"));
        EXPECT_EQ(PKeySonNoyuGetir(sqlTemp, table, column), 8);
    }
}

TEST_P(AnahtarTest, OnlyTheSchemasKeySourcesAreAccepted)
{
    Query sqlTemp(conn());
    // These cover a column that is not the key, a table name in the wrong case, a statement tacked
    // onto the table, and a comment tacked onto the column. Each must be rejected before any SQL
    // runs.
    for (const auto &[table, column] :
         {std::pair{"KISI", "ADI"}, std::pair{"kisi", "KISI_NO"}, std::pair{"KISI; DROP TABLE KISI", "KISI_NO"},
          std::pair{"ARABA", "ARAC_NO) FROM ARABA --"}}) {
        SCOPED_TRACE(table);
        EXPECT_THROW(PKeySonNoyuGetir(sqlTemp, QString::fromLatin1(table), QString::fromLatin1(column)), DbError);
    }
    // The table still exists and is empty, so the appended DROP never ran.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM KISI")).toInt(), 0);
}

TEST_P(AnahtarTest, ReadOnlySwitch)
{
    conn().execute(QStringLiteral("INSERT INTO FIRIN (FIRIN_NO, FIRIN_ADI) VALUES (1, 'Fırın')"));
    Table t(conn());
    t.setTableName(QStringLiteral("FIRIN"));
    t.open();
    const auto readOnlyCount = [&] {
        int n = 0;
        for (int i = 0; i < t.fieldCount(); ++i)
            n += t.field(i)->isReadOnly() ? 1 : 0;
        return n;
    };
    // "Kapat" makes every field read-only; an unknown mode such as "Baska" leaves the current
    // state as it is.
    KolonKapatAc(t, QStringLiteral("Kapat"));
    EXPECT_EQ(readOnlyCount(), t.fieldCount());
    t.edit();
    // Writing a read-only field while editing throws instead of being ignored.
    EXPECT_THROW(t.fieldByName(QStringLiteral("FIRIN_ADI")).setAsString(QStringLiteral("x")), DbError);
    KolonKapatAc(t, QStringLiteral("Baska"));
    EXPECT_EQ(readOnlyCount(), t.fieldCount());
    KolonKapatAc(t, QStringLiteral("Ac"));
    EXPECT_EQ(readOnlyCount(), 0);
    // Once "Ac" has cleared the flags, the same edit is accepted and posts.
    t.fieldByName(QStringLiteral("FIRIN_ADI")).setAsString(QStringLiteral("Yeni"));
    EXPECT_TRUE(t.post());
    KolonKapatAc(t, QStringLiteral("kapat"));  // modes are exact
    EXPECT_EQ(readOnlyCount(), 0);
}

KORVADEN_BOTH_DATABASES(AnahtarTest);
