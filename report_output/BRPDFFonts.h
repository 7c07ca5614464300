#pragma once
// Fonts of the PDF export: code pages of Windows character sets, text in a font's code
// page, the glyph-name encoding, and the two objects (TrueType font dictionary and font
// descriptor) written for each font. The font file itself is not placed in the document;
// metrics are read from the installed font through the drawing layer's font table and are
// given in PDF glyph space (1000 units to the em).
#include "platform/gdi/GdiTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>

namespace platform::gdi {
class FontLibrary;
}

// The code page of a Windows character set. ANSI and DEFAULT give the system code page
// (Windows-1254), the OEM set the system's OEM page (857).
int BRPDFCodePage(quint8 charset);

// The Unicode value of every byte of a single-byte code page. Bytes the page leaves
// undefined stand for themselves (as control values). Not ok for pages that are not
// single-byte (932, 936, 950) or unknown to the converter.
struct TBRPDFCodePageTable {
    bool ok = false;
    std::array<char16_t, 256> unicode{};
};
const TBRPDFCodePageTable &BRPDFCodePageTable(int codePage);

// The code page in which a font's text bytes and its encoding are written: the page of its
// character set, or 1252 (WinAnsiEncoding) when that page cannot be converted.
int BRPDFTextCodePage(quint8 charset);
// Text as single bytes of codePage; characters the page lacks become "?", one per character
// (a surrogate pair is one character).
QByteArray BRPDFEncodeText(const QString &text, int codePage);
// The byte of every UTF-16 value in a code page's text, 0 for the characters the page
// lacks: ASCII stands for itself, any other character for the lowest byte the page shows it
// with. Made once per code page.
using TBRPDFByteTable = std::array<char, 0x10000>;
const TBRPDFByteTable &BRPDFByteTable(int codePage);
// Appends text as single bytes through a code page's table, one "?" for each character it
// lacks.
void BRPDFAppendText(QByteArray &out, QStringView text, const TBRPDFByteTable &bytes);
// The text as the document draws it: each character the table lacks made one "?". Empty
// when nothing changes.
QString BRPDFDrawnText(QStringView text, const TBRPDFByteTable &bytes);

// " <</Type/Encoding /Differences [ S /name/name...]>>" for the bytes from S (firstChar,
// at least 1) to 255, or " <</BaseEncoding /WinAnsiEncoding>>" when the page cannot be
// converted.
QByteArray BRPDFEncodingText(int firstChar, int codePage);

// A PDF name object's text (without the "/"): bytes outside "!".."~" and the delimiters
// are written as #xx.
QByteArray BRPDFNameText(const QString &name);

// One entry of the font list: the face name, style, character set and PDF base name.
struct TBRPDFFontKey {
    QString WindowsName; // trimmed
    bool Bold = false;
    bool Italic = false;
    quint8 Charset = 0;

    // "TimesNewRoman,BoldItalic": the name without blanks, then the style.
    QString PdfName() const;
    // The four fields joined by TAB: name, style letters ("B", "I"), charset, PDF name.
    QString Key() const;
    platform::gdi::Font Font() const;
};

// The key as the font is measured: the face the font table finds for it. A face that is
// not installed (nor a usual face with its metric-compatible stand-in) is measured with a
// substitute, and the document names that substitute, so that readers space it alike.
TBRPDFFontKey BRPDFMeasuredKey(const TBRPDFFontKey &key, platform::gdi::FontLibrary &library);

// The lines of a font's two objects (without the "n 0 obj" and "endobj" lines).
struct TBRPDFFontObjects {
    QList<QByteArray> Font;
    QList<QByteArray> Descriptor;
};

// Builds the objects of font number index (resource name "F%02d") whose descriptor is
// object descriptorObject. Throws EBRError when the installed font is not a readable
// TrueType/OpenType font, std::range_error when its widths cannot be read (both naming it).
TBRPDFFontObjects BRPDFFontObjects(const TBRPDFFontKey &key, int index, int descriptorObject,
                                   platform::gdi::FontLibrary &library);

// The values read from a font file's tables: the OS/2 family class (high byte of
// sFamilyClass) and the head table's bounding box in design units. False when the file's
// table directory or those tables do not lie inside the bytes.
struct TBRPDFFontTables {
    int familyClass = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int unitsPerEm = 0;
};
bool BRPDFReadFontTables(const QByteArray &file, int faceIndex, TBRPDFFontTables &out);
// The descriptor's /Flags for an OS/2 family class.
int BRPDFFontFlags(int familyClass);
