// Whole report runs read back from what they wrote: the stored pages, and the PDF export as
// poppler's pdftotext reads it. Large integers on real databases (a NULL, a second run, a
// total), long words and line feeds in narrow boxes, MIN over an empty amount.
#include "ControlsTestSupport.h"
#include "EngineTestSupport.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/sys/Process.h"
#include "report/BRDbDataSet.h"
#include "report/BandRpt.h"
#include "report_output/BRPDFFilt.h"
#include "tests/platform/db/TestDatabase.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace enginetest;
namespace db = platform::db;

namespace {

// Every text of every stored page of the last run, in drawing order.
QStringList storedTexts(TBRPrinter &printer)
{
    QStringList all;
    for (int n = 1; n <= printer.PageCount(); ++n) {
        const auto page = printer.GetPage(n);
        if (page)
            all += ctltest::pageTexts(ctltest::readOps(*page));
    }
    return all;
}

// The run exported to PDF, as pdftotext reads it: one entry per line of text.
QStringList pdfLines(TBandRep &report)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("okuma.pdf"));
    {
        TBRPDFDocumentFilter filter(path);
        report.ExportToFilter(filter);
    }
    const auto run = platform::sys::runProcess(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    QStringList lines;
    for (const QString &line : QString::fromUtf8(run.standardOutput).split(QRegularExpression(u"[\\n\\f]"_qs))) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    return lines;
}

template <class Control>
Control *place(TBRCustomBand *band, long double left, long double width, long double height = 50)
{
    auto owned = std::make_unique<Control>();
    Control *c = owned.get();
    band->AddPrintable(std::move(owned));
    c->Size().SetUnits(TBRUnit::Native);
    c->Size().SetLeft(left);
    c->Size().SetTop(0);
    c->Size().SetWidth(width);
    c->Size().SetHeight(height);
    return c;
}

TBRDBText *field(TBRCustomBand *band, TBRDataSet &data, const QString &name, long double left,
                 const QString &mask = QString())
{
    TBRDBText *f = place<TBRDBText>(band, left, 400);
    f->SetDataSet(&data);
    f->SetDataField(name);
    f->SetMask(mask);
    return f;
}

TBRExpr *expression(TBRCustomBand *band, const QString &text, long double left, const QString &mask = QString())
{
    TBRExpr *e = place<TBRExpr>(band, left, 400);
    e->SetExpression(text);
    e->SetMask(mask);
    e->SetResetAfterPrint(false);
    return e;
}

// ---- large integers on real databases

class LargeIntegers : public ::testing::TestWithParam<db::Provider>
{
protected:
    void SetUp() override
    {
        printtest::ensureGuiApp();
        if (!database.create(false)) {
            if (GetParam() == db::Provider::PostgreSQL && !testdb::postgresRequired())
                GTEST_SKIP() << database.skipReason().toStdString();
            FAIL() << database.skipReason().toStdString();
        }
        database.connection().executeScript(
            u"CREATE TABLE STOK_SAYIM (SIRA integer, ADI varchar(20), MIKTAR bigint);\n"
            "INSERT INTO STOK_SAYIM VALUES (1, 'bir', 1234567);\n"
            "INSERT INTO STOK_SAYIM VALUES (2, 'iki', NULL);\n"
            "INSERT INTO STOK_SAYIM VALUES (3, 'üç', 5000000000);\n"_qs);
    }

    testdb::TestDatabase database {GetParam()};
};

