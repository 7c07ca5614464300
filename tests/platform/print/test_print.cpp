/*
 * Tests the paper table and its lookup by size, a fake printer that records jobs and the settings
 * handed to it, and the Qt printer both with no application and writing PDF files. The PDF tests
 * share a fixture that makes the GUI application and a temporary folder, then read the written
 * pages back through pdfPageSizes, which runs pdfinfo. The application, once made, lasts for the
 * process, so the headless test can only run before any test that makes it.
 */
#include "platform/print/FakePrinter.h"
#include "platform/print/PaperSizes.h"
#include "platform/print/QtPrinter.h"
#include "platform/sys/Process.h"
#include "tests/platform/print/PdfPrintTests.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::print;
using pdfprint::ensureGuiApp;
using pdfprint::pdfPageSizes;

namespace {



} // namespace

// Each row's width and length in millimetres must match exactly; codes 0, 69 and kUserPaperCode
// have no row.
TEST(PaperSizes, TableRowsAndLookup)
{
    struct Case {
        const char *name;
        int code;
        double width;
        double length;
    };
    const Case cases[] = {
        {"Letter", 1, 215.9, 279.4},  {"Ledger", 4, 431.8, 279.4}, {"A3", 8, 297, 420},
        {"A4", 9, 210, 297},          {"A5", 11, 148, 210},        {"Env9", 19, 98.43, 225.4},
        {"ESheet", 26, 863.6, 1117.6}, {"EnvB6", 35, 176, 125},    {"A3ExtraTrans", 68, 445, 322},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = paperSizeMillimetres(c.code);
        ASSERT_TRUE(size.has_value());
        EXPECT_DOUBLE_EQ(size->width(), c.width);
        EXPECT_DOUBLE_EQ(size->height(), c.length);
    }
    EXPECT_FALSE(paperSizeMillimetres(0));
    EXPECT_FALSE(paperSizeMillimetres(69));
    EXPECT_FALSE(paperSizeMillimetres(kUserPaperCode));
    // The first row of a size wins: Letter before LetterSmall and Note, A4 before A4Small.
    EXPECT_EQ(paperCodeForSize({215.9, 279.4}), 1);
    // A size off A4 by 0.3 and 0.2 mm still gives A4's code 9.
    EXPECT_EQ(paperCodeForSize({210.3, 296.8}), 9);
    EXPECT_EQ(paperCodeForSize({148, 210}), 11);
    // The lookup keeps orientation, so A5 turned sideways does not match code 11.
    EXPECT_EQ(paperCodeForSize({210, 148}), 61); // A5Trans is a row of its own
    EXPECT_EQ(paperCodeForSize({123, 456}), 0);
    // Drivers round sizes to whole points: within a millimetre a paper is the numbered size
    // nearest to it, and beyond that it is none.
    struct Near {
        const char *name;
        QSizeF millimetres;
        int code;
    };
    // 149.2 mm is 1.2 mm wider than A5's 148, past the one-millimetre margin, so it gives 0; the
    // 150 mm label is 2 mm longer than the 148 mm postcard.
    const Near near[] = {
        {"A5 of 421 x 595 points", {148.52, 209.9}, 11},
        {"Letter of 612 x 792 points", {215.9, 279.4}, 1},
        {"ISO B4 is the envelope row that is exactly it, not B4 a millimetre longer", {250, 353}, 33},
        {"a 100 x 150 mm label is no postcard (100 x 148)", {100, 150}, 0},
        {"more than a millimetre off A5", {149.2, 210}, 0},
    };
    for (const Near &n : near) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(paperCodeForSize(n.millimetres), n.code);
    }
}

TEST(FakePrinter, RecordsJobsAndHandedSettings)
{
    FakePrinter::Setup setup;
    setup.mode.fields = field::Copies;
    FakePrinter printer(setup);
    printer.setTitle(QStringLiteral("İş"));
    ASSERT_TRUE(printer.beginDoc());
    // A second beginDoc fails while the first job is still open.
    EXPECT_FALSE(printer.beginDoc()); // one job at a time
    printer.newPage();
    printer.endDoc();
    // beginDoc opens the first page and the one newPage adds a second, so the job has two.
    EXPECT_EQ(printer.pages().size(), 2);

    DeviceMode mode;
    mode.fields = field::Copies | field::Duplex;
    mode.copies = 4;
    // handedModes records the mode exactly as it was set, while deviceMode keeps only the Copies
    // field from the setup but takes the new count of 4.
    printer.setDeviceMode(mode);
    ASSERT_EQ(printer.handedModes().size(), 1);
    EXPECT_EQ(printer.handedModes().first().fields, field::Copies | field::Duplex);
    EXPECT_EQ(printer.deviceMode().fields, field::Copies); // what the printer honours stays
    EXPECT_EQ(printer.deviceMode().copies, 4);

    // Only the next beginDoc fails; the first log entry is still the first job's, with its title.
    printer.failNextBeginDoc();
    EXPECT_FALSE(printer.beginDoc());
    EXPECT_FALSE(printer.printing());
    EXPECT_EQ(printer.log().first(), QStringLiteral("beginDoc İş"));
}

