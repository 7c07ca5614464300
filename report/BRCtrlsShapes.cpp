// Shapes and pictures of BRCtrls.h.
#include "report/BRCtrls.h"

#include "report/BRDataSets.h"
#include "report/BRPrntr.h"
#include "report/BRUnits.h"

#include "platform/gdi/Canvas.h"

#include <cmath>

using platform::gdi::Canvas;
using platform::gdi::Rect;
namespace gdi = platform::gdi;

// ---- TBRShape

TBRShape::TBRShape()
{
    // Starts with a 65 by 65 box at its current position, in the same pixel units as PixelLeft and
    // PixelTop.
    SetBounds(PixelLeft(), PixelTop(), 65, 65);
}

// Converts the box plus the band offset from 0.1 mm to printer device coordinates with XPos and
// YPos. It then gives the export filter the top-left corner and draws only when the run ended
// normally and a canvas exists; a disabled shape does neither.
void TBRShape::Print(int ofsX, int ofsY)
{
    TBRPrintableReport *report = ParentReport();
    TBRPrinter *printer = BRPrinter();
    if (!report || !printer || !IsEnabled())
        return;
    const TBRPrinter &p = *printer;
    const long double left = Size().Left();
    const long double top = Size().Top();
    const long double width = Size().Width();
    const long double height = Size().Height();
    const int x1 = p.XPos(left + ofsX);
    const int y1 = p.YPos(top + ofsY);
    const int x2 = p.XPos(left + width + ofsX);
    const int y2 = p.YPos(top + height + ofsY);
    // The filter gets the shape before the NormalEnd check, so an export receives it even when
    // nothing is drawn on the canvas.
    if (report->Exporting() && report->ExportFilter())
        report->ExportFilter()->AcceptGraphic(x1, y1, this);
    if (!report->NormalEnd() || !p.Canvas())
        return;
    Canvas &canvas = *p.Canvas();
    canvas.setBrush(m_brush);
    canvas.setPen(m_pen);
    auto line = [&](int ax, int ay, int bx, int by) {
        canvas.moveTo(ax, ay);
        canvas.lineTo(bx, by);
    };
    switch (m_shape) {
    case brsRectangle:
        canvas.rectangle({x1, y1, x2, y2});
        break;
    case brsCircle:
        canvas.ellipse({x1, y1, x2, y2});
        break;
    case brsVertLine: {
        // The middle is taken in 0.1 mm before conversion. For example, left 100, width 50 and
        // ofsX 20 give XPos(145).
        const int x = p.XPos(left + ofsX + width / 2);
        line(x, y1, x, y2);
        break;
    }
    case brsHorLine: {
        const int y = p.YPos(top + ofsY + height / 2);
        line(x1, y, x2, y);
        break;
    }
    case brsTopAndBottom:
        // Only the top and bottom edges are drawn, so the brush has no effect here;
        // brsRightAndLeft below works the same way with the side edges.
        line(x1, y1, x2, y1);
        line(x1, y2, x2, y2);
        break;
    case brsRightAndLeft:
        line(x1, y1, x1, y2);
        line(x2, y1, x2, y2);
        break;
    case brsRoundRect: {
        // The corner size is PixelWidth times RoundFactor, truncated, and is used for both the
        // corner width and height. For example, 65 and 0.2 give 13.
        const int c = static_cast<int>(std::trunc(PixelWidth() * static_cast<double>(m_roundFactor)));
        canvas.roundRect({x1, y1, x2, y2}, c, c);
        break;
    }
    }
}

