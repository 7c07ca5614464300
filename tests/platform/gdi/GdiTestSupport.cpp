/*
 * Builds the shared fixtures of the drawing tests. recordPage runs a drawing callback on a
 * MetafileCanvas over a new page; samplePage uses it to draw shapes, clipped and aligned texts in
 * several fonts, and a stretched picture; render plays a page at its own pixel size. toSvg writes
 * the page to a temporary file and runs the outside converter on it. RecordBuilder assembles
 * little-endian records by hand, and headerRecord uses it to make a header. A global test
 * environment creates a GUI application before any test so text can be measured and drawn.
 */
#include "GdiTestSupport.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/MetafileCanvas.h"
#include "platform/gdi/MetafilePlayer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

using namespace platform::gdi;

namespace gdi_test {

Metafile recordPage(int width, int height, const std::function<void(MetafileCanvas &)> &draw)
{
    // The inner braces end the canvas before the page is returned, so the returned page holds only
    // what the canvas wrote before it went away.
    Metafile page = Metafile::withPixelSize(width, height);
    {
        MetafileCanvas canvas(page);
        draw(canvas);
    }
    return page;
}

QStringList sampleTexts()
{
    return {QStringLiteral("FATURA"), QStringLiteral("Şişli Fırını"), QStringLiteral("İrsaliye No: 42"),
            QStringLiteral("Toplam 1.234,50 Ytl"), QStringLiteral("ığüşöçĞÜŞİÖÇ")};
}

Metafile samplePage()
{
    // 794 x 1123 pixels is the page size that the header test gets for an A4 frame at 96 dpi.
    return recordPage(794, 1123, [](MetafileCanvas &c) {
        const QStringList texts = sampleTexts();
        c.setPen(Pen{PenStyle::Solid, 1, kBlack});
        c.setBrush(Brush{BrushStyle::Solid, rgb(230, 230, 230)});
        c.rectangle(Rect{20, 20, 300, 80});
        c.setBrush(Brush{BrushStyle::Clear, kWhite});
        c.ellipse(Rect{320, 20, 400, 80});
        c.roundRect(Rect{420, 20, 520, 80}, 20, 20);
        c.setPen(Pen{PenStyle::Dash, 2, rgb(200, 0, 0)});
        c.moveTo(20, 100);
        c.lineTo(700, 100);
        c.setBrush(Brush{BrushStyle::Solid, rgb(0, 0, 255)});
        c.fillRect(Rect{20, 110, 120, 120});
        c.setBrush(Brush{BrushStyle::Cross, rgb(0, 128, 0)});
        c.rectangle(Rect{140, 110, 200, 140});
        c.setBkMode(BkMode::Transparent);
        Font f;
        f.name = QStringLiteral("Arial");
        f.size = 14;
        f.bold = true;
        f.charset = charset::Turkish;
        c.setFont(f);
        c.textOut(30, 40, texts.at(0));
        f.size = 10;
        f.bold = false;
        f.name = QStringLiteral("Times New Roman");
        c.setFont(f);
        // The save and restore limit the clip rectangle to the two texts drawn between them.
        c.save();
        c.intersectClipRect(Rect{20, 150, 700, 400});
        c.textOut(30, 160, texts.at(1));
        c.setTextAlign(textalign::Right | textalign::Top);
        c.textOut(700, 180, texts.at(2));
        c.restore();
        f.name = QStringLiteral("Courier New");
        f.italic = true;
        f.color = rgb(0, 0, 128);
        c.setFont(f);
        c.setBkMode(BkMode::Opaque);
        c.setBkColor(rgb(255, 255, 0));
        c.setTextAlign(textalign::Center | textalign::Top);
        c.textOut(400, 220, texts.at(3));
        c.setTextAlign(textalign::Left | textalign::Baseline);
        // selectClipRect replaces the clip and removeClip drops it, so the picture drawn after is
        // unclipped.
        c.selectClipRect(Rect{0, 0, 794, 600});
        c.textOut(30, 300, texts.at(4));
        c.removeClip();
        // A 4 x 3 red image with one green corner pixel is stretched into a 40 x 30 box,
        // exercising the picture record.
        QImage img(4, 3, QImage::Format_RGB32);
        img.fill(qRgb(255, 0, 0));
        img.setPixel(0, 0, qRgb(0, 255, 0));
        c.setStretchMode(StretchMode::ColorOnColor);
        c.stretchDraw(Rect{500, 300, 540, 330}, img);
    });
}

QImage render(const Metafile &page)
{
    return renderMetafile(page, QSize(page.width(), page.height()));
}

SvgResult toSvg(const Metafile &page)
{
    SvgResult r;
    QTemporaryDir dir;
    // Any failure before the converter runs returns the default result, whose ran is false.
    if (!dir.isValid())
        return r;
    const QString in = dir.filePath(QStringLiteral("page.emf"));
    const QString out = dir.filePath(QStringLiteral("page.svg"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly))
        return r;
    f.write(page.bytes());
    f.close();
    QProcess p;
    p.start(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), in, QStringLiteral("-o"), out});
    // After 60 seconds without finishing, the result is returned with ran still false.
    if (!p.waitForFinished(60000))
        return r;
    // ran only says the process ended normally; the caller checks exitCode separately.
    r.ran = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    // Error and standard output are joined so a failing test can print whatever the tool said.
    r.errors = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    QFile s(out);
    // A missing output file leaves svg empty, which the caller's search for "<svg" then reports.
    if (s.open(QIODevice::ReadOnly))
        r.svg = QString::fromUtf8(s.readAll());
    return r;
}

