// Report runs: pages, band placement, page headers and footers, groups, sub-details, child
// bands, continuation, cancelling and failures on the building thread.
#include "EngineTestSupport.h"
#include "PrintTestSupport.h"

#include "report/BRCtrls.h"
#include "report/BRError.h"
#include "report/BRExportIntf.h"
#include "report/BRMetaSearch.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace enginetest;

namespace {

std::unique_ptr<TBRMemoryDataSet> numbers(int count, const QString &name = QStringLiteral("Numbers"))
{
    auto data = std::make_unique<TBRMemoryDataSet>(
        name, std::vector<TBRMemoryDataSet::Field> {{QStringLiteral("N"), TBRFieldKind::Integer}});
    for (int i = 1; i <= count; ++i)
        data->AppendRecord({i});
    return data;
}

std::unique_ptr<TBRMemoryDataSet> grouped(const std::vector<std::pair<QString, QString>> &rows)
{
    auto data = std::make_unique<TBRMemoryDataSet>(
        QStringLiteral("Rows"), std::vector<TBRMemoryDataSet::Field> {{QStringLiteral("OUTER"), TBRFieldKind::String},
                                                                       {QStringLiteral("INNER"), TBRFieldKind::String}});
    for (const auto &[outer, inner] : rows)
        data->AppendRecord({outer, inner});
    return data;
}

// Content runs from 100 to 2870; with a page header of 100 the body starts at 200, and a
// page footer of 100 stands at 2770.
class ReportRun : public ::testing::Test
{
protected:
    ReportFixture f;
    TBRDataSetOwner owner;

    void useData(TBRDataSet *data)
    {
        owner.AddDataSet(data);
        f.report.SetDataSetOwner(&owner);
        f.report.SetDataSet(data);
    }
};

TEST_F(ReportRun, DetailsFlowOverPagesWithHeadersAndFooters)
{
    auto data = numbers(50);
    useData(data.get());
    f.band(TBRBandType::rbPageHeader, 100, QStringLiteral("PH"));
    f.band(TBRBandType::rbTitle, 100, QStringLiteral("T"));
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"), data.get());
    f.band(TBRBandType::rbSummary, 100, QStringLiteral("S"));
    f.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF"));

    const std::shared_ptr<TBRPrinter> printer = f.run();
    ASSERT_TRUE(printer);
    EXPECT_TRUE(f.report.LastRunError().isEmpty());
    // Page 1: title then 24 details; page 2: 25; page 3: the last one and the summary.
    EXPECT_EQ(printer->PageCount(), 3);
    EXPECT_EQ(printer->Status(), TBRPrinterStatus::Finished);

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        int headers = 0;
        int footers = 0;
        for (const Hit &h : f.hits) {
            if (h.page != page)
                continue;
            if (h.tag == QStringLiteral("PH")) {
                ++headers;
                EXPECT_EQ(h.y, 100);
            }
            if (h.tag == QStringLiteral("PF")) {
                ++footers;
                EXPECT_EQ(h.y, 2770);
            }
            if (h.tag == QStringLiteral("D")) {
                EXPECT_LE(h.y + 100, 2770);
            }
        }
        EXPECT_EQ(headers, 1);
        EXPECT_EQ(footers, 1);
    }
    const std::vector<Hit> details = f.hitsOf(QStringLiteral("D"));
    ASSERT_EQ(details.size(), 50u);
    EXPECT_EQ(details.front().y, 300); // under the page header and the title
    EXPECT_EQ(details.front().data, QStringLiteral("1"));
    EXPECT_EQ(details[24].page, 2);
    EXPECT_EQ(details[24].y, 200);
    EXPECT_EQ(details.back().page, 3);
    EXPECT_EQ(f.hitsOf(QStringLiteral("S")).front().page, 3);
    EXPECT_EQ(f.hitsOf(QStringLiteral("T")).size(), 1u);
    EXPECT_EQ(printer->Progress(), 100);
    EXPECT_TRUE(f.report.Available());
}

TEST_F(ReportRun, HeaderAndFooterOptions)
{
    struct Case {
        const char *name;
        TBandReportOptions options;
        int firstHeaderPage;
        int lastFooterPage;
    };
    const Case cases[] = {
        {"both", FirstPageHeader | LastPageFooter, 1, 2},
        {"no first page header", LastPageFooter, 2, 2},
        {"no last page footer", FirstPageHeader, 1, 1},
    };
    auto data = numbers(30);
    useData(data.get());
    f.band(TBRBandType::rbPageHeader, 100, QStringLiteral("PH"));
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.report.Options = c.options;
        const auto printer = f.run();
        ASSERT_EQ(printer->PageCount(), 2);
        EXPECT_EQ(f.hitsOf(QStringLiteral("PH")).front().page, c.firstHeaderPage);
        EXPECT_EQ(f.hitsOf(QStringLiteral("PF")).back().page, c.lastFooterPage);
        // Without the page header on page 1 the details start at the top margin.
        EXPECT_EQ(f.hitsOf(QStringLiteral("D")).front().y, c.firstHeaderPage == 1 ? 200 : 100);
    }
}

