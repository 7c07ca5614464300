#pragma once
// The report preview: TBRPreview, a scroll box that shows one stored page of a printer
// object at a zoom in percent and follows the run through messages 1024 and 1025;
// TBRStandardPreview, the window around it (paging, zoom, search, print, save, load,
// export); TBRStandardPreviewInterface, which the engine uses to open that window once
// BRRegisterStandardPreview() has registered it. The preview shares the printer object it
// shows. Page sizes are in 0.1 mm; screen sizes in pixels.
#include "platform/gdi/Metafile.h"
#include "report/BRPrinterSettings.h"
#include "report/BRPrnMessages.h"
#include "report/BRPrnPreview.h"

#include <QCache>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QPainter;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class TBRPreview;
class TBRPrinter;
class TBRPrinterOwner;
class TSearchDlg;

enum TBRHyperlinkEventType { heCursorMoveOver, heCursorMoveAway, heGoto, heGotoNewWindow };

// sender: the printer object whose page holds the link.
using TBRPreviewHyperlinkEvent =
    std::function<void(TBRPrinter *sender, TBRHyperlinkEventType eventType, const QString &link, bool &handled)>;
using TBRPageAvailableEvent = std::function<void(TBRPreview *sender, int pageNum)>;
using TBRProgressUpdateEvent = std::function<void(TBRPreview *sender, int progress)>;

// Paints page (may be null) stretched into rect (L, T, R, B: R and B exclusive) on a white
// sheet with a one-pixel black border and a two-pixel shadow at the right and bottom.
// Without a page only a frame is drawn, and only when drawFrame is set.
void DrawPreviewPage(QPainter &painter, const platform::gdi::Metafile *page, const QRect &rect, bool drawFrame);

// A link area of a page: the rectangle in page pixels at 100 percent, borders included.
struct TBRLinkArea {
    QRect Rect;
    QString Link;
};

// The widget that paints the current page of the preview at its size.
class TBRPreviewImage : public QWidget
{
public:
    explicit TBRPreviewImage(QWidget *parent = nullptr);

    TBRPrinter *BRPrinter() const { return m_printer.get(); }
    void SetBRPrinter(std::shared_ptr<TBRPrinter> printer) { m_printer = std::move(printer); }
    // Fetches page value from the printer (none when it is not stored) and repaints. A page
    // that cannot be read shows as a blank sheet with PageError's text.
    int PageNumber() const { return m_pageNumber; }
    void SetPageNumber(int value);
    const platform::gdi::Metafile *Page() const { return m_page ? &*m_page : nullptr; }
    QString PageError() const { return m_pageError; }
    // Percent used for the link hit test and for the size the preview gives the image.
    int Zoom() const { return m_zoom; }
    void SetZoom(int value) { m_zoom = value; }

    void SetLinkAreas(std::vector<TBRLinkArea> areas) { m_linkAreas = std::move(areas); }
    // The link under a point of the image (pixels at the current zoom); empty when none.
    QString LinkAt(const QPoint &pos);
    bool OverLink() const { return m_overLink; }
    QString CurrentLink() const { return m_currentLink; }

    TBRPreviewHyperlinkEvent OnHyperlink;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setOverLink(bool value);

    std::shared_ptr<TBRPrinter> m_printer;
    int m_pageNumber = 1;
    std::optional<platform::gdi::Metafile> m_page;
    QString m_pageError;
    int m_zoom = 100;
    std::vector<TBRLinkArea> m_linkAreas;
    bool m_overLink = false;
    QString m_currentLink;
};

// The preview control. Zoom is a percent from 2 to 2000; at 100 percent a page is as many
// pixels as the printer object's XSize/YSize give for its size in 0.1 mm (a 215.9 x 279.4
// pixel sheet without a printer object).
class TBRPreview : public QScrollArea, public TBRMessageReceiver
{
public:
    explicit TBRPreview(QWidget *parent = nullptr);
    ~TBRPreview() override;

    const std::shared_ptr<TBRPrinter> &BRPrinter() const { return m_printer; }
    // Detaches the old printer object (ending its preview) and shows page 1 of the new one.
    void SetBRPrinter(std::shared_ptr<TBRPrinter> printer);
    int PageNumber() const { return m_pageNumber; }
    // Ignored unless 1 <= value <= the printer's page count.
    void SetPageNumber(int value);
    int Zoom() const { return m_zoom; }
    // Ignored outside 2..2000; otherwise the zoom state becomes brZoomOther.
    void SetZoom(int value);
    TBRZoomState ZoomState() const { return m_zoomState; }
    void ZoomToFit();
    void ZoomToWidth();
    // Sizes the image for the zoom it held until now, then hands it the preview's zoom.
    void ResizeImage();

