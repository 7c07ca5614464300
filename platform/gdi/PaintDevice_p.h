#pragma once

// A device context on a QPainter: the state a page's records or a canvas's calls set up
// (pen, brush, font, colours, modes, pen position, clip, saved states) and the drawing
// primitives with the page format's conventions. Shared by the metafile player and the
// painter canvas. Coordinates are logical units, mapped to the painter by a transform.

#include "platform/gdi/GdiTypes.h"

#include <QList>
#include <QPainter>
#include <QRegion>
#include <QStringView>
#include <QTransform>

#include <optional>
#include <vector>

namespace platform::gdi {

class PaintDevice
{
public:
    // dpi: the resolution the logical units stand for (fonts given in points use it).
    PaintDevice(QPainter &painter, const QTransform &toPainter, int dpi);
    ~PaintDevice();
    PaintDevice(const PaintDevice &) = delete;
    PaintDevice &operator=(const PaintDevice &) = delete;

    struct State {
        Pen pen;
        Brush brush;
        Font font;
        ColorRef textColor = kBlack;
        ColorRef bkColor = kWhite;
        BkMode bkMode = BkMode::Opaque;
        quint32 textAlign = 0;
        StretchMode stretchMode = StretchMode::BlackOnWhite;
        QPoint pos;
        std::optional<QRegion> clip; // page device units; none = the whole device
        bool windingFill = false;    // polygon fill mode: winding, else alternate
        // Logical to page device mapping: map mode, window and viewport, world transform.
        int mapMode = 1; // MM_TEXT
        QPoint windowOrg;
        QSize windowExt{1, 1};
        QPoint viewportOrg;
        QSize viewportExt{1, 1};
        QTransform world;
    };
    State &state() { return m_state; }

    void moveTo(int x, int y) { m_state.pos = QPoint(x, y); }
    void lineTo(int x, int y);
    void rectangle(const Rect &r);
    void ellipse(const Rect &r);
    void roundRect(const Rect &r, int cornerWidth, int cornerHeight);
    void fillRect(const Rect &r, const Brush &brush);
    void textOut(int x, int y, quint32 options, const Rect *clip, QStringView text, const QList<int> &dx);
    void stretchImage(const Rect &dest, const QImage &image, const QRect &src, quint32 rasterOp);

    // Plays a page stretched into dest on the same painter, inside the current clip.
    void drawNested(const Rect &dest, const class Metafile &metafile);

    // Polygons and curves in logical units. A polyline moves the pen only with updatePen.
    void polyline(const QList<QPoint> &points, bool updatePen);
    void polygon(const QList<QPoint> &points);
    void polyPolygon(const QList<QList<QPoint>> &polygons);
    void polyBezier(const QList<QPoint> &points, bool fromPen);

    // Call after changing the mapping fields of the state.
    void mappingChanged();

    void intersectClip(const Rect &r);
    void excludeClip(const Rect &r);
    void setClip(const std::optional<QRegion> &region);

    void save();
    // Restores the state saved relative levels back (-1 = the last one); false when
    // there is no such state.
    bool restore(int relative);

private:
    void applyClip();
    QTransform mapping() const;
    void fillDeviceBand(const QRectF &logical, const QColor &color);
    void preparePen();
    void prepareBrush(const Brush &brush);
    QFont qtFont(int &ascent, int &descent) const;

    QPainter &m_painter;
    QTransform m_toPainter;
    int m_dpi;
    State m_state;
    std::vector<State> m_saved;
};

} // namespace platform::gdi
