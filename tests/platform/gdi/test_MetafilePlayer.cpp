// Playing pages: the player draws with the page format's conventions, at any scale.

#include "GdiTestSupport.h"

#include "platform/gdi/Fonts.h"
#include "platform/gdi/MetafileCanvas.h"
#include "platform/gdi/MetafilePlayer.h"
#include "platform/gdi/PainterCanvas.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace platform::gdi;
using namespace gdi_test;

namespace {

// Opaque white. The other two colours come from qRgb, which also sets the alpha byte to 0xFF.
constexpr QRgb kBg = 0xFFFFFFFF;
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kInk = qRgb(0, 0, 0);

// Pages of 96 * k pixels have frames that map back to whole pixels exactly.
Metafile exactPage(const std::function<void(MetafileCanvas &)> &draw)
{
    // 192 is 2 × 96. Playing this page onto a 384-pixel target therefore doubles every coordinate
    // with no rounding.
    return recordPage(192, 192, draw);
}

struct Pixel {
    const char *what;
    int x;
    int y;
    QRgb expected;
};

// Checks each listed pixel. SCOPED_TRACE attaches the pixel's label to any failure.
void expectPixels(const QImage &img, std::initializer_list<Pixel> pixels)
{
    for (const Pixel &p : pixels) {
        SCOPED_TRACE(p.what);
        // The OR forces the expected value's alpha byte to 0xFF, because an RGB32 image reports
        // every pixel as opaque.
        EXPECT_EQ(img.pixel(p.x, p.y), p.expected | 0xFF000000u)
            << "at " << p.x << "," << p.y << " got " << std::hex << img.pixel(p.x, p.y);
    }
}

// Rows [top, bottom] holding any pixel darker than mid grey inside columns [x0, x1).
std::pair<int, int> inkRows(const QImage &img, int x0, int x1)
{
    // Both stay -1 when no pixel in the columns is dark, so callers test top >= 0 before trusting
    // the pair.
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    return {top, bottom};
}

// Both the recorded page and the direct PainterCanvas run this same sequence, which lets their
// images be compared pixel for pixel.
void drawShapes(Canvas &c)
{
    c.setPen(Pen{PenStyle::Solid, 1, kBlack});
    c.setBrush(Brush{BrushStyle::Solid, rgb(255, 0, 0)});
    // The checks below expect rows and columns 10..19 inked or filled and 20 untouched, so the
    // right and bottom bounds are exclusive.
    c.rectangle(Rect{10, 10, 20, 20});
    c.moveTo(10, 30);
    // The line is expected to cover x = 10..19 and leave its end point at x = 20 undrawn.
    c.lineTo(20, 30);
    c.moveTo(40, 10);
    c.lineTo(40, 20);
    // The bounding box runs from 60 to 80. Its centre (70, 20) is filled, x = 80 is left out and
    // the box corner (61, 11) lies outside the curve.
    c.ellipse(Rect{60, 10, 80, 30});
    c.fillRect(Rect{100, 10, 110, 15});
    // Text at the current position moves the pen on; the line then starts where it ended.
    c.moveTo(10, 150);
    // With UpdateCP, textOut ignores its own (0, 0) and draws at the current position (10, 150).
    c.setTextAlign(textalign::UpdateCP);
    c.setBkMode(BkMode::Transparent);
    c.textOut(0, 0, u"Ab");
    // Left alignment is restored so that later text is placed by its coordinates again.
    c.setTextAlign(textalign::Left);
    c.lineTo(10, 185);
}

} // namespace

TEST(MetafilePlayer, EdgesFollowThePageConventions)
{
    const QImage img = render(exactPage([](MetafileCanvas &c) { drawShapes(c); }));
    // render keeps the page's own size.
    ASSERT_EQ(img.size(), QSize(192, 192));
    expectPixels(img, {
        {"rectangle outline top-left", 10, 10, kInk},
        {"rectangle outline last column", 19, 15, kInk},
        {"rectangle outline last row", 15, 19, kInk},
        {"rectangle right edge left out", 20, 15, kBg},
        {"rectangle bottom edge left out", 15, 20, kBg},
        {"rectangle inside filled", 15, 15, kRed},
        {"line start drawn", 10, 30, kInk},
        {"line last pixel before end", 19, 30, kInk},
        {"line end point left out", 20, 30, kBg},
        {"vertical line end left out", 40, 20, kBg},
        {"vertical line drawn", 40, 19, kInk},
        {"ellipse centre filled", 70, 20, kRed},
        {"ellipse leftmost column", 60, 20, kInk},
        {"ellipse right edge left out", 80, 20, kBg},
        {"ellipse corner outside", 61, 11, kBg},
        {"fill first pixel", 100, 10, kRed},
        {"fill right edge left out", 110, 12, kBg},
        {"fill bottom edge left out", 105, 15, kBg},
    });
}

