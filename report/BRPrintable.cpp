/*
 * Implements the printable base: a control's true place is kept in 0.1 mm by TBRPrintableSize and
 * mirrored into design-view pixel bounds on the TBRPrintable. Each Size setter calls
 * UpdateControl, which calls the owner's SetBounds with the Updating flag raised, so SetBounds
 * only stores the pixels. A SetBounds from anywhere else converts the changed pixels back into the
 * Size, which then re-enters SetBounds through UpdateControl. While loading, bounds are stashed
 * and Loaded applies them after the Size. Print converts the Size plus the band origin through the
 * cached printer, and Paint draws the design view.
 */
#include "report/BRPrintable.h"

#include "report/BRCtrls.h"
#include "report/BRPrntr.h"
#include "report/BRUnits.h"

#include "platform/gdi/Canvas.h"


using platform::gdi::Canvas;
using platform::gdi::Rect;

namespace {

// 0.1 mm per pixel of the 96-dpi reference screen.
constexpr long double kNativePerPixel = 254.0L / 96.0L;

} // namespace

TBRNotifySource::~TBRNotifySource() = default;
TBRPrintableBand::~TBRPrintableBand() = default;

// ---- TBRPrintableSize

TBRPrintableSize::TBRPrintableSize(TBRPrintable *owner)
    : m_owner(owner)
{
}

// Each setter stores the value unchecked (zero or negative included) and pushes it to the owner's
// pixel bounds.
void TBRPrintableSize::SetHeight(long double value)
{
    m_height = value;
    UpdateControl();
}

void TBRPrintableSize::SetLeft(long double value)
{
    m_left = value;
    UpdateControl();
}

void TBRPrintableSize::SetTop(long double value)
{
    m_top = value;
    UpdateControl();
}

void TBRPrintableSize::SetWidth(long double value)
{
    m_width = value;
    UpdateControl();
}

// A zoom of 0 or less is ignored: FromPixels divides by m_zoom.
void TBRPrintableSize::SetZoom(int zoom)
{
    if (zoom <= 0)
        return;
    m_zoom = zoom;
    UpdateControl();
}

// The array follows the TBRMeasure order, so the index picks the value directly; Left and Width
// convert as horizontal. Without an owner, 10 is used as the font size.
long double TBRPrintableSize::Measure(TBRMeasure index) const
{
    const bool horizontal = index == LeftIndex || index == WidthIndex;
    const long double native[] = {m_height, m_left, m_top, m_width};
    const TBRUnitContext context {96, m_zoom, m_owner ? m_owner->Font().size : 10};
    return BRFromNative(m_units, horizontal, native[index], context);
}

// Goes through the setter, so the pixel bounds follow the new value.
void TBRPrintableSize::SetMeasure(TBRMeasure index, long double value)
{
    const bool horizontal = index == LeftIndex || index == WidthIndex;
    const TBRUnitContext context {96, m_zoom, m_owner ? m_owner->Font().size : 10};
    const long double native = BRToNative(m_units, horizontal, value, context);
    switch (index) {
    case HeightIndex:
        SetHeight(native);
        break;
    case LeftIndex:
        SetLeft(native);
        break;
    case TopIndex:
        SetTop(native);
        break;
    case WidthIndex:
        SetWidth(native);
        break;
    }
}

// Example: 100 (10 mm) at zoom 100 gives 100 / 2.6458 = 37.8, which rounds to 38 px; at zoom 200
// it gives 75.6.
long double TBRPrintableSize::ToPixels(long double native) const
{
    return native / kNativePerPixel * m_zoom / 100.0L;
}

// The inverse: 38 px at zoom 100 gives 2.6458 * 38 = 100.54, not exactly the 100 it came from.
long double TBRPrintableSize::FromPixels(long double pixels) const
{
    return kNativePerPixel * pixels / m_zoom * 100.0L;
}

// m_updating makes the owner's SetBounds only store the pixels instead of converting them back
// into the Size, which would call UpdateControl again.
void TBRPrintableSize::UpdateControl()
{
    if (!m_owner || m_updating)
        return;
    m_updating = true;
    m_owner->SetBounds(BRRound(ToPixels(m_left)), BRRound(ToPixels(m_top)), BRRound(ToPixels(m_width)),
                       BRRound(ToPixels(m_height)));
    m_updating = false;
}

// ---- TBRPrintable

