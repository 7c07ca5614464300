/*
 * Turns page items into the text of a PDF content stream: text items become colour, font, spacing
 * and Tm/Tj lines, shapes become filled or stroked paths, and images become inline BI/ID/EI blocks
 * wrapped in q/cm/Q. Each number goes through hundredths(), which rounds it to a whole count of
 * hundredths, and then appendHundredths(), which prints that count. setColor, setLineWidth and the
 * font and spacing checks compare against the state kept in TBRPDFLines and write a line only when
 * the value differs. The lines of one TBRPDFLines must therefore be written in the order the
 * content is read.
 */
#include "report_output/BRPDFPage.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace {

// Used only by the ellipse, whose numbers have one decimal and are padded to the format's width,
// unlike the hundredths written everywhere else.
QByteArray fmt(const char *format, double value)
{
    return QString::asprintf(format, value).toLatin1();
}

// std::to_chars writes plain decimal digits with no terminator or locale; 24 chars hold any long
// long (at most 20 with the sign), so the returned ptr always marks the end.
void appendNumber(QByteArray &out, long long n)
{
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, end - digits);
}

// The value is narrowed to double and rounded half away from zero: 0.125 gives 12.5, which becomes
// 13; -0.125 becomes -13.
long long hundredths(long double value)
{
    return std::llround(double(value) * 100);
}

// A number of hundredths as PDF content takes it: "12", "12.5", "-0.05".
void appendHundredths(QByteArray &out, long long value)
{
    // The sign goes first and only the magnitude is split, so -5 prints as "-0.05" and not as
    // "0.-5".
    if (value < 0) {
        out += '-';
        value = -value;
    }
    appendNumber(out, value / 100);
    // Worked: 1250 gives "12", then rest 50 gives ".5" with the zero dropped; 1205 gives "12.05";
    // 1200 stops at "12".
    const int rest = int(value % 100);
    if (rest == 0)
        return;
    out += '.';
    out += char('0' + rest / 10);
    if (rest % 10)
        out += char('0' + rest % 10);
}

// A number to the hundredth, without the zeros that add nothing.
void appendDecimal(QByteArray &out, long double value)
{
    appendHundredths(out, hundredths(value));
}

// Numbers separated by blanks.
void appendDecimals(QByteArray &out, std::initializer_list<long double> values)
{
    // A blank goes between values, never before the first or after the last.
    bool first = true;
    for (long double v : values) {
        if (!first)
            out += ' ';
        first = false;
        appendDecimal(out, v);
    }
}

// Only the backslash and both parentheses get a backslash; CR, LF and bytes above 127 are copied
// raw into the literal string.
void appendEscaped(QByteArray &out, const QByteArray &text)
{
    for (char c : text) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
}

// "r g b" with each part /255 to the hundredth: "1 0 0.8".
void appendColor(QByteArray &out, const TPDFRGB &color)
{
    // Built once, on the first call: b*100/255 rounded, so 255 gives "1", 204 gives "0.8" and 128
    // (50.196) gives "0.5". Each channel is used as an index, so it must lie in 0..255.
    static const std::array<QByteArray, 256> parts = [] {
        std::array<QByteArray, 256> texts;
        for (int b = 0; b < 256; ++b)
            appendHundredths(texts[size_t(b)], std::lround(b * 100 / 255.0));
        return texts;
    }();
    out += parts[color.Red];
    out += ' ';
    out += parts[color.Green];
    out += ' ';
    out += parts[color.Blue];
}

// The colour line (" rg" for filling, " RG" for stroking) unless the lines have it already.
void setColor(TBRPDFLines &lines, std::optional<TPDFRGB> &state, const TPDFRGB &color, const char *op)
{
    // An empty optional never equals a colour, so the first call on fresh lines always writes the
    // line.
    if (state == color)
        return;
    state = color;
    appendColor(lines.Content, color);
    lines.Content += op;
    lines.Content += "\r\n";
}

void setLineWidth(TBRPDFLines &lines, long double width)
{
    // Compared in hundredths, so widths that print alike (0.501 and 0.504, both 50) do not repeat
    // the w line.
    const long long w = hundredths(width);
    if (lines.LineWidth == w)
        return;
    lines.LineWidth = w;
    appendHundredths(lines.Content, w);
    lines.Content += " w\r\n";
}

