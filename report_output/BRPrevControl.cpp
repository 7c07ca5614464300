// The preview control: the page image and the scroll box around it.
#include "report_output/BRPrev.h"

#include "platform/gdi/MetafilePlayer.h"
#include "report/BRError.h"
#include "report/BRPrntr.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Nearest integer, halves to even.
int nearest(double value) { return int(std::nearbyint(value)); }

// The sheet used when no printer object is attached, in pixels at 100 percent.
constexpr double kNoPrinterWidth = 215.9;
constexpr double kNoPrinterHeight = 279.4;

constexpr int kMinZoom = 2;
constexpr int kMaxZoom = 2000;

} // namespace

void DrawPreviewPage(QPainter &painter, const platform::gdi::Metafile *page, const QRect &rect, bool drawFrame)
{
    // rect holds L, T, R, B with R and B outside the area, as the page's pixels count them.
    const int l = rect.left();
    const int t = rect.top();
    const int r = l + rect.width();
    const int b = t + rect.height();
    const int w = r - l;
    const int h = b - t;
    // Empty or inverted areas are skipped, so a rect under four pixels across draws no sheet
    // rather than a negative rectangle.
    const auto fill = [&painter](int x1, int y1, int x2, int y2, const QColor &color) {
        if (x2 > x1 && y2 > y1)
            painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), color);
    };
    // The outer save and restore keep the pen and brush changes below from reaching the caller's
    // painter.
    painter.save();
    if (drawFrame || page)
        fill(l + 1, t + 1, l + w - 3, t + h - 3, Qt::white);
    if (page && !page->isEmpty()) {
        // What a page draws past its edge stays on the sheet.
        painter.save();
        // The clip leaves the two shadow pixels at the right and bottom untouched by the page.
        painter.setClipRect(QRect(l, t, w - 2, h - 2), Qt::IntersectClip);
        // The page is stretched over the whole rect, shadow strip included, and the clip above
        // cuts that strip off.
        platform::gdi::playMetafile(painter, *page, QRectF(l, t, w, h));
        painter.restore();
    }
    if (page || drawFrame) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        const QPoint corners[] = {{l, t}, {l, t + h - 3}, {l + w - 3, t + h - 3}, {l + w - 3, t}, {l, t}};
        painter.drawPolyline(corners, 5);
        fill(l + w - 2, t + 2, r, b, Qt::black);
        fill(l + 2, t + h - 2, r, b, Qt::black);
    }
    painter.restore();
}

TBRPreviewImage::TBRPreviewImage(QWidget *parent)
    : QWidget(parent)
{
    resize(100, 50);
    setMouseTracking(true);
}

// The old page and error are dropped first, so a failed read or a missing printer object never
// shows the previous page.
void TBRPreviewImage::SetPageNumber(int value)
{
    m_pageNumber = value;
    m_page.reset();
    m_pageError.clear();
    if (m_printer) {
        try {
            m_page = m_printer->GetPage(value);
        } catch (const EBRError &e) {
            // A page that no longer reads back (its file changed on disk) shows as a blank
            // sheet that says why.
            m_pageError = QString::fromUtf8(e.what());
        }
    }
    update();
}

void TBRPreviewImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without an error the frame flag is off, so a page not stored yet paints nothing and the
    // background shows.
    DrawPreviewPage(painter, Page(), rect(), !m_pageError.isEmpty());
    if (!m_pageError.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("Lütfen Dikkat! Bu sayfa okunamadı.\n") + m_pageError);
    }
}

QString TBRPreviewImage::LinkAt(const QPoint &pos)
{
    // A zoom of zero or less would divide by zero below, so no link is found.
    if (m_zoom <= 0)
        return {};
    // The point is brought back to 100 percent pixels. Example: at zoom 200 the point (50, 30)
    // tests as (25, 15); at zoom 150 an x of 1 tests as 1.
    const int px = nearest(double(pos.x()) / m_zoom * 100);
    const int py = nearest(double(pos.y()) / m_zoom * 100);
    for (const TBRLinkArea &area : m_linkAreas) {
        const QRect &r = area.Rect;
        // Areas are tested in order, so where areas overlap the earlier one wins. A miss leaves
        // m_currentLink as it was.
        if (r.left() <= px && px <= r.right() && r.top() <= py && py <= r.bottom()) {
            m_currentLink = area.Link;
            return area.Link;
        }
    }
    return {};
}