TBRPrintable::TBRPrintable()
    : m_frame(std::make_unique<TBRFrame>())
    , m_size(std::make_unique<TBRPrintableSize>(this))
{
}

TBRPrintable::~TBRPrintable() = default;

void TBRPrintable::setPixelBounds(int left, int top, int width, int height)
{
    m_pixLeft = left;
    m_pixTop = top;
    m_pixWidth = width;
    m_pixHeight = height;
}

void TBRPrintable::SetBounds(int left, int top, int width, int height)
{
    if (m_size->Updating()) {
        setPixelBounds(left, top, width, height);
        if (TBRPrintableReport *report = ParentReport())
            report->InvalidateDesign();
    } else if (!m_loading) {
        // Only a value whose pixels really changed goes into the Size (so a control that is
        // not on whole pixels keeps its exact place); the Size's update sets the bounds.
        auto pixels = [this](long double native) { return BRRound(m_size->ToPixels(native)); };
        // Comparing with the rounded Size stops a 100.54 from replacing a stored 100 when both
        // show as 38 px.
        if (height != pixels(m_size->Height()))
            m_size->SetHeight(m_size->FromPixels(height));
        if (width != pixels(m_size->Width()))
            m_size->SetWidth(m_size->FromPixels(width));
        if (top != pixels(m_size->Top()))
            m_size->SetTop(m_size->FromPixels(top));
        if (left != pixels(m_size->Left()))
            m_size->SetLeft(m_size->FromPixels(left));
        // Re-applies the Size even when no value changed, so the pixel bounds end up as the
        // rounded Size and not as the caller's values.
        m_size->UpdateControl();
    } else {
        // A 0 counts as "not given" and is not stashed, so Loaded can fall back to the Size for
        // it.
        if (top != 0)
            m_loadedTop = top;
        if (width != 0)
            m_loadedWidth = width;
        if (height != 0)
            m_loadedHeight = height;
        if (left != 0)
            m_loadedLeft = left;
    }
    // m_aligning stops the recursion AlignInBand → SetBounds → AlignInBand.
    if (m_alignToBand && !m_aligning)
        AlignInBand();
}

// Loading is cleared first so the SetBounds calls below take the normal path. The Size is applied
// first; then each coordinate still at 0 pixels takes its stashed value, one call per coordinate.
// Example: a Size left of 0 with loadedLeft 40 becomes FromPixels(40) = 105.83.
void TBRPrintable::Loaded()
{
    m_loading = false;
    m_size->UpdateControl();
    if (m_pixLeft == 0 && m_loadedLeft != 0)
        SetBounds(m_loadedLeft, m_pixTop, m_pixWidth, m_pixHeight);
    if (m_pixTop == 0 && m_loadedTop != 0)
        SetBounds(m_pixLeft, m_loadedTop, m_pixWidth, m_pixHeight);
    if (m_pixWidth == 0 && m_loadedWidth != 0)
        SetBounds(m_pixLeft, m_pixTop, m_loadedWidth, m_pixHeight);
    if (m_pixHeight == 0 && m_loadedHeight != 0)
        SetBounds(m_pixLeft, m_pixTop, m_pixWidth, m_loadedHeight);
}

void TBRPrintable::SetAlignment(TAlignment value)
{
    m_alignment = value;
    if (m_alignToBand)
        AlignInBand();
}

void TBRPrintable::SetAlignToBand(bool value)
{
    m_alignToBand = value;
    AlignInBand();
}

// Left justify needs no band; right and center need the band width, so they do nothing on the
// report itself. Center example: band 200 px and width 51 give (200 - 51) / 2 = 74 with integer
// division.
void TBRPrintable::AlignInBand()
{
    if (!m_alignToBand)
        return;
    m_aligning = true;
    const bool onBand = m_parentBand != nullptr;
    switch (m_alignment) {
    case taLeftJustify:
        SetBounds(0, m_pixTop, m_pixWidth, m_pixHeight);
        break;
    case taRightJustify:
        if (onBand)
            SetBounds(m_parentBand->BandPixelWidth() - m_pixWidth, m_pixTop, m_pixWidth, m_pixHeight);
        break;
    case taCenter:
        if (onBand)
            SetBounds((m_parentBand->BandPixelWidth() - m_pixWidth) / 2, m_pixTop, m_pixWidth, m_pixHeight);
        break;
    }
    m_aligning = false;
}

