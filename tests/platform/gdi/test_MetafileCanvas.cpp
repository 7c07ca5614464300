// Recording pages: the bytes a MetafileCanvas writes are a valid metafile that an outside
// converter reads, with the header, objects and text records the page format needs.

#include "GdiTestSupport.h"

#include "platform/gdi/EmfFormat.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/MetafileCanvas.h"
#include "platform/gdi/MetafileReader.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using namespace platform::gdi;
using namespace gdi_test;

namespace {

// Lists the type of each record in order. The EXPECT adds a failure to the calling test when the
// reader stopped on an error instead of at the end of the data.
QList<quint32> recordTypes(const Metafile &m)
{
    QList<quint32> types;
    MetafileReader r(m.bytes());
    while (r.next())
        types.append(r.type());
    EXPECT_TRUE(r.error().isEmpty()) << r.error().toStdString();
    return types;
}

bool haveEmf2Svg()
{
    // The converter is looked up on the search path; the test that needs it skips instead of
    // failing when it is absent.
    return !QStandardPaths::findExecutable(QStringLiteral("emf2svg-conv")).isEmpty();
}

} // namespace

// Each page goes through the outside converter, which must run, exit with 0 and produce SVG
// containing every expected text. The cases cover the sample page, an empty page, Turkish letters
// and twelve font changes.
TEST(MetafileCanvas, PagesAreReadByEmf2SvgWithTheirTexts)
{
    if (!haveEmf2Svg())
        GTEST_SKIP() << "emf2svg-conv not installed";
    struct Case {
        const char *name;
        Metafile page;
        QStringList texts;
    };
    const Case cases[] = {
        {"sample page with every record kind", samplePage(), sampleTexts()},
        {"empty page", recordPage(100, 50, [](MetafileCanvas &) {}), {}},
        {"one label", recordPage(794, 561,
                                 [](MetafileCanvas &c) {
                                     c.setBkMode(BkMode::Transparent);
                                     c.textOut(10, 10, u"Günlük Kasa Raporu");
                                 }),
         {QStringLiteral("Günlük Kasa Raporu")}},
        {"many fonts and sizes", recordPage(794, 1123,
                                            [](MetafileCanvas &c) {
                                                // The rows cycle through three faces at 6 to 17
                                                // points, bold on odd rows; only the first and last
                                                // rows' texts are looked for.
                                                for (int i = 0; i < 12; ++i) {
                                                    Font f;
                                                    f.name = i % 3 == 0   ? QStringLiteral("Arial")
                                                             : i % 3 == 1 ? QStringLiteral("Times New Roman")
                                                                          : QStringLiteral("Courier New");
                                                    f.size = 6 + i;
                                                    f.bold = i % 2;
                                                    c.setFont(f);
                                                    c.textOut(10, 10 + i * 30, QStringLiteral("Satır %1").arg(i));
                                                }
                                            }),
         {QStringLiteral("Satır 0"), QStringLiteral("Satır 11")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SvgResult svg = toSvg(c.page);
        // ASSERT ends the whole test, since with no converter run nothing else can be checked.
        ASSERT_TRUE(svg.ran);
        EXPECT_EQ(svg.exitCode, 0) << svg.errors.toStdString();
        EXPECT_TRUE(svg.svg.contains(u"<svg")) << svg.svg.left(400).toStdString();
        for (const QString &t : c.texts)
            EXPECT_TRUE(svg.svg.contains(t)) << t.toStdString();
    }
}

TEST(MetafileCanvas, HeaderCarriesTheExactFrameAndCounts)
{
    Metafile page(QSize(21000, 29700)); // A4 in 0.01 mm
    {
        MetafileCanvas c(page);
        c.rectangle(Rect{10, 20, 110, 70});
    }
    const auto h = readEmfHeader(page.bytes());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->frame, QRect(QPoint(0, 0), QPoint(21000, 29700)));
    // The rectangle 10,20 to 110,70 gives bounds ending at 109,69: its right and bottom edges are
    // excluded.
    EXPECT_EQ(h->bounds, QRect(QPoint(10, 20), QPoint(109, 69)));
    // The header's byte count must equal the whole page, and its record count must equal the
    // records the reader walks.
    EXPECT_EQ(h->totalBytes, quint32(page.size()));
    EXPECT_EQ(h->recordCount, quint32(recordTypes(page).size()));
    EXPECT_EQ(h->deviceSize, QSize(1920, 1440));
    // 96 dpi: 1920 px over 508 mm.
    EXPECT_EQ(h->deviceMillimetres, QSize(508, 381));
    EXPECT_EQ(page.width(), 794);  // MulDiv(21000, 96, 2540) = 793.7
    EXPECT_EQ(page.height(), 1123);

    // Reading the bytes back must give an equal page with the same frame.
    const Metafile again = Metafile::fromBytes(page.bytes());
    EXPECT_EQ(again.frame(), QSize(21000, 29700));
    EXPECT_EQ(again, page);
}

TEST(MetafileCanvas, ObjectsAreCreatedOnceSelectedAndFreed)
{
    // Only one pen is ever created: the repeated red pen reuses handle 1, and the clear pen and
    // brush are stock objects that are selected but never created. The single delete is expected
    // on that one pen.
    const Metafile page = recordPage(200, 200, [](MetafileCanvas &c) {
        c.setPen(Pen{PenStyle::Solid, 3, rgb(255, 0, 0)});
        c.moveTo(0, 0);
        c.lineTo(10, 10);
        c.lineTo(20, 10); // same pen: no new object, no new selection
        c.setPen(Pen{PenStyle::Clear, 1, kBlack});
        c.setBrush(Brush{BrushStyle::Clear, kWhite});
        c.rectangle(Rect{0, 0, 5, 5});
        c.setPen(Pen{PenStyle::Solid, 3, rgb(255, 0, 0)});
        c.lineTo(30, 30); // the first pen again: selected, not created
    });
    const QList<quint32> types = recordTypes(page);
    EXPECT_EQ(types.count(emr::CreatePen), 1);
    EXPECT_EQ(types.count(emr::DeleteObject), 1);
    EXPECT_EQ(types.first(), emr::Header);
    EXPECT_EQ(types.last(), emr::Eof);

    // Walk the selections: stock null pen and null brush appear, the pen handle comes back.
    QList<quint32> selected;
    MetafileReader r(page.bytes());
    while (r.next())
        if (r.type() == emr::SelectObject)
            selected.append(*readU32(r.record(), 8));
    EXPECT_TRUE(selected.contains(emr::NullPen));
    EXPECT_TRUE(selected.contains(emr::NullBrush));
    // Handle 1 is selected twice: once when first created and once when the red pen returns.
    EXPECT_EQ(selected.count(1u), 2);
    const auto h = readEmfHeader(page.bytes());
    EXPECT_EQ(h->handleCount, 2); // slot 0 is the metafile itself
}

TEST(MetafileCanvas, TextRecordsHoldUtf16AndTheMeasuredAdvances)
{
    Font f;
    f.name = QStringLiteral("Arial");
    f.size = 12;
    const QString text = QStringLiteral("Şeker İçin ığ");
    // The callback runs inside recordPage, while f and text are still alive, so capturing by
    // reference is enough.
    const Metafile page = recordPage(400, 100, [&](MetafileCanvas &c) {
        c.setFont(f);
        c.textOut(7, 9, text);
    });
    MetafileReader r(page.bytes());
    std::optional<EmfText> found;
    while (r.next())
        if (r.type() == emr::ExtTextOutW)
            found = readTextRecord(r.record());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, text);
    EXPECT_EQ(found->reference, QPoint(7, 9));
    // The recorded advances must equal a fresh 96-dpi measurement of the same font and text.
    EXPECT_EQ(found->dx, TextMeasurer(96).advances(f, text));
    // The font record gives 12 points at 96 dpi as a character height of 16.
    MetafileReader r2(page.bytes());
    while (r2.next()) {
        if (r2.type() == emr::ExtCreateFontIndirectW) {
            // Offset 12 is the font height, after the type, the size and the object slot.
            EXPECT_EQ(*readI32(r2.record(), 12), -16);
        }
    }
}

TEST(MetafileCanvas, DrawingAfterCloseIsIgnored)
{
    Metafile page = Metafile::withPixelSize(50, 50);
    MetafileCanvas c(page);
    c.rectangle(Rect{1, 1, 5, 5});
    c.close();
    const QByteArray closed = page.bytes();
    // After close(), further drawing and a second close() must leave the bytes exactly as they
    // were.
    c.rectangle(Rect{10, 10, 20, 20});
    c.textOut(0, 0, u"x");
    c.close();
    EXPECT_TRUE(c.isClosed());
    EXPECT_EQ(page.bytes(), closed);
}
