/*
 * Prints and draws a report's graphic controls: a horizontal rule, a shape, a fixed picture and a
 * picture read from a data-set field. Each Print turns the control's box in 0.1 mm, shifted by the
 * band's offsets, into output pixels through the run's printer. It hands the control to the export
 * filter where one applies, and draws on the printer's canvas only while the run ends normally,
 * the control is enabled and a canvas exists. Paint draws the same figure in pixel coordinates for
 * the design view. TBRGrDBImage finds its field index in Prepare, which Print then relies on, and
 * clears it in Unprepare.
 */
#include "report/grimgctrl.h"

#include "report/BRDataSets.h"
#include "report/BRPrntr.h"
#include "report/BRUnits.h"

#include "platform/gdi/Canvas.h"

#include <cmath>

using platform::gdi::Canvas;
using platform::gdi::Rect;
namespace gdi = platform::gdi;

namespace {

// The control's box on the page in output pixels.
Rect pageRect(const TBRPrintable &c, const TBRPrinter &p, int ofsX, int ofsY)
{
    // Each edge is converted on its own from its 0.1 mm position, so the right edge is XPos(left +
    // width) rather than the left pixel plus a converted width.
    const TBRPrintableSize &s = c.Size();
    return {p.XPos(s.Left() + ofsX), p.YPos(s.Top() + ofsY), p.XPos(s.Left() + ofsX + s.Width()),
            p.YPos(s.Top() + ofsY + s.Height())};
}

void line(Canvas &canvas, int x1, int y1, int x2, int y2)
{
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
}

// The figures shared by the page and the design view; brsRoundRect draws nothing.
void drawShape(Canvas &canvas, TBRShapeType type, const Rect &r, int midX, int midY, int right, int bottom)
{
    switch (type) {
    case brsRectangle:
        canvas.rectangle(r);
        break;
    case brsCircle:
        canvas.ellipse(r);
        break;
    case brsVertLine:
        line(canvas, midX, r.top, midX, r.bottom);
        break;
    case brsHorLine:
        line(canvas, r.left, midY, r.right, midY);
        break;
    // The far line uses bottom rather than r.bottom: the design view passes h - 1 so the line
    // stays inside the control, while the page passes r.bottom.
    case brsTopAndBottom:
        line(canvas, r.left, r.top, r.right, r.top);
        line(canvas, r.left, bottom, r.right, bottom);
        break;
    case brsRightAndLeft:
        line(canvas, r.left, r.top, r.left, r.bottom);
        // As with brsTopAndBottom, right is w - 1 in the design view and r.right on the page.
        line(canvas, right, r.top, right, r.bottom);
        break;
    case brsRoundRect:
        break;
    }
}

// The destination of a picture that is not stretched: with clipImage its natural size at the
// box's top-left corner (centred in the box with center), otherwise the box itself.
Rect unstretchedRect(const TBRPrintable &c, const TBRPrinter &p, const Rect &box, const gdi::Picture &picture,
                     bool clipImage, bool center)
{
    if (!clipImage)
        return box;
    Rect d = BRNaturalPictureRect(p, box.left, box.top, picture);
    // The offset comes from the control's size in pixels. For example, a control 400 px wide and a
    // natural width of 300 px give dx 50; a larger picture gives a negative offset, so the clip
    // shows its middle.
    if (center) {
        const int dx = (p.XSize(c.Size().Width()) - d.width()) / 2;
        const int dy = (p.YSize(c.Size().Height()) - d.height()) / 2;
        d = {d.left + dx, d.top + dy, d.right + dx, d.bottom + dy};
    }
    return d;
}

TBRExportFilter *exportFilter(const TBRPrintableReport *report)
{
    // Null when there is no report or it is not exporting, so callers test one pointer.
    return report && report->Exporting() ? report->ExportFilter() : nullptr;
}

} // namespace

bool BRIsHtmlFilter(const TBRExportFilter &filter)
{
    // A case-insensitive whole-string match: "htm" matches, "HTML" does not.
    return filter.FileExtension().compare(QStringLiteral("HTM"), Qt::CaseInsensitive) == 0;
}

