// Broken pages: every size and offset is checked; a bad or truncated page draws what is
// valid before the fault and stops, never reading outside the data or looping.

#include "GdiTestSupport.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/MetafilePlayer.h"
#include "platform/gdi/MetafileReader.h"
#include "tests/fuzz/emf/EmfFuzz.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QtEndian>

#include <cstring>
#include <random>

using namespace platform::gdi;
using namespace gdi_test;

namespace {

// Records that paint a red box at (10,10)-(20,20): brush 1, selected, then a rectangle.
QByteArray redBox()
{
    // The brush record gives slot 1, a solid style and colour 0x0000FF, which is red in the
    // record's low-byte-red order. The stock null pen then fills the box with no outline.
    RecordBuilder b;
    b.begin(emr::CreateBrushIndirect).u32(1).u32(0).u32(0x0000FF).u32(0).end();
    b.begin(emr::SelectObject).u32(1).end();
    b.begin(emr::SelectObject).u32(emr::NullPen).end();
    b.begin(emr::Rectangle).i32(10).i32(10).i32(20).i32(20).end();
    return b.data();
}

// A green box at (40,10)-(50,20) with the same brush slot.
QByteArray greenBox()
{
    RecordBuilder b;
    // Slot 1 is created again without a delete. The base test expects green here, so a new create
    // must replace the slot.
    b.begin(emr::CreateBrushIndirect).u32(1).u32(0).u32(0x00FF00).u32(0).end();
    b.begin(emr::SelectObject).u32(1).end();
    b.begin(emr::Rectangle).i32(40).i32(10).i32(50).i32(20).end();
    return b.data();
}

QByteArray eofRecord()
{
    // A 20-byte end record: type and size plus three values, the last of which equals that size.
    return RecordBuilder().begin(emr::Eof).u32(0).u32(16).u32(20).end().data();
}

QByteArray page(const QByteArray &middle, bool withEof = true)
{
    // The test's records always sit between the two boxes, so a fault there shows as red drawn and
    // green missing.
    const QByteArray body = redBox() + middle + greenBox() + (withEof ? eofRecord() : QByteArray());
    QByteArray h = headerRecord(96, 96, 0, 4);
    // The total size field is at offset 48: 8 bytes of type and size, 16 of bounds and 16 of
    // frame, then the signature at 40 and the version at 44.
    qToLittleEndian(quint32(h.size() + body.size()), h.data() + 48);
    return h + body;
}

// Builds a wide-character text record where only the count and the two offsets vary. The string
// starts at 76 (8 header, 16 bounds, 12 mode and scales, 8 reference point, 32 of count, offsets,
// options and rectangle), so offString 76 is the well-formed value and offDx 0 means no advances.
QByteArray textRecord(quint32 nChars, quint32 offString, quint32 offDx, const QString &text)
{
    RecordBuilder b;
    b.begin(emr::ExtTextOutW);
    b.i32(0).i32(0).i32(-1).i32(-1).u32(1).u32(0).u32(0); // bounds, mode, scales
    // The reference point 5,60 lies below both boxes, so drawn text never touches the checked
    // pixels.
    b.i32(5).i32(60).u32(nChars).u32(offString).u32(0).i32(0).i32(0).i32(-1).i32(-1).u32(offDx);
    for (QChar c : text)
        b.u16(c.unicode());
    return b.end().data();
}

struct Played {
    PlayResult result;
    QImage image;
};

Played play(const QByteArray &bytes)
{
    Played p;
    p.image = QImage(96, 96, QImage::Format_RGB32);
    p.image.fill(Qt::white);
    QPainter painter(&p.image);
    p.result = playMetafileBytes(painter, bytes, QRectF(0, 0, 96, 96));
    return p;
}

// These are Qt ARGB values with full alpha, in a byte order unlike the records' colours.
const QRgb kRed = 0xFFFF0000;
const QRgb kGreen = 0xFF00FF00;

} // namespace

TEST(MetafileCorrupt, WellFormedBaseDrawsBothBoxes)
{
    const Played p = play(page({}));
    EXPECT_TRUE(p.result.complete) << p.result.error.toStdString();
    EXPECT_EQ(p.image.pixel(15, 15), kRed);
    EXPECT_EQ(p.image.pixel(45, 15), kGreen);
}