TEST_F(ReportRun, EmptyReportFollowsPrintIfEmpty)
{
    f.band(TBRBandType::rbTitle, 100, QStringLiteral("T"));
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.band(TBRBandType::rbSummary, 100, QStringLiteral("S"));

    auto printer = f.run();
    EXPECT_EQ(f.tags(), (std::vector<QString> {QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("S")}));
    EXPECT_EQ(printer->PageCount(), 1);

    f.report.SetPrintIfEmpty(false);
    printer = f.run();
    EXPECT_TRUE(f.hits.empty());
    // The document is still begun and ended.
    EXPECT_EQ(printer->Status(), TBRPrinterStatus::Finished);
    EXPECT_EQ(printer->PageCount(), 0);

    // An active empty data set: the same rule.
    auto data = numbers(0);
    useData(data.get());
    f.report.SetPrintIfEmpty(true);
    f.run();
    EXPECT_EQ(f.tags(), (std::vector<QString> {QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("S")}));
}

TEST_F(ReportRun, OnNeedDataDrivesTheLoop)
{
    f.band(TBRBandType::rbTitle, 100, QStringLiteral("T"));
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    int asked = 0;
    int remaining = 3;
    f.report.OnNeedData = [&](TBRBasePanel *, bool &more) {
        ++asked;
        more = remaining-- > 0;
    };
    f.run();
    EXPECT_EQ(f.hitsOf(QStringLiteral("D")).size(), 3u);
    EXPECT_EQ(asked, 4); // once before the first detail and once after each

    // Answering false at once prints nothing, not even the title.
    remaining = 0;
    f.run();
    EXPECT_TRUE(f.hits.empty());
}

TEST_F(ReportRun, GroupsBreakOnTheirExpression)
{
    auto data = grouped({{QStringLiteral("A"), QStringLiteral("x")},
                         {QStringLiteral("A"), QStringLiteral("y")},
                         {QStringLiteral("B"), QStringLiteral("y")},
                         {QStringLiteral("B"), QStringLiteral("y")}});
    useData(data.get());
    auto *outer = f.add<TBRGroup>(100, QStringLiteral("OH"));
    outer->Expression = QStringLiteral("Rows.OUTER");
    outer->SetFooterBand(f.band(TBRBandType::rbGroupFooter, 100, QStringLiteral("OF"), data.get()));
    auto *inner = f.add<TBRGroup>(100, QStringLiteral("IH"));
    inner->Expression = QStringLiteral("Rows.INNER");
    inner->SetFooterBand(f.band(TBRBandType::rbGroupFooter, 100, QStringLiteral("IF"), data.get()));
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"), data.get());
    f.band(TBRBandType::rbSummary, 100, QStringLiteral("S"));

    f.run();
    ASSERT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
    const std::vector<QString> expected {
        QStringLiteral("OH"), QStringLiteral("IH"), QStringLiteral("D"),
        // The inner value changes alone: inner footer and header only.
        QStringLiteral("IF"), QStringLiteral("IH"), QStringLiteral("D"),
        // The outer value changes: inner footer, outer footer, outer header, inner header.
        QStringLiteral("IF"), QStringLiteral("OF"), QStringLiteral("OH"), QStringLiteral("IH"), QStringLiteral("D"),
        QStringLiteral("D"),
        // The end closes every group, innermost first, then the summary.
        QStringLiteral("IF"), QStringLiteral("OF"), QStringLiteral("S")};
    EXPECT_EQ(f.tags(), expected);
    // The outer footer sees the last record of the ending group.
    EXPECT_EQ(f.hitsOf(QStringLiteral("OF")).front().data, QStringLiteral("A"));
}

TEST_F(ReportRun, GroupHeaderRepeatsOnNewPagesOnly)
{
    auto data = grouped(std::vector<std::pair<QString, QString>>(40, {QStringLiteral("A"), QStringLiteral("x")}));
    useData(data.get());
    auto *group = f.add<TBRGroup>(100, QStringLiteral("GH"));
    group->Expression = QStringLiteral("Rows.OUTER");
    group->ReprintOnNewPage = true;
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    const auto printer = f.run();
    ASSERT_EQ(printer->PageCount(), 2);
    const std::vector<Hit> headers = f.hitsOf(QStringLiteral("GH"));
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[1].page, 2);
    EXPECT_EQ(headers[1].y, 100);
}