bool BRIsPdfFilter(const TBRExportFilter &filter)
{
    return filter.FileExtension().compare(QStringLiteral("PDF"), Qt::CaseInsensitive) == 0;
}

// ---- TBRHRule

TBRHRule::TBRHRule()
{
    // Keeps the present position and sets a default size of 100 × 10 pixels.
    SetBounds(PixelLeft(), PixelTop(), 100, 10);
}

void TBRHRule::Print(int ofsX, int ofsY)
{
    const TBRPrintableReport *report = ParentReport();
    const TBRPrinter *p = BRPrinter();
    if (!report || !p)
        return;
    const Rect r = pageRect(*this, *p, ofsX, ofsY);
    // HTML and PDF filters get the rule before the checks below, so they receive it even when the
    // control is disabled or there is no canvas.
    if (TBRExportFilter *filter = exportFilter(report); filter && (BRIsHtmlFilter(*filter) || BRIsPdfFilter(*filter)))
        filter->AcceptGraphic(r.left, r.top, this);
    if (!report->NormalEnd() || !IsEnabled() || !p->Canvas())
        return;
    Canvas &canvas = *p->Canvas();
    canvas.setBrush(m_brush);
    canvas.setPen(m_pen);
    // The line runs through the box's vertical middle, worked out in 0.1 mm first: top 200 with
    // height 10 gives YPos(205 + ofsY).
    const int y = p->YPos(Size().Top() + ofsY + Size().Height() / 2);
    line(canvas, r.left, y, r.right, y);
}

void TBRHRule::Paint(Canvas &canvas)
{
    canvas.setBrush(m_brush);
    canvas.setPen(m_pen);
    line(canvas, 0, PixelHeight() / 2, PixelWidth(), PixelHeight() / 2);
}

// ---- TBRPDFShape

void TBRPDFShape::Print(int ofsX, int ofsY)
{
    const TBRPrintableReport *report = ParentReport();
    const TBRPrinter *p = BRPrinter();
    if (!report || !p)
        return;
    const Rect r = pageRect(*this, *p, ofsX, ofsY);
    // Only a PDF filter receives shapes; other filters get nothing from this control.
    if (TBRExportFilter *filter = exportFilter(report); filter && BRIsPdfFilter(*filter))
        filter->AcceptGraphic(r.left, r.top, this);
    if (!report->NormalEnd() || !IsEnabled() || !p->Canvas())
        return;
    Canvas &canvas = *p->Canvas();
    canvas.setBrush(m_brush);
    canvas.setPen(m_pen);
    // The midpoints are taken in 0.1 mm and then converted, not averaged from the pixel edges.
    const int midX = p->XPos(Size().Left() + ofsX + Size().Width() / 2);
    const int midY = p->YPos(Size().Top() + ofsY + Size().Height() / 2);
    drawShape(canvas, m_shapeType, r, midX, midY, r.right, r.bottom);
}

void TBRPDFShape::Paint(Canvas &canvas)
{
    canvas.setBrush(m_brush);
    canvas.setPen(m_pen);
    const int w = PixelWidth();
    const int h = PixelHeight();
    drawShape(canvas, m_shapeType, {0, 0, w, h}, w / 2, h / 2, w - 1, h - 1);
}

// ---- TBRGrImage

TBRGrImage::TBRGrImage()
{
    SetBounds(PixelLeft(), PixelTop(), 105, 105);
}

void TBRGrImage::SetPicture(const gdi::Picture &picture)
{
    m_picture = picture;
    pictureChanged();
}

void TBRGrImage::SetAutoSize(bool value)
{
    m_autoSize = value;
    pictureChanged();
}

void TBRGrImage::pictureChanged()
{
    if (m_autoSize && m_picture.width() > 0 && m_picture.height() > 0)
        SetBounds(PixelLeft(), PixelTop(), m_picture.width(), m_picture.height());
    // The control is opaque only for a bitmap that covers it fully. This runs after any auto-size
    // SetBounds, so an auto-sized bitmap always makes it opaque.
    SetTransparent(!(m_picture.kind() == gdi::Picture::Kind::Bitmap && m_picture.width() >= PixelWidth()
                     && m_picture.height() >= PixelHeight()));
}

