#include "report_output/BRPDFFilt.h"
#include "report_output/BRPDFFonts.h"

#include "FramedReport.h"
#include "ListReport.h"
#include "PdfTools.h"
#include "WidgetTestApp.h"

#include "platform/gdi/Fonts.h"
#include "platform/gdi/MetafilePlayer.h"
#include "platform/gdi/Picture.h"
#include "report/BRCtrls.h"
#include "report/BandRpt.h"
#include "report/BRError.h"
#include "report/grimgctrl.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <optional>
#include <random>

#include <gtest/gtest.h>

namespace gdi = platform::gdi;

namespace {

QDateTime fixedClock()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

// A filter writing into memory with an A4 page.
std::unique_ptr<TBRPDFDocumentFilter> memoryFilter()
{
    auto f = std::make_unique<TBRPDFDocumentFilter>(QString());
    f->SetPageSetup({2100, 2970});
    f->SetClock(fixedClock);
    f->Start(2100, 2970, gdi::Font{});
    return f;
}

bool hasLine(const QByteArray &doc, const QByteArray &line)
{
    return doc.contains("\n" + line + "\r\n");
}

// Writes a document to dir and returns its path.
QString save(const QTemporaryDir &dir, const QByteArray &doc, const QString &name = QStringLiteral("out.pdf"))
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(pdftest::writeFile(path, doc));
    return path;
}

void expectQpdfClean(const QString &path)
{
    const auto r = pdftest::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(r.exitCode, 0) << r.standardOutput.constData() << r.standardError.constData();
    EXPECT_FALSE(r.standardError.contains("WARNING")) << r.standardError.constData();
}

QString pdfinfo(const QString &path)
{
    const auto r = pdftest::run(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(r.ok()) << r.standardError.constData();
    return QString::fromUtf8(r.standardOutput);
}

QString pageText(const QString &path, int page)
{
    const auto r = pdftest::run(QStringLiteral("pdftotext"),
                                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
                                 QString::number(page), QStringLiteral("-l"), QString::number(page), path,
                                 QStringLiteral("-")});
    EXPECT_TRUE(r.ok()) << r.standardError.constData();
    return QString::fromUtf8(r.standardOutput);
}

gdi::Font font(const QString &name, int size, bool bold = false, bool italic = false,
               quint8 charset = gdi::charset::Default, gdi::ColorRef color = gdi::kBlack)
{
    gdi::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    f.charset = charset;
    f.color = color;
    return f;
}

} // namespace

TEST(PDFDocument, EmptyDocumentHasOnePageAndFixedLayout)
{
    auto f = memoryFilter();
    f->Finish();
    const QByteArray doc = f->Document();
    ASSERT_FALSE(doc.isEmpty());

    EXPECT_TRUE(doc.startsWith("%PDF-1.3\r\n%\xC5\xAD\x6F\x81\r\n1 0 obj\r\n"));
    EXPECT_EQ(doc.indexOf("1 0 obj"), 17);
    EXPECT_EQ(doc.indexOf("2 0 obj"), 150);
    EXPECT_EQ(doc.indexOf("3 0 obj"), 202);
    EXPECT_TRUE(doc.contains("/Font << \r\n  >>\r\n/ProcSet 7 0 R\r\n"));
    EXPECT_TRUE(doc.contains("/Kids [4 0 R]\r\n/MediaBox [0 0 595.28 841.89]\r\n"));
    EXPECT_TRUE(doc.contains("5 0 obj\r\n<< /Length 8 >>\r\nstream\r\nBT\r\nET\r\nendstream\r\n"));
    EXPECT_TRUE(doc.contains("6 0 obj\r\n<<\r\n/CreationDate (05.03.2024 14:07:09)\r\n"));
    EXPECT_TRUE(doc.contains("/Subject ( )\r\n/Creator (BandReports)\r\n"));
    EXPECT_TRUE(doc.contains("7 0 obj\r\n[/PDF /Text]\r\nendobj\r\n"));
    EXPECT_TRUE(doc.contains("xref\r\n0 8\r\n0000000000 65535 f\r\n0000000017 00000 n\r\n0000000150 00000 n\r\n"
                             "0000000202 00000 n\r\n"));
    EXPECT_TRUE(doc.contains("trailer\r\n<<\r\n/Size 8\r\n/Root 1 0 R\r\n/Info 6 0 R\r\n>>\r\nstartxref\r\n"));
    EXPECT_TRUE(doc.endsWith("%%EOF\r\n"));
    // Every cross-reference offset points at its object's first line.
    const qsizetype xref = doc.indexOf("\r\nxref\r\n") + 2;
    EXPECT_TRUE(doc.contains("startxref\r\n" + QByteArray::number(xref) + "\r\n"));
    const QList<QByteArray> entries = doc.mid(xref).split('\n').mid(3, 7);
    for (int i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(entries[i].size(), 19); // 18 characters and the CR
        const qsizetype offset = entries[i].left(10).toLongLong();
        EXPECT_TRUE(doc.mid(offset).startsWith(QByteArray::number(i + 1) + " 0 obj\r\n"));
    }

    QTemporaryDir dir;
    const QString path = save(dir, doc);
    expectQpdfClean(path);
    const QString info = pdfinfo(path);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595.28 x 841.89 pts")))) << info.toStdString();
}

TEST(PDFDocument, NewPageCallsMakePages)
{
    struct Case {
        int newPages;
        bool withText;
        int pages;
    };
    const Case cases[] = {{0, false, 1}, {1, false, 1}, {1, true, 1}, {3, true, 3}, {4, false, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.newPages << " NewPage, text " << c.withText);
        auto f = memoryFilter();
        for (int i = 0; i < c.newPages; ++i) {
            f->NewPage();
            if (c.withText)
                f->TextOut(200, 200, font(QStringLiteral("Arial"), 10), gdi::kWhite, taLeftJustify,
                           QStringLiteral("Sayfa %1").arg(i + 1));
        }
        f->Finish();
        EXPECT_EQ(f->PageCount(), c.pages);
        const QByteArray doc = f->Document();
        EXPECT_TRUE(doc.contains("/Count " + QByteArray::number(c.pages) + "\r\n"));
        QTemporaryDir dir;
        const QString path = save(dir, doc);
        expectQpdfClean(path);
        EXPECT_TRUE(pdfinfo(path).contains(
            QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(c.pages))));
    }
}

