#include "report_output/BRPDFPage.h"

#include <QString>

#include <cmath>

namespace {

int trunc(long double v)
{
    return int(v);
}

QByteArray fmt(const char *format, double value)
{
    return QString::asprintf(format, value).toLatin1();
}

QByteArray lineTo(long double x0, long double y0, long double x1, long double y1)
{
    return QString::asprintf("%d %d m %d %d l s", trunc(x0), trunc(y0), trunc(x1), trunc(y1)).toLatin1();
}

} // namespace

QByteArray BRPDFEscapeText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
    return out;
}

QByteArray BRPDFColor(const TPDFRGB &color)
{
    return QString::asprintf("%4.2f %4.2f %4.2f", color.Red / 255.0, color.Green / 255.0, color.Blue / 255.0)
        .toLatin1();
}

void BRPDFRenderText(const TPDFItemRec &item, const QByteArray &textBytes, int fontIndex,
                     const TBRPDFPageGeometry &page, TBRPDFLines &textLines)
{
    textLines.Add(BRPDFColor(item.BrushColor) + " rg");
    textLines.Add(QString::asprintf("/F%-2.2d %d Tf", fontIndex, item.FontSize).toLatin1());
    // Rounded, not truncated: the text stands within half a point of its place.
    textLines.Add(QString::asprintf(" 1 0 0 1 %ld %ld Tm (", std::lround(double(item.X)),
                                    std::lround(double(page.PdfY(item.Y))))
                      .toLatin1()
                  + BRPDFEscapeText(textBytes) + ") Tj");
}

void BRPDFRenderShape(const TPDFItemRec &item, const TBRPDFPageGeometry &page, TBRPDFLines &graphics)
{
    const long double w = item.Width;
    const long double h = item.Height;
    const long double x = item.X;
    const long double y = page.PdfY(item.Y);
    const QByteArray pen = BRPDFColor(item.PenColor) + " RG";
    const QByteArray thin = fmt("%2.0f w", double(item.PenWidth));
    switch (item.ShapeKind) {
    case skRectangle: {
        graphics.Add(fmt("%.2f w", double(item.PenWidth)));
        const QByteArray rect =
            QString::asprintf("%d %d %d %d re ", trunc(x), trunc(y - h), trunc(w), trunc(h)).toLatin1();
        if (item.Filled) {
            graphics.Add(BRPDFColor(item.BrushColor) + " rg");
            graphics.Add(rect + 'f');
        } else {
            graphics.Add(pen);
            graphics.Add(rect + 's');
        }
        break;
    }
    case skEllipse: {
        graphics.Add(thin);
        graphics.Add(pen);
        const long double x0 = x, x1 = x + w, yt = y, yb = y - h;
        const long double rx = w / 2, ry = h / 2, cx = x + rx, cy = y - ry;
        const long double k = 0.55229L, kx = rx * k, ky = ry * k;
        graphics.Add(fmt("%6.1f ", double(cx)) + fmt("%6.1f", double(yt)) + " m");
        const long double curves[4][6] = {
            {cx + kx, yt, x1, cy + ky, x1, cy},
            {x1, cy - ky, cx + kx, yb, cx, yb},
            {cx - kx, yb, x0, cy - ky, x0, cy},
            {x0, cy + ky, cx - kx, yt, cx, yt},
        };
        for (const auto &curve : curves) {
            QByteArray line;
            for (long double v : curve)
                line += fmt(" %6.1f", double(v)) + ' ';
            graphics.Add(line.trimmed() + " c");
        }
        graphics.Add(QByteArrayLiteral(" s"));
        break;
    }
    case skHorLine:
        graphics.Add(thin);
        graphics.Add(pen);
        graphics.Add(lineTo(x, y - h / 2, x + w, y - h / 2));
        break;
    case skVertLine:
        graphics.Add(thin);
        graphics.Add(pen);
        graphics.Add(lineTo(x + w / 2, y - h, x + w / 2, y));
        break;
    case skDiagonal:
        graphics.Add(fmt("%.2f w", double(item.PenWidth)));
        graphics.Add(pen);
        graphics.Add(lineTo(x, y, x + w, y - h));
        break;
    case skTopAndBottom:
        graphics.Add(thin);
        graphics.Add(pen);
        graphics.Add(lineTo(x, y, x + w, y));
        graphics.Add(lineTo(x, y - h, x + w, y - h));
        break;
    case skRightAndLeft:
        graphics.Add(thin);
        graphics.Add(pen);
        graphics.Add(lineTo(x, y - h, x, y));
        graphics.Add(lineTo(x + w, y - h, x + w, y));
        break;
    }
}

void BRPDFRenderImage(const TPDFItemRec &item, const TBRPDFPageGeometry &page, TBRPDFLines &graphics)
{
    graphics.Add(QString::asprintf("q %d 0 0 %d %d %d cm", trunc(item.Width * item.ScaleX),
                                   trunc(item.Height * item.ScaleY), trunc(item.X), trunc(page.PdfY(item.Y)))
                     .toLatin1());
    graphics.Add(QByteArrayLiteral("BI"));
    graphics.Add("/Width " + QByteArray::number(item.ImageWidth));
    graphics.Add("/Height " + QByteArray::number(item.ImageHeight));
    graphics.Add(QByteArrayLiteral("/BitsPerComponent 8"));
    graphics.Add(QByteArrayLiteral("/ColorSpace /DeviceRGB"));
    graphics.Add("/Filter [" + item.ImageFilters + "]");
    graphics.Add(QByteArrayLiteral("ID"));
    graphics.Add(item.ImageData);
    graphics.Add(QByteArrayLiteral("EI"));
    graphics.Add(QByteArrayLiteral("Q"));
}