void TBRGrImage::Print(int ofsX, int ofsY)
{
    const TBRPrintableReport *report = ParentReport();
    const TBRPrinter *p = BRPrinter();
    if (!report || !p)
        return;
    const Rect r = pageRect(*this, *p, ofsX, ofsY);
    // The picture is drawn first; the base Print and the export filter follow whether or not
    // anything was drawn.
    if (report->NormalEnd() && IsEnabled() && p->Canvas()) {
        Canvas &canvas = *p->Canvas();
        if (m_stretch) {
            BRDrawPicture(canvas, r, m_picture);
        } else {
            // The saver restores the canvas state, and the clip keeps an unstretched picture
            // inside the box.
            gdi::CanvasSaver saver(canvas);
            canvas.selectClipRect(r);
            BRDrawPicture(canvas, unstretchedRect(*this, *p, r, m_picture, m_clipImage, m_center), m_picture);
            canvas.removeClip();
        }
    }
    TBRPrintable::Print(ofsX, ofsY);
    if (TBRExportFilter *filter = exportFilter(report))
        filter->AcceptGraphic(r.left, r.top, this);
}

void TBRGrImage::Paint(Canvas &canvas)
{
    const Rect client {0, 0, PixelWidth(), PixelHeight()};
    // A stretched or unclipped picture fills the control. Otherwise it keeps its natural pixel
    // size, centred with m_center: a client 105 px wide and a picture 45 px wide give l = 30.
    if (m_stretch || !m_clipImage) {
        BRDrawPicture(canvas, client, m_picture);
        return;
    }
    Rect d {0, 0, m_picture.width(), m_picture.height()};
    if (m_center) {
        const int l = (client.width() - d.width()) / 2;
        const int t = (client.height() - d.height()) / 2;
        d = {l, t, l + m_picture.width(), t + m_picture.height()};
    }
    BRDrawPicture(canvas, d, m_picture);
}

// ---- TBRGrDBImage

void TBRGrDBImage::Prepare()
{
    TBRPrintable::Prepare();
    // -1 stands for no field, when there is no data set or the name is not found.
    m_field = m_dataSet ? m_dataSet->FindField(m_dataField) : -1;
}

void TBRGrDBImage::Unprepare()
{
    m_field = -1;
    TBRPrintable::Unprepare();
}

Rect TBRGrDBImage::FittedRect(const TBRPrinter &p, int ofsX, int ofsY, int pictureWidth, int pictureHeight) const
{
    Rect r = pageRect(*this, p, ofsX, ofsY);
    const long double left = Size().Left() + ofsX;
    const long double top = Size().Top() + ofsY;
    const long double width = Size().Width();
    const long double height = Size().Height();
    // With any size zero or negative, the unfitted box is returned, which also avoids dividing by
    // zero below.
    if (pictureWidth <= 0 || pictureHeight <= 0 || width <= 0 || height <= 0)
        return r;
    const long double pw = pictureWidth;
    const long double ph = pictureHeight;
    const long double ratio = pw / ph;
    // Box 400 × 200 with picture 100 × 100: 0.25 < 0.5, so widthBound is true.
    const bool widthBound = pw / width < ph / height;
    bool keepWidth = false;
    bool keepHeight = false;
    switch (m_fitMode) {
    case fmKeepWidth:
        keepWidth = true;
        break;
    case fmKeepHeight:
        keepHeight = true;
        break;
    case fmInsideProp:
        // The picture keeps its proportions inside the box and is centred along the side
        // it does not fill; the fitted length is converted from 0.1 mm to output pixels.
        if (widthBound) {
            // For the example, the fitted width is 100 / (100 / 200) = 200 in 0.1 mm, converted to
            // pixels. Half the leftover width then shifts both edges, which centres the picture
            // across the box.
            const int newRight = p.XPos(left) + p.XSize(pw / (ph / height));
            const int shift = (r.right - newRight) / 2;
            r.right = newRight + shift;
            r.left += shift;
        } else {
            const int newBottom = p.YPos(top) + p.YSize(ph / (pw / width));
            const int shift = (r.bottom - newBottom) / 2;
            r.bottom = newBottom + shift;
            r.top += shift;
        }
        break;
    case fmProportional:
        // The same test as fmInsideProp picks which side to keep; the other side then follows from
        // the picture's ratio.
        if (widthBound)
            keepWidth = true;
        else
            keepHeight = true;
        break;
    }
    if (keepWidth) {
        // The height becomes width / ratio: width 400 and a 100 × 50 picture (ratio 2) give a
        // bottom 200 below the top.
        r.bottom = p.YPos(top + width / ratio);
        if (m_center) {
            // With m_center, the rect moves up by half the difference between the picture height
            // and the box height, rounded.
            const int up = BRRound((ph - height) / 2);
            r.top -= up;
            r.bottom -= up;
        }
    }
    if (keepHeight) {
        r.right = p.XPos(left + height * ratio);
        if (m_center) {
            const int back = BRRound((pw - width) / 2);
            r.left -= back;
            r.right -= back;
        }
    }
    return r;
}