// Finished pages wait outside memory until Finish: the file holds the same bytes as the
// document written into memory, every page in its place, and nothing is left beside it.
TEST(PDFDocument, PagesWrittenToAFileMatchTheDocumentInMemory)
{
    ensureWidgetApp();
    constexpr int kPages = 40;
    const auto fillPages = [](TBRPDFDocumentFilter &f) {
        f.SetPageSetup({2100, 2970});
        f.SetClock(fixedClock);
        f.Start(2100, 2970, gdi::Font{});
        for (int i = 1; i <= kPages; ++i) {
            f.NewPage();
            f.TextOut(200, 200, font(QStringLiteral("Arial"), 10 + i % 3, i % 2 == 0), gdi::kWhite, taLeftJustify,
                      QStringLiteral("Sayfa %1 (şğü)").arg(i));
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapor.pdf"));
    TBRPDFDocumentFilter file(path);
    fillPages(file);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "the output beside the target has no name until it is complete";
    file.Finish();
    auto memory = std::make_unique<TBRPDFDocumentFilter>(QString());
    fillPages(*memory);
    memory->Finish();

    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), memory->Document());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("rapor.pdf")});
    expectQpdfClean(path);
    for (int page : {1, 17, kPages})
        EXPECT_TRUE(pageText(path, page).contains(QStringLiteral("Sayfa %1 (şğü)").arg(page))) << page;
}

TEST(PDFDocument, TurkishTextsFontsAndPagesReadBackByPopplerAndQpdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapor.pdf"));
    {
        TBRPDFDocumentFilter f(path);
        f.SetPageSetup({2100, 2970});
        f.SetClock(fixedClock);
        f.SetDocumentInfo(QStringLiteral("Korvaden"), QStringLiteral("Fırın (Merkez)"), QStringLiteral("Cari Başlık"),
                          QStringLiteral("Özet"));
        f.Start(2100, 2970, gdi::Font{});
        f.NewPage();
        f.TextOut(150, 150, font(QStringLiteral("Arial"), 12, true), gdi::kWhite, taLeftJustify,
                  QStringLiteral("ÇAĞRI ŞİŞLİ İĞDIR"));
        f.TextOut(150, 300, font(QStringLiteral("Arial"), 10, false, false, gdi::charset::Turkish, gdi::rgb(255, 0, 0)),
                  gdi::kWhite, taLeftJustify, QStringLiteral("çağrı şişli ığdır öğün üzüm"));
        f.NewPage();
        f.TextOut(150, 150, font(QStringLiteral("Times New Roman"), 11, false, true), gdi::kWhite, taLeftJustify,
                  QStringLiteral("Toplam: 1.234,50 Ytl (KDV dahil) \\ son"));
        f.NewPage();
        f.TextOut(1000, 2000, font(QStringLiteral("Courier New"), 9), gdi::kWhite, taCenter,
                  QStringLiteral("Sayfa 3"));
        f.Finish();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray doc = file.readAll();
    EXPECT_TRUE(doc.contains("1 0 0 rg\r\n/F01 9.75 Tf\r\n")); // 10 points: an em of 13 pixels
    // Document information is PDF text: UTF-16BE with its byte-order mark beyond ASCII.
    EXPECT_TRUE(doc.contains("/Author <FEFF0046013100720131006E00200028004D00650072006B0065007A0029>\r\n"));
    EXPECT_TRUE(doc.contains("/Creator (Korvaden)\r\n"));
    EXPECT_TRUE(doc.contains("/BaseFont /TimesNewRoman,Italic\r\n"));
    EXPECT_TRUE(doc.contains("(Toplam: 1.234,50 Ytl \\(KDV dahil\\) \\\\ son) Tj"));

    expectQpdfClean(path);
    const QString info = pdfinfo(path);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Cari Başlık\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Fırın \\(Merkez\\)\n"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Özet")))) << info.toStdString();

    // The italic angle in degrees, as PDF wants it (the font table gives tenths).
    const QRegularExpression angle(QStringLiteral("/ItalicAngle (-?[0-9.]+)\r\n"));
    QList<double> angles;
    for (auto it = angle.globalMatch(QString::fromLatin1(doc)); it.hasNext();)
        angles << it.next().captured(1).toDouble();
    ASSERT_EQ(angles.size(), 4); // Arial bold, Arial Turkish, Times New Roman italic, Courier New
    EXPECT_EQ(angles[0], 0.0);
    EXPECT_EQ(angles[1], 0.0);
    EXPECT_EQ(angles[3], 0.0);
    EXPECT_LT(angles[2], -5.0);
    EXPECT_GT(angles[2], -20.0);

    const QString page1 = pageText(path, 1);
    EXPECT_TRUE(page1.contains(QStringLiteral("ÇAĞRI ŞİŞLİ İĞDIR"))) << page1.toStdString();
    EXPECT_TRUE(page1.contains(QStringLiteral("çağrı şişli ığdır öğün üzüm"))) << page1.toStdString();
    EXPECT_TRUE(pageText(path, 2).contains(QStringLiteral("Toplam: 1.234,50 Ytl (KDV dahil) \\ son")));
    EXPECT_TRUE(pageText(path, 3).contains(QStringLiteral("Sayfa 3")));

    const auto fonts = pdftest::run(QStringLiteral("pdffonts"), {path});
    ASSERT_TRUE(fonts.ok()) << fonts.standardError.constData();
    const QString list = QString::fromUtf8(fonts.standardOutput);
    for (const char *name : {"Arial,Bold", "Arial ", "TimesNewRoman,Italic", "CourierNew"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(list.contains(QRegularExpression(QLatin1String(name) + QStringLiteral("\\s*TrueType\\s+Custom\\s+no"))))
            << list.toStdString();
    }
}

TEST(PDFDocument, FontsShareEntriesByNameStyleAndCharset)
{
    auto f = memoryFilter();
    const gdi::Font arial = font(QStringLiteral(" Arial "), 10);
    f->TextOut(100, 100, arial, gdi::kWhite, taLeftJustify, QStringLiteral("bir"));
    f->TextOut(100, 200, font(QStringLiteral("Arial"), 14), gdi::kWhite, taLeftJustify, QStringLiteral("iki"));
    f->TextOut(100, 300, font(QStringLiteral("Arial"), 10, false, false, gdi::charset::Turkish), gdi::kWhite,
               taLeftJustify, QStringLiteral("üç"));
    f->TextOut(100, 400, font(QStringLiteral("Times New Roman"), 10, true, true), gdi::kWhite, taLeftJustify,
               QStringLiteral("dört"));
    f->Finish();
    const QStringList expected = {QStringLiteral("Arial\t\t1\tArial"), QStringLiteral("Arial\t\t162\tArial"),
                                  QStringLiteral("Times New Roman\tBI\t1\tTimesNewRoman,BoldItalic")};
    EXPECT_EQ(f->FontKeys(), expected);
    const QByteArray doc = f->Document();
    // Sizes are the ems the page draws with: 10 points 13 pixels, 14 points 19 pixels.
    EXPECT_TRUE(doc.contains("/F00 9.75 Tf"));
    EXPECT_TRUE(doc.contains("/F00 14.25 Tf"));
    EXPECT_TRUE(doc.contains("/F01 9.75 Tf"));
    EXPECT_TRUE(doc.contains("/F02 9.75 Tf"));
    // Two objects per font from 2P + 4, then information and procedure set.
    EXPECT_TRUE(doc.contains("  /F00 6 0 R \r\n  /F01 8 0 R \r\n  /F02 10 0 R \r\n  >>\r\n/ProcSet 13 0 R\r\n"));
    EXPECT_TRUE(doc.contains("10 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /TrueType\r\n/Name /F02\r\n"
                             "/BaseFont /TimesNewRoman,BoldItalic\r\n/FirstChar 32\r\n/LastChar 255\r\n/Widths [ \r\n"));
    EXPECT_TRUE(doc.contains("/FontDescriptor 11 0 R\r\n"));
    EXPECT_TRUE(doc.contains("11 0 obj\r\n<<\r\n/Type /FontDescriptor\r\n"));
    EXPECT_TRUE(doc.contains("/FontName /F02\r\n"));
    EXPECT_FALSE(doc.contains("/FontFile"));
    EXPECT_TRUE(doc.contains("/Size 14\r\n/Root 1 0 R\r\n/Info 12 0 R\r\n"));
    QTemporaryDir dir;
    expectQpdfClean(save(dir, doc));
}

