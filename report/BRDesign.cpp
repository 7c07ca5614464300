// Painting of the design surface: report and band panels with rulers, margins, column gaps,
// band outlines and titles. Only the designer view uses it; a report run never paints here.
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Metafile.h"
#include "report/BRBands.h"
#include "report/BRDesignColors.h"
#include "report/BandRpt.h"

#include <cmath>
#include <cstdlib>

namespace gdi = platform::gdi;

namespace {

// Fill used instead of the panel's own colour while the panel is disabled.
constexpr gdi::ColorRef kSilver = 0xC0C0C0;
// Every unit conversion on the design surface assumes this screen resolution: ruler steps, the
// Characters context and the band frame scale all derive from it.
constexpr int kScreenPixelsPerInch = 96;

void line(gdi::Canvas &canvas, int x1, int y1, int x2, int y2)
{
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
}

// Name, size and colour come from the active design set, so ruler labels and band titles change
// with InitDesignColors.
gdi::Font rulerFont(const TBRDesignColors &colors)
{
    gdi::Font font;
    font.name = colors.RulerFontName;
    font.size = colors.RulerFontSize;
    font.color = colors.RulerFontColor;
    return font;
}

// Lines every step pixels across width and height; kind(i) chooses major (true) or minor.
template <class Major, class Label>
void paintGrid(gdi::Canvas &canvas, int width, int height, long double step, bool minorToo, Major isMajor,
               Label label, bool withNumbers, const TBRDesignColors &colors)
{
    // With a step of half a pixel or less, several indices would round to the same pixel, so
    // nothing is drawn at all.
    if (step <= 0.5L)
        return;
    // Axis 0 draws vertical lines across the width and axis 1 draws horizontal lines down the
    // height. A zero extent skips its axis, which the Characters ruler relies on.
    for (int axis = 0; axis < 2; ++axis) {
        const int extent = axis == 0 ? width : height;
        for (int i = 0;; ++i) {
            // Each position is rounded from i * step rather than added up, so rounding error does
            // not build up. With the 5 mm step of about 18.9 px, i = 3 gives 56.7, which rounds to
            // 57.
            const int at = static_cast<int>(std::lround(static_cast<double>(i * step)));
            if (at >= extent)
                break;
            const bool major = isMajor(i);
            // When minor lines are off, their labels are skipped along with them.
            if (!major && !minorToo)
                continue;
            canvas.setPen(gdi::Pen {major ? colors.MajorRulerStyle : colors.MinorRulerStyle, 1,
                                    major ? colors.MajorRulerColor : colors.MinorRulerColor});
            if (axis == 0)
                line(canvas, at, 0, at, height);
            else
                line(canvas, 0, at, width, at);
            const QString text = label(i);
            // Labels are printed only on major lines, and index 0 gets an empty label, so the
            // origin never carries a number.
            if (withNumbers && major && !text.isEmpty()) {
                // A transparent background keeps each label from blanking the grid lines under it.
                canvas.setBkMode(gdi::BkMode::Transparent);
                if (axis == 0)
                    canvas.textOut(at + 2, 2, text);
                else
                    canvas.textOut(2, at + 2, text);
            }
        }
    }
}

} // namespace

void TBRBasePanel::Paint(gdi::Canvas &canvas)
{
    canvas.setBrush(gdi::Brush {gdi::BrushStyle::Solid, Enabled() ? Color() : kSilver});
    canvas.fillRect(gdi::Rect {0, 0, Width(), Height()});
}

