/*
 * Tests the conversion between the engine's native 0.1 mm measure and millimetres, inches, pixels
 * and characters, and the size objects of bands, printables and pages that use it. Conversion
 * cases run both ways, through BRFromNative and BRToNative with one shared context. Frame tests
 * give a frame a recording canvas or a recording export filter. They then check the strips or
 * shapes it produces, in pixels derived from a pixels-per-native factor.
 */
#include "report/BRUnits.h"

#include "platform/gdi/Canvas.h"
#include "report/BRCtrls.h"
#include "report/BRExportIntf.h"
#include "report/BandRpt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(BRUnits, ConversionTable)
{
    // Each row holds one length twice, as a native value and as shown in the unit, so a single row
    // checks both directions.
    struct Case {
        const char *name;
        TBRUnit unit;
        bool horizontal;
        int zoom;
        long double native;
        long double shown;
    };
    // 254 native is 25.4 mm, which is one inch; at 96 per inch and zoom 100 that inch is 96
    // pixels, and zoom 50 halves it to 48.
    const Case cases[] = {
        {"25.4 mm", TBRUnit::MM, true, 100, 254, 25.4L},
        {"one inch", TBRUnit::Inches, false, 100, 254, 1},
        {"96 pixels at zoom 100", TBRUnit::Pixels, true, 100, 254, 96},
        {"48 pixels at zoom 50", TBRUnit::Pixels, false, 50, 254, 48},
        // A 10-point character: 800 / 25.4 native across, 1453 / 25.4 down.
        {"one character across", TBRUnit::Characters, true, 100, 800.0L / 25.4L, 1},
        {"one character down", TBRUnit::Characters, false, 100, 1453.0L / 25.4L, 1},
        {"native", TBRUnit::Native, true, 100, 123.5L, 123.5L},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pixel and character rows assume the 96 and the 10 given here: 96 pixels per inch and
        // a 10-point character.
        const TBRUnitContext context {96, c.zoom, 10};
        // The tolerance allows for long double rounding in quotients such as 800 / 25.4.
        EXPECT_NEAR(double(BRFromNative(c.unit, c.horizontal, c.native, context)), double(c.shown), 1e-9);
        EXPECT_NEAR(double(BRToNative(c.unit, c.horizontal, c.shown, context)), double(c.native), 1e-9);
    }
}

TEST(BRUnits, BandSizeReadsInItsUnit)
{
    TBRBandSize size;
    size.SetUnits(TBRUnit::Inches);
    size.SetHeight(1);
    EXPECT_NEAR(double(size.NativeHeight()), 254.0, 1e-12);
    // Switching the unit converts nothing stored: the same 254 native now reads as 25.4 mm.
    size.SetUnits(TBRUnit::MM);
    EXPECT_NEAR(double(size.Height()), 25.4, 1e-12);
    EXPECT_EQ(size.Values().size(), 2u);
}

TEST(BRUnits, PrintableSizeReadsInItsReportsUnit)
{
    TBandRep report;
    report.SetUnits(TBRUnit::MM);
    TBRCustomBand *band = report.CreateBand(TBRBandType::rbDetail);
    TBRPrintable *shape = band->AddPrintable(std::make_unique<TBRShape>());
    auto *direct = report.AddPrintable(std::make_unique<TBRShape>());
    TBRPrintableSize &size = shape->Size();
    size.SetWidth(1000); // the engine's own accessors stay in 0.1 mm
    size.SetLeft(254);
    EXPECT_EQ(size.Units(), TBRUnit::MM);
    // 1000 native divided by 10 gives 100 mm; likewise 254 native reads as 25.4 mm.
    EXPECT_NEAR(double(size.Measure(TBRPrintableSize::WidthIndex)), 100.0, 1e-12);
    EXPECT_NEAR(double(size.Measure(TBRPrintableSize::LeftIndex)), 25.4, 1e-12);

    report.SetUnits(TBRUnit::Inches); // every printable follows, on a band or on the report
    EXPECT_EQ(direct->Size().Units(), TBRUnit::Inches);
    EXPECT_NEAR(double(size.Measure(TBRPrintableSize::LeftIndex)), 1.0, 1e-12);
    // SetMeasure reads its value in the current unit, so 2 inches is stored as 508 native, and the
    // width keeps its 1000.
    size.SetMeasure(TBRPrintableSize::HeightIndex, 2);
    EXPECT_NEAR(double(size.Height()), 508.0, 1e-12);
    EXPECT_NEAR(double(size.Width()), 1000.0, 1e-12);

    report.SetUnits(TBRUnit::Native);
    // In the Native unit, Measure returns the raw accessor's value unchanged.
    EXPECT_NEAR(double(size.Measure(TBRPrintableSize::TopIndex)), double(size.Top()), 1e-12);
}