TEST(PDFDocument, ResourceNamesGrowPastTwoDigits)
{
    auto f = memoryFilter();
    // The same face in 101 character sets: 101 font entries.
    for (int charset = 0; charset <= 100; ++charset)
        f->TextOut(100, 100 + charset * 20, font(QStringLiteral("Arial"), 8, false, false, quint8(charset)),
                   gdi::kWhite, taLeftJustify, QStringLiteral("x"));
    f->Finish();
    ASSERT_EQ(f->FontKeys().size(), 101);
    const QByteArray doc = f->Document();
    EXPECT_TRUE(doc.contains("/F05 8.25 Tf"));
    EXPECT_TRUE(doc.contains("/F99 8.25 Tf"));
    EXPECT_TRUE(doc.contains("/F100 8.25 Tf"));
    EXPECT_TRUE(doc.contains("  /F100 206 0 R \r\n  >>\r\n"));
    EXPECT_TRUE(doc.contains("/Name /F100\r\n"));
    QTemporaryDir dir;
    expectQpdfClean(save(dir, doc));
}

TEST(PDFDocument, TextPlacementAlignmentAndEscaping)
{
    // x = 1322.9 (0.1 mm) is pixel 500 at 96 dpi; y = 264.6 is pixel 100.
    const long double x = 500 * 254.0L / 96.0L;
    const long double y = 100 * 254.0L / 96.0L;
    const gdi::Font f10 = font(QStringLiteral("Arial"), 10);
    const QString text = QStringLiteral("a(b)c\\d");
    const int width = gdi::TextMeasurer(96).textWidth(f10, text);
    const long double pxToPt = 72.0L / 96.0L;
    struct Case {
        TAlignment alignment;
        int startPixel;
    };
    const Case cases[] = {{taLeftJustify, 500}, {taRightJustify, 500 - width}, {taCenter, 500 - width / 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.alignment));
        auto filter = memoryFilter();
        filter->TextOut(x, y, f10, gdi::kWhite, c.alignment, text);
        filter->Finish();
        // The baseline lies the cell's ascent below the top, as on the page; PDF y from the
        // bottom, to the hundredth of a point.
        const long double pageHeight = 2970 * 0.1L * 72.0L / 25.4L;
        const int ascent = gdi::TextMeasurer(96).metrics(f10).ascent;
        const auto number = [](long double v) {
            QString t = QString::number(double(v), 'f', 2);
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
            return t;
        };
        const QByteArray expected = QStringLiteral(" 1 0 0 1 %1 %2 Tm (a\\(b\\)c\\\\d) Tj")
                                        .arg(number(c.startPixel * pxToPt),
                                             number(pageHeight - (100 + ascent) * pxToPt))
                                        .toLatin1();
        EXPECT_TRUE(hasLine(filter->Document(), expected)) << expected.constData() << "\n"
                                                           << filter->Document().left(1200).constData();
    }
}

