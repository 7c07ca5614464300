#pragma once
// Page content of the PDF export: renders page items into lines of a content stream.
// Items are in points from the top-left corner of the page; rendering turns the vertical
// coordinate into PDF's y = page height - Y and truncates coordinates toward zero.
// Numbers are written with "." as decimal separator whatever the locale.
#include "report_output/pdfconst.h"

#include <QByteArray>
#include <QList>

// The lines of one part of a page's content stream and their byte count with CR LF.
struct TBRPDFLines {
    QList<QByteArray> Lines;
    qint64 Bytes = 0;
    void Add(const QByteArray &line)
    {
        Lines.append(line);
        Bytes += line.size() + 2;
    }
};

// "\" -> "\\", "(" -> "\(", ")" -> "\)"; every other byte as it is.
QByteArray BRPDFEscapeText(const QByteArray &text);
// "r g b" with each part /255 as "%4.2f".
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