void TBRGrDBImage::Print(int ofsX, int ofsY)
{
    const TBRPrintableReport *report = ParentReport();
    const TBRPrinter *p = BRPrinter();
    if (!report || !p)
        return;
    const Rect box = pageRect(*this, *p, ofsX, ofsY);
    // Every export filter gets this control before the checks, even when nothing is drawn.
    if (TBRExportFilter *filter = exportFilter(report))
        filter->AcceptGraphic(box.left, box.top, this);
    if (!report->NormalEnd() || !IsEnabled() || !p->Canvas() || !m_dataSet || !BRIsBlobField(*m_dataSet, m_field))
        return;
    Canvas &canvas = *p->Canvas();
    const gdi::Picture picture = BRPictureFromField(*m_dataSet, m_field);
    if (m_stretch) {
        // An empty picture leaves a box filled with the control's colour under a clear pen.
        if (picture.isEmpty()) {
            canvas.setPen({gdi::PenStyle::Clear, 0, Color()});
            canvas.setBrush({gdi::BrushStyle::Solid, Color()});
            canvas.fillRect(box);
        } else {
            BRDrawPicture(canvas, box, picture);
        }
        return;
    }
    // Unstretched pictures are clipped to the fitted rect and then placed inside it, naturally
    // sized or filling it.
    const Rect r = FittedRect(*p, ofsX, ofsY, picture.width(), picture.height());
    gdi::CanvasSaver saver(canvas);
    canvas.selectClipRect(r);
    BRDrawPicture(canvas, unstretchedRect(*this, *p, r, picture, m_clipImage, m_center), picture);
    canvas.removeClip();
}

void TBRGrDBImage::Paint(Canvas &canvas)
{
    canvas.setBrush({gdi::BrushStyle::Solid, Color()});
    canvas.setPen({gdi::PenStyle::Clear, 0, Color()});
    canvas.fillRect({0, 0, PixelWidth(), PixelHeight()});
    // The field is looked up on each paint instead of using m_field, which is set only by Prepare.
    // The label reads "(field name)", or "(control name)" when there is no field, centred.
    const int index = m_dataSet ? m_dataSet->FindField(m_dataField) : -1;
    const QString t = QStringLiteral("(") + (index >= 0 ? m_dataSet->FieldName(index) : Name()) + QStringLiteral(")");
    canvas.setFont(Font());
    canvas.setBkMode(gdi::BkMode::Transparent);
    canvas.setTextAlign(gdi::textalign::Left | gdi::textalign::Top);
    canvas.textOut((PixelWidth() - canvas.textWidth(t)) / 2, (PixelHeight() - canvas.textHeight(t)) / 2, t);
}
