// Band lists, band kinds and the group value rule.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

TEST(BRBands, HasTitleCreatesOneBandAndClearingFreesIt)
{
    TBandRep report;
    report.Bands().SetHasTitle(true);
    report.Bands().SetHasTitle(true);
    EXPECT_TRUE(report.Bands().HasTitle());
    EXPECT_EQ(report.Components().size(), 1u);
    EXPECT_EQ(report.Components()[0]->Name(), QStringLiteral("TitleBand1"));
    report.Bands().SetHasTitle(false);
    EXPECT_FALSE(report.Bands().HasTitle());
    EXPECT_TRUE(report.Components().empty());
    // Index 5 has no kind.
    report.Bands().SetBand(5, true);
    EXPECT_FALSE(report.Bands().GetBand(5));
    EXPECT_TRUE(report.Components().empty());
}

TEST(BRBands, NewBandsAreNamedWithTheFirstFreeNumber)
{
    TBandRep report;
    EXPECT_EQ(report.CreateBand(TBRBandType::rbDetail)->Name(), QStringLiteral("DetailBand1"));
    EXPECT_EQ(report.CreateBand(TBRBandType::rbDetail)->Name(), QStringLiteral("DetailBand2"));
    EXPECT_EQ(report.CreateBand(TBRBandType::rbGroupHeader)->Name(), QStringLiteral("GroupHeaderBand1"));
}

TEST(BRBands, KindTitlesAndNames)
{
    EXPECT_EQ(BRBandTypeTitle(TBRBandType::rbPageHeader), QStringLiteral("Page Header"));
    EXPECT_EQ(BRBandTypeName(TBRBandType::rbColumnHeader), QStringLiteral("ColumnHeaderBand"));
    EXPECT_EQ(BRBandTypeName(TBRBandType::rbChild), QStringLiteral("ChildBand"));
}

TEST(BRBands, PrintOrderFollowsKindsAndControllers)
{
    ReportFixture f;
    // Created in an order unlike the print order.
    f.band(TBRBandType::rbSummary, 100, QStringLiteral("S"));
    f.band(TBRBandType::rbPageFooter, 100, QStringLiteral("PF"));
    TBRCustomBand *detail = f.band(TBRBandType::rbDetail, 100, QStringLiteral("D"));
    auto *group = f.add<TBRGroup>(100, QStringLiteral("GH"));
    TBRCustomBand *groupFooter = f.band(TBRBandType::rbGroupFooter, 100, QStringLiteral("GF"));
    group->SetFooterBand(groupFooter);
    f.band(TBRBandType::rbTitle, 100, QStringLiteral("T"));
    f.band(TBRBandType::rbPageHeader, 100, QStringLiteral("PH"));
    detail->SetHasChild(true);
    TBRCustomBand *child = detail->ChildBand();
    ASSERT_NE(child, nullptr);
    child->SetName(QStringLiteral("C"));

    std::vector<QString> order;
    for (TBRCustomBand *band : f.report.BandList())
        order.push_back(band->Name());
    const std::vector<QString> expected {QStringLiteral("PH"), QStringLiteral("T"), QStringLiteral("GH"),
                                         QStringLiteral("D"),  QStringLiteral("C"), QStringLiteral("GF"),
                                         QStringLiteral("S"),  QStringLiteral("PF")};
    EXPECT_EQ(order, expected);
}

TEST(BRBands, ColumnBandsAreOneColumnWide)
{
    TBandRep report;
    report.SetUnits(TBRUnit::Native);
    report.Page().SetColumns(2);
    report.Page().SetColumnSpace(100);
    TBRCustomBand *title = report.CreateBand(TBRBandType::rbTitle);
    TBRCustomBand *detail = report.CreateBand(TBRBandType::rbDetail);
    TBRCustomBand *header = report.CreateBand(TBRBandType::rbColumnHeader);
    TBRCustomBand *footer = report.CreateBand(TBRBandType::rbPageFooter);
    detail->SetHasChild(true);
    TBRCustomBand *child = detail->ChildBand();
    // A4 1900 between the margins: each column (1900 - 100) / 2 = 900, within a pixel.
    const long double pixel = 254.0L / 96.0L;
    EXPECT_NEAR(double(title->Size().Width()), 1900, double(pixel));
    EXPECT_NEAR(double(footer->Size().Width()), 1900, double(pixel));
    EXPECT_NEAR(double(detail->Size().Width()), 900, double(pixel));
    EXPECT_NEAR(double(header->Size().Width()), 900, double(pixel));
    EXPECT_NEAR(double(child->Size().Width()), 900, double(pixel));
}

