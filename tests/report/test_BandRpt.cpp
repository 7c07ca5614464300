// Report runs: pages, band placement, page headers and footers, groups, sub-details, child
// bands, continuation, cancelling and failures on the building thread.
#include "ControlsTestSupport.h"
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

// A text of data field on band, or a fixed caption when data is null; 60 mm wide, 5 mm high.
void addText(TBRCustomBand *band, TBRDataSet *data, const QString &fieldOrCaption)
{
    std::unique_ptr<TBRCustomLabel> text;
    if (data) {
        auto field = std::make_unique<TBRDBText>();
        field->SetDataSet(data);
        field->SetDataField(fieldOrCaption);
        text = std::move(field);
    } else {
        text = std::make_unique<TBRLabel>();
        text->SetCaption(fieldOrCaption);
    }
    text->SetAutoSize(false);
    text->Size().SetLeft(0);
    text->Size().SetTop(0);
    text->Size().SetWidth(600);
    text->Size().SetHeight(50);
    band->AddPrintable(std::move(text));
}

// The texts of every stored page, in the order they were printed.
std::vector<QStringList> storedPageTexts(TBRPrinter &printer)
{
    std::vector<QStringList> pages;
    for (int n = 1; n <= printer.PageCount(); ++n) {
        const std::optional<platform::gdi::Metafile> page = printer.GetPage(n);
        pages.push_back(page ? ctltest::pageTexts(ctltest::readOps(*page)) : QStringList());
    }
    return pages;
}

const QString kPageTop = QStringLiteral("Sayfa başı");
const QString kPageEnd = QStringLiteral("Sayfa sonu");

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

