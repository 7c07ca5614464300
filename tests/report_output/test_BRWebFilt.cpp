// The HTML filter driven through the export filter calls; files are checked by tidy and read
// back through tidy's XHTML output with Qt's XML reader, pictures decoded by Qt.
#include "report_output/BRWebFilt.h"

#include "FramedReport.h"

#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BRError.h"
#include "report/BandRpt.h"
#include "report/grimgctrl.h"

#include "platform/sys/Process.h"
#include "platform/text/Cp1254.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>
#include <map>

#include <gtest/gtest.h>

using platform::gdi::Font;
using platform::gdi::rgb;

namespace
{

// Restores the process-wide settings after each test.
class HtmlTest : public ::testing::Test
{
protected:
    // BRHTMLSettings returns one process-wide settings object by reference. It is saved and reset
    // to defaults here and restored in TearDown, so settings a test sets, such as MultiPage, do
    // not reach later tests.
    void SetUp() override
    {
        m_saved = BRHTMLSettings();
        BRHTMLSettings() = TBRHTMLSettings {};
        // A temporary folder that could not be made stops the test, since every output path lies
        // inside it.
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override { BRHTMLSettings() = m_saved; }

    // The name may contain subfolders; they are not created here.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    TBRHTMLSettings m_saved;
    QTemporaryDir m_dir;
};

// A filter whose report walks a data set the test controls.
class RecordFilter : public TBRGHTMLDocumentFilter
{
public:
    using TBRGHTMLDocumentFilter::TBRGHTMLDocumentFilter;
    // The data set the filter's report walks. The tests expect FinalPageFlag to become true at the
    // first text after this set has reached its end.
    TBRDataSet *dataSet = nullptr;

protected:
    TBRDataSet *ReportDataSet() const override { return dataSet; }
};

// An unreadable file gives empty bytes, so content checks fail instead of the helper throwing.
QByteArray readFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct TidyResult {
    // -1 stays only in a result made by default; the run path sets either tidy's code or 99.
    int exitCode = -1;
    QString messages;
};

// tidy's verdict: exit code 2 means errors, 1 warnings only.
TidyResult tidyCheck(const QString &file)
{
    // -q drops tidy's summary, and -e reports only errors and warnings on standard error, without
    // writing the cleaned document.
    QProcess tidy;
    tidy.start(QStringLiteral("tidy"),
        { QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("--input-encoding"),
            QStringLiteral("win1252"), file });
    // A tidy that does not end within 60 s, or crashes, gives 99 with the reason, which fails
    // every "exitCode below 2" check with that message.
    if (!tidy.waitForFinished(60000) || tidy.exitStatus() != QProcess::NormalExit)
        return { 99, QStringLiteral("tidy did not run: ") + tidy.errorString() };
    return { tidy.exitCode(), QString::fromUtf8(tidy.readAllStandardError()) };
}

// What a real HTML parser finds in a page: texts of the positioned blocks, link targets and
// picture sources. The file is decoded as Windows-1254 and turned into XHTML by tidy.
struct Parsed {
    QStringList texts;
    QStringList hrefs;
    QStringList images;
    QString title;
};

// The page goes through three steps. Its Windows-1254 bytes are decoded and written as a UTF-8
// copy beside it, tidy rewrites that copy as XHTML on standard output, and QXmlStreamReader walks
// the result. Numeric entities are asked for because an XML reader knows no named entity such as
// nbsp. Wrapping is off so tidy adds no line breaks inside texts.
Parsed parseHtml(const QString &file)
{
    const QString utf8 = file + QStringLiteral(".utf8.html");
    QFile out(utf8);
    out.open(QIODevice::WriteOnly);
    out.write(platform::text::fromCp1254(readFile(file)).toUtf8());
    out.close();
    QProcess tidy;
    tidy.start(QStringLiteral("tidy"),
        { QStringLiteral("-q"), QStringLiteral("-asxml"), QStringLiteral("--numeric-entities"),
            QStringLiteral("yes"), QStringLiteral("--input-encoding"), QStringLiteral("utf8"),
            QStringLiteral("--output-encoding"), QStringLiteral("utf8"), QStringLiteral("--show-warnings"),
            QStringLiteral("no"), QStringLiteral("--wrap"), QStringLiteral("0"), utf8 });
    // Tidy's exit code is not checked here; a missing or broken output shows up as an XML error in
    // the check at the end.
    tidy.waitForFinished(60000);
    QXmlStreamReader xml(tidy.readAllStandardOutput());
    Parsed parsed;
    // depthInDiv counts the open div elements. Characters are gathered only inside one, and each
    // div start clears what was gathered so far.
    int depthInDiv = 0;
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString().toLower();
            if (name == QLatin1String("div")) {
                ++depthInDiv;
                text.clear();
            } else if (name == QLatin1String("a")) {
                parsed.hrefs << xml.attributes().value(QStringLiteral("href")).toString();
            } else if (name == QLatin1String("img")) {
                parsed.images << xml.attributes().value(QStringLiteral("src")).toString();
            } else if (name == QLatin1String("title")) {
                // readElementText consumes the title up to its end element, so the loop goes on
                // after it.
                parsed.title = xml.readElementText();
            }
        } else if (xml.isCharacters() && depthInDiv > 0) {
            text += xml.text();
        } else if (xml.isEndElement() && xml.name().toString().toLower() == QLatin1String("div")) {
            --depthInDiv;
            const QString trimmed = text.trimmed();
            if (!trimmed.isEmpty())
                parsed.texts << QString(trimmed).replace(QChar(0xA0), QLatin1Char(' '));
            text.clear();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return parsed;
}

// Font fields that are not given default to a regular black face.
Font font(const QString &name, int size, bool bold = false, bool italic = false,
    platform::gdi::ColorRef color = platform::gdi::kBlack)
{
    Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    f.color = color;
    return f;
}

} // namespace

// Each colour becomes a hash and six hex digits in red, green, blue order: rgb(0x12, 0x34, 0xAB)
// gives #1234AB. The case named system colour expects black.
TEST(HtmlColour, ColourTextTakesRedGreenBlue)
{
    struct Case {
        const char *name;
        platform::gdi::ColorRef color;
        const char *text;
    } cases[] = {
        { "red", rgb(255, 0, 0), "#FF0000" },
        { "mixed", rgb(0x12, 0x34, 0xAB), "#1234AB" },
        { "white", platform::gdi::kWhite, "#FFFFFF" },
        { "system colour", 0x80000005u, "#000000" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BRHTMLColorText(c.color), QLatin1String(c.text));
    }
}

TEST(HtmlColour, PageFileNames)
{
    // The page file name drops everything from the first dot of the file name, but not of the
    // folder, then adds the page number and .html. So a.b.htm in /out.d at page 12 gives
    // /out.d/a12.html, and a name with no dot only gets the number and the suffix.
    EXPECT_EQ(BRHTMLPageFileName(QStringLiteral("/out/rep.htm"), 1), QStringLiteral("/out/rep1.html"));
    EXPECT_EQ(BRHTMLPageFileName(QStringLiteral("/out.d/a.b.htm"), 12), QStringLiteral("/out.d/a12.html"));
    EXPECT_EQ(BRHTMLPageFileName(QStringLiteral("rapor"), 3), QStringLiteral("rapor3.html"));
}

TEST_F(HtmlTest, SingleDocumentWritesEscapedPositionedTexts)
{
    const QString file = path(QStringLiteral("rapor.htm"));
    // Without MultiPage set, the filter reports FullPageHeight true; the tests with MultiPage set,
    // or with a component that sets it, expect false.
    TBRGHTMLDocumentFilter filter(file);
    EXPECT_TRUE(filter.FullPageHeight());
    // Start takes the paper's width and height in tenths of a millimetre and the default font, and
    // opens the output. Texts come between NewPage and EndPage.
    filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
    filter.NewPage();
    // 254 tenths of a millimetre are 96 pixels on the reference screen.
    filter.TextOut(254, 127, font(QStringLiteral("Arial"), 10, true, true, rgb(255, 0, 0)),
        platform::gdi::kWhite, taLeftJustify, QStringLiteral("a <b> & c"));
    // Arguments run x then y. The first text at x 254, y 127 lands at left 96px, top 48px; this
    // one at y 254 lands at top 96px. Its font name is given with blanks around it.
    filter.TextOut(0, 254, font(QStringLiteral(" Times New Roman "), 12), platform::gdi::kWhite,
        taLeftJustify, QStringLiteral("Şekerli çörek ığü"));
    filter.TextOut(0, 508, font(QStringLiteral("Arial"), 8, false, false, 0x80000008u), platform::gdi::kWhite,
        taLeftJustify, QStringLiteral("sistem"));
    filter.EndPage();
    filter.Finish();
    // Finish closes the document, leaving the filter inactive.
    EXPECT_FALSE(filter.Active());

    const QByteArray bytes = readFile(file);
    // The document uses CR LF line ends throughout, as each expected fragment spells out.
    EXPECT_TRUE(bytes.startsWith("<html>\r\n<head>\r\n"));
    EXPECT_TRUE(bytes.contains("charset=windows-1254"));
    EXPECT_TRUE(bytes.contains("<body  bgcolor=\"#FFFFFF\" >\r\n"));
    EXPECT_TRUE(
        bytes.contains("<div style=\"position:absolute;top:48px;left:96px;font-family:Arial;font-size:10pt;"
                       "font-style:italic;font-weight:bold;color:#FF0000;\">\r\n"
                       "a&nbsp;&lt;b&gt;&nbsp;&amp;&nbsp;c\r\n</DIV>\r\n"));
    // Black text has no colour entry; the font name is trimmed; a system colour is black.
    EXPECT_TRUE(bytes.contains("top:96px;left:0px;font-family:Times New Roman;font-size:12pt;\">\r\n"));
    EXPECT_TRUE(bytes.contains("font-size:8pt;color:#000000;\">"));
    // Turkish letters are single bytes of Windows-1254.
    EXPECT_TRUE(bytes.contains(platform::text::toCp1254(u"Şekerli&nbsp;çörek&nbsp;ığü")));
    EXPECT_TRUE(bytes.endsWith("</body>\r\n</html>\r\n"));

    // An exit code below 2 means tidy found at most warnings; the messages are also searched for
    // Error: lines.
    const TidyResult tidy = tidyCheck(file);
    EXPECT_LT(tidy.exitCode, 2) << tidy.messages.toStdString();
    EXPECT_FALSE(tidy.messages.contains(QLatin1String("Error:"))) << tidy.messages.toStdString();

    // Parsing through tidy checks that an HTML parser gets back the exact texts, in output order,
    // with escapes and non-breaking blanks undone.
    const Parsed parsed = parseHtml(file);
    EXPECT_EQ(parsed.texts,
        (QStringList {
            QStringLiteral("a <b> & c"), QStringLiteral("Şekerli çörek ığü"), QStringLiteral("sistem") }));
    // The title names the document, not the folder it was written in.
    EXPECT_EQ(parsed.title, QFileInfo(file).fileName());
}

TEST_F(HtmlTest, AlignedTextsStartLeftOfTheirPosition)
{
    // An empty file name keeps the output in memory, read back through MemoryOutput.
    TBRGHTMLDocumentFilter filter { QString() };
    filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
    filter.NewPage();
    const Font f = font(QStringLiteral("Arial"), 10);
    // The expected positions use the same font measured at 96 dpi, so they follow whatever width
    // the measurer gives. The check against 10 keeps a zero width from passing trivially.
    const int width = platform::gdi::TextMeasurer(96).textWidth(f, u"Toplam");
    ASSERT_GT(width, 10);
    // x 508 tenths is 192 px. Right-justified text ends there, so it starts at 192 minus the
    // width. Centred text starts at 192 minus half the width, halved by integer division, so a
    // width of 45 gives left 147 and left 170.
    filter.TextOut(508, 0, f, platform::gdi::kWhite, taRightJustify, QStringLiteral("Toplam"));
    filter.TextOut(508, 0, f, platform::gdi::kWhite, taCenter, QStringLiteral("Toplam"));
    // Memory output stays readable after Finish.
    filter.Finish();
    const QByteArray bytes = filter.MemoryOutput();
    EXPECT_TRUE(bytes.contains(QStringLiteral("left:%1px;").arg(192 - width).toLatin1()));
    EXPECT_TRUE(bytes.contains(QStringLiteral("left:%1px;").arg(192 - width / 2).toLatin1()));
}

TEST_F(HtmlTest, MultiPageFilesLinkToEachOther)
{
    struct Case {
        const char *name;
        bool firstLast;
        int finalPage; // as the settings give it; 0: not known before the export ends
        const char *file;
    } cases[] = { { "page links", false, 3, "gun.htm" }, { "with first and last", true, 3, "gun.htm" },
        { "last page found by the export", true, 0, "gun.htm" },
        // Blanks, "#" and letters beyond ASCII in the name keep the links whole.
        { "name to escape", true, 0, "gün raporu #2.htm" } };
    // Each case writes into its own numbered subfolder, so page files from an earlier case cannot
    // satisfy the existence checks.
    int folder = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BRHTMLSettings().MultiPage = true;
        BRHTMLSettings().PageLinks = true;
        BRHTMLSettings().FirstLastLinks = c.firstLast;
        BRHTMLSettings().FinalPage = c.finalPage;
        const QString base = path(QStringLiteral("%1/").arg(++folder) + QString::fromUtf8(c.file));
        const QString name = QFileInfo(base).fileName();
        const auto link = [&](int page) {
            // Hrefs are expected percent-encoded. QUrl::toPercentEncoding keeps letters, digits
            // and -._~ and turns blanks, # and non-ASCII letters into UTF-8 escapes.
            return QString::fromLatin1(QUrl::toPercentEncoding(BRHTMLPageFileName(name, page)));
        };
        // The subfolder must exist before Start, which raises an error for an output it cannot
        // create.
        QDir().mkpath(QFileInfo(base).absolutePath());

        TBRMemoryDataSet data(QStringLiteral("Qry"), { { QStringLiteral("A"), TBRFieldKind::Integer } });
        for (int i = 0; i < 3; ++i)
            data.AppendRecord({ i });
        data.SetActive(true);
        // There are three records and Next follows each page, so the third page's Next leaves the
        // set at its end.
        data.First();
        RecordFilter filter(base);
        filter.dataSet = &data;
        // With MultiPage set, FullPageHeight is false.
        EXPECT_FALSE(filter.FullPageHeight());
        filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
        for (int page = 1; page <= 3; ++page) {
            filter.NewPage();
            filter.TextOut(100, 100 * page, font(QStringLiteral("Arial"), 10), platform::gdi::kWhite,
                taLeftJustify, QStringLiteral("Sayfa %1").arg(page));
            data.Next();
            if (page == 3) {
                ASSERT_TRUE(data.Eof());
                // The flag is taken at the next text once the data set has ended.
                filter.TextOut(100, 400, font(QStringLiteral("Arial"), 10), platform::gdi::kWhite,
                    taLeftJustify, QStringLiteral("Son"));
                EXPECT_TRUE(filter.FinalPageFlag());
            }
            filter.EndPage();
        }
        filter.Finish();
        EXPECT_EQ(filter.PageNumber(), 3);
        // In page-file mode only the numbered files are written; the base name itself is never
        // created.
        EXPECT_FALSE(QFile::exists(base));

        // For the link-block check after this loop: page 2's text at y 200 tenths is 75.6 px,
        // rounded to 76, so its block is expected at 76 + 30 = 106 px.
        for (int page = 1; page <= 3; ++page) {
            SCOPED_TRACE(page);
            const QString file = BRHTMLPageFileName(base, page);
            ASSERT_TRUE(QFile::exists(file));
            const TidyResult tidy = tidyCheck(file);
            EXPECT_LT(tidy.exitCode, 2) << tidy.messages.toStdString();
            const Parsed parsed = parseHtml(file);
            // Titles and links name the page files, not where they were written.
            EXPECT_EQ(parsed.title, QFileInfo(file).fileName());
            EXPECT_TRUE(parsed.texts.contains(QStringLiteral("Sayfa %1").arg(page)));
            // Links on a page come in this order: the first-page link (only on the last page, with
            // firstLast), previous, next, then the last-page link (only on the first page, with
            // firstLast). With firstLast, page 1 gives [2, 3], page 2 gives [1, 3] and page 3
            // gives [1, 2]. Without it, page 1 gives [2] and page 3 gives [2].
            QStringList expected;
            if (c.firstLast && page == 3)
                expected << link(1);
            if (page > 1)
                expected << link(page - 1);
            if (page < 3)
                expected << link(page + 1);
            if (c.firstLast && page == 1)
                expected << link(3);
            EXPECT_EQ(parsed.hrefs, expected);
            for (const QString &href : parsed.hrefs) {
                // Each href, once decoded, must name an existing file in the page's own folder.
                const QString target = QFileInfo(file).dir().filePath(QUrl::fromPercentEncoding(href.toLatin1()));
                EXPECT_TRUE(QFile::exists(target)) << href.toStdString();
            }
        }
        // The link block sits 30 pixels below the lowest text of its page.
        EXPECT_TRUE(readFile(BRHTMLPageFileName(base, 2))
                        .contains("<div style=\"position:absolute;top:106px;left:10mm;"
                                  "font-family:Arial;font-size:12pt;"));
    }
}