TEST(BRBands, CircularLinksAreRefused)
{
    TBandRep report;
    TBRCustomBand *a = report.CreateBand(TBRBandType::rbDetail);
    TBRCustomBand *b = report.CreateBand(TBRBandType::rbSummary);
    EXPECT_TRUE(a->SetLinkBand(b));
    EXPECT_FALSE(b->SetLinkBand(a));
    EXPECT_FALSE(a->SetLinkBand(a));

    auto *sub1 = report.NewBand<TBRSubDetail>();
    auto *sub2 = report.NewBand<TBRSubDetail>();
    EXPECT_EQ(sub1->Master(), &report);
    EXPECT_TRUE(sub2->SetMaster(sub1));
    EXPECT_FALSE(sub1->SetMaster(sub2));
    EXPECT_FALSE(sub1->SetMaster(sub1));
}

TEST(BRBands, FreeingABandClearsReferences)
{
    TBandRep report;
    auto *group = report.NewBand<TBRGroup>();
    TBRCustomBand *footer = report.CreateBand(TBRBandType::rbGroupFooter);
    group->SetFooterBand(footer);
    TBRCustomBand *detail = report.CreateBand(TBRBandType::rbDetail);
    detail->SetLinkBand(footer);
    report.FreeBand(footer);
    EXPECT_EQ(group->FooterBand(), nullptr);
    EXPECT_EQ(detail->LinkBand(), nullptr);
}

TEST(BRBands, ChildChainHandedOnWhenAChildIsRemoved)
{
    TBandRep report;
    TBRCustomBand *detail = report.CreateBand(TBRBandType::rbDetail);
    detail->SetHasChild(true);
    TBRCustomBand *child = detail->ChildBand();
    child->SetHasChild(true);
    TBRCustomBand *grandChild = child->ChildBand();
    ASSERT_NE(grandChild, nullptr);
    detail->SetHasChild(false);
    EXPECT_EQ(detail->ChildBand(), grandChild);
}

TEST(BRBands, GroupValueChange)
{
    struct Case {
        const char *name;
        TBREvResult last;
        TBREvResult value;
        bool changed;
    };
    const Case cases[] = {
        {"same integer", TBREvResult::fromInteger(3), TBREvResult::fromInteger(3), false},
        {"other integer", TBREvResult::fromInteger(3), TBREvResult::fromInteger(4), true},
        // Numerically equal but of another kind.
        {"integer to float", TBREvResult::fromInteger(3), TBREvResult::fromFloat(3.0), true},
        {"string case", TBREvResult::fromString(QStringLiteral("a")), TBREvResult::fromString(QStringLiteral("A")),
         true},
        {"same string", TBREvResult::fromString(QStringLiteral("ab")), TBREvResult::fromString(QStringLiteral("ab")),
         false},
        {"boolean", TBREvResult::fromBoolean(true), TBREvResult::fromBoolean(false), true},
        {"error never changes", TBREvResult::error(QStringLiteral("x")), TBREvResult::error(QStringLiteral("y")),
         false},
        {"error after a value", TBREvResult::fromInteger(1), TBREvResult::error(QStringLiteral("y")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BRGroupValueChanged(c.last, c.value), c.changed);
    }
}

TEST(BRBands, ZoomAndPreviewSizeLimits)
{
    TBandRep report;
    report.SetZoom(150);
    for (int zoom : {0, 301, -5}) {
        report.SetZoom(zoom);
        EXPECT_EQ(report.Zoom(), 150);
    }
    for (int value : {0, -1}) {
        report.SetPreviewWidth(value);
        report.SetPreviewHeight(value);
        EXPECT_EQ(report.PreviewWidth(), 500);
        EXPECT_EQ(report.PreviewHeight(), 500);
    }
}

TEST(BRBands, GrowAsksTheReportForRoom)
{
    // Idle: no space at all.
    TBandRep report;
    TBRCustomBand *band = report.CreateBand(TBRBandType::rbDetail);
    long double result = 0;
    bool grown = false;
    EXPECT_FALSE(band->CanGrow(1));
    EXPECT_FALSE(band->Grow(result, grown, 1));
    EXPECT_FALSE(grown);
}

} // namespace