// A NULL prints empty (not the row before), every run prints the same, masks apply, and
// SUM, MIN and expressions compute in 64 bits. On PostgreSQL COUNT(*) is a large integer too.
TEST_P(LargeIntegers, PrintEveryRunWithNullsEmptyAndTotalsIn64Bits)
{
    db::Query query(database.connection());
    query.setSql(u"SELECT SIRA, ADI, MIKTAR, (SELECT COUNT(*) FROM STOK_SAYIM) AS ADET "
                 "FROM STOK_SAYIM ORDER BY SIRA"_qs);
    query.open();
    TBRDbDataSet rows(query, u"Sayim"_qs);
    ASSERT_EQ(rows.FieldKind(2), TBRFieldKind::Integer);

    ReportFixture f;
    TBRDataSetOwner owner;
    owner.AddDataSet(&rows);
    f.report.SetDataSetOwner(&owner);
    f.report.SetDataSet(&rows);
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 60, u"D"_qs);
    TBRCustomBand *summary = f.band(TBRBandType::rbSummary, 60, u"S"_qs);
    field(detail, rows, u"ADI"_qs, 0);
    field(detail, rows, u"MIKTAR"_qs, 400, u"#,##0"_qs);
    field(detail, rows, u"MIKTAR"_qs, 800);
    expression(detail, u"MIKTAR * 2"_qs, 1200, u"'iki kat '#,##0"_qs);
    expression(detail, u"MIKTAR"_qs, 1600, u"'= '#,##0"_qs);
    expression(summary, u"SUM(MIKTAR)"_qs, 0, u"'Toplam '#,##0"_qs);
    expression(summary, u"MIN(MIKTAR)"_qs, 400, u"'En az '#,##0"_qs);
    expression(summary, u"ADET"_qs, 800, u"'Adet '0"_qs);

    // The empty amount prints nothing, also as an expression; twice nothing is 0.
    const QStringList expected {u"bir"_qs,       u"1.234.567"_qs,      u"1234567"_qs,
                                u"iki kat 2.469.134"_qs, u"= 1.234.567"_qs,
                                u"iki"_qs,       u"iki kat 0"_qs,
                                u"üç"_qs,        u"5.000.000.000"_qs,  u"5000000000"_qs,
                                u"iki kat 10.000.000.000"_qs, u"= 5.000.000.000"_qs,
                                u"Toplam 5.001.234.567"_qs, u"En az 1.234.567"_qs, u"Adet 3"_qs};
    // The second run is what the preview's print and every export do.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const auto printer = f.run();
        ASSERT_TRUE(printer);
        ASSERT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
        const QStringList texts = storedTexts(*printer);
        EXPECT_EQ(texts, expected) << texts.join(u'|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, LargeIntegers, ::testing::Values(db::Provider::SQLite, db::Provider::PostgreSQL),
                         testdb::providerName);

// ---- long words and line feeds, read back from the PDF

// Texts whole in the PDF: a word wider than its 20 mm box breaks across lines with every
// character printed, and LF, CR LF and CR each start a new line.
TEST(TextInTheExport, LongWordsAndLineEndsArriveWhole)
{
    printtest::ensureGuiApp();
    // A 119-character Turkish word (a product name as written on a delivery note).
    const QString longWord = u"ŞEKERSİZKEPEKLİÇAVDAREKMEĞİDİLİMLENMİŞVAKUMLUPAKETTEİKİYÜZELLİGRAMLIKÖZLÜRETİMFIRINIMIZDANGÜNLÜKTESLİMATİÇİNHAZIRLANMIŞ"_qs;
    ASSERT_EQ(longWord.size(), 119);
    const QString iban = u"TR330006100519786457841326"_qs;
    auto data = std::make_unique<TBRMemoryDataSet>(
        u"Notlar"_qs, std::vector<TBRMemoryDataSet::Field> {{u"METIN"_qs, TBRFieldKind::String}});
    data->AppendRecord({longWord});
    data->AppendRecord({u"IBAN: "_qs + iban});
    data->AppendRecord({u"birinci\nikinci\r\nüçüncü\rdördüncü"_qs});
    TBRDataSetOwner owner;
    owner.AddDataSet(data.get());

    ReportFixture f;
    f.report.SetDataSetOwner(&owner);
    f.report.SetDataSet(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 60, u"D"_qs);
    TBRDBText *note = field(detail, *data, u"METIN"_qs, 0);
    note->Size().SetWidth(200); // 20 mm
    note->SetAutoSize(false);
    note->SetWordWrap(true);
    note->SetAutoStretch(true);

    const QStringList lines = pdfLines(f.report);
    ASSERT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
    const std::string shown = lines.join(u'\n').toStdString();
    // Every character, in order, over several lines of the box.
    const QString all = lines.join(QString()).remove(QRegularExpression(u"\\s"_qs));
    EXPECT_EQ(all.count(longWord), 1) << shown;
    EXPECT_EQ(all.count(iban), 1) << shown;
    EXPECT_FALSE(lines.contains(longWord)) << shown;
    // Each line end starts a new line.
    for (const QString &word : {u"birinci"_qs, u"ikinci"_qs, u"üçüncü"_qs, u"dördüncü"_qs}) {
        EXPECT_TRUE(lines.contains(word)) << word.toStdString() << "\n" << shown;
    }
}

} // namespace
