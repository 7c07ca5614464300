/*
 * Exercises the report printer end to end against fake and PDF print systems: stored runs driven
 * by BeginDoc, NewPage and EndDoc, progress and client messages, printing page ranges, and saving
 * and loading stored-report files. Each test installs a print system with ScopedPrintSystem for
 * its own scope and creates printers through TBRPrinter::Create, optionally with a TestOwner that
 * supplies settings and counts after-print calls. Posted messages reach receivers only when
 * BRDeliverPostedMessages runs, so tests call it before reading a Recorder. Tests that swap the
 * progress window factory with BRSetProgressWindowClass clear it right after the print that uses
 * it. The file helpers read and patch the little-endian stored format: a 128-byte header, then
 * page records chained by an offset 4 bytes into each record.
 */
#include "PrintTestSupport.h"
#include "tests/platform/print/PdfPrintTests.h"

#include "report/BRError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

#include <gtest/gtest.h>

using namespace printtest;
using pdfprint::pdfPageSizes;
namespace pp = platform::print;

namespace {

// Owner stub whose public fields the tests set directly; OwnerAfterPrint only counts calls, so a
// test can check that a finished print notified the owner once, or not at all when the print
// failed.
class TestOwner : public TBRPrinterOwner
{
public:
    const TBRPrinterSettings &OwnerPrinterSettings() const override { return settings; }
    bool OwnerShowProgress() const override { return showProgress; }
    bool OwnerExporting() const override { return exporting; }
    void OwnerAfterPrint() override { ++afterPrints; }
    TBRPrinterSettings settings;
    bool showProgress = false;
    bool exporting = false;
    // Incremented by each OwnerAfterPrint call and not reset by anything here, so a test that
    // prints twice with one owner sees the sum.
    int afterPrints = 0;
};

// Fake printer shared by most tests: orientation, paper size and copies are its settable fields,
// and it offers exactly four paper codes, the papers the load test's comment lists.
pp::FakePrinter::Setup fakeSetup()
{
    pp::FakePrinter::Setup setup;
    setup.mode.fields = pp::field::Orientation | pp::field::PaperSize | pp::field::Copies;
    setup.paperCodes = {1, 8, 9, 11};
    return setup;
}

// Fixture giving each test a GUI application and a private temporary directory that is removed
// with the fixture.
class PrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureGuiApp();
        BRDeliverPostedMessages(); // nothing left over from another test
        // Every path() call below resolves inside this directory, so the test stops here rather
        // than reading or writing files elsewhere.
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

// A stored run whose page n reads "<name> n".
void runNamed(TBRPrinter &printer, const QString &name, int pages)
{
    printer.BeginDoc();
    for (int i = 1; i <= pages; ++i) {
        printer.NewPage();
        // XPos and YPos turn report units into device coordinates for the current destination,
        // subtracting the printer's physical offset as PositionsRoundHalfToEven shows;
        // pdfPageTexts later reads this text back.
        printer.Canvas()->textOut(printer.XPos(200), printer.YPos(200), QStringLiteral("%1 %2").arg(name).arg(i));
    }
    printer.EndDoc();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, so callers compare contents without a
    // separate error path.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // An ASSERT in a void helper returns only from the helper; the calling test records the
    // failure and keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Stored-report integers are 32-bit little-endian; these read and patch one at a byte offset with
// no bounds check, so the offset plus 4 must lie inside the array.
qint32 i32At(const QByteArray &bytes, qsizetype at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }
void setI32At(QByteArray &bytes, qsizetype at, qint32 value) { qToLittleEndian(value, bytes.data() + at); }

// Where the record of a page starts in a stored-report file (128-byte header).
qint32 recordStart(const QByteArray &file, int page)
{
    // Page 1's record starts right after the header; each later one is reached through the offset
    // stored 4 bytes into the previous record. For page 3: read at 128 + 4 to get record 2's start
    // s2, then at s2 + 4 to get record 3's start.
    qint32 at = 128;
    for (int n = 1; n < page; ++n)
        at = i32At(file, at + 4);
    return at;
}

// Overwrites bytes of a file in place: a loaded file is read from the same file later.
void damageInPlace(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Opening ReadWrite without Truncate keeps the rest of the file, so only the given bytes
    // change and the record chain still leads to the damaged page.
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// Without any printer a run stores its pages, posts one BR_PAGEAVAILABLE per page with the printer
// object as LParam, and ends Finished with every page available.
TEST_F(PrinterTest, StoredRunPostsPagesAvailableAndFinishes)
{
    ScopedPrintSystem system(ScopedPrintSystem::noPrinters());
    auto printer = TBRPrinter::Create(nullptr);
    EXPECT_FALSE(printer->PrintersInstalled());
    Recorder receiver;
    printer->SetProgressReceiver(&receiver);
    runStored(*printer, 3);
    // Messages are posted, not sent: the Recorder stays empty until this delivers them.
    BRDeliverPostedMessages();
    EXPECT_EQ(receiver.values(BR_PAGEAVAILABLE), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(receiver.messages.front().LParam, printer.get());
    EXPECT_EQ(printer->Status(), TBRPrinterStatus::Finished);
    EXPECT_EQ(printer->PageCount(), 3);
    EXPECT_EQ(printer->AvailablePages(), 3);

    // SetProgress outside a run still posts to the receiver.
    printer->SetProgress(40);
    BRDeliverPostedMessages();
    EXPECT_EQ(receiver.values(BR_PROGRESS), std::vector<int>{40});

    // Pages are recorded at the paper's exact size (A4 without a printer).
    const auto page = printer->GetPage(2);
    ASSERT_TRUE(page.has_value());
    // 21000 by 29700 is A4's 210 by 297 mm in hundredths of a millimetre.
    EXPECT_EQ(page->frame(), QSize(21000, 29700));
    // Page numbers are 1-based: 0 and one past the last page give an empty optional.
    EXPECT_FALSE(printer->GetPage(0));
    EXPECT_FALSE(printer->GetPage(4));
}

// Walks the run states: NewPage needs an open run, BeginDoc needs an idle printer, and AbortDoc
// ends a stored run without dropping its pages.
TEST_F(PrinterTest, RunStatesAndErrors)
{
    ScopedPrintSystem system(ScopedPrintSystem::noPrinters());
    auto printer = TBRPrinter::Create(nullptr);
    EXPECT_FALSE(printer->GetPage(1));
    try {
        printer->NewPage();
        FAIL() << "NewPage before BeginDoc";
    } catch (const EBRError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal call to NewPage"));
    }
    printer->BeginDoc();
    try {
        printer->BeginDoc();
        FAIL() << "BeginDoc while busy";
    } catch (const EBRError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("BRPrinter not ready"));
    }
    printer->NewPage();
    // Loading a file while pages are being generated is refused and leaves the run going.
    EXPECT_THROW(printer->Load(path("none.brp")), EBRError);
    EXPECT_FALSE(printer->Cancelled());
    EXPECT_EQ(printer->Status(), TBRPrinterStatus::Busy);
    printer->AbortDoc();
    EXPECT_EQ(printer->Status(), TBRPrinterStatus::Finished);
    EXPECT_EQ(printer->PageList().PageCount(), 1); // an aborted stored run keeps its page
    printer->EndDoc(); // not busy: nothing happens
    // After the run has ended the printer is still not ready for another BeginDoc, so a second run
    // on this object is refused.
    EXPECT_THROW(printer->BeginDoc(), EBRError);
}

// Closing the preview mid-run marks the run cancelled, clears ShowingPreview, calls AfterPreview
// once and tells the client, without waiting for message delivery.
TEST_F(PrinterTest, ClosingThePreviewCancelsARunningReport)
{
    ScopedPrintSystem system(ScopedPrintSystem::noPrinters());
    auto printer = TBRPrinter::Create(nullptr);
    Recorder client;
    printer->SetClient(&client);
    int afterPreview = 0;
    printer->AfterPreview = [&](TBRPrinter &) { ++afterPreview; };
    printer->BeginDoc();
    printer->NewPage();
    printer->SetShowingPreview(true);
    printer->ClosePreview();
    EXPECT_TRUE(printer->Cancelled());
    EXPECT_FALSE(printer->ShowingPreview());
    EXPECT_EQ(afterPreview, 1);
    // 1028 is sent at once, with the printer object as its parameter.
    ASSERT_EQ(client.messages.size(), 1u);
    EXPECT_EQ(client.messages[0].Msg, BR_CLOSEPREVIEW);
    EXPECT_EQ(client.messages[0].LParam, printer.get());
    // The run is still open; AbortDoc ends it so the printer is not left busy.
    printer->AbortDoc();
}

// A run sets its progress at every record; the receiver is told of each new value once.
TEST_F(PrinterTest, ProgressReceiversHearOfChangesOnly)
{
    ScopedPrintSystem system(ScopedPrintSystem::noPrinters());
    auto printer = TBRPrinter::Create(nullptr);
    Recorder first, second;
    printer->SetProgressReceiver(&first);
    // Worked case: 0,0,10,10,10,11,10 posts only where the value differs from the one before,
    // giving 0,10,11,10; the last 10 counts because 11 came between.
    for (int percent : {0, 0, 10, 10, 10, 11, 10})
        printer->SetProgress(percent);
    BRDeliverPostedMessages();
    EXPECT_EQ(first.values(BR_PROGRESS), (std::vector<int>{0, 10, 11, 10}));
    EXPECT_EQ(printer->Progress(), 10);

    printer->SetProgressReceiver(&second); // a new receiver hears the value it missed
    printer->SetProgress(10);
    runStored(*printer, 1);                // and so does every new run
    printer->SetProgress(10);
    BRDeliverPostedMessages();
    EXPECT_EQ(second.values(BR_PROGRESS), (std::vector<int>{10, 10}));
    // The Recorders are destroyed before the printer, so the printer drops its pointer to second
    // first.
    printer->SetProgressReceiver(nullptr);
}

// Messages queued for a receiver are dropped when it is destroyed, replaced or detached before
// delivery; none are passed on to the next receiver.
TEST_F(PrinterTest, DetachedOrDestroyedReceiversGetNothing)
{
    ScopedPrintSystem system(ScopedPrintSystem::noPrinters());
    auto printer = TBRPrinter::Create(nullptr);
    Recorder kept;
    auto gone = std::make_unique<Recorder>();
    printer->SetProgressReceiver(gone.get());
    printer->SetProgress(5);
    gone.reset(); // dies with a message queued for it
    printer->SetProgressReceiver(&kept);
    printer->SetProgress(10);
    printer->SetProgressReceiver(nullptr); // detaches with a message queued
    printer->SetProgress(15);
    BRDeliverPostedMessages();
    // kept got nothing: its queued 10 was dropped by the detach, and 15 was set with no receiver.
    EXPECT_TRUE(kept.messages.empty());
    EXPECT_EQ(printer->ProgressReceiver(), nullptr);

    printer->SetProgressReceiver(&kept);
    // Only 20 arrives: the earlier 15 is not replayed when kept attaches again.
    printer->SetProgress(20);
    BRDeliverPostedMessages();
    EXPECT_EQ(kept.values(BR_PROGRESS), std::vector<int>{20});
}

TEST_F(PrinterTest, PositionsRoundHalfToEven)
{
    // At 254 dpi a device pixel is 0.1 mm, so halves are exact.
    pp::FakePrinter::Setup setup = fakeSetup();
    // At 254 dpi 100 report units become 100 pixels, as XPos(100) = 100 - 10 shows, so a report
    // unit is 0.1 mm and XSize(2.5) is exactly 2.5 before rounding.
    setup.resolution = {254, 254};
    // Offset of the printable area in device pixels; XPos and YPos subtract it, XSize and YSize do
    // not.
    setup.physicalOffset = {10, 20};
    ScopedPrintSystem system(std::make_shared<pp::FakePrintSystem>(setup));
    auto printer = TBRPrinter::Create(nullptr);
    // A second printer left at its default destination gives the screen case: 100 units of 0.1 mm
    // at 96 dpi is 100 * 96 / 254 = 37.795, rounded to 38.
    auto screen = TBRPrinter::Create(nullptr);
    screen->BeginDoc();
    printer->SetDestination(TBRDestination::Printer);
    printer->BeginDoc();
    struct Case {
        const char *name;
        std::function<int()> value;
        int expected;
    };
    // Each name gives the exact value before rounding. Ties go to the even integer: 2.5 gives 2,
    // 3.5 gives 4, -2.5 gives -2, XPos(12.5) = 12.5 - 10 = 2.5 gives 2, YPos(20.5) = 0.5 gives 0;
    // other values round to the nearest.
    const Case cases[] = {
        {"screen XPos(100) = 37.795", [&] { return screen->XPos(100); }, 38},
        {"screen YSize(254) = 96", [&] { return screen->YSize(254); }, 96},
        {"XSize(2.5) to even", [&] { return printer->XSize(2.5L); }, 2},
        {"XSize(3.5) to even", [&] { return printer->XSize(3.5L); }, 4},
        {"YSize(-2.5) to even", [&] { return printer->YSize(-2.5L); }, -2},
        {"XPos takes off the left offset", [&] { return printer->XPos(100); }, 90},
        {"YPos takes off the top offset", [&] { return printer->YPos(100); }, 80},
        {"XPos(12.5) = 2.5 to even", [&] { return printer->XPos(12.5L); }, 2},
        {"YPos(20.5) = 0.5 to even", [&] { return printer->YPos(20.5L); }, 0},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE labels any failing EXPECT with the case name, which the loop would
        // otherwise hide.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value(), c.expected);
    }
    // Both runs are still open; aborting them leaves no busy printer behind.
    printer->AbortDoc();
    screen->AbortDoc();
}

// A printer run limited to pages 2 and 3 opens one job and hands only those pages to the device,
// while PageCount still counts all five generated pages.
TEST_F(PrinterTest, PrinterRunPrintsOnlyThePageRange)
{
    pp::FakePrinter::Setup setup = fakeSetup();
    auto fakeSystem = std::make_shared<pp::FakePrintSystem>(setup);
    ScopedPrintSystem system(fakeSystem);
    TestOwner owner;
    owner.settings.UseStandardprinter = true;
    auto printer = TBRPrinter::Create(&owner);
    int afterPrint = 0;
    printer->AfterPrint = [&](TBRPrinter &) { ++afterPrint; };
    printer->SetTitle(QStringLiteral("Fatura"));
    printer->SetDestination(TBRDestination::Printer);
    printer->SetFirstPage(2);
    printer->SetLastPage(3);
    printer->BeginDoc();
    for (int i = 1; i <= 5; ++i) {
        printer->NewPage();
        ASSERT_NE(printer->Canvas(), nullptr);
        // The canvas exists for pages outside the range too, so the report draws every page the
        // same way; only pages 2 and 3 reach the fake.
        printer->Canvas()->fillRect({0, 0, 50, 50});
    }
    printer->EndDoc();
    const auto fake = fakeSystem->standardFake();
    // Keep only job-level calls from the fake's log, dropping drawing and setup entries, so the
    // expectation lists the job sequence alone.
    const QStringList jobCalls = fake->log().filter(QRegularExpression(QStringLiteral("^(beginDoc|newPage|endDoc|abort)")));
    // One newPage for two pages: the first page opens with beginDoc and newPage starts the second.
    EXPECT_EQ(jobCalls, (QStringList{QStringLiteral("beginDoc Fatura"), QStringLiteral("newPage"), QStringLiteral("endDoc")}));
    EXPECT_EQ(fake->pages().size(), 2);
    EXPECT_EQ(printer->PageCount(), 5);
    EXPECT_EQ(afterPrint, 1);
    EXPECT_EQ(printer->PageList().PageCount(), 0); // nothing stored
}

// With a client attached, Print of a stored run posts BR_PRINT so the client reruns the report,
// and prints nothing itself; with PrintMetafile set it prints the stored pages directly and
// notifies the owner.
TEST_F(PrinterTest, PrintWithAClientAsksTheReportToRunAgain)
{
    auto fakeSystem = std::make_shared<pp::FakePrintSystem>(fakeSetup());
    ScopedPrintSystem system(fakeSystem);
    TestOwner owner;
    owner.settings.UseStandardprinter = true;
    auto printer = TBRPrinter::Create(&owner);
    Recorder client;
    printer->SetClient(&client);
    runStored(*printer, 2);
    printer->Print();
    BRDeliverPostedMessages();
    ASSERT_EQ(client.messages.size(), 1u);
    EXPECT_EQ(client.messages[0].Msg, BR_PRINT);
    // No job reached the fake: the BR_PRINT request was the whole effect.
    EXPECT_TRUE(fakeSystem->standardFake()->log().filter(QStringLiteral("beginDoc")).isEmpty());

    // With PrintMetafile on, the stored pages are printed instead.
    printer->PrinterSettings().SetPrintMetafile(true);
    printer->Print();
    EXPECT_EQ(fakeSystem->standardFake()->pages().size(), 2);
    EXPECT_EQ(owner.afterPrints, 1);
}

TEST_F(PrinterTest, PrintKeepsToStoredPagesAndStopsWhenCancelled)
{
    auto fakeSystem = std::make_shared<pp::FakePrintSystem>(fakeSetup());
    ScopedPrintSystem system(fakeSystem);
    TestOwner owner;
    owner.settings.UseStandardprinter = true;
    auto printer = TBRPrinter::Create(&owner);
    runStored(*printer, 5);
    const auto fake = fakeSystem->standardFake();

    // A range reaching past the last page prints up to the last page.
    printer->SetFirstPage(4);
    printer->SetLastPage(9);
    printer->Print();
    // A range of 4 to 9 over five stored pages prints pages 4 and 5.
    ASSERT_EQ(fake->pages().size(), 2);

    // The progress window's cancel stops the job after the page being printed.
    owner.showProgress = true;
    // Progress window that cancels the printer on the first message it handles, whatever its type.
    class Cancelling : public TBRProgressWindow
    {
    public:
        explicit Cancelling(std::shared_ptr<TBRPrinter> p) : m_printer(std::move(p)) {}
        // DetachMessages in the destructor keeps queued messages from reaching a destroyed window,
        // as the stress test's receiver does too.
        ~Cancelling() override { DetachMessages(); }
        void ShowProgressWindow() override {}
        void HandleBRMessage(const TBRMessage &) override { m_printer->Cancel(); }

    private:
        std::shared_ptr<TBRPrinter> m_printer;
    };
    // The factory is global: it is installed only around the Print that should use it and cleared
    // right after, so other prints and tests get the default window.
    BRSetProgressWindowClass([](const std::shared_ptr<TBRPrinter> &p, const QString &) {
        return std::make_unique<Cancelling>(p);
    });
    // Set back to 0 so the range 4 to 9 from the first Print no longer applies.
    printer->SetFirstPage(0);
    printer->SetLastPage(0);
    printer->Print();
    BRSetProgressWindowClass(nullptr);
    EXPECT_TRUE(printer->Cancelled());
    // Once the cancel is seen the job ends with abort, not endDoc.
    EXPECT_EQ(fake->log().last(), QStringLiteral("abort"));
    EXPECT_EQ(fake->log().filter(QStringLiteral("newPage")).size(), 1 + 2); // one from the range job
    // Still the two pages of the first job: the aborted job added no finished pages.
    EXPECT_EQ(fake->pages().size(), 2); // the cancelled job left nothing
}

TEST_F(PrinterTest, PrintingPagesTwoToThreeOfFiveToPdf)
{
    const QString pdf = path("range.pdf");
    // The PDF print system writes each job to this one file, which the test reads back for page
    // sizes and text.
    ScopedPrintSystem system(std::make_shared<pp::PdfPrintSystem>(pdf));
    TestOwner owner;
    owner.showProgress = true;
    std::vector<int> seenProgress;
    class ProgressWindow : public TBRProgressWindow
    {
    public:
        explicit ProgressWindow(std::vector<int> &seen) : m_seen(seen) {}
        ~ProgressWindow() override { DetachMessages(); }
        void ShowProgressWindow() override {}
        void HandleBRMessage(const TBRMessage &m) override
        {
            if (m.Msg == BR_PROGRESS)
                m_seen.push_back(m.WParam);
        }

    private:
        std::vector<int> &m_seen;
    };
    BRSetProgressWindowClass([&](const std::shared_ptr<TBRPrinter> &, const QString &) {
        return std::make_unique<ProgressWindow>(seenProgress);
    });

    auto printer = TBRPrinter::Create(&owner);
    ASSERT_TRUE(printer->PrintersInstalled());
    // Paper is set before the run, so the stored pages and the print job both use A5.
    printer->SetPaperSize(TBRPaperSize::A5);
    Recorder preview;
    // The preview Recorder is the progress receiver before printing; the print hands progress to
    // its window and back, which the last check verifies.
    printer->SetProgressReceiver(&preview);
    runStored(*printer, 5);
    printer->SetFirstPage(2);
    printer->SetLastPage(3);
    // Printing 2 to 3 of five stored pages: the window should see 50 after one of two pages and
    // 100 after both.
    printer->Print();
    BRDeliverPostedMessages();
    BRSetProgressWindowClass(nullptr);

    const QList<QSizeF> sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 2);
    for (const QSizeF &size : sizes) {
        // 419.53 by 595.28 points is A5's 148 by 210 mm at 72 points per inch.
        EXPECT_NEAR(size.width(), 419.53, 1.0); // A5
        EXPECT_NEAR(size.height(), 595.28, 1.0);
    }
    const QStringList texts = pdfPageTexts(pdf);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Sayfa 2"));
    EXPECT_EQ(texts[1], QStringLiteral("Sayfa 3"));
    // Progress is pages printed over pages in the range.
    EXPECT_EQ(seenProgress, (std::vector<int>{50, 100}));
    EXPECT_EQ(owner.afterPrints, 1);
    // The preview is the progress receiver again after printing.
    EXPECT_EQ(printer->ProgressReceiver(), &preview);
}

// Printing stored pages that end in nothing says why.
TEST_F(PrinterTest, PrintingStoredPagesThatPrintNothingIsReported)
{
    struct Case {
        const char *name;
        int firstPage, lastPage;
        bool loseJob;
        const char *message;
    };
    // One case makes the fake lose the job with a reason, the other asks for a range wholly past
    // the three pages; either way Print must throw an EBRError with exactly this message, leave
    // the fake idle and empty, and not notify the owner.
    const Case cases[] = {
        {"the printer lost the job", 0, 0, true, "“Fake” yazıcısı işi almadı, rapor yazdırılmadı: sunucu yok"},
        {"a range past the pages", 4, 9, false, "Seçilen sayfa aralığında (4–9) sayfa yok: rapor 3 sayfa."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh print system, owner and printer per case, so one case's failed print cannot
        // affect the next.
        auto system = std::make_shared<pp::FakePrintSystem>(fakeSetup());
        ScopedPrintSystem scoped(system);
        TestOwner owner;
        owner.settings.UseStandardprinter = true;
        auto printer = TBRPrinter::Create(&owner);
        runStored(*printer, 3);
        printer->SetFirstPage(c.firstPage);
        printer->SetLastPage(c.lastPage);
        if (c.loseJob)
            system->standardFake()->loseNextJob(QStringLiteral("sunucu yok"));
        try {
            printer->Print();
            ADD_FAILURE() << "no error";
        } catch (const EBRError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // A failed print must not leave a job open in the fake.
        EXPECT_FALSE(system->standardFake()->printing());
        EXPECT_TRUE(system->standardFake()->pages().isEmpty());
        EXPECT_EQ(owner.afterPrints, 0);
    }
}

TEST_F(PrinterTest, PagesPrintedFromALoadedFileMatchTheOriginals)
{
    const QString original = path("original.pdf");
    const QString reloaded = path("reloaded.pdf");
    const QString brp = path("rapor.brp");
    {
        ScopedPrintSystem system(std::make_shared<pp::PdfPrintSystem>(original));
        auto printer = TBRPrinter::Create(nullptr);
        // Orientation 1 is landscape, as the load test's cases use it.
        printer->SetOrientation(1);
        runStored(*printer, 3);
        // The generating printer saves its pages but keeps them as its own: PagesFromFile stays
        // false.
        printer->Save(brp);
        printer->Print();
        EXPECT_FALSE(printer->PagesFromFile());
    }
    ScopedPrintSystem system(std::make_shared<pp::PdfPrintSystem>(reloaded));
    auto loaded = TBRPrinter::Create(nullptr);
    Recorder client;
    loaded->SetClient(&client);
    loaded->Load(brp);
    EXPECT_TRUE(loaded->PagesFromFile());
    EXPECT_EQ(loaded->Status(), TBRPrinterStatus::Finished);
    EXPECT_EQ(loaded->PageCount(), 3);
    // A4Small measures as A4 and comes later in the table; the PDF printer offers it.
    EXPECT_EQ(loaded->PaperSize(), TBRPaperSize::A4Small);
    EXPECT_EQ(loaded->Orientation(), 1);
    loaded->Print(); // loaded pages print themselves even with a client
    BRDeliverPostedMessages();
    EXPECT_TRUE(client.messages.empty());

    const QStringList before = pdfPageTexts(original);
    EXPECT_EQ(before, (QStringList{QStringLiteral("Sayfa 1"), QStringLiteral("Sayfa 2"), QStringLiteral("Sayfa 3")}));
    EXPECT_EQ(pdfPageTexts(reloaded), before);
    // Equal texts and page sizes in both PDFs show that saving, loading and printing kept both
    // content and paper.
    EXPECT_EQ(pdfPageSizes(reloaded), pdfPageSizes(original));
    // A later printer object did not load anything.
    EXPECT_FALSE(TBRPrinter::Create(nullptr)->PagesFromFile());
}

TEST_F(PrinterTest, LoadRecognisesThePaperOfPageOne)
{
    struct Case {
        const char *name;
        TBRPaperSize paper;
        int orientation;
        QSize custom;
        TBRPaperSize expectedPaper;
        int expectedOrientation;
    };
    // The fake printer offers Letter, A3, A4 and A5 (not A4Small, which also measures 210 x 297).
    const Case cases[] = {
        {"A4", TBRPaperSize::A4, 0, {}, TBRPaperSize::A4, 0},
        {"A4 landscape", TBRPaperSize::A4, 1, {}, TBRPaperSize::A4, 1},
        {"A5", TBRPaperSize::A5, 0, {}, TBRPaperSize::A5, 0},
        {"A3 landscape", TBRPaperSize::A3, 1, {}, TBRPaperSize::A3, 1},
        {"Letter", TBRPaperSize::Letter, 0, {}, TBRPaperSize::Letter, 0},
        {"custom size keeps the settings", TBRPaperSize::Custom, 0, {1000, 1500}, TBRPaperSize::Letter, 0},
    };
    // One print system for all cases; each case overwrites paper.brp and loads it into a reader
    // preset to Letter portrait, so a paper the loader does not recognise shows as those presets
    // left unchanged.
    ScopedPrintSystem system(std::make_shared<pp::FakePrintSystem>(fakeSetup()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("paper.brp");
        {
            auto writer = TBRPrinter::Create(nullptr);
            writer->SetPaperSize(c.paper);
            writer->SetOrientation(c.orientation);
            // Width and length only matter for the Custom row; the other rows pass an empty QSize,
            // whose width and height are -1.
            writer->PrinterSettings().SetPaperWidth(c.custom.width());
            writer->PrinterSettings().SetPaperLength(c.custom.height());
            runStored(*writer, 1);
            writer->Save(file);
        }
        auto reader = TBRPrinter::Create(nullptr);
        reader->SetPaperSize(TBRPaperSize::Letter);
        reader->SetOrientation(0);
        reader->Load(file);
        EXPECT_EQ(reader->PaperSize(), c.expectedPaper);
        EXPECT_EQ(reader->Orientation(), c.expectedOrientation);
    }
}

TEST_F(PrinterTest, WorksWithoutAnyPrinter)
{
    ScopedPrintSystem system(ScopedPrintSystem::noPrinters());
    auto printer = TBRPrinter::Create(nullptr);
    printer->SetPaperSize(TBRPaperSize::A5);
    printer->SetOrientation(1);
    // A5 is 148 by 210 mm; landscape swaps them, giving width 2100 and length 1480 in tenths of a
    // millimetre.
    EXPECT_EQ(printer->PaperWidthValue(), 2100);
    EXPECT_EQ(printer->PaperLengthValue(), 1480);
    runStored(*printer, 1);
    ASSERT_TRUE(printer->GetPage(1).has_value());
    // The stored frame uses hundredths: 21000 by 14800 is the landscape A5 sheet.
    EXPECT_EQ(printer->GetPage(1)->frame(), QSize(21000, 14800));
    printer->Print(); // no printer: nothing happens
    printer->Save(path("a.brp"));
    EXPECT_TRUE(QFileInfo::exists(path("a.brp")));
}

TEST_F(PrinterTest, RefusedFilesLeaveTheReportOnShow)
{
    auto printer = TBRPrinter::Create(nullptr);
    runStored(*printer, 3);
    std::vector<QByteArray> shown;
    // Keep each page's bytes as shown, so every refused load can be checked to leave them
    // untouched.
    for (int n = 1; n <= 3; ++n)
        shown.push_back(printer->GetPage(n)->bytes());
    printer->Save(path("plain.brp"));
    const QByteArray plain = fileBytes(path("plain.brp"));
    auto compressedRun = TBRPrinter::Create(nullptr);
    // A second report with compression on supplies a file for the damaged compressed page case.
    compressedRun->SetCompression(true);
    runStored(*compressedRun, 3);
    compressedRun->Save(path("packed.brp"));
    const QByteArray packed = fileBytes(path("packed.brp"));

    // A valid PNG gives a real file of another format.
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QImage(16, 16, QImage::Format_RGB32).save(&buffer, "PNG"));
    // Takes the bytes by value, so each case edits its own copy and plain and packed stay intact.
    const auto changed = [](QByteArray bytes, const std::function<void(QByteArray &)> &change) {
        change(bytes);
        return bytes;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // Each case writes a file Load must refuse: cut inside a record or the header, a flipped
    // header count or format word, a broken forward offset, the int32 just before record 3 (the
    // back pointer) zeroed, garbled compressed data, empty or filler input, another format, or
    // bytes after the last record.
    const Case cases[] = {
        {"truncated in page 2", plain.left(recordStart(plain, 2) + 40)},
        {"truncated in the header", plain.left(60)},
        {"header page count flipped", changed(plain, [](QByteArray &f) { setI32At(f, 8, ~i32At(f, 8)); })},
        {"header format word flipped", changed(plain, [](QByteArray &f) { f[0] = char(~f[0]); })},
        {"a bad offset to page 3",
         changed(plain, [&](QByteArray &f) { setI32At(f, recordStart(plain, 2) + 4, 200); })},
        {"a bad back pointer", changed(plain, [&](QByteArray &f) { setI32At(f, recordStart(plain, 3) - 4, 0); })},
        {"a bad compressed page 3",
         changed(packed,
                 [&](QByteArray &f) {
                     // Overwrites 24 bytes starting 12 bytes into page 3's record of the
                     // compressed file, so that page's data is damaged while the chain of offsets
                     // still holds.
                     for (int i = 0; i < 24; ++i)
                         f[recordStart(packed, 3) + 12 + i] = char(0x3C ^ (i * 7));
                 })},
        {"empty", QByteArray()},
        {"100 bytes", QByteArray(100, 'k')},
        {"a PNG picture", png},
        {"a wrong format word", changed(plain, [](QByteArray &f) { f[0] = 2; })},
        {"data after the last page", plain + QByteArray(12, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("bad.brp"), c.bytes);
        try {
            // The same printer, holding its three generated pages, tries each bad file.
            printer->Load(path("bad.brp"));
            ADD_FAILURE() << "loaded";
        } catch (const EBRError &e) {
            // The message must name the refused file.
            EXPECT_TRUE(e.message().contains(path("bad.brp"))) << e.what();
        }
        // A refused load leaves status, page origin and every page's bytes as they were before the
        // call.
        EXPECT_EQ(printer->Status(), TBRPrinterStatus::Finished);
        EXPECT_FALSE(printer->PagesFromFile());
        ASSERT_EQ(printer->PageCount(), 3);
        for (int n = 1; n <= 3; ++n) {
            const auto page = printer->GetPage(n);
            ASSERT_TRUE(page.has_value()) << n;
            EXPECT_EQ(page->bytes(), shown[std::size_t(n - 1)]) << n;
        }
    }
    // A whole header without pages is an empty report, and loads: a run cancelled before
    // its first page saves one.
    auto cancelled = TBRPrinter::Create(nullptr);
    cancelled->BeginDoc();
    cancelled->AbortDoc();
    cancelled->Save(path("empty.brp"));
    EXPECT_EQ(fileBytes(path("empty.brp")).size(), 128);
    printer->Load(path("empty.brp"));
    EXPECT_EQ(printer->PageCount(), 0);
    // Even with zero pages the report now counts as loaded from a file.
    EXPECT_TRUE(printer->PagesFromFile());
}

TEST_F(PrinterTest, LoadAndPrintAreRefusedWhilePrinting)
{
    const QString pdf = path("a.pdf");
    ScopedPrintSystem system(std::make_shared<pp::PdfPrintSystem>(pdf));
    {
        // Report B is saved by a separate printer in its own scope, before the printer under test
        // exists.
        auto other = TBRPrinter::Create(nullptr);
        runNamed(*other, QStringLiteral("Rapor B"), 2);
        other->Save(path("b.brp"));
    }
    TestOwner owner;
    owner.showProgress = true;
    auto printer = TBRPrinter::Create(&owner);
    ASSERT_TRUE(printer->PrintersInstalled());
    runNamed(*printer, QStringLiteral("Rapor A"), 3);

    // The progress window lets events through while the job runs: the user loads another
    // report and asks for a second print meanwhile.
    QStringList refusals;
    class Intruding : public TBRProgressWindow
    {
    public:
        Intruding(std::shared_ptr<TBRPrinter> p, QString file, QStringList &refusals)
            : m_printer(std::move(p)), m_file(std::move(file)), m_refusals(refusals)
        {
        }
        ~Intruding() override { DetachMessages(); }
        void ShowProgressWindow() override {}
        // On each progress message try a Load of report B and then a second Print, each caught on
        // its own so a refused Load still lets Print be tried; every refusal message is kept.
        void HandleBRMessage(const TBRMessage &m) override
        {
            if (m.Msg != BR_PROGRESS)
                return;
            for (const auto &command : {std::function<void()>([this] { m_printer->Load(m_file); }),
                                        std::function<void()>([this] { m_printer->Print(); })}) {
                try {
                    command();
                } catch (const EBRError &e) {
                    m_refusals << e.message();
                }
            }
        }

    private:
        std::shared_ptr<TBRPrinter> m_printer;
        QString m_file;
        QStringList &m_refusals;
    };
    BRSetProgressWindowClass([&](const std::shared_ptr<TBRPrinter> &p, const QString &) {
        return std::make_unique<Intruding>(p, path("b.brp"), refusals);
    });
    // The handler above runs while this job prints and records the refusals.
    printer->Print();
    BRSetProgressWindowClass(nullptr);
    BRDeliverPostedMessages();

    // The PDF holds only report A's three pages: neither the load nor the second print got into
    // the running job.
    EXPECT_EQ(pdfPageTexts(pdf),
              (QStringList{QStringLiteral("Rapor A 1"), QStringLiteral("Rapor A 2"), QStringLiteral("Rapor A 3")}));
    ASSERT_FALSE(refusals.isEmpty());
    // Refusals come in pairs, one Load and one Print per progress message.
    EXPECT_EQ(refusals.size() % 2, 0);
    for (const QString &refusal : refusals)
        EXPECT_EQ(refusal, QStringLiteral("Sayfalar yazdırılıyor; yazdırma bitmeden bu yapılamaz."));
    EXPECT_FALSE(printer->Printing());
    EXPECT_FALSE(printer->PagesFromFile());
    // Once the job has ended the load goes through.
    printer->Load(path("b.brp"));
    EXPECT_EQ(printer->PageCount(), 2);
}

TEST_F(PrinterTest, APageThatNoLongerReadsRefusesThePrintBeforeAnyPage)
{
    auto fakeSystem = std::make_shared<pp::FakePrintSystem>(fakeSetup());
    ScopedPrintSystem system(fakeSystem);
    // Enough pages that the loaded copy waits in a temporary file.
    constexpr int kPages = 1500;
    {
        auto run = TBRPrinter::Create(nullptr);
        runStored(*run, kPages);
        run->Save(path("many.brp"));
    }
    TestOwner owner;
    owner.settings.UseStandardprinter = true;
    auto printer = TBRPrinter::Create(&owner);
    printer->Load(path("many.brp"));
    ASSERT_EQ(printer->PageCount(), kPages);
    // The loaded copy is damaged after the load: a page in the middle no longer reads.
    const QString copy = printer->PageList().Stream()->TempFileName();
    ASSERT_FALSE(copy.isEmpty());
    // Garble 32 bytes, 12 into the record of page 750, in the loaded copy; the offset comes from
    // the saved file, whose layout the copy is expected to share.
    damageInPlace(copy, recordStart(fileBytes(path("many.brp")), kPages / 2) + 12, QByteArray(32, '\x77'));

    // The test expects the damaged page to be found before any job starts: no page and no beginDoc
    // reach the fake, and the printer is not left printing.
    EXPECT_THROW(printer->Print(), EBRError);
    const auto fake = fakeSystem->standardFake();
    EXPECT_TRUE(fake->pages().isEmpty());
    EXPECT_TRUE(fake->log().filter(QStringLiteral("beginDoc")).isEmpty()) << fake->log().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(printer->Printing());
    // The pages that still read are shown as before.
    EXPECT_TRUE(printer->GetPage(2).has_value());
}