// Paints in the control's own pixel coordinates, with the origin at the box's top-left, after the
// base paint; the shapes match those drawn in Print.
void TBRShape::Paint(Canvas &canvas)
{
    TBRPrintable::Paint(canvas);
    canvas.setPen(m_pen);
    canvas.setBrush(m_brush);
    const int w = PixelWidth();
    const int h = PixelHeight();
    auto line = [&](int ax, int ay, int bx, int by) {
        canvas.moveTo(ax, ay);
        canvas.lineTo(bx, by);
    };
    switch (m_shape) {
    case brsRectangle:
        canvas.rectangle({0, 0, w, h});
        break;
    case brsCircle:
        canvas.ellipse({0, 0, w, h});
        break;
    case brsVertLine:
        line(w / 2, 0, w / 2, h);
        break;
    case brsHorLine:
        line(0, h / 2, w, h / 2);
        break;
    case brsTopAndBottom:
        line(0, 0, w, 0);
        // The far edge goes at h - 1 (and w - 1 below) so that it lands on the last pixel row or
        // column inside the box.
        line(0, h - 1, w, h - 1);
        break;
    case brsRightAndLeft:
        line(0, 0, 0, h);
        line(w - 1, 0, w - 1, h);
        break;
    case brsRoundRect: {
        // The int cast truncates toward zero. For example, 65 and 0.5 give 32.
        const int c = static_cast<int>(w * static_cast<double>(m_roundFactor));
        canvas.roundRect({0, 0, w, h}, c, c);
        break;
    }
    }
}

// ---- pictures

void BRDrawPicture(Canvas &canvas, const Rect &dest, const gdi::Picture &picture)
{
    // An empty picture draws nothing and leaves the canvas untouched.
    switch (picture.kind()) {
    case gdi::Picture::Kind::Empty:
        break;
    case gdi::Picture::Kind::Bitmap: {
        const QImage &image = picture.image();
        // Only colour bitmaps set the stretch mode; a one-bit image keeps whatever mode the canvas
        // already had, and the mode stays set after the call.
        const bool mono = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
        if (!mono)
            canvas.setStretchMode(gdi::StretchMode::ColorOnColor);
        // SrcCopy replaces the destination pixels with the scaled source instead of combining
        // them.
        canvas.stretchDraw(dest, image, nullptr, gdi::rop::SrcCopy);
        break;
    }
    case gdi::Picture::Kind::Metafile:
        canvas.drawMetafile(dest, picture.metafile());
        break;
    }
}

Rect BRNaturalPictureRect(const TBRPrinter &printer, int left, int top, const gdi::Picture &picture)
{
    // Screen pixels become inches (divide by 96), then 0.1 mm (times 254), then output pixels
    // through the printer factor. For example, a 96-pixel-wide picture is 254 tenths of a
    // millimetre before XFactor and rounding.
    constexpr long double screenPpi = 96.0L;
    return {left, top,
            left + BRRound(picture.width() / screenPpi * 254.0L * printer.XFactor()),
            top + BRRound(picture.height() / screenPpi * 254.0L * printer.YFactor())};
}

bool BRIsBlobField(const TBRDataSet &dataSet, int field)
{
    // An index outside the fields, including the -1 of an unresolved field, gives false, so
    // callers may pass a stored index unchecked.
    if (field < 0 || field >= dataSet.FieldCount() || dataSet.FieldKind(field) != TBRFieldKind::Other)
        return false;
    // Other fields are blobs unless they hold a number (large integers).
    switch (dataSet.FieldValue(field).typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
        return false;
    default:
        return true;
    }
}

gdi::Picture BRPictureFromField(const TBRDataSet &dataSet, int field)
{
    if (!BRIsBlobField(dataSet, field))
        return {};
    const QVariant v = dataSet.FieldValue(field);
    // A null blob returns an empty picture without parsing any bytes.
    if (v.isNull())
        return {};
    return gdi::Picture::fromBytes(v.toByteArray());
}

// ---- TBRImage

TBRImage::TBRImage()
{
    // Starts with a 105 by 105 box at its current position.
    SetBounds(PixelLeft(), PixelTop(), 105, 105);
}

void TBRImage::SetPicture(const gdi::Picture &picture)
{
    m_picture = picture;
    // Always recomputes the size and transparency, even when the same picture is set again;
    // SetAutoSize does too, while Stretch and Center skip an unchanged value.
    pictureChanged();
}

