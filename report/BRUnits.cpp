/*
 * Converts between native tenths of a millimetre and the units a designer sees, and keeps band
 * sizes, page setup and frames in native form. TBRUnitBase gathers the conversion context (screen
 * pixels per inch, zoom, font size) for the pure functions BRFromNative and BRToNative.
 * TBRBandSize and TBRPage store native values, convert on every read and write, and push pixel
 * bounds to their control through UpdateControl, whose m_updating flag blocks nested calls while
 * SetBounds runs. TBRFrame turns a width in points into device pixels and either paints the sides
 * or sends them as shapes to an export filter.
 */
#include "report/BRUnits.h"

#include "platform/gdi/Canvas.h"
#include "platform/text/Rounding.h"
#include "report/BRBands.h"
#include "report/BRCtrls.h"
#include "report/BRExportIntf.h"
#include "report/BandRpt.h"

#include <cmath>
#include <limits>

namespace {

// One character of a font of this size, in millimetres: 80 / size / 2.54 across and
// 145.3 / size / 2.54 down (so a 10-point character is 800 / 25.4 native units wide).
long double characterFactor(bool horizontal, int fontSize)
{
    // A size of zero or less falls back to 10 points, so the division never divides by zero.
    const long double size = fontSize > 0 ? fontSize : 10;
    return (horizontal ? 80.0L : 145.3L) / size / 2.54L;
}

} // namespace