// One stroked segment per call (m, l, S); the caller must already have set the width and stroke
// colour.
void addLine(TBRPDFLines &graphics, long double x0, long double y0, long double x1, long double y1)
{
    QByteArray &out = graphics.Content;
    appendDecimals(out, {x0, y0});
    out += " m ";
    appendDecimals(out, {x1, y1});
    out += " l S\r\n";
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
    // The lines "r g b rg", "/Fnn size Tf", "spacing Tc" (each only when it changes) and
    // " 1 0 0 1 x y Tm (...) Tj", written without a format string: this is the most frequent
    // item. Size, spacing and place to the hundredth of a point: the text stands where the
    // page has it.
    QByteArray &out = textLines.Content;
    setColor(textLines, textLines.Fill, item.BrushColor, " rg");
    // Font identity is index plus size in hundredths, so 10 pt and 10.004 pt are one selection and
    // write no new Tf.
    const std::pair<int, long long> font{fontIndex, hundredths(item.FontSize)};
    if (textLines.Font != font) {
        textLines.Font = font;
        out += "/F";
        // A leading zero for indices below 10 matches the "F%02d" resource names: 3 becomes
        // "/F03", 12 stays "/F12".
        if (fontIndex < 10)
            out += '0';
        appendNumber(out, fontIndex);
        out += ' ';
        appendHundredths(out, font.second);
        out += " Tf\r\n";
    }
    const long long spacing = hundredths(item.CharSpacing);
    if (textLines.Spacing != spacing) {
        textLines.Spacing = spacing;
        appendHundredths(out, spacing);
        out += " Tc\r\n";
    }
    // Every item sets an absolute text matrix, so no position carries over from the previous item.
    // Y is flipped through PdfY: Y 100 on an 840-point page becomes 740.
    out += " 1 0 0 1 ";
    appendDecimals(out, {item.X, page.PdfY(item.Y)});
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
    // A filled rectangle is painted only, with no outline. re takes the lower-left corner, hence y
    // - h: a box at top Y 100 and 20 high on an 840 page spans 720 to 740.
    if (item.ShapeKind == skRectangle && item.Filled) {
        setColor(graphics, graphics.Fill, item.BrushColor, " rg");
        appendDecimals(graphics.Content, {x, y - h, w, h});
        graphics.Content += " re f\r\n";
        return;
    }
    const long double pen = item.PenWidth;
    // All other shapes are stroked, so the width and the stroke colour are set first, each only
    // when it changes.
    setLineWidth(graphics, pen);
    setColor(graphics, graphics.Stroke, item.PenColor, " RG");
    switch (item.ShapeKind) {
    case skRectangle: {
        // The outline inside the box, as the page draws a frame: its line's outer edge on
        // the box's edge.
        const long double inset = std::min({pen / 2, w / 2, h / 2});
        // Worked: a pen of 2 on a 100×10 box insets by 1, giving a 98×8 path. A pen wider than the
        // box is held to half the box, so the path's width and height never go negative.
        appendDecimals(graphics.Content, {x + inset, y - h + inset, w - 2 * inset, h - 2 * inset});
        graphics.Content += " re S\r\n";
        break;
    }
    case skEllipse: {
        const long double x0 = x, x1 = x + w, yt = y, yb = y - h;
        const long double rx = w / 2, ry = h / 2, cx = x + rx, cy = y - ry;
        // Four curves, one per quadrant, run from the top centre through the right, bottom and
        // left back to the top. k scales each radius into the control points' offset. The closing
        // " s" closes and strokes the path.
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
        // The horizontal line runs through the box's vertical middle; the vertical line below runs
        // through its horizontal middle.
        addLine(graphics, x, y - h / 2, x + w, y - h / 2);
        break;
    case skVertLine:
        addLine(graphics, x + w / 2, y - h, x + w / 2, y);
        break;
    case skDiagonal:
        // From the top-left corner to the bottom-right corner.
        addLine(graphics, x, y, x + w, y - h);
        break;
    case skTopAndBottom:
        // Two separate segments lie on the box's own edges, with no inset for the pen; the
        // right-and-left case below does the same.
        addLine(graphics, x, y, x + w, y);
        addLine(graphics, x, y - h, x + w, y - h);
        break;
    case skRightAndLeft:
        addLine(graphics, x, y - h, x, y);
        addLine(graphics, x + w, y - h, x + w, y);
        break;
    }
}

void BRPDFRenderImage(const TPDFItemRec &item, const TBRPDFPageGeometry &page, TBRPDFLines &graphics)
{
    // q ... Q keeps this cm from reaching later items. The matrix scales the unit square to
    // Width*ScaleX by Height*ScaleY and moves it to the item's place.
    QByteArray place = "q ";
    appendDecimal(place, item.Width * item.ScaleX);
    place += " 0 0 ";
    appendDecimals(place, {item.Height * item.ScaleY, item.X, page.PdfY(item.Y)});
    place += " cm";
    graphics.Add(place);
    graphics.Add(QByteArrayLiteral("BI"));
    // Width and Height are the bitmap's pixel counts, independent of the drawn size set by the cm
    // above.
    graphics.Add("/Width " + QByteArray::number(item.ImageWidth));
    graphics.Add("/Height " + QByteArray::number(item.ImageHeight));
    graphics.Add(QByteArrayLiteral("/BitsPerComponent 8"));
    graphics.Add(QByteArrayLiteral("/ColorSpace /DeviceRGB"));
    graphics.Add("/Filter [" + item.ImageFilters + "]");
    graphics.Add(QByteArrayLiteral("ID"));
    // The data goes between ID and EI as given, so it must already be encoded by the filters named
    // on the /Filter line.
    graphics.Add(item.ImageData);
    graphics.Add(QByteArrayLiteral("EI"));
    graphics.Add(QByteArrayLiteral("Q"));
}
