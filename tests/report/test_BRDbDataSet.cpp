// A report over database rows: the adapter on a real query (SQLite, and PostgreSQL when a
// server is configured), with the query's parameter filled from the report's environment.
#include "EngineTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "report/BRDbDataSet.h"
#include "tests/platform/db/TestDatabase.h"

#include <gtest/gtest.h>

using namespace enginetest;
namespace db = platform::db;

namespace {

// Runs a grouped report over rows of a real SQL query, once per database provider. SetUp creates a
// fresh test database and fills a SATIS table. The test opens a parameterised query, wraps it in
// TBRDbDataSet and registers it with a TBRDataSetOwner. It then runs a report whose environment
// carries an entry with the parameter's name. The order of group-header and detail hits shows
// which rows survived the filter that the environment set.
class DbReport : public ::testing::TestWithParam<db::Provider>
{
protected:
    void SetUp() override
    {
        // If the database cannot be created, PostgreSQL is skipped unless
        // testdb::postgresRequired() says otherwise; every other failure fails the test with the
        // database's reason.
        if (!database.create(false)) {
            if (GetParam() == db::Provider::PostgreSQL && !testdb::postgresRequired())
                GTEST_SKIP() << database.skipReason().toStdString();
            FAIL() << database.skipReason().toStdString();
        }
        // Five rows, with TUTAR values 1, 5, 7, 2 and 9 across three regions.
        database.connection().executeScript(QStringLiteral("CREATE TABLE SATIS (BOLGE varchar(20), TUTAR integer);\n"
                                                           "INSERT INTO SATIS VALUES ('Kuzey', 1);\n"
                                                           "INSERT INTO SATIS VALUES ('Kuzey', 5);\n"
                                                           "INSERT INTO SATIS VALUES ('Güney', 7);\n"
                                                           "INSERT INTO SATIS VALUES ('Güney', 2);\n"
                                                           "INSERT INTO SATIS VALUES ('Batı', 9);\n"));
    }

    testdb::TestDatabase database {GetParam()};
};

TEST_P(DbReport, WalksQueryRowsWithParametersFromTheEnvironment)
{
    db::Query query(database.connection());
    query.setSql(QStringLiteral("SELECT BOLGE, TUTAR FROM SATIS WHERE TUTAR >= :ENAZ ORDER BY BOLGE, TUTAR"));
    // The parameter starts at 0, which would let all five rows through; the report environment
    // overrides it at run time.
    query.paramByName(QStringLiteral("ENAZ")).setAsInteger(0);
    query.open();
    TBRDbDataSet rows(query, QStringLiteral("Satis"));
    EXPECT_EQ(rows.FieldCount(), 2);
    EXPECT_EQ(rows.FieldKind(1), TBRFieldKind::Integer);
    EXPECT_EQ(rows.FindField(QStringLiteral("bolge")), 0);

    ReportFixture f;
    TBRDataSetOwner owner;
    owner.AddDataSet(&rows);
    f.report.SetDataSetOwner(&owner);
    f.report.SetDataSet(&rows);
    // The report's environment names the query's parameter: rows below 5 are left out.
    f.report.Functions()->AddFunction(QStringLiteral("ENAZ"), QStringLiteral("5"));
    auto *group = f.add<TBRGroup>(100, QStringLiteral("GH"), &rows);
    group->Expression = QStringLiteral("Satis.BOLGE");
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"), &rows);

    f.run();
    ASSERT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
    std::vector<QString> seen;
    for (const Hit &h : f.hits)
        seen.push_back(h.tag + u':' + h.data);
    // The ORDER BY on BOLGE puts Batı, Güney and Kuzey in that order, and each group header is
    // followed by its single detail.
    const std::vector<QString> expected {QStringLiteral("GH:Batı"), QStringLiteral("D:Batı"),
                                         QStringLiteral("GH:Güney"), QStringLiteral("D:Güney"),
                                         QStringLiteral("GH:Kuzey"), QStringLiteral("D:Kuzey")};
    EXPECT_EQ(seen, expected);
    // After the run, the query's parameter holds the environment's value of 5 instead of the 0 set
    // above.
    EXPECT_EQ(query.paramByName(QStringLiteral("ENAZ")).value().toInt(), 5);
}

// Both providers run the same test, and providerName supplies each instance's suffix.
INSTANTIATE_TEST_SUITE_P(Databases, DbReport, ::testing::Values(db::Provider::SQLite, db::Provider::PostgreSQL),
                         testdb::providerName);

} // namespace