// A headless engine (no QGuiApplication) sees no printers instead of failing.
TEST(QtPrinterHeadless, NoApplicationMeansNoPrinters)
{
    // Skips when an earlier test in the same process already made the application, since it cannot
    // be removed.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application object exists already in this process";
    QtPrinter system(std::make_shared<PrintQueues>(CupsServer()));
    QtPrinter pdf(QStringLiteral("/tmp/never-written.pdf"));
    EXPECT_TRUE(system.printers().isEmpty());
    EXPECT_TRUE(pdf.printers().isEmpty());
    pdf.setTitle(QStringLiteral("x"));
    EXPECT_FALSE(pdf.printing());
}

class QtPdfPrinter : public ::testing::Test
{
protected:
    // The application is made before each test, and the folder with out.pdf goes when the fixture
    // is destroyed.
    void SetUp() override
    {
        ensureGuiApp();
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("out.pdf"));
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(QtPdfPrinter, SettingsRecordMapsOntoThePrinter)
{
    QtPrinter printer(m_path);
    EXPECT_EQ(printer.printers(), QStringList{QStringLiteral("PDF")});
    DeviceMode mode = printer.deviceMode();
    // Paper bins and (for a file) duplex cannot be chosen.
    EXPECT_FALSE(mode.supports(field::DefaultSource));
    EXPECT_FALSE(mode.supports(field::Duplex));
    EXPECT_TRUE(mode.supports(field::PaperSize | field::Orientation | field::Copies | field::Collate));

    struct Case {
        const char *name;
        int paperSize;
        int width;
        int length;
        int orientation;
        int expectedCode;
        QSize expectedTenths;
    };
    // Sizes are in tenths of a millimetre, so 1480 is 148.0 mm. The last case depends on the one
    // before it: code 300 has no row, so the printer keeps the 100 x 150 mm custom paper set just
    // before and reports kUserPaperCode.
    const Case cases[] = {
        {"A5 portrait", 11, 0, 0, orientation::Portrait, 11, {1480, 2100}},
        {"A3 landscape", 8, 0, 0, orientation::Landscape, 8, {2970, 4200}},
        {"custom", kUserPaperCode, 1000, 1500, orientation::Portrait, kUserPaperCode, {1000, 1500}},
        {"unknown code keeps the paper", 300, 0, 0, orientation::Portrait, kUserPaperCode, {1000, 1500}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mode.paperSize = c.paperSize;
        mode.paperWidth = c.width;
        mode.paperLength = c.length;
        mode.orientation = c.orientation;
        mode.copies = 3;
        mode.collate = 1;
        printer.setDeviceMode(mode);
        const DeviceMode back = printer.deviceMode();
        EXPECT_EQ(back.paperSize, c.expectedCode);
        EXPECT_EQ(back.paperWidth, c.expectedTenths.width());
        EXPECT_EQ(back.paperLength, c.expectedTenths.height());
        EXPECT_EQ(back.orientation, c.orientation);
        EXPECT_EQ(back.copies, 3);
        EXPECT_EQ(back.collate, 1);
    }
    // A file printer offers every numbered paper code.
    EXPECT_EQ(printer.paperCodes().size(), kLastPaperCode);
}

TEST_F(QtPdfPrinter, EachPageTakesTheSizeSetBeforeIt)
{
    QtPrinter printer(m_path);
    printer.setTitle(QStringLiteral("Sayfa boyları"));
    // The size set before beginDoc applies to the first page; each later one applies to the page
    // opened by the next newPage.
    printer.setNextPageSize({210, 297});
    ASSERT_TRUE(printer.beginDoc());
    printer.painter()->drawText(100, 100, QStringLiteral("A4"));
    printer.setNextPageSize({297, 210});
    printer.newPage();
    printer.painter()->drawText(100, 100, QStringLiteral("A4 yatay"));
    printer.setNextPageSize({148, 210});
    printer.newPage();
    printer.endDoc();
    EXPECT_FALSE(printer.printing());

    const QList<QSizeF> sizes = pdfPageSizes(m_path);
    ASSERT_EQ(sizes.size(), 3);
    // Millimetres become points at 72 / 25.4, so 210 mm is 595.28 and 148 mm is 419.53.
    const QSizeF expected[] = {{595.28, 841.89}, {841.89, 595.28}, {419.53, 595.28}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NEAR(sizes[i].width(), expected[i].width(), 1.0);
        EXPECT_NEAR(sizes[i].height(), expected[i].height(), 1.0);
    }
}

TEST_F(QtPdfPrinter, UnwritableFileFailsToBegin)
{
    // The folder does not exist, so the job never starts and no painter is handed out.
    QtPrinter printer(m_dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    EXPECT_FALSE(printer.beginDoc());
    EXPECT_FALSE(printer.printing());
    EXPECT_EQ(printer.painter(), nullptr);
}
