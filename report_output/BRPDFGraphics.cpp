// The PDF document filter's AcceptGraphic: shapes, rules and pictures of the printable
// controls become shape and image items.
#include "report_output/BRPDFFilt.h"

#include "platform/gdi/PainterCanvas.h"
#include "platform/text/Rounding.h"
#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/grimgctrl.h"

#include <QPainter>

namespace {

TPDFShapeKind shapeKind(TBRShapeType type)
{
    switch (type) {
    case brsCircle: return skEllipse;
    case brsVertLine: return skVertLine;
    case brsHorLine: return skHorLine;
    case brsTopAndBottom: return skTopAndBottom;
    case brsRightAndLeft: return skRightAndLeft;
    // A rounded rectangle is drawn as its rectangle (corners are not rounded here).
    case brsRoundRect:
    case brsRectangle: break;
    }
    return skRectangle;
}

// A white bitmap of the given size with the picture drawn on it: over the whole bitmap
// when stretched, else unscaled at the top-left corner.
QImage drawPicture(const platform::gdi::Picture &picture, int width, int height, bool stretch)
{
    QImage bitmap(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    if (bitmap.isNull())
        return bitmap;
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    platform::gdi::PainterCanvas canvas(painter, 96, 96);
    const platform::gdi::Rect dest = stretch ? platform::gdi::Rect{0, 0, width, height}
                                             : platform::gdi::Rect{0, 0, picture.width(), picture.height()};
    picture.draw(canvas, dest);
    return bitmap;
}

// The picture's size fitted inside the box keeping its aspect ratio, and the shift that
// centres it there.
struct Fitted {
    int width;
    int height;
    int shiftX = 0;
    int shiftY = 0;
};
Fitted fitInside(int pictureWidth, int pictureHeight, int boxWidth, int boxHeight)
{
    Fitted f{boxWidth, boxHeight};
    if (pictureWidth <= 0 || pictureHeight <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return f;
    const double rx = double(pictureWidth) / boxWidth;
    const double ry = double(pictureHeight) / boxHeight;
    if (rx < ry) {
        f.width = int(platform::text::roundEven(pictureWidth / ry));
        f.shiftX = (boxWidth - f.width) / 2;
    } else {
        f.height = int(platform::text::roundEven(pictureHeight / rx));
        f.shiftY = (boxHeight - f.height) / 2;
    }
    return f;
}

} // namespace

void TBRPDFDocumentFilter::AcceptGraphic(long double x, long double y, TBRPrintable *control)
{
    if (!control)
        return;
    x += xOffsetPixels();
    y += yOffsetPixels();
    const int boxWidth = control->PixelWidth();
    const int boxHeight = control->PixelHeight();
    // A shape: a rectangle filled unless the brush is clear, then its outline unless the pen
    // is clear; another shape drawn once when either is set; nothing when both are clear.
    auto shapeItems = [&](TBRShapeType type, const platform::gdi::Pen &pen, const platform::gdi::Brush &brush) {
        const bool clearBrush = brush.style == platform::gdi::BrushStyle::Clear;
        const bool clearPen = pen.style == platform::gdi::PenStyle::Clear;
        if (clearBrush && clearPen)
            return;
        const TPDFShapeKind kind = shapeKind(type);
        if (kind != skRectangle) {
            AddShapeItem(x, y, boxWidth, boxHeight, kind, pen, brush, false);
            return;
        }
        if (!clearBrush)
            AddShapeItem(x, y, boxWidth, boxHeight, kind, pen, brush, true);
        if (!clearPen)
            AddShapeItem(x, y, boxWidth, boxHeight, kind, pen, brush, false);
    };
    if (auto *shape = dynamic_cast<TBRShape *>(control)) {
        shapeItems(shape->Shape(), shape->Pen(), shape->Brush());
        return;
    }
    if (auto *pdfShape = dynamic_cast<TBRPDFShape *>(control)) {
        // As on paper, this control draws no rounded rectangle.
        if (pdfShape->ShapeType() == brsRoundRect)
            return;
        shapeItems(pdfShape->ShapeType(), pdfShape->Pen(), pdfShape->Brush());
        return;
    }
    if (auto *rule = dynamic_cast<TBRHRule *>(control)) {
        AddShapeItem(x, y, boxWidth, boxHeight, skHorLine, rule->Pen(), rule->Brush(), false);
        return;
    }
    if (auto *grImage = dynamic_cast<TBRGrImage *>(control)) {
        const QImage bitmap = drawPicture(grImage->Picture(), boxWidth, boxHeight, !grImage->ClipImage());
        AddImage(x, y, bitmap, boxWidth, boxHeight);
        return;
    }
    if (auto *grDbImage = dynamic_cast<TBRGrDBImage *>(control)) {
        if (!grDbImage->DataSet() || grDbImage->Field() < 0)
            return;
        const platform::gdi::Picture picture = BRPictureFromField(*grDbImage->DataSet(), grDbImage->Field());
        if (picture.isEmpty() || picture.width() < 1 || picture.height() < 1)
            return;
        const int pw = picture.width(), ph = picture.height();
        if (grDbImage->ClipImage()) {
            AddImage(x, y, drawPicture(picture, boxWidth, boxHeight, false), boxWidth, boxHeight);
            return;
        }
        const QImage bitmap = drawPicture(picture, pw, ph, false);
        int drawnWidth = boxWidth, drawnHeight = boxHeight;
        long double left = x, top = y;
        if (!grDbImage->Stretch()) {
            const double r = double(pw) / ph;
            switch (grDbImage->FitMode()) {
            case fmProportional:
                if (boxWidth > 0 && boxHeight > 0 && double(pw) / boxWidth < double(ph) / boxHeight)
                    drawnHeight = int(boxWidth / r);
                else
                    drawnWidth = int(boxHeight * r);
                break;
            case fmKeepWidth:
                drawnHeight = int(boxWidth / r);
                break;
            case fmKeepHeight:
                drawnWidth = int(boxHeight * r);
                break;
            case fmInsideProp: {
                const Fitted fit = fitInside(pw, ph, boxWidth, boxHeight);
                drawnWidth = fit.width;
                drawnHeight = fit.height;
                left += fit.shiftX;
                top += fit.shiftY;
                break;
            }
            }
        }
        AddImage(left, top, bitmap, drawnWidth, drawnHeight);
        return;
    }
    if (auto *image = dynamic_cast<TBRImage *>(control)) {
        const QImage bitmap = drawPicture(image->Picture(), boxWidth, boxHeight, image->Stretch());
        AddImage(x, y, bitmap, boxWidth, boxHeight);
        return;
    }
    if (auto *dbImage = dynamic_cast<TBRDBImage *>(control)) {
        if (!dbImage->DataSet() || dbImage->Field() < 0)
            return;
        const platform::gdi::Picture picture = BRPictureFromField(*dbImage->DataSet(), dbImage->Field());
        if (picture.isEmpty())
            return;
        // The picture at its own size, shown over the box or fitted inside it.
        const QImage bitmap = drawPicture(picture, picture.width(), picture.height(), false);
        if (dbImage->Stretch()) {
            AddImage(x, y, bitmap, boxWidth, boxHeight);
            return;
        }
        const Fitted fit = fitInside(picture.width(), picture.height(), boxWidth, boxHeight);
        AddImage(x + fit.shiftX, y + fit.shiftY, bitmap, fit.width, fit.height);
        return;
    }
}