TEST(PDFDocument, ShapesByKindAndFillRules)
{
    ensureWidgetApp();
    struct Case {
        const char *name;
        TBRShapeType type;
        gdi::BrushStyle brush;
        gdi::PenStyle pen;
        std::vector<QByteArray> lines; // expected graphics lines, in order
    };
    // Box: pixel (96, 192), 96 x 48 pixels: 72 x 36 points at x 72; top at 144 points.
    // Page height 841.89: PDF top y = 841.89 - 144 = 697.89. A pen of one pixel is 0.75
    // point wide; an outline lies inside the box, its middle half a line inside the edge.
    // Each state (colour, line width) is set once.
    const Case cases[] = {
        {"filled and outlined rectangle", brsRectangle, gdi::BrushStyle::Solid, gdi::PenStyle::Solid,
         {"0 1 0 rg", "72 661.89 72 36 re f", "0.75 w", "1 0 0 RG", "72.38 662.26 71.25 35.25 re S"}},
        {"clear brush: the outline once", brsRectangle, gdi::BrushStyle::Clear, gdi::PenStyle::Solid,
         {"0.75 w", "1 0 0 RG", "72.38 662.26 71.25 35.25 re S"}},
        {"clear pen: fill only", brsRectangle, gdi::BrushStyle::Solid, gdi::PenStyle::Clear,
         {"0 1 0 rg", "72 661.89 72 36 re f"}},
        {"nothing to draw", brsRectangle, gdi::BrushStyle::Clear, gdi::PenStyle::Clear, {}},
        {"horizontal line through the middle", brsHorLine, gdi::BrushStyle::Clear, gdi::PenStyle::Solid,
         {"0.75 w", "1 0 0 RG", "72 679.89 m 144 679.89 l S"}},
        {"vertical line through the middle", brsVertLine, gdi::BrushStyle::Solid, gdi::PenStyle::Clear,
         {"0.75 w", "1 0 0 RG", "108 661.89 m 108 697.89 l S"}},
        {"top and bottom", brsTopAndBottom, gdi::BrushStyle::Solid, gdi::PenStyle::Clear,
         {"0.75 w", "1 0 0 RG", "72 697.89 m 144 697.89 l S", "72 661.89 m 144 661.89 l S"}},
        {"left and right", brsRightAndLeft, gdi::BrushStyle::Solid, gdi::PenStyle::Clear,
         {"0.75 w", "1 0 0 RG", "72 661.89 m 72 697.89 l S", "144 661.89 m 144 697.89 l S"}},
        {"ellipse", brsCircle, gdi::BrushStyle::Solid, gdi::PenStyle::Clear,
         {"0.75 w", "1 0 0 RG", " 108.0  697.9 m", "127.9   697.9   144.0   689.8   144.0   679.9 c",
          "144.0   669.9   127.9   661.9   108.0   661.9 c", "88.1   661.9    72.0   669.9    72.0   679.9 c",
          "72.0   689.8    88.1   697.9   108.0   697.9 c", " s"}},
        {"rounded rectangle as its rectangle", brsRoundRect, gdi::BrushStyle::Solid, gdi::PenStyle::Clear,
         {"0 1 0 rg", "72 661.89 72 36 re f"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto filter = memoryFilter();
        TBRShape shape;
        shape.SetBounds(0, 0, 96, 48);
        shape.SetShape(c.type);
        shape.SetBrush({c.brush, gdi::rgb(0, 255, 0)});
        shape.SetPen({c.pen, 1, gdi::rgb(255, 0, 0)});
        filter->AcceptGraphic(96, 192, &shape);
        filter->Finish();
        const QByteArray doc = filter->Document();
        const qsizetype start = doc.indexOf("stream\r\n") + 8;
        const qsizetype end = doc.indexOf("BT\r\n", start);
        const QByteArray graphics = doc.mid(start, end - start);
        QByteArray expected;
        for (const QByteArray &l : c.lines)
            expected += l + "\r\n";
        EXPECT_EQ(graphics.toStdString(), expected.toStdString());
        QTemporaryDir dir;
        expectQpdfClean(save(dir, doc));
    }
}

namespace {

// A P6 image from pdftoppm: width, height and RGB bytes.
struct Raster {
    int width = 0;
    int height = 0;
    QByteArray rgb;
    QRgb at(int x, int y) const
    {
        const qsizetype i = (qsizetype(y) * width + x) * 3;
        return qRgb(static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                    static_cast<unsigned char>(rgb[i + 2]));
    }
};

Raster renderPage(const QString &pdf, const QString &dir)
{
    const QString prefix = dir + QStringLiteral("/page");
    const auto r = pdftest::run(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"), pdf, prefix});
    EXPECT_TRUE(r.ok()) << r.standardError.constData();
    QFile file(prefix + QStringLiteral(".ppm"));
    Raster out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = file.readAll();
    // "P6\n<w> <h>\n255\n" then the pixels.
    const QList<QByteArray> head = bytes.left(64).split('\n');
    if (head.size() < 4 || head[0] != "P6")
        return out;
    const QList<QByteArray> size = head[1].split(' ');
    out.width = size.value(0).toInt();
    out.height = size.value(1).toInt();
    const qsizetype start = head[0].size() + head[1].size() + head[2].size() + 3;
    out.rgb = bytes.mid(start);
    return out;
}

// The bounding box of the pixels near colour c.
QRect areaOf(const Raster &r, QRgb c)
{
    QRect box;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const QRgb p = r.at(x, y);
            if (std::abs(qRed(p) - qRed(c)) < 40 && std::abs(qGreen(p) - qGreen(c)) < 40
                && std::abs(qBlue(p) - qBlue(c)) < 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

// Inline images through LZW and ASCII85 (or ASCII85 alone) as poppler draws them: the left
// half red, the right half blue, where the picture was placed.
TEST(PDFDocument, ImagesDecodeAndLandWhereTheyWerePlaced)
{
    ensureWidgetApp();
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    for (bool compression : {true, false}) {
        SCOPED_TRACE(compression ? "LZW and ASCII85" : "ASCII85");
        auto filter = memoryFilter();
        filter->SetCompression(compression);
        TBRImage image;
        image.SetBounds(0, 0, 100, 100);
        image.SetPicture(gdi::Picture::fromImage(picture));
        filter->AcceptGraphic(96, 192, &image);
        TBRImage empty;
        empty.SetBounds(0, 0, 0, 40); // no pixels across: no item
        filter->AcceptGraphic(10, 10, &empty);
        filter->Finish();
        const QByteArray doc = filter->Document();
        EXPECT_EQ(doc.count("\r\nBI\r\n"), 1);
        EXPECT_TRUE(doc.contains(compression ? "/Filter [/ASCII85Decode /LZWDecode]\r\n"
                                             : "/Filter [/ASCII85Decode]\r\n"));
        // 75 points square at x 72; bottom edge at 144 + 75 points from the top.
        EXPECT_TRUE(doc.contains("q 75 0 0 75 72 622.89 cm\r\nBI\r\n/Width 100\r\n/Height 100\r\n"));

        QTemporaryDir dir;
        const QString path = save(dir, doc);
        expectQpdfClean(path);
        const Raster page = renderPage(path, dir.path());
        ASSERT_GT(page.width, 0);
        const QRect red = areaOf(page, qRgb(255, 0, 0));
        const QRect blue = areaOf(page, qRgb(0, 0, 255));
        // PDF y 642..717 from the bottom of an 842-point page: rows 125..200.
        EXPECT_NEAR(red.left(), 72, 1);
        EXPECT_NEAR(red.right(), 72 + 37, 2);
        EXPECT_NEAR(blue.left(), 72 + 38, 2);
        EXPECT_NEAR(blue.right(), 72 + 74, 1);
        EXPECT_NEAR(red.top(), 842 - 697, 2);
        EXPECT_NEAR(red.bottom(), 842 - 623, 2);
        EXPECT_EQ(blue.top(), red.top());
    }
}

TEST(PDFFonts, EncodingNamesFollowTheCodePage)
{
    const QByteArray cp1252 = BRPDFEncodingText(32, 1252);
    EXPECT_TRUE(cp1252.startsWith(" <</Type/Encoding /Differences [ 32 /space/exclam/quotedbl/numbersign"));
    EXPECT_TRUE(cp1252.endsWith("/udieresis/yacute/thorn/ydieresis]>>"));
    // 0x80 is the euro sign; 0x7F and 0x81 stand for themselves: the list names the first,
    // the second gets its "uni" name.
    EXPECT_TRUE(cp1252.contains("/asciitilde/controlDEL/Euro/uni0081/quotesinglbase/florin"));

    // Letters of the other single-byte pages take their names from the full glyph list:
    // Thai, and Vietnamese with its combining accents and the dong sign.
    struct Page {
        int codePage;
        std::vector<const char *> names;
    };
    const Page pages[] = {{874, {"/kokaithai/khokhaithai", "/sarauethai"}},
                          {1258, {"/gravecomb", "/dong", "/Uhorn", "/ohorn"}}};
    for (const Page &p : pages) {
        SCOPED_TRACE(p.codePage);
        const QByteArray text = BRPDFEncodingText(32, p.codePage);
        for (const char *name : p.names)
            EXPECT_TRUE(text.contains(name)) << name << "\n" << text.constData();
        // Only the blank and the no-break space are called "space".
        EXPECT_EQ(text.count("/space/") + text.count("/space]"), 2) << text.constData();
    }

    const QByteArray cp1254 = BRPDFEncodingText(32, 1254);
    const QList<QByteArray> names = cp1254.mid(cp1254.indexOf("32 ") + 4).chopped(3).split('/');
    ASSERT_EQ(names.size(), 256 - 32);
    struct Case {
        int byte;
        const char *name;
    };
    const Case cases[] = {{0xF0, "gbreve"}, {0xFD, "dotlessi"}, {0xFE, "scedilla"}, {0xD0, "Gbreve"},
                          {0xDD, "Idotaccent"}, {0xDE, "Scedilla"}, {0xA0, "space"}, {0xAD, "hyphen"},
                          {0xC7, "Ccedilla"}, {0x41, "A"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names[c.byte - 32], QByteArray(c.name));
    }
    EXPECT_TRUE(BRPDFEncodingText(1, 1251).contains("/afii10017/afii10018"));
    EXPECT_EQ(BRPDFEncodingText(32, 932), QByteArray(" <</BaseEncoding /WinAnsiEncoding>>"));

    // Ordinary fonts write their text and names in the system code page.
    EXPECT_EQ(BRPDFCodePage(gdi::charset::Default), 1254);
    EXPECT_EQ(BRPDFEncodeText(QStringLiteral("ğüşiöçĞÜŞİÖÇı€"), 1254), QByteArray("\xF0\xFC\xFE" "i\xF6\xE7\xD0\xDC\xDE\xDD\xD6\xC7\xFD\x80"));
    EXPECT_EQ(BRPDFEncodeText(QStringLiteral("ğ漢"), 1252), QByteArray("??"));
}

TEST(PDFFonts, FontFileTablesAreBoundsChecked)
{
    auto fileOf = [](const QString &face) {
        gdi::Font f;
        f.name = face;
        return gdi::FontLibrary::system().fontFileData(f);
    };
    const QByteArray arial = fileOf(QStringLiteral("Arial"));
    ASSERT_FALSE(arial.isEmpty());
    TBRPDFFontTables tables;
    ASSERT_TRUE(BRPDFReadFontTables(arial, 0, tables));
    EXPECT_EQ(tables.unitsPerEm, 2048);
    EXPECT_LT(tables.xMin, 0);
    EXPECT_GT(tables.xMax, 2048);

    QByteArray manyTables = arial.left(12);
    manyTables[4] = char(0x7F); // claims 32 000 tables
    QByteArray farTable = arial;
    for (int i = 0; i < int(quint8(arial[5])); ++i) // every table offset beyond the end
        for (int b = 0; b < 4; ++b)
            farTable[12 + 16 * i + 8 + b] = char(0x7F);
    const struct {
        const char *name;
        QByteArray bytes;
    } broken[] = {{"empty", QByteArray()},
                  {"short header", arial.left(6)},
                  {"directory past the end", manyTables},
                  {"tables past the end", farTable},
                  {"collection without faces", QByteArray("ttcf\0\1\0\0\0\0\0\0", 12)}};
    for (const auto &b : broken) {
        SCOPED_TRACE(b.name);
        TBRPDFFontTables t;
        EXPECT_FALSE(BRPDFReadFontTables(b.bytes, 0, t));
    }
    // Damaged and cut copies of a real font: every offset is checked before it is read.
    std::mt19937 rng(11);
    for (int i = 0; i < 3000; ++i) {
        QByteArray damaged = arial.left(qsizetype(rng() % 2048));
        for (int k = 0; k < 8 && !damaged.isEmpty(); ++k)
            damaged[qsizetype(rng() % quint32(damaged.size()))] = char(rng());
        TBRPDFFontTables t;
        BRPDFReadFontTables(damaged, int(rng() % 3), t);
    }
    const struct {
        int familyClass, flags;
    } flags[] = {{0, 4}, {8, 32}, {10, 40}, {12, 4}, {1, 34}, {3, 34}};
    for (const auto &f : flags)
        EXPECT_EQ(BRPDFFontFlags(f.familyClass), f.flags) << f.familyClass;
}

// A face whose file is not a TrueType or OpenType font cannot go into the document: the
// export says so in Turkish and names the face.
TEST(PDFDocument, AFontThatCannotBeEmbeddedIsNamed)
{
    std::optional<TBRPDFFontKey> type1;
    for (const char *face : {"Nimbus Sans Narrow", "URW Gothic", "Nimbus Roman", "C059", "P052", "URW Bookman"}) {
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                const QString path = gdi::FontLibrary::system().resolve(QString::fromLatin1(face), bold, italic).filePath;
                if (!type1 && (path.endsWith(QLatin1String(".t1")) || path.endsWith(QLatin1String(".pfb")))) {
                    type1 = TBRPDFFontKey{};
                    type1->WindowsName = QString::fromLatin1(face);
                    type1->Bold = bold;
                    type1->Italic = italic;
                }
            }
        }
    }
    if (!type1)
        GTEST_SKIP() << "no Type 1 font installed";
    try {
        BRPDFFontObjects(*type1, 0, 5, gdi::FontLibrary::system());
        ADD_FAILURE() << "embedded";
    } catch (const EBRError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"%1\" yazı tipi okunamadı: PDF'e yalnızca TrueType ya da OpenType "
                                              "yazı tipleri konabilir.")
                                   .arg(type1->WindowsName));
    }
}

TEST(PDFDocument, OutputFileErrorsAndRegistration)
{
    TBRPDFDocumentFilter bad(QStringLiteral("/nonexistent-folder/x/rapor.pdf"));
    try {
        bad.Start(2100, 2970, gdi::Font{});
        FAIL() << "no error";
    } catch (const EBRError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("rapor.pdf"))) << e.message().toStdString();
    }

    TBRExportFilterLibrary library;
    {
        TBRPDFFilter component(library);
        ASSERT_EQ(library.Filters().size(), 1u);
        EXPECT_EQ(library.Filters()[0].FilterName, QStringLiteral("PDF document"));
        EXPECT_EQ(library.Filters()[0].Extension, QStringLiteral("PDF"));
        EXPECT_FALSE(component.CompressionOn());
        auto created = library.Filters()[0].FilterClass.Create(QString());
        EXPECT_EQ(created->Description(), QStringLiteral("PDF document filter"));
        EXPECT_FALSE(created->FullPageHeight());
    }
    EXPECT_TRUE(library.Filters().empty());
}

