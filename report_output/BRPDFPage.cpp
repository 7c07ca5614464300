#include "report_output/BRPDFPage.h"

#include <QString>

#include <array>
#include <charconv>
#include <cmath>
#include <iterator>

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

void appendNumber(QByteArray &out, long long n)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, end - digits);
}

// A number with at most two decimals, as PDF content takes it whatever the locale.
void appendDecimal(QByteArray &out, long double value)
{
    long long hundredths = std::llround(double(value) * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    appendNumber(out, hundredths / 100);
    const int rest = int(hundredths % 100);
    if (rest == 0)
        return;
    out += '.';
    out += char('0' + rest / 10);
    if (rest % 10)
        out += char('0' + rest % 10);
}

void appendEscaped(QByteArray &out, const QByteArray &text)
{
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
}

// "r g b" with each part /255 as "%4.2f": four characters for every byte value.
void appendColor(QByteArray &out, const TPDFRGB &color)
{
    static const std::array<QByteArray, 256> parts = [] {
        std::array<QByteArray, 256> texts;
        for (int b = 0; b < 256; ++b)
            texts[size_t(b)] = QString::asprintf("%4.2f", b / 255.0).toLatin1();
        return texts;
    }();
    out += parts[color.Red];
    out += ' ';
    out += parts[color.Green];
    out += ' ';
    out += parts[color.Blue];
}

} // namespace

QByteArray BRPDFEscapeText(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

QByteArray BRPDFColor(const TPDFRGB &color)
{
    QByteArray out;
    appendColor(out, color);
    return out;
}

void BRPDFRenderText(const TPDFItemRec &item, const QByteArray &textBytes, int fontIndex,
                     const TBRPDFPageGeometry &page, TBRPDFLines &textLines)
{
    // The lines as "%4.2f %4.2f %4.2f rg", "/F%-2.2d %.2f Tf", "%.2f Tc" and
    // " 1 0 0 1 %.2f %.2f Tm (...) Tj", written without a format string: this is the most
    // frequent item. Size, spacing and place to the hundredth of a point: the text stands
    // where the page has it.
    QByteArray &out = textLines.Content;
    appendColor(out, item.BrushColor);
    out += " rg\r\n/F";
    if (fontIndex < 10)
        out += '0';
    appendNumber(out, fontIndex);
    out += ' ';
    appendDecimal(out, item.FontSize);
    out += " Tf\r\n";
    appendDecimal(out, item.CharSpacing);
    out += " Tc\r\n 1 0 0 1 ";
    appendDecimal(out, item.X);
    out += ' ';
    appendDecimal(out, page.PdfY(item.Y));
    out += " Tm (";
    appendEscaped(out, textBytes);
    out += ") Tj\r\n";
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