// EndPage before any NewPage must be harmless. Then one page is opened and closed, so only page
// 1's file exists, and it holds one closing html tag.
TEST_F(HtmlTest, EndOfPageBeforeAnyPageWritesNothing)
{
    BRHTMLSettings().MultiPage = true;
    const QString base = path(QStringLiteral("bos.htm"));
    TBRGHTMLDocumentFilter filter(base);
    filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
    EXPECT_NO_THROW(filter.EndPage());
    filter.NewPage();
    filter.EndPage();
    filter.Finish();
    EXPECT_EQ(readFile(BRHTMLPageFileName(base, 1)).count("</html>"), 1);
    EXPECT_FALSE(QFile::exists(BRHTMLPageFileName(base, 2)));
}

// With Concat set, Finish does not close the document and the filter stays active across runs.
// Start is called only on the first run, and DocumentCounter counts finished runs: 2 after run 1
// and 3 after run 2.
TEST_F(HtmlTest, ConcatenatedRunsShareOneDocument)
{
    BRHTMLSettings().Concat = true;
    BRHTMLSettings().ConcatCount = 2;
    TBRMemoryDataSet data(QStringLiteral("Qry"), { { QStringLiteral("A"), TBRFieldKind::Integer } });
    data.SetActive(true);
    data.First(); // empty: at its end from the start
    ASSERT_TRUE(data.Eof());
    RecordFilter filter(path(QStringLiteral("birlesik.htm")));
    filter.dataSet = &data;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        if (!filter.Active())
            filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
        filter.NewPage();
        filter.TextOut(0, 0, font(QStringLiteral("Arial"), 10), platform::gdi::kWhite, taLeftJustify,
            QStringLiteral("Çalışma %1").arg(run));
        // Only the run whose number is ConcatCount reaches the final page.
        EXPECT_EQ(filter.FinalPageFlag(), run == 2);
        filter.EndPage();
        filter.Finish();
        EXPECT_TRUE(filter.Active());
        EXPECT_EQ(filter.DocumentCounter(), run + 1);
    }
}

