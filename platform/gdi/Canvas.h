#pragma once

// The drawing surface every page, printer and picture is drawn on, in the Windows canvas
// model: current font, pen, brush, background mode and colour, text alignment and pen
// position are state that the next drawing call uses. Coordinates are device pixels.
// Two kinds exist: MetafileCanvas (records a page) and PainterCanvas (draws at once).
// Selecting a brush does not change the background mode; call setBkMode for that.

#include "platform/gdi/GdiTypes.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QStringView>

#include <vector>

namespace platform::gdi {

class Metafile;
struct FontMetrics;

class Canvas
{
public:
    Canvas() = default;
    virtual ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // Resolution of the device in pixels per inch (the metafile canvas answers 96).
    virtual int dpiX() const = 0;
    virtual int dpiY() const = 0;

    const Font &font() const { return m_state.font; }
    void setFont(const Font &font) { m_state.font = font; }
    const Pen &pen() const { return m_state.pen; }
    void setPen(const Pen &pen) { m_state.pen = pen; }
    const Brush &brush() const { return m_state.brush; }
    void setBrush(const Brush &brush) { m_state.brush = brush; }
    BkMode bkMode() const { return m_state.bkMode; }
    void setBkMode(BkMode mode) { m_state.bkMode = mode; }
    ColorRef bkColor() const { return m_state.bkColor; }
    void setBkColor(ColorRef color) { m_state.bkColor = color; }
    // Flags of textalign:: (horizontal | vertical | RtlReading).
    quint32 textAlign() const { return m_state.textAlign; }
    void setTextAlign(quint32 flags) { m_state.textAlign = flags; }
    StretchMode stretchMode() const { return m_state.stretchMode; }
    void setStretchMode(StretchMode mode) { m_state.stretchMode = mode; }
    QPoint penPos() const { return m_state.penPos; }

    // Lines: the end point itself is not drawn; lineTo moves the pen to its end.
    void moveTo(int x, int y);
    virtual void lineTo(int x, int y) = 0;
    // Outlined with the pen and filled with the brush; right and bottom edges are left out.
    virtual void rectangle(const Rect &r) = 0;
    virtual void ellipse(const Rect &r) = 0;
    virtual void roundRect(const Rect &r, int cornerWidth, int cornerHeight) = 0;
    // Fills with the brush, no outline; right and bottom edges are left out.
    virtual void fillRect(const Rect &r) = 0;

    // Text at (x, y) by the text alignment: (x, y) is the top-left corner of the text cell
    // for Left|Top. options are textout:: flags; clip is used with Clipped and Opaque;
    // dx gives the advance of each UTF-16 unit (measured with the current font when null).
    virtual void extTextOut(int x, int y, quint32 options, const Rect *clip, QStringView text,
                            const QList<int> *dx = nullptr) = 0;
    void textOut(int x, int y, QStringView text) { extTextOut(x, y, 0, nullptr, text); }

    // Measuring with the current font at this canvas's resolution.
    int textWidth(QStringView text) const;
    int textHeight(QStringView text) const;
    QSize textExtent(QStringView text) const;
    FontMetrics fontMetrics() const;
    QList<int> textAdvances(QStringView text) const;

    // Clipping: intersect with a rectangle, replace by a rectangle, or remove.
    virtual void intersectClipRect(const Rect &r) = 0;
    virtual void selectClipRect(const Rect &r) = 0;
    virtual void removeClip() = 0;

    // Saves and restores the whole state (objects, modes, pen position, clip).
    void save();
    void restore();

    // Copies a bitmap stretched into dest (source: the whole image unless src is given).
    virtual void stretchDraw(const Rect &dest, const QImage &image, const Rect *src = nullptr,
                             quint32 rasterOp = rop::SrcCopy) = 0;
    // Draws a recorded page stretched into dest.
    virtual void drawMetafile(const Rect &dest, const Metafile &metafile) = 0;

protected:
    struct State {
        Font font;
        Pen pen;
        Brush brush;
        BkMode bkMode = BkMode::Opaque;
        ColorRef bkColor = kWhite;
        quint32 textAlign = textalign::Left | textalign::Top;
        StretchMode stretchMode = StretchMode::BlackOnWhite;
        QPoint penPos;
    };
    const State &state() const { return m_state; }
    void setPenPosition(QPoint p) { m_state.penPos = p; }
    virtual void onMoveTo(int x, int y) = 0;
    virtual void onSave() = 0;
    virtual void onRestore() = 0;

private:
    State m_state;
    std::vector<State> m_saved;
};

// Saves a canvas's state for a scope and restores it at the end.
class CanvasSaver
{
public:
    explicit CanvasSaver(Canvas &canvas) : m_canvas(canvas) { m_canvas.save(); }
    ~CanvasSaver() { m_canvas.restore(); }
    CanvasSaver(const CanvasSaver &) = delete;
    CanvasSaver &operator=(const CanvasSaver &) = delete;

private:
    Canvas &m_canvas;
};

} // namespace platform::gdi
