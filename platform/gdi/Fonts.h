#pragma once

// Fonts and text measuring. Face names resolve through Fontconfig (Arial, Times New Roman
// and Courier New land on the metric-compatible Liberation faces); widths and metrics come
// from FreeType. TextMeasurer measures at one resolution (96 dpi, the reference screen that
// the engine and the exports share, unless told otherwise), so every machine gets the same
// pages. All pixel values are integers as a Windows device reports them.

#include "platform/gdi/GdiTypes.h"

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <memory>

namespace platform::gdi {

// Text metrics of a font on a device, pixels.
struct FontMetrics {
    int ascent = 0;          // baseline to top of the cell
    int descent = 0;         // baseline to bottom of the cell
    int height = 0;          // ascent + descent: the height of a text line
    int internalLeading = 0; // height - em size
    int externalLeading = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
};

// Metrics of the outline font as the font file gives them, for a character height of
// emHeight units (the PDF export asks with 1024).
struct OutlineMetrics {
    int firstChar = 32;   // first and last 8-bit codes the font covers
    int lastChar = 255;
    int ascent = 0;       // typographic ascent, scaled to emHeight
    int descent = 0;      // typographic descent (negative), scaled to emHeight
    int italicAngle = 0;  // tenths of a degree, counter-clockwise from vertical
    int unitsPerEm = 0;
    QRect boundingBox;    // design units: xMin, yMin, xMax, yMax as left/top/right/bottom
};

// The family that stands in for a face name: the metric-compatible face of a usual Windows
// face ("Arial" -> "Liberation Sans"), otherwise the name itself, trimmed.
QString standInFamily(const QString &faceName);

// The font file a face name and style resolve to.
struct ResolvedFont {
    QString filePath;
    int faceIndex = 0;
    QString familyName; // the family actually found (e.g. "Liberation Sans")
    bool syntheticBold = false;   // the found face lacks the asked weight
    bool syntheticItalic = false; // the found face lacks the asked slant
};

// The process's font table (stands in for the system font mapper): resolves faces and
// keeps opened FreeType faces. Thread-safe.
class FontLibrary
{
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary &) = delete;
    FontLibrary &operator=(const FontLibrary &) = delete;

    // The one table of the process, created on first use.
    static FontLibrary &system();

    ResolvedFont resolve(const QString &faceName, bool bold, bool italic) const;
    // The whole font file; empty when it cannot be read.
    QByteArray fontFileData(const Font &font) const;
    // Outline metrics at a character height of emHeight units; nothing for a font that
    // is not an outline font.
    bool outlineMetrics(const Font &font, int emHeight, OutlineMetrics &out) const;
    // Advance widths of the 8-bit codes first..last in the given code page's characters
    // (the text's Unicode values are passed in), at a character height of emHeight.
    QList<int> advanceWidths(const Font &font, QStringView characters, int emHeight) const;

    FontMetrics metrics(const Font &font, int dpi) const;
    QList<int> advances(const Font &font, QStringView text, int dpi) const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// Measures text for one device resolution.
class TextMeasurer
{
public:
    explicit TextMeasurer(int dpi = 96, FontLibrary *library = nullptr);

    int dpi() const { return m_dpi; }
    FontMetrics metrics(const Font &font) const;
    int textWidth(const Font &font, QStringView text) const;
    // Height of a text line in font (metrics().height); the same for every text.
    int textHeight(const Font &font) const;
    QSize textExtent(const Font &font, QStringView text) const;
    // Advance of each UTF-16 unit (the second unit of a surrogate pair gets 0).
    QList<int> advances(const Font &font, QStringView text) const;

private:
    int m_dpi;
    FontLibrary *m_library;
};

} // namespace platform::gdi
