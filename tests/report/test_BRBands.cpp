// Band lists, band kinds and the group value rule.
#include "EngineTestSupport.h"

#include "platform/gdi/Canvas.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Setting the title flag a second time leaves a single component, numbered 1; clearing the flag
// removes that band from the report's components.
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
    // An index without a kind is ignored: it reads back false and adds no component.
    EXPECT_FALSE(report.Bands().GetBand(5));
    EXPECT_TRUE(report.Components().empty());
}

// Numbers count per kind, so the second detail gets 2 while the first group header still starts at
// 1.
TEST(BRBands, NewBandsAreNamedWithTheFirstFreeNumber)
{
    TBandRep report;
    EXPECT_EQ(report.CreateBand(TBRBandType::rbDetail)->Name(), QStringLiteral("DetailBand1"));
    EXPECT_EQ(report.CreateBand(TBRBandType::rbDetail)->Name(), QStringLiteral("DetailBand2"));
    EXPECT_EQ(report.CreateBand(TBRBandType::rbGroupHeader)->Name(), QStringLiteral("GroupHeaderBand1"));
}

// Titles are the spaced words shown to the user; names are one word ending in Band.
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

    // The child follows its parent directly, and the group footer follows the detail because the
    // group names it as its footer, whatever the creation order was.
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
    // Title and page footer span the full width between the margins; detail, column header and the
    // detail's child each take one column.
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
    // Once a links to b, a link from b back to a would close a loop and is refused; a band may not
    // link to itself either.
    EXPECT_TRUE(a->SetLinkBand(b));
    EXPECT_FALSE(b->SetLinkBand(a));
    EXPECT_FALSE(a->SetLinkBand(a));

    auto *sub1 = report.NewBand<TBRSubDetail>();
    auto *sub2 = report.NewBand<TBRSubDetail>();
    // A new sub-detail's master is the report itself. Once sub2 takes sub1 as its master, sub1
    // cannot take sub2 back, nor take itself.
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
    auto *sub = report.NewBand<TBRSubDetail>();
    sub->SetHasHeader(true);
    TBRCustomBand *header = sub->HeaderBand();
    // Freeing the footer clears every reference to it, both the group's footer and the detail's
    // link.
    report.FreeBand(footer);
    EXPECT_EQ(group->FooterBand(), nullptr);
    EXPECT_EQ(detail->LinkBand(), nullptr);
    report.FreeBand(header);
    EXPECT_EQ(sub->HeaderBand(), nullptr);
    for (TBRCustomBand *band : report.BandList()) {
        EXPECT_NE(band, footer);
        EXPECT_NE(band, header);
    }
    // Five bands existed: group, footer, detail, sub-detail and its header. After two are freed,
    // three remain.
    EXPECT_EQ(report.BandList().size(), 3u);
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
    // Switching off the detail's child removes only the middle band; the grandchild is reattached
    // to the detail rather than dropped.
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
    // A change compares the kind as well as the value, and strings by case, so integer 3 to float
    // 3.0 and "a" to "A" both count as changes.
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
    // Two errors never count as a change, whatever their messages, but a value followed by an
    // error does.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BRGroupValueChanged(c.last, c.value), c.changed);
    }
}

