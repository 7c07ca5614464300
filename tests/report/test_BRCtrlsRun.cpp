// Controls inside a whole report run: data fields per record, a report total from an
// aggregate expression and the page number in the page footer.
#include "ControlsTestSupport.h"
#include "EngineTestSupport.h"

#include "report/BandRpt.h"

#include <gtest/gtest.h>

using namespace enginetest;

// Builds a 30-record in-memory data set and a report with a detail band, a summary band and a page
// footer, each holding one control. The test runs the report and collects the texts from every
// printed page. It checks that each record's masked number is printed, that the SUM total appears,
// and that each page footer shows its own page number. The data set pointer is given to the owner,
// the report and the data control, so the unique_ptr keeps the data set alive for the whole run.
TEST(ControlsInARun, DataTotalsAndPageNumbers)
{
    auto data = std::make_unique<TBRMemoryDataSet>(
        u"Numbers"_qs, std::vector<TBRMemoryDataSet::Field> {{u"N"_qs, TBRFieldKind::Integer}});
    for (int i = 1; i <= 30; ++i)
        data->AppendRecord({i});
    TBRDataSetOwner owner;
    owner.AddDataSet(data.get());

    ReportFixture f;
    f.report.SetDataSetOwner(&owner);
    f.report.SetDataSet(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, u"D"_qs);
    TBRCustomBand *summary = f.band(TBRBandType::rbSummary, 100, u"S"_qs);
    TBRCustomBand *footer = f.band(TBRBandType::rbPageFooter, 100, u"PF"_qs);

    auto text = std::make_unique<TBRDBText>();
    text->SetDataSet(data.get());
    text->SetDataField(u"N"_qs);
    // The quoted part is printed as literal text and "000" pads to three digits, so 7 becomes "No
    // 007", the same form the check at the end builds with arg(i, 3, 10, '0').
    text->SetMask(u"'No '000"_qs);
    detail->AddPrintable(std::move(text));

    auto total = std::make_unique<TBRExpr>();
    total->SetExpression(u"SUM(N)"_qs);
    // The summary runs SUM(N) over all thirty records: 1 + 2 + ... + 30 = 30 * 31 / 2 = 465,
    // printed as "Toplam 465".
    total->SetMask(u"'Toplam '0"_qs);
    summary->AddPrintable(std::move(total));

    auto page = std::make_unique<TBRSysData>();
    page->SetData(brsPageNumber);
    // The text goes before the page number, so page 2's footer reads "Sayfa 2", as the loop below
    // expects.
    page->SetText(u"Sayfa "_qs);
    footer->AddPrintable(std::move(page));

    const auto printer = f.run();
    ASSERT_TRUE(printer);
    EXPECT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
    // At least two pages are required, so the page-number check covers more than the first page.
    ASSERT_GE(printer->PageCount(), 2);

    QStringList all;
    for (int n = 1; n <= printer->PageCount(); ++n) {
        SCOPED_TRACE(n);
        const auto metafile = printer->GetPage(n);
        ASSERT_TRUE(metafile.has_value());
        const QStringList texts = ctltest::pageTexts(ctltest::readOps(*metafile));
        EXPECT_TRUE(texts.contains(QStringLiteral("Sayfa %1").arg(n))) << texts.join(u'|').toStdString();
        all += texts;
    }
    for (int i = 1; i <= 30; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("No %1").arg(i, 3, 10, QLatin1Char('0')))) << i;
    EXPECT_TRUE(all.contains(u"Toplam 465"_qs)) << all.join(u'|').toStdString();
}
