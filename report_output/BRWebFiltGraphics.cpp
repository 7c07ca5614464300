// The HTML filter's graphics: rules and lines as "hr" elements and coloured blocks,
// outlined rectangles as four edges, pictures as JPEG files referenced by "img" elements.
#include "report_output/BRWebFilt.h"

#include "report_output/BRWebFilt_p.h"

#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BRError.h"
#include "report/grimgctrl.h"

#include "platform/gdi/PainterCanvas.h"
#include "platform/gdi/Picture.h"
#include "platform/text/Rounding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>

using platform::gdi::ColorRef;
using platform::gdi::Picture;

namespace
{

const char kCrLf[] = "\r\n";

QString num(long long value)
{
    return QString::number(value);
}

// A bitmap of w x h pixels with the picture stretched over it (white where it draws nothing).
QImage stretchedBitmap(const Picture &picture, int w, int h)
{
    QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!picture.isEmpty() && w > 0 && h > 0) {
        QPainter painter(&image);
        platform::gdi::PainterCanvas canvas(painter, 96, 96);
        picture.draw(canvas, platform::gdi::Rect { 0, 0, w, h });
    }
    return image;
}

// A control's name as a file name: no folder separators reach the path.
QString pictureBaseName(const QString &name)
{
    QString base = name;
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    base.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return base;
}

// Output size of a data-bound picture that is not stretched.
enum class Fit { Proportional, KeepWidth, KeepHeight, InsideProp };

void fitPicture(const Picture &picture, Fit fit, int &w, int &h)
{
    const int pw = picture.width();
    const int ph = picture.height();
    if (pw <= 0 || ph <= 0)
        return; // no picture to keep the proportions of
    const double aspect = pw * 1.0 / ph;
    switch (fit) {
    case Fit::Proportional:
        if (w > 0 && h > 0 && pw * 1.0 / w >= ph * 1.0 / h)
            w = static_cast<int>(std::trunc(h * aspect));
        else
            h = static_cast<int>(std::trunc(w / aspect));
        break;
    case Fit::KeepWidth:
        h = static_cast<int>(std::trunc(w / aspect));
        break;
    case Fit::KeepHeight:
        w = static_cast<int>(std::trunc(h * aspect));
        break;
    case Fit::InsideProp:
        break;
    }
}

Fit fitOf(TFitMode mode)
{
    switch (mode) {
    case fmKeepWidth:
        return Fit::KeepWidth;
    case fmKeepHeight:
        return Fit::KeepHeight;
    case fmInsideProp:
        return Fit::InsideProp;
    case fmProportional:
        break;
    }
    return Fit::Proportional;
}

} // namespace

void TBRGHTMLDocumentFilter::writeRule(int left, int top, int penWidth, int length, ColorRef color)
{
    const QString element = QLatin1String("<DIV style=\"position:absolute;left:") + num(left)
        + QLatin1String("px;top:") + num(top) + QStringLiteral("px;height:%1px;\"><hr width=\"").arg(penWidth)
        + num(length) + QLatin1String("\" size=\"") + num(penWidth) + QLatin1String("\" color=\"")
        + BRHTMLColorText(color) + QLatin1String("\"></div>");
    Write(brhtml::Bytes(element) + kCrLf);
}

void TBRGHTMLDocumentFilter::writeBox(int left, int top, int height, int width, ColorRef color)
{
    const QString element = QLatin1String("<DIV style=\"position:absolute;left:") + num(left)
        + QLatin1String("px;top:") + num(top) + QStringLiteral("px;height:%1px;width:").arg(height)
        + num(width) + QLatin1String("px; background-color: ") + BRHTMLColorText(color)
        + QLatin1String("\"></div>");
    Write(brhtml::Bytes(element) + kCrLf);
}

QString TBRGHTMLDocumentFilter::pictureFolder() const
{
    if (FileName().isEmpty())
        return QDir::currentPath();
    return QFileInfo(FileName()).absolutePath();
}

QString TBRGHTMLDocumentFilter::pictureFileName(const QString &controlName, int number)
{
    // After the export, so that two exports into one folder, or a file that happens to carry
    // a control's name, are never overwritten: "rapor_Logo.jpg", "rapor_Foto3.jpg".
    QString base = QFileInfo(FileName()).fileName();
    const qsizetype dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    QString name = pictureBaseName(controlName.trimmed());
    if (name.isEmpty()) {
        // Unnamed controls are told apart by the counter; they never give a hidden ".jpg".
        if (number == 0)
            number = ++m_pictureCounter;
        name = QStringLiteral("resim");
    }
    QString file = base.isEmpty() ? name : base + QLatin1Char('_') + name;
    if (number > 0)
        file += num(number);
    file += QLatin1String(".jpg");

    const QString dir = BRHTMLSettings().PictureDir;
    if (dir.trimmed().isEmpty())
        return file;
    return dir.endsWith(QLatin1Char('/')) ? dir + file : dir + QLatin1Char('/') + file;
}

