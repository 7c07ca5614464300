#pragma once

// A canvas that records its drawing calls as EMF records into a Metafile, with the
// 96-dpi reference screen as its device. The page is complete when close() runs (the
// destructor closes too); the target Metafile must outlive the canvas. Objects (pens,
// brushes, fonts) are created in the record stream when a drawing call first needs them.

#include "platform/gdi/Canvas.h"

#include <memory>

namespace platform::gdi {

class Metafile;

class MetafileCanvas final : public Canvas
{
public:
    explicit MetafileCanvas(Metafile &target);
    ~MetafileCanvas() override;

    // Writes the end record and the header into the target. Further drawing is ignored.
    void close();
    bool isClosed() const;

    int dpiX() const override { return 96; }
    int dpiY() const override { return 96; }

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
    class Recorder;
    std::unique_ptr<Recorder> m_rec;
    Metafile &m_target;
};

} // namespace platform::gdi