TEST(BRBands, FitTest)
{
    using B = TBRBandType;
    using F = TBRBandFit;
    struct Case {
        const char *name;
        B type;
        int page;
        int height;
        int available;
        TBRBandFit expected;
        bool columnEmpty = false;
    };
    // 2970 of A4 height minus 100 at the top and 100 at the bottom gives 2770 of content height.
    const long double room = 2770; // A4 less two 10 mm margins
    // A detail of 101 with 100 available overflows by one unit, which turns the answer from
    // {false, Clear} into {true, Set}. On page 0, where nothing has printed yet, every band
    // answers true, even with height 0. The title keeps the mark there, while a detail sets it.
    const Case cases[] = {
        {"detail fits", B::rbDetail, 1, 100, 100, {false, F::Clear}},
        {"detail one unit too tall", B::rbDetail, 1, 101, 100, {true, F::Set}},
        {"summary moves without the mark", B::rbSummary, 2, 300, 100, {true, F::Keep}},
        {"page footer never moves", B::rbPageFooter, 1, 300, 100, {false, F::Keep}},
        // Taller than an empty page: printed once at the top of an empty column, no endless
        // breaks, and never below what the column already holds.
        {"taller than a page, empty column", B::rbDetail, 1, 2771, 2770, {false, F::Clear}, true},
        {"taller than a page, column begun", B::rbDetail, 1, 2771, 100, {true, F::Set}},
        {"page 0 begins page 1", B::rbTitle, 0, 100, 0, {true, F::Keep}},
        {"page 0, detail", B::rbDetail, 0, 100, 0, {true, F::Set}},
        {"page 0, taller than a page", B::rbDetail, 0, 5000, 0, {true, F::Set}},
        {"zero height on page 0", B::rbDetail, 0, 0, 0, {true, F::Set}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // columnEmpty changes the answer only when the band is taller than room: a 2771 band in an
        // empty column gets {false, Clear}, and in a begun column gets {true, Set}.
        EXPECT_EQ(BRBandFit(c.type, c.page, c.height, c.available, room, c.columnEmpty), c.expected);
    }
}

TEST(BRBands, ColumnWidthAndBottomAlignment)
{
    struct Width {
        const char *name;
        long double width, left, right, space;
        int columns;
        long long expected;
    };
    // Expected width is (width - left - right - space * (columns - 1)) / columns. Two columns give
    // (1900 - 100) / 2 = 900; three give (1900 - 2 * 50) / 3 = 600; a left margin of 100.5 leaves
    // 1899.5, which gives 1900.
    const Width widths[] = {
        {"one column", 2100, 100, 100, 0, 1, 1900},
        {"two with a gap", 2100, 100, 100, 100, 2, 900},
        {"three, rounded down", 2100, 100, 100, 50, 3, 600},
        {"halves round to even", 2100, 100.5L, 100, 0, 1, 1900},
    };
    for (const Width &c : widths) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BRColumnWidth(c.width, c.left, c.right, c.space, c.columns), c.expected);
    }

    struct Bottom {
        const char *name;
        int paper;
        long double bottom, height, footer;
        int currentY;
        std::optional<int> expected;
    };
    // The top is paper - bottom - footer - height, so 2970 - 100 - 100 - 200 = 2570, or 2670
    // without a footer. A current y below that top, such as 2571, gives nullopt because the band
    // cannot be moved up.
    const Bottom bottoms[] = {
        {"above the footer", 2970, 100, 200, 100, 500, 2570},
        {"no footer", 2970, 100, 200, 0, 500, 2670},
        {"exactly fits", 2970, 100, 200, 100, 2570, 2570},
        {"does not fit", 2970, 100, 200, 100, 2571, std::nullopt},
    };
    for (const Bottom &c : bottoms) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BRBottomAlignedTop(c.paper, c.bottom, c.height, c.footer, c.currentY), c.expected);
    }
}

TEST(BRBands, ZoomAndPreviewSizeLimits)
{
    TBandRep report;
    report.SetZoom(150);
    // Zooms of 0, above 300 or below zero are ignored, leaving the 150 set before.
    for (int zoom : {0, 301, -5}) {
        report.SetZoom(zoom);
        EXPECT_EQ(report.Zoom(), 150);
    }
    // Sizes of 0 or below are not stored; the getters then return the defaults.
    for (int value : {0, -1}) {
        report.SetPreviewWidth(value);
        report.SetPreviewHeight(value);
        // Not set: a size at which the preview shows its whole tool bar.
        EXPECT_EQ(report.PreviewWidth(), kBRPreviewDefaultWidth);
        EXPECT_EQ(report.PreviewHeight(), kBRPreviewDefaultHeight);
    }
}

TEST(BRBands, GrowAsksTheReportForRoom)
{
    // Idle: no space at all.
    TBandRep report;
    TBRCustomBand *band = report.CreateBand(TBRBandType::rbDetail);
    long double result = 0;
    bool grown = false;
    // Both calls go through the report, so a band of a report that is not running cannot grow even
    // by one unit, and grown stays false.
    EXPECT_FALSE(band->CanGrow(1));
    EXPECT_FALSE(band->Grow(result, grown, 1));
    EXPECT_FALSE(grown);
}