// A whole report generated into the filter by the engine: every page, the title and each
// record's field text come out of the PDF as poppler reads it.
TEST(PDFDocument, ReportExportedThroughTheEngine)
{
    ensureWidgetApp();
    TBRMemoryDataSet data(QStringLiteral("Satis"),
                          {{QStringLiteral("N"), TBRFieldKind::Integer}, {QStringLiteral("URUN"), TBRFieldKind::String}});
    for (int i = 1; i <= 120; ++i)
        data.AppendRecord({i, QStringLiteral("Çörek %1 ığdır").arg(i)});
    TBRDataSetOwner owner;
    owner.AddDataSet(&data);

    TBandRep report;
    report.SetUnits(TBRUnit::Native);
    report.SetDataSetOwner(&owner);
    report.SetDataSet(&data);
    TBRCustomBand *title = report.CreateBand(TBRBandType::rbTitle);
    title->Size().SetUnits(TBRUnit::Native);
    title->Size().SetHeight(200);
    auto *caption = static_cast<TBRLabel *>(title->AddPrintable(std::make_unique<TBRLabel>()));
    caption->SetCaption(QStringLiteral("Günlük Satış Listesi"));
    caption->Size().SetLeft(100);
    caption->Size().SetTop(50);
    auto *frame = static_cast<TBRShape *>(title->AddPrintable(std::make_unique<TBRShape>()));
    frame->SetBrush({gdi::BrushStyle::Clear, gdi::kWhite});
    frame->Size().SetLeft(50);
    frame->Size().SetTop(20);
    frame->Size().SetWidth(1800);
    frame->Size().SetHeight(150);

    TBRCustomBand *detail = report.CreateBand(TBRBandType::rbDetail);
    detail->Size().SetUnits(TBRUnit::Native);
    detail->Size().SetHeight(100);
    auto *field = static_cast<TBRDBText *>(detail->AddPrintable(std::make_unique<TBRDBText>()));
    field->SetDataSet(&data);
    field->SetDataField(QStringLiteral("URUN"));
    field->Size().SetLeft(100);
    field->Size().SetWidth(800);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("satis.pdf"));
    TBRPDFDocumentFilter filter(path);
    filter.SetClock(fixedClock);
    report.ExportToFilter(filter);
    EXPECT_FALSE(filter.Active());
    ASSERT_GE(filter.PageCount(), 4);

    expectQpdfClean(path);
    const QString info = pdfinfo(path);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(filter.PageCount()))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595.28 x 841.89 pts")))) << info.toStdString();
    const QString first = pageText(path, 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Günlük Satış Listesi"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Çörek 1 ığdır"))) << first.toStdString();
    const QString last = pageText(path, filter.PageCount());
    EXPECT_TRUE(last.contains(QStringLiteral("Çörek 120 ığdır"))) << last.toStdString();
    QString all;
    for (int p = 1; p <= filter.PageCount(); ++p)
        all += pageText(path, p);
    for (int i = 1; i <= 120; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("Çörek %1 ığdır\n").arg(i))) << i;
}