void TBRBasePanel::PaintRuler(gdi::Canvas &canvas, TBRUnit units, bool withNumbers)
{
    // A copy taken under the set's lock, used for the whole paint.
    const TBRDesignColors colors = BRDesignColors();
    canvas.setFont(rulerFont(colors));
    // A zoom of zero or below is treated as 100%.
    const int zoom = Zoom() > 0 ? Zoom() : 100;
    switch (units) {
    case TBRUnit::Inches: {
        const long double step = kScreenPixelsPerInch / 4.0L * zoom / 100;
        paintGrid(
            canvas, Width(), Height(), step, zoom > 49, [](int i) { return i % 4 == 0; },
            [](int i) { return i > 0 ? QString::number(i / 4) : QString(); }, withNumbers, colors);
        break;
    }
    case TBRUnit::MM: {
        // 5 mm step: 96 / 25.4 * 5 ≈ 18.9 px at 100%. Every second line is a centimetre, labelled
        // i / 2. At zoom 59 or less, both the minor lines and all labels are dropped.
        const long double step = kScreenPixelsPerInch / 25.4L * 5 * zoom / 100;
        paintGrid(
            canvas, Width(), Height(), step, zoom > 59, [](int i) { return i % 2 == 0; },
            [zoom](int i) { return i > 0 && zoom > 59 ? QString::number(i / 2) : QString(); }, withNumbers,
            colors);
        break;
    }
    case TBRUnit::Characters: {
        // Dotted lines every ten characters across and every line down.
        TBRUnitContext context {kScreenPixelsPerInch, zoom, std::abs(RulerFontSize())};
        // The pixel width of ten characters and the height of one line, each converted through
        // native units with the panel's ruler font size.
        const long double across = BRFromNative(TBRUnit::Pixels, true,
                                                BRToNative(TBRUnit::Characters, true, 10, context), context);
        const long double down = BRFromNative(TBRUnit::Pixels, false,
                                              BRToNative(TBRUnit::Characters, false, 1, context), context);
        // In the downward grid every index is major, so this copy makes every horizontal line
        // dotted.
        TBRDesignColors dotted = colors;
        dotted.MajorRulerStyle = gdi::PenStyle::Dot;
        if (across > 0.5L) {
            // Starts at 1, so there is no line at x = 0. Labels run 10, 20, 30 characters.
            for (int i = 1;; ++i) {
                const int x = static_cast<int>(std::lround(static_cast<double>(i * across)));
                if (x >= Width())
                    break;
                canvas.setPen(gdi::Pen {gdi::PenStyle::Dot, 1, colors.MajorRulerColor});
                line(canvas, x, 0, x, Height());
                if (withNumbers)
                    canvas.textOut(x + 2, 2, QString::number(i * 10));
            }
        }
        // A width of 0 makes paintGrid draw only the horizontal lines.
        paintGrid(
            canvas, 0, Height(), down, true, [](int) { return true; },
            [](int i) { return i > 0 ? QString::number(i) : QString(); }, withNumbers, dotted);
        break;
    }
    // These units get no ruler.
    case TBRUnit::Pixels:
    case TBRUnit::Native:
        break;
    }
}

