#pragma once

// One recorded page: the bytes of an enhanced metafile (EMF) and its frame.
// A value: copying copies the bytes (implicitly shared). The frame is the page size in
// 0.01 mm; width() and height() give it in pixels of the 96-dpi reference screen.
// A Metafile made from outside bytes is checked only when read (see MetafileReader).

#include <QByteArray>
#include <QSize>

namespace platform::gdi {

class Metafile
{
public:
    static constexpr int kReferenceDpi = 96;

    Metafile() = default;
    // An empty page of the given frame size (0.01 mm), to be recorded by a MetafileCanvas.
    explicit Metafile(QSize frame001mm);
    // An empty page of the given size in reference pixels (frame = pixels * 2540 / 96).
    static Metafile withPixelSize(int widthPixels, int heightPixels);
    // A page from stored bytes; the frame is taken from the header when it is readable.
    static Metafile fromBytes(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    qsizetype size() const { return m_bytes.size(); }

    QSize frame() const { return m_frame; } // 0.01 mm
    int width() const;  // reference pixels, MulDiv(frame width, 96, 2540)
    int height() const; // reference pixels

    // Used by MetafileCanvas when it completes the recording.
    void setRecording(const QByteArray &bytes) { m_bytes = bytes; }

    friend bool operator==(const Metafile &a, const Metafile &b)
    {
        return a.m_bytes == b.m_bytes && a.m_frame == b.m_frame;
    }

private:
    QByteArray m_bytes;
    QSize m_frame;
};

} // namespace platform::gdi