void TBRImage::SetAutoSize(bool value)
{
    m_autoSize = value;
    pictureChanged();
}

void TBRImage::SetStretch(bool value)
{
    if (value == m_stretch)
        return;
    m_stretch = value;
    pictureChanged();
}

void TBRImage::SetCenter(bool value)
{
    if (value == m_center)
        return;
    m_center = value;
    pictureChanged();
}

void TBRImage::pictureChanged()
{
    // Resizing comes first so that the transparency test below compares against the new box; a
    // zero-sized picture leaves the box as it is.
    if (m_autoSize && m_picture.width() > 0 && m_picture.height() > 0)
        SetBounds(PixelLeft(), PixelTop(), m_picture.width(), m_picture.height());
    // The control is opaque only for a bitmap at least as large as the box in both directions. A
    // 200 by 100 bitmap in a 105 by 105 box stays transparent, and metafiles and empty pictures
    // always do.
    SetTransparent(!(m_picture.kind() == gdi::Picture::Kind::Bitmap && m_picture.width() >= PixelWidth()
                     && m_picture.height() >= PixelHeight()));
}

// Unlike the shape, it draws whenever the printer has a canvas, after giving the export filter the
// device box's top-left corner.
void TBRImage::Print(int ofsX, int ofsY)
{
    TBRPrintableReport *report = ParentReport();
    TBRPrinter *printer = BRPrinter();
    if (!report || !printer)
        return;
    const TBRPrinter &p = *printer;
    const Rect r {p.XPos(Size().Left() + ofsX), p.YPos(Size().Top() + ofsY),
                  p.XPos(Size().Left() + Size().Width() + ofsX), p.YPos(Size().Top() + Size().Height() + ofsY)};
    if (report->Exporting() && report->ExportFilter())
        report->ExportFilter()->AcceptGraphic(r.left, r.top, this);
    if (Canvas *canvas = p.Canvas()) {
        if (m_stretch) {
            BRDrawPicture(*canvas, r, m_picture);
        } else {
            // Without Stretch, the picture keeps its natural size from the box's top-left corner,
            // and the clip cuts off whatever overruns the box.
            canvas->selectClipRect(r);
            Rect d = BRNaturalPictureRect(p, r.left, r.top, m_picture);
            if (m_center) {
                // The offset is half the difference between box and picture in device pixels. For
                // example, a 1000-pixel box and a 600-pixel picture give 200; a larger picture
                // gives a negative offset and is cut equally on both sides.
                const int dx = (p.XSize(Size().Width()) - d.width()) / 2;
                const int dy = (p.YSize(Size().Height()) - d.height()) / 2;
                d = {d.left + dx, d.top + dy, d.right + dx, d.bottom + dy};
            }
            BRDrawPicture(*canvas, d, m_picture);
            canvas->removeClip();
        }
    }
    // The base class's Print runs after the picture has been drawn.
    TBRPrintable::Print(ofsX, ofsY);
}

void TBRImage::Paint(Canvas &canvas)
{
    // Only at design time is a dashed outline drawn, so that an empty control can still be seen.
    if (Designing()) {
        canvas.setPen({gdi::PenStyle::Dash, 1, gdi::kBlack});
        canvas.setBrush({gdi::BrushStyle::Clear, gdi::kWhite});
        canvas.rectangle({0, 0, PixelWidth(), PixelHeight()});
    }
    Rect d;
    if (m_stretch)
        d = {0, 0, PixelWidth(), PixelHeight()};
    else if (m_center) {
        const int l = (PixelWidth() - m_picture.width()) / 2;
        const int t = (PixelHeight() - m_picture.height()) / 2;
        d = {l, t, l + m_picture.width(), t + m_picture.height()};
    } else
        d = {0, 0, m_picture.width(), m_picture.height()};
    // The zoom scales the size while keeping the top-left corner. For example, at 200 a
    // 50-pixel-wide rectangle becomes 100 wide.
    if (Zoom() != 100) {
        d.right = d.left + d.width() * Zoom() / 100;
        d.bottom = d.top + d.height() * Zoom() / 100;
    }
    BRDrawPicture(canvas, d, m_picture);
}