TEST_F(HtmlTest, UncreatableOutputRaisesClearError)
{
    // The parent folders do not exist, so Start raises an EBRError whose message names the path
    // and adds the system's reason; the filter stays inactive.
    TBRGHTMLDocumentFilter filter(path(QStringLiteral("yok/klasor/rapor.htm")));
    try {
        filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
        FAIL() << "no error";
    } catch (const EBRError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"%1\" dosyası oluşturulamadı: Böyle bir dosya ya da klasör yok.")
                                   .arg(path(QStringLiteral("yok/klasor/rapor.htm"))));
    }
    EXPECT_FALSE(filter.Active());
}

TEST_F(HtmlTest, FilterTextsAndStartSettings)
{
    // These are the defaults of a freshly made settings object, apart from the process-wide one.
    const TBRHTMLSettings start;
    EXPECT_TRUE(start.PictureDir.isEmpty());
    EXPECT_FALSE(start.MultiPage || start.PageLinks || start.FirstLastLinks || start.Concat);
    EXPECT_EQ(start.FinalPage, 0);
    EXPECT_EQ(start.ConcatCount, 1);
    EXPECT_EQ(start.LinkFontSize, 12);
    EXPECT_EQ(start.LinkFontName, QStringLiteral("Arial"));

    TBRGHTMLDocumentFilter filter { QString() };
    EXPECT_EQ(filter.FilterName(), QStringLiteral("HTML document"));
    EXPECT_EQ(filter.Description(), QStringLiteral("HTML document for web publishing"));
    EXPECT_EQ(filter.FileExtension(), QStringLiteral("HTM"));
    // Before Start, the page and document counters read 1 and the picture counter reads 0.
    EXPECT_EQ(filter.PageNumber(), 1);
    EXPECT_EQ(filter.DocumentCounter(), 1);
    EXPECT_EQ(filter.PictureCounter(), 0);

    // The body tag carries the background colour, picture and extra attributes.
    filter.SetBackgroundColor(rgb(0xF0, 0xF8, 0xFF));
    filter.SetBackgroundImage(QStringLiteral("zemin.jpg"));
    filter.SetBodyAttributes(QStringLiteral("topmargin=\"0\""));
    // The body tag is checked right after Start, so it is written at Start, and the setters must
    // come before it.
    filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
    EXPECT_TRUE(filter.MemoryOutput().contains(
        "<body  bgcolor=\"#F0F8FF\"  background=\"zemin.jpg\" topmargin=\"0\">\r\n"));
    filter.Finish();
}

