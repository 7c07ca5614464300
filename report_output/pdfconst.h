#pragma once
// Support types of the PDF export: TDictionary (a small string map kept in insertion
// order), the glyph-name table UniGlyph (Unicode value to PostScript glyph name) and
// TPDFItemRec, one piece of page content waiting to be rendered. Positions and sizes of
// an item are in points measured from the top-left corner of the page.
#include "platform/gdi/GdiTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <span>

// A string-to-string map of two lists added in step; lookup finds the first equal key.
class TDictionary
{
public:
    void Add(const QString &key, const QString &value);
    // The value of the first equal key, or an empty string.
    QString Value(const QString &key) const;
    int Count() const { return int(m_keys.size()); }

private:
    QStringList m_keys;
    QStringList m_values;
};

// One entry of the glyph-name table.
struct UniGlyph {
    quint32 Unicode;
    const char *Name;
};

// The glyph-name table, sorted by name in ASCII order; a few names carry two values.
std::span<const UniGlyph> BRGlyphTable();
// The name of the first table entry whose value equals unicode (as 16-bit values); for a
// value the table lacks, its name in the public glyph list (report_output/data), or
// "uniXXXX" when the list has none either.
QByteArray BRGlyphName(quint32 unicode);

enum TPDFItemType : quint8 { itInvalid = 0, itText = 1, itPageBreak = 2, itShape = 3, itImage = 4 };

// Shape kinds: rectangle, ellipse, horizontal line through the middle, vertical line through
// the middle, diagonal from top-left to bottom-right, top and bottom lines, left and right lines.
enum TPDFShapeKind : quint8 {
    skRectangle = 0, skEllipse = 1, skHorLine = 2, skVertLine = 3, skDiagonal = 4,
    skTopAndBottom = 5, skRightAndLeft = 6
};

struct TPDFRGB {
    quint8 Red = 0;
    quint8 Green = 0;
    quint8 Blue = 0;
    static TPDFRGB fromColorRef(platform::gdi::ColorRef c)
    {
        return {quint8(platform::gdi::redOf(c)), quint8(platform::gdi::greenOf(c)),
                quint8(platform::gdi::blueOf(c))};
    }
    friend bool operator==(const TPDFRGB &, const TPDFRGB &) = default;
};

struct TPDFItemRec {
    TPDFItemType ItemType = itInvalid;
    long double X = 0;  // left edge, points
    long double Y = 0;  // text baseline, shape top or image bottom, points from the page top
    // Text.
    QString FontName;   // the face name as the report gives it
    QString Text;
    quint8 Charset = 0;
    long double FontSize = 0;    // points: the em the page draws the text with
    long double CharSpacing = 0; // points added after each character, so that the text ends
                                 // where the page ends it
    bool Bold = false;
    bool Italic = false;
    // Shapes and images.
    bool Filled = false;
    long double Width = 0;   // points
    long double Height = 0;  // points
    long double PenWidth = 0; // points
    long double ScaleX = 1;
    long double ScaleY = 1;
    QByteArray ImageData;    // encoded pixel bytes
    QByteArray ImageFilters; // decode filter names, in decoding order
    TPDFShapeKind ShapeKind = skRectangle;
    int ImageWidth = 0;      // pixels
    int ImageHeight = 0;
    TPDFRGB PenColor;
    TPDFRGB BrushColor;      // for text: the font colour
};