void TBRPrintable::SetParent(TBRPrintableReport *report, TBRPrintableBand *band)
{
    m_parentReport = report;
    m_parentBand = band;
    if (report) {
        m_size->SetUnits(report->Units());
        // SetZoom is skipped when the zoom is equal; the final UpdateControl still re-applies the
        // bounds.
        if (report->Zoom() != m_size->Zoom())
            m_size->SetZoom(report->Zoom());
    }
    m_size->UpdateControl();
}

bool TBRPrintable::Designing() const
{
    const TBRPrintableReport *report = ParentReport();
    return report && report->Designing();
}

bool TBRPrintable::IsEnabled() const
{
    // False only for a control that is visible and disabled.
    return m_enabled || !m_visible;
}

// Print uses the printer cached here, so Prepare must precede it.
void TBRPrintable::Prepare()
{
    m_prepared = true;
    const TBRPrintableReport *report = ParentReport();
    m_brPrinter = report ? report->BRPrinter() : nullptr;
}

void TBRPrintable::Unprepare()
{
    m_prepared = false;
}

void TBRPrintable::Print(int ofsX, int ofsY)
{
    const TBRPrintableReport *report = ParentReport();
    // Nothing is printed outside a normal run, without any frame side, or without a printer and
    // canvas.
    if (!report || !report->NormalEnd() || !m_frame->AnyFrame() || !m_brPrinter || !m_brPrinter->Canvas())
        return;
    const TBRPrinter &p = *m_brPrinter;
    const Rect r {p.XPos(m_size->Left() + ofsX), p.YPos(m_size->Top() + ofsY),
                  p.XPos(m_size->Left() + m_size->Width() + ofsX),
                  p.YPos(m_size->Top() + m_size->Height() + ofsY)};
    PaintFrame(*p.Canvas(), r, p.XFactor(), p.YFactor());
}

void TBRPrintable::BandNotification(void *, int operation)
{
    // Operation 2 is the band resize, after which the alignment is recomputed.
    if (operation == 2)
        AlignInBand();
}

void TBRPrintable::GetExpandedHeight(long double &) { }

void TBRPrintable::FormatData(QString &) { }

void TBRPrintable::PaintFrame(Canvas &canvas, const Rect &r, long double xFactor, long double yFactor,
                              bool withBackground)
{
    m_frame->Paint(canvas, r, xFactor, yFactor);
    TBRPrintableReport *report = ParentReport();
    // The canvas always gets the frame; shapes go out only while exporting to a filter, with no
    // background for a transparent control.
    if (!report || !report->Exporting() || !report->ExportFilter())
        return;
    // The filter gets the frame as shapes: the filled background of an opaque control (unless
    // the control gave it before its content), then the sides.
    m_frame->Export(*report->ExportFilter(), r, xFactor, yFactor,
                    withBackground && !Transparent() ? &m_color : nullptr);
}

void TBRPrintable::Paint(Canvas &canvas)
{
    // While prepared, the design view is left undrawn.
    if (m_prepared)
        return;
    const Rect client {0, 0, m_pixWidth, m_pixHeight};
    if (!Transparent()) {
        canvas.setBrush({platform::gdi::BrushStyle::Solid, platform::gdi::kWhite});
        canvas.fillRect(client);
    }
    canvas.setPen({platform::gdi::PenStyle::Solid, 1, platform::gdi::kBlack});
    const int w = m_pixWidth;
    const int h = m_pixHeight;
    auto stroke = [&](int x1, int y1, int x2, int y2) {
        canvas.moveTo(x1, y1);
        canvas.lineTo(x2, y2);
    };
    // Each corner gets two 3-pixel strokes, measured from the last pixel (w - 1, h - 1) on the
    // right and bottom edges.
    stroke(0, 0, 3, 0);
    stroke(0, 0, 0, 3);
    stroke(0, h - 1, 3, h - 1);
    stroke(0, h - 1, 0, h - 4);
    stroke(w - 1, 0, w - 4, 0);
    stroke(w - 1, 0, w - 1, 3);
    stroke(w - 1, h - 1, w - 4, h - 1);
    stroke(w - 1, h - 1, w - 1, h - 4);
    // Pixels per 0.1 mm at this zoom: at 96 dpi and zoom 100, 96 / 254 = 0.378.
    const long double scale = Zoom() * (canvas.dpiX() / 254.0L) / 100.0L;
    m_frame->Paint(canvas, {0, 0, w - 1, h - 1}, scale, scale);
}