TEST_F(HtmlTest, FilterComponentRegistersTheClassWhileItExists)
{
    // Searches the global export filter library for an entry named HTML document with the
    // extension HTM.
    auto listed = [] {
        for (const auto &entry : BRExportFilterLibrary().Filters()) {
            if (entry.FilterName == QLatin1String("HTML document"))
                return entry.Extension == QLatin1String("HTM");
        }
        return false;
    };
    {
        // Constructing the component lists the HTML filter class. Its destruction at the end of
        // the block removes the entry, as the check after the block shows.
        TBRHTMLFilter component;
        component.SetMultiPage(true);
        component.SetLinkFontName(QStringLiteral("Verdana"));
        EXPECT_TRUE(listed());
        // The settings are shared by every component and every filter.
        TBRHTMLFilter other;
        EXPECT_TRUE(other.MultiPage());
        EXPECT_EQ(other.LinkFontName(), QStringLiteral("Verdana"));
        // FullPageHeight is false here because the component set MultiPage in the shared settings.
        EXPECT_FALSE(TBRGHTMLDocumentFilter(QString()).FullPageHeight());
    }
    EXPECT_FALSE(listed());
}

namespace
{

// A filter with one page open in a file of the test folder.
struct OpenDocument {
    // Start and NewPage in the constructor leave one page open for AcceptGraphic; finish must be
    // called to end the page and the document.
    explicit OpenDocument(const QString &file)
        : filter(file)
    {
        filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
        filter.NewPage();
    }
    void finish()
    {
        filter.EndPage();
        filter.Finish();
    }
    TBRGHTMLDocumentFilter filter;
};

// RGB32 carries no alpha, so the picture saved as JPEG keeps one solid colour.
QImage solidImage(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

// One document for several pages: each page lies below the one before it, a paper's height
// further down, or further still when the page ran longer than its paper.
TEST_F(HtmlTest, PagesOfOneDocumentLieBelowEachOther)
{
    const QString file = path(QStringLiteral("sayfalar.htm"));
    TBRGHTMLDocumentFilter filter(file);
    const Font f = font(QStringLiteral("Arial"), 10);
    filter.Start(2100, 2970, f);
    const int paper = 1123; // 2970 (0.1 mm) at 96 dpi
    // 2970 × 96 / 254 is 1122.5, which comes out as 1123. Each text at y 100 tenths is 37.8 px, so
    // 38 below its page's start.
    filter.NewPage();
    filter.TextOut(100, 100, f, platform::gdi::kWhite, taLeftJustify, QStringLiteral("Birinci"));
    filter.EndPage();
    filter.NewPage();
    filter.TextOut(100, 100, f, platform::gdi::kWhite, taLeftJustify, QStringLiteral("İkinci"));
    // A text at y 4000 tenths is 1511.8 px, rounded to 1512. That runs past the paper's 1123, so
    // this page takes more room than its paper.
    filter.TextOut(100, 4000, f, platform::gdi::kWhite, taLeftJustify, QStringLiteral("Uzun sayfa"));
    filter.EndPage();
    filter.NewPage();
    filter.TextOut(100, 100, f, platform::gdi::kWhite, taLeftJustify, QStringLiteral("Üçüncü"));
    filter.EndPage();
    filter.Finish();

    const QByteArray bytes = readFile(file);
    // The third page starts below the bottom of the long page's lowest text, not one paper further
    // down: 1123 + 1512 + the text height, with its own text 38 below that.
    const int longBottom = paper + 1512 + platform::gdi::TextMeasurer(96).textHeight(f); // 4000 -> 1512
    for (const auto &[top, text] : { std::pair { 38, "Birinci" }, std::pair { paper + 38, "\xDDkinci" },
             std::pair { paper + 1512, "Uzun" }, std::pair { longBottom + 38, "\xDC\xE7\xFCnc\xFC" } }) {
        SCOPED_TRACE(top);
        // The nearest top: before each text must be the expected one. The last expected top before
        // the text must equal the last top of any value there, and it must exist.
        const qsizetype at = bytes.indexOf(QByteArray(text));
        ASSERT_GE(at, 0);
        EXPECT_EQ(bytes.lastIndexOf(QStringLiteral("top:%1px;").arg(top).toLatin1(), at), bytes.lastIndexOf("top:", at));
        EXPECT_GE(bytes.lastIndexOf(QStringLiteral("top:%1px;").arg(top).toLatin1(), at), 0);
    }
}

TEST_F(HtmlTest, RulesAndShapesBecomePositionedBlocks)
{
    struct Case {
        const char *name;
        std::function<std::unique_ptr<TBRPrintable>()> make;
        const char *html; // the elements written, each followed by CR LF
        int largestTop;
    };
    // Pen widths 2 and 3 become the block heights or widths expected below.
    const platform::gdi::Pen blackPen { platform::gdi::PenStyle::Solid, 2, platform::gdi::kBlack };
    const platform::gdi::Pen bluePen { platform::gdi::PenStyle::Solid, 3, rgb(0, 0, 255) };
    auto shape
        = [](TBRShapeType type, platform::gdi::Pen pen, platform::gdi::BrushStyle style, int vertAdjust) {
              return [=]() -> std::unique_ptr<TBRPrintable> {
                  auto s = std::make_unique<TBRShape>();
                  s->SetShape(type);
                  s->SetPen(pen);
                  s->SetBrush({ style, rgb(0xEE, 0xDD, 0xCC) });
                  s->SetVertAdjust(vertAdjust);
                  s->SetBounds(0, 0, 300, 40);
                  return s;
              };
          };
    // Every block is placed at left 10, top 20 by the call below. A rule or horizontal line is an
    // hr whose size is the pen width. A vertical line is a pen-wide block in the pen colour at 10
    // + 300 / 2 = 160. A filled rectangle is one block in the brush colour. An outlined rectangle
    // becomes four pen-wide sides, the right one at 10 + 300 − 3 = 307. A circle writes nothing.
    const Case cases[] = {
        { "rule",
            [&]() -> std::unique_ptr<TBRPrintable> {
                auto rule = std::make_unique<TBRHRule>();
                rule->SetPen(blackPen);
                rule->SetBounds(0, 0, 300, 10);
                return rule;
            },
            "<DIV style=\"position:absolute;left:10px;top:20px;height:2px;\"><hr width=\"300\" size=\"2\" "
            "color=\"#000000\"></div>\r\n",
            20 },
        { "horizontal line", shape(brsHorLine, bluePen, platform::gdi::BrushStyle::Solid, 0),
            "<DIV style=\"position:absolute;left:10px;top:20px;height:3px;\"><hr width=\"300\" size=\"3\" "
            "color=\"#0000FF\"></div>\r\n",
            20 },
        { "vertical line", shape(brsVertLine, bluePen, platform::gdi::BrushStyle::Solid, 0),
            "<DIV style=\"position:absolute;left:160px;top:20px;height:40px;width:3px; background-color: "
            "#0000FF\"></div>\r\n",
            20 },
        { "filled rectangle", shape(brsRectangle, bluePen, platform::gdi::BrushStyle::Solid, 0),
            "<DIV style=\"position:absolute;left:10px;top:20px;height:40px;width:300px; background-color: "
            "#EEDDCC\"></div>\r\n",
            0 },
        { "outlined rectangle", shape(brsRectangle, bluePen, platform::gdi::BrushStyle::Clear, 2),
            "<DIV style=\"position:absolute;left:10px;top:20px;height:40px;width:3px; background-color: "
            "#0000FF\"></div>\r\n"
            "<DIV style=\"position:absolute;left:307px;top:20px;height:40px;width:3px; background-color: "
            "#0000FF\"></div>\r\n"
            "<DIV style=\"position:absolute;left:10px;top:10px;height:3px;\"><hr width=\"300\" size=\"3\" "
            "color=\"#0000FF\"></div>\r\n"
            "<DIV style=\"position:absolute;left:10px;top:52px;height:3px;\"><hr width=\"300\" size=\"3\" "
            "color=\"#0000FF\"></div>\r\n",
            10 },
        { "circle", shape(brsCircle, bluePen, platform::gdi::BrushStyle::Solid, 0), "", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRGHTMLDocumentFilter filter { QString() };
        filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
        filter.NewPage();
        // The output written so far is kept, so only what AcceptGraphic adds is compared.
        const QByteArray before = filter.MemoryOutput();
        const std::unique_ptr<TBRPrintable> control = c.make();
        // Left is truncated, top rounded.
        filter.AcceptGraphic(10.9L, 19.5L, control.get());
        const QByteArray written = filter.MemoryOutput().mid(before.size());
        EXPECT_EQ(written.toStdString(), std::string(c.html));
        // LargestTop is 20 for the lines and 10 for the outlined rectangle, and stays 0 for the
        // filled rectangle and the circle.
        EXPECT_EQ(filter.LargestTop(), c.largestTop);
        filter.Finish();
    }
}

TEST_F(HtmlTest, LayoutPicturesAreJpegFilesBesideTheDocument)
{
    // The picture folder is taken relative to the document's folder and must already exist.
    BRHTMLSettings().PictureDir = QStringLiteral("resim");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("resim")));
    const QString file = path(QStringLiteral("resimli.htm"));
    OpenDocument doc(file);
    TBRImage logo;
    logo.SetName(QStringLiteral("Logo"));
    logo.SetPicture(platform::gdi::Picture::fromImage(solidImage(40, 20, Qt::red)));
    logo.SetBounds(0, 0, 80, 40);
    // Position 5, 7 is written as left 5px, top 7px. LargestTop becomes the picture's bottom, 7 +
    // 40 = 47.
    doc.filter.AcceptGraphic(5, 7, &logo);
    EXPECT_EQ(doc.filter.LargestTop(), 47);
    doc.finish();

    const QByteArray bytes = readFile(file);
    // The file name is the picture folder, the document's base name, an underscore, the control's
    // name and .jpg. Width and height come from the control's bounds, not from the bitmap.
    EXPECT_TRUE(
        bytes.contains("<DIV style=\"position:absolute;left:5px;top:7px;\"><img src=\"resim/resimli_Logo.jpg\" "
                       "width=80 height=40></div>\r\n"));
    const TidyResult tidy = tidyCheck(file);
    EXPECT_LT(tidy.exitCode, 2) << tidy.messages.toStdString();
    const Parsed parsed = parseHtml(file);
    ASSERT_EQ(parsed.images, QStringList { QStringLiteral("resim/resimli_Logo.jpg") });
    // The source resolves against the document's folder; the bitmap keeps its own size.
    const QImage picture(QFileInfo(file).dir().filePath(parsed.images.front()));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(40, 20));
    const QColor centre = picture.pixelColor(20, 10);
    // JPEG is lossy, so the centre colour is checked against bounds rather than exactly.
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);

    // A control of the same name on a later page replaces the file.
    OpenDocument later(file);
    logo.SetPicture(platform::gdi::Picture::fromImage(solidImage(12, 6, Qt::blue)));
    later.filter.AcceptGraphic(5, 7, &logo);
    later.finish();
    EXPECT_EQ(QImage(path(QStringLiteral("resim/resimli_Logo.jpg"))).size(), QSize(12, 6));
}