// Groups that start on a page of their own and repeat their header on every page they run on
// fill every page: the header repeated at the top of a fresh page never starts another one.
// Each stored page holds, between its page header and footer, the rows that belong there.
TEST_F(ReportRun, ForcedAndRepeatedGroupHeadersLeaveNoPageEmpty)
{
    // A stretch of one group's rows within a column: its header at the top (the group's
    // start or its repeat), rows first to last, and its footer when the group ends there.
    struct Slice {
        QString group;
        bool header;
        int first;
        int last;
        bool footer;
    };
    struct Case {
        const char *name;
        int columns;
        int rowsPerGroup;
        bool nested; // a second group inside, breaking and repeating alike
        std::vector<std::vector<Slice>> pages;
    };
    // Body: 2570 between the page header and footer; the header 100 and 24 rows below it.
    const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C");
    const Case cases[] = {
        {"one column", 1, 40, false,
         {{{A, true, 1, 24, false}}, {{A, true, 25, 40, true}},
          {{B, true, 1, 24, false}}, {{B, true, 25, 40, true}},
          {{C, true, 1, 24, false}}, {{C, true, 25, 40, true}}}},
        // The second column of a page goes on without a header; the next page repeats it.
        {"two columns", 2, 60, false,
         {{{A, true, 1, 24, false}, {A, false, 25, 49, false}}, {{A, true, 50, 60, true}},
          {{B, true, 1, 24, false}, {B, false, 25, 49, false}}, {{B, true, 50, 60, true}},
          {{C, true, 1, 24, false}, {C, false, 25, 49, false}}, {{C, true, 50, 60, true}}}},
        // Both headers repeat at the top of the page, the second under the first.
        {"nested", 1, 40, true,
         {{{A, true, 1, 23, false}}, {{A, true, 24, 40, true}},
          {{B, true, 1, 23, false}}, {{B, true, 24, 40, true}},
          {{C, true, 1, 23, false}}, {{C, true, 24, 40, true}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto data = std::make_unique<TBRMemoryDataSet>(
            QStringLiteral("Rows"),
            std::vector<TBRMemoryDataSet::Field> {{QStringLiteral("GRP"), TBRFieldKind::String},
                                                  {QStringLiteral("HEAD"), TBRFieldKind::String},
                                                  {QStringLiteral("ROW"), TBRFieldKind::String},
                                                  {QStringLiteral("FOOT"), TBRFieldKind::String}});
        for (const QString &g : {A, B, C})
            for (int i = 1; i <= c.rowsPerGroup; ++i)
                data->AppendRecord({g, QStringLiteral("Grup %1").arg(g), QStringLiteral("%1-%2").arg(g).arg(i),
                                    QStringLiteral("Toplam %1").arg(g)});
        TBRDataSetOwner dataOwner;
        dataOwner.AddDataSet(data.get());
        ReportFixture run;
        run.report.SetDataSetOwner(&dataOwner);
        run.report.SetDataSet(data.get());
        run.report.Page().SetColumns(c.columns);
        addText(run.band(TBRBandType::rbPageHeader, 100, QStringLiteral("PH")), nullptr, kPageTop);
        addText(run.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF")), nullptr, kPageEnd);
        auto *group = run.add<TBRGroup>(100, QStringLiteral("GH"));
        group->Expression = QStringLiteral("Rows.GRP");
        group->ForceNewPage = true;
        group->ReprintOnNewPage = true;
        addText(group, data.get(), QStringLiteral("HEAD"));
        if (c.nested) {
            auto *inner = run.add<TBRGroup>(100, QStringLiteral("IH"));
            inner->Expression = QStringLiteral("Rows.GRP");
            inner->ForceNewPage = true;
            inner->ReprintOnNewPage = true;
            addText(inner, nullptr, QStringLiteral("İç grup"));
        }
        TBRCustomBand *footer = run.band(TBRBandType::rbGroupFooter, 100, QStringLiteral("GF"));
        addText(footer, data.get(), QStringLiteral("FOOT"));
        group->SetFooterBand(footer);
        addText(run.band(TBRBandType::rbDetail, 100, QStringLiteral("D")), data.get(), QStringLiteral("ROW"));

        const auto printer = run.run();
        ASSERT_TRUE(run.report.LastRunError().isEmpty()) << run.report.LastRunError().toStdString();
        std::vector<QStringList> expected;
        for (const std::vector<Slice> &page : c.pages) {
            QStringList texts {kPageTop};
            for (const Slice &s : page) {
                if (s.header)
                    texts << QStringLiteral("Grup %1").arg(s.group);
                if (s.header && c.nested)
                    texts << QStringLiteral("İç grup");
                for (int i = s.first; i <= s.last; ++i)
                    texts << QStringLiteral("%1-%2").arg(s.group).arg(i);
                if (s.footer)
                    texts << QStringLiteral("Toplam %1").arg(s.group);
            }
            texts << kPageEnd;
            expected.push_back(texts);
        }
        const std::vector<QStringList> pages = storedPageTexts(*printer);
        ASSERT_EQ(pages.size(), expected.size());
        for (size_t n = 0; n < pages.size(); ++n) {
            SCOPED_TRACE(n + 1);
            EXPECT_EQ(pages[n], expected[n]) << pages[n].join(u'|').toStdString();
        }
    }
}

// Regions, each on a page of its own, with customers inside, documents as records and each
// document's lines as a sub-detail, in two columns. Read page by page from the stored pages:
// no page holds only its page header and footer, a page that goes on with a region begins
// with the region's header again, also where a new customer's header begins it, and with
// the customer's when the customer goes on (no column inside a page repeats them), every
// header stands in the first column, and every document and line prints once, in order.
TEST_F(ReportRun, ThreeLevelsWithASubDetailInTwoColumnsFillEveryPage)
{
    auto documents = std::make_unique<TBRMemoryDataSet>(
        QStringLiteral("Fis"), std::vector<TBRMemoryDataSet::Field> {{QStringLiteral("BOLGE"), TBRFieldKind::String},
                                                                     {QStringLiteral("MUSTERI"), TBRFieldKind::String},
                                                                     {QStringLiteral("FIS"), TBRFieldKind::String}});
    QStringList stream; // every document and line in print order
    QStringList regions, customers;
    for (int b = 1; b <= 2; ++b) {
        regions << QStringLiteral("Bölge %1").arg(b);
        for (int m = 1; m <= 2; ++m) {
            const QString customer = QStringLiteral("Müşteri %1.%2").arg(b).arg(m);
            customers << customer;
            for (int n = 1; n <= 3; ++n) {
                const QString document = QStringLiteral("Fiş %1.%2.%3").arg(b).arg(m).arg(n);
                documents->AppendRecord({regions.last(), customer, document});
                stream << document;
                for (int line = 1; line <= 15; ++line)
                    stream << QStringLiteral("Satır %1").arg(line);
            }
        }
    }
    auto lines = std::make_unique<TBRMemoryDataSet>(
        QStringLiteral("Satir"), std::vector<TBRMemoryDataSet::Field> {{QStringLiteral("SATIR"), TBRFieldKind::String}});
    for (int line = 1; line <= 15; ++line)
        lines->AppendRecord({QStringLiteral("Satır %1").arg(line)});
    owner.AddDataSet(lines.get());
    useData(documents.get());
    f.report.Page().SetColumns(2);
    addText(f.band(TBRBandType::rbPageHeader, 100, QStringLiteral("PH")), nullptr, kPageTop);
    addText(f.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF")), nullptr, kPageEnd);
    auto *region = f.add<TBRGroup>(100, QStringLiteral("BH"));
    region->Expression = QStringLiteral("Fis.BOLGE");
    region->ForceNewPage = true;
    region->ReprintOnNewPage = true;
    addText(region, documents.get(), QStringLiteral("BOLGE"));
    auto *customer = f.add<TBRGroup>(100, QStringLiteral("MH"));
    customer->Expression = QStringLiteral("Fis.MUSTERI");
    customer->ReprintOnNewPage = true;
    addText(customer, documents.get(), QStringLiteral("MUSTERI"));
    addText(f.band(TBRBandType::rbDetail, 100, QStringLiteral("D")), documents.get(), QStringLiteral("FIS"));
    auto *sub = f.add<TBRSubDetail>(100, QStringLiteral("SD"));
    sub->SetDataSet(lines.get());
    addText(sub, lines.get(), QStringLiteral("SATIR"));

    const auto printer = f.run();
    ASSERT_TRUE(f.report.LastRunError().isEmpty()) << f.report.LastRunError().toStdString();
    const std::vector<QStringList> pages = storedPageTexts(*printer);
    QStringList printed;
    QString openRegion, openCustomer;
    for (size_t n = 0; n < pages.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const QStringList &texts = pages[n];
        const QString all = texts.join(u'|');
        ASSERT_GE(texts.size(), 3) << all.toStdString();
        EXPECT_EQ(texts.front(), kPageTop);
        EXPECT_EQ(texts.back(), kPageEnd);
        int rows = 0;
        for (qsizetype i = 1; i + 1 < texts.size(); ++i) {
            const QString &t = texts[i];
            if (regions.contains(t)) {
                // A region's header stands at the top of its page, as its start or its repeat.
                EXPECT_EQ(i, 1) << all.toStdString();
                openRegion = t;
            } else if (customers.contains(t)) {
                // A customer's header repeats only at the top of a page, right under its region's.
                if (i <= 2 && t == openCustomer)
                    EXPECT_EQ(texts[1], openRegion) << all.toStdString();
                else
                    EXPECT_NE(t, openCustomer) << "repeated inside a page: " << all.toStdString();
                openCustomer = t;
            } else {
                printed << t;
                ++rows;
            }
        }
        EXPECT_GT(rows, 0) << "a page of headers alone: " << all.toStdString();
        if (n > 0 && rows > 0) {
            // A page that goes on with a region repeats its header before the rows, and the
            // customer's (repeated, or that of the customer starting there).
            EXPECT_TRUE(regions.contains(texts[1])) << all.toStdString();
            EXPECT_TRUE(customers.contains(texts[2])) << all.toStdString();
        }
        for (const ctltest::PlacedText &t : ctltest::placedTexts(*printer->GetPage(int(n) + 1))) {
            if (regions.contains(t.text) || customers.contains(t.text)) {
                EXPECT_LT(t.left, printer->XPos(1050)) << "in the second column: " << t.text.toStdString();
            }
        }
    }
    EXPECT_EQ(printed, stream);
    // Each region takes two pages, a customer a page: 3 documents of 16 rows under the two
    // headers fill both columns, so the second customer's header finds no room on the first.
    EXPECT_EQ(pages.size(), 4u);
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

// A stretching memo placed below its band's height (its top beyond the band) belongs to the
// band: the band reaches down to hold it and grows with it, so the next record, the summary
// and the page footer print below its last line, also when the memo runs over pages; a note
// placed below the page footer's height stays above the bottom margin. Read from the stored
// pages: on every page each text starts where the one printed before it ends.
TEST_F(ReportRun, MemoBelowItsBandPushesWhatFollowsDown)
{
    struct Case {
        const char *name;
        int memoLines;
        bool overPages;
    };
    const Case cases[] = {
        {"a few lines", 6, false},
        {"lines for more than a page", 70, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto data = std::make_unique<TBRMemoryDataSet>(
            QStringLiteral("Kayit"), std::vector<TBRMemoryDataSet::Field> {{QStringLiteral("AD"), TBRFieldKind::String}});
        for (int i = 1; i <= 3; ++i)
            data->AppendRecord({QStringLiteral("Kayıt %1").arg(i)});
        TBRDataSetOwner dataOwner;
        dataOwner.AddDataSet(data.get());
        ReportFixture run;
        run.report.SetDataSetOwner(&dataOwner);
        run.report.SetDataSet(data.get());
        TBRCustomBand *pageFooter = run.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF"));
        addText(pageFooter, nullptr, kPageEnd);
        const QString note = QStringLiteral("Sayfa altı notu");
        addText(pageFooter, nullptr, note);
        pageFooter->Printables().back()->Size().SetTop(110);
        TBRCustomBand *detail = run.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
        addText(detail, data.get(), QStringLiteral("AD"));
        QStringList lines;
        for (int i = 1; i <= c.memoLines; ++i)
            lines << QStringLiteral("Not satırı %1").arg(i);
        auto memo = std::make_unique<TBRMemo>();
        memo->SetLines(lines);
        memo->SetAutoStretch(true);
        auto *placed = static_cast<TBRMemo *>(detail->AddPrintable(std::move(memo)));
        placed->Size().SetLeft(0);
        placed->Size().SetTop(110);
        placed->Size().SetWidth(1000);
        placed->Size().SetHeight(50);
        addText(run.band(TBRBandType::rbSummary, 100, QStringLiteral("S")), nullptr, QStringLiteral("Genel toplam"));

        const auto printer = run.run();
        ASSERT_TRUE(run.report.LastRunError().isEmpty()) << run.report.LastRunError().toStdString();
        QStringList printed;
        for (int n = 1; n <= printer->PageCount(); ++n) {
            SCOPED_TRACE(n);
            const std::vector<ctltest::PlacedText> texts = ctltest::placedTexts(*printer->GetPage(n));
            ASSERT_GE(texts.size(), 3u);
            EXPECT_EQ(texts[texts.size() - 2].text, kPageEnd);
            EXPECT_EQ(texts.back().text, note);
            EXPECT_LE(texts.back().top + texts.back().height, printer->YPos(2870)) << "below the margin";
            for (size_t i = 1; i < texts.size(); ++i)
                EXPECT_GE(texts[i].top, texts[i - 1].top + texts[i - 1].height)
                    << texts[i].text.toStdString() << " over " << texts[i - 1].text.toStdString();
            for (const ctltest::PlacedText &t : texts)
                if (t.text != kPageEnd && t.text != note)
                    printed << t.text;
        }
        // Every line once, in order, and the summary after the last record.
        QStringList expected;
        for (int i = 1; i <= 3; ++i)
            expected << QStringLiteral("Kayıt %1").arg(i) << lines;
        expected << QStringLiteral("Genel toplam");
        EXPECT_EQ(printed, expected);
        EXPECT_EQ(printer->PageCount() > 1, c.overPages);
    }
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