void TBRGHTMLDocumentFilter::writePicture(
    int left, int top, int width, int height, const QString &file, const QImage &image)
{
    // The file as the page names it; a relative name lies beside the document. A null image
    // stands for a file this export has written already.
    const QString path = QDir(pictureFolder()).filePath(file);
    if (!image.isNull()) {
        QString error;
        const QByteArray jpeg = platform::gdi::encodeJpeg(image, 90, &error);
        if (jpeg.isEmpty())
            throw EBRError(platform::sys::OutputFiles::cannotCreate(path, error));
        WriteSideFile(path, jpeg);
    }

    m_largestTop = std::max(m_largestTop, top + height);
    const QString element = QLatin1String("<DIV style=\"position:absolute;left:") + num(left)
        + QLatin1String("px;top:") + num(top) + QLatin1String("px;\">") + QLatin1String("<img src=\"")
        + brhtml::EscapeAttribute(brhtml::UrlPath(file)) + QLatin1String("\" width=") + num(width)
        + QLatin1String(" height=") + num(height) + QLatin1String("></div>");
    Write(brhtml::Bytes(element) + kCrLf);
}

void TBRGHTMLDocumentFilter::AcceptGraphic(long double x, long double y, TBRPrintable *control)
{
    if (!control)
        return;
    const int left = static_cast<int>(std::trunc(x));
    int top = static_cast<int>(platform::text::roundEven(y)) + m_pageOffset;
    int w = control->PixelWidth();
    int h = control->PixelHeight();
    const int right = left + w;
    const int bottom = top + h;
    m_lowestEdge = std::max(m_lowestEdge, bottom);

    auto shape = [&](TBRShapeType type, const platform::gdi::Pen &pen, const platform::gdi::Brush &brush,
                     int vertAdjust) {
        switch (type) {
        case brsHorLine:
            writeRule(left, top, pen.width, w, pen.color);
            break;
        case brsVertLine:
            writeBox((left + right) / 2, top, h, pen.width, pen.color);
            break;
        case brsRectangle:
            if (brush.style == platform::gdi::BrushStyle::Solid) {
                writeBox(left, top, h, w, brush.color);
                return;
            }
            writeBox(left, top, h, pen.width, pen.color);
            writeBox(right - pen.width, top, h, pen.width, pen.color);
            top = top - 8 - vertAdjust;
            writeRule(left, top, pen.width, w, pen.color);
            writeRule(left, bottom - 8, pen.width, w, pen.color);
            break;
        default:
            return;
        }
        m_largestTop = std::max(m_largestTop, top);
    };

    // A picture kept in the layout: a bitmap goes at its own size, anything else is
    // stretched over the control's area. The same control on every page is one file.
    auto layoutPicture = [&](const Picture &picture) {
        const QString file = pictureFileName(control->Name(), 0);
        QImage image;
        if (!m_layoutPictures.contains(file)) {
            m_layoutPictures.insert(file);
            image = picture.kind() == Picture::Kind::Bitmap ? picture.image() : stretchedBitmap(picture, w, h);
        }
        writePicture(left, top, w, h, file, image);
    };

    // A picture of the current record, numbered across the whole export.
    auto recordPicture = [&](TBRDataSet *dataSet, int field, bool stretch, Fit fit) {
        Picture picture;
        if (dataSet && field >= 0)
            picture = BRPictureFromField(*dataSet, field);
        if (!stretch)
            fitPicture(picture, fit, w, h);
        ++m_pictureCounter;
        const QString file = pictureFileName(control->Name(), m_pictureCounter);
        // A bitmap goes at its own size (the page scales it); anything else is drawn over
        // the output size.
        const QImage image
            = picture.kind() == Picture::Kind::Bitmap ? picture.image() : stretchedBitmap(picture, w, h);
        writePicture(left, top, w, h, file, image);
    };

    if (auto *rule = dynamic_cast<TBRHRule *>(control)) {
        writeRule(left, top, rule->Pen().width, w, rule->Pen().color);
        m_largestTop = std::max(m_largestTop, top);
    } else if (auto *s = dynamic_cast<TBRShape *>(control)) {
        shape(s->Shape(), s->Pen(), s->Brush(), s->VertAdjust());
    } else if (auto *p = dynamic_cast<TBRPDFShape *>(control)) {
        shape(p->ShapeType(), p->Pen(), p->Brush(), p->VertAdjust());
    } else if (auto *image = dynamic_cast<TBRImage *>(control)) {
        layoutPicture(image->Picture());
    } else if (auto *grImage = dynamic_cast<TBRGrImage *>(control)) {
        layoutPicture(grImage->Picture());
    } else if (auto *dbImage = dynamic_cast<TBRDBImage *>(control)) {
        recordPicture(dbImage->DataSet(), dbImage->Field(), dbImage->Stretch(), Fit::Proportional);
    } else if (auto *grDbImage = dynamic_cast<TBRGrDBImage *>(control)) {
        recordPicture(
            grDbImage->DataSet(), grDbImage->Field(), grDbImage->Stretch(), fitOf(grDbImage->FitMode()));
    }
}
