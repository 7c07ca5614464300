// Pictures: BMP and JPEG decode to bitmaps with every size checked; a bad picture gives
// an empty one and a message, and draws nothing.

#include "GdiTestSupport.h"

#include "platform/gdi/MetafileCanvas.h"
#include "platform/gdi/Picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QtEndian>

using namespace platform::gdi;
using namespace gdi_test;

namespace {

// Every pixel gets its own colour, so a swapped row or column changes the result.
QImage sampleImage()
{
    QImage img(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, qRgb(x * 50, y * 100, 255 - x * 40));
    return img;
}

// The format string goes to QImage::save, which encodes the image with Qt's own writer.
QByteArray saved(const QImage &img, const char *format)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return out;
}

// A hand-made 8-bit palette BMP, top-down when topDown is set.
QByteArray paletteBmp(bool topDown)
{
    RecordBuilder b;
    // Each 8-bit row holds 3 bytes, padded to 4 so every row starts on a 4-byte boundary.
    const int w = 3, h = 2, stride = 4;
    // File header: total size 70 (14 + 40 + 8 palette bytes + 8 pixel bytes), a reserved word,
    // then the pixel offset 62.
    b.bytes("BM").u32(14 + 40 + 8 + stride * h).u32(0).u32(14 + 40 + 8);
    // The 40-byte info header in order: width 3, height (negative for top-down), 1 plane, 8 bits,
    // no compression, 8 image bytes, no resolution, 2 palette colours, 0 important. The width sits
    // at byte 18, compression at 30 and the colour count at 46.
    b.u32(40).i32(w).i32(topDown ? -h : h).u16(1).u16(8).u32(0).u32(stride * h).i32(0).i32(0).u32(2).u32(0);
    b.u32(0x000000FF).u32(0x0000FF00); // palette: blue (B,G,R,0), green
    // Rows: in file order (bottom-up unless topDown): first row all 0, second all 1.
    b.bytes(QByteArray("\x00\x00\x00\x00", 4)).bytes(QByteArray("\x01\x01\x01\x00", 4));
    return b.data();
}

} // namespace

TEST(Picture, BmpFilesDecodeToTheirPixels)
{
    const QImage img = sampleImage();
    for (const char *format : {"BMP"}) {
        SCOPED_TRACE(format);
        QString error;
        const QImage back = decodeBmp(saved(img, format), &error);
        ASSERT_FALSE(back.isNull()) << error.toStdString();
        // Converting first keeps the comparison independent of the format the decoder returns.
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img);
    }
    const QImage bottomUp = decodeBmp(paletteBmp(false));
    const QImage topDown = decodeBmp(paletteBmp(true));
    ASSERT_FALSE(bottomUp.isNull());
    ASSERT_FALSE(topDown.isNull());
    // In the bottom-up file the second file row (index 1, green) becomes row 0, and the first file
    // row (blue) becomes row 1.
    EXPECT_EQ(bottomUp.pixel(0, 0), qRgb(0, 255, 0)); // last file row is the top
    EXPECT_EQ(bottomUp.pixel(2, 1), qRgb(0, 0, 255));
    EXPECT_EQ(topDown.pixel(0, 0), qRgb(0, 0, 255));
}