// Pictures are named after the export: a file of the control's name beside it stays, the
// same layout picture on every page is one file, an unnamed control gets a counter, and
// a folder with a blank or "#" keeps the link whole.
TEST_F(HtmlTest, PictureFilesAreNamedAfterTheExport)
{
    BRHTMLSettings().PictureDir = QStringLiteral("resim #1");
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("resim #1")));
    // A file with the control's plain name already sits in the folder, and the export must not
    // touch it.
    const QByteArray foreign = "başka bir dosya";
    {
        QFile other(path(QStringLiteral("resim #1/Logo.jpg")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write(foreign);
    }
    const QString file = path(QStringLiteral("rapor.htm"));
    TBRImage logo;
    logo.SetName(QStringLiteral("Logo"));
    logo.SetPicture(platform::gdi::Picture::fromImage(solidImage(8, 8, Qt::red)));
    logo.SetBounds(0, 0, 8, 8);
    TBRImage unnamed;
    unnamed.SetPicture(platform::gdi::Picture::fromImage(solidImage(6, 6, Qt::blue)));
    unnamed.SetBounds(0, 0, 6, 6);
    TBRGHTMLDocumentFilter filter(file);
    filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
    // Both controls go on each of the two pages.
    for (int page = 0; page < 2; ++page) {
        filter.NewPage();
        filter.AcceptGraphic(0, 0, &logo);
        filter.AcceptGraphic(0, 20, &unnamed);
        filter.EndPage();
    }
    filter.Finish();

    EXPECT_EQ(readFile(path(QStringLiteral("resim #1/Logo.jpg"))), foreign);
    // Four files are expected: the foreign one untouched, one file for the named control shared by
    // both pages, and one counted file per page for the unnamed control.
    EXPECT_EQ(QDir(path(QStringLiteral("resim #1"))).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList { QStringLiteral("Logo.jpg"), QStringLiteral("rapor_Logo.jpg"),
            QStringLiteral("rapor_resim1.jpg"), QStringLiteral("rapor_resim2.jpg") }));
    const Parsed parsed = parseHtml(file);
    // Sources percent-encode the folder: the blank becomes %20 and # becomes %23, so the link is
    // not cut at the #.
    EXPECT_EQ(parsed.images,
        (QStringList { QStringLiteral("resim%20%231/rapor_Logo.jpg"), QStringLiteral("resim%20%231/rapor_resim1.jpg"),
            QStringLiteral("resim%20%231/rapor_Logo.jpg"), QStringLiteral("resim%20%231/rapor_resim2.jpg") }));
    for (const QString &source : parsed.images) {
        // Decoding each source and resolving it in the document's folder must reach a readable
        // picture.
        const QImage picture(QFileInfo(file).dir().filePath(QUrl::fromPercentEncoding(source.toLatin1())));
        EXPECT_FALSE(picture.isNull()) << source.toStdString();
    }
}