    TBRPreviewImage *Image() const { return m_image; }
    TBROutlineTree *Outline() const { return m_outline; }
    void SetOutline(TBROutlineTree *outline);
    TBRPreviewHyperlinkEvent &OnHyperlink() { return m_image->OnHyperlink; }

    TBRPageAvailableEvent OnPageAvailable;
    TBRProgressUpdateEvent OnProgressUpdate;

    void HandleBRMessage(const TBRMessage &message) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void resizeHandler();
    void pageAvailableRefresh();
    void placeImage(int left, int top);
    // The page at 100 percent in pixels (floating without a printer object).
    double pageWidthPixels() const;
    double pageHeightPixels() const;

    std::shared_ptr<TBRPrinter> m_printer;
    QWidget *m_sheet;          // the scrolled widget, holding the image at its place
    TBRPreviewImage *m_image;
    TBROutlineTree *m_outline = nullptr;
    int m_pageNumber = 1;
    int m_zoom = 100;
    TBRZoomState m_zoomState = brZoomOther;
};

// What the preview window asks of the report that made a printer object.
struct TBRPreviewOptions {
    bool StayOnTop = true;             // the report's PrevFormStyle
    int Width = kBRPreviewDefaultWidth; // PreviewWidth, PreviewHeight (pixels)
    int Height = kBRPreviewDefaultHeight;
    Qt::WindowState InitialState = Qt::WindowNoState;
    bool ShowThumbs = true;
    bool ShowSearch = true;
    TBRZoomState InitialZoom = brZoomToFit;
    QString ReportTitle;
    int Orientation = 0;               // of the report's page: 0 portrait, 1 landscape
    int Zoom = 100;
};

// The print-setup choices of a report (the report's second settings record) and the
// page layout chosen, which the pages on show must be laid out on again before printing.
struct TBRPrintSetupResult {
    TBRPrinterSettings Settings;
    int Orientation = 0; // 0 portrait, 1 landscape
    TBRPaperSize PaperSize = TBRPaperSize::A4;
    QSize CustomPaper;   // 0.1 mm, portrait: the size of a Custom paper
    bool LayoutChanged = false; // the orientation or paper differs from the report's page
};

class TBRPreviewReport
{
public:
    virtual ~TBRPreviewReport();
    virtual TBRPreviewOptions PreviewOptions() const = 0;
    // Generates the report again, straight to the printer.
    virtual void Print() = 0;
    // Shows the print dialog; the choices, or nothing when the user cancelled.
    virtual std::optional<TBRPrintSetupResult> PrinterSetup() = 0;
    // Lays the report out on this orientation and paper (a Custom one of customPaper, 0.1 mm)
    // and builds its preview again: the new printer object (its run started), or null when
    // the report cannot run now.
    virtual std::shared_ptr<TBRPrinter> PreviewAgain(int orientation, TBRPaperSize paper, QSize customPaper) = 0;
    virtual TBRPrinterSettings &PrinterSettings() = 0;
};

// Finds the preview side of a printer object's owner (null when the owner is no report).
using TBRPreviewReportLookup = std::function<TBRPreviewReport *(TBRPrinterOwner *owner)>;

// The preview window. It frees itself when closed; closing tells the printer object (and
// through it the report) that its preview is gone.
class TBRStandardPreview : public QMainWindow
{
public:
    TBRStandardPreview(std::shared_ptr<TBRPrinter> printer, TBRPreviewReport *report = nullptr,
                       QWidget *parent = nullptr);
    ~TBRStandardPreview() override;

    // Shows the window without waiting and updates the status text.
    void ShowPreview();

    // The commands of the tool bar and keys.
    void ZoomToFitClick();
    void ZoomToWidthClick();
    void ZoomTo100Click();
    void FirstPageClick();
    void PrevPageClick();
    void NextPageClick();
    void LastPageClick();
    void GotoPageButtonClick();
    void FindButtonClick();
    void PrintSetupClick();
    void PrintClick();
    void SaveClick();
    void LoadClick();
    void ExitClick();
    // Returns true when the key was one of the window's.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void SearchResultBoxClick();
    void ThumbGridSelectCell(int row);
    void BRPreviewHyperlink(const QString &link);
    // Shows the page of an outline entry (for a window that shows the outline tree).
    void OutlineViewChange(TBROutlineNode node);

