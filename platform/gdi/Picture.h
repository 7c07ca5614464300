#pragma once

// Pictures of the report layouts and data fields: BMP and JPEG bytes decoded to a
// bitmap (QImage), or a recorded page (EMF). Decoders check every size; a bad picture
// gives an empty image and a message, never a crash. JPEG goes through libjpeg's 6b
// interface with an error manager that returns instead of exiting.

#include "platform/gdi/Metafile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace platform::gdi {

class Canvas;
struct Rect;

// Largest picture accepted, in pixels (width * height).
constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

QImage decodeBmp(QByteArrayView bytes, QString *error = nullptr);
QImage decodeJpeg(QByteArrayView bytes, QString *error = nullptr);
// JPEG file bytes of an image, quality 0..100; empty on failure.
QByteArray encodeJpeg(const QImage &image, int quality = 90, QString *error = nullptr);

// A picture: empty, a bitmap (from BMP or JPEG) or a metafile.
class Picture
{
public:
    enum class Kind { Empty, Bitmap, Metafile };

    Picture() = default;
    static Picture fromImage(const QImage &image);
    static Picture fromMetafile(const Metafile &metafile);
    // Recognises BMP, JPEG and EMF bytes by their signature; anything else or a bad
    // picture gives an empty one, with the reason in error.
    static Picture fromBytes(QByteArrayView bytes, QString *error = nullptr);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    // Natural size in pixels (a metafile: its reference-screen size).
    int width() const;
    int height() const;
    const QImage &image() const { return m_image; }
    const Metafile &metafile() const { return m_metafile; }

    // Stretches the picture into dest on a canvas; an empty picture draws nothing.
    void draw(Canvas &canvas, const Rect &dest) const;

private:
    Kind m_kind = Kind::Empty;
    QImage m_image;
    Metafile m_metafile;
};

} // namespace platform::gdi
