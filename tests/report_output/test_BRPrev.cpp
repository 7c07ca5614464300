/*
 * Tests the report preview window, its page view and image widget, the link opener and the helper
 * that paints a page onto a framed, shadowed sheet. A shared fixture installs scripted dialogs and
 * a print system with no printers, then creates a printer object. Helpers play a run of pages into
 * that printer object and drain posted messages with deliver, which a test must call before it
 * reads status panels, thumbnails or action states. FakeReport stands in for the report behind a
 * preview and records prints, setups and new layouts, while RecordingFilter and OtherFilter are
 * export filters whose static fields show what a save handed them. Every window held in a
 * unique_ptr has WA_DeleteOnClose cleared so it is freed only once, and global registrations are
 * undone at the end of the test that made them.
 */
#include "WidgetTestApp.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/MetafileCanvas.h"
#include "platform/print/FakePrinter.h"
#include "platform/print/QtPrinter.h"
#include "platform/ui/ScriptedDialogs.h"
#include "report/BRCtrls.h"
#include "report/BRDataSets.h"
#include "report/BRExportIntf.h"
#include "report/BRPrntr.h"
#include "report/BandRpt.h"
#include "report_output/BRExport.h"
#include "report_output/BRPDFFilt.h"
#include "report_output/BRPrev.h"
#include "report_output/BRWebFilt.h"
#include "report_output/BRSearchDlg.h"

#include <QAction>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QDir>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <unistd.h>

namespace pp = platform::print;
namespace gdi = platform::gdi;
namespace ui = platform::ui;

namespace {

// Counts the run messages a report would receive as the printer object's client.
class ClientRecorder : public TBRMessageReceiver
{
public:
    // Calls DetachMessages on destruction, because the fixture's printer object outlives each
    // stack-allocated recorder that a test passes to SetClient.
    ~ClientRecorder() override { DetachMessages(); }
    // Counts only BR_CLOSEPREVIEW and ignores every other message, so a test can check that
    // closing a window sends that message exactly once.
    void HandleBRMessage(const TBRMessage &message) override
    {
        if (message.Msg == BR_CLOSEPREVIEW)
            ++closes;
    }
    int closes = 0;
};

// A report as the preview window sees it.
class FakeReport : public TBRPrinterOwner, public TBRPreviewReport
{
public:
    // Owner side of the fake: returns the stored settings, answers false to both the progress and
    // the exporting query, and does nothing after printing.
    const TBRPrinterSettings &OwnerPrinterSettings() const override { return settings; }
    bool OwnerShowProgress() const override { return false; }
    bool OwnerExporting() const override { return false; }
    void OwnerAfterPrint() override {}

    // Preview side: every answer comes from a public field that the test sets. Print only counts
    // calls, and PrinterSetup returns `setup`, where an empty optional plays the part of a
    // cancelled dialog.
    TBRPreviewOptions PreviewOptions() const override { return options; }
    void Print() override { ++prints; }
    std::optional<TBRPrintSetupResult> PrinterSetup() override { return setup; }
    TBRPrinterSettings &PrinterSettings() override { return settings; }
    // Records each requested layout in `laidOut` and copies the orientation into the options the
    // window reads next. It returns whatever `again` holds, so a caller gets a null printer object
    // when the test left `again` empty.
    std::shared_ptr<TBRPrinter> PreviewAgain(int orientation, TBRPaperSize paper, QSize) override
    {
        options.Orientation = orientation;
        laidOut.emplace_back(orientation, paper);
        return again;
    }

    TBRPrinterSettings settings;
    TBRPreviewOptions options;
    std::optional<TBRPrintSetupResult> setup;
    int prints = 0;
    std::vector<std::pair<int, TBRPaperSize>> laidOut; // PreviewAgain's layouts, in order
    std::shared_ptr<TBRPrinter> again;               // what PreviewAgain answers
};

// Lookup handed to TBRStandardPreviewInterface. dynamic_cast yields null for a null owner or for
// any owner that is not a FakeReport; otherwise it yields that FakeReport, seen through its
// TBRPreviewReport base.
TBRPreviewReport *findReport(TBRPrinterOwner *owner) { return dynamic_cast<FakeReport *>(owner); }

// The save dialog's filter list is recorded too.
class RecordingDialogs : public ui::ScriptedDialogs
{
public:
    // Records the filter string before delegating, so a test can check which file types the save
    // dialog offered and in what order. The chosen file name still comes from the scripted
    // answers.
    QString saveFileName(QWidget *parent, const QString &title, const QString &folder,
                         const QString &filter, QString *selectedFilter) override
    {
        saveFilters.push_back(filter);
        return ScriptedDialogs::saveFileName(parent, title, folder, filter, selectedFilter);
    }
    std::vector<QString> saveFilters;
};

// Writes "Sayfa n" on page n, a black block and the extra texts given per page.
void drawPage(TBRPrinter &printer, int n, const QString &extra = QString())
{
    // Positions go through XPos and YPos, so 200, 400 and 600 are converted by the printer object
    // rather than taken as pixels. The extra line is skipped when empty, so plain pages carry only
    // their title and the block.
    gdi::Canvas &canvas = *printer.Canvas();
    canvas.textOut(printer.XPos(200), printer.YPos(200), QStringLiteral("Sayfa %1").arg(n));
    if (!extra.isEmpty())
        canvas.textOut(printer.XPos(200), printer.YPos(400), extra);
    // The solid black block gives the pixel checks a large dark area that does not depend on how
    // text renders.
    canvas.setBrush(gdi::Brush{gdi::BrushStyle::Solid, gdi::kBlack});
    canvas.fillRect(gdi::Rect{printer.XPos(200), printer.YPos(600), printer.XPos(1200), printer.YPos(1200)});
}

void runPages(TBRPrinter &printer, const QStringList &extras)
{
    // Performs a whole run: BeginDoc, then one NewPage per list entry, then EndDoc. An empty list
    // gives a finished run with zero pages, and entry i draws page i + 1 with that entry as its
    // extra text.
    printer.BeginDoc();
    for (int i = 0; i < extras.size(); ++i) {
        printer.NewPage();
        drawPage(printer, i + 1, extras[i]);
    }
    printer.EndDoc();
}

void deliver()
{
    // Drains the engine's posted messages first and the Qt event queue second. Page arrivals and
    // progress reach the window as posted messages, so any check on status panels, thumbnails or
    // action states must come after this call.
    BRDeliverPostedMessages();
    QCoreApplication::processEvents();
}

// Lets a window that closed itself be deleted.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with a widget application, a print system whose fake setup lists no
        // printers, and a fresh printer object with no owner. Tests that need printers or a report
        // replace one of these themselves.
        ensureWidgetApp();
        pp::FakePrinter::Setup none;
        // Clearing the default printer list makes PrintersInstalled false; the
        // print-without-printer test asserts that before it runs.
        none.printers.clear();
        pp::setPrintSystem(std::make_shared<pp::FakePrintSystem>(none));
        m_printer = TBRPrinter::Create(nullptr);
    }
    // Frees any window that closed itself with WA_DeleteOnClose still set, so it is gone before
    // the next test's SetUp.
    void TearDown() override { flushDeletes(); }

    // A window (freed by the test unless it closes itself) over a finished three-page run.
    TBRStandardPreview *finishedWindow(TBRPreviewReport *report = nullptr)
    {
        // Only the second page carries extra text, so a search for it finds page 2 alone. The run
        // ends before the window is built, and deliver lets the window take in the finished pages
        // before the caller checks anything.
        runPages(*m_printer, {QString(), QStringLiteral("Ekmek ve Simit"), QString()});
        auto *window = new TBRStandardPreview(m_printer, report);
        deliver();
        return window;
    }

    // Shared by each test; tests that need a report or a printer replace it with one created over
    // a FakeReport.
    std::shared_ptr<TBRPrinter> m_printer;
    ui::ScriptedDialogs m_dialogs;
    // Installs m_dialogs as the dialog service for the fixture's lifetime. Because it is declared
    // after m_dialogs it is destroyed first, so the service never refers to a destroyed object.
    ui::ScopedDialogService m_scoped{m_dialogs};
};

} // namespace

// A finished run with no pages must still give a page position: the status panel reads zero of
// zero, not one of zero.
TEST_F(PreviewTest, RunWithoutPagesShowsPageZeroOfZero)
{
    runPages(*m_printer, {});
    std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(m_printer));
    // WA_DeleteOnClose is cleared on every window owned by a unique_ptr, so that closing the
    // window cannot delete it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowPreview();
    deliver();
    EXPECT_EQ(m_printer->PageCount(), 0);
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   0 / 0"));
}

TEST_F(PreviewTest, PagesArriveAndTheStatusFollows)
{
    // The run is left open with page 1 still being drawn, so the window is created before any page
    // has been stored.
    m_printer->BeginDoc();
    m_printer->NewPage();
    drawPage(*m_printer, 1);
    std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(m_printer));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowPreview();
    TBRPreview *preview = window->Preview();
    // Showing the window makes the preview the printer object's progress receiver and marks the
    // printer object as showing a preview.
    EXPECT_EQ(m_printer->ProgressReceiver(), preview);
    EXPECT_TRUE(m_printer->ShowingPreview());
    EXPECT_EQ(preview->Image()->Page(), nullptr); // page 1 is still being drawn
    // Printing stays disabled while the run is still going.
    EXPECT_FALSE(window->Action(QStringLiteral("Print"))->isEnabled());

    m_printer->NewPage(); // stores page 1 and posts 1025 with 1
    drawPage(*m_printer, 2);
    // Once the message is delivered, the first page is shown and the view refits to the width. The
    // status panel counts the page being drawn as the second, and there is one thumbnail row per
    // counted page.
    deliver();
    ASSERT_NE(preview->Image()->Page(), nullptr);
    EXPECT_EQ(preview->ZoomState(), brZoomToWidth); // the refresh always fits the width
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   1 / 2"));
    EXPECT_EQ(window->ThumbGrid()->rowCount(), 2);

    preview->SetPageNumber(3); // not there yet
    // Only one page has been stored at this point, so a request for page 3 leaves the view on page
    // 1.
    EXPECT_EQ(preview->PageNumber(), 1);

    m_printer->NewPage();
    drawPage(*m_printer, 3);
    // Ending the run enables printing and print setup once delivered, and the page on show does
    // not move.
    m_printer->EndDoc();
    deliver();
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   1 / 3"));
    EXPECT_EQ(window->ThumbGrid()->rowCount(), 3);
    EXPECT_TRUE(window->Action(QStringLiteral("Print"))->isEnabled());
    EXPECT_TRUE(window->Action(QStringLiteral("PrintSetup"))->isEnabled());

    // LastPageClick moves the view, the status panel and the thumbnail selection together.
    // currentRow is zero-based, so page 3 is row 2.
    window->LastPageClick();
    EXPECT_EQ(preview->PageNumber(), 3);
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   3 / 3"));
    EXPECT_EQ(window->ThumbGrid()->currentRow(), 2);
    window->ThumbGrid()->setCurrentCell(0, 0); // the user picks a thumbnail
    EXPECT_EQ(preview->PageNumber(), 1);
}