// ---- TBRDBImage

TBRDBImage::TBRDBImage()
{
    SetBounds(PixelLeft(), PixelTop(), 105, 105);
}

void TBRDBImage::Prepare()
{
    TBRPrintable::Prepare();
    // The field index is looked up once per run; there is no data set, or the name is not found,
    // it is -1, and every later blob check then fails.
    m_field = m_dataSet ? m_dataSet->FindField(m_dataField) : -1;
}

void TBRDBImage::Unprepare()
{
    m_field = -1;
    TBRPrintable::Unprepare();
}

void TBRDBImage::GetExpandedHeight(long double &height)
{
    // Defaults to the box's pixel height; a blob field replaces it with the height of the current
    // record's picture, which may be smaller or larger.
    height = PixelHeight();
    if (m_dataSet && BRIsBlobField(*m_dataSet, m_field))
        height = BRPictureFromField(*m_dataSet, m_field).height();
}

void TBRDBImage::Print(int ofsX, int ofsY)
{
    TBRPrintableReport *report = ParentReport();
    TBRPrinter *printer = BRPrinter();
    if (!report || !printer)
        return;
    const TBRPrinter &p = *printer;
    const Rect r {p.XPos(Size().Left() + ofsX), p.YPos(Size().Top() + ofsY),
                  p.XPos(Size().Left() + Size().Width() + ofsX), p.YPos(Size().Top() + Size().Height() + ofsY)};
    if (report->Exporting() && report->ExportFilter())
        report->ExportFilter()->AcceptGraphic(r.left, r.top, this);
    Canvas *canvas = p.Canvas();
    // Without a canvas, a data set or a blob field, nothing is drawn, but the export filter has
    // already received the control.
    if (!canvas || !m_dataSet || !BRIsBlobField(*m_dataSet, m_field))
        return;
    // This brush only matters when Stretch is on and the record holds no picture: the box is then
    // filled with Color, and the cleared pen leaves no outline.
    canvas->setBrush({gdi::BrushStyle::Solid, Color()});
    const gdi::Picture picture = BRPictureFromField(*m_dataSet, m_field);
    if (m_stretch) {
        if (picture.isEmpty()) {
            canvas->setPen({gdi::PenStyle::Clear, 0, Color()});
            canvas->fillRect(r);
        } else {
            BRDrawPicture(*canvas, r, picture);
        }
        // The stretched path returns without setting a clip, because the picture fills the box
        // exactly.
        return;
    }
    canvas->selectClipRect(r);
    Rect d = BRNaturalPictureRect(p, r.left, r.top, picture);
    if (m_center) {
        const int dx = (p.XSize(Size().Width()) - d.width()) / 2;
        const int dy = (p.YSize(Size().Height()) - d.height()) / 2;
        d = {d.left + dx, d.top + dy, d.right + dx, d.bottom + dy};
    }
    BRDrawPicture(*canvas, d, picture);
    canvas->removeClip();
}

void TBRDBImage::Paint(Canvas &canvas)
{
    canvas.setBrush({gdi::BrushStyle::Solid, Color()});
    canvas.setFont(Font());
    // Shows the field name as the data set spells it when the field is found, otherwise the
    // control's own Name, in parentheses and centred over the filled box.
    const QString name = (m_dataSet && m_dataSet->FindField(m_dataField) >= 0)
        ? m_dataSet->FieldName(m_dataSet->FindField(m_dataField))
        : Name();
    const QString t = QStringLiteral("(") + name + QStringLiteral(")");
    canvas.fillRect({0, 0, PixelWidth(), PixelHeight()});
    canvas.setTextAlign(gdi::textalign::Left | gdi::textalign::Top);
    canvas.textOut((PixelWidth() - canvas.textWidth(t)) / 2, (PixelHeight() - canvas.textHeight(t)) / 2, t);
    TBRPrintable::Paint(canvas);
}