TEST_F(HtmlTest, RecordPicturesAreNumberedAcrossTheExport)
{
    // Each record holds a JPEG of a 30 × 30 square in one colour.
    TBRMemoryDataSet data(QStringLiteral("QryUrun"), { { QStringLiteral("RESIM"), TBRFieldKind::Other } });
    const QColor colors[] = { Qt::red, Qt::green, Qt::blue };
    for (const QColor &color : colors)
        data.AppendRecord({ platform::gdi::encodeJpeg(solidImage(30, 30, color)) });
    data.SetActive(true);
    data.First();
    TBRDBImage image;
    image.SetName(QStringLiteral("Foto"));
    image.SetDataSet(&data);
    image.SetDataField(QStringLiteral("RESIM"));
    image.SetStretch(true);
    image.SetBounds(0, 0, 60, 30);
    // Prepare before the export and Unprepare after it bracket the control's use of its data set.
    image.Prepare();

    const QString file = path(QStringLiteral("urunler.htm"));
    TBRGHTMLDocumentFilter filter(file);
    filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
    for (int page = 0; page < 3; ++page) {
        filter.NewPage();
        // Each page shows the current record's picture, and Next moves on to the next colour.
        filter.AcceptGraphic(0, 40 * page, &image);
        filter.EndPage();
        data.Next();
    }
    filter.Finish();
    image.Unprepare();
    // There is one picture per record: the counter ends at 3, and the files are numbered from 1
    // after the control's name.
    EXPECT_EQ(filter.PictureCounter(), 3);
    EXPECT_TRUE(readFile(file).contains("<img src=\"urunler_Foto2.jpg\" width=60 height=30>"));

    const Parsed parsed = parseHtml(file);
    EXPECT_EQ(parsed.images,
        (QStringList {
            QStringLiteral("urunler_Foto1.jpg"), QStringLiteral("urunler_Foto2.jpg"),
            QStringLiteral("urunler_Foto3.jpg") }));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The stored bitmap at its own size; the page scales it to the control's 60 x 30.
        const QImage picture(path(parsed.images[i]));
        ASSERT_EQ(picture.size(), QSize(30, 30));
        const QColor centre = picture.pixelColor(15, 15);
        // JPEG is lossy, so each channel is allowed 40 either way.
        EXPECT_NEAR(centre.red(), colors[i].red(), 40);
        EXPECT_NEAR(centre.green(), colors[i].green(), 40);
        EXPECT_NEAR(centre.blue(), colors[i].blue(), 40);
    }
}

TEST_F(HtmlTest, MissingPictureFolderRaisesClearError)
{
    BRHTMLSettings().PictureDir = QStringLiteral("yok");
    // The folder yok is never created.
    OpenDocument doc(path(QStringLiteral("a.htm")));
    TBRImage logo;
    logo.SetName(QStringLiteral("Logo"));
    logo.SetPicture(platform::gdi::Picture::fromImage(solidImage(4, 4, Qt::red)));
    try {
        // Writing the picture fails, and the EBRError names the path it tried: the folder, the
        // document's base name and the control's name.
        doc.filter.AcceptGraphic(0, 0, &logo);
        FAIL() << "no error";
    } catch (const EBRError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("yok/a_Logo.jpg"))) << e.message().toStdString();
    }
}

namespace
{

// A product list run by the engine: a title with a rule, one line per record and a page
// footer, in 0.1 mm on A4.
class ProductList
{
public:
    // The data set is registered with the owner and set on the report. Three bands follow, in
    // native units: a title 100 high holding a label and, at 60, a rule; a detail 50 high for each
    // record; and a page footer 50 high. The captions carry < and > so that escaping is exercised
    // through the whole engine.
    explicit ProductList(int records)
        : data(QStringLiteral("URUN"), { { QStringLiteral("ADI"), TBRFieldKind::String } })
    {
        for (int i = 1; i <= records; ++i)
            data.AppendRecord({ QStringLiteral("Ürün %1 <özel>").arg(i) });
        owner.AddDataSet(&data);
        report.SetUnits(TBRUnit::Native);
        // No progress display during the test export.
        report.ShowProgress = false;
        report.SetDataSetOwner(&owner);
        report.SetDataSet(&data);

        TBRCustomBand *title = report.CreateBand(TBRBandType::rbTitle);
        title->Size().SetUnits(TBRUnit::Native);
        title->Size().SetHeight(100);
        auto label = std::make_unique<TBRLabel>();
        label->SetCaption(QStringLiteral("Ürün Listesi"));
        place(*label, 0, 0);
        title->AddPrintable(std::move(label));
        auto rule = std::make_unique<TBRHRule>();
        rule->SetPen({ platform::gdi::PenStyle::Solid, 2, platform::gdi::kBlack });
        place(*rule, 0, 60);
        title->AddPrintable(std::move(rule));

        TBRCustomBand *detail = report.CreateBand(TBRBandType::rbDetail);
        detail->Size().SetUnits(TBRUnit::Native);
        detail->Size().SetHeight(50);
        auto text = std::make_unique<TBRDBText>();
        text->SetDataSet(&data);
        text->SetDataField(QStringLiteral("ADI"));
        place(*text, 0, 0);
        detail->AddPrintable(std::move(text));

        TBRCustomBand *footer = report.CreateBand(TBRBandType::rbPageFooter);
        footer->Size().SetUnits(TBRUnit::Native);
        footer->Size().SetHeight(50);
        auto end = std::make_unique<TBRLabel>();
        end->SetCaption(QStringLiteral("Sayfa sonu"));
        place(*end, 0, 0);
        footer->AddPrintable(std::move(end));
    }

    // Every control gets 600 × 40 units at the given left and top.
    static void place(TBRPrintable &control, long double left, long double top)
    {
        control.Size().SetLeft(left);
        control.Size().SetTop(top);
        control.Size().SetWidth(600);
        control.Size().SetHeight(40);
    }

    // Declared before report, so data and owner outlive it: members are destroyed in reverse order
    // of declaration.
    TBRMemoryDataSet data;
    TBRDataSetOwner owner;
    TBandRep report;
};

} // namespace

TEST_F(HtmlTest, ReportRunExportsOneDocument)
{
    ProductList list(3);
    const QString file = path(QStringLiteral("liste.htm"));
    TBRGHTMLDocumentFilter filter(file);
    // ExportToFilter runs the whole export and leaves the filter inactive.
    list.report.ExportToFilter(filter);
    EXPECT_FALSE(filter.Active());

    const TidyResult tidy = tidyCheck(file);
    EXPECT_LT(tidy.exitCode, 2) << tidy.messages.toStdString();
    const Parsed parsed = parseHtml(file);
    // In page order: the title, each record, then the footer.
    EXPECT_EQ(parsed.texts,
        (QStringList { QStringLiteral("Ürün Listesi"), QStringLiteral("Ürün 1 <özel>"),
            QStringLiteral("Ürün 2 <özel>"), QStringLiteral("Ürün 3 <özel>"),
            QStringLiteral("Sayfa sonu") }));
    // The title's rule is the only hr in the document.
    EXPECT_EQ(readFile(file).count("<hr width="), 1);
}