TEST_F(PreviewTest, ZoomArithmetic)
{
    // Without a printer object the sheet is 215.9 x 279.4 pixels at 100 percent; with one,
    // A4 portrait is 794 x 1123 pixels (2100 x 2970 in 0.1 mm at 96 dpi).
    struct Case {
        // Each case builds its own preview of size previewSize, sets startZoom and applies action;
        // `zoom` and `state` are what Zoom and ZoomState must read afterwards.
        const char *name;
        bool printer;
        QSize previewSize;
        int startZoom;
        void (*action)(TBRPreview &);
        int zoom;
        TBRZoomState state;
    };
    // Fitting the whole page takes the smaller fit: 400 / 279.4 * 95 = 136 beats 264 across. With
    // a printer object, 800 / 794 * 90 = 90.7 rounds to 91. On 500 x 500 the height fit, 500 /
    // 1123 * 95 = 42.3, is below the width fit of 59.8. A 10 x 10 view gives 0.85, under 2, so the
    // zoom stays 70. SetZoom accepts 2 to 2000 inclusive and leaves the previous zoom for anything
    // outside that range.
    const Case cases[] = {
        {"width without printer: 600 / 215.9 * 95 = 264.01", false, {600, 400}, 100,
         [](TBRPreview &p) { p.ZoomToWidth(); }, 264, brZoomToWidth},
        {"fit without printer", false, {600, 400}, 100, [](TBRPreview &p) { p.ZoomToFit(); }, 136, brZoomToFit},
        {"width with printer uses 90 percent: 800 / 794 * 90", true, {800, 400}, 100,
         [](TBRPreview &p) { p.ZoomToWidth(); }, 91, brZoomToWidth},
        {"fit with printer takes the smaller: 500 / 1123 * 95", true, {500, 500}, 100,
         [](TBRPreview &p) { p.ZoomToFit(); }, 42, brZoomToFit},
        {"fit below 2 percent keeps the zoom but still fits", true, {10, 10}, 70,
         [](TBRPreview &p) { p.ZoomToFit(); }, 70, brZoomToFit},
        {"1 is ignored", false, {250, 250}, 70, [](TBRPreview &p) { p.SetZoom(1); }, 70, brZoomOther},
        {"2001 is ignored", false, {250, 250}, 70, [](TBRPreview &p) { p.SetZoom(2001); }, 70, brZoomOther},
        {"2000 is taken", false, {250, 250}, 70, [](TBRPreview &p) { p.SetZoom(2000); }, 2000, brZoomOther},
        {"2 is taken", false, {250, 250}, 70, [](TBRPreview &p) { p.SetZoom(2); }, 2, brZoomOther},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh preview for each case, so no zoom or state carries over from one case to the
        // next.
        TBRPreview preview;
        if (c.printer)
            preview.SetBRPrinter(TBRPrinter::Create(nullptr));
        preview.resize(c.previewSize);
        preview.SetZoom(c.startZoom);
        c.action(preview);
        EXPECT_EQ(preview.Zoom(), c.zoom);
        EXPECT_EQ(preview.ZoomState(), c.state);
    }
}

TEST_F(PreviewTest, ImageTakesANewZoomAtTheNextResize)
{
    TBRPreview preview;
    preview.resize(1000, 1000);
    // SetZoom alone leaves the image widget's size alone; only ResizeImage applies the current
    // zoom, which is why 220 x 283 is still expected right after SetZoom(150).
    preview.ResizeImage();
    EXPECT_EQ(preview.Image()->size(), QSize(220, 283)); // 216 + 4, 279 + 4
    preview.SetZoom(150);
    EXPECT_EQ(preview.Image()->size(), QSize(220, 283));
    preview.ResizeImage();
    EXPECT_EQ(preview.Image()->size(), QSize(328, 423)); // 323.85 and 419.1 rounded, + 4
    // Centring on the 1000 x 1000 view: (1000 - 328) / 2 = 336 across and (1000 - 423) / 2 = 288
    // down, with the half pixel dropped.
    EXPECT_EQ(preview.Image()->pos(), QPoint(336, 288)); // centred in the outer size

    // With a printer object the size comes from its conversion of 0.1 mm: A4 at 42 percent.
    preview.resize(500, 500);
    preview.SetBRPrinter(TBRPrinter::Create(nullptr));
    preview.ZoomToFit();
    preview.ResizeImage();
    EXPECT_EQ(preview.Image()->size(), QSize(337, 475));
    // The same centring on the 500 x 500 view: (500 - 337) / 2 = 81 across and (500 - 475) / 2 =
    // 12 down.
    EXPECT_EQ(preview.Image()->pos(), QPoint(81, 12));
}

TEST_F(PreviewTest, PageNumbersOutOfRangeAreIgnored)
{
    runPages(*m_printer, {QString(), QString()});
    TBRPreview preview;
    preview.SetBRPrinter(m_printer);
    // Attaching a printer object whose run has already ended shows its first page at once, with no
    // posted messages delivered.
    ASSERT_NE(preview.Image()->Page(), nullptr);
    // Zero, negative and past-the-end numbers are all ignored, while a valid number updates both
    // the preview and its image widget.
    for (int bad : {0, -1, 3}) {
        SCOPED_TRACE(bad);
        preview.SetPageNumber(bad);
        EXPECT_EQ(preview.PageNumber(), 1);
    }
    preview.SetPageNumber(2);
    EXPECT_EQ(preview.PageNumber(), 2);
    EXPECT_EQ(preview.Image()->PageNumber(), 2);

    // Detaching ends the preview of the printer object.
    preview.SetBRPrinter(nullptr);
    // Detaching also clears the image widget's page, so nothing from the old run stays on show.
    EXPECT_EQ(m_printer->ProgressReceiver(), nullptr);
    EXPECT_FALSE(m_printer->ShowingPreview());
    EXPECT_EQ(preview.Image()->Page(), nullptr);
}

TEST_F(PreviewTest, LinkAreasAreHitOnTheirBorderAndRaiseEvents)
{
    TBRPreviewImage image;
    image.resize(400, 400);
    // At zoom 200 the link rectangle from (10,10) to (20,20) covers image pixels (20,20) to
    // (40,40). Both corners count as hits, while (18,18), (42,42) and (30,43) lie just outside.
    image.SetZoom(200);
    image.SetLinkAreas({{QRect(QPoint(10, 10), QPoint(20, 20)), QStringLiteral("EXT:https://ornek.com.tr/")}});
    struct Case {
        QPoint at;
        bool hit;
    };
    const Case cases[] = {{{20, 20}, true}, {{40, 40}, true}, {{18, 18}, false}, {{42, 42}, false}, {{30, 43}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
        EXPECT_EQ(!image.LinkAt(c.at).isEmpty(), c.hit);
    }

    std::vector<std::pair<TBRHyperlinkEventType, QString>> events;
    bool handle = true;
    // `handled` is set from `handle`, so the test decides whether the link goes on to the engine's
    // own handling after the event.
    image.OnHyperlink = [&](TBRPrinter *, TBRHyperlinkEventType type, const QString &link, bool &handled) {
        events.emplace_back(type, link);
        handled = handle;
    };
    // Moves carry no pressed buttons and presses carry the left button, matching the button state
    // Qt reports for a real pointer.
    const auto send = [&image](QEvent::Type type, QPoint at) {
        QMouseEvent event(type, at, image.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&image, &event);
    };
    // The first move onto the link raises heCursorMoveOver and the second, still inside it, raises
    // nothing. The press raises heGoto, and leaving raises heCursorMoveAway with an empty link,
    // which gives exactly three events.
    send(QEvent::MouseMove, {30, 30});
    send(QEvent::MouseMove, {32, 30});
    EXPECT_TRUE(image.OverLink());
    send(QEvent::MouseButtonPress, {30, 30});
    send(QEvent::MouseMove, {100, 100});
    EXPECT_FALSE(image.OverLink());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].first, heCursorMoveOver);
    EXPECT_EQ(events[0].second, QStringLiteral("EXT:https://ornek.com.tr/"));
    EXPECT_EQ(events[1].first, heGoto);
    EXPECT_EQ(events[2].first, heCursorMoveAway);
    EXPECT_TRUE(events[2].second.isEmpty());
    EXPECT_TRUE(m_dialogs.messages.empty()); // handled by the event: nothing opened

    // Not handled: the link goes to the engine's dispatch and the registered opener.
    BRRegisterStandardPreview();
    handle = false;
    // The registered opener asks before opening, so a yes is queued. The EXT: prefix is gone by
    // the time the address reaches openedUrls.
    m_dialogs.messageAnswers = {ui::IdYes};
    send(QEvent::MouseMove, {30, 30});
    send(QEvent::MouseButtonPress, {30, 30});
    ASSERT_EQ(m_dialogs.openedUrls.size(), 1u);
    EXPECT_EQ(m_dialogs.openedUrls[0], QUrl(QStringLiteral("https://ornek.com.tr/")));
    // Both registrations are global, so they are reset to keep later tests from inheriting the
    // opener or the preview class.
    BRSetLinkOpener(nullptr);
    BRSetPreviewClass({});
}

