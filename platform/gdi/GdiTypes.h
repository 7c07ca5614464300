#pragma once

// Value types of the drawing layer: colours, fonts, pens, brushes and the mode constants
// that a canvas records into a page and a player reads back. Values follow the Windows
// drawing model that the page format (EMF) carries: colours are COLORREF values
// (0x00BBGGRR), coordinates are device pixels, font heights are logical units.

#include <QColor>
#include <QString>
#include <QtGlobal>

namespace platform::gdi {

// A colour as 0x00BBGGRR (the layout of a Windows COLORREF and of an engine TColor).
using ColorRef = quint32;

constexpr ColorRef rgb(int r, int g, int b)
{
    return ColorRef(r & 0xFF) | (ColorRef(g & 0xFF) << 8) | (ColorRef(b & 0xFF) << 16);
}
constexpr int redOf(ColorRef c) { return int(c & 0xFF); }
constexpr int greenOf(ColorRef c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(ColorRef c) { return int((c >> 16) & 0xFF); }
inline QColor toQColor(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline ColorRef fromQColor(const QColor &c) { return rgb(c.red(), c.green(), c.blue()); }

// A rectangle in device pixels as Windows keeps it: right and bottom lie one past the
// last pixel of a filled area (width = right - left).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect &, const Rect &) = default;
};

constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kWhite = 0xFFFFFF;

// Character sets of a font (the values of the Windows LOGFONT field).
namespace charset {
constexpr quint8 Ansi = 0;
constexpr quint8 Default = 1;
constexpr quint8 Symbol = 2;
constexpr quint8 Turkish = 162;
}

// A logical font. Its size is in points (as a report stores it); the height in device
// units follows from the device's resolution unless height is set, which then follows the
// Windows rule: negative = character (em) height, positive = cell height (ascent + descent).
struct Font {
    QString name = QStringLiteral("Arial");
    int size = 10;  // points
    int height = 0; // device units; 0 = from size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    ColorRef color = kBlack;
    quint8 charset = charset::Default;
    int escapement = 0; // tenths of a degree, counter-clockwise

    // The height on a device of the given resolution: height, or -MulDiv(size, dpi, 72).
    int heightAt(int dpi) const;

    friend bool operator==(const Font &, const Font &) = default;
};

enum class PenStyle : quint32 {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Clear = 5, // PS_NULL
    InsideFrame = 6,
};

// A cosmetic pen; width in device pixels (0 and 1 both draw one pixel wide).
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    ColorRef color = kBlack;
    friend bool operator==(const Pen &, const Pen &) = default;
};

enum class BrushStyle : quint32 {
    Solid,
    Clear,
    Horizontal,
    Vertical,
    FDiagonal,
    BDiagonal,
    Cross,
    DiagCross,
};

struct Brush {
    BrushStyle style = BrushStyle::Solid;
    ColorRef color = kWhite;
    friend bool operator==(const Brush &, const Brush &) = default;
};

// Background mode for text, hatched brushes and styled pens.
enum class BkMode : quint32 { Transparent = 1, Opaque = 2 };

// Text alignment flags (SetTextAlign values): horizontal part and vertical part or'ed.
namespace textalign {
constexpr quint32 UpdateCP = 1;
constexpr quint32 Left = 0;
constexpr quint32 Right = 2;
constexpr quint32 Center = 6;
constexpr quint32 HorizontalMask = 6;
constexpr quint32 Top = 0;
constexpr quint32 Bottom = 8;
constexpr quint32 Baseline = 24;
constexpr quint32 VerticalMask = 24;
constexpr quint32 RtlReading = 256;
}

// Options of an extended text output (ExtTextOut fuOptions).
namespace textout {
constexpr quint32 Opaque = 0x0002;
constexpr quint32 Clipped = 0x0004;
constexpr quint32 RtlReading = 0x0080;
}

// Stretch modes of a stretched bitmap copy.
enum class StretchMode : quint32 { BlackOnWhite = 1, WhiteOnBlack = 2, ColorOnColor = 3, Halftone = 4 };

// Raster operations used with bitmap copies and fills.
namespace rop {
constexpr quint32 SrcCopy = 0x00CC0020;
constexpr quint32 PatCopy = 0x00F00021;
constexpr quint32 Blackness = 0x00000042;
constexpr quint32 Whiteness = 0x00FF0062;
}

} // namespace platform::gdi