// The graphic controls of the layout designer: rules, PDF shapes and pictures.
TEST(PDFDocument, GraphicControlsBecomeItems)
{
    ensureWidgetApp();
    auto graphicsOf = [](TBRPrintable &control) {
        auto filter = memoryFilter();
        filter->AcceptGraphic(96, 192, &control);
        filter->Finish();
        const QByteArray doc = filter->Document();
        const qsizetype start = doc.indexOf("stream\r\n") + 8;
        return doc.mid(start, doc.indexOf("BT\r\n", start) - start);
    };
    TBRHRule rule;
    rule.SetBounds(0, 0, 96, 8);
    rule.SetPen({gdi::PenStyle::Solid, 2, gdi::rgb(0, 0, 255)});
    EXPECT_EQ(graphicsOf(rule), QByteArray("1.5 w\r\n0 0 1 RG\r\n72 694.89 m 144 694.89 l S\r\n"));

    TBRPDFShape pdfShape;
    pdfShape.SetBounds(0, 0, 96, 48);
    pdfShape.SetShapeType(brsRectangle);
    pdfShape.SetBrush({gdi::BrushStyle::Solid, gdi::rgb(255, 255, 0)});
    pdfShape.SetPen({gdi::PenStyle::Clear, 1, gdi::kBlack});
    EXPECT_EQ(graphicsOf(pdfShape), QByteArray("1 1 0 rg\r\n72 661.89 72 36 re f\r\n"));
    pdfShape.SetShapeType(brsRoundRect);
    EXPECT_EQ(graphicsOf(pdfShape), QByteArray());

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 128, 0));
    TBRGrImage grImage;
    grImage.SetBounds(0, 0, 40, 40);
    grImage.SetPicture(gdi::Picture::fromImage(picture));
    for (bool clip : {false, true}) {
        SCOPED_TRACE(clip);
        grImage.SetClipImage(clip);
        const QByteArray lines = graphicsOf(grImage);
        // A 40 x 40 pixel bitmap either way: stretched, or the picture at its corner on white.
        EXPECT_TRUE(lines.startsWith("q 30 0 0 30 72 667.89 cm\r\nBI\r\n/Width 40\r\n/Height 40\r\n")) << lines.left(80).constData();
    }

    TBRLabel label; // not a graphic: nothing
    EXPECT_EQ(graphicsOf(label), QByteArray());
}

namespace {

// The texts the engine hands to a filter, with the page each lies on.
class PageRecorder : public TBRExportFilter
{
public:
    struct Text {
        int page;
        long double x, y; // 0.1 mm from the paper's corner
        QString text;
        gdi::Font font;
        TAlignment alignment;
    };
    PageRecorder()
        : TBRExportFilter(QString())
    {
    }
    void NewPage() override { ++m_page; }
    void TextOut(long double x, long double y, const gdi::Font &font, gdi::ColorRef, TAlignment alignment,
                 const QString &text) override
    {
        texts.push_back({m_page, x, y, text, font, alignment});
    }
    std::vector<Text> texts;

private:
    int m_page = 0;
};

struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};

// The words of a PDF with their boxes in points from the top-left corner, as pdftotext sees them.
std::vector<Word> wordBoxes(const QString &path, double &pageHeight)
{
    const auto r = pdftest::run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    EXPECT_TRUE(r.ok()) << r.standardError.toStdString();
    const QString html = QString::fromUtf8(r.standardOutput);
    static const QRegularExpression tag(QStringLiteral(
        "<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">|<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" "
        "xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)</word>"));
    std::vector<Word> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            ++page;
            pageHeight = m.captured(2).toDouble();
            continue;
        }
        words.push_back({page, m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(),
                         m.captured(6).toDouble(), m.captured(7)});
    }
    return words;
}

} // namespace

// A list with a page header and footer, run by the engine into a PDF: pdftotext finds every
// text on the page, on its line and within two points of where the engine placed it,
// whatever the margins. (Where exactly it stands is judged against the page as played.)
TEST(PDFDocument, TextsSitWhereTheEnginePlacedThemForAnyMargins)
{
    struct Case {
        const char *name;
        long double top, bottom; // margins, 0.1 mm
    } const cases[] = {{"10 mm margins", 100, 100}, {"40 mm top margin", 400, 100}, {"no margins", 0, 0}};
    constexpr double kPointsPerNative = 72.0 / 254.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exporttest::ListReport list(90, c.top, c.bottom);
        PageRecorder recorder;
        list.report.ExportToFilter(recorder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("liste.pdf"));
        TBRPDFDocumentFilter pdf(path);
        list.report.ExportToFilter(pdf);
        expectQpdfClean(path);

        double pageHeight = 0;
        const std::vector<Word> words = wordBoxes(path, pageHeight);
        ASSERT_GT(pageHeight, 800);
        // On the page, give or take the point a text at the paper's very edge may stand out.
        for (const Word &w : words) {
            EXPECT_GE(w.yMin, -1.0) << w.text.toStdString();
            EXPECT_LE(w.yMax, pageHeight + 1.0) << w.text.toStdString();
        }
        int footers = 0;
        for (const PageRecorder::Text &t : recorder.texts) {
            const QString first = t.text.section(u' ', 0, 0);
            const double x = double(t.x) * kPointsPerNative;
            const double top = double(t.y) * kPointsPerNative;
            const auto found = std::find_if(words.begin(), words.end(), [&](const Word &w) {
                return w.page == t.page && w.text == first && std::abs(w.xMin - x) < 2 && std::abs(w.yMin - top) < 5;
            });
            ASSERT_NE(found, words.end()) << t.text.toStdString() << " on page " << t.page << " at " << top;
            footers += t.text == QStringLiteral("Sayfa Sonu");
        }
        EXPECT_GE(footers, 2);
    }
}

