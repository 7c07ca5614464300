#pragma once

// A canvas that draws at once on a QPainter (a printer page, a preview image), with the
// same conventions as the metafile player. The painter is not owned and must outlive the
// canvas; its coordinates are the canvas's device pixels at the given resolution.

#include "platform/gdi/Canvas.h"

#include <memory>

class QPainter;

namespace platform::gdi {

class PainterCanvas final : public Canvas
{
public:
    PainterCanvas(QPainter &painter, int dpiX, int dpiY);
    ~PainterCanvas() override;

    int dpiX() const override { return m_dpiX; }
    int dpiY() const override { return m_dpiY; }

    void lineTo(int x, int y) override;
    void rectangle(const Rect &r) override;
    void ellipse(const Rect &r) override;
    void roundRect(const Rect &r, int cornerWidth, int cornerHeight) override;
    void fillRect(const Rect &r) override;
    void extTextOut(int x, int y, quint32 options, const Rect *clip, QStringView text,
                    const QList<int> *dx = nullptr) override;
    void intersectClipRect(const Rect &r) override;
    void selectClipRect(const Rect &r) override;
    void removeClip() override;
    void stretchDraw(const Rect &dest, const QImage &image, const Rect *src = nullptr,
                     quint32 rasterOp = rop::SrcCopy) override;
    void drawMetafile(const Rect &dest, const Metafile &metafile) override;

protected:
    void onMoveTo(int x, int y) override;
    void onSave() override;
    void onRestore() override;

private:
    void syncDevice();

    class Device;
    std::unique_ptr<Device> m_dev;
    int m_dpiX;
    int m_dpiY;
};

} // namespace platform::gdi