TEST_F(PreviewTest, LinkOpenerAsksFirstAndOpensOnlyWebAndMail)
{
    TBRShellLinkOpener opener;
    struct Case {
        const char *link;
        std::optional<int> answer; // the yes/no question's answer when asked
        bool opened;
    };
    // https and mailto links open after a yes, and an http link answered no is asked about but not
    // opened. File, javascript and bare path links are refused without any question.
    const Case cases[] = {
        {"https://ornek.com.tr/fiyat", ui::IdYes, true},
        {"http://ornek.com.tr/", ui::IdNo, false},
        {"mailto:siparis@ornek.com.tr", ui::IdYes, true},
        {"file:///etc/passwd", std::nullopt, false},
        {"javascript:alert(1)", std::nullopt, false},
        {"/usr/bin/xterm", std::nullopt, false},
    };
    BRSetLinkOpener(std::make_shared<TBRShellLinkOpener>());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        // A fresh dialog service for each case keeps the message and URL counts separate per case.
        ui::ScriptedDialogs dialogs;
        ui::ScopedDialogService scoped(dialogs);
        if (c.answer)
            dialogs.messageAnswers = {*c.answer};
        HandleHyperlink(nullptr, QStringLiteral("EXT:") + QLatin1String(c.link));
        EXPECT_EQ(dialogs.messages.size(), c.answer ? 1u : 0u);
        EXPECT_EQ(dialogs.openedUrls.size(), c.opened ? 1u : 0u);
        if (c.answer) {
            // The question quotes the link, so the user sees what would be opened.
            EXPECT_TRUE(dialogs.messages[0].text.contains(QLatin1String(c.link)));
        }
    }
    BRSetLinkOpener(nullptr);
}

TEST_F(PreviewTest, SearchFindsTextOnPageTwoAndMovesThere)
{
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    struct Case {
        const char *name;
        const char *text;
        bool matchCase;
        bool cancel;
        QStringList items;
        bool enabled;
    };
    // Result items give the page number right-aligned after three spaces. With no match, a single
    // placeholder item is listed and the list is disabled; the cancelled case keeps that earlier
    // list.
    const Case cases[] = {
        {"any case", "ekmek", false, false, {QStringLiteral("Sayfa   2")}, true},
        {"every page", "Sayfa", true, false,
         {QStringLiteral("Sayfa   1"), QStringLiteral("Sayfa   2"), QStringLiteral("Sayfa   3")}, true},
        {"case must match", "ekmek", true, false, {QStringLiteral("No matching text")}, false},
        {"cancelled: the last result stays", "Simit", false, true, {QStringLiteral("No matching text")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Stands in for running the search dialog: it fills in the text and the case box, then
        // presses SpeedButton1 to cancel or SpeedButton2 to search, as `cancel` chooses.
        window->SearchRunner = [&](TSearchDlg &dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Search for Text"));
            dialog.Edit1()->setText(QString::fromUtf8(c.text));
            dialog.CheckBox1()->setChecked(c.matchCase);
            (c.cancel ? dialog.SpeedButton1() : dialog.SpeedButton2())->click();
        };
        window->FindButtonClick();
        QStringList items;
        for (int i = 0; i < window->SearchResultBox()->count(); ++i)
            items << window->SearchResultBox()->item(i)->text();
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(window->SearchResultBox()->isEnabled(), c.enabled);
    }

    window->SearchRunner = [](TSearchDlg &dialog) {
        dialog.Edit1()->setText(QStringLiteral("EKMEK"));
        dialog.close(); // closing otherwise than with the buttons searches
    };
    window->FindButtonClick();
    // The label echoes the searched text. The single hit is page 2, and selecting it and clicking
    // moves both the preview and the status panel there.
    EXPECT_EQ(window->SearchTextLabel()->text(), QStringLiteral("EKMEK"));
    ASSERT_EQ(window->SearchResultBox()->count(), 1);
    window->SearchResultBox()->setCurrentRow(0);
    window->SearchResultBoxClick();
    EXPECT_EQ(window->Preview()->PageNumber(), 2);
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   2 / 3"));
}

TEST_F(PreviewTest, GotoPageQueryFallsBackToPageOne)
{
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    struct Case {
        std::optional<QString> answer;
        int page;
    };
    // The cases run in order on one window. A cancelled query keeps the previous page 3, while 0,
    // a word and 4 (past the last of three pages) all land on page 1.
    const Case cases[] = {
        {QStringLiteral("3"), 3}, {std::nullopt, 3}, {QStringLiteral("0"), 1},   {QStringLiteral("2"), 2},
        {QStringLiteral("iki"), 1}, {QStringLiteral("2"), 2}, {QStringLiteral("4"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("(cancelled)")).toStdString());
        // Each case queues one answer; std::nullopt plays the part of a cancelled input box.
        m_dialogs.inputAnswers = {c.answer};
        window->GotoPageButtonClick();
        EXPECT_EQ(window->Preview()->PageNumber(), c.page);
    }
    EXPECT_EQ(m_dialogs.inputPrompts.back(), QStringLiteral("Sayfa Numarası Giriniz"));
}

TEST_F(PreviewTest, ProgressWritesEveryFifthPercentAndClearsAtTheEnd)
{
    m_printer->BeginDoc();
    std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(m_printer));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    struct Case {
        int progress;
        const char *panel;
        bool busy;
    };
    // The panel is rewritten only when progress has risen at least five points above the last
    // value shown. So 3 and 4 stay blank, 8 shows, 11 is below 8 + 5 and leaves 8 on show, and 13
    // shows. 100 clears both the panel and the busy cursor.
    const Case cases[] = {{3, "", false}, {4, "", false}, {8, " 8% ", true},
                          {11, " 8% ", true}, {13, " 13% ", true}, {100, "", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        m_printer->SetProgress(c.progress);
        deliver();
        EXPECT_EQ(window->StatusPanel(0), QString::fromUtf8(c.panel));
        EXPECT_EQ(window->Preview()->cursor().shape() == Qt::BusyCursor, c.busy);
    }
    // AbortDoc closes the run begun above, so the printer object is not left in the middle of a
    // run.
    m_printer->AbortDoc();
}

TEST_F(PreviewTest, SaveThenLoadGivesTheSamePages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Without an extension the stored-report type's default applies.
    m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("rapor"))};
    window->SaveClick();
    // The typed name had no extension, so the stored-report type's upper case .BRP was added to
    // it.
    const QString saved = dir.filePath(QStringLiteral("rapor.BRP"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(m_dialogs.fileTitles.back(), QStringLiteral("Raporu Kaydet"));

    auto other = TBRPrinter::Create(nullptr);
    runPages(*other, {QStringLiteral("başka")});
    std::unique_ptr<TBRStandardPreview> loader(new TBRStandardPreview(other));
    loader->setAttribute(Qt::WA_DeleteOnClose, false);
    // Stepping the loader's one-page run comes before the load, so finding page 1 afterwards shows
    // that loading resets the position.
    loader->NextPageClick();
    m_dialogs.fileAnswers = {saved};
    loader->LoadClick();
    EXPECT_EQ(m_dialogs.fileTitles.back(), QStringLiteral("Rapor Yükle"));
    ASSERT_EQ(other->PageCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const auto original = m_printer->GetPage(n);
        const auto loaded = other->GetPage(n);
        ASSERT_TRUE(original && loaded);
        // Each loaded page must match the saved one byte for byte.
        EXPECT_EQ(loaded->bytes(), original->bytes());
    }
    EXPECT_TRUE(other->PagesFromFile());
    EXPECT_FALSE(m_printer->PagesFromFile()); // the printer object that loaded, alone
    // After a load, the report title and status panel 2 both carry the loaded path, the panel with
    // a leading space.
    EXPECT_EQ(loader->ReportTitle(), saved);
    EXPECT_EQ(loader->StatusPanel(1), QStringLiteral(" Sayfa   1 / 3"));
    EXPECT_EQ(loader->StatusPanel(2), QLatin1Char(' ') + saved);
    EXPECT_EQ(loader->ThumbGrid()->rowCount(), 3);
    EXPECT_TRUE(loader->Action(QStringLiteral("Print"))->isEnabled());
    ASSERT_NE(loader->Preview()->Image()->Page(), nullptr);
    EXPECT_EQ(loader->Preview()->Image()->Page()->bytes(), m_printer->GetPage(1)->bytes());
}

TEST_F(PreviewTest, LoadReportsMissingAndBrokenFiles)
{
    QTemporaryDir dir;
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // A stored report cut off inside its second page.
    const QString broken = dir.filePath(QStringLiteral("bozuk.BRP"));
    m_printer->Save(broken);
    // Truncating the saved file to half the page stream's size keeps its start but loses the rest.
    const qint64 cut = m_printer->PageList().Stream()->Size() / 2;
    ASSERT_TRUE(QFile::resize(broken, cut));

    // A missing file gets a short message of its own, while an empty answer means the dialog was
    // cancelled and adds no message.
    m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("yok.BRP"))};
    window->LoadClick();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, QStringLiteral("Dosya Bulunamadı"));

    m_dialogs.fileAnswers = {QString()}; // cancelled
    window->LoadClick();
    EXPECT_EQ(m_dialogs.messages.size(), 1u);

    m_dialogs.fileAnswers = {broken};
    window->LoadClick();
    ASSERT_EQ(m_dialogs.messages.size(), 2u);
    // The broken-file message starts with the fixed prefix and names the file. The printer object
    // keeps its own three pages rather than a partial load.
    EXPECT_TRUE(m_dialogs.messages[1].text.startsWith(QStringLiteral("Lütfen Dikkat! Rapor yüklenemedi.\n")));
    EXPECT_TRUE(m_dialogs.messages[1].text.contains(broken)) << m_dialogs.messages[1].text.toStdString();
    EXPECT_FALSE(m_printer->PagesFromFile());
    // The pages on show are kept.
    EXPECT_EQ(m_printer->PageCount(), 3);
    EXPECT_NE(window->Preview()->Image()->Page(), nullptr);
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   1 / 3"));
}

namespace {

// An export filter that records what it is given.
class RecordingFilter : public TBRExportFilter
{
public:
    using TBRExportFilter::TBRExportFilter;
    // Counts a filter only if it was given a file name when it is destroyed, so a filter built
    // without one does not add to `destroyed`.
    ~RecordingFilter() override
    {
        if (!FileName().isEmpty())
            ++destroyed;
    }
    QString FilterName() const override { return QStringLiteral("Kayıt"); }
    QString FileExtension() const override { return QStringLiteral("KYT"); }
    // Each NewPage opens an empty entry and TextOut appends to the last one, so `pages` ends with
    // one string per exported page; text sent before any page is dropped.
    void NewPage() override { pages.append(QString()); }
    void TextOut(long double, long double, const gdi::Font &, gdi::ColorRef, TAlignment,
                 const QString &text) override
    {
        if (!pages.isEmpty())
            pages.last() += text;
        // The file name is recorded on every text call, so a test can confirm the filter had its
        // name before output began.
        fileNames.append(FileName());
    }
    // Static so the test can read them after the preview has destroyed the filter; each test
    // resets them before use.
    static inline QStringList pages;
    static inline QStringList fileNames;
    static inline int destroyed = 0;
};

class OtherFilter : public TBRExportFilter
{
public:
    using TBRExportFilter::TBRExportFilter;
    QString FilterName() const override { return QStringLiteral("Başka"); }
    QString FileExtension() const override { return QStringLiteral("BSK"); }
    // Counted only so a test can confirm that this filter received no pages.
    void NewPage() override { ++newPages; }
    static inline int newPages = 0;
};

} // namespace