TEST(MetafilePlayer, ScalesThePageFrameOntoTheTarget)
{
    const Metafile page = exactPage([](MetafileCanvas &c) { drawShapes(c); });
    // A 10-pixel margin surrounds the 384 × 384 target at (10, 10), so any ink outside the target
    // would show.
    QImage img(384 + 20, 384 + 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The target is twice the 192-pixel frame, so page x = 100 lands at 10 + 200 and the fill's
    // right edge at 110 lands at 10 + 220.
    const PlayResult r = playMetafile(p, page, QRectF(10, 10, 384, 384));
    p.end();
    EXPECT_TRUE(r.complete) << r.error.toStdString();
    expectPixels(img, {
        {"filled inside at twice the size", 10 + 30, 10 + 30, kRed},
        {"fill starts at 2x", 10 + 200, 10 + 20, kRed},
        {"fill ends at 2x", 10 + 220, 10 + 20, kBg},
        {"nothing left of the target's origin", 5, 5, kBg},
    });
}

TEST(MetafilePlayer, TextIsPlacedByItsAlignment)
{
    Font f;
    f.size = 20;
    // Measured at 96 dpi, the page's resolution, so the ascent matches the recorded text.
    const FontMetrics m = TextMeasurer(96).metrics(f);
    const QImage img = render(exactPage([&](MetafileCanvas &c) {
        c.setFont(f);
        c.setBkMode(BkMode::Transparent);
        // The default alignment puts the top of the text cell at y.
        c.textOut(10, 40, u"H"); // top of the cell at 40
        c.setTextAlign(textalign::Baseline);
        c.textOut(60, 140, u"H"); // baseline at 140
        c.setTextAlign(textalign::Right | textalign::Top);
        c.textOut(180, 40, u"H"); // right end at 180
    }));
    const auto [top1, bottom1] = inkRows(img, 10, 50);
    ASSERT_GE(top1, 0);
    // The ink must start inside the cell above the baseline at 40 + ascent. With an ascent of 18,
    // the top ink row must fall in 40..57.
    EXPECT_GE(top1, 40);
    EXPECT_LT(top1, 40 + m.ascent);
    EXPECT_LE(bottom1, 40 + m.ascent); // "H" sits on the baseline, no ink below it
    // Two rows of slack allow for antialiasing at the foot of the glyph.
    EXPECT_GE(bottom1, 40 + m.ascent - 2);

    // Columns 60..99 hold only the second "H".
    const auto [top2, bottom2] = inkRows(img, 60, 100);
    EXPECT_LE(bottom2, 140);
    // The glyph's foot must lie on the baseline row 140 or at most two rows above it.
    EXPECT_GE(bottom2, 138);

    // Right alignment: ink ends before x = 180 and starts after 180 - advance.
    const int adv = TextMeasurer(96).textWidth(f, u"H");
    int minX = 1000, maxX = -1;
    // This window spans columns 120..191 and rows 30..79, so it sees only the right-aligned "H"
    // and not the first one at x = 10.
    for (int y = 30; y < 80; ++y)
        for (int x = 120; x < 192; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    EXPECT_LT(maxX, 180);
    EXPECT_GE(minX, 180 - adv);
}

TEST(MetafilePlayer, OpaqueTextFillsItsCellWithTheBackgroundColour)
{
    Font f;
    f.size = 12;
    const FontMetrics m = TextMeasurer(96).metrics(f);
    // The opaque cell should cover exactly w columns and m.height rows starting at (10, 10).
    const int w = TextMeasurer(96).textWidth(f, u"Kasa");
    const QRgb yellow = qRgb(255, 255, 0);
    const QImage img = render(exactPage([&](MetafileCanvas &c) {
        c.setFont(f);
        c.setBkColor(rgb(255, 255, 0));
        c.setBkMode(BkMode::Opaque);
        c.textOut(10, 10, u"Kasa");
        // The second line of text draws only glyphs, so its cell's corner at (10, 100) stays
        // white.
        c.setBkMode(BkMode::Transparent);
        c.textOut(10, 100, u"Kasa");
    }));
    expectPixels(img, {
        {"cell top-left", 10, 10, yellow},
        {"cell bottom-right", 10 + w - 1, 10 + m.height - 1, yellow},
        {"right of the cell", 10 + w, 10, kBg},
        {"below the cell", 10, 10 + m.height, kBg},
        {"transparent text leaves its cell", 10, 100, kBg},
    });
}

TEST(MetafilePlayer, ClipRectanglesAndSavedStates)
{
    const QRgb blue = qRgb(0, 0, 255);
    const QImage img = render(exactPage([&](MetafileCanvas &c) {
        c.setBrush(Brush{BrushStyle::Solid, rgb(0, 0, 255)});
        c.save();
        // The clip's right and bottom edges are exclusive: (49, 49) turns blue while x = 50 and y
        // = 50 stay white.
        c.intersectClipRect(Rect{0, 0, 50, 50});
        c.fillRect(Rect{0, 0, 100, 100});
        c.restore();
        c.fillRect(Rect{150, 150, 160, 160}); // clip gone after restore
        // This clip replaces the current one rather than intersecting with it. The 90..130 × 0..30
        // fill therefore shows only in 100..119 × 0..19.
        c.selectClipRect(Rect{100, 0, 120, 20});
        c.fillRect(Rect{90, 0, 130, 30});
        c.removeClip();
        // With the clip removed, a fill at the page's edge shows again.
        c.fillRect(Rect{0, 180, 5, 185});
    }));
    expectPixels(img, {
        {"inside the clip", 49, 49, blue},
        {"clip right edge left out", 50, 10, kBg},
        {"clip bottom edge left out", 10, 50, kBg},
        {"restored: no clip", 155, 155, blue},
        {"selected clip", 100, 0, blue},
        {"outside the selected clip", 95, 5, kBg},
        {"outside the selected clip below", 110, 25, kBg},
        {"clip removed", 2, 182, blue},
    });
}

TEST(MetafilePlayer, StretchedBitmapsKeepTheirOrientation)
{
    // Four distinct colours make any flip or mirror of the stretched bitmap visible.
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(0, 255, 0));
    src.setPixel(0, 1, qRgb(0, 0, 255));
    src.setPixel(1, 1, qRgb(255, 255, 0));
    const QImage img = render(exactPage([&](MetafileCanvas &c) {
        // Each source pixel fills a 20 × 20 quadrant of the 40 × 40 destination.
        c.stretchDraw(Rect{20, 20, 60, 60}, src);
        // The part {1, 1, 2, 2} selects only the bottom-right source pixel (yellow), so the whole
        // 10 × 10 destination turns yellow.
        const Rect part{1, 1, 2, 2};
        c.stretchDraw(Rect{100, 100, 110, 110}, src, &part);
    }));
    expectPixels(img, {
        {"top-left quadrant", 25, 25, qRgb(255, 0, 0)},
        {"top-right quadrant", 55, 25, qRgb(0, 255, 0)},
        {"bottom-left quadrant", 25, 55, qRgb(0, 0, 255)},
        {"bottom-right quadrant", 55, 55, qRgb(255, 255, 0)},
        {"outside", 60, 60, kBg},
        {"source part", 105, 105, qRgb(255, 255, 0)},
    });
}

TEST(MetafilePlayer, PainterCanvasDrawsLikeThePlayedPage)
{
    const QImage played = render(exactPage([](MetafileCanvas &c) { drawShapes(c); }));
    QImage direct(192, 192, QImage::Format_RGB32);
    direct.fill(Qt::white);
    {
        QPainter p(&direct);
        // At 96 dpi, the page's resolution, the direct drawing must match the played page exactly.
        PainterCanvas c(p, 96, 96);
        drawShapes(c);
    }
    // The inner block ended the QPainter, so the image is finished before the comparison.
    EXPECT_EQ(played, direct);
}

TEST(MetafilePlayer, SamplePagePlaysCompletely)
{
    const Metafile page = samplePage();
    QImage img(page.width(), page.height(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const PlayResult r = playMetafile(p, page, QRectF(0, 0, page.width(), page.height()));
    p.end();
    EXPECT_TRUE(r.complete) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    // A complete play of the sample page handles more than 20 records.
    EXPECT_GT(r.records, 20);
    // The title text left ink inside its cell.
    EXPECT_GE(inkRows(img, 30, 200).first, 0);
}

TEST(MetafilePlayer, PainterCanvasMeasuresFontsAtItsOwnResolution)
{
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    // Both canvases share one painter. Only their font measurements are compared.
    PainterCanvas screen(p, 96, 96);
    PainterCanvas printer(p, 600, 600);
    Font f;
    f.size = 10;
    screen.setFont(f);
    printer.setFont(f);
    // 10 points: a 13-pixel em on the screen, an 83-pixel em at 600 dpi.
    EXPECT_EQ(screen.fontMetrics().height - screen.fontMetrics().internalLeading, 13);
    EXPECT_EQ(printer.fontMetrics().height - printer.fontMetrics().internalLeading, 83);
    // The width ratio should be near 6.25, with 0.5 allowed for per-glyph rounding.
    EXPECT_NEAR(double(printer.textWidth(u"Fatura")) / screen.textWidth(u"Fatura"), 600.0 / 96, 0.5);
}