TEST(BRUnits, PageOrientationAndPaper)
{
    TBRPage page;
    page.SetUnits(TBRUnit::Native);
    EXPECT_EQ(page.PaperSize(), TBRPaperSize::A4);
    // A4 in native units: 2100 by 2970 is 210 by 297 mm.
    EXPECT_NEAR(double(page.Width()), 2100, 1e-9);
    EXPECT_NEAR(double(page.Length()), 2970, 1e-9);
    EXPECT_NEAR(double(page.TopMargin()), 100, 1e-9);

    // A tabled size decides width and length: writes are ignored.
    page.SetLength(1000);
    EXPECT_NEAR(double(page.Length()), 2970, 1e-9);

    // Orientation 1 swaps width and length of a tabled size.
    page.SetOrientation(1);
    EXPECT_NEAR(double(page.Width()), 2970, 1e-9);
    EXPECT_NEAR(double(page.Length()), 2100, 1e-9);

    // A custom size is left alone by the orientation.
    page.SetOrientation(0);
    // Custom is set before the writes, because a tabled size would ignore them.
    page.SetPaperSize(TBRPaperSize::Custom);
    page.SetWidth(2200);
    page.SetLength(1400);
    page.SetOrientation(1);
    EXPECT_NEAR(double(page.Width()), 2200, 1e-9);
    EXPECT_NEAR(double(page.Length()), 1400, 1e-9);
}

TEST(BRUnits, PageDefaultsByMeasurementSystem)
{
    // The second argument selects the US defaults: inches, Letter and a 0.5 inch margin, against
    // millimetres and a 10 mm margin.
    TBRPage metric(nullptr, false);
    EXPECT_EQ(metric.Units(), TBRUnit::MM);
    EXPECT_NEAR(double(metric.LeftMargin()), 10, 1e-9);
    TBRPage us(nullptr, true);
    EXPECT_EQ(us.Units(), TBRUnit::Inches);
    EXPECT_EQ(us.PaperSize(), TBRPaperSize::Letter);
    EXPECT_NEAR(double(us.LeftMargin()), 0.5, 1e-9);
}

TEST(BRUnits, ColumnsOnlyPositive)
{
    TBRPage page;
    // A zero or a negative column count both fall back to one column.
    for (int value : {0, -3}) {
        page.SetColumns(value);
        EXPECT_EQ(page.Columns(), 1);
    }
    page.SetColumns(3);
    EXPECT_EQ(page.Columns(), 3);
}