TEST_F(PreviewTest, ExportCreatesTheChosenFilterWithTheFileName)
{
    RecordingDialogs dialogs;
    ui::ScopedDialogService scoped(dialogs);
    // Two filters are registered so the test can show that the one matching the typed extension is
    // used and the other is left untouched.
    const TBRExportFilterClass other = BRExportFilterClassOf<OtherFilter>(QStringLiteral("TOtherFilter"));
    const TBRExportFilterClass recording =
        BRExportFilterClassOf<RecordingFilter>(QStringLiteral("TRecordingFilter"));
    BRExportFilterLibrary().AddFilter(other);
    BRExportFilterLibrary().AddFilter(recording);

    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The report's export: it generates its pages again into the filter.
    m_printer->OnExportToFilter = [this](TBRExportFilter &filter) {
        filter.Start(m_printer->PageWidth(), m_printer->PageHeight(), gdi::Font());
        for (int n = 1; n <= m_printer->PageCount(); ++n) {
            filter.NewPage();
            filter.TextOut(200, 200, gdi::Font(), gdi::kWhite, taLeftJustify, QStringLiteral("Sayfa %1").arg(n));
            filter.EndPage();
        }
        filter.Finish();
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("rapor.kyt")); // extension in either case
    dialogs.fileAnswers = {target};
    RecordingFilter::pages.clear();
    RecordingFilter::fileNames.clear();
    RecordingFilter::destroyed = 0;
    OtherFilter::newPages = 0;
    // The typed extension picks the recording filter, which gets the path, receives the export and
    // is destroyed once. No stored report is written at that path.
    window->SaveClick();

    EXPECT_EQ(RecordingFilter::pages,
              QStringList({QStringLiteral("Sayfa 1"), QStringLiteral("Sayfa 2"), QStringLiteral("Sayfa 3")}));
    EXPECT_EQ(RecordingFilter::fileNames.value(0), target);
    EXPECT_EQ(RecordingFilter::destroyed, 1);
    EXPECT_EQ(OtherFilter::newPages, 0);
    EXPECT_FALSE(QFileInfo::exists(target)); // not saved as a stored report
    ASSERT_EQ(dialogs.saveFilters.size(), 1u);
    // The stored-report type comes first, followed by the registered filters, each with its name
    // and upper and lower case patterns.
    EXPECT_TRUE(dialogs.saveFilters[0].startsWith(QStringLiteral("BandReport Dosyası (*.BRP *.brp);;")))
        << dialogs.saveFilters[0].toStdString();
    EXPECT_TRUE(dialogs.saveFilters[0].contains(QStringLiteral("Başka (*.BSK *.bsk);;Kayıt (*.KYT *.kyt)")));

    // Without a report behind the pages (a loaded file) nothing can be generated: the user
    // is told so and no filter is made.
    m_printer->OnExportToFilter = nullptr;
    // With no export callback the preview shows its message before creating any filter, so the
    // destruction count stays at 1.
    dialogs.fileAnswers = {dir.filePath(QStringLiteral("yine.bsk"))};
    window->SaveClick();
    EXPECT_EQ(RecordingFilter::destroyed, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Lütfen Dikkat! Bu rapor dışa aktarılamaz."));

    // The filter library is global, so these filters are removed to keep later tests to their own
    // registrations.
    BRExportFilterLibrary().RemoveFilter(recording);
    BRExportFilterLibrary().RemoveFilter(other);
}

TEST_F(PreviewTest, SavingDuringTheRunIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    m_printer->BeginDoc();
    m_printer->NewPage();
    std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(m_printer));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("erken.BRP"))};
    // The run is still open after one NewPage, so the save is refused with a message and no file
    // appears; EndDoc then closes the run.
    window->SaveClick();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken kaydedilemez."));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("erken.BRP"))));
    m_printer->EndDoc();
}

TEST_F(PreviewTest, FollowsARunOnAnotherThread)
{
    std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(m_printer));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowPreview();
    constexpr int kPages = 25;
    // The worker thread performs the whole run while the GUI thread only delivers messages. `done`
    // is atomic because it is written on the worker and polled here.
    std::atomic<bool> done{false};
    std::thread run([&] {
        m_printer->BeginDoc();
        for (int n = 1; n <= kPages; ++n) {
            m_printer->NewPage();
            drawPage(*m_printer, n);
            m_printer->SetProgress(n * 100 / kPages);
        }
        m_printer->EndDoc();
        done = true;
    });
    // The GUI thread keeps showing pages while they are made.
    while (!done) {
        // Once a page is on show the preview is kept on the newest available page, so page
        // requests are made while the worker is still adding pages.
        deliver();
        if (TBRPreviewImage *image = window->Preview()->Image(); image->Page())
            window->Preview()->SetPageNumber(m_printer->AvailablePages());
    }
    // join comes before the last deliver, so every message the run posted is drained before the
    // checks.
    run.join();
    deliver();
    EXPECT_EQ(window->ThumbGrid()->rowCount(), kPages);
    EXPECT_EQ(window->StatusPanel(0), QString()); // 100 percent clears the progress
    window->LastPageClick();
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   25 / 25"));
    ASSERT_NE(window->Preview()->Image()->Page(), nullptr);
    // The last page on show equals the page the printer object stored, compared as metafiles.
    EXPECT_EQ(*window->Preview()->Image()->Page(), *m_printer->GetPage(kPages));
    EXPECT_TRUE(window->Action(QStringLiteral("Print"))->isEnabled());
}

TEST_F(PreviewTest, CloseTellsTheReportOnce)
{
    // With the standard preview class registered, the printer object's Preview creates a
    // TBRStandardPreview, which PreviewWindow then returns.
    BRRegisterStandardPreview();
    ClientRecorder client;
    m_printer->SetClient(&client);
    int afterPreview = 0;
    // Counts the printer object's own after-preview callback, checked alongside the client
    // message.
    m_printer->AfterPreview = [&](TBRPrinter &) { ++afterPreview; };
    runPages(*m_printer, {QString()});

    m_printer->Preview();
    // QPointer turns null once the window is deleted, which is how the test sees the window delete
    // itself.
    QPointer<QObject> shown = m_printer->PreviewWindow();
    auto *window = dynamic_cast<TBRStandardPreview *>(shown.data());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // With no report title, the window title ends right after the separator.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Baskı Önizleme : "));
    EXPECT_EQ(window->ExitButton()->text(), QStringLiteral("&Kapat"));

    // ExitClick followed by close must reach the client only once. Afterwards the printer object
    // no longer shows a preview and has no progress receiver.
    window->ExitClick();
    window->close();
    flushDeletes();
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(client.closes, 1);
    EXPECT_EQ(afterPreview, 1);
    EXPECT_FALSE(m_printer->ShowingPreview());
    EXPECT_EQ(m_printer->ProgressReceiver(), nullptr);
    BRSetPreviewClass({});
}

TEST_F(PreviewTest, ClosingDuringTheRunCancelsIt)
{
    m_printer->BeginDoc();
    m_printer->NewPage();
    // This window keeps WA_DeleteOnClose, so Escape closes it and queues its deletion, and
    // flushDeletes frees it; the raw pointer is not used after that.
    auto *window = new TBRStandardPreview(m_printer);
    window->ShowPreview();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window->Preview(), &escape);
    flushDeletes();
    // Closing in the middle of a run marks the run cancelled; AbortDoc then ends it.
    EXPECT_TRUE(m_printer->Cancelled());
    m_printer->AbortDoc();
}

TEST_F(PreviewTest, ModalPreviewReturnsWhenClosed)
{
    FakeReport report;
    report.options.ReportTitle = QStringLiteral("Cari Kart");
    // The printer object is recreated with the report as its owner, so the window finds the report
    // through findReport and takes its title.
    m_printer = TBRPrinter::Create(&report);
    runPages(*m_printer, {QString()});
    ClientRecorder client;
    m_printer->SetClient(&client);
    TBRStandardPreviewInterface preview(findReport);
    QString title;
    bool modal = false;
    // The zero-delay timer fires inside ShowModal's event loop. It finds the visible preview,
    // notes its title and modality, and clicks exit; without this, ShowModal would not return
    // here.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *window = dynamic_cast<TBRStandardPreview *>(w); window && window->isVisible()) {
                title = window->windowTitle();
                modal = window->isModal();
                window->ExitClick();
            }
        }
    });
    preview.ShowModal(m_printer);
    EXPECT_EQ(client.closes, 1);
    EXPECT_EQ(title, QStringLiteral("Baskı Önizleme : Cari Kart"));
    EXPECT_TRUE(modal);
}

TEST_F(PreviewTest, ReportOptionsShapeTheWindow)
{
    FakeReport report;
    m_printer = TBRPrinter::Create(&report);
    struct Case {
        const char *name;
        bool thumbs, search;
        bool tabs, thumbTab, searchTab, findButton;
    };
    // The tab widget is hidden only when neither page is wanted. Tab 0 holds the thumbnails and
    // tab 1 the search, and the find button follows the search option.
    const Case cases[] = {
        {"both", true, true, true, true, true, true},
        {"no search", true, false, true, true, false, false},
        {"no thumbnails", false, true, true, false, true, true},
        {"neither", false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        report.options.ShowThumbs = c.thumbs;
        report.options.ShowSearch = c.search;
        report.options.ReportTitle = QStringLiteral("K.U.V. Fırın Programı");
        // An explicit zoom of 75 with brZoomOther is applied as it stands, and the Zoom100 action
        // is expected to be checked.
        report.options.InitialZoom = brZoomOther;
        report.options.Zoom = 75;
        std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(m_printer, &report));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        QTabWidget *tabs = window->Tabs();
        EXPECT_EQ(tabs->isVisibleTo(window.get()), c.tabs);
        if (c.tabs) {
            EXPECT_EQ(tabs->isTabVisible(0), c.thumbTab);
            EXPECT_EQ(tabs->isTabVisible(1), c.searchTab);
        }
        EXPECT_EQ(window->Action(QStringLiteral("FindButton"))->isVisible(), c.findButton);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Baskı Önizleme : K.U.V. Fırın Programı"));
        // The report title is also copied onto the printer object.
        EXPECT_EQ(m_printer->Title(), QStringLiteral("K.U.V. Fırın Programı"));
        EXPECT_EQ(window->Preview()->Zoom(), 75);
        EXPECT_TRUE(window->Action(QStringLiteral("Zoom100"))->isChecked());
        EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose) == false);
    }
}