TEST_F(HtmlTest, ReportRunExportsLinkedPageFiles)
{
    BRHTMLSettings().MultiPage = true;
    BRHTMLSettings().PageLinks = true;
    ProductList list(90); // two pages of A4
    const QString file = path(QStringLiteral("sayfa.htm"));
    TBRGHTMLDocumentFilter filter(file);
    list.report.ExportToFilter(filter);

    // Exactly two page files are expected, with no third.
    ASSERT_TRUE(QFile::exists(BRHTMLPageFileName(file, 1)));
    ASSERT_TRUE(QFile::exists(BRHTMLPageFileName(file, 2)));
    EXPECT_FALSE(QFile::exists(BRHTMLPageFileName(file, 3)));
    const Parsed first = parseHtml(BRHTMLPageFileName(file, 1));
    const Parsed last = parseHtml(BRHTMLPageFileName(file, 2));
    // With PageLinks set and FirstLastLinks left off, the first page links only to the next one.
    EXPECT_EQ(first.hrefs, QStringList { QStringLiteral("sayfa2.html") });
    // The footer of the last page comes after the data set's end: no next link there.
    EXPECT_EQ(last.hrefs, QStringList { QStringLiteral("sayfa1.html") });
    // Records, title, a footer per page and a link block per page.
    EXPECT_EQ(first.texts.count() + last.texts.count(), 90 + 1 + 2 + 2);
    // "Previous page" is the link block's text, written after the page's other texts.
    EXPECT_EQ(last.texts.last(), QStringLiteral("Previous page"));
    EXPECT_TRUE(last.texts.contains(QStringLiteral("Ürün 90 <özel>")));
}