// A group header that starts every group in a new column and repeats on every new page
// starts a new page at the top of column 1, not in column 2 with column 1 left empty.
TEST_F(ReportRun, ReprintedNewColumnHeaderStartsColumnOneOfTheNewPage)
{
    // A fills both columns of page 1 and part of column 1 of page 2.
    std::vector<std::pair<QString, QString>> rows(70, {QStringLiteral("A"), QString()});
    for (int i = 0; i < 3; ++i)
        rows.push_back({QStringLiteral("B"), QString()});
    auto data = grouped(rows);
    useData(data.get());
    f.report.Page().SetColumns(2);
    auto *group = f.add<TBRGroup>(100, QStringLiteral("GH"));
    group->Expression = QStringLiteral("Rows.OUTER");
    group->ReprintOnNewPage = true;
    group->ForceNewColumn = true;
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"), data.get());
    const auto printer = f.run();
    ASSERT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
    const std::vector<Hit> headers = f.hitsOf(QStringLiteral("GH"));
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0].page, 1);
    EXPECT_EQ(headers[0].column, 1);
    // The repeat on page 2: the top of column 1.
    EXPECT_EQ(headers[1].page, 2);
    EXPECT_EQ(headers[1].column, 1);
    EXPECT_EQ(headers[1].y, headers[0].y);
    // Group B starts a new column after A's rows in column 1 of page 2.
    EXPECT_EQ(headers[2].page, 2);
    EXPECT_EQ(headers[2].column, 2);
    std::vector<int> pageTwoColumns;
    for (const Hit &h : f.hitsOf(QStringLiteral("D"))) {
        if (h.page == 2 && h.data == QStringLiteral("A"))
            pageTwoColumns.push_back(h.column);
    }
    ASSERT_FALSE(pageTwoColumns.empty());
    EXPECT_EQ(pageTwoColumns.front(), 1);
    EXPECT_EQ(printer->PageCount(), 2);
}

TEST_F(ReportRun, LinkedBandsMoveTogether)
{
    std::vector<std::pair<QString, QString>> rows(25, {QStringLiteral("A"), QString()});
    rows.push_back({QStringLiteral("B"), QString()});
    auto data = grouped(rows);
    useData(data.get());
    auto *group = f.add<TBRGroup>(100, QStringLiteral("GH"));
    group->Expression = QStringLiteral("Rows.OUTER");
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    // After header A and 25 details the column is at 2700: 170 left, room for the second
    // header alone but not for it with the detail it leads.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "alone");
        group->SetLinkBand(linked ? detail : nullptr);
        f.run();
        const std::vector<Hit> headers = f.hitsOf(QStringLiteral("GH"));
        ASSERT_EQ(headers.size(), 2u);
        EXPECT_EQ(headers[1].page, linked ? 2 : 1);
        EXPECT_EQ(f.hitsOf(QStringLiteral("D")).back().page, 2);
    }
}