int BRRound(long double value)
{
    // Results outside the int range clamp to its limits instead of wrapping, so 3e9 returns
    // INT_MAX.
    const long long r = platform::text::roundEven(value);
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

long double BRFromNative(TBRUnit unit, bool horizontal, long double value, const TBRUnitContext &c)
{
    switch (unit) {
    case TBRUnit::MM:
        return value / 10;
    case TBRUnit::Inches:
        return value / 254;
    case TBRUnit::Pixels:
        // Native units to pixels at 100 %, then scaled by zoom: 254 native (one inch) at 96 ppi
        // gives 96 pixels, or 192 at zoom 200.
        return value / (254.0L / c.screenPixelsPerInch) * c.zoom / 100;
    case TBRUnit::Characters:
        // Example at 10 points across: the factor is 80 / 10 / 2.54 ≈ 3.15, so native 315 gives
        // 315 / 3.15 / 10 = 10 characters.
        return value / characterFactor(horizontal, c.fontSize) / 10;
    case TBRUnit::Native:
        break;
    }
    return value;
}

long double BRToNative(TBRUnit unit, bool horizontal, long double value, const TBRUnitContext &c)
{
    switch (unit) {
    case TBRUnit::MM:
        return value * 10;
    case TBRUnit::Inches:
        return value * 254;
    case TBRUnit::Pixels:
        // A zoom of 0 never reaches a size object (the setters refuse it); guard anyway.
        return 254.0L / c.screenPixelsPerInch * value / (c.zoom > 0 ? c.zoom : 100) * 100;
    case TBRUnit::Characters:
        return characterFactor(horizontal, c.fontSize) * value * 10;
    case TBRUnit::Native:
        break;
    }
    return value;
}

TBRUnit BRDefaultUnits(bool usMeasurement)
{
    return usMeasurement ? TBRUnit::Inches : TBRUnit::MM;
}

// ---- TBRUnitBase

TBRUnitBase::TBRUnitBase()
    : m_units(BRDefaultUnits())
    , m_savedUnits(m_units)
{
}

TBRUnitBase::~TBRUnitBase() = default;

int TBRUnitBase::FontSize() const
{
    // The absolute value is taken, so a negative size converts like its positive counterpart.
    return m_font ? std::abs(m_font->size) : 10;
}

TBRUnitContext TBRUnitBase::Context() const
{
    return TBRUnitContext {m_screenPixelsPerInch, m_zoom, FontSize()};
}

long double TBRUnitBase::FromNative(TBRUnit units, bool horizontal, long double value) const
{
    return BRFromNative(units, horizontal, value, Context());
}

long double TBRUnitBase::ToNative(TBRUnit units, bool horizontal, long double value) const
{
    return BRToNative(units, horizontal, value, Context());
}

void TBRUnitBase::SetUnits(TBRUnit units)
{
    m_units = units;
}

// ---- TBRBandSize

TBRBandSize::TBRBandSize(TBRCustomBand *band)
    : m_band(band)
{
}

void TBRBandSize::SetHeight(long double value)
{
    // Height converts with horizontal false and width with true; this matters only for Characters,
    // whose factor differs across and down.
    m_height = ToNative(Units(), false, value);
    UpdateControl();
}

void TBRBandSize::SetWidth(long double value)
{
    m_width = ToNative(Units(), true, value);
    UpdateControl();
}

void TBRBandSize::UpdateControl()
{
    // With no band attached the size is only stored.
    if (m_updating || !m_band)
        return;
    m_updating = true;
    // The band keeps its position; the size goes out in screen pixels, so native 20 at 96 ppi and
    // zoom 100 becomes round(7.56) = 8 pixels.
    m_band->SetBounds(m_band->Left(), m_band->Top(), BRRound(FromNative(TBRUnit::Pixels, true, m_width)),
                      BRRound(FromNative(TBRUnit::Pixels, false, m_height)));
    m_updating = false;
}

// Values arrive native in the order Values() writes them (height, width) and are stored without
// conversion; missing entries keep their field, extra ones are ignored.
void TBRBandSize::SetValues(const std::vector<long double> &values)
{
    if (values.size() > 0)
        m_height = values[0];
    if (values.size() > 1)
        m_width = values[1];
    UpdateControl();
}

// ---- TBRPage

namespace {
bool horizontalIndex(TBRPage::Index index)
{
    // Relies on the enum order: WidthIndex and every index after it (left and right margin, column
    // space) are horizontal, while bottom margin, length and top margin are vertical.
    return index >= TBRPage::WidthIndex;
}
} // namespace

TBRPage::TBRPage(TCustomBandRep *report, bool usMeasurement)
    : m_report(nullptr)
{
    TBRUnitBase::SetUnits(BRDefaultUnits(usMeasurement));
    const long double margin = usMeasurement ? 127 : 100; // 0.5 inch or 10 mm
    m_values[TopMarginIndex] = m_values[BottomMarginIndex] = margin;
    m_values[LeftMarginIndex] = m_values[RightMarginIndex] = margin;
    m_values[ColumnSpaceIndex] = 0;
    // m_report is still null here, so the UpdateControl and arrange calls inside SetPaperSize
    // return without touching the report.
    SetPaperSize(usMeasurement ? TBRPaperSize::Letter : TBRPaperSize::A4);
    // The report is still being built: it applies the page itself once it is complete.
    m_report = report;
}

long double TBRPage::Value(Index index) const
{
    return FromNative(Units(), horizontalIndex(index), m_values[index]);
}

void TBRPage::SetValue(Index index, long double value)
{
    // With a standard paper size, width and length come from the paper table, so writes to them
    // are dropped without notice until the paper is Custom.
    if ((index == LengthIndex || index == WidthIndex) && m_paperSize != TBRPaperSize::Custom)
        return;
    m_values[index] = ToNative(Units(), horizontalIndex(index), value);
    // Only these three values resize the report's control; every change, these included,
    // rearranges the bands.
    if (index == BottomMarginIndex || index == LengthIndex || index == WidthIndex)
        UpdateControl();
    arrange();
}

void TBRPage::SetColumns(int columns)
{
    // Zero, negative or unchanged counts return before arrange, so no rearrangement runs.
    if (columns <= 0 || columns == m_columns)
        return;
    m_columns = columns;
    arrange();
}

void TBRPage::SetOrientation(int orientation)
{
    m_orientation = orientation;
    // Reapplying the current paper swaps width and length for the new orientation; with Default or
    // Custom paper the stored values stay as they are.
    SetPaperSize(m_paperSize);
}

void TBRPage::SetPaperSize(TBRPaperSize size)
{
    if (size == TBRPaperSize::Default || size == TBRPaperSize::Custom) {
        m_paperSize = size;
        return;
    }
    const QSizeF mm = BRPaperMillimetres(size);
    // Paper millimetres times 10 give native units, so A4 at 210 × 297 mm becomes 2100 × 2970,
    // stored swapped when the orientation is 1.
    const long double width = mm.width() * 10.0L;
    const long double length = mm.height() * 10.0L;
    m_values[WidthIndex] = m_orientation == 1 ? length : width;
    m_values[LengthIndex] = m_orientation == 1 ? width : length;
    m_paperSize = size;
    UpdateControl();
    arrange();
}

void TBRPage::SetRuler(bool ruler)
{
    if (ruler == m_ruler)
        return;
    m_ruler = ruler;
    // Reapplies the report's current unit so the report reacts to the changed ruler; without a
    // report only the flag changes.
    if (m_report)
        m_report->SetUnits(m_report->Units());
}

void TBRPage::SetUnits(TBRUnit units)
{
    TBRUnitBase::SetUnits(units);
}

void TBRPage::UpdateControl()
{
    if (m_updating || !m_report)
        return;
    m_updating = true;
    m_report->SetBounds(m_report->Left(), m_report->Top(),
                        BRRound(FromNative(TBRUnit::Pixels, true, m_values[WidthIndex])),
                        BRRound(FromNative(TBRUnit::Pixels, false, m_values[LengthIndex])));
    m_updating = false;
}

std::vector<long double> TBRPage::Values() const
{
    // All ValueCount native values in Index order, which is the order SetValues reads them back.
    return std::vector<long double>(std::begin(m_values), std::end(m_values));
}

void TBRPage::SetValues(const std::vector<long double> &values)
{
    // Stored raw: extra entries are ignored, missing ones keep their value, Custom paper is not
    // required for width or length, and no arrange follows.
    for (size_t i = 0; i < values.size() && i < ValueCount; ++i)
        m_values[i] = values[i];
    UpdateControl();
}

void TBRPage::arrange()
{
    if (m_report)
        m_report->ArrangeBands();
}

// ---- TBRFrame

void TBRFrame::Assign(const TBRFrame &other)
{
    Color = other.Color;
    DrawTop = other.DrawTop;
    DrawBottom = other.DrawBottom;
    DrawLeft = other.DrawLeft;
    DrawRight = other.DrawRight;
    Style = other.Style;
    Width = other.Width;
}

int TBRFrame::SideThickness(long double factor) const
{
    // A Width of -1 gives a one-pixel line at any scale.
    if (Width == -1)
        return 1;
    // Points to native is Width / 72 × 254, then times factor pixels per native unit: Width 1 at
    // 96 ppi (factor 0.378) gives round(1.33) = 1 pixel, Width 3 gives 4.
    const int side = BRRound(factor / 72 * 254 * Width);
    // A width of one point or more never disappears: a thickness that rounds below 1 is raised to
    // 1.
    if (side < 1 && Width >= 1)
        return 1;
    return side;
}

void TBRFrame::Paint(platform::gdi::Canvas &canvas, const platform::gdi::Rect &r, long double xFactor,
                     long double yFactor) const
{
    namespace gdi = platform::gdi;
    // Horizontal sides take yFactor for their height and vertical sides xFactor for their width;
    // each side is a strip inside r, so adjacent sides overlap at the corners.
    const int sideX = SideThickness(xFactor);
    const int sideY = SideThickness(yFactor);
    canvas.setBrush(gdi::Brush {gdi::BrushStyle::Solid, Color});
    canvas.setPen(gdi::Pen {Style, 1, Color});
    if (DrawTop)
        canvas.fillRect(gdi::Rect {r.left, r.top, r.right, r.top + sideY});
    if (DrawBottom)
        canvas.fillRect(gdi::Rect {r.left, r.bottom - sideY, r.right, r.bottom});
    if (DrawLeft)
        canvas.fillRect(gdi::Rect {r.left, r.top, r.left + sideX, r.bottom});
    if (DrawRight)
        canvas.fillRect(gdi::Rect {r.right - sideX, r.top, r.right, r.bottom});
}

void TBRFrame::Export(TBRExportFilter &filter, const platform::gdi::Rect &r, long double xFactor,
                      long double yFactor, const platform::gdi::ColorRef *fill) const
{
    namespace gdi = platform::gdi;
    const int sideX = SideThickness(xFactor);
    const int sideY = SideThickness(yFactor);
    // One temporary shape at a time; its bounds are output pixels, as the filters read them.
    const auto send = [&](TBRShapeType type, int left, int top, int width, int height, const gdi::Brush &brush,
                          const gdi::Pen &pen) {
        TBRShape shape;
        shape.SetShape(type);
        shape.SetBrush(brush);
        shape.SetPen(pen);
        shape.SetBounds(0, 0, width, height);
        filter.AcceptGraphic(left, top, &shape);
    };
    // The fill goes out before the lines and with a clear pen, so the lines lie over it and the
    // fill has no outline of its own.
    if (fill)
        send(brsRectangle, r.left, r.top, r.width(), r.height(), gdi::Brush {gdi::BrushStyle::Solid, *fill},
             gdi::Pen {gdi::PenStyle::Clear, 0, *fill});
    // With no side drawn, only the fill, if any, reaches the filter.
    if (!AnyFrame())
        return;
    // One pen serves every shape, with sideX as its width.
    const gdi::Pen pen {gdi::PenStyle::Solid, sideX, Color};
    const gdi::Brush none {gdi::BrushStyle::Clear, Color};
    // All four sides collapse into one unfilled rectangle instead of four separate lines.
    if (DrawTop && DrawBottom && DrawLeft && DrawRight) {
        send(brsRectangle, r.left, r.top, r.width(), r.height(), none, pen);
        return;
    }
    if (DrawTop)
        send(brsHorLine, r.left, r.top, r.width(), sideY, none, pen);
    if (DrawBottom)
        send(brsHorLine, r.left, r.bottom - sideY, r.width(), sideY, none, pen);
    if (DrawLeft)
        send(brsVertLine, r.left, r.top, sideX, r.height(), none, pen);
    if (DrawRight)
        send(brsVertLine, r.right - sideX, r.top, sideX, r.height(), none, pen);
}