TEST_F(PreviewTest, PrintRunsTheReportAgainUntilThisPreviewLoadsAFile)
{
    pp::FakePrinter::Setup one;
    pp::setPrintSystem(std::make_shared<pp::FakePrintSystem>(one));
    FakeReport report;
    m_printer = TBRPrinter::Create(&report);
    // This window knows the report, so Print goes back to it: report.Print is counted and the fake
    // printer receives no pages.
    std::unique_ptr<TBRStandardPreview> window(finishedWindow(&report));
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    window->PrintClick();
    EXPECT_EQ(report.prints, 1);
    // PlatformPrinter is the fake from the one-printer setup installed at the start of this test.
    auto *fake = dynamic_cast<pp::FakePrinter *>(m_printer->PlatformPrinter());
    ASSERT_NE(fake, nullptr);
    EXPECT_TRUE(fake->pages().isEmpty());

    QTemporaryDir dir;
    m_printer->Save(dir.filePath(QStringLiteral("rapor.BRP")));
    m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("rapor.BRP"))};
    // Once this window has loaded a file, printing sends the three stored pages to the platform
    // printer and no longer calls report.Print.
    window->LoadClick();
    window->PrintClick();
    EXPECT_EQ(report.prints, 1);
    EXPECT_EQ(fake->pages().size(), 3); // the stored pages

    // A later preview of the report prints by running the report again.
    auto later = TBRPrinter::Create(&report);
    runPages(*later, {QString()});
    std::unique_ptr<TBRStandardPreview> laterWindow(new TBRStandardPreview(later, &report));
    laterWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    // A separate window over the same report that never loaded a file prints through the report
    // again, so prints becomes 2.
    laterWindow->PrintClick();
    EXPECT_EQ(report.prints, 2);
}

TEST_F(PreviewTest, PrintSetupHandsTheChoicesOn)
{
    FakeReport report;
    // The report's bin code choice is set here so the test can check it still holds on the printer
    // object after the setup.
    report.settings.UseCustomBinCode = true;
    m_printer = TBRPrinter::Create(&report);
    std::unique_ptr<TBRStandardPreview> window(finishedWindow(&report));
    window->setAttribute(Qt::WA_DeleteOnClose, false);

    window->PrintSetupClick(); // cancelled: nothing changes
    EXPECT_EQ(m_printer->FirstPage(), 0);

    TBRPrintSetupResult chosen;
    chosen.Settings.Copies = 4;
    chosen.Settings.Collate = 1;
    chosen.Settings.FirstPage = 2;
    chosen.Settings.LastPage = 3;
    chosen.Settings.Duplex = true;
    report.setup = chosen;
    // A chosen setup copies the copies, collation and page range to the printer object and
    // replaces the report's settings with the chosen ones.
    window->PrintSetupClick();
    EXPECT_EQ(m_printer->PrinterSettings().Copies(), 4);
    EXPECT_EQ(m_printer->PrinterSettings().Collate(), 1);
    EXPECT_TRUE(m_printer->PrinterSettings().UseCustomBinCode());
    EXPECT_EQ(m_printer->FirstPage(), 2);
    EXPECT_EQ(m_printer->LastPage(), 3);
    EXPECT_EQ(report.settings, chosen.Settings);

    // After a load the report's own settings are left alone.
    QTemporaryDir dir;
    m_printer->Save(dir.filePath(QStringLiteral("rapor.BRP")));
    // After a load, later setups reach only the printer object: it takes 7 copies while the report
    // keeps 4.
    m_printer->Load(dir.filePath(QStringLiteral("rapor.BRP")));
    report.setup->Settings.Copies = 7;
    window->PrintSetupClick();
    EXPECT_EQ(m_printer->PrinterSettings().Copies(), 7);
    EXPECT_EQ(report.settings.Copies, 4);
}

// A print setup that changes the paper or orientation asks first; agreed, the window shows
// the report's new run from its first page and offers to print it once that has finished;
// refused, the pages shown stay.
TEST_F(PreviewTest, ALayoutChangeAsksAndShowsTheNewRun)
{
    // The refused answer runs first and the accepted one second, each with a new report, printer
    // object and window.
    for (const int answer : {int(ui::IdNo), int(ui::IdYes)}) {
        SCOPED_TRACE(answer);
        FakeReport report;
        m_printer = TBRPrinter::Create(&report);
        std::unique_ptr<TBRStandardPreview> window(finishedWindow(&report));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        TBRPrintSetupResult chosen;
        chosen.Orientation = 1;
        chosen.PaperSize = TBRPaperSize::A5;
        // A changed layout makes the preview ask before anything is laid out again.
        chosen.LayoutChanged = true;
        report.setup = chosen;
        report.again = TBRPrinter::Create(&report);
        m_dialogs.messages.clear();
        m_dialogs.messageAnswers = {answer};
        window->PrintSetupClick();
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        // The question uses yes/no buttons with the question icon.
        EXPECT_EQ(m_dialogs.messages[0].flags, ui::MbYesNo | ui::MbIconQuestion);
        if (answer == ui::IdNo) {
            EXPECT_TRUE(report.laidOut.empty());
            EXPECT_EQ(window->Printer(), m_printer.get());
            continue;
        }
        ASSERT_EQ(report.laidOut.size(), 1u);
        EXPECT_EQ(report.laidOut[0], std::make_pair(1, TBRPaperSize::A5));
        // Accepting switches the window and its preview to the printer object PreviewAgain
        // returned, and printing stays disabled until that new run ends.
        ASSERT_EQ(window->Printer(), report.again.get());
        EXPECT_EQ(window->Preview()->BRPrinter(), report.again);
        EXPECT_FALSE(window->Action(QStringLiteral("Print"))->isEnabled());
        // The test plays the report's new run on `again` itself: two pages with the chosen
        // orientation 1.
        report.again->SetOrientation(1);
        runPages(*report.again, {QString(), QString()});
        deliver();
        EXPECT_TRUE(window->Action(QStringLiteral("Print"))->isEnabled());
        EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   1 / 2"));
    }
}

