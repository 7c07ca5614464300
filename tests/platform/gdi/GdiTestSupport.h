#pragma once

// Helpers shared by the drawing-layer tests: sample pages, raw record building for
// broken metafiles, and reading a page back through emf2svg-conv.

#include "platform/gdi/Metafile.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>

namespace platform::gdi {
class MetafileCanvas;
}

namespace gdi_test {

// A page of the given pixel size recorded by draw.
platform::gdi::Metafile recordPage(int width, int height,
                                   const std::function<void(platform::gdi::MetafileCanvas &)> &draw);
// A sample page using every kind of record the canvas writes; its texts are sampleTexts().
platform::gdi::Metafile samplePage();
QStringList sampleTexts();

// Renders at 1:1 on white.
QImage render(const platform::gdi::Metafile &page);

struct SvgResult {
    bool ran = false;
    int exitCode = -1;
    QString svg;
    QString errors;
};
// Converts a page with emf2svg-conv (a tool we did not write).
SvgResult toSvg(const platform::gdi::Metafile &page);

// Little-endian record building for hand-made metafiles.
class RecordBuilder
{
public:
    RecordBuilder &u32(quint32 v);
    RecordBuilder &i32(qint32 v) { return u32(quint32(v)); }
    RecordBuilder &u16(quint16 v);
    RecordBuilder &bytes(const QByteArray &b);
    // Starts a record; end() fills in its size (padded to 4).
    RecordBuilder &begin(quint32 type);
    RecordBuilder &end();
    QByteArray data() const { return m_data; }

private:
    QByteArray m_data;
    qsizetype m_start = 0;
};

// A valid header for a page of w x h reference pixels with totalSize and handles.
QByteArray headerRecord(int w, int h, quint32 totalSize, quint16 handles);

} // namespace gdi_test
