// The printable base, shapes and pictures (also of the graphic controls), query parameters
// from the environment and the design colour sets.
#include "ControlsTestSupport.h"

#include "report/BRDesignColors.h"
#include "report/BRQueryParams.h"
#include "report/grimgctrl.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/text/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ctltest;
namespace emr = platform::gdi::emr;
namespace gdi = platform::gdi;

namespace {

// Controls take their report per call, so each case can use a fresh FakeReport whose finish()
// gives the drawn page for readOps to parse.
class GraphicsTest : public ::testing::Test
{
protected:
    template <class T>
    std::unique_ptr<T> make(FakeReport &r)
    {
        auto c = std::make_unique<T>();
        c->SetParent(&r, &band);
        return c;
    }
    // Values are in Size units; the expectations treat 254 units as 96 pixels, one inch, so a unit
    // is a tenth of a millimetre.
    static void place(TBRPrintable &c, long double left, long double top, long double width, long double height)
    {
        c.Size().SetLeft(left);
        c.Size().SetTop(top);
        c.Size().SetWidth(width);
        c.Size().SetHeight(height);
    }
    // A fixture that cannot be opened gives an empty array, so the later checks on the picture
    // fail instead of this call.
    static QByteArray fixture(const char *name)
    {
        QFile f(QStringLiteral(KORVADEN_FIXTURES "/pictures/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before the band, so the print system exists while the band is built and outlives
    // it.
    printtest::ScopedPrintSystem system {printtest::ScopedPrintSystem::noPrinters()};
    FakeBand band;
};

} // namespace

TEST_F(GraphicsTest, PrintableGeometryAndAlignment)
{
    FakeReport report;
    TBRLabel fresh;
    // 1 mm square in Size, 10 x 10 pixels until the Size is applied.
    EXPECT_EQ(fresh.Size().Width(), 10.0L);
    EXPECT_EQ(fresh.Size().Height(), 10.0L);
    EXPECT_EQ(fresh.PixelWidth(), 10);
    EXPECT_EQ(fresh.PixelHeight(), 10);

    TBRShape shape;
    // 96 pixels at 96 per inch become 254 units; a left of 20 pixels becomes 20 * 254 / 96, about
    // 52.9 units.
    shape.SetBounds(20, 30, 96, 48);
    EXPECT_DOUBLE_EQ(double(shape.Size().Width()), 254.0);
    EXPECT_DOUBLE_EQ(double(shape.Size().Left()), 20 * 254.0 / 96);
    // Bounds equal to the current ones write nothing, also off whole pixels.
    shape.Size().SetTop(81); // 30.6 pixels
    // 30.6 pixels round to 31.
    EXPECT_EQ(shape.PixelTop(), 31);
    // Passing the rounded pixels back must not turn Top into 31 pixels' worth (about 82.0 units);
    // it stays at 81.
    shape.SetBounds(shape.PixelLeft(), shape.PixelTop(), shape.PixelWidth(), shape.PixelHeight());
    EXPECT_EQ(shape.Size().Top(), 81.0L);
    // A changed pixel value is converted: 96 pixels become 254 units.
    shape.SetBounds(shape.PixelLeft(), 96, shape.PixelWidth(), shape.PixelHeight());
    EXPECT_DOUBLE_EQ(double(shape.Size().Top()), 254.0);

    // Loading: stored pixel bounds stand in for positions the stored Size left at 0.
    TBRLabel loaded;
    loaded.SetLoading(true);
    // Pixel bounds set while loading are kept; Loaded takes left and top from them because Size
    // left those at 0, while the non-zero stored width of 254 wins over 70 pixels and gives 96.
    loaded.SetBounds(5, 6, 70, 30);
    loaded.Size().SetLeft(0);
    loaded.Size().SetTop(0);
    loaded.Size().SetWidth(254);
    loaded.SetFontSize(14);
    loaded.Loaded();
    EXPECT_FALSE(loaded.Loading());
    EXPECT_EQ(loaded.PixelLeft(), 5);
    EXPECT_EQ(loaded.PixelTop(), 6);
    EXPECT_EQ(loaded.PixelWidth(), 96);
    EXPECT_DOUBLE_EQ(double(loaded.Size().Left()), 5 * 254.0 / 96);
    EXPECT_EQ(loaded.Font().size, 14);

    struct Case {
        const char *name;
        TAlignment alignment;
        int left;
    };
    // A 50-pixel control on a 101-pixel band: right gives 101 - 50 = 51 and centre gives (101 -
    // 50) / 2 = 25.5, taken as 25; on 201 pixels these become 151 and 75.
    const Case cases[] = {
        {"left", taLeftJustify, 0},
        {"right", taRightJustify, 51},
        {"centre rounds toward zero", taCenter, 25},
    };
    band.pixelWidth = 101;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = make<TBRShape>(report);
        // Left 7 is replaced once the control aligns to the band.
        s->SetBounds(7, 0, 50, 10);
        s->SetAlignment(c.alignment);
        s->SetAlignToBand(true);
        EXPECT_EQ(s->PixelLeft(), c.left);
        // A resized band re-aligns its controls.
        band.pixelWidth = 201;
        // The band's width is changed before the control is notified, and it is set back to 101
        // for the next case.
        s->BandNotification(&band, 2);
        EXPECT_EQ(s->PixelLeft(), c.alignment == taLeftJustify ? 0 : c.alignment == taRightJustify ? 151 : 75);
        band.pixelWidth = 101;
    }
}

// The image's picture is empty, so a BitBlt or a Rectangle record can only come from the frame.
TEST_F(GraphicsTest, BaseFramePrintsOnlyWithASideAndNotDuringExport)
{
    struct Case {
        const char *name;
        bool side;
        bool exporting;
        bool drawn;
    };
    const Case cases[] = {
        {"no side", false, false, false},
        {"one side", true, false, true},
        {"export run", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport report;
        RecordingFilter filter;
        // Setting a filter with normalEnd false makes this run an export.
        if (c.exporting) {
            report.filter = &filter;
            report.normalEnd = false;
        }
        auto image = make<TBRImage>(report); // an empty picture: only the frame can draw
        place(*image, 100, 100, 200, 100);
        image->Frame().DrawLeft = c.side;
        image->Prepare();
        image->Print(0, 0);
        const auto ops = readOps(report.finish());
        const bool drawn = !opsOfType(ops, emr::BitBlt).empty() || !opsOfType(ops, emr::Rectangle).empty();
        EXPECT_EQ(drawn, c.drawn);
    }
}

// Rectangle, circle and round rectangle each emit one figure record, and every line emits a
// MoveToEx and LineTo pair.
TEST_F(GraphicsTest, ShapesDrawTheirFigures)
{
    struct Case {
        const char *name;
        TBRShapeType shape;
        std::vector<quint32> records;
    };
    const Case cases[] = {
        {"rectangle", brsRectangle, {emr::Rectangle}},
        {"circle", brsCircle, {emr::Ellipse}},
        {"vertical line", brsVertLine, {emr::MoveToEx, emr::LineTo}},
        {"horizontal line", brsHorLine, {emr::MoveToEx, emr::LineTo}},
        {"top and bottom", brsTopAndBottom, {emr::MoveToEx, emr::LineTo, emr::MoveToEx, emr::LineTo}},
        {"right and left", brsRightAndLeft, {emr::MoveToEx, emr::LineTo, emr::MoveToEx, emr::LineTo}},
        {"round rectangle", brsRoundRect, {emr::RoundRect}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport report;
        auto shape = make<TBRShape>(report);
        shape->SetShape(c.shape);
        place(*shape, 100, 200, 400, 30);
        shape->Prepare();
        // The top offset of 1000 puts the shape's top of 200 at 1200 and its bottom at 1230.
        shape->Print(0, 1000);
        std::vector<quint32> records;
        std::vector<Op> figures;
        for (const Op &op : readOps(report.finish())) {
            // Only figure records are kept, so pen, brush and other setup records do not affect
            // the sequence.
            if (op.type == emr::Rectangle || op.type == emr::Ellipse || op.type == emr::MoveToEx
                || op.type == emr::LineTo || op.type == emr::RoundRect) {
                records.push_back(op.type);
                figures.push_back(op);
            }
        }
        EXPECT_EQ(records, c.records);
        const TBRPrinter &p = *report.printer;
        // 1000 + 200 + 30 / 2 = 1215, running from left 100 to 100 + 400 = 500.
        if (c.shape == brsHorLine) {
            // A 3 mm high line lies 1.5 mm below the top.
            EXPECT_EQ(figures[0].args, (std::vector<int> {p.XPos(100), p.YPos(1215)}));
            EXPECT_EQ(figures[1].args, (std::vector<int> {p.XPos(500), p.YPos(1215)}));
        }
        if (c.shape == brsRoundRect) { // RoundFactor 0: square corners
            EXPECT_EQ(figures[0].args,
                      (std::vector<int> {p.XPos(100), p.YPos(1200), p.XPos(500), p.YPos(1230), 0, 0}));
        }
        if (c.shape == brsRectangle) {
            EXPECT_EQ(figures[0].args, (std::vector<int> {p.XPos(100), p.YPos(1200), p.XPos(500), p.YPos(1230)}));
        }
    }
}

// During an export the shape goes to the filter with its position in device units, print offset
// included (100 + 50, 200 + 60), and no Rectangle reaches the page.
TEST_F(GraphicsTest, ShapeDuringAnExportGoesToTheFilterOnly)
{
    FakeReport report;
    RecordingFilter filter;
    report.filter = &filter;
    report.normalEnd = false;
    auto shape = make<TBRShape>(report);
    place(*shape, 100, 200, 400, 30);
    shape->Prepare();
    shape->Print(50, 60);
    ASSERT_EQ(filter.graphics.size(), 1u);
    EXPECT_EQ(filter.graphics[0].control, shape.get());
    EXPECT_DOUBLE_EQ(double(filter.graphics[0].x), report.printer->XPos(150));
    EXPECT_DOUBLE_EQ(double(filter.graphics[0].y), report.printer->YPos(260));
    EXPECT_TRUE(opsOfType(readOps(report.finish()), emr::Rectangle).empty());
}

TEST_F(GraphicsTest, ImagesAtNaturalSizeStretchedAndCentred)
{
    QImage inch(96, 96, QImage::Format_RGB32);
    inch.fill(Qt::red);
    const gdi::Picture picture = gdi::Picture::fromImage(inch);

    // A 500 by 200 box at (100, 100) is 189 by 75 pixels (188.98 and 75.6) starting at 38 (37.8);
    // centring the 96-pixel picture gives x = 38 + 46 = 84 and y = 38 - 10 = 28.
    struct Case {
        const char *name;
        bool stretch;
        bool center;
        std::vector<int> dest; // x, y, cx, cy at 96 dpi for a 50 x 20 mm box at (100, 100)
    };
    // 96 screen pixels are 25.4 mm: 96 output pixels on the 96-dpi stored page.
    const Case cases[] = {
        {"natural size", false, false, {38, 38, 96, 96}},
        {"stretched", true, false, {38, 38, 189, 75}},
        {"centred", false, true, {38 + (189 - 96) / 2, 38 + (76 - 96) / 2, 96, 96}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport report;
        auto image = make<TBRImage>(report);
        image->SetPicture(picture);
        image->SetStretch(c.stretch);
        image->SetCenter(c.center);
        place(*image, 100, 100, 500, 200);
        image->Prepare();
        image->Print(0, 0);
        const auto ops = readOps(report.finish());
        const auto bits = opsOfType(ops, emr::StretchDIBits);
        ASSERT_EQ(bits.size(), 1u);
        EXPECT_EQ(bits[0].args, c.dest);
        // Unstretched pictures are clipped to the box.
        EXPECT_EQ(!opsOfType(ops, emr::ExtSelectClipRgn).empty() || !opsOfType(ops, emr::IntersectClipRect).empty(),
                  !c.stretch);
    }

    // With AutoSize, setting the picture resizes the control to the picture's pixel size, 6 by 4
    // for this fixture.
    TBRImage autoSized;
    autoSized.SetAutoSize(true);
    autoSized.SetPicture(gdi::Picture::fromBytes(fixture("small.bmp")));
    EXPECT_EQ(autoSized.PixelWidth(), 6);
    EXPECT_EQ(autoSized.PixelHeight(), 4);
}

// Both image classes must draw a blob's picture, fill an empty blob with the control colour when
// stretched, and draw nothing for a non-blob or missing field.
TEST_F(GraphicsTest, DatabaseImages)
{
    TBRMemoryDataSet data(u"Q"_qs,
                          {{u"RESIM"_qs, TBRFieldKind::Other}, {u"ADI"_qs, TBRFieldKind::String}});
    // Record 0 holds a bitmap and record 1 an empty blob.
    data.AppendRecord({fixture("small.bmp"), u"Ekmek"_qs});
    data.AppendRecord({QByteArray(), u"Simit"_qs});
    struct Case {
        const char *name;
        QString field;
        int record;
        bool stretch;
        quint32 expected; // record drawn, 0 = nothing
    };
    const Case cases[] = {
        {"picture stretched", u"RESIM"_qs, 0, true, emr::StretchDIBits},
        {"picture centred", u"RESIM"_qs, 0, false, emr::StretchDIBits},
        {"empty blob stretched paints the colour", u"RESIM"_qs, 1, true, emr::BitBlt},
        {"not a blob field draws nothing", u"ADI"_qs, 0, true, 0},
        {"missing field draws nothing", u"YOK"_qs, 0, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs against both classes so their shared behaviour is checked together.
        for (auto *kind : {"plain", "graphic"}) {
            SCOPED_TRACE(kind);
            FakeReport report;
            std::unique_ptr<TBRPrintable> image;
            if (std::string(kind) == "plain") {
                auto i = make<TBRDBImage>(report);
                i->SetDataSet(&data);
                i->SetDataField(c.field);
                i->SetStretch(c.stretch);
                image = std::move(i);
            } else {
                auto i = make<TBRGrDBImage>(report);
                i->SetDataSet(&data);
                i->SetDataField(c.field);
                i->SetStretch(c.stretch);
                i->SetCenter(true);
                image = std::move(i);
            }
            // The blue colour gives the empty-blob case something to paint, seen as a BitBlt
            // record.
            image->SetColor(gdi::rgb(0, 0, 255));
            place(*image, 0, 0, 300, 300);
            image->Prepare();
            // The record is chosen after Prepare, since the picture is read from the current
            // record at Print.
            data.First();
            for (int i = 0; i < c.record; ++i)
                data.Next();
            image->Print(0, 0);
            const auto ops = readOps(report.finish());
            const bool bits = !opsOfType(ops, emr::StretchDIBits).empty();
            const bool fill = !opsOfType(ops, emr::BitBlt).empty();
            EXPECT_EQ(bits, c.expected == emr::StretchDIBits);
            EXPECT_EQ(fill, c.expected == emr::BitBlt);
        }
    }
}

// Each control's entries reach only the filters that take them: the rule reaches HTML and PDF, the
// PDF shape only PDF, and the picture every filter.
TEST_F(GraphicsTest, GraphicControlsReachOnlyTheirFilters)
{
    struct Case {
        const char *name;
        QString extension;
        int ruleGraphics;
        int shapeGraphics;
        int imageGraphics;
    };
    const Case cases[] = {
        {"text filter", u"TXT"_qs, 0, 0, 1},
        {"HTML filter", u"HTM"_qs, 1, 0, 1},
        {"PDF filter", u"pdf"_qs, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport report;
        RecordingFilter filter(c.extension);
        report.filter = &filter;
        report.normalEnd = false;
        auto rule = make<TBRHRule>(report);
        auto shape = make<TBRPDFShape>(report);
        auto image = make<TBRGrImage>(report);
        for (TBRPrintable *p : std::initializer_list<TBRPrintable *> {rule.get(), shape.get(), image.get()}) {
            p->Prepare();
            p->Print(0, 0);
        }
        // Counts the filter entries that belong to one control.
        auto count = [&](TBRPrintable *p) {
            return static_cast<int>(std::count_if(filter.graphics.begin(), filter.graphics.end(),
                                                  [p](const auto &g) { return g.control == p; }));
        };
        EXPECT_EQ(count(rule.get()), c.ruleGraphics);
        EXPECT_EQ(count(shape.get()), c.shapeGraphics);
        EXPECT_EQ(count(image.get()), c.imageGraphics);
        // Nothing is drawn while exporting.
        const auto ops = readOps(report.finish());
        EXPECT_TRUE(opsOfType(ops, emr::LineTo).empty());
        EXPECT_TRUE(opsOfType(ops, emr::Rectangle).empty());
    }
}

TEST_F(GraphicsTest, RuleAndPdfShapeOnThePage)
{
    FakeReport report;
    auto rule = make<TBRHRule>(report);
    place(*rule, 0, 0, 100, 10);
    auto round = make<TBRPDFShape>(report);
    round->SetShapeType(brsRoundRect);
    place(*round, 0, 0, 100, 100);
    rule->Prepare();
    round->Prepare();
    rule->Print(0, 0);
    round->Print(0, 0);
    const TBRPrinter &p = *report.printer;
    const auto ops = readOps(report.finish());
    const auto moves = opsOfType(ops, emr::MoveToEx);
    const auto lines = opsOfType(ops, emr::LineTo);
    // The rule: one line at half its height across its width. The round rectangle: nothing.
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    // Half of the height of 10 is 5, and the line runs from left 0 to 0 + 100.
    EXPECT_EQ(moves[0].args, (std::vector<int> {0, p.YPos(5)}));
    EXPECT_EQ(lines[0].args, (std::vector<int> {p.XPos(100), p.YPos(5)}));
    EXPECT_TRUE(opsOfType(ops, emr::RoundRect).empty());
    EXPECT_TRUE(opsOfType(ops, emr::Rectangle).empty());
}

// FittedRect places a picture of the given pixel size inside the control's 96 by 96 output pixels.
TEST_F(GraphicsTest, FittedPictureRectangles)
{
    FakeReport report;
    TBRGrDBImage image;
    image.SetParent(&report, &band);
    place(image, 0, 0, 254, 254); // 96 x 96 output pixels
    const TBRPrinter &p = *report.printer;
    struct Case {
        const char *name;
        TFitMode mode;
        int pictureWidth;
        int pictureHeight;
        gdi::Rect expected;
    };
    // A 200 by 100 picture fitted inside keeps its 2:1 ratio, so it is 96 by 48 and starts (96 -
    // 48) / 2 = 24 from the top, ending at 72; keep width gives a height of 254 / 2 = 127 units,
    // compared through YPos.
    const Case cases[] = {
        // Twice as wide as high: half the height, centred vertically.
        {"inside, wide picture", fmInsideProp, 200, 100, {0, 24, 96, 72}},
        {"inside, tall picture", fmInsideProp, 100, 200, {24, 0, 72, 96}},
        {"keep width", fmKeepWidth, 200, 100, {0, 0, 96, p.YPos(127)}},
        {"keep height", fmKeepHeight, 100, 200, {0, 0, p.XPos(127), 96}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The same control is reused; only the fit mode changes between cases.
        image.SetFitMode(c.mode);
        EXPECT_EQ(image.FittedRect(p, 0, 0, c.pictureWidth, c.pictureHeight), c.expected);
    }
}

// Each parameter named like an environment function gets that function's value, converted to the
// parameter's type, and then the query is opened.
TEST_F(GraphicsTest, QueryParametersFromTheEnvironment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::db::Connection connection;
    platform::db::ConnectionParams params;
    // A new SQLite file in a temporary directory, created when the connection opens.
    params.provider = platform::db::Provider::SQLite;
    params.filePath = dir.filePath(u"t.db"_qs);
    params.password = u"anahtar"_qs;
    params.create = true;
    connection.open(params);

    TBREvEnvironment env;
    env.AddFunction(u"ADI"_qs, u"'Ali'"_qs);
    env.AddFunction(u"SAYI"_qs, u"5"_qs);
    env.AddFunction(u"TARIH"_qs, u"'12.12.2026'"_qs);
    env.AddFunction(u"KOTU"_qs, u"'31.02.2026'"_qs);
    env.AddFunction(u"TIPSIZ"_qs, u"'doldurulmaz'"_qs);

    platform::db::Query query(connection);
    query.setSql(u"SELECT :ADI AS A, :SAYI AS B, :TARIH AS C, :DIGER AS D, :TIPSIZ AS E"_qs);
    query.paramByName(u"ADI"_qs).setDataType(platform::db::FieldType::String);
    // An integer value does not fill a string parameter.
    query.paramByName(u"SAYI"_qs).setAsString(u"önceki"_qs);
    query.paramByName(u"TARIH"_qs).setDataType(platform::db::FieldType::Date);
    // DIGER has no environment function, so it keeps its value of 9.
    query.paramByName(u"DIGER"_qs).setAsInteger(9);
    // True because some parameter names match environment functions.
    EXPECT_TRUE(BRQueryUsesEnvironment(query, env));
    SetQueryParamsFromEnvironment(query, env);
    EXPECT_TRUE(query.isActive());
    EXPECT_EQ(query.paramByName(u"ADI"_qs).value().toString(), u"Ali"_qs);
    EXPECT_EQ(query.paramByName(u"SAYI"_qs).value().toString(), u"önceki"_qs);
    EXPECT_EQ(query.paramByName(u"TARIH"_qs).value().toDate(), QDate(2026, 12, 12));
    EXPECT_EQ(query.paramByName(u"DIGER"_qs).value().toInt(), 9);
    // A parameter without a type is not filled.
    EXPECT_TRUE(query.paramByName(u"TIPSIZ"_qs).value().isNull());

    // A date that does not parse raises and leaves the query closed.
    platform::db::Query bad(connection);
    bad.setSql(u"SELECT :KOTU AS A"_qs);
    bad.paramByName(u"KOTU"_qs).setDataType(platform::db::FieldType::Date);
    // '31.02.2026' names 31 February, which is not a date, so conversion throws ConvertError
    // before the query opens.
    EXPECT_THROW(SetQueryParamsFromEnvironment(bad, env), platform::text::ConvertError);
    EXPECT_FALSE(bad.isActive());
}

// 0 to 256 colours pick the low-colour set, and 257 or -1 pick the full set; the ruler font is the
// same in both.
TEST(DesignColors, ChosenByTheScreensColourCount)
{
    struct Case {
        int colors;
        bool low;
    };
    const Case cases[] = {{0, true}, {16, true}, {256, true}, {257, false}, {-1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.colors);
        InitDesignColors(c.colors);
        const TBRDesignColors set = BRDesignColors();
        EXPECT_EQ(set.MarginPenColor, c.low ? 0x808080u : 0xFF8080u);
        EXPECT_EQ(set.MinorRulerStyle, c.low ? gdi::PenStyle::Dot : gdi::PenStyle::Solid);
        EXPECT_EQ(set.RulerFontName, u"Small Fonts"_qs);
    }
    // Leaves the full-colour set in force after the test, as the -1 case does.
    InitDesignColors(-1);
}

// A page of every kind of control is an EMF that another program reads, texts and all.
TEST_F(GraphicsTest, PageOfControlsIsReadableByEmf2Svg)
{
    const QString tool = QStringLiteral("/usr/bin/emf2svg-conv");
    // The converter is looked for only at this fixed path; without it the test is skipped.
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "emf2svg-conv is not installed";
    FakeReport report;
    auto label = make<TBRLabel>(report);
    // Non-ASCII letters and an en dash check that the text survives the conversion unchanged.
    label->SetCaption(u"Fırın Şubesi – İğdır"_qs);
    place(*label, 100, 100, 600, 60);
    label->Frame().DrawBottom = true;
    auto shape = make<TBRShape>(report);
    shape->SetShape(brsCircle);
    place(*shape, 100, 300, 300, 300);
    auto image = make<TBRImage>(report);
    image->SetPicture(gdi::Picture::fromBytes(fixture("small.jpg")));
    image->SetStretch(true);
    place(*image, 500, 300, 300, 200);
    for (TBRPrintable *p : std::initializer_list<TBRPrintable *> {label.get(), shape.get(), image.get()}) {
        p->Prepare();
        p->Print(0, 0);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile emf(dir.filePath(u"page.emf"_qs));
    ASSERT_TRUE(emf.open(QIODevice::WriteOnly));
    // The bytes of the finished page are written out as the EMF file.
    emf.write(report.finish().bytes());
    emf.close();
    const auto result = platform::sys::runProcess(
        tool, {QStringLiteral("-i"), emf.fileName(), QStringLiteral("-o"), dir.filePath(u"page.svg"_qs)});
    EXPECT_TRUE(result.ok()) << result.standardError.toStdString();
    QFile svgFile(dir.filePath(u"page.svg"_qs));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(svgFile.readAll());
    // The SVG must hold the label text, an ellipse for the circle and an image element for the
    // picture; the first 2000 characters are printed on failure.
    EXPECT_TRUE(svg.contains(u"Fırın Şubesi – İğdır"_qs)) << svg.left(2000).toStdString();
    EXPECT_TRUE(svg.contains(u"<ellipse"_qs)) << svg.left(2000).toStdString();
    EXPECT_TRUE(svg.contains(u"<image"_qs)) << svg.left(2000).toStdString();
}

// Stretched fills the box unclipped; without stretch or clip image the picture still fills the box
// but is clipped; with clip image it keeps its natural size, clipped and centred when asked.
TEST_F(GraphicsTest, GraphicImageDestinations)
{
    QImage inch(96, 96, QImage::Format_RGB32);
    inch.fill(Qt::blue);
    struct Case {
        const char *name;
        bool stretch;
        bool clipImage;
        bool center;
        std::vector<int> dest; // for a 50 x 20 mm box at (100, 100) on the 96-dpi page
        bool clipped;
    };
    const Case cases[] = {
        {"stretched into the box", true, false, false, {38, 38, 189, 75}, false},
        {"without clip image: the box, clipped", false, false, false, {38, 38, 189, 75}, true},
        {"clip image: natural size", false, true, false, {38, 38, 96, 96}, true},
        {"clip image and centre", false, true, true, {38 + (189 - 96) / 2, 38 + (76 - 96) / 2, 96, 96}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport report;
        auto image = make<TBRGrImage>(report);
        image->SetPicture(gdi::Picture::fromImage(inch));
        image->SetStretch(c.stretch);
        image->SetClipImage(c.clipImage);
        image->SetCenter(c.center);
        place(*image, 100, 100, 500, 200);
        image->Prepare();
        image->Print(0, 0);
        const auto ops = readOps(report.finish());
        const auto bits = opsOfType(ops, emr::StretchDIBits);
        ASSERT_EQ(bits.size(), 1u);
        EXPECT_EQ(bits[0].args, c.dest);
        // Only ExtSelectClipRgn counts as clipping for this control.
        EXPECT_EQ(!opsOfType(ops, emr::ExtSelectClipRgn).empty(), c.clipped);
    }
}