TEST_F(PreviewTest, KeysTurnPagesAndScroll)
{
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->showNormal();
    // At 100 percent this window size shows less than a whole page, so vertical scrolling can be
    // observed.
    window->resize(792, 612);
    window->ZoomTo100Click();
    TBRPreview *preview = window->Preview();
    QScrollBar *bar = preview->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200); // the page is taller than the window

    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int page;
    };
    // The cases run in order from page 1. Page keys step one page and control jumps to the first
    // or last page. Control with shift acts as a plain page key, taking page 3 back to 2.
    const Case cases[] = {
        {"page down", Qt::Key_PageDown, Qt::NoModifier, 2},
        {"ctrl page down", Qt::Key_PageDown, Qt::ControlModifier, 3},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, 2},
        {"home", Qt::Key_Home, Qt::NoModifier, 1},
        {"end", Qt::Key_End, Qt::NoModifier, 3},
        {"ctrl shift page up is not ctrl alone", Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {"ctrl page up", Qt::Key_PageUp, Qt::ControlModifier, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        QCoreApplication::sendEvent(preview->viewport(), &event);
        EXPECT_EQ(preview->PageNumber(), c.page);
    }

    // Up at the top of page 1 stays there but goes near the bottom.
    ASSERT_EQ(bar->value(), 0);
    // FormKeyDown returns true for a key the window handles.
    EXPECT_TRUE(window->FormKeyDown(Qt::Key_Up, Qt::NoModifier));
    EXPECT_EQ(preview->PageNumber(), 1);
    EXPECT_GT(bar->value(), 0);
    const int nearBottom = bar->value();
    EXPECT_TRUE(window->FormKeyDown(Qt::Key_Up, Qt::NoModifier));
    // One line step is 49 pixels, so Up from the near-bottom position subtracts exactly 49 and
    // Down adds it back.
    EXPECT_EQ(bar->value(), nearBottom - 49);
    EXPECT_TRUE(window->FormKeyDown(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(bar->value(), nearBottom);

    // Down at the bottom of the last page stays.
    window->LastPageClick();
    bar->setValue(bar->maximum());
    EXPECT_TRUE(window->FormKeyDown(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(preview->PageNumber(), 3);
    // An unhandled key returns false.
    EXPECT_FALSE(window->FormKeyDown(Qt::Key_A, Qt::NoModifier));

    // The wheel scrolls one line (49 pixels) per notch.
    window->FirstPageClick();
    ASSERT_EQ(bar->value(), 0);
    const auto wheel = [&](int delta) {
        const QPointF at(50, 50);
        QWheelEvent event(at, preview->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview->viewport(), &event);
    };
    // A delta of -120, one notch downward, scrolls 49 pixels. A second notch down followed by one
    // up leaves the bar at 49 again.
    wheel(-120);
    EXPECT_EQ(bar->value(), 49);
    wheel(-120);
    wheel(120);
    EXPECT_EQ(bar->value(), 49);
}

TEST_F(PreviewTest, DrawPreviewPageFramesAndShadows)
{
    // (L, T, R, B) = (10, 10, 110, 160): border at L and R - 3, shadow from R - 2 to R.
    const QRect rect(10, 10, 100, 150);
    struct Case {
        const char *name;
        bool page;
        bool frame;
        QRgb inside, border, shadow, outside;
    };
    // With no page and no frame nothing is painted. A frame alone paints a white sheet with its
    // border and shadow, and a page paints the same sheet plus its content, sampled at a point the
    // content leaves white.
    const Case cases[] = {
        {"nothing to draw", false, false, qRgb(0, 128, 0), qRgb(0, 128, 0), qRgb(0, 128, 0), qRgb(0, 128, 0)},
        {"empty framed sheet", false, true, qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 128, 0)},
        {"page", true, false, qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 128, 0)},
    };
    runPages(*m_printer, {QString()});
    const std::optional<gdi::Metafile> page = m_printer->GetPage(1);
    ASSERT_TRUE(page);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(130, 180, QImage::Format_RGB32);
        image.fill(qRgb(0, 128, 0));
        {
            // The painter is scoped so that it ends before any pixel is read.
            QPainter painter(&image);
            DrawPreviewPage(painter, c.page ? &*page : nullptr, rect, c.frame);
        }
        EXPECT_EQ(image.pixel(100, 150), c.inside); // below the page's text and block
        // Sample points: (10,80) is the left border and (107,80) the right border at R - 3.
        // (109,80) and (60,159) are the right and bottom shadow, and (111,80) lies past the
        // shadow.
        EXPECT_EQ(image.pixel(10, 80), c.border);
        EXPECT_EQ(image.pixel(107, 80), c.border);
        EXPECT_EQ(image.pixel(109, 80), c.shadow);
        EXPECT_EQ(image.pixel(60, 159), c.shadow);
        EXPECT_EQ(image.pixel(111, 80), c.outside);
        EXPECT_EQ(image.pixel(11, 159), c.outside); // the shadow starts 2 pixels in
    }
}

TEST_F(PreviewTest, GrabShowsThePageContent)
{
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowPreview();
    window->ZoomToWidthClick();
    TBRPreviewImage *image = window->Preview()->Image();
    ASSERT_NE(image->Page(), nullptr);
    const QImage shot = image->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(shot.width(), 100);
    // Inside the frame the sheet is white with the page's text and black block on it.
    int dark = 0;
    int white = 0;
    // Counts pixels inside a 5 pixel margin so the frame and shadow are left out. Dark pixels come
    // from the text and block, pure white from the sheet, and white must outnumber dark.
    for (int y = 5; y < shot.height() - 5; ++y) {
        for (int x = 5; x < shot.width() - 5; ++x) {
            const QRgb px = shot.pixel(x, y);
            if (qGray(px) < 64)
                ++dark;
            else if (px == qRgb(255, 255, 255))
                ++white;
        }
    }
    EXPECT_GT(dark, 100);
    EXPECT_GT(white, dark);
    // The shadow along the right edge.
    EXPECT_LT(qGray(shot.pixel(shot.width() - 1, shot.height() / 2)), 64);

    // A thumbnail draws the same page framed.
    QImage thumb(200, 260, QImage::Format_RGB32);
    thumb.fill(Qt::gray);
    {
        QPainter painter(&thumb);
        // Paints thumbnail row 0 into the whole image, whose centre column is then checked for
        // white sheet pixels.
        window->ThumbGridDrawCell(painter, 0, thumb.rect());
    }
    int thumbWhite = 0;
    for (int y = 12; y < 248; ++y)
        thumbWhite += thumb.pixel(100, y) == qRgb(255, 255, 255);
    EXPECT_GT(thumbWhite, 50);
}

namespace {

class ListTree : public TBROutlineTree
{
public:
    void Clear() override { captions.clear(); }
    // The handle is the caption count after each insert, so the first node is 1 and none is zero.
    // The parent is ignored, which gives a flat list.
    TBROutlineNode AddNode(TBROutlineNode, const QString &text) override
    {
        captions.push_back(text);
        return reinterpret_cast<TBROutlineNode>(captions.size());
    }
    std::vector<QString> captions;
};

} // namespace

// Thumbnails are drawn once and kept: a kept one must never outlive its page or its size.
TEST_F(PreviewTest, KeptThumbnailsFollowLoadedPagesAndCellSizes)
{
    QTemporaryDir dir;
    auto other = TBRPrinter::Create(nullptr);
    runPages(*other, {QStringLiteral("başka bir rapor"), QString(), QString()});
    const QString saved = dir.filePath(QStringLiteral("baska.BRP"));
    other->Save(saved);
    // Paints thumbnail 0 at the given size into a fresh grey image, so two calls compare equal
    // only if the same thumbnail was drawn at that size.
    const auto cell = [](TBRStandardPreview &window, const QSize &size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        QPainter painter(&image);
        window.ThumbGridDrawCell(painter, 0, image.rect());
        return image;
    };
    // A separate window over a printer object gives reference thumbnails drawn from that object's
    // pages alone.
    const auto shownWindow = [](const std::shared_ptr<TBRPrinter> &printer) {
        std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(printer));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->ShowPreview();
        deliver();
        return window;
    };
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowPreview();
    deliver();
    // The list's own cells, which it paints (and keeps) itself too, and cells twice as large.
    const QSize small = window->ThumbGrid()->visualRect(window->ThumbGrid()->model()->index(0, 0)).size();
    const QSize large = small * 2;
    ASSERT_FALSE(small.isEmpty());
    const QImage first = cell(*window, small);
    EXPECT_EQ(cell(*window, small), first); // drawn again from the kept one

    m_dialogs.fileAnswers = {saved};
    window->LoadClick();
    const QImage loaded = cell(*window, small);
    // After a load, a cell of the old size must be drawn from the loaded pages, not taken from the
    // thumbnail kept for the previous run.
    EXPECT_NE(loaded, first) << "a thumbnail of the pages before the load";
    EXPECT_EQ(loaded, cell(*shownWindow(other), small));
    // A cell twice as large must match a fresh drawing too, not a kept image made at the smaller
    // size.
    EXPECT_EQ(cell(*window, large), cell(*shownWindow(other), large)) << "a kept thumbnail of another size";
}

TEST_F(PreviewTest, OutlineEntriesLeadToTheirPage)
{
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The second entry points at page 0, which no page carries.
    m_printer->Outline().AddEntry(QStringLiteral("Özet"), 0, QRect(0, 0, 10, 10), 3);
    m_printer->Outline().AddEntry(QStringLiteral("Boş"), 0, QRect(0, 0, 10, 10), 0);
    ListTree tree;
    // SetOutline makes the printer object fill the given tree with one caption per entry.
    window->Preview()->SetOutline(&tree);
    ASSERT_EQ(tree.captions.size(), 2u); // the printer object fills the preview's tree
    // Each entry's Node holds the handle AddNode returned, and OutlineViewChange maps it back to
    // that entry's page.
    window->OutlineViewChange(m_printer->Outline().Entries()[0].Node);
    EXPECT_EQ(window->Preview()->PageNumber(), 3);
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   3 / 3"));
    window->OutlineViewChange(m_printer->Outline().Entries()[1].Node); // page 0: stays
    EXPECT_EQ(window->Preview()->PageNumber(), 3);

    // A hyperlink passed to the window shows in status panel 2 with a leading space.
    window->BRPreviewHyperlink(QStringLiteral("https://ornek.com.tr/"));
    EXPECT_EQ(window->StatusPanel(2), QStringLiteral(" https://ornek.com.tr/"));
    window->Preview()->SetOutline(nullptr);
    EXPECT_EQ(m_printer->Outline().TreeNodes(), nullptr); // the tree is the preview's, not kept
}

namespace {

// A report of one title line and one detail line, to export for real.
class ListReport
{
public:
    // Builds a one-dataset report in native units with a title band holding a single label, so
    // real export filters have text to write.
    ListReport()
        : data(QStringLiteral("URUN"), {{QStringLiteral("ADI"), TBRFieldKind::String}})
    {
        // One record; the label on the title band is the text the plain text export is checked
        // for.
        data.AppendRecord({QStringLiteral("Ekmek")});
        owner.AddDataSet(&data);
        report.SetUnits(TBRUnit::Native);
        report.ShowProgress = false;
        report.SetDataSetOwner(&owner);
        report.SetDataSet(&data);
        TBRCustomBand *title = report.CreateBand(TBRBandType::rbTitle);
        title->Size().SetUnits(TBRUnit::Native);
        title->Size().SetHeight(100);
        auto label = std::make_unique<TBRLabel>();
        label->SetCaption(QStringLiteral("Urun Listesi"));
        label->Size().SetLeft(0);
        label->Size().SetTop(0);
        label->Size().SetWidth(600);
        label->Size().SetHeight(40);
        title->AddPrintable(std::move(label));
    }