    TBRPreview *Preview() const { return m_preview; }
    TBRPrinter *Printer() const { return m_printer.get(); }
    QString StatusPanel(int index) const;
    QAction *Action(const QString &name) const;
    QTabWidget *Tabs() const { return m_tabs; }
    QTableWidget *ThumbGrid() const { return m_thumbGrid; }
    QListWidget *SearchResultBox() const { return m_searchResultBox; }
    QLabel *SearchTextLabel() const { return m_searchTextLabel; }
    QToolButton *ExitButton() const { return m_exitButton; }
    QString ReportTitle() const { return m_reportTitle; }

    // Runs the search dialog; tests put an answering function here (default: modal).
    std::function<void(TSearchDlg &)> SearchRunner;

    // Draws thumbnail row (page row + 1) into cell.
    void ThumbGridDrawCell(QPainter &painter, int row, const QRect &cell);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBar();
    void buildSidePanel();
    void buildStatusBar();
    void applyCaptions();
    void statusText();
    void showPage(int page);
    void thumbnailSizing();
    // Page's thumbnail as DrawPreviewPage draws it into a rect of size (device pixel ratio
    // ratio), from the kept ones or drawn now; null when the page is not stored yet.
    QImage thumbnail(int page, const QSize &size, qreal ratio);
    void pageAvailable();
    void progressUpdate(int progress);
    void exportTo(int entry, const QString &fileName);
    // Saves the pages as a stored-report file, off the GUI thread; false when Kapat stopped it
    // (nothing was written then).
    bool saveStored(const QString &fileName);
    // Tells that a save or export was stopped before its end and wrote nothing.
    void showStopped(const QString &fileName);
    // Refuses a command while a job started here runs (text: why); true when refused.
    bool refusedWhileBusy(const QString &text);
    // A job started here has ended: a close asked for meanwhile happens now.
    void jobEnded();
    // Shows the run of another printer object of the same report, from its first page.
    void showRun(std::shared_ptr<TBRPrinter> printer);
    void showError(const QString &text);
    QAction *addTool(const QString &name, const QString &hint, void (TBRStandardPreview::*slot)());

    std::shared_ptr<TBRPrinter> m_printer;
    TBRPreviewReport *m_report;
    TBRPreview *m_preview;
    QToolBar *m_toolBar = nullptr;
    QToolButton *m_exitButton = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_tabThumbs = nullptr;
    QWidget *m_tabSearchResult = nullptr;
    QTableWidget *m_thumbGrid = nullptr;
    QListWidget *m_searchResultBox = nullptr;
    QLabel *m_searchTextLabel = nullptr;
    QLabel *m_groupBoxLabel = nullptr;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    QProgressBar *m_progressBar = nullptr;
    QString m_reportTitle;
    int m_orientation = 0;
    int m_lastProgress = 0;
    bool m_showThumbs = true;
    bool m_showSearch = true;
    TBRZoomState m_initialZoom = brZoomToFit;
    int m_initialPercent = 100;
    bool m_selecting = false;
    bool m_closed = false;
    // An export, a print or a save started from this window is under way: it lets events
    // through (its progress window's Cancel, Kapat), and the commands that would start
    // another are refused. Kapat stops it, and the window closes once it has ended.
    bool m_busy = false;
    bool m_closeAfterJob = false;
    int m_textHeight = 0;
    int m_thumbWidth = 0;
    int m_thumbHeight = 0;
    int m_thumbMargin = 0;
    // Thumbnails as drawn, by page: a page is replayed once, not at every repaint of the
    // list (which a run repaints at every new page). Cost in KB.
    QCache<int, QImage> m_thumbs{64 * 1024};
    QElapsedTimer m_pagesShown; // since the pages made so far were last shown
    QTimer m_followTimer;       // shows the pages that came since
};

// The engine's preview class that opens TBRStandardPreview.
class TBRStandardPreviewInterface : public TBRPreviewInterface
{
public:
    explicit TBRStandardPreviewInterface(TBRPreviewReportLookup lookup = {});
    QObject *Show(const std::shared_ptr<TBRPrinter> &printer) override;
    void ShowModal(const std::shared_ptr<TBRPrinter> &printer) override;

private:
    TBRStandardPreview *create(const std::shared_ptr<TBRPrinter> &printer);
    TBRPreviewReportLookup m_lookup;
};

// Opens links of previewed pages through the desktop after a yes/no question: only http,
// https and mailto addresses (see BRIsOpenableLink).
class TBRShellLinkOpener : public TBRLinkOpener
{
public:
    bool ConfirmOpen(const QUrl &url, QObject *parent) override;
    void Open(const QUrl &url, QObject *parent) override;
};

// Makes TBRStandardPreview the engine's preview window and TBRShellLinkOpener its link
// opener. lookup finds the report of a printer object for the window's report options,
// printing and print setup; without one every printer object is shown as ownerless.
void BRRegisterStandardPreview(TBRPreviewReportLookup lookup = {});