void TBRPreviewImage::setOverLink(bool value)
{
    // Events fire only on a change: moving inside one area raises a single MoveOver, and moving
    // straight onto another area raises none.
    if (value == m_overLink)
        return;
    m_overLink = value;
    if (!OnHyperlink)
        return;
    bool handled = false;
    if (value)
        OnHyperlink(m_printer.get(), heCursorMoveOver, m_currentLink, handled);
    else
        OnHyperlink(m_printer.get(), heCursorMoveAway, QString(), handled);
}

void TBRPreviewImage::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (!LinkAt(event->position().toPoint()).isEmpty()) {
        setCursor(Qt::PointingHandCursor);
        setOverLink(true);
    } else {
        unsetCursor();
        setOverLink(false);
    }
}

void TBRPreviewImage::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // A click acts only when the last move ended over a link. Without an OnHyperlink handler not
    // even the default opening below runs.
    if (!m_overLink || !OnHyperlink)
        return;
    bool handled = false;
    OnHyperlink(m_printer.get(), heGoto, m_currentLink, handled);
    if (!handled)
        HandleHyperlink(m_printer.get(), m_currentLink);
}

// The image is a child of the sheet, and the sheet is what scrolls; placeImage sizes the sheet to
// hold the image at its offset.
TBRPreview::TBRPreview(QWidget *parent)
    : QScrollArea(parent)
    , m_sheet(new QWidget)
    , m_image(new TBRPreviewImage(m_sheet))
{
    // The outer size is what the zoom arithmetic measures, so no frame takes from it.
    setFrameShape(QFrame::NoFrame);
    // Not resizable, so the sheet keeps the size placeImage gives it and the scroll ranges follow
    // the image.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::StrongFocus);
    m_sheet->resize(m_image->size());
    setWidget(m_sheet);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    resize(250, 250);
}

TBRPreview::~TBRPreview()
{
    // Message delivery stops before the printer object is released, so no message reaches a
    // preview being torn down.
    DetachMessages();
    if (m_printer)
        SetBRPrinter(nullptr);
}

void TBRPreview::SetBRPrinter(std::shared_ptr<TBRPrinter> printer)
{
    // Only a printer object still reporting to this preview is told its preview ended, so one
    // handed on to another receiver is left alone.
    if (m_printer && m_printer->ProgressReceiver() == this) {
        m_printer->SetShowingPreview(false);
        m_printer->SetProgressReceiver(nullptr);
    }
    // The outline tree belongs to this preview; a printer object that lives on must not keep it.
    if (m_printer && m_outline && m_printer->OutlineView() == m_outline) {
        m_printer->SetOutlineView(nullptr);
        m_printer->Outline().SetTreeNodes(nullptr);
    }
    m_printer = std::move(printer);
    m_image->SetBRPrinter(m_printer);
    if (m_printer) {
        m_printer->SetProgressReceiver(this);
        m_printer->SetShowingPreview(true);
    }
    // Any new printer object, or none, starts on page 1.
    m_pageNumber = 1;
    m_image->SetPageNumber(1);
    update();
    if (m_printer)
        m_printer->SetOutlineView(m_outline);
}