    TBRMemoryDataSet data;
    TBRDataSetOwner owner;
    TBandRep report;
};

// Reads a little-endian 32-bit integer at a byte offset; at least four bytes must follow `at`.
qint32 i32At(const QByteArray &bytes, qsizetype at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing file reads the same as
    // an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(PreviewTest, SaveWritesTheChosenTypeWithItsExtension)
{
    // The spreadsheet, rich text and plain text filters are registered here and removed at the
    // end. The HTML and PDF filters are built as locals that live for the whole test.
    BRRegisterTextExportFilters();
    TBRHTMLFilter html;
    TBRPDFFilter pdf;
    ListReport list;
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Exports regenerate the ListReport's pages, so text output contains its label.
    m_printer->OnExportToFilter = [&](TBRExportFilter &filter) { list.report.ExportToFilter(filter); };

    struct Case {
        const char *name;
        QString type;      // as the dialog lists it; empty: none chosen
        QString typed;     // the name typed
        QString written;   // the file written
        QByteArray begins; // its first bytes
    };
    // The first four bytes that every stored report written here starts with, compared as given.
    const QByteArray stored("\x03\x00\x28\x00", 4);
    // A chosen type adds its upper case extension when the typed name has none. A name already
    // ending in one of that type's extensions, in any case, is kept. With no type chosen the
    // extension picks the filter, and another type's extension stays in the name with the chosen
    // one appended, giving rapor.txt.PDF.
    const Case cases[] = {
        {"stored report", QStringLiteral("BandReport Dosyası (*.BRP *.brp)"), QStringLiteral("rapor"),
         QStringLiteral("rapor.BRP"), stored},
        {"spreadsheet", QStringLiteral("Excel Çalışma Tablosu (*.XLS *.xls)"), QStringLiteral("rapor"),
         QStringLiteral("rapor.XLS"), QByteArray("\x09\x08", 2)},
        {"rtf", QStringLiteral("Word Dosyası (*.RTF *.rtf)"), QStringLiteral("rapor"), QStringLiteral("rapor.RTF"),
         QByteArray("{\\rtf")},
        {"text", QStringLiteral("Metin Dosyası (*.TXT *.txt)"), QStringLiteral("rapor"), QStringLiteral("rapor.TXT"),
         QByteArray()},
        {"html", QStringLiteral("HTML document (*.HTM *.htm *.HTML *.html)"), QStringLiteral("rapor"),
         QStringLiteral("rapor.HTM"), QByteArray()},
        {"pdf", QStringLiteral("PDF document (*.PDF *.pdf)"), QStringLiteral("rapor"), QStringLiteral("rapor.PDF"),
         QByteArray("%PDF-")},
        {"html with its long extension", QStringLiteral("HTML document (*.HTM *.htm *.HTML *.html)"),
         QStringLiteral("rapor.html"), QStringLiteral("rapor.html"), QByteArray()},
        {"the extension in another case", QStringLiteral("PDF document (*.PDF *.pdf)"), QStringLiteral("rapor.Pdf"),
         QStringLiteral("rapor.Pdf"), QByteArray("%PDF-")},
        {"no type chosen: the extension decides", QString(), QStringLiteral("rapor.html"),
         QStringLiteral("rapor.html"), QByteArray()},
        {"an extension of another type", QStringLiteral("PDF document (*.PDF *.pdf)"), QStringLiteral("rapor.txt"),
         QStringLiteral("rapor.txt.PDF"), QByteArray("%PDF-")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so entryList sees only that case's file.
        QTemporaryDir dir;
        m_dialogs.fileAnswers = {dir.filePath(c.typed)};
        // Cleared so that an empty `type` means the dialog reports no chosen filter.
        m_dialogs.fileTypeAnswers.clear();
        if (!c.type.isEmpty())
            m_dialogs.fileTypeAnswers = {c.type};
        window->SaveClick();
        EXPECT_TRUE(m_dialogs.messages.empty()) << m_dialogs.lastMessage().text.toStdString();
        const QStringList written = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_EQ(written, QStringList{c.written});
        const QByteArray content = fileContent(dir.filePath(c.written));
        EXPECT_FALSE(content.isEmpty());
        EXPECT_TRUE(content.startsWith(c.begins)) << content.left(8).toHex().toStdString();
        if (QFileInfo(c.written).suffix().startsWith(QLatin1String("htm"), Qt::CaseInsensitive)) {
            EXPECT_TRUE(content.toLower().contains("<html")) << content.left(80).toStdString();
        }
        if (c.written.endsWith(QLatin1String(".TXT"))) {
            EXPECT_TRUE(content.contains("Urun Listesi"));
        }
        if (c.begins == stored) {
            EXPECT_EQ(i32At(content, 8), 3); // the page count
        }
    }
    BRExportFilterLibrary().RemoveFilter(BRXLSFilterClass());
    BRExportFilterLibrary().RemoveFilter(BRRTFFilterClass());
    BRExportFilterLibrary().RemoveFilter(BRTextFilterClass());
}

TEST_F(PreviewTest, SaveAsksBeforeReplacingTheFileItWillWrite)
{
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("rapor.BRP"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A four-byte file standing where the stored report would be written.
    old.write("eski");
    old.close();

    struct Case {
        const char *name;
        int answer;
        QByteArray left;
    } const cases[] = {
        {"kept when the answer is no", ui::IdNo, QByteArray("eski")},
        {"replaced when the answer is yes", ui::IdYes, QByteArray("\x03\x00\x28\x00", 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.messages.clear();
        // Typing rapor with no extension makes the preview add .BRP itself, reaching an existing
        // file the dialog never saw, so the preview asks.
        m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("rapor"))};
        m_dialogs.messageAnswers = {c.answer};
        window->SaveClick();
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        // The question names the final path with native separators, and only the low four bits of
        // its flags are compared with MbYesNo.
        EXPECT_TRUE(m_dialogs.messages[0].text.contains(QDir::toNativeSeparators(target)))
            << m_dialogs.messages[0].text.toStdString();
        EXPECT_EQ(m_dialogs.messages[0].flags & 0xF, ui::MbYesNo);
        EXPECT_TRUE(fileContent(target).startsWith(c.left));
    }
    // A name that needs no extension of ours was asked about by the dialog itself.
    m_dialogs.messages.clear();
    m_dialogs.fileAnswers = {target};
    window->SaveClick();
    EXPECT_TRUE(m_dialogs.messages.empty());
}

TEST_F(PreviewTest, ExportEndsWithItsProgressCleared)
{
    const TBRExportFilterClass other = BRExportFilterClassOf<OtherFilter>(QStringLiteral("TOtherFilter"));
    BRExportFilterLibrary().AddFilter(other);
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // A spreadsheet reports its rows and stops short of 100 percent.
    m_printer->OnExportToFilter = [this](TBRExportFilter &) {
        for (int percent : {0, 50, 95})
            m_printer->SetProgress(percent);
    };
    QTemporaryDir dir;
    // The .bsk name picks OtherFilter, and the callback leaves progress at 95.
    m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("tablo.bsk"))};
    window->SaveClick();
    deliver();
    // After the export, the progress panel and the busy cursor are cleared even though 100 was
    // never reached.
    EXPECT_EQ(window->StatusPanel(0), QString());
    EXPECT_NE(window->Preview()->cursor().shape(), Qt::BusyCursor);
    // The next run's progress shows from its start.
    m_printer->SetProgress(10);
    deliver();
    // 10 is shown, so the value the five-point rule counts from has started over after the export.
    EXPECT_EQ(window->StatusPanel(0), QStringLiteral(" 10% "));
    BRExportFilterLibrary().RemoveFilter(other);
}

TEST_F(PreviewTest, PrintSetupAndPrintAreOfferedWhenTheRunFinishedFirst)
{
    // The run ends before the window is built, and both actions must still be enabled.
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(window->Action(QStringLiteral("PrintSetup"))->isEnabled());
    EXPECT_TRUE(window->Action(QStringLiteral("Print"))->isEnabled());
}

TEST_F(PreviewTest, PrintWithoutAPrinterSaysWhy)
{
    FakeReport report;
    m_printer = TBRPrinter::Create(&report);
    // The fixture's print system lists no printers, so printing stops with a message before it
    // reaches the report.
    ASSERT_FALSE(m_printer->PrintersInstalled());
    std::unique_ptr<TBRStandardPreview> window(finishedWindow(&report));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->PrintClick();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text, QStringLiteral("Lütfen Dikkat! Yazıcı bulunamadı. Rapor yazdırılamaz."));
    EXPECT_EQ(report.prints, 0);
}

// A print server that is not there is named in the message, with what went wrong.
TEST_F(PreviewTest, PrintWithoutAPrintServerNamesIt)
{
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("cups.sock"));
    // The socket path names a file that was never created, so no server answers there; the
    // message's second line names that path.
    pp::setPrintSystem(std::make_shared<pp::QtPrintSystem>(pp::CupsServer(socket, 500)));
    FakeReport report;
    m_printer = TBRPrinter::Create(&report);
    ASSERT_FALSE(m_printer->PrintersInstalled());
    std::unique_ptr<TBRStandardPreview> window(finishedWindow(&report));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->PrintClick();
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    const QStringList lines = m_dialogs.messages[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Lütfen Dikkat! Yazıcı bulunamadı. Rapor yazdırılamaz."));
    EXPECT_EQ(lines[1],
              QStringLiteral("Yazıcı sunucusu (%1) yanıt vermiyor: bağlantı kurulamadı. Yazıcısız devam ediliyor.").arg(socket));
    EXPECT_EQ(report.prints, 0);
}

// Clicks the tool button of the preview's action `name`, as a user does.
void clickTool(TBRStandardPreview &window, const char *name)
{
    // Clicks through the toolbar button rather than calling the slot, so the click takes the same
    // path a user's does. A failed ASSERT returns only from this void helper, and the calling test
    // carries on.
    QAction *action = window.findChild<QAction *>(QLatin1String(name));
    ASSERT_NE(action, nullptr) << name;
    QToolBar *bar = window.findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    ASSERT_NE(bar, nullptr);
    QWidget *button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// A loaded stored report is the one on show whatever later happens to its file: damaged or
// replaced in place on disk, the preview shows, and Kaydet saves, the pages that were
// loaded, and the saved copy loads again.
TEST_F(PreviewTest, ALoadedReportDoesNotChangeWithItsFileOnDisk)
{
    struct Case {
        const char *name;
        std::function<void(const QString &file, const QString &other)> change;
    } const cases[] = {
        {"a page overwritten",
         [](const QString &file, const QString &) {
             // Overwrites 32 bytes inside the saved file, at 12 past an offset read from byte 132
             // of that file.
             const QByteArray bytes = fileContent(file);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(i32At(bytes, 128 + 4) + 12));
             f.write(QByteArray(32, '\x66'));
         }},
        {"another report copied over it in place",
         [](const QString &file, const QString &other) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, new bytes
             f.write(fileContent(other));
         }},
        {"removed", [](const QString &file, const QString &) { ASSERT_TRUE(QFile::remove(file)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("rapor.BRP"));
        const QString other = dir.filePath(QStringLiteral("baska.BRP"));
        auto first = TBRPrinter::Create(nullptr);
        runPages(*first, {QString(), QStringLiteral("Ekmek ve Simit"), QString()});
        first->Save(saved);
        const QByteArray original = fileContent(saved);
        auto second = TBRPrinter::Create(nullptr);
        runPages(*second, {QStringLiteral("Başka rapor")});
        second->Save(other);

        auto loaded = TBRPrinter::Create(nullptr);
        std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(loaded));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->ShowPreview();
        m_dialogs.fileAnswers = {saved};
        // The load goes through the toolbar into a printer object that has no run of its own.
        clickTool(*window, "LoadReport");
        ASSERT_EQ(loaded->PageCount(), 3);

        // Each change comes after the load and before page 2 is drawn, so page 2 must come from
        // what was loaded, whatever the file now holds.
        c.change(saved, other);

        clickTool(*window, "nextPage");
        ASSERT_NE(window->Preview()->Image()->Page(), nullptr);
        EXPECT_TRUE(window->Preview()->Image()->PageError().isEmpty());
        EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   2 / 3"));

        const QString copy = dir.filePath(QStringLiteral("kopya.BRP"));
        m_dialogs.fileAnswers = {copy};
        clickTool(*window, "SaveReport");
        EXPECT_TRUE(m_dialogs.messages.empty()) << m_dialogs.messages.front().text.toStdString();
        // The saved copy must match the original file byte for byte, even when that file is now
        // gone or different.
        EXPECT_EQ(fileContent(copy), original);
        auto again = TBRPrinter::Create(nullptr);
        again->Load(copy);
        EXPECT_EQ(again->PageCount(), 3);
        // Cleared so that each case counts only its own messages.
        m_dialogs.messages.clear();
    }
}

// Yükle on a file that cannot be loaded says why, in Turkish throughout, and keeps the
// pages on show.
TEST_F(PreviewTest, LoadSaysWhyAFileCannotBeLoaded)
{
    QTemporaryDir dir;
    std::unique_ptr<TBRStandardPreview> window(finishedWindow());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowPreview();
    const QString whole = dir.filePath(QStringLiteral("tam.BRP"));
    m_printer->Save(whole);
    const QByteArray bytes = fileContent(whole);
    // Writes the given bytes to a new file in the temporary directory and returns its path.
    const auto written = [&dir](const char *name, const QByteArray &content) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return file;
    };
    const QString prefix = QStringLiteral("Lütfen Dikkat! Rapor yüklenemedi.\n");
    struct Case {
        QString file;
        QString message; // the whole message, or its start when it ends in "…"
    };
    std::vector<Case> cases;
    // A short text file, too short to hold a header.
    const QString notes = written("notlar.BRP", "Ekmek 12 adet\n");
    cases.push_back({notes, QStringLiteral("\"%1\": Bu bir rapor dosyası değil: dosya, başlığından kısa.").arg(notes)});
    // Half of a whole file. Only the start of this message is fixed, so it is checked as a prefix.
    const QString cut = written("yarim.BRP", bytes.left(bytes.size() / 2));
    cases.push_back({cut, QStringLiteral("\"%1\": Rapor dosyası bozuk: …").arg(cut)});
    QByteArray wrongPage = bytes;
    qToLittleEndian<qint32>(7, wrongPage.data() + 128); // the first page numbered 7
    const QString renumbered = written("sira.BRP", wrongPage);
    cases.push_back({renumbered, QStringLiteral("\"%1\": Rapor dosyası bozuk: 1. sayfa 7 numarasını taşıyor.").arg(renumbered)});
    if (::geteuid() != 0) { // the superuser reads every file
        const QString locked = written("kilitli.BRP", bytes);
        // With only owner write permission the file cannot be read, so opening it fails.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        cases.push_back({locked, QStringLiteral("\"%1\" dosyası açılamadı: Erişim izni yok.").arg(locked)});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_dialogs.messages.clear();
        m_dialogs.fileAnswers = {c.file};
        clickTool(*window, "LoadReport");
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        const QString text = m_dialogs.messages[0].text;
        // A message ending in the ellipsis is compared as a prefix, with the ellipsis removed.
        if (c.message.endsWith(u'…'))
            EXPECT_TRUE(text.startsWith(prefix + c.message.chopped(1))) << text.toStdString();
        else
            EXPECT_EQ(text, prefix + c.message);
        // Every failure leaves the printer object's own three pages in place and the view on page
        // 1.
        EXPECT_FALSE(m_printer->PagesFromFile());
        EXPECT_EQ(m_printer->PageCount(), 3);
        EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   1 / 3"));
    }
}

