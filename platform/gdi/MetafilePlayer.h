#pragma once

// Plays a recorded page on a QPainter, scaled so that the page's frame fills a target
// rectangle, with the drawing conventions the page was recorded for: rectangles and
// ellipses leave out their right and bottom edge, a line leaves out its end point, text is
// placed by its alignment (top of the cell by default) on an opaque or transparent
// background. A bad or truncated metafile draws what is valid and stops.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

namespace platform::gdi {

class Metafile;

struct PlayResult {
    bool complete = false; // the end record was reached without error
    int records = 0;       // records read
    QString error;         // why the walk stopped early (empty when complete)
};

// Draws metafile into target (painter coordinates). The painter's state is kept.
PlayResult playMetafile(QPainter &painter, const Metafile &metafile, const QRectF &target);
// The same for raw bytes (outside input, e.g. a fuzzer or a picture field).
PlayResult playMetafileBytes(QPainter &painter, const QByteArray &bytes, const QRectF &target);

// Renders a page into an image of the given size on a white background.
QImage renderMetafile(const Metafile &metafile, QSize size);

} // namespace platform::gdi