TEST(BRUnits, FrameThickness)
{
    struct Case {
        const char *name;
        int width;
        long double factor;
        int expected;
    };
    // The factor is pixels per native unit, the dpi divided by 254. Width 1 gives 8 pixels at 600
    // dpi and 1 on screen, and width 3 on screen gives 4. Width 0 gives nothing, and any width
    // above zero gives at least one pixel.
    const Case cases[] = {
        {"600 dpi, width 1", 1, 600.0L / 254.0L, 8},
        {"screen, width 1", 1, 96.0L / 254.0L, 1},
        {"screen, width 3", 3, 96.0L / 254.0L, 4},
        {"width 0 draws nothing", 0, 600.0L / 254.0L, 0},
        {"width -1 is one pixel", -1, 600.0L / 254.0L, 1},
        // Below one pixel but a positive width: still one pixel.
        {"tiny factor", 1, 0.01L, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRFrame frame;
        frame.Width = c.width;
        EXPECT_EQ(frame.SideThickness(c.factor), c.expected);
    }
}

// Records the filled rectangles.
class FillRecorder : public platform::gdi::Canvas
{
public:
    // Kept in call order, so tests can check which side was filled first.
    std::vector<platform::gdi::Rect> fills;
    int dpiX() const override { return 96; }
    int dpiY() const override { return 96; }
    // Every drawing call except fillRect is a no-op, so only fills are recorded.
    void lineTo(int, int) override { }
    void rectangle(const platform::gdi::Rect &) override { }
    void ellipse(const platform::gdi::Rect &) override { }
    void roundRect(const platform::gdi::Rect &, int, int) override { }
    void fillRect(const platform::gdi::Rect &r) override { fills.push_back(r); }
    void extTextOut(int, int, quint32, const platform::gdi::Rect *, QStringView, const QList<int> *) override { }
    void intersectClipRect(const platform::gdi::Rect &) override { }
    void selectClipRect(const platform::gdi::Rect &) override { }
    void removeClip() override { }
    void stretchDraw(const platform::gdi::Rect &, const QImage &, const platform::gdi::Rect *, quint32) override { }
    void drawMetafile(const platform::gdi::Rect &, const platform::gdi::Metafile &) override { }

protected:
    void onMoveTo(int, int) override { }
    void onSave() override { }
    void onRestore() override { }
};

TEST(BRUnits, FramePaintsDrawnSidesAsStrips)
{
    namespace gdi = platform::gdi;
    FillRecorder canvas;
    TBRFrame frame;
    frame.Width = 1;
    frame.DrawTop = true;
    frame.DrawRight = true;
    // With width 1 at this factor, the thickness table gives 8 pixels per side.
    const long double factor = 600.0L / 254.0L; // 8 pixels per side
    // The rectangle's edges run from 10,20 to 110,220.
    frame.Paint(canvas, gdi::Rect {10, 20, 110, 220}, factor, factor);
    ASSERT_EQ(canvas.fills.size(), 2u);
    // The top strip is filled first, covering rows 20 to 28; the right strip follows, covering
    // columns 102 to 110 over the full height.
    EXPECT_EQ(canvas.fills[0], (gdi::Rect {10, 20, 110, 28}));
    EXPECT_EQ(canvas.fills[1], (gdi::Rect {102, 20, 110, 220}));
    // Painting leaves the canvas brush set to the frame's colour.
    EXPECT_EQ(canvas.brush().color, frame.Color);
}

// Records the shapes an export filter is handed.
class ShapeRecorder : public TBRExportFilter
{
public:
    ShapeRecorder() : TBRExportFilter(QStringLiteral("x")) { }
    // filled is true whenever the shape's brush style is anything other than Clear.
    struct Seen {
        TBRShapeType type;
        long double x, y;
        int penWidth;
        bool filled;
    };
    std::vector<Seen> seen;
    void AcceptGraphic(long double x, long double y, TBRPrintable *control) override
    {
        // Every graphic must be a TBRShape; the ASSERT fails the test and returns from this void
        // method.
        auto *shape = dynamic_cast<TBRShape *>(control);
        ASSERT_NE(shape, nullptr);
        seen.push_back({shape->Shape(), x, y, shape->Pen().width,
                        shape->Brush().style != platform::gdi::BrushStyle::Clear});
    }
};

TEST(BRUnits, FrameGoesToAnExportFilterAsShapes)
{
    namespace gdi = platform::gdi;
    const long double factor = 600.0L / 254.0L;
    const gdi::Rect r {10, 20, 110, 220};
    {
        ShapeRecorder filter;
        TBRFrame frame;
        frame.DrawBottom = true;
        frame.DrawRight = true;
        // Only the bottom and right sides are drawn, giving one line each, 8 pixels thick.
        frame.Export(filter, r, factor, factor);
        ASSERT_EQ(filter.seen.size(), 2u);
        EXPECT_EQ(filter.seen[0].type, brsHorLine);
        // Each line sits at the inner edge: the bottom at 220 - 8 = 212, and the right side at 110
        // - 8 = 102.
        EXPECT_EQ(filter.seen[0].y, 220 - 8);
        EXPECT_EQ(filter.seen[1].type, brsVertLine);
        EXPECT_EQ(filter.seen[1].x, 110 - 8);
        EXPECT_EQ(filter.seen[1].penWidth, 8);
    }
    {
        // All four sides: one unfilled rectangle, after the fill of an opaque control.
        ShapeRecorder filter;
        TBRFrame frame;
        frame.DrawTop = frame.DrawBottom = frame.DrawLeft = frame.DrawRight = true;
        const gdi::ColorRef fill = gdi::kWhite;
        // Passing a fill colour adds a filled shape ahead of the frame's rectangle.
        frame.Export(filter, r, factor, factor, &fill);
        ASSERT_EQ(filter.seen.size(), 2u);
        EXPECT_TRUE(filter.seen[0].filled);
        EXPECT_EQ(filter.seen[1].type, brsRectangle);
        EXPECT_FALSE(filter.seen[1].filled);
    }
}

} // namespace