// While the report is still being generated, Yükle and every kind of Kaydet are refused with
// a message: the run goes on to its end, nothing is written, and the pages on show are never
// a cut report passed for a whole one.
TEST_F(PreviewTest, LoadAndSaveDuringTheRunAreRefusedAndTheRunGoesOn)
{
    // All five real export filters are registered, so each save extension below reaches a real
    // type; they are removed at the end.
    const std::vector<TBRExportFilterClass> filters {BRXLSFilterClass(), BRRTFFilterClass(), BRTextFilterClass(),
                                                     BRHTMLFilterClass(), TBRPDFFilter::FilterClass()};
    for (const TBRExportFilterClass &filter : filters)
        BRExportFilterLibrary().AddFilter(filter);
    QTemporaryDir dir;
    const QString stored = dir.filePath(QStringLiteral("baska.BRP"));
    {
        auto other = TBRPrinter::Create(nullptr);
        runPages(*other, {QStringLiteral("Başka rapor")});
        other->Save(stored);
    }
    int exports = 0;
    m_printer->OnExportToFilter = [&exports](TBRExportFilter &) { ++exports; };
    // The run is left open after two pages when the window is built.
    m_printer->BeginDoc();
    m_printer->NewPage();
    drawPage(*m_printer, 1);
    m_printer->NewPage();
    drawPage(*m_printer, 2);
    std::unique_ptr<TBRStandardPreview> window(new TBRStandardPreview(m_printer));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowPreview();
    deliver();

    m_dialogs.fileAnswers = {stored};
    clickTool(*window, "LoadReport");
    ASSERT_EQ(m_dialogs.messages.size(), 1u);
    EXPECT_EQ(m_dialogs.messages[0].text,
              QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken başka bir rapor yüklenemez."));
    EXPECT_EQ(m_dialogs.fileAnswers.size(), 1u); // no file was asked for
    m_dialogs.fileAnswers.clear();

    // One attempt per type: the stored report and each export extension get the same refusal.
    for (const char *name : {"erken.BRP", "erken.xls", "erken.rtf", "erken.txt", "erken.htm", "erken.pdf"}) {
        SCOPED_TRACE(name);
        m_dialogs.messages.clear();
        m_dialogs.fileAnswers = {dir.filePath(QLatin1String(name))};
        clickTool(*window, "SaveReport");
        ASSERT_EQ(m_dialogs.messages.size(), 1u);
        EXPECT_EQ(m_dialogs.messages[0].text, QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken kaydedilemez."));
    }
    EXPECT_EQ(exports, 0);
    // Hidden is included, so even a hidden temporary file left by a refused save would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("baska.BRP")});

    // The run was not touched: it goes on and ends whole.
    EXPECT_FALSE(m_printer->Cancelled());
    // The run carries on with page 3, and a save after EndDoc writes a file that loads back with
    // all three pages.
    m_printer->NewPage();
    drawPage(*m_printer, 3);
    m_printer->EndDoc();
    deliver();
    EXPECT_EQ(m_printer->PageCount(), 3);
    EXPECT_EQ(window->StatusPanel(1), QStringLiteral(" Sayfa   1 / 3"));
    m_dialogs.messages.clear();
    m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("tam.BRP"))};
    clickTool(*window, "SaveReport");
    EXPECT_TRUE(m_dialogs.messages.empty());
    auto saved = TBRPrinter::Create(nullptr);
    saved->Load(dir.filePath(QStringLiteral("tam.BRP")));
    EXPECT_EQ(saved->PageCount(), 3);

    for (const TBRExportFilterClass &filter : filters)
        BRExportFilterLibrary().RemoveFilter(filter);
}

TEST_F(PreviewTest, PagesDrawOnlyOnTheirSheet)
{
    // A 200 x 100 pixel page.
    gdi::Metafile page = gdi::Metafile::withPixelSize(200, 100);
    {
        gdi::MetafileCanvas canvas(page);
        canvas.setBrush(gdi::Brush{gdi::BrushStyle::Solid, gdi::kBlack});
        // A block that runs far past the page's right and bottom edges.
        canvas.fillRect(gdi::Rect{150, 50, 600, 400});
        canvas.close();
    }
    QImage image(400, 300, QImage::Format_RGB32);
    const QColor outside(Qt::blue);
    image.fill(outside);
    {
        QPainter painter(&image);
        // The sheet has the page's own size, so (180,80) in the image is page point (170,70),
        // inside the block that starts at (150,50).
        DrawPreviewPage(painter, &page, QRect(10, 10, 200, 100), false);
    }
    int drawnOutside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any pixel outside x 10 to 209 and y 10 to 109 that is no longer blue counts as drawn
            // outside the sheet.
            const bool onSheet = x >= 10 && x < 210 && y >= 10 && y < 110;
            drawnOutside += !onSheet && image.pixelColor(x, y) != outside;
        }
    }
    EXPECT_EQ(drawnOutside, 0);
    EXPECT_EQ(image.pixelColor(180, 80), QColor(Qt::black)); // the block is drawn on the sheet
}

// After Yükle, Ayar's paper and orientation cannot change how the stored pages print: a
// choice of other ones is answered with a note that the pages print as they were stored,
// and nothing is laid out again; the other choices reach the printer object.
TEST_F(PreviewTest, AyarSaysLoadedPagesPrintAsStored)
{
    struct Case {
        const char *name;
        bool layoutChanged;
        bool told;
    };
    // After a load, a changed layout brings a note instead of a question and an unchanged one
    // brings nothing. In both cases the copies still reach the printer object and PreviewAgain is
    // never called.
    const Case cases[] = {{"another paper or orientation", true, true}, {"the same layout", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReport report;
        m_printer = TBRPrinter::Create(&report);
        std::unique_ptr<TBRStandardPreview> window(finishedWindow(&report));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->ShowPreview();
        QTemporaryDir dir;
        m_printer->Save(dir.filePath(QStringLiteral("rapor.BRP")));
        m_dialogs.messages.clear();
        m_dialogs.fileAnswers = {dir.filePath(QStringLiteral("rapor.BRP"))};
        clickTool(*window, "LoadReport");
        ASSERT_TRUE(m_printer->PagesFromFile());

        TBRPrintSetupResult chosen;
        chosen.Settings.Copies = 3;
        chosen.Orientation = 1;
        chosen.PaperSize = TBRPaperSize::A5;
        chosen.LayoutChanged = c.layoutChanged;
        report.setup = chosen;
        clickTool(*window, "PrintSetup");
        EXPECT_EQ(m_printer->PrinterSettings().Copies(), 3);
        EXPECT_TRUE(report.laidOut.empty());
        if (c.told) {
            ASSERT_EQ(m_dialogs.messages.size(), 1u);
            EXPECT_EQ(m_dialogs.messages[0].text,
                      QStringLiteral("Lütfen Dikkat! Yüklenen raporun sayfaları kaydedildikleri kağıda ve yöne göre "
                                     "yazdırılır; seçilen kağıt ve yön kullanılmaz."));
        } else {
            EXPECT_TRUE(m_dialogs.messages.empty());
        }
    }
}
