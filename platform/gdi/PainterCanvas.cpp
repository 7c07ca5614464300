/*
 * Draws straight onto a caller's QPainter through a private PaintDevice, which keeps its own
 * drawing state. Before each drawing call, syncDevice copies the canvas's current font, pen,
 * brush, modes and pen position into that device. Clip changes and save/restore go to the device
 * directly, without syncing. The canvas's pen position is updated after lineTo, and after text
 * only when UpdateCP is set.
 */
#include "platform/gdi/PainterCanvas.h"

#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafilePlayer.h"
#include "platform/gdi/PaintDevice_p.h"

namespace platform::gdi {

// Adds nothing to PaintDevice. It is the complete type behind the header's forward-declared
// Device, so std::unique_ptr can hold it.
class PainterCanvas::Device : public PaintDevice
{
public:
    using PaintDevice::PaintDevice;
};

// A resolution of zero or less falls back to 96 for what dpiX() and dpiY() report.
PainterCanvas::PainterCanvas(QPainter &painter, int dpiX, int dpiY)
    : m_dev(std::make_unique<Device>(painter, QTransform(), dpiY))
    , m_dpiX(dpiX > 0 ? dpiX : 96)
    , m_dpiY(dpiY > 0 ? dpiY : 96)
{
}

// Defaulted here, where Device is complete, so that the unique_ptr can delete it.
PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::syncDevice()
{
    // The device draws with its own state: copy the canvas's objects and modes into it.
    auto &s = m_dev->state();
    s.font = font();
    s.textColor = font().color;
    s.pen = pen();
    s.brush = brush();
    s.bkMode = bkMode();
    s.bkColor = bkColor();
    s.textAlign = textAlign();
    s.stretchMode = stretchMode();
    // The position is copied too, so the device's lineTo starts from the canvas's current point.
    s.pos = penPos();
}

void PainterCanvas::onMoveTo(int x, int y)
{
    m_dev->moveTo(x, y);
}

void PainterCanvas::lineTo(int x, int y)
{
    syncDevice();
    m_dev->lineTo(x, y);
    // Keeps the canvas's position in step, so the next syncDevice starts the device from (x, y).
    setPenPosition(QPoint(x, y));
}

void PainterCanvas::rectangle(const Rect &r)
{
    syncDevice();
    m_dev->rectangle(r);
}

void PainterCanvas::ellipse(const Rect &r)
{
    syncDevice();
    m_dev->ellipse(r);
}

void PainterCanvas::roundRect(const Rect &r, int cornerWidth, int cornerHeight)
{
    syncDevice();
    m_dev->roundRect(r, cornerWidth, cornerHeight);
}

void PainterCanvas::fillRect(const Rect &r)
{
    syncDevice();
    m_dev->fillRect(r, brush());
}

void PainterCanvas::extTextOut(int x, int y, quint32 options, const Rect *clip, QStringView text, const QList<int> *dx)
{
    syncDevice();
    // A null dx becomes an empty list of advances.
    m_dev->textOut(x, y, options, clip, text, dx ? *dx : QList<int>());
    // With UpdateCP the device moves its own current point past the text. It is copied back so
    // penPos follows the text.
    if (textAlign() & textalign::UpdateCP)
        setPenPosition(m_dev->state().pos);
}

void PainterCanvas::intersectClipRect(const Rect &r)
{
    m_dev->intersectClip(r);
}

void PainterCanvas::selectClipRect(const Rect &r)
{
    // The Rect's edges are turned into an origin plus width() and height(), as QRegion takes them.
    m_dev->setClip(QRegion(r.left, r.top, r.width(), r.height()));
}

void PainterCanvas::removeClip()
{
    // nullopt removes clipping entirely, as opposed to setting an empty region.
    m_dev->setClip(std::nullopt);
}

void PainterCanvas::onSave()
{
    m_dev->save();
}

void PainterCanvas::onRestore()
{
    // Pairs with onSave, taking the device back to its saved state.
    m_dev->restore(-1);
}

void PainterCanvas::stretchDraw(const Rect &dest, const QImage &image, const Rect *src, quint32 rasterOp)
{
    if (image.isNull())
        return;
    syncDevice();
    // Without src the whole image is the source rectangle.
    const QRect s = src ? QRect(src->left, src->top, src->width(), src->height()) : image.rect();
    m_dev->stretchImage(dest, image, s, rasterOp);
}

void PainterCanvas::drawMetafile(const Rect &dest, const Metafile &metafile)
{
    // Played through a painter of its own state so that the page cannot disturb ours.
    m_dev->drawNested(dest, metafile);
}

} // namespace platform::gdi