// Each record here is broken so that reading cannot safely go on. The play must end incomplete
// with an error, keep the red box drawn before the fault and never reach the green box after it.
TEST(MetafileCorrupt, BadRecordsStopThePlayAfterTheValidPart)
{
    struct Case {
        const char *name;
        QByteArray middle;
    };
    RecordBuilder zero;
    // A size of 0 would leave the reader at the same offset forever.
    zero.u32(emr::Rectangle).u32(0);
    RecordBuilder odd;
    // The record declares 22 bytes, not a multiple of 4.
    odd.u32(emr::Rectangle).u32(22).i32(1).i32(1).i32(2).i32(2).u16(0);
    RecordBuilder beyond;
    beyond.u32(emr::Rectangle).u32(0x7FFFFFF0).i32(1).i32(1).i32(2).i32(2);
    RecordBuilder shortRect;
    // This rectangle record holds one coordinate instead of four.
    shortRect.begin(emr::Rectangle).i32(1).end();
    RecordBuilder shortFont;
    // This font record holds only its slot and a height.
    shortFont.begin(emr::ExtCreateFontIndirectW).u32(2).i32(-12).end();
    RecordBuilder dibBeyond;
    dibBeyond.begin(emr::StretchDIBits);
    for (int i = 0; i < 4; ++i)
        dibBeyond.i32(0);
    // The record ends at 80 bytes, yet it claims a 0x10000-byte bitmap header at offset 80 and
    // bits at 120, all past its end.
    dibBeyond.i32(0).i32(0).i32(0).i32(0).i32(1).i32(1).u32(80).u32(0x10000).u32(120).u32(4).u32(0).u32(platform::gdi::rop::SrcCopy)
        .i32(10).i32(10);
    dibBeyond.end();
    RecordBuilder rgnHuge;
    // The region claims 0x10000000 rectangles, but only one 16-byte rectangle follows its 32-byte
    // header.
    rgnHuge.begin(emr::ExtSelectClipRgn).u32(48).u32(emr::RgnCopy).u32(32).u32(1).u32(0x10000000).u32(16);
    rgnHuge.i32(0).i32(0).i32(1).i32(1).i32(0).i32(0).i32(1).i32(1).end();

    // In the text cases, 0x80000001 characters take 0x100000002 bytes, which no longer fits in 32
    // bits.
    const Case cases[] = {
        {"record size 0 (would loop)", zero.data()},
        {"record size not a multiple of 4", odd.data()},
        {"record size beyond the data", beyond.data()},
        {"rectangle record too short", shortRect.data()},
        {"font record too short", shortFont.data()},
        {"text with a huge character count", textRecord(0x7FFFFFFF, 76, 0, QStringLiteral("ab"))},
        {"text string offset beyond the record", textRecord(2, 0xFFFFFFF0, 0, QStringLiteral("ab"))},
        {"text count overflowing 32 bits", textRecord(0x80000001, 76, 0, QStringLiteral("ab"))},
        {"bitmap header beyond the record", dibBeyond.data()},
        {"clip region count beyond its data", rgnHuge.data()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Played p = play(page(c.middle));
        EXPECT_FALSE(p.result.complete);
        EXPECT_FALSE(p.result.error.isEmpty());
        EXPECT_EQ(p.image.pixel(15, 15), kRed) << "the valid part before the fault is drawn";
        EXPECT_NE(p.image.pixel(45, 15), kGreen) << "nothing after the fault is drawn";
    }
}

// A picture record with a whole 1 x 1 picture whose source rectangle is the given one (any
// 32-bit values), drawn at 60,60 in a 10 x 10 box.
QByteArray stretchDibFrom(qint32 xs, qint32 ys, qint32 cxs, qint32 cys)
{
    RecordBuilder r;
    // The picture goes to 60,60 at 10 x 10, away from both boxes. Its 40-byte bitmap header is at
    // 80, right after the fixed fields, and its 4 bytes of bits are at 120.
    r.begin(emr::StretchDIBits).i32(60).i32(60).i32(70).i32(70);
    r.i32(60).i32(60).i32(xs).i32(ys).i32(cxs).i32(cys).u32(80).u32(40).u32(120).u32(4).u32(0)
        .u32(platform::gdi::rop::SrcCopy).i32(10).i32(10);
    // The header describes 1 x 1, one plane, 24 bits and no compression: one 3-byte pixel padded
    // to a 4-byte row.
    r.u32(40).i32(1).i32(1).u16(1).u16(24).u32(0).u32(4).i32(0).i32(0).u32(0).u32(0); // the header
    r.u32(0x000000FF);                                                            // one pixel
    return r.end().data();
}

// Each record here is odd but leaves the stream readable. The player must skip it, finish complete
// and draw both boxes.
TEST(MetafileCorrupt, OddButReadableRecordsAreSkippedAndThePlayGoesOn)
{
    struct Case {
        const char *name;
        QByteArray middle;
    };
    // Beyond the source rectangles, the cases select slot 9999 while the header declares 4
    // handles, create a pen in the last slot, restore with no saved state, use an unknown type,
    // point the advances far past the record, draw a huge rectangle and delete an object never
    // made.
    const Case cases[] = {
        // The source rectangle is checked in 64 bits: no sum of record values overflows.
        {"picture source at the ends of the 32-bit range", stretchDibFrom(INT_MAX, INT_MIN, INT_MAX, INT_MAX)},
        {"picture source below the picture", stretchDibFrom(0, INT_MIN, 1, INT_MAX)},
        {"picture source of negative size", stretchDibFrom(INT_MIN, INT_MAX, INT_MIN, INT_MIN)},
        {"picture source beside the picture", stretchDibFrom(INT_MAX, 0, 1, 1)},
        {"select of a slot outside the table", RecordBuilder().begin(emr::SelectObject).u32(9999).end().data()},
        {"pen created in slot 0xFFFFFFFF",
         RecordBuilder().begin(emr::CreatePen).u32(0xFFFFFFFF).u32(0).i32(1).i32(0).u32(0).end().data()},
        {"restore without a saved state", RecordBuilder().begin(emr::RestoreDC).i32(-5).end().data()},
        {"unknown record type", RecordBuilder().begin(0xDEAD).u32(1).end().data()},
        {"text advances beyond the record", textRecord(2, 76, 0xFFFFFF00, QStringLiteral("ab"))},
        {"rectangle far outside any page",
         RecordBuilder().begin(emr::Rectangle).i32(INT_MIN).i32(INT_MIN).i32(INT_MAX).i32(INT_MAX).end().data()},
        {"delete of an unknown object", RecordBuilder().begin(emr::DeleteObject).u32(77).end().data()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Played p = play(page(c.middle));
        EXPECT_TRUE(p.result.complete) << p.result.error.toStdString();
        EXPECT_EQ(p.image.pixel(15, 15), kRed);
        EXPECT_EQ(p.image.pixel(45, 15), kGreen);
    }
}

TEST(MetafileCorrupt, BrokenHeadersAndTruncationsDrawNothingOrThePrefix)
{
    const QByteArray good = page({});
    QByteArray badSignature = good;
    // The signature sits at 40, and the record size at 4 is set to 40, below a full header. The
    // third copy changes the first record's type to a rectangle.
    qToLittleEndian(quint32(0x12345678), badSignature.data() + 40);
    QByteArray shortHeader = good;
    qToLittleEndian(quint32(40), shortHeader.data() + 4);
    QByteArray notAHeader = good;
    qToLittleEndian(emr::Rectangle, notAHeader.data());

    struct Case {
        const char *name;
        QByteArray bytes;
        bool redDrawn;
    };
    // Cutting the last 30 bytes removes the 20-byte end record and 10 of the green rectangle's 24,
    // so red is drawn and the play is incomplete. A page without an end record also draws red but
    // must not count as complete.
    const Case cases[] = {
        {"empty", QByteArray(), false},
        {"four bytes", good.left(4), false},
        {"header cut short", good.left(60), false},
        {"bad signature", badSignature, false},
        {"header size below the minimum", shortHeader, false},
        {"first record not a header", notAHeader, false},
        {"cut inside the green box", good.left(good.size() - 30), true},
        {"no end record", page({}, false), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Played p = play(c.bytes);
        EXPECT_FALSE(p.result.complete);
        EXPECT_FALSE(p.result.error.isEmpty());
        EXPECT_EQ(p.image.pixel(15, 15) == kRed, c.redDrawn);
    }
}

TEST(MetafileCorrupt, TextRecordReaderChecksItsOffsets)
{
    const auto ok = readTextRecord(textRecord(2, 76, 0, QStringLiteral("Şı")));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text, QStringLiteral("Şı"));
    EXPECT_TRUE(ok->dx.isEmpty());
    // A well-formed record is 80 bytes: two characters at 76. A count of 3 needs 6 bytes from 76,
    // and offset 79 is odd and runs past 80. Cutting to 40 bytes stops the record inside its fixed
    // fields.
    EXPECT_FALSE(readTextRecord(textRecord(3, 76, 0, QStringLiteral("Şı"))));
    EXPECT_FALSE(readTextRecord(textRecord(2, 79, 0, QStringLiteral("Şı"))));
    EXPECT_FALSE(readTextRecord(textRecord(2, 76, 0, QStringLiteral("Şı")).left(40)));

    // 8-bit text is read as Windows-1254.
    RecordBuilder a;
    // This uses the same layout as the wide record, with four single bytes at 76 and no advances.
    a.begin(emr::ExtTextOutA).i32(0).i32(0).i32(-1).i32(-1).u32(1).u32(0).u32(0);
    a.i32(0).i32(0).u32(4).u32(76).u32(0).i32(0).i32(0).i32(-1).i32(-1).u32(0);
    a.bytes(QByteArray("\xDE\xFD\xDD\xF0", 4));
    const auto ansi = readTextRecord(a.end().data());
    ASSERT_TRUE(ansi);
    EXPECT_EQ(ansi->text, QStringLiteral("Şıİğ"));
}

TEST(MetafileCorrupt, MutatedPagesNeverCrash)
{
    // A bounded, deterministic run of the fuzz step over mutations of a real page. Qt's
    // warnings about odd scripts in mutated texts are not of interest here.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const QByteArray base = samplePage().bytes();
    // The fixed seed makes each run try the same mutations, so a crash repeats.
    std::mt19937 random(20261212);
    for (int i = 0; i < 1500; ++i) {
        const QByteArray m = mutateMetafile(base, random);
        fuzzMetafile(reinterpret_cast<const std::uint8_t *>(m.constData()), std::size_t(m.size()));
    }
    const QByteArray small = page({});
    for (int i = 0; i < 1500; ++i) {
        const QByteArray m = mutateMetafile(small, random);
        fuzzMetafile(reinterpret_cast<const std::uint8_t *>(m.constData()), std::size_t(m.size()));
    }
    // The fuzz seeds, among them a page from another writer with mapping modes and polygons.
    const QDir seeds(QStringLiteral(KORVADEN_FIXTURES "/emf"));
    const QStringList files = seeds.entryList({QStringLiteral("*.emf")}, QDir::Files);
    // At least four seed files must exist, and each unmutated seed must play completely before its
    // mutations run.
    EXPECT_GE(files.size(), 4);
    for (const QString &name : files) {
        QFile f(seeds.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray seed = f.readAll();
        EXPECT_TRUE(play(seed).result.complete) << name.toStdString();
        for (int i = 0; i < 500; ++i) {
            const QByteArray m = mutateMetafile(seed, random);
            fuzzMetafile(reinterpret_cast<const std::uint8_t *>(m.constData()), std::size_t(m.size()));
        }
    }
    qInstallMessageHandler(previous);
    SUCCEED();
}

TEST(MetafileCorrupt, MappingModesTransformsAndPolygonsOfOtherWriters)
{
    // The transform fields hold float bits, so each float is copied bitwise into a 32-bit value.
    auto f32 = [](float f) {
        quint32 v;
        std::memcpy(&v, &f, 4);
        return v;
    };
    auto brush = [](RecordBuilder &b, quint32 slot, quint32 colour) {
        b.begin(emr::CreateBrushIndirect).u32(slot).u32(0).u32(colour).u32(0).end();
        b.begin(emr::SelectObject).u32(slot).end();
    };
    RecordBuilder b;
    b.begin(emr::SelectObject).u32(emr::NullPen).end();
    // 1000 x 1000 logical units shown on 100 x 100 pixels.
    b.begin(emr::SetMapMode).u32(8).end();
    b.begin(emr::SetWindowExtEx).i32(1000).i32(1000).end();
    b.begin(emr::SetViewportExtEx).i32(100).i32(100).end();
    brush(b, 1, 0x0000FF);
    b.begin(emr::Rectangle).i32(100).i32(100).i32(200).i32(200).end();
    // Mode 1 returns to one unit per pixel for the shapes that follow.
    b.begin(emr::SetMapMode).u32(1).end();
    // A triangle, then two nested squares filled with the alternate rule (a hole).
    brush(b, 2, 0x00FF00);
    // Bounds are zeros, then 3 16-bit points: (30,30), (60,30) and (30,60). Pixel 35,35 is inside;
    // 55,55 is outside, since 55 + 55 = 110 is past the 90 of the long edge.
    b.begin(emr::Polygon16).i32(0).i32(0).i32(0).i32(0).u32(3).u16(30).u16(30).u16(60).u16(30).u16(30).u16(60).end();
    brush(b, 3, 0xFF0000);
    // Two polygons with 8 points, 4 each: the square 60..90 and the square 70..80. The alternate
    // rule leaves the inner one unfilled, so 75,75 stays white while 65,65 is blue, the colour
    // 0xFF0000 in record order.
    b.begin(emr::PolyPolygon16).i32(0).i32(0).i32(0).i32(0).u32(2).u32(8).u32(4).u32(4);
    for (int v : {60, 60, 90, 60, 90, 90, 60, 90, 70, 70, 80, 70, 80, 80, 70, 80})
        b.u16(quint16(v));
    b.end();
    // World transform: twice the size.
    brush(b, 4, 0x000000);
    // A scale of 2 maps the rectangle 0,40 to 5,45 onto 0,80 to 10,90, which covers pixel 8,88.
    b.begin(emr::SetWorldTransform).u32(f32(2)).u32(f32(0)).u32(f32(0)).u32(f32(2)).u32(f32(0)).u32(f32(0)).end();
    b.begin(emr::Rectangle).i32(0).i32(40).i32(5).i32(45).end();
    // Mode 1 resets the transform to identity, so the rectangle 0..3 covers 1,1 but not 4,4.
    b.begin(emr::ModifyWorldTransform).u32(f32(1)).u32(0).u32(0).u32(f32(1)).u32(0).u32(0).u32(1).end();
    b.begin(emr::Rectangle).i32(0).i32(0).i32(3).i32(3).end();
    const QByteArray body = b.data() + eofRecord();
    QByteArray h = headerRecord(96, 96, 0, 8);
    // As in page(), the total size is patched in at offset 48 once the body length is known.
    qToLittleEndian(quint32(h.size() + body.size()), h.data() + 48);

    const Played p = play(h + body);
    EXPECT_TRUE(p.result.complete) << p.result.error.toStdString();
    struct Pixel {
        const char *what;
        int x, y;
        QRgb expected;
    };
    const Pixel pixels[] = {
        {"mapped rectangle", 15, 15, kRed},
        {"mapped rectangle ends at 20", 20, 15, 0xFFFFFFFF},
        {"triangle inside", 35, 35, kGreen},
        {"triangle outside", 55, 55, 0xFFFFFFFF},
        {"outer square", 65, 65, 0xFF0000FF},
        {"hole of the inner square", 75, 75, 0xFFFFFFFF},
        {"world-scaled rectangle", 8, 88, 0xFF000000},
        {"identity again", 1, 1, 0xFF000000},
        {"identity rectangle ends at 3", 4, 4, 0xFFFFFFFF},
    };
    for (const Pixel &px : pixels) {
        SCOPED_TRACE(px.what);
        EXPECT_EQ(p.image.pixel(px.x, px.y), px.expected);
    }
}

// Pages that once crashed the player; each must play without harm.
TEST(MetafileCorrupt, FormerCrashesPlaySafely)
{
    const QDir dir(QStringLiteral(KORVADEN_FIXTURES "/emf-crashes"));
    const QStringList files = dir.entryList({QStringLiteral("*.emf")}, QDir::Files);
    // An empty or missing folder fails here rather than passing with nothing played.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray page = f.readAll();
        // Only the absence of a crash is checked; the play result is not looked at.
        fuzzMetafile(reinterpret_cast<const std::uint8_t *>(page.constData()), std::size_t(page.size()));
    }
}
