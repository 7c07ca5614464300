#pragma once
// Page content of the PDF export: renders page items into lines of a content stream.
// Items are in points from the top-left corner of the page; rendering turns the vertical
// coordinate into PDF's y = page height - Y. Numbers are written to the hundredth of a point
// without the zeros that add nothing ("28.5", "12"), with "." as decimal separator whatever
// the locale.
#include "report_output/pdfconst.h"

#include <QByteArray>

#include <optional>
#include <utility>

// One part of a page's content stream: its lines, each ended by CR LF, and the state they
// leave (unknown at first), so that a line that would set the same state again is left out.
// Sizes are kept in hundredths of a point, as they are written.
struct TBRPDFLines {
    QByteArray Content;
    void Add(const QByteArray &line)
    {
        Content += line;
        Content += "\r\n";
    }
    std::optional<TPDFRGB> Fill;
    std::optional<TPDFRGB> Stroke;
    std::optional<long long> LineWidth;
    std::optional<std::pair<int, long long>> Font; // index and size
    std::optional<long long> Spacing;
};

// "\" -> "\\", "(" -> "\(", ")" -> "\)"; every other byte as it is.
QByteArray BRPDFEscapeText(const QByteArray &text);
// "r g b" with each part /255 to the hundredth, without the zeros that add nothing ("1 0 0.8").
QByteArray BRPDFColor(const TPDFRGB &color);

struct TBRPDFPageGeometry {
    long double Height = 840; // points
    long double PdfY(long double y) const { return Height - y; }
};

// A text item: colour, font selection and placement lines. textBytes is the item's text
// already in the font's code page; fontIndex the font's place in the font list.
void BRPDFRenderText(const TPDFItemRec &item, const QByteArray &textBytes, int fontIndex,
                     const TBRPDFPageGeometry &page, TBRPDFLines &textLines);
void BRPDFRenderShape(const TPDFItemRec &item, const TBRPDFPageGeometry &page, TBRPDFLines &graphics);
void BRPDFRenderImage(const TPDFItemRec &item, const TBRPDFPageGeometry &page, TBRPDFLines &graphics);