TEST_F(HtmlTest, RecordPictureSizeFollowsTheFitMode)
{
    TBRMemoryDataSet data(QStringLiteral("Qry"), { { QStringLiteral("RESIM"), TBRFieldKind::Other } });
    data.AppendRecord({ platform::gdi::encodeJpeg(solidImage(40, 20, Qt::red)) }); // twice as wide as high
    data.SetActive(true);
    data.First();
    // The source is 40 × 20 in a 60 × 60 control. Proportional and keep-height fill the height,
    // 60, and double it for the width, 120. Keep-width fills the width, 60, and halves it for the
    // height, 30. Inside gives 60 × 60, and so does stretch, which takes over from keep-width.
    struct Case {
        const char *name;
        TFitMode fit;
        bool stretch;
        const char *size; // of the img element, for a 60 x 60 control
    } const cases[] = {
        { "proportional", fmProportional, false, "width=120 height=60" },
        { "keep width", fmKeepWidth, false, "width=60 height=30" },
        { "keep height", fmKeepHeight, false, "width=120 height=60" },
        { "inside", fmInsideProp, false, "width=60 height=60" },
        { "stretched", fmKeepWidth, true, "width=60 height=60" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRGrDBImage image;
        image.SetName(QStringLiteral("Resim"));
        image.SetDataSet(&data);
        image.SetDataField(QStringLiteral("RESIM"));
        image.SetFitMode(c.fit);
        image.SetStretch(c.stretch);
        image.SetBounds(0, 0, 60, 60);
        image.Prepare();
        // Each case has its own filter, whose picture counter starts again, so the file is always
        // boy_Resim1.jpg, and boy.htm is rewritten each time.
        TBRGHTMLDocumentFilter filter(path(QStringLiteral("boy.htm")));
        filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
        filter.NewPage();
        filter.AcceptGraphic(0, 0, &image);
        filter.EndPage();
        filter.Finish();
        EXPECT_TRUE(
            readFile(path(QStringLiteral("boy.htm"))).contains(QByteArray("src=\"boy_Resim1.jpg\" ") + c.size))
            << readFile(path(QStringLiteral("boy.htm"))).toStdString();
    }
    // A picture-less record still gives a picture of the control's size.
    TBRDBImage empty;
    empty.SetName(QStringLiteral("Bos"));
    empty.SetBounds(0, 0, 20, 10);
    TBRGHTMLDocumentFilter filter(path(QStringLiteral("bos.htm")));
    filter.Start(2100, 2970, font(QStringLiteral("Arial"), 10));
    filter.NewPage();
    filter.AcceptGraphic(0, 0, &empty);
    filter.Finish();
    EXPECT_EQ(QImage(path(QStringLiteral("bos_Bos1.jpg"))).size(), QSize(20, 10));
}

namespace {

// Runs script at the end of an HTML file in a headless Chromium; answers the lines the
// script put into a "pre" element with the id "sonuc".
QStringList chromiumProbe(const QString &file, const QTemporaryDir &profile, const QByteArray &script)
{
    // The probe is a copy of the file with the script appended after the document's end. The
    // caller's script must fill a variable named lines, which the appended code joins into the pre
    // element.
    const QString probe = file + QStringLiteral(".probe.htm");
    QFile out(probe);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(readFile(file));
    out.write("<script>\n" + script + R"(
var result = document.createElement('pre');
result.id = 'sonuc';
result.textContent = lines.join('\n');
document.body.appendChild(result);
</script>)");
    out.close();
    // Headless Chromium runs with the test's own profile folder and background services off.
    // --dump-dom prints the page's DOM after load to standard output, within a 120 s limit.
    const platform::sys::ProcessResult run = platform::sys::runProcess(
        QStringLiteral("chromium"),
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
         QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
         QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
         QStringLiteral("--window-size=1200,900"), QStringLiteral("--dump-dom"),
         QUrl::fromLocalFile(probe).toString()},
        {}, 120000);
    EXPECT_TRUE(run.ok()) << run.standardError.toStdString();
    const QString dom = QString::fromUtf8(run.standardOutput);
    const QString open = QStringLiteral("<pre id=\"sonuc\">");
    // The last pre with that id is the one the probe appended.
    const qsizetype from = dom.lastIndexOf(open);
    const qsizetype to = dom.indexOf(QStringLiteral("</pre>"), from);
    if (from < 0 || to < 0)
        return {};
    QString lines = dom.mid(from + open.size(), to - from - open.size());
    // The dump escapes the pre's text. &amp; is undone last, so a text that literally held &lt;,
    // dumped as &amp;lt;, comes back as &lt; and not as <.
    lines.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    lines.replace(QStringLiteral("&nbsp;"), QStringLiteral(" ")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // Blank lines are dropped, so an empty result means no text was found or the run failed.
    return lines.split(u'\n', Qt::SkipEmptyParts);
}

// Every text of an HTML file as a headless Chromium lays it out and paints it: for each text,
// whether what the browser shows at its left end, middle and right end (the topmost element
// there, after scrolling it into view) is the text itself. One line per text: "görünür|" or
// "gizli|", then the text.
QStringList textsAsChromiumShowsThem(const QString &file, const QTemporaryDir &profile)
{
    // For each non-blank text node outside script, style and title, the page scrolls so the text
    // lies 100 px below the viewport top. elementFromPoint then samples 10, 50 and 90 % of its
    // width at mid-height, and the text counts as shown only if all three hits are its parent
    // element or lie inside it.
    return chromiumProbe(file, profile, R"(
var lines = [];
var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (var node = walker.nextNode(); node; node = walker.nextNode()) {
  var text = node.textContent.trim();
  var owner = node.parentElement;
  if (!text || owner.closest('script, style, title')) continue;
  var range = document.createRange();
  range.selectNodeContents(node);
  var box = range.getBoundingClientRect();
  window.scrollBy(0, box.top - 100);
  box = range.getBoundingClientRect();
  var seen = true;
  [0.1, 0.5, 0.9].forEach(function (f) {
    var shown = document.elementFromPoint(box.left + box.width * f, box.top + box.height / 2);
    if (!shown || !(shown === owner || owner.contains(shown))) seen = false;
  });
  lines.push((seen ? '\u0067\u00f6r\u00fcn\u00fcr|' : 'gizli|') + text);
}
)");
}

// Every text of an HTML file with where Chromium ends it and where the nearest red frame side
// to its right, on its line, begins (page pixels): "text|right|frame".
QStringList textEndsAndFramesInChromium(const QString &file, const QTemporaryDir &profile)
{
    // Frame sides are red divs narrower than 5 px and taller than 5 px, that is, vertical lines.
    // For each text, the side chosen spans the text's vertical middle, lies right of its centre
    // and is the leftmost such side. Both ends are given in page pixels by adding the horizontal
    // scroll.
    return chromiumProbe(file, profile, R"(
var lines = [];
var sides = Array.from(document.querySelectorAll('div')).filter(function (d) {
  var r = d.getBoundingClientRect();
  return getComputedStyle(d).backgroundColor === 'rgb(255, 0, 0)' && r.width < 5 && r.height > 5;
}).map(function (d) { return d.getBoundingClientRect(); });
var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (var node = walker.nextNode(); node; node = walker.nextNode()) {
  var text = node.textContent.trim();
  if (!text || node.parentElement.closest('script, style, title')) continue;
  var range = document.createRange();
  range.selectNodeContents(node);
  var box = range.getBoundingClientRect();
  var middle = (box.top + box.bottom) / 2;
  var frame = null;
  sides.forEach(function (s) {
    if (s.top <= middle && s.bottom >= middle && s.right > box.left + box.width / 2
        && (frame === null || s.left < frame)) frame = s.left;
  });
  lines.push(text + '|' + (box.right + window.scrollX) + '|' + (frame === null ? '' : frame + window.scrollX));
}
)");
}

// Counts the texts the engine hands over.
class CountingFilter : public TBRGHTMLDocumentFilter
{
public:
    using TBRGHTMLDocumentFilter::TBRGHTMLDocumentFilter;
    void TextOut(long double x, long double y, const Font &font, platform::gdi::ColorRef color, TAlignment alignment,
                 const QString &text) override
    {
        // Every call is counted before the base class writes the text.
        ++texts;
        // Printer()->XPos turns the call's x into the pixel where the page ends a right-justified
        // text; a text seen twice keeps its last position.
        if (alignment == taRightJustify && Printer())
            rightEnds[text] = Printer()->XPos(x);
        TBRGHTMLDocumentFilter::TextOut(x, y, font, color, alignment, text);
    }
    int texts = 0;
    std::map<QString, int> rightEnds; // right-aligned texts: where the page ends them (pixels)
};

} // namespace

// A report whose texts all stand in opaque frames, exported to HTML and shown by Chromium:
// every text the engine gave the filter is there and no frame or background covers it.
TEST_F(HtmlTest, ChromiumShowsEveryTextOfAFramedReport)
{
    // Both output modes export the same 70-row report, each to its own file name.
    for (const bool multiPage : {false, true}) {
        SCOPED_TRACE(multiPage ? "page files" : "one document");
        BRHTMLSettings().MultiPage = multiPage;
        exporttest::FramedReport framed(70);
        const QString file = path(multiPage ? QStringLiteral("cerceve-sayfa.htm") : QStringLiteral("cerceve.htm"));
        CountingFilter filter(file);
        framed.report.ExportToFilter(filter);

        QStringList files {file};
        if (multiPage) {
            files.clear();
            // Page files are numbered from 1, and the first missing number ends the list.
            for (int n = 1; QFileInfo::exists(BRHTMLPageFileName(file, n)); ++n)
                files << BRHTMLPageFileName(file, n);
            EXPECT_GE(files.size(), 2);
        }
        // One Chromium profile serves all pages of an iteration.
        QTemporaryDir profile;
        int shown = 0;
        bool sawRow = false;
        for (const QString &page : files) {
            SCOPED_TRACE(page.toStdString());
            const QStringList texts = textsAsChromiumShowsThem(page, profile);
            ASSERT_FALSE(texts.isEmpty());
            for (const QString &line : texts) {
                EXPECT_TRUE(line.startsWith(QStringLiteral("görünür|"))) << line.toStdString();
                // The bool adds as 0 or 1.
                shown += line.startsWith(QStringLiteral("görünür|"));
                sawRow = sawRow || line.endsWith(QStringLiteral("Çavdar ekmeği 70"));
            }
        }
        EXPECT_GE(filter.texts, 70 * 3 + 4); // each row three fields, and the pages' headers and footers
        // Every text the engine handed over must be reported as shown: the count of shown lines
        // must equal the filter's count.
        EXPECT_EQ(shown, filter.texts);
        EXPECT_TRUE(sawRow);
    }
}

// Right-aligned framed texts keep, in Chromium, the gap the page leaves between their end and
// their frame's right line, whatever width the browser's own text layout gives them.
TEST_F(HtmlTest, RightAlignedTextsKeepTheGapBeforeTheirFrameInChromium)
{
    BRHTMLSettings().MultiPage = false;
    exporttest::FramedReport framed(20);
    const QString file = path(QStringLiteral("cerceve.htm"));
    CountingFilter filter(file);
    framed.report.ExportToFilter(filter);
    ASSERT_GE(filter.rightEnds.size(), 20u);

    QTemporaryDir profile;
    int compared = 0;
    for (const QString &line : textEndsAndFramesInChromium(file, profile)) {
        const QStringList parts = line.split(u'|');
        ASSERT_EQ(parts.size(), 3) << line.toStdString();
        const auto intended = filter.rightEnds.find(parts.at(0));
        // Texts that were not right-justified have no intended end and are skipped.
        if (intended == filter.rightEnds.end())
            continue;
        SCOPED_TRACE(line.toStdString());
        ASSERT_FALSE(parts.at(2).isEmpty()) << "no frame to the right";
        const double frame = parts.at(2).toDouble();
        // Example: a frame side at 300 px and an intended end at 296 give a page gap of 4. A
        // browser end at 295.7 gives 4.3, within the 0.5 tolerance.
        const double pageGap = frame - intended->second;
        const double shownGap = frame - parts.at(1).toDouble();
        ASSERT_GE(pageGap, 0);
        EXPECT_GT(shownGap, 0) << "the frame covers the text's last pixels";
        EXPECT_NEAR(shownGap, pageGap, 0.5);
        ++compared;
    }
    // At least 20 right-aligned texts must have been matched, so skipped lines cannot leave the
    // check empty.
    EXPECT_GE(compared, 20);
}
