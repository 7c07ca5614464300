// Text controls: word wrap, auto-size, alignment, printing on the page and into an export
// filter, stretching across pages, OnPrint.
#include "ControlsTestSupport.h"

#include "platform/gdi/MetafileCanvas.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace emr = platform::gdi::emr;

namespace {

class LabelTest : public ::testing::Test
{
protected:
    printtest::ScopedPrintSystem system {printtest::ScopedPrintSystem::noPrinters()};
    FakeReport report;
    FakeBand band;

    template <class T>
    std::unique_ptr<T> make()
    {
        auto c = std::make_unique<T>();
        c->SetParent(&report, &band);
        return c;
    }
    int width(const QString &text) const { return report.PrinterTextWidth(platform::gdi::Font(), text); }
    // The line height the labels print with, in 0.1 mm.
    long double lineHeight() const
    {
        return report.measurer.textHeight(platform::gdi::Font()) / report.printer->YFactor();
    }
};

} // namespace

TEST_F(LabelTest, WordWrapWithoutAutoSize)
{
    struct Case {
        const char *name;
        QString text;
        QString widthOf; // the control is exactly as wide as this text
        int extra;       // pixels added to that width
        bool wordWrap;
        QStringList expected;
    };
    const Case cases[] = {
        {"delimiter stays with its word", u"Merhaba dünya"_qs, u"Merhaba "_qs, 0, true, {u"Merhaba "_qs, u"dünya"_qs}},
        {"wraps after a hyphen", u"kara-kış"_qs, u"kara-"_qs, 0, true, {u"kara-"_qs, u"kış"_qs}},
        // Every line end breaks a line: LF (text typed on Linux), CR LF and CR.
        {"line feed breaks", u"bir\ngün"_qs, u"birgün ve"_qs, 0, true, {u"bir"_qs, u"gün"_qs}},
        {"carriage return and line feed break once", u"bir\r\ngün"_qs, u"birgün ve"_qs, 0, true,
         {u"bir"_qs, u"gün"_qs}},
        {"carriage return breaks", u"bir\rgün"_qs, u"birgün ve"_qs, 0, true, {u"bir"_qs, u"gün"_qs}},
        {"empty line between line feeds", u"bir\n\ngün"_qs, u"birgün ve"_qs, 0, true,
         {u"bir"_qs, QString(), u"gün"_qs}},
        // A word wider than the box breaks across lines; no character is lost.
        {"word twice as wide", u"WWWWWWWW"_qs, u"WWWW"_qs, 1, true, {u"WWWW"_qs, u"WWWW"_qs}},
        {"long word after a short one", u"ab WWWWWWWWWW yz"_qs, u"WWWW"_qs, 1, true,
         {u"ab "_qs, u"WWWW"_qs, u"WWWW"_qs, u"WW yz"_qs}},
        {"box narrower than a letter", u"WW"_qs, u"i"_qs, 0, true, {u"W"_qs, u"W"_qs}},
        {"empty caption", QString(), u"abc"_qs, 0, true, {QString()}},
        {"without word wrap the overflow is dropped", u"Merhaba dünya güzel"_qs, u"Merhaba "_qs, 0, false,
         {u"Merhaba "_qs}},
        {"fits on one line", u"a b c"_qs, u"a b c"_qs, 0, true, {u"a b c"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto label = make<TBRLabel>();
        label->SetAutoSize(false);
        label->SetWordWrap(c.wordWrap);
        label->SetBounds(0, 0, width(c.widthOf) + c.extra, 20);
        label->SetCaption(c.text);
        EXPECT_EQ(label->FormattedLines(), c.expected);
    }
}

TEST_F(LabelTest, AutoSizeFollowsTheLongestLineAndKeepsTheAlignedEdge)
{
    struct Case {
        const char *name;
        TAlignment alignment;
        int expectedLeft; // for a 100 pixel label at 200 whose text needs w
    };
    const QString text = u"İki satır\rolan yazı"_qs;
    const int w = std::max(width(u"İki satır"_qs), width(u"olan yazı"_qs));
    const Case cases[] = {
        {"left", taLeftJustify, 200},
        {"right keeps the right edge", taRightJustify, 200 + 100 - w},
        {"centre", taCenter, 200 + (100 - w) / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto label = make<TBRLabel>();
        label->SetAlignment(c.alignment);
        label->SetBounds(200, 0, 100, 5);
        label->SetCaption(text);
        EXPECT_EQ(label->FormattedLines(), (QStringList {u"İki satır"_qs, u"olan yazı"_qs}));
        EXPECT_EQ(label->PixelWidth(), w);
        EXPECT_EQ(label->PixelLeft(), c.expectedLeft);
        // At least one line high.
        EXPECT_EQ(label->PixelHeight(), report.measurer.textHeight(platform::gdi::Font()) + 1);
    }
    // An empty caption still keeps one line's height.
    auto empty = make<TBRLabel>();
    empty->SetBounds(0, 0, 50, 3);
    empty->SetCaption(QString());
    EXPECT_EQ(empty->FormattedLines(), QStringList {QString()});
    EXPECT_EQ(empty->PixelHeight(), report.measurer.textHeight(platform::gdi::Font()) + 1);
}

// The box, the alignment and the text may come in any order (a layout sets them in its own):
// the auto-sized label ends up in the same place, and a later text keeps that edge too.
TEST_F(LabelTest, AutoSizeKeepsTheLaidOutEdgeWhateverTheOrderOfSettings)
{
    const QString text = u"Kısa yazı"_qs;
    const QString wider = u"Bundan çok daha uzun bir yazı"_qs;
    const int w = width(text);
    struct Case {
        const char *name;
        TAlignment alignment;
        int expectedLeft; // for a 100 pixel box at 200
        int widerLeft;
    };
    const Case cases[] = {
        {"left", taLeftJustify, 200, 200},
        {"right", taRightJustify, 300 - w, 300 - width(wider)},
        {"centre", taCenter, 200 + (100 - w) / 2, 200 + (100 - width(wider)) / 2},
    };
    enum Step { Align, Bounds, Text, AutoSizeOffOn };
    std::vector<Step> steps {Align, Bounds, Text, AutoSizeOffOn};
    for (const Case &c : cases) {
        std::sort(steps.begin(), steps.end());
        do {
            SCOPED_TRACE(testing::Message() << c.name << ", order " << steps[0] << steps[1] << steps[2] << steps[3]);
            auto label = make<TBRLabel>();
            for (Step step : steps) {
                switch (step) {
                case Align:
                    label->SetAlignment(c.alignment);
                    break;
                case Bounds:
                    label->SetBounds(200, 0, 100, 5);
                    break;
                case Text:
                    label->SetCaption(text);
                    break;
                case AutoSizeOffOn:
                    label->SetAutoSize(false);
                    label->SetAutoSize(true);
                    break;
                }
            }
            EXPECT_EQ(label->PixelWidth(), w);
            EXPECT_NEAR(label->PixelLeft(), c.expectedLeft, 1);
            label->SetCaption(wider);
            EXPECT_NEAR(label->PixelLeft(), c.widerLeft, 1);
            // Without auto-size the label prints in its box as laid out.
            label->SetAutoSize(false);
            EXPECT_EQ(label->PixelLeft(), 200);
            EXPECT_EQ(label->PixelWidth(), 100);
        } while (std::next_permutation(steps.begin(), steps.end()));
    }
}

TEST_F(LabelTest, PrintsLinesAtTheirPositionsOnThePage)
{
    struct Case {
        const char *name;
        TAlignment alignment;
        quint32 align; // text alignment flag of the page
    };
    const Case cases[] = {
        {"left", taLeftJustify, platform::gdi::textalign::Left},
        {"right", taRightJustify, platform::gdi::textalign::Right},
        {"centre", taCenter, platform::gdi::textalign::Center},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport run;
        auto label = std::make_unique<TBRLabel>();
        label->SetParent(&run, &band);
        label->SetAutoSize(false);
        label->SetAlignment(c.alignment);
        label->SetCaption(u"Satır bir\rSatır iki"_qs);
        label->Size().SetLeft(100);
        label->Size().SetTop(50);
        label->Size().SetWidth(400);
        label->Size().SetHeight(200);
        label->Prepare();
        label->Print(10, 300);
        const auto ops = readOps(run.finish());
        const auto texts = opsOfType(ops, emr::ExtTextOutW);
        ASSERT_EQ(texts.size(), 2u);
        const TBRPrinter &p = *run.printer;
        long double x = 110;
        if (c.alignment == taRightJustify)
            x += 400;
        else if (c.alignment == taCenter)
            x += 200;
        EXPECT_EQ(texts[0].text, u"Satır bir"_qs);
        EXPECT_EQ(texts[0].args, (std::vector<int> {p.XPos(x), p.YPos(350)}));
        EXPECT_EQ(texts[1].text, u"Satır iki"_qs);
        EXPECT_EQ(texts[1].args, (std::vector<int> {p.XPos(x), p.YPos(350 + lineHeight())}));
        const auto aligns = opsOfType(ops, emr::SetTextAlign);
        // The page starts left-aligned: a left label needs no alignment record.
        const quint32 last = aligns.empty() ? 0 : static_cast<quint32>(aligns.back().args[0]);
        EXPECT_EQ(last & platform::gdi::textalign::HorizontalMask, c.align);
        // The opaque white background is filled first.
        const auto fills = opsOfType(ops, emr::BitBlt);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].args, (std::vector<int> {p.XPos(110), p.YPos(350), p.XPos(510) - p.XPos(110),
                                                    p.YPos(550) - p.YPos(350)}));
        EXPECT_TRUE(label->PrintFinished());
    }
}

TEST_F(LabelTest, ShrinkToFitPrintsTheWholeTextInASmallerFont)
{
    struct Case {
        const char *name;
        QString text;
        QString widthOf; // the box is as wide as this text at the design size
        int lines;       // and as high as this many lines
        bool shrinks;
        QStringList printed;
    };
    const Case cases[] = {
        {"an amount one character too wide", u"1583333,17"_qs, u"1583333,1"_qs, 1, true, {u"1583333,17"_qs}},
        {"a word with no break at all", u"DokuzYüzDoksanDokuz-Ytl-Elli-Ykr"_qs, u"DokuzYüz"_qs, 1, true,
         {u"DokuzYüzDoksanDokuz-Ytl-Elli-Ykr"_qs}},
        {"text that fits keeps its size", u"26151,41"_qs, u"26151,41"_qs, 1, false, {u"26151,41"_qs}},
        {"wrapping comes first when the box has the lines", u"Merhaba dünya"_qs, u"Merhaba "_qs, 2, false,
         {u"Merhaba "_qs, u"dünya"_qs}},
        {"two lines in a box of one", u"Merhaba dünya"_qs, u"Merhaba "_qs, 1, true, {u"Merhaba dünya"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFilter filter;
        report.filter = &filter;
        report.normalEnd = false;
        auto label = make<TBRLabel>();
        label->SetAutoSize(false);
        label->SetShrinkToFit(true);
        const int design = label->Font().size;
        const int boxWidth = width(c.widthOf);
        label->SetBounds(0, 0, boxWidth, c.lines * report.TextWidth(label->Font(), QString()) + 1);
        label->SetCaption(c.text);
        label->Prepare();
        label->Print(0, 0);

        QStringList printed;
        for (const auto &t : filter.texts) {
            printed << t.text;
            EXPECT_EQ(t.fontSize < design, c.shrinks) << t.fontSize;
            platform::gdi::Font f = label->Font();
            f.size = t.fontSize;
            EXPECT_LE(report.PrinterTextWidth(f, t.text), boxWidth) << t.text.toStdString();
        }
        EXPECT_EQ(printed, c.printed);
        // The design font is back for the next print.
        EXPECT_EQ(label->Font().size, design);
    }
}

// Fixed boxes close to a whole number of lines, on a stored page (96 dpi) and on printers of
// other resolutions, in the layouts' faces and sizes. The box's line count is the page's own:
// a text that must shrink prints every character, each line within the box's width and
// ending no lower than its bottom (the page allows 0.1 mm), and a text of many short lines
// prints exactly the lines the box says it holds. Read back from what the page and the
// export filter got.
TEST(LabelBoxTest, TextNearWholeLinesPrintsWholeInsideItsBox)
{
    printtest::ensureGuiApp(); // the printers paint their pages with Qt
    struct Output {
        const char *name;
        TBRDestination destination;
        int dpi;
    };
    const Output outputs[] = {
        {"stored page", TBRDestination::StoredPages, 96},
        {"300 dpi printer", TBRDestination::Printer, 300},
        {"600 dpi printer", TBRDestination::Printer, 600},
        {"1200 dpi printer", TBRDestination::Printer, 1200},
    };
    struct Face {
        const char *name;
        bool bold;
        int size;
    };
    const Face faces[] = {{"Courier New", true, 10}, {"Courier New", true, 8}, {"Arial", false, 9},
                          {"Times New Roman", false, 12}};
    // Box heights around n lines (0.1 mm); the page lets a line end 0.1 mm below the box.
    const long double offsets[] = {-1.5L, -1.2L, -1.0L, -0.6L, -0.3L, 0.0L, 0.3L, 0.6L, 1.0L, 1.5L};
    const QString amount = u"1583333,17"_qs;

    for (const Output &o : outputs) {
        SCOPED_TRACE(o.name);
        platform::print::FakePrinter::Setup setup;
        setup.resolution = {o.dpi, o.dpi};
        printtest::ScopedPrintSystem system {std::make_shared<platform::print::FakePrintSystem>(setup)};
        const platform::gdi::TextMeasurer device(o.dpi);
        const long double perTenth = o.dpi / 254.0L; // output pixels per 0.1 mm
        for (const Face &face : faces) {
            platform::gdi::Font font;
            font.name = QString::fromLatin1(face.name);
            font.bold = face.bold;
            font.size = face.size;
            SCOPED_TRACE(std::string(face.name) + " " + std::to_string(face.size));
            auto lineHeightAt = [&](int size) {
                platform::gdi::Font f = font;
                f.size = size;
                return device.textHeight(f) / perTenth;
            };
            for (int n = 1; n <= 3; ++n) {
                for (long double offset : offsets) {
                    const long double h = n * lineHeightAt(face.size) + offset;
                    SCOPED_TRACE(std::to_string(n) + " lines " + std::to_string(double(offset)));
                    // One amount a line at the design size: n + 1 must shrink, n fit when the
                    // box prints n lines; then many short lines without shrinking.
                    QStringList more, exact, many;
                    for (int i = 0; i <= n; ++i)
                        more << amount;
                    exact = more.mid(1);
                    for (int i = 0; i < 10; ++i)
                        many << QStringLiteral("%1").arg(i);
                    struct Text {
                        QString caption;
                        bool shrink;
                    };
                    const Text texts[] = {{more.join(u' '), true}, {exact.join(u' '), true},
                                          {many.join(u'\r'), false}};
                    for (const Text &t : texts) {
                        RecordingFilter filter;
                        FakeReport run(o.destination);
                        run.filter = &filter;
                        FakeBand band;
                        TBRLabel label;
                        label.SetParent(&run, &band);
                        label.SetAutoSize(false);
                        label.SetShrinkToFit(t.shrink);
                        label.SetFont(font);
                        const int boxWidth = run.PrinterTextWidth(font, amount + u' ');
                        label.SetBounds(0, 0, boxWidth, 10);
                        label.Size().SetLeft(100);
                        label.Size().SetTop(200);
                        label.Size().SetHeight(h);
                        label.SetCaption(t.caption);
                        label.Prepare();
                        const int boxLines = label.LinesInBox();
                        label.Print(0, 0);
                        // A caption's box is never lower than one line at the reference size.
                        const long double boxHeight = label.Size().Height();
                        EXPECT_GE(boxHeight, h);

                        QStringList printed;
                        for (size_t i = 0; i < filter.texts.size(); ++i) {
                            const auto &line = filter.texts[i];
                            printed << line.text;
                            const long double lh = lineHeightAt(line.fontSize);
                            // The page advances by the output's line height.
                            EXPECT_NEAR(double(line.y), double(200 + i * lh), 1e-9) << i;
                            EXPECT_GE(line.y, 200.0L) << line.text.toStdString();
                            EXPECT_LE(line.y + lh, 200 + boxHeight + 1 + 1e-9L)
                                << line.text.toStdString() << " in " << line.fontSize << " pt";
                            platform::gdi::Font f = font;
                            f.size = line.fontSize;
                            EXPECT_LE(run.PrinterTextWidth(f, line.text), boxWidth)
                                << line.text.toStdString();
                        }
                        QString all = printed.join(QString()), whole = t.caption;
                        all.remove(u' ');
                        whole.remove(u' ').remove(u'\r');
                        if (t.shrink) {
                            EXPECT_EQ(all, whole);
                            EXPECT_LE(printed.size(), std::max(1, boxLines));
                        } else {
                            EXPECT_EQ(printed, many.mid(0, boxLines));
                        }
                        if (o.destination == TBRDestination::StoredPages) {
                            // The stored page holds the same lines where the filter had them.
                            const auto ops = opsOfType(readOps(run.finish()), emr::ExtTextOutW);
                            ASSERT_EQ(ops.size(), filter.texts.size());
                            for (size_t i = 0; i < ops.size(); ++i) {
                                EXPECT_EQ(ops[i].text, filter.texts[i].text);
                                EXPECT_EQ(ops[i].args[1], run.printer->YPos(filter.texts[i].y));
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(LabelTest, ExportSendsEveryLineAndDrawsNoText)
{
    RecordingFilter filter;
    report.filter = &filter;
    report.normalEnd = false;
    auto label = make<TBRLabel>();
    label->SetAutoSize(false);
    label->SetColor(platform::gdi::rgb(255, 255, 0));
    label->SetBounds(0, 0, width(u"WWWW"_qs) + 1, 20);
    label->SetCaption(u"WWWWWWWW\r"_qs); // the word over two lines, then an empty line
    label->Size().SetLeft(40);
    label->Size().SetTop(60);
    label->Size().SetHeight(300);
    label->Prepare();
    label->Print(0, 100);

    ASSERT_EQ(filter.texts.size(), 3u);
    EXPECT_EQ(filter.texts[0].text, u"WWWW"_qs);
    EXPECT_EQ(filter.texts[1].text, u"WWWW"_qs);
    EXPECT_EQ(filter.texts[2].text, QString());
    EXPECT_DOUBLE_EQ(double(filter.texts[0].x), 40.0);
    EXPECT_DOUBLE_EQ(double(filter.texts[0].y), 160.0);
    EXPECT_DOUBLE_EQ(double(filter.texts[1].y - filter.texts[0].y), double(lineHeight()));
    EXPECT_EQ(filter.texts[0].background, platform::gdi::rgb(255, 255, 0));
    // A coloured opaque label sends its background as a filled rectangle in output pixels.
    ASSERT_EQ(filter.graphics.size(), 1u);
    const TBRPrinter &p = *report.printer;
    EXPECT_EQ(filter.graphics[0].shape, brsRectangle);
    EXPECT_EQ(filter.graphics[0].brush.color, platform::gdi::rgb(255, 255, 0));
    EXPECT_DOUBLE_EQ(double(filter.graphics[0].x), p.XPos(40));
    EXPECT_DOUBLE_EQ(double(filter.graphics[0].y), p.YPos(160));
    EXPECT_EQ(filter.graphics[0].pixelWidth, p.XSize(label->Size().Width()));
    EXPECT_EQ(filter.graphics[0].pixelHeight, p.YSize(300));

    const auto ops = readOps(report.finish());
    EXPECT_TRUE(pageTexts(ops).isEmpty());
    EXPECT_TRUE(opsOfType(ops, emr::BitBlt).empty());
}

TEST_F(LabelTest, MemoStretchesAndContinuesOnTheNextPage)
{
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("Satır %1").arg(i);
    const long double lh = lineHeight();

    struct Case {
        const char *name;
        bool autoStretch;
        int growLines; // the page has room for this many more lines
        int printed;
        bool finished;
    };
    const Case cases[] = {
        {"without stretch ten lines", false, 5, 10, true},
        {"stretch while the page has room", true, 5, 15, false},
        {"stretch to the end", true, 40, 30, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBand memoBand;
        memoBand.height = 10 * lh;
        memoBand.availableSpace = std::floor(static_cast<double>(memoBand.height + (c.growLines + 0.5L) * lh));
        RecordingFilter filter;
        FakeReport run;
        run.filter = &filter;
        auto memo = std::make_unique<TBRMemo>();
        memo->SetParent(&run, &memoBand);
        memo->SetName(u"Memo1"_qs);
        memo->SetLines(lines);
        memo->SetAutoStretch(c.autoStretch);
        memo->Prepare();
        memo->Size().SetTop(0);
        memo->Size().SetHeight(10 * lh);
        memo->Print(0, 0);
        EXPECT_EQ(static_cast<int>(filter.texts.size()), c.printed);
        EXPECT_EQ(memo->PrintFinished(), c.finished);
        EXPECT_EQ(memoBand.extraHeight > 0, c.printed > 10);
        if (!c.finished) {
            // The next page continues at the first line not yet printed.
            filter.texts.clear();
            memoBand.extraHeight = 0;
            memo->Print(0, 0);
            ASSERT_FALSE(filter.texts.empty());
            EXPECT_EQ(filter.texts.front().text, lines.at(c.printed));
            EXPECT_DOUBLE_EQ(double(filter.texts.front().y), 0.0);
        }
        // The page shows what was printed first, then the continuation.
        const QStringList texts = pageTexts(readOps(run.finish()));
        ASSERT_GE(texts.size(), c.printed);
        EXPECT_EQ(texts.mid(0, c.printed), lines.mid(0, c.printed));
    }
}

TEST_F(LabelTest, OnPrintChangesOnlyThatPrint)
{
    RecordingFilter filter;
    report.filter = &filter;
    auto label = make<TBRLabel>();
    label->SetCaption(u"Toplam"_qs);
    label->Prepare();
    int calls = 0;
    label->OnPrint = [&](TBRCustomLabel &, QString &value) {
        if (++calls == 1)
            value = u"Genel toplam"_qs;
    };
    label->Print(0, 0);
    label->Print(0, 0);
    ASSERT_EQ(filter.texts.size(), 2u);
    EXPECT_EQ(filter.texts[0].text, u"Genel toplam"_qs);
    EXPECT_EQ(filter.texts[1].text, u"Toplam"_qs);
    EXPECT_EQ(label->PrintCaption(), u"Toplam"_qs);

    // A handler that raises leaves the text alone.
    label->OnPrint = [](TBRCustomLabel &, QString &value) {
        value = u"x"_qs;
        throw std::runtime_error("handler");
    };
    EXPECT_THROW(label->Print(0, 0), std::runtime_error);
    EXPECT_EQ(label->PrintCaption(), u"Toplam"_qs);
}

TEST_F(LabelTest, FrameIsPaintedAlsoDuringAnExport)
{
    RecordingFilter filter;
    report.filter = &filter;
    report.normalEnd = false;
    auto label = make<TBRLabel>();
    label->SetCaption(u"Çerçeve"_qs);
    label->Frame().DrawTop = true;
    label->Frame().DrawBottom = true;
    label->Frame().DrawLeft = true;
    label->Frame().DrawRight = true;
    label->Prepare();
    label->Print(0, 0);
    // The filter gets the opaque background and one unfilled rectangle for the four sides.
    ASSERT_EQ(filter.graphics.size(), 2u);
    EXPECT_EQ(filter.graphics[1].brush.style, platform::gdi::BrushStyle::Clear);
    const auto ops = readOps(report.finish());
    EXPECT_TRUE(pageTexts(ops).isEmpty());
    // The frame's strips.
    EXPECT_FALSE(opsOfType(ops, emr::BitBlt).empty() && opsOfType(ops, emr::Rectangle).empty());
}

TEST_F(LabelTest, ExpandedHeightCountsTheFormattedLines)
{
    const int lh = report.measurer.textHeight(platform::gdi::Font());
    auto memo = make<TBRMemo>();
    memo->SetLines({u"bir"_qs, u"iki"_qs, u"üç"_qs});
    long double height = 0;
    memo->GetExpandedHeight(height);
    EXPECT_EQ(height, 3.0L * lh);

    TBRMemoryDataSet data(u"Q"_qs, {{u"NOT"_qs, TBRFieldKind::Other}});
    data.AppendRecord({u"a\r\nb\r\nc\r\nd"_qs});
    data.First();
    auto text = make<TBRDBText>();
    text->SetDataSet(&data);
    text->SetDataField(u"NOT"_qs);
    text->Prepare();
    EXPECT_TRUE(text->IsMemo());
    text->GetExpandedHeight(height);
    EXPECT_EQ(height, 4.0L * lh);
}

TEST_F(LabelTest, DesignViewShowsTextAndCornerMarks)
{
    platform::gdi::Metafile page = platform::gdi::Metafile::withPixelSize(200, 100);
    auto label = make<TBRLabel>();
    label->SetCaption(u"Etiket"_qs);
    {
        platform::gdi::MetafileCanvas canvas(page);
        label->Paint(canvas);
    }
    const auto ops = readOps(page);
    EXPECT_EQ(pageTexts(ops), QStringList {u"Etiket"_qs});
    EXPECT_EQ(opsOfType(ops, emr::LineTo).size(), 8u); // two strokes at each corner

    // While prepared for a run the design view paints nothing.
    platform::gdi::Metafile empty = platform::gdi::Metafile::withPixelSize(200, 100);
    label->Prepare();
    {
        platform::gdi::MetafileCanvas canvas(empty);
        label->Paint(canvas);
    }
    EXPECT_TRUE(readOps(empty).empty());
}

// A framed amount (2 pt on every side) keeps its text inside the frame's inner box whatever
// its alignment: left text starts after the left side, right text ends at the right side's
// inner edge, centred text sits in the middle of the inner box. With AutoSize the box keeps its
// aligned edge (left, right or centre) also when the printed value is wider or narrower than
// the design text. Read back from the stored page.
TEST_F(LabelTest, FramedTextStaysInsideTheFrameInEveryAlignment)
{
    struct Case {
        const char *name;
        TAlignment alignment;
        bool autoSize;
        QString value;
    };
    const QString wide = u"'12.345.678,90 Ytl'"_qs;
    const QString narrow = u"'7,5'"_qs;
    const Case cases[] = {
        {"left", taLeftJustify, false, wide},
        {"right", taRightJustify, false, wide},
        {"centre", taCenter, false, wide},
        {"left, auto-sized", taLeftJustify, true, wide},
        {"right, auto-sized, wider value", taRightJustify, true, wide},
        {"right, auto-sized, narrower value", taRightJustify, true, narrow},
        {"centre, auto-sized, wider value", taCenter, true, wide},
        {"centre, auto-sized, narrower value", taCenter, true, narrow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport run;
        auto amount = std::make_unique<TBRExpr>();
        amount->SetParent(&run, &band);
        amount->SetAutoSize(c.autoSize);
        amount->SetAlignment(c.alignment);
        amount->Frame().Width = 2;
        amount->Frame().DrawTop = amount->Frame().DrawBottom = true;
        amount->Frame().DrawLeft = amount->Frame().DrawRight = true;
        // The design text differs in width from the printed value.
        amount->SetExpression(c.value);
        amount->SetCaption(c.value == wide ? u"x"_qs : u"Genel toplam tutarı"_qs);
        amount->Size().SetLeft(400);
        amount->Size().SetTop(50);
        amount->Size().SetWidth(500);
        amount->Size().SetHeight(60);
        amount->Prepare();
        amount->Print(0, 0);
        const TBRPrinter &p = *run.printer;
        const QString printed = c.value.mid(1, c.value.size() - 2);
        run.printer->Canvas()->setFont(amount->Font());
        const int textWidth = run.printer->Canvas()->textWidth(printed);
        const auto ops = readOps(run.finish());
        const auto texts = opsOfType(ops, emr::ExtTextOutW);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, printed);
        std::vector<Op> strips = opsOfType(ops, emr::BitBlt);
        ASSERT_EQ(strips.size(), 5u); // the background, then the four sides
        const Op background = strips.front();
        strips.erase(strips.begin());
        int frameLeft = strips[0].args[0];
        int frameRight = 0;
        int side = 0;
        for (const Op &s : strips) {
            frameLeft = std::min(frameLeft, s.args[0]);
            frameRight = std::max(frameRight, s.args[0] + s.args[2]);
            if (s.args[3] > s.args[2]) {
                side = s.args[2]; // a vertical side
            }
        }
        ASSERT_GT(side, 1);
        const int innerLeft = frameLeft + side;
        const int innerRight = frameRight - side;
        int start = texts[0].args[0];
        if (c.alignment == taRightJustify) {
            start -= textWidth;
        } else if (c.alignment == taCenter) {
            start -= textWidth / 2;
        }
        EXPECT_GE(start, innerLeft);
        EXPECT_LE(start + textWidth, innerRight);
        if (c.alignment == taRightJustify) {
            EXPECT_EQ(start + textWidth, innerRight);
        }
        if (c.alignment == taCenter) {
            EXPECT_NEAR(start + textWidth / 2.0, (innerLeft + innerRight) / 2.0, 1.0);
        }
        // The background fills the box the frame is drawn around.
        EXPECT_EQ(background.args[0], frameLeft);
        // The frame is drawn one side's width beyond the box's right edge; the box keeps its
        // aligned edge: the left one, the right one or the centre.
        const int boxRight = frameRight - side;
        if (c.autoSize && c.alignment == taRightJustify) {
            EXPECT_NEAR(boxRight, p.XPos(900), 1);
        } else if (c.autoSize && c.alignment == taCenter) {
            // Each re-centring rounds to whole screen pixels.
            EXPECT_NEAR((frameLeft + boxRight) / 2.0, p.XPos(650), 2.0);
        } else {
            EXPECT_NEAR(frameLeft, p.XPos(400), 1);
        }
    }
}