void TBRPreview::SetPageNumber(int value)
{
    // The same number is skipped only when its page is loaded, so asking again retries a page not
    // stored until now.
    if (value == m_pageNumber && m_image->Page())
        return;
    if (value > 0 && m_printer && value <= m_printer->PageCount()) {
        m_image->SetPageNumber(value);
        m_pageNumber = value;
        // A page change shows the new page from its top left corner.
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
}

void TBRPreview::SetZoom(int value)
{
    if (value < kMinZoom || value > kMaxZoom)
        return;
    // SetZoom's own ResizeImage still sizes the image for its previous zoom, so a caller wanting
    // the new size calls ResizeImage again, as the zoom modes do.
    m_zoomState = brZoomOther;
    m_zoom = value;
    ResizeImage();
}

double TBRPreview::pageWidthPixels() const
{
    return m_printer ? double(m_printer->XSize(m_printer->PageWidth())) : kNoPrinterWidth;
}

double TBRPreview::pageHeightPixels() const
{
    return m_printer ? double(m_printer->YSize(m_printer->PageHeight())) : kNoPrinterHeight;
}

void TBRPreview::placeImage(int left, int top)
{
    m_image->move(left, top);
    m_sheet->resize(left + m_image->width(), top + m_image->height());
}

void TBRPreview::ResizeImage()
{
    // The size follows the zoom the image held so far; the new zoom reaches it next time.
    const int imageZoom = m_image->Zoom();
    int w;
    int h;
    if (m_printer) {
        // The page size in 0.1 mm is scaled by the zoom before XSize and YSize turn it into
        // pixels.
        w = m_printer->XSize(m_printer->PageWidth() / 100.0L * imageZoom) + 4;
        h = m_printer->YSize(m_printer->PageHeight() / 100.0L * imageZoom) + 4;
    } else {
        // Example: at zoom 100 with no printer object, w = 216 + 4 = 220 and h = 279 + 4 = 283.
        w = nearest(kNoPrinterWidth / 100 * imageZoom) + 4;
        h = nearest(kNoPrinterHeight / 100 * imageZoom) + 4;
    }
    m_image->resize(w, h);
    // An image smaller than the viewport is centred. Example: 220 x 283 in 300 x 300 is placed at
    // (40, 8). A larger one starts at 0 and scrolls.
    const int left = w < width() ? (width() - w) / 2 : 0;
    const int top = h < height() ? (height() - h) / 2 : 0;
    placeImage(left, top);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    m_image->SetZoom(m_zoom);
}

void TBRPreview::ZoomToFit()
{
    const double pw = pageWidthPixels();
    const double ph = pageHeightPixels();
    if (pw > 0 && ph > 0) {
        // The page takes 95 percent of the space. Example: 250 x 250 without a printer object
        // gives zw 110 and zh 85, so the zoom becomes 85.
        const int zw = nearest(width() / pw * 95);
        const int zh = nearest(height() / ph * 95);
        SetZoom(std::min(zh, zw));
    }
    // SetZoom handed the image the new zoom, so this call sizes the image for it. The state is set
    // last because SetZoom resets it to brZoomOther.
    ResizeImage();
    m_zoomState = brZoomToFit;
}

void TBRPreview::ZoomToWidth()
{
    const double pw = pageWidthPixels();
    if (pw > 0) {
        // With a printer object the page gets 90 percent of the width, without one 95.
        const double share = m_printer ? 90 : 95;
        SetZoom(nearest(width() / pw * share));
    }
    ResizeImage();
    m_zoomState = brZoomToWidth;
}

void TBRPreview::resizeHandler()
{
    // The final ResizeImage also sizes a zoom set by SetZoom and centres the image again for the
    // new viewport.
    if (m_zoomState == brZoomToFit)
        ZoomToFit();
    else if (m_zoomState == brZoomToWidth)
        ZoomToWidth();
    ResizeImage();
}

void TBRPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    resizeHandler();
}

void TBRPreview::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    // Entering the control from another one; the window coming back to the front (or a
    // closed pop-up) is no entry and keeps the scroll position.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        resizeHandler();
}

void TBRPreview::SetOutline(TBROutlineTree *outline)
{
    m_outline = outline;
    if (m_printer) {
        m_printer->SetOutlineView(outline);
        // Without an outline tree the printer object's outline also drops its tree nodes.
        if (!outline)
            m_printer->Outline().SetTreeNodes(nullptr);
    }
}

void TBRPreview::pageAvailableRefresh()
{
    // This acts only while the image has no page.
    if (m_image->Page() || !m_printer)
        return;
    // Once the page on show is stored, the view zooms to width and loads the page.
    if (m_image->PageNumber() <= m_printer->AvailablePages()) {
        ZoomToWidth();
        m_image->SetPageNumber(m_image->PageNumber());
    }
}

void TBRPreview::HandleBRMessage(const TBRMessage &message)
{
    // Only the low 16 bits of WParam count as the page number or progress value.
    const int value = message.WParam & 0xFFFF;
    if (message.Msg == BR_PROGRESS) {
        if (OnProgressUpdate)
            OnProgressUpdate(this, value);
    } else if (message.Msg == BR_PAGEAVAILABLE) {
        // Only the page on show is refreshed, but OnPageAvailable hears of every page.
        if (value == m_pageNumber)
            pageAvailableRefresh();
        if (OnPageAvailable)
            OnPageAvailable(this, value);
    }
}