TEST(Picture, BadBmpFilesGiveAnEmptyImageAndAReason)
{
    const QByteArray good = paletteBmp(false);
    // The lambda copies the good file and overwrites one little-endian 32-bit field at a byte
    // offset.
    auto withU32 = [&](qsizetype at, quint32 v) {
        QByteArray b = good;
        qToLittleEndian(v, b.data() + at);
        return b;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The patched offsets match the fields written in paletteBmp. Cutting at 30 bytes stops inside
    // the 40-byte info header.
    const Case cases[] = {
        {"no signature", QByteArray("XX") + good.mid(2)},
        {"cut inside the header", good.left(30)},
        {"cut inside the pixels", good.left(good.size() - 2)},
        {"pixel offset beyond the file", withU32(10, 0xFFFFFF00)},
        {"pixel offset inside the file header", withU32(10, 4)},
        {"negative width", withU32(18, quint32(-3))},
        {"huge size", withU32(18, 0x7FFFFFFF)},
        {"palette larger than 256", withU32(46, 100000)},
        {"unknown header size", withU32(14, 99)},
        {"run-length compression", withU32(30, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(decodeBmp(c.bytes, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
        // Picture::fromBytes gives an empty picture for each of these files too.
        EXPECT_TRUE(Picture::fromBytes(c.bytes).isEmpty());
    }
}

TEST(Picture, JpegRoundTripAndBrokenJpegsNeverEndTheProcess)
{
    QImage big(64, 32, QImage::Format_RGB32);
    big.fill(qRgb(200, 40, 40));
    QString error;
    // Quality 95 keeps the flat colour within the few steps allowed below.
    const QByteArray jpeg = encodeJpeg(big, 95, &error);
    ASSERT_FALSE(jpeg.isEmpty()) << error.toStdString();
    const QImage back = decodeJpeg(jpeg, &error);
    ASSERT_EQ(back.size(), big.size()) << error.toStdString();
    const QRgb p = back.pixel(30, 15);
    EXPECT_NEAR(qRed(p), 200, 6);
    EXPECT_NEAR(qGreen(p), 40, 6);
    // Qt's own reader agrees on the size: the file is a real JPEG.
    EXPECT_EQ(QImage::fromData(jpeg, "JPG").size(), big.size());

    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray garbage = jpeg;
    // Every third byte from offset 4 onward is overwritten, keeping the first four bytes intact.
    for (qsizetype i = 4; i < garbage.size(); i += 3)
        garbage[i] = char(0xA5);
    const Case cases[] = {
        {"only the start marker", QByteArray("\xFF\xD8", 2)},
        {"start marker then garbage", QByteArray("\xFF\xD8\xFF\x00\x12\x34", 6)},
        {"scrambled body", garbage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const QImage img = decodeJpeg(c.bytes, &why);
        EXPECT_TRUE(img.isNull());
        EXPECT_FALSE(why.isEmpty());
    }
    // A truncated file ends cleanly: its missing part is filled in, the process goes on.
    EXPECT_NO_FATAL_FAILURE((void)decodeJpeg(jpeg.left(jpeg.size() / 2)));
}

TEST(Picture, PicturesByKindAndDrawing)
{
    const QImage img = sampleImage();
    const Picture bmp = Picture::fromBytes(saved(img, "BMP"));
    EXPECT_EQ(bmp.kind(), Picture::Kind::Bitmap);
    EXPECT_EQ(bmp.width(), 5);
    EXPECT_EQ(bmp.height(), 3);
    const Picture jpg = Picture::fromBytes(encodeJpeg(img));
    EXPECT_EQ(jpg.kind(), Picture::Kind::Bitmap);
    // The Picture is expected to take its size, 96 × 48, from the metafile's own frame.
    const Metafile inner = recordPage(96, 48, [](MetafileCanvas &c) { c.fillRect(Rect{0, 0, 10, 10}); });
    const Picture emf = Picture::fromBytes(inner.bytes());
    EXPECT_EQ(emf.kind(), Picture::Kind::Metafile);
    EXPECT_EQ(emf.width(), 96);
    EXPECT_EQ(emf.height(), 48);
    // These bytes match neither BMP, JPEG nor metafile, so the picture is empty.
    EXPECT_TRUE(Picture::fromBytes(QByteArray("GIF89a")).isEmpty());

    // Drawn into a page: a bitmap becomes a stretched-bitmap record, an empty picture nothing.
    const Metafile page = recordPage(96, 96, [&](MetafileCanvas &c) {
        // The 5 × 3 bitmap is stretched to 50 × 30, so each source pixel covers 10 × 10. The pixel
        // at (45, 25) comes from source pixel (4, 2).
        bmp.draw(c, Rect{0, 0, 50, 30});
        Picture().draw(c, Rect{0, 50, 50, 80});
    });
    const QImage shown = render(page);
    EXPECT_EQ(shown.pixel(45, 25), img.pixel(4, 2));
    // The empty picture drew nothing there, so the page stays white.
    EXPECT_EQ(shown.pixel(25, 65), 0xFFFFFFFFu);
}

TEST(Picture, FixturePicturesDecodeAsQtReadsThem)
{
    struct Case {
        const char *file;
        int tolerance; // JPEG decoders may round differently
    };
    const Case cases[] = {{"small.bmp", 0}, {"palette.bmp", 0}, {"small.jpg", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(QStringLiteral(KORVADEN_FIXTURES "/pictures/") + QString::fromUtf8(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const Picture ours = Picture::fromBytes(bytes);
        // Converting to RGB32 makes Qt's pixel values comparable with the decoded bitmap's.
        const QImage theirs = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ours.kind(), Picture::Kind::Bitmap);
        ASSERT_EQ(ours.image().size(), theirs.size());
        for (int y = 0; y < theirs.height(); ++y)
            for (int x = 0; x < theirs.width(); ++x) {
                const QRgb a = ours.image().pixel(x, y), b = theirs.pixel(x, y);
                // Each channel is compared separately against the fixture's tolerance.
                EXPECT_LE(std::abs(qRed(a) - qRed(b)), c.tolerance);
                EXPECT_LE(std::abs(qGreen(a) - qGreen(b)), c.tolerance);
                EXPECT_LE(std::abs(qBlue(a) - qBlue(b)), c.tolerance);
            }
    }
}