namespace {

constexpr int kCompareDpi = 288;
constexpr double kComparePixelsPerPoint = kCompareDpi / 72.0;

// A framed report exported to PDF and played as stored pages: each of its first pages both
// as Poppler draws the PDF and as our own player draws the page, at 288 dpi.
struct FramedPages {
    explicit FramedPages(int rows)
        : framed(rows)
    {
        framed.report.ExportToFilter(recorder);
        path = dir.filePath(QStringLiteral("cerceve.pdf"));
        TBRPDFDocumentFilter pdf(path);
        framed.report.ExportToFilter(pdf);
        expectQpdfClean(path);
        framed.report.PreviewModal();
        framed.report.WaitForRun();
        const std::shared_ptr<TBRPrinter> printer = framed.report.SharedPrinter();
        EXPECT_TRUE(printer);
        if (!printer || printer->PageCount() < 2)
            return;

        // The document names its faces without carrying them; Poppler would stand its own
        // clones of the printer faces in for them, whose letters are drawn differently (a
        // "1" is narrower). Without those clones it draws the faces the page was drawn
        // with, so that only where the texts stand is compared.
        const QString fontConfig = dir.filePath(QStringLiteral("fonts.conf"));
        EXPECT_TRUE(pdftest::writeFile(fontConfig, R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><glob>*/NimbusSans*</glob><glob>*/NimbusRoman*</glob><glob>*/NimbusMono*</glob></rejectfont></selectfont>
</fontconfig>
)"));
        platform::sys::ProcessOptions reader;
        reader.environment.insert(QStringLiteral("FONTCONFIG_FILE"), fontConfig);
        for (int page = 1; page <= 2; ++page) {
            const auto ppm = platform::sys::runProcess(
                QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(kCompareDpi), QStringLiteral("-f"), QString::number(page),
                 QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                 path, dir.filePath(QStringLiteral("sayfa"))},
                reader);
            EXPECT_TRUE(ppm.ok()) << ppm.standardError.toStdString();
            const QImage pdfPage(dir.filePath(QStringLiteral("sayfa.png")));
            EXPECT_FALSE(pdfPage.isNull());
            const std::optional<gdi::Metafile> stored = printer->GetPage(page);
            EXPECT_TRUE(stored);
            if (pdfPage.isNull() || !stored)
                return;
            drawn.push_back(pdfPage);
            played.push_back(gdi::renderMetafile(*stored, pdfPage.size()));
        }
    }

    QTemporaryDir dir;
    exporttest::FramedReport framed;
    PageRecorder recorder;
    QString path;
    std::vector<QImage> drawn;  // the PDF's pages as Poppler draws them
    std::vector<QImage> played; // the stored pages as our player draws them
};

bool isFrameRed(QColor c)
{
    return c.red() > 160 && c.green() < 110 && c.blue() < 110;
}

// The box of the text ink (dark, grey-neutral pixels: neither the red frames nor the
// backgrounds) in the rectangle area of image; empty when there is none.
QRect inkBox(const QImage &image, const QRect &area)
{
    QRect box;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int low = std::min({c.red(), c.green(), c.blue()});
            const int high = std::max({c.red(), c.green(), c.blue()});
            if (high < 140 && high - low < 60)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// The frame lines of a page along one direction: runs of neighbouring pixel columns (or
// rows) that hold more than `least` red pixels of lines in that direction (red pixels with
// red three pixels before and after them along the line and none five pixels before and
// after them across it), as [first, last] pairs.
std::vector<std::pair<int, int>> frameLines(const QImage &image, bool columns, int least)
{
    const int length = columns ? image.width() : image.height();
    const int across = columns ? image.height() : image.width();
    const auto red = [&](int i, int j) {
        if (i < 0 || i >= length || j < 0 || j >= across)
            return false;
        return isFrameRed(image.pixelColor(columns ? i : j, columns ? j : i));
    };
    std::vector<std::pair<int, int>> lines;
    for (int i = 0; i < length; ++i) {
        int count = 0;
        for (int j = 0; j < across; ++j)
            count += red(i, j) && red(i, j - 3) && red(i, j + 3) && !red(i - 5, j) && !red(i + 5, j);
        if (count <= least)
            continue;
        if (!lines.empty() && lines.back().second == i - 1)
            lines.back().second = i;
        else
            lines.emplace_back(i, i);
    }
    return lines;
}

// The first red pixel right of x on row y, or -1.
int frameRightOf(const QImage &image, int x, int y)
{
    for (; x < image.width(); ++x) {
        if (isFrameRed(image.pixelColor(x, y)))
            return x;
    }
    return -1;
}

} // namespace

// Texts in frames, left-, right- and centre-aligned, stand in the PDF where the stored page
// shows them: both rendered at 288 dpi (the page by our own player, the PDF by Poppler),
// each text's ink lies within half a point of the page's on every side, and a right-aligned
// text keeps the gap the page leaves before its frame's right line.
TEST(PDFDocument, TextsStandWhereTheStoredPageShowsThem)
{
    ensureWidgetApp();
    FramedPages pages(70);
    ASSERT_EQ(pages.drawn.size(), 2u);

    constexpr double kPixelsPerNative = kCompareDpi / 254.0;
    const gdi::TextMeasurer measurer;
    int compared = 0;
    int gaps = 0;
    std::map<TAlignment, int> byAlignment;
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QImage &drawn = pages.drawn[size_t(page - 1)];
        const QImage &played = pages.played[size_t(page - 1)];
        for (const PageRecorder::Text &t : pages.recorder.texts) {
            if (t.page != page)
                continue;
            SCOPED_TRACE(t.text.toStdString());
            // Where to look: the text's line, a little wider than the engine measured it.
            const double width = measurer.textWidth(t.font, t.text) * kCompareDpi / 96.0;
            double left = double(t.x) * kPixelsPerNative;
            if (t.alignment == taRightJustify)
                left -= width;
            else if (t.alignment == taCenter)
                left -= width / 2;
            const double top = double(t.y) * kPixelsPerNative;
            const QRect area(int(left - 8 * kComparePixelsPerPoint), int(top),
                             int(width + 16 * kComparePixelsPerPoint),
                             int(measurer.textHeight(t.font) * kCompareDpi / 96.0));
            const QRect onPage = inkBox(played, area);
            const QRect inPdf = inkBox(drawn, area);
            ASSERT_FALSE(onPage.isEmpty());
            ASSERT_FALSE(inPdf.isEmpty());
            EXPECT_NEAR(inPdf.left(), onPage.left(), 0.5 * kComparePixelsPerPoint);
            EXPECT_NEAR(inPdf.right(), onPage.right(), 0.5 * kComparePixelsPerPoint);
            EXPECT_NEAR(inPdf.top(), onPage.top(), 0.5 * kComparePixelsPerPoint);
            EXPECT_NEAR(inPdf.bottom(), onPage.bottom(), 0.5 * kComparePixelsPerPoint);
            ++compared;
            ++byAlignment[t.alignment];
            if (t.alignment != taRightJustify)
                continue;
            // The gap between the ink and the right frame line, on the ink's middle row.
            const int row = (onPage.top() + onPage.bottom()) / 2;
            const int pageGap = frameRightOf(played, onPage.right() + 1, row) - onPage.right();
            const int pdfGap = frameRightOf(drawn, inPdf.right() + 1, row) - inPdf.right();
            ASSERT_GT(pageGap, 0);
            EXPECT_GT(pdfGap, 1) << "the ink touches its frame";
            EXPECT_NEAR(pdfGap, pageGap, 0.25 * kComparePixelsPerPoint);
            ++gaps;
        }
    }
    EXPECT_GT(compared, 70);
    EXPECT_GT(byAlignment[taLeftJustify], 20);
    EXPECT_GT(byAlignment[taRightJustify], 20);
    EXPECT_GT(byAlignment[taCenter], 20);
    EXPECT_GT(gaps, 20);
}