void TCustomBandRep::Paint(gdi::Canvas &canvas)
{
    // Layers are painted in order, each over the last: background, page image, ruler, margins,
    // frame, column marks.
    TBRBasePanel::Paint(canvas);
    if (m_page1Image)
        canvas.drawMetafile(gdi::Rect {0, 0, Width(), Height()}, *m_page1Image);
    TBRPage &page = Page();
    // Reads the page geometry in pixels without changing the units the user set. RestoreUnits must
    // run before anything reads the page in its own units again.
    page.SaveUnits();
    page.SetUnits(TBRUnit::Pixels);
    const int left = BRRound(page.LeftMargin());
    const int top = BRRound(page.TopMargin());
    // The right and bottom margin edges are measured from the panel's size, while the frame's
    // right edge below comes from the page width.
    const int right = Width() - BRRound(page.RightMargin());
    const int bottom = Height() - BRRound(page.BottomMargin());
    const long double width = page.Width();
    const long double leftMargin = page.LeftMargin();
    const long double rightMargin = page.RightMargin();
    const long double columnSpace = page.ColumnSpace();
    page.RestoreUnits();
    if (page.Ruler()) {
        // Must come before PaintRuler, because the Characters ruler reads RulerFontSize(). The
        // report font's size is taken as a positive value.
        RulerFontSizeFrom(std::abs(Font().size));
        PaintRuler(canvas, Units(), true);
    }
    const TBRDesignColors colors = BRDesignColors();

    // Margins.
    canvas.setPen(gdi::Pen {colors.MarginPenStyle, 1, colors.MarginPenColor});
    // A clear brush makes rectangle draw the outline only.
    canvas.setBrush(gdi::Brush {gdi::BrushStyle::Clear, colors.MarginPenColor});
    canvas.rectangle(gdi::Rect {left, top, right, bottom});

    // The report's frame along the margin rectangle.
    const TBRFrame &frame = Frame();
    canvas.setPen(gdi::Pen {frame.Style, 1, frame.Color});
    // One pixel inside the page width less its right margin.
    const int frameRight = BRRound(width - rightMargin) - 1;
    if (frame.DrawTop)
        line(canvas, left, top, frameRight, top);
    if (frame.DrawBottom)
        line(canvas, left, bottom - 1, frameRight, bottom - 1);
    if (frame.DrawLeft)
        line(canvas, left, top, left, bottom - 1);
    if (frame.DrawRight)
        line(canvas, frameRight, top, frameRight, bottom - 1);

    // Both edges of each column gap, in the top margin.
    const int columns = page.Columns();
    if (columns > 1) {
        canvas.setPen(gdi::Pen {colors.MarginPenStyle, 1, colors.MarginPenColor});
        // For example, a width of 800, margins of 40 each, a column space of 20 and 3 columns give
        // w = 226.67, rounded to 227. Gap 1 is then marked at 267 and 287, and gap 2 at 514 and
        // 534.
        const long double w = (width - leftMargin - rightMargin - columnSpace * (columns - 1)) / columns;
        const int roundedW = BRRound(w);
        for (int i = 1; i < columns; ++i) {
            const int x1 = BRRound(leftMargin + i * roundedW + columnSpace * (i - 1));
            const int x2 = BRRound(leftMargin + (columnSpace + roundedW) * i);
            // Marks run from the top edge down to the top margin only.
            line(canvas, x1, 0, x1, top);
            line(canvas, x2, 0, x2, top);
        }
    }
    canvas.setPen(gdi::Pen {gdi::PenStyle::Solid, 1, colors.MarginPenColor});
}

void TBRCustomBand::Paint(gdi::Canvas &canvas)
{
    TBRBasePanel::Paint(canvas);
    // A band draws the ruler only when it belongs to a report whose page has the ruler on, and
    // never with numbers.
    if (m_report && m_report->Page().Ruler()) {
        RulerFontSizeFrom(std::abs(m_report->Font().size));
        PaintRuler(canvas, m_report->Units(), false);
    }
    const TBRDesignColors colors = BRDesignColors();
    canvas.setPen(gdi::Pen {colors.BandOutlineStyle, 1, colors.BandOutlineColor});
    canvas.setBrush(gdi::Brush {gdi::BrushStyle::Clear, colors.BandOutlineColor});
    canvas.rectangle(gdi::Rect {0, 0, Width(), Height()});
    // Pixels per 0.1 mm, since there are 254 tenths of a millimetre in an inch: about 0.378, so 1
    // mm ≈ 3.78 px.
    const long double screen = kScreenPixelsPerInch / 254.0L;
    Frame().Paint(canvas, gdi::Rect {0, 0, Width(), Height()}, screen, screen);
    canvas.setFont(rulerFont(colors));
    canvas.setBkMode(gdi::BkMode::Transparent);
    // The title sits at the lower left, one "W" height plus 4 px above the bottom, in the ruler
    // font.
    canvas.textOut(2, Height() - canvas.textHeight(u"W") - 4, GetBandTypeTitle());
}