RecordBuilder &RecordBuilder::u32(quint32 v)
{
    char b[4];
    // qToLittleEndian writes the byte order of the file format whatever the host order is.
    qToLittleEndian(v, b);
    m_data.append(b, 4);
    return *this;
}

RecordBuilder &RecordBuilder::u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    m_data.append(b, 2);
    return *this;
}

RecordBuilder &RecordBuilder::bytes(const QByteArray &b)
{
    m_data.append(b);
    return *this;
}

RecordBuilder &RecordBuilder::begin(quint32 type)
{
    // m_start marks where this record begins, so end() can find its size field. A second begin()
    // before end() moves the mark, so records must not nest.
    m_start = m_data.size();
    u32(type);
    // The size is left at 0 until end() writes it.
    u32(0);
    return *this;
}

RecordBuilder &RecordBuilder::end()
{
    // Zero bytes pad the record to a multiple of 4. Example: type, size and one u16 make 10 bytes,
    // so two zeros bring it to 12, and 12 is then written at m_start + 4.
    while ((m_data.size() - m_start) % 4)
        m_data.append('\0');
    qToLittleEndian(quint32(m_data.size() - m_start), m_data.data() + m_start + 4);
    return *this;
}

QByteArray headerRecord(int w, int h, quint32 totalSize, quint16 handles)
{
    RecordBuilder b;
    b.begin(emr::Header);
    b.i32(0).i32(0).i32(w - 1).i32(h - 1);
    // Frame values are in hundredths of a millimetre: at 96 dpi, 96 pixels make 2540.
    b.i32(0).i32(0).i32(w * 2540 / 96).i32(h * 2540 / 96);
    // The version and the total size follow the signature; the record count is left 0, then come
    // the handle count and a reserved 16-bit zero.
    b.u32(emr::Signature).u32(0x10000).u32(totalSize).u32(0).u16(handles).u16(0);
    b.u32(0).u32(0).u32(0);
    // The device is 1920 x 1440 pixels over 508 x 381 mm, 96 dpi, and then the same size again in
    // micrometres.
    b.i32(1920).i32(1440).i32(508).i32(381);
    b.u32(0).u32(0).u32(0).i32(508000).i32(381000);
    b.end();
    return b.data();
}

} // namespace gdi_test

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {
// Text drawing needs the Qt font database, which needs a GUI application object.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // These are static because QGuiApplication keeps references to argc and argv for as long
        // as it lives.
        static int argc = 1;
        static char name[] = "test_platform_gdi";
        static char *argv[] = {name, nullptr};
        // An existing application is reused; m_app then stays empty and TearDown has nothing to
        // destroy.
        if (!QGuiApplication::instance())
            m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

// Registration runs during static initialisation, before any test starts, and gtest takes
// ownership of the environment.
[[maybe_unused]] auto *const g_guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
} // namespace