// The frames (lines and fills) stand in the PDF where the stored page has them: every frame
// line of the page played at 288 dpi has its line in the PDF drawn by Poppler at the same
// place and of the same width, to a quarter of a point, across and down the page.
TEST(PDFDocument, FramesStandWhereTheStoredPageShowsThem)
{
    ensureWidgetApp();
    FramedPages pages(70);
    ASSERT_EQ(pages.drawn.size(), 2u);
    const double tolerance = 0.25 * kComparePixelsPerPoint;
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        for (const bool columns : {true, false}) {
            SCOPED_TRACE(columns ? "vertical lines" : "horizontal lines");
            const QImage &played = pages.played[size_t(page - 1)];
            const QImage &drawn = pages.drawn[size_t(page - 1)];
            // A line counts where it runs at least a frame's height (5.5 mm) in all.
            const int least = int(5.5 / 25.4 * kCompareDpi);
            const auto onPage = frameLines(played, columns, least);
            const auto inPdf = frameLines(drawn, columns, least);
            ASSERT_GE(onPage.size(), 4u);
            EXPECT_EQ(inPdf.size(), onPage.size());
            for (const auto &line : onPage) {
                const auto nearest = std::min_element(inPdf.begin(), inPdf.end(), [&](const auto &a, const auto &b) {
                    return std::abs(a.first - line.first) < std::abs(b.first - line.first);
                });
                ASSERT_NE(nearest, inPdf.end());
                SCOPED_TRACE(::testing::Message() << "page line " << line.first << ".." << line.second
                                                  << ", PDF line " << nearest->first << ".." << nearest->second);
                EXPECT_NEAR(nearest->first, line.first, tolerance);
                EXPECT_NEAR(nearest->second, line.second, tolerance);
            }
        }
    }
}

// A face that is not installed is measured with a substitute: the document names the face
// whose widths it carries, so that a reader with the requested face does not space it wrongly.
TEST(PDFDocument, MissingFaceIsNamedAfterTheFaceItWasMeasuredWith)
{
    struct Case {
        const char *name;
        QString face;
        bool bold;
    } const cases[] = {{"stand-in keeps the usual name", QStringLiteral("Arial"), false},
                       {"substitute named as itself", QStringLiteral("Tahoma"), false},
                       {"bold substitute", QStringLiteral("Verdana"), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TBRPDFFontKey key;
        key.WindowsName = c.face;
        key.Bold = c.bold;
        const gdi::ResolvedFont resolved = gdi::FontLibrary::system().resolve(c.face, c.bold, false);
        ASSERT_FALSE(resolved.familyName.isEmpty());
        const bool installed = resolved.familyName.compare(gdi::standInFamily(c.face), Qt::CaseInsensitive) == 0;
        TBRPDFFontKey expected = key;
        if (!installed)
            expected.WindowsName = resolved.familyName;
        EXPECT_EQ(BRPDFMeasuredKey(key, gdi::FontLibrary::system()).PdfName(), expected.PdfName());
        const TBRPDFFontObjects objects = BRPDFFontObjects(key, 0, 5, gdi::FontLibrary::system());
        EXPECT_TRUE(objects.Font.contains("/BaseFont /" + BRPDFNameText(expected.PdfName())))
            << objects.Font.join('\n').constData();
    }
    // This machine has no Tahoma: the name must not claim it.
    TBRPDFFontKey tahoma;
    tahoma.WindowsName = QStringLiteral("Tahoma");
    if (gdi::FontLibrary::system().resolve(tahoma.WindowsName, false, false).familyName != tahoma.WindowsName) {
        EXPECT_NE(BRPDFMeasuredKey(tahoma, gdi::FontLibrary::system()).PdfName(), QStringLiteral("Tahoma"));
    }
}

// Characters the font's code page lacks (the lira sign, an emoji, Greek, Cyrillic) are one
// "?" each, as pdftotext reads them, and are measured as the "?" drawn: a right-aligned text
// ends at its right edge, a centred one is centred, however many such characters it holds.
TEST(PDFDocument, CharactersBeyondTheCodePageAreOneQuestionMarkEach)
{
    struct Case {
        const char *name;
        QString text;
        QString read;
    } const cases[] = {
        {"lira sign and emoji", QStringLiteral("Tutar 12,50 ₺ 😀😀"), QStringLiteral("Tutar 12,50 ? ??")},
        {"Greek and Cyrillic", QStringLiteral("Ωμέγα Жук şeker"), QStringLiteral("????? ??? şeker")},
        {"emoji only", QStringLiteral("😀😀😀😀😀😀"), QStringLiteral("??????")},
    };
    const long double right = 1500; // 0.1 mm
    const double rightPoints = double(right) * 72.0 / 254.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("harf.pdf"));
        {
            TBRPDFDocumentFilter f(path);
            f.SetPageSetup({2100, 2970});
            f.Start(2100, 2970, gdi::Font{});
            f.TextOut(right, 300, font(QStringLiteral("Arial"), 12, false, false, gdi::charset::Turkish), gdi::kWhite,
                      taRightJustify, c.text);
            f.Finish();
        }
        expectQpdfClean(path);
        EXPECT_EQ(pageText(path, 1).trimmed(), c.read);
        double pageHeight = 0;
        const std::vector<Word> words = wordBoxes(path, pageHeight);
        ASSERT_FALSE(words.empty());
        const double end = std::max_element(words.begin(), words.end(), [](const Word &a, const Word &b) {
                               return a.xMax < b.xMax;
                           })->xMax;
        EXPECT_NEAR(end, rightPoints, 1.0);
    }
}