TEST_F(ReportRun, SubDetailsRunForEveryMasterRecord)
{
    struct Case {
        const char *name;
        bool printBefore;
        std::vector<QString> firstRecord;
    };
    const Case cases[] = {
        {"after", false, {QStringLiteral("D"), QStringLiteral("SH"), QStringLiteral("SD"), QStringLiteral("SD"),
                          QStringLiteral("SF")}},
        {"before", true, {QStringLiteral("SH"), QStringLiteral("SD"), QStringLiteral("SD"), QStringLiteral("SF"),
                          QStringLiteral("D")}},
    };
    auto master = numbers(2, QStringLiteral("Master"));
    auto detail = numbers(2, QStringLiteral("Detail"));
    owner.AddDataSet(detail.get());
    useData(master.get());
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    auto *sub = f.add<TBRSubDetail>(100, QStringLiteral("SD"));
    sub->SetDataSet(detail.get());
    sub->SetHasHeader(true);
    sub->SetHasFooter(true);
    sub->HeaderBand()->AddPrintable(std::make_unique<Probe>(f.hits, QStringLiteral("SH")));
    sub->FooterBand()->AddPrintable(std::make_unique<Probe>(f.hits, QStringLiteral("SF")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sub->SetPrintBefore(c.printBefore);
        f.run();
        std::vector<QString> doubled = c.firstRecord;
        doubled.insert(doubled.end(), c.firstRecord.begin(), c.firstRecord.end());
        EXPECT_EQ(f.tags(), doubled);
    }

    // An empty sub-detail without PrintIfEmpty prints nothing, not even its header or footer.
    auto empty = numbers(0, QStringLiteral("Empty"));
    sub->SetDataSet(empty.get());
    sub->SetPrintIfEmpty(false);
    sub->SetPrintBefore(false);
    f.run();
    EXPECT_EQ(f.tags(), (std::vector<QString> {QStringLiteral("D"), QStringLiteral("D")}));
}

TEST_F(ReportRun, ChildBandsFollowTheirParent)
{
    auto data = numbers(2);
    useData(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    detail->SetHasChild(true);
    f.setup(detail->ChildBand(), 50, QStringLiteral("C"), nullptr);
    TBRCustomBand *footer = f.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF"));
    footer->SetHasChild(true);
    f.setup(footer->ChildBand(), 60, QStringLiteral("FC"), nullptr);

    f.run();
    EXPECT_EQ(f.tags(), (std::vector<QString> {QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("D"),
                                               QStringLiteral("C"), QStringLiteral("PF"), QStringLiteral("FC")}));
    const std::vector<Hit> c = f.hitsOf(QStringLiteral("C"));
    EXPECT_EQ(c[0].y, 200);
    EXPECT_EQ(f.hitsOf(QStringLiteral("D"))[1].y, 250);
    // The footer's child is counted in the footer height and prints under the footer.
    EXPECT_EQ(f.hitsOf(QStringLiteral("PF")).front().y, 2870 - 160);
    EXPECT_EQ(f.hitsOf(QStringLiteral("FC")).front().y, 2870 - 60);
    EXPECT_EQ(detail->ChildBand()->BandType(), TBRBandType::rbChild);
    EXPECT_EQ(footer->ChildBand()->BandType(), TBRBandType::rbChild);
}

TEST_F(ReportRun, VetoedBandStillCallsAfterPrintAndPrintsItsChild)
{
    auto data = numbers(1);
    useData(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    detail->SetHasChild(true);
    f.setup(detail->ChildBand(), 50, QStringLiteral("C"), nullptr);
    detail->BeforePrint = [](TBRCustomBand &, bool &print) { print = false; };
    std::vector<bool> printed;
    detail->AfterPrint = [&](TBRCustomBand &, bool bandPrinted) { printed.push_back(bandPrinted); };
    f.run();
    EXPECT_EQ(f.tags(), (std::vector<QString> {QStringLiteral("C")}));
    EXPECT_EQ(printed, (std::vector<bool> {false}));
}

// Counts the records its controller announces (as an aggregating expression does).
class RecordCounter : public TBRPrintable
{
public:
    int notified = 0;
    void Prepare() override
    {
        TBRPrintable::Prepare();
        ParentReport()->AddNotifyClient(this);
    }
    void BandNotification(void *, int operation) override
    {
        if (operation == 0)
            ++notified;
    }
};

TEST_F(ReportRun, DisabledDetailCountsRecordsVetoedDoesNot)
{
    auto data = numbers(4);
    useData(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    auto *counter = static_cast<RecordCounter *>(
        f.band(TBRBandType::rbSummary, 100, QStringLiteral("S"))->AddPrintable(std::make_unique<RecordCounter>()));

    f.run();
    EXPECT_EQ(counter->notified, 4);

    detail->SetEnabled(false);
    counter->notified = 0;
    f.run();
    EXPECT_EQ(counter->notified, 4);
    EXPECT_TRUE(f.hitsOf(QStringLiteral("D")).empty());

    detail->SetEnabled(true);
    detail->BeforePrint = [](TBRCustomBand &, bool &print) { print = false; };
    counter->notified = 0;
    f.run();
    EXPECT_EQ(counter->notified, 0);
}

TEST_F(ReportRun, SummaryAlignedToTheBottom)
{
    struct Case {
        const char *name;
        TBandReportOptions options;
        int summaryY;
    };
    const Case cases[] = {
        {"above the page footer", FirstPageHeader | LastPageFooter, 2970 - 100 - 100 - 100},
        // Without a footer on the last page the summary takes the footer's place.
        {"no last page footer", FirstPageHeader, 2970 - 100 - 100},
    };
    auto data = numbers(3);
    useData(data.get());
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.band(TBRBandType::rbSummary, 100, QStringLiteral("S"))->AlignToBottom = true;
    f.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.report.Options = c.options;
        const auto printer = f.run();
        EXPECT_EQ(printer->PageCount(), 1);
        EXPECT_EQ(f.hitsOf(QStringLiteral("S")).front().y, c.summaryY);
    }
}

TEST_F(ReportRun, PendingOutputContinuesOnTheNextPage)
{
    auto data = numbers(1);
    useData(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.probes.back()->pendingPasses = 2;
    auto *steady = static_cast<Probe *>(detail->AddPrintable(std::make_unique<Probe>(f.hits, QStringLiteral("E"))));
    Q_UNUSED(steady);
    const auto printer = f.run();
    EXPECT_EQ(printer->PageCount(), 3);
    // Only the control with pending output prints again, at the top of each new page.
    EXPECT_EQ(f.tags(), (std::vector<QString> {QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("D"),
                                               QStringLiteral("D")}));
    EXPECT_EQ(f.hits[2].page, 2);
    EXPECT_EQ(f.hits[2].y, 100);
    EXPECT_EQ(f.hits[3].page, 3);
}

TEST_F(ReportRun, ForceNewPageAfterTheTitleMakesNoEmptyPage)
{
    auto data = numbers(3);
    useData(data.get());
    f.band(TBRBandType::rbTitle, 100, QStringLiteral("T"));
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    detail->ForceNewPage = true;
    const auto printer = f.run();
    EXPECT_EQ(printer->PageCount(), 3);
    const std::vector<Hit> details = f.hitsOf(QStringLiteral("D"));
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(details[0].page, 1);
    EXPECT_EQ(details[1].page, 2);
    EXPECT_EQ(details[2].page, 3);
}

TEST_F(ReportRun, ForcedBreaksAfterATitleOnceRecordsFollow)
{
    struct Case {
        const char *name;
        bool group; // a group header (no break of its own) between the title and the records
        bool detailBreaks;
        bool summaryBreaks;
        std::vector<int> detailPages;
        int summaryPage;
    };
    const Case cases[] = {
        {"the summary's break after the records", false, false, true, {1, 1, 1}, 2},
        {"the first record stays with its group header", true, true, false, {1, 2, 3}, 3},
        {"both", true, true, true, {1, 2, 3}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto data = grouped({{QStringLiteral("A"), QString()}, {QStringLiteral("A"), QString()},
                             {QStringLiteral("A"), QString()}});
        TBRDataSetOwner dataOwner;
        dataOwner.AddDataSet(data.get());
        ReportFixture run;
        run.report.SetDataSetOwner(&dataOwner);
        run.report.SetDataSet(data.get());
        run.band(TBRBandType::rbTitle, 100, QStringLiteral("T"));
        if (c.group)
            run.add<TBRGroup>(100, QStringLiteral("GH"))->Expression = QStringLiteral("Rows.OUTER");
        run.band(TBRBandType::rbDetail, 100, QStringLiteral("D"))->ForceNewPage = c.detailBreaks;
        run.band(TBRBandType::rbSummary, 100, QStringLiteral("S"))->ForceNewPage = c.summaryBreaks;
        run.run();
        std::vector<int> pages;
        for (const Hit &h : run.hitsOf(QStringLiteral("D")))
            pages.push_back(h.page);
        EXPECT_EQ(pages, c.detailPages);
        ASSERT_EQ(run.hitsOf(QStringLiteral("S")).size(), 1u);
        EXPECT_EQ(run.hitsOf(QStringLiteral("S")).front().page, c.summaryPage);
        if (c.group) {
            EXPECT_EQ(run.hitsOf(QStringLiteral("GH")).front().page, 1);
        }
    }
}

TEST_F(ReportRun, BandsTallerThanThePaperStartNoPageOfHeadersAlone)
{
    auto data = numbers(3);
    useData(data.get());
    f.band(TBRBandType::rbPageHeader, 100, QStringLiteral("PH"));
    f.band(TBRBandType::rbColumnHeader, 100, QStringLiteral("CH"));
    f.band(TBRBandType::rbDetail, 4000, QStringLiteral("D"));
    const auto printer = f.run();
    // One record a page, each right under the headers: never below the paper.
    EXPECT_EQ(printer->PageCount(), 3);
    const std::vector<Hit> details = f.hitsOf(QStringLiteral("D"));
    ASSERT_EQ(details.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(details[size_t(i)].page, i + 1);
        EXPECT_EQ(details[size_t(i)].y, 300);
    }
}

TEST_F(ReportRun, ColumnsFillDownThenAcross)
{
    auto data = numbers(30);
    useData(data.get());
    f.report.Page().SetColumns(2);
    f.report.Page().SetColumnSpace(100);
    f.band(TBRBandType::rbColumnHeader, 100, QStringLiteral("CH"));
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    const auto printer = f.run();
    EXPECT_EQ(printer->PageCount(), 1);
    const std::vector<Hit> headers = f.hitsOf(QStringLiteral("CH"));
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].x, 100);
    EXPECT_GT(headers[1].x, 900);
    const std::vector<Hit> details = f.hitsOf(QStringLiteral("D"));
    EXPECT_EQ(details[0].column, 1);
    EXPECT_EQ(details.back().column, 2);
    EXPECT_EQ(details.back().x, headers[1].x);
}

TEST_F(ReportRun, MarginsWiderThanThePageBecomeZero)
{
    f.report.Page().SetLeftMargin(1500);
    f.report.Page().SetRightMargin(1500);
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.run();
    EXPECT_EQ(f.report.Page().LeftMargin(), 0);
    EXPECT_EQ(f.report.Page().RightMargin(), 0);
    EXPECT_EQ(f.hitsOf(QStringLiteral("D")).front().x, 0);
}

TEST_F(ReportRun, BeforePrintVetoBeginsNoDocument)
{
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.report.BeforePrint = [](TCustomBandRep &, bool &print) { print = false; };
    const auto printer = f.run();
    EXPECT_TRUE(f.hits.empty());
    EXPECT_EQ(printer->Status(), TBRPrinterStatus::Ready);
    EXPECT_TRUE(f.report.Available());
}

TEST_F(ReportRun, PagesCarryTheLabelsText)
{
    auto data = numbers(30);
    useData(data.get());
    TBRCustomBand *header = f.band(TBRBandType::rbPageHeader, 100, QStringLiteral("PH"));
    auto label = std::make_unique<TBRLabel>();
    label->SetCaption(QStringLiteral("Günlük Liste"));
    label->Size().SetWidth(800);
    label->Size().SetHeight(60);
    header->AddPrintable(std::move(label));
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    const auto printer = f.run();
    ASSERT_EQ(printer->PageCount(), 2);
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const std::optional<platform::gdi::Metafile> metafile = printer->GetPage(page);
        ASSERT_TRUE(metafile.has_value());
        EXPECT_TRUE(FindTextInMetafile(QStringLiteral("Günlük Liste"), *metafile, true));
    }
}

TEST_F(ReportRun, StretchingMemoContinuesAcrossPages)
{
    auto data = numbers(1);
    useData(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines.push_back(QStringLiteral("Satır %1").arg(i));
    lines[0] = QStringLiteral("İlk satır");
    auto memo = std::make_unique<TBRMemo>();
    memo->SetLines(lines);
    memo->SetAutoStretch(true);
    memo->Size().SetLeft(0);
    memo->Size().SetTop(0);
    memo->Size().SetWidth(1000);
    memo->Size().SetHeight(90);
    detail->AddPrintable(std::move(memo));
    f.band(TBRBandType::rbSummary, 100, QStringLiteral("S"));

    const auto printer = f.run();
    ASSERT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
    ASSERT_GE(printer->PageCount(), 2);
    const int last = printer->PageCount();
    // The first lines are on page 1, the last line on the last page, and no line twice.
    const auto page1 = printer->GetPage(1);
    const auto lastPage = printer->GetPage(last);
    ASSERT_TRUE(page1 && lastPage);
    EXPECT_TRUE(FindTextInMetafile(QStringLiteral("İlk satır"), *page1, true));
    EXPECT_TRUE(FindTextInMetafile(QStringLiteral("Satır 150"), *lastPage, true));
    EXPECT_FALSE(FindTextInMetafile(QStringLiteral("Satır 150"), *page1, true));
    for (int page = 2; page <= last; ++page)
        EXPECT_FALSE(FindTextInMetafile(QStringLiteral("İlk satır"), *printer->GetPage(page), true));
    EXPECT_EQ(f.hitsOf(QStringLiteral("S")).front().page, last);
}

TEST_F(ReportRun, ReportLevelControlsPrintAtEveryPageEnd)
{
    auto data = numbers(30);
    useData(data.get());
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.report.AddPrintable(std::make_unique<Probe>(f.hits, QStringLiteral("R")));
    const auto printer = f.run();
    ASSERT_EQ(printer->PageCount(), 2);
    const std::vector<Hit> onReport = f.hitsOf(QStringLiteral("R"));
    ASSERT_EQ(onReport.size(), 2u);
    EXPECT_EQ(onReport[0].page, 1);
    EXPECT_EQ(onReport[1].page, 2);
    EXPECT_EQ(onReport[0].x, 0);
    EXPECT_EQ(onReport[0].y, 0);

    // Page 1 is kept for the design surface once the preview shows it.
    EXPECT_FALSE(f.report.Page1Image().has_value());
    f.report.HandleBRMessage(TBRMessage {BR_PAGEAVAILABLE, 1, printer.get()});
    EXPECT_TRUE(f.report.Page1Image().has_value());
    // Closing the preview after the run lets the printer object go.
    f.report.HandleBRMessage(TBRMessage {BR_CLOSEPREVIEW, 0, printer.get()});
    EXPECT_EQ(f.report.SharedPrinter(), nullptr);
}

// ---- cancelling and failures

// Lets the building thread stop at a record until the test releases it.
class Gate
{
public:
    void arriveAndWait()
    {
        std::unique_lock lock(m_mutex);
        m_arrived = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return m_released; });
    }
    void waitForArrival()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_arrived; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_arrived = false;
    bool m_released = false;
};

TEST_F(ReportRun, CancelMidRunAbortsAndLeavesTheReportUsable)
{
    struct Case {
        const char *name;
        bool throughClosePreview;
    };
    for (const Case c : {Case {"Cancel", false}, Case {"preview closed (1028)", true}}) {
        SCOPED_TRACE(c.name);
        f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
        Gate gate;
        int records = 0;
        bool endless = true;
        f.report.OnNeedData = [&](TBRBasePanel *, bool &more) {
            more = endless || records < 3;
            if (++records == 40 && endless)
                gate.arriveAndWait();
        };
        f.hits.clear();
        f.report.PreviewModal();
        const std::shared_ptr<TBRPrinter> printer = f.report.SharedPrinter();
        gate.waitForArrival();
        EXPECT_FALSE(f.report.Available());
        if (c.throughClosePreview)
            f.report.HandleBRMessage(TBRMessage {BR_CLOSEPREVIEW, 0, printer.get()});
        else
            f.report.Cancel();
        gate.release();
        f.report.WaitForRun();

        EXPECT_TRUE(f.report.Available());
        EXPECT_EQ(f.report.SharedPrinter(), nullptr); // the cancelled run's printer is let go
        EXPECT_TRUE(printer->Cancelled());
        EXPECT_NE(printer->Status(), TBRPrinterStatus::Busy); // aborted
        EXPECT_LT(f.hitsOf(QStringLiteral("D")).size(), 45u);

        // The report runs again.
        endless = false;
        records = 0;
        const auto again = f.run();
        ASSERT_TRUE(again);
        EXPECT_EQ(f.hitsOf(QStringLiteral("D")).size(), 3u);
        EXPECT_EQ(again->Status(), TBRPrinterStatus::Finished);
        f.report.FreeBand(f.report.BandOfType(TBRBandType::rbDetail));
    }
}

TEST_F(ReportRun, ExceptionOnTheBuildingThreadIsReported)
{
    auto data = numbers(5);
    useData(data.get());
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    detail->BeforePrint = [](TBRCustomBand &band, bool &) {
        auto *report = band.ParentReport();
        if (report->RecordNumber() == 3)
            throw EBRError(QStringLiteral("Kayıt okunamadı"));
    };
    QString told;
    f.report.OnRunError = [&](const QString &message) { told = message; };
    const auto printer = f.run();
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(); // the message goes to the GUI thread
    EXPECT_EQ(f.report.LastRunError(), QStringLiteral("Kayıt okunamadı"));
    EXPECT_EQ(told, QStringLiteral("Kayıt okunamadı"));
    EXPECT_NE(printer->Status(), TBRPrinterStatus::Busy); // the document was ended
    EXPECT_TRUE(f.report.Available());
    EXPECT_EQ(f.report.DataSets(), nullptr);
    EXPECT_EQ(f.report.Units(), TBRUnit::Native);

    detail->BeforePrint = nullptr;
    const auto again = f.run();
    EXPECT_TRUE(f.report.LastRunError().isEmpty());
    EXPECT_EQ(f.hitsOf(QStringLiteral("D")).size(), 5u);
    EXPECT_EQ(again->Status(), TBRPrinterStatus::Finished);
}

// ---- export

class RecordingFilter : public TBRExportFilter
{
public:
    RecordingFilter() : TBRExportFilter(QStringLiteral("out.txt")) { }
    std::vector<QString> calls;
    void Start(int w, int h, const platform::gdi::Font &font) override
    {
        TBRExportFilter::Start(w, h, font);
        SetActive(true);
        calls.push_back(QStringLiteral("Start %1x%2").arg(w).arg(h));
    }
    void NewPage() override { calls.push_back(QStringLiteral("NewPage")); }
    void EndPage() override { calls.push_back(QStringLiteral("EndPage")); }
    void Finish() override
    {
        SetActive(false);
        calls.push_back(QStringLiteral("Finish"));
    }
    void AcceptGraphic(long double, long double, TBRPrintable *control) override
    {
        ++graphics;
        if (dynamic_cast<TBRImage *>(control))
            ++images;
    }
    int graphics = 0;
    int images = 0;
};

TEST_F(ReportRun, ExportRegeneratesWithoutTouchingThePreviewedPages)
{
    auto data = numbers(30);
    useData(data.get());
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    const auto previewed = f.run();
    ASSERT_EQ(previewed->PageCount(), 2);

    RecordingFilter filter;
    f.hits.clear();
    f.report.ExportToFilter(filter);
    EXPECT_EQ(f.report.SharedPrinter(), previewed);
    EXPECT_EQ(previewed->PageCount(), 2);
    EXPECT_FALSE(f.report.Exporting());
    EXPECT_TRUE(f.report.NormalEnd());
    EXPECT_EQ(f.hitsOf(QStringLiteral("D")).size(), 30u);
    const std::vector<QString> expected {QStringLiteral("Start 2100x2970"), QStringLiteral("EndPage"),
                                         QStringLiteral("NewPage"),         QStringLiteral("EndPage"),
                                         QStringLiteral("NewPage"),         QStringLiteral("EndPage"),
                                         QStringLiteral("Finish")};
    EXPECT_EQ(filter.calls, expected);
    EXPECT_EQ(filter.graphics, 30); // the white band backgrounds
}

TEST_F(ReportRun, BackgroundImageOnEveryExportedPage)
{
    auto data = numbers(30);
    useData(data.get());
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    auto image = std::make_unique<TBRImage>();
    image->SetName(QStringLiteral("ArkaResim"));
    f.report.AddPrintable(std::move(image));
    f.report.BackImageControl = QStringLiteral("ArkaResim");
    f.report.ShowProgress = false;
    RecordingFilter filter;
    f.report.ExportToFilter(filter);
    EXPECT_EQ(filter.images, 2); // one per page, and never printed as a control
}

// ---- printing

TEST_F(ReportRun, PrintGoesToThePrinterAndRestoresThePreviewPrinter)
{
    printtest::ensureGuiApp();
    auto data = numbers(30);
    useData(data.get());
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.report.SetReportTitle(QStringLiteral("Teslimat Listesi"));
    f.report.ShowProgress = false;

    namespace pp = platform::print;
    // No printer installed (whatever printers this machine has): nothing is printed, the
    // report says so and the current printer stays.
    const auto previewed = f.run();
    {
        printtest::ScopedPrintSystem none(printtest::ScopedPrintSystem::noPrinters());
        f.hits.clear();
        try {
            f.report.Print();
            ADD_FAILURE() << "a print without printers said nothing";
        } catch (const EBRError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Yazıcı bulunamadı"))) << e.message().toStdString();
        }
        EXPECT_TRUE(f.hits.empty());
        EXPECT_EQ(f.report.SharedPrinter(), previewed);
        EXPECT_TRUE(f.report.Available());
    }

    auto system = std::make_shared<pp::FakePrintSystem>(pp::FakePrinter::Setup {});
    printtest::ScopedPrintSystem scoped(system);
    f.report.PrinterSettings.UseStandardprinter = true;
    f.report.Print();
    EXPECT_EQ(f.hitsOf(QStringLiteral("D")).size(), 30u);
    EXPECT_EQ(system->standardFake()->pages().size(), 2);
    EXPECT_TRUE(system->standardFake()->log().contains(QStringLiteral("beginDoc Teslimat Listesi")));
    EXPECT_EQ(f.report.SharedPrinter(), previewed);
    EXPECT_TRUE(f.report.Available());
}

// A job the printer did not take, or a page range past the report's pages, printed
// nothing: the user is told why, and the report and its preview stay as they were.
TEST_F(ReportRun, APrintThatPrintsNothingIsReported)
{
    printtest::ensureGuiApp();
    auto data = numbers(30); // two pages
    useData(data.get());
    f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    f.report.ShowProgress = false;
    f.report.PrinterSettings.UseStandardprinter = true;
    const auto previewed = f.run();
    ASSERT_EQ(previewed->PageCount(), 2);

    namespace pp = platform::print;
    struct Case {
        const char *name;
        int firstPage, lastPage;
        bool loseJob;
        const char *message;
    };
    const Case cases[] = {
        {"the printer lost the job", 0, 0, true, "“Fake” yazıcısı işi almadı, rapor yazdırılmadı: kuyruk durdu"},
        {"pages 20 to 30 of 2", 20, 30, false, "Seçilen sayfa aralığında (20–30) sayfa yok: rapor 2 sayfa."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto system = std::make_shared<pp::FakePrintSystem>(pp::FakePrinter::Setup {});
        printtest::ScopedPrintSystem scoped(system);
        if (c.loseJob)
            system->standardFake()->loseNextJob(QStringLiteral("kuyruk durdu"));
        f.report.PrinterSettings.FirstPage = c.firstPage;
        f.report.PrinterSettings.LastPage = c.lastPage;
        try {
            f.report.Print();
            ADD_FAILURE() << "no error";
        } catch (const EBRError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_TRUE(system->standardFake()->pages().isEmpty());
        EXPECT_EQ(f.report.SharedPrinter(), previewed);
        EXPECT_TRUE(f.report.Available());
    }
}

TEST_F(ReportRun, DestroyingAReportEndsItsRun)
{
    auto report = std::make_unique<TBandRep>();
    report->CreateBand(TBRBandType::rbDetail);
    report->OnNeedData = [](TBRBasePanel *, bool &more) { more = true; };
    report->PreviewModal();
    const std::shared_ptr<TBRPrinter> printer = report->SharedPrinter();
    report.reset(); // returns once the endless run was cancelled
    EXPECT_NE(printer->Status(), TBRPrinterStatus::Busy);
}

} // namespace