// Records lines and rectangles of the design painting.
class LineRecorder : public platform::gdi::Canvas
{
public:
    // One segment per lineTo, with the pen position before the call and the pen style, so tests
    // can pick out dotted ruler lines.
    struct Line {
        QPoint from, to;
        platform::gdi::PenStyle style;
    };
    std::vector<Line> lines;
    std::vector<platform::gdi::Rect> rectangles;
    std::vector<QString> texts;
    // At 96 dpi, 10 mm is 37.8 pixels, giving the 38-pixel margins the design tests expect.
    int dpiX() const override { return 96; }
    int dpiY() const override { return 96; }
    // Moves the recorded pen itself, because nothing is drawn, so a later lineTo starts where this
    // one ended.
    void lineTo(int x, int y) override
    {
        lines.push_back({penPos(), QPoint(x, y), pen().style});
        setPenPosition(QPoint(x, y));
    }
    void rectangle(const platform::gdi::Rect &r) override { rectangles.push_back(r); }
    void ellipse(const platform::gdi::Rect &) override { }
    void roundRect(const platform::gdi::Rect &, int, int) override { }
    void fillRect(const platform::gdi::Rect &) override { }
    void extTextOut(int, int, quint32, const platform::gdi::Rect *, QStringView text, const QList<int> *) override
    {
        texts.push_back(text.toString());
    }
    void intersectClipRect(const platform::gdi::Rect &) override { }
    void selectClipRect(const platform::gdi::Rect &) override { }
    void removeClip() override { }
    void stretchDraw(const platform::gdi::Rect &, const QImage &, const platform::gdi::Rect *, quint32) override { }
    void drawMetafile(const platform::gdi::Rect &, const platform::gdi::Metafile &) override { }

protected:
    // Only moves the recorded pen, so the next lineTo records the right start point.
    void onMoveTo(int x, int y) override { setPenPosition(QPoint(x, y)); }
    void onSave() override { }
    void onRestore() override { }
};

TEST(BRDesign, CharacterRulerEveryTenCharacters)
{
    TBandRep report;
    report.SetUnits(TBRUnit::Characters);
    LineRecorder canvas;
    report.Paint(canvas);
    // Dotted vertical lines from the top: 10 characters of a 10-point font are 314.96 native
    // units, 119.04 pixels at 96 per inch.
    std::vector<int> xs;
    // Keeps only dotted vertical lines that start at y 0 and run longer than 100 pixels, which
    // leaves out shorter marks.
    for (const auto &l : canvas.lines)
        if (l.style == platform::gdi::PenStyle::Dot && l.from.x() == l.to.x() && l.from.y() == 0 && l.to.y() > 100)
            xs.push_back(l.from.x());
    ASSERT_GE(xs.size(), 5u);
    // 314.96 native units is 31.496 mm, or 1.24 inches, and 1.24 * 96 = 119.04 pixels; the next
    // mark, ten characters further, lands at 238.
    EXPECT_EQ(xs[0], 119);
    EXPECT_EQ(xs[1], 238);
    // The first ruler text is the label of the first ten-character mark.
    EXPECT_EQ(canvas.texts.front(), QStringLiteral("10"));
}

TEST(BRDesign, MarginsAndColumnGaps)
{
    TBandRep report;
    report.SetUnits(TBRUnit::Native);
    report.Page().SetRuler(false);
    report.Page().SetColumns(2);
    report.Page().SetColumnSpace(100);
    LineRecorder canvas;
    report.Paint(canvas);
    // A4 is 794 x 1123 pixels; 10 mm margins are 38 pixels.
    ASSERT_FALSE(canvas.rectangles.empty());
    EXPECT_EQ(canvas.rectangles.front(), (platform::gdi::Rect {38, 38, report.Width() - 38, report.Height() - 38}));
    // Two short lines per gap in the top margin.
    int gapLines = 0;
    // Two columns have one gap, so exactly two lines reach from the paper's top edge down to the
    // margin at 38.
    for (const auto &l : canvas.lines)
        if (l.from.y() == 0 && l.to.y() == 38)
            ++gapLines;
    EXPECT_EQ(gapLines, 2);
}

TEST(BRDesign, BandShowsItsTitle)
{
    TBandRep report;
    TBRCustomBand *band = report.CreateBand(TBRBandType::rbPageFooter);
    LineRecorder canvas;
    // Painted on its own, outside the report's painting, the band still writes its kind's title,
    // and writes it last.
    band->Paint(canvas);
    ASSERT_FALSE(canvas.texts.empty());
    EXPECT_EQ(canvas.texts.back(), QStringLiteral("Page Footer"));
}

} // namespace
