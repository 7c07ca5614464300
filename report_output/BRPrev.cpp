// The preview window, the engine's standard preview class and the desktop link opener.
#include "report_output/BRPrev.h"

#include "platform/print/Printer.h"

#include "platform/ui/Dialogs.h"
#include "report/BRError.h"
#include "report/BRExportIntf.h"
#include "report/BRMetaSearch.h"
#include "report/BRPageStore.h"
#include "report/BRPrntr.h"
#include "report_output/BRSearchDlg.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace ui = platform::ui;

namespace {

int nearest(double value) { return int(std::nearbyint(value)); }

// Milliseconds between two showings of the pages a run has made so far.
constexpr qint64 kFollowInterval = 100;

// Shared by the status panel and the search result entries, each of which adds one more blank
// before the number.
const QString kPagePrefix = QStringLiteral("Sayfa  ");
const QString kCaptionPrefix = QStringLiteral("Baskı Önizleme : ");
const QString kNoMatch = QStringLiteral("No matching text");

// A stored page, or nothing when the printer object cannot give it (not stored yet, or a
// loaded file that no longer reads back).
std::optional<platform::gdi::Metafile> fetchPage(TBRPrinter *printer, int page)
{
    // A null printer gives nothing, so callers need no check of their own. Only EBRError is turned
    // into nothing; any other exception reaches the caller.
    if (!printer)
        return std::nullopt;
    try {
        return printer->GetPage(page);
    } catch (const EBRError &) {
        return std::nullopt;
    }
}

// The extensions a file type accepts, upper case: its own and the common other spelling.
QStringList typeExtensions(const QString &extension)
{
    // Worked: "htm" gives {"HTM", "HTML"}, "pdf" gives {"PDF"}.
    const QString upper = extension.toUpper();
    if (upper == QLatin1String("HTM"))
        return {upper, QStringLiteral("HTML")};
    return {upper};
}

struct FileType {
    QString entry;          // the file dialog's entry, "Name (*.EXT *.ext)"
    QStringList extensions; // upper case, the first one given to names without one
};

// "Name(*.EXT)|*.EXT|..." as the file dialog's types (file names on this system are
// case-sensitive, so both spellings of every extension are listed).
std::vector<FileType> fileTypes(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    std::vector<FileType> types;
    // Parts are taken two at a time; a last part left without its pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype paren = name.indexOf(QLatin1Char('('));
        if (paren >= 0)
            name = name.left(paren);
        FileType type;
        // The extension is everything after the pattern's first '.': "*.pdf" gives "pdf", then
        // "PDF".
        type.extensions = typeExtensions(parts[i + 1].section(QLatin1Char('.'), 1));
        QStringList patterns;
        for (const QString &extension : type.extensions)
            patterns << QLatin1String("*.") + extension << QLatin1String("*.") + extension.toLower();
        // Worked: "PDF(*.pdf)|*.pdf" gives the entry "PDF (*.PDF *.pdf)". saveDialogIndex compares
        // the dialog's chosen type against exactly this string.
        type.entry = name.trimmed() + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        types.push_back(type);
    }
    return types;
}

QString fileDialogFilter(const std::vector<FileType> &types)
{
    QStringList entries;
    for (const FileType &type : types)
        entries << type.entry;
    // ";;" separates entries in a Qt file dialog filter.
    return entries.join(QLatin1String(";;"));
}

QString fileDialogFilter(const QString &pairs) { return fileDialogFilter(fileTypes(pairs)); }

// Paints the thumbnails through the window's draw routine.
class ThumbDelegate : public QStyledItemDelegate
{
public:
    explicit ThumbDelegate(TBRStandardPreview *window)
        : QStyledItemDelegate(window)
        , m_window(window)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The highlight is filled before the thumbnail, so it shows only where the page image
        // leaves the cell uncovered: its margins and the image's transparent parts.
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        m_window->ThumbGridDrawCell(*painter, index.row(), option.rect);
    }

private:
    // The window is the delegate's QObject parent, so the delegate is deleted with the window and
    // never outlives this pointer.
    TBRStandardPreview *m_window;
};

// The save dialog's entry for a chosen file: 1 for a stored-report file, k >= 2 for export
// filter k - 2. The type chosen in the dialog decides; when the dialog tells none, the name's
// extension does, and a name without a known one is a stored report. A name whose extension
// is not one of its type's gets the type's own added.
int saveDialogIndex(QString &fileName, const QString &chosenType, const std::vector<FileType> &types)
{
    // Worked, with types [stored report, PDF]: "out.pdf" with no chosen type matches PDF by
    // extension and gives 2 (filter 0); "out" with the PDF entry chosen gives 2 and becomes
    // "out.PDF". types must hold at least one entry, since a name matching nothing falls back to
    // entry 1.
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    int index = 0;
    for (std::size_t i = 0; i < types.size() && index == 0; ++i) {
        if (types[i].entry == chosenType)
            index = int(i) + 1;
    }
    for (std::size_t i = 0; i < types.size() && index == 0; ++i) {
        if (!suffix.isEmpty() && types[i].extensions.contains(suffix))
            index = int(i) + 1;
    }
    if (index == 0)
        index = 1;
    const QStringList &extensions = types[std::size_t(index - 1)].extensions;
    // The added extension is the type's first one, in upper case.
    if (!extensions.contains(suffix))
        fileName += QLatin1Char('.') + extensions.first();
    return index;
}

const QString kRefusedSave = QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken kaydedilemez.");
const QString kRefusedLoad = QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken başka bir rapor yüklenemez.");

} // namespace

TBRPreviewReport::~TBRPreviewReport() = default;

TBRStandardPreview::TBRStandardPreview(std::shared_ptr<TBRPrinter> printer, TBRPreviewReport *report,
                                       QWidget *parent)
    : QMainWindow(parent)
    , m_printer(std::move(printer))
    , m_report(report)
    , m_preview(new TBRPreview)
{
    setObjectName(QStringLiteral("BRStandardPreview"));
    // The window deletes itself once a close is accepted; ShowModal relies on this and ends its
    // loop on destroyed.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPointSize(8);
    formFont.setBold(true);
    setFont(formFont);

    buildToolBar();
    buildSidePanel();
    buildStatusBar();
    m_preview->setObjectName(QStringLiteral("BRPreview"));
    m_preview->verticalScrollBar()->setSingleStep(49);
    // Every new page goes through pageAvailable, which limits how often the status and the
    // thumbnail list are refreshed.
    m_preview->OnPageAvailable = [this](TBRPreview *, int) { pageAvailable(); };
    // The single-shot timer catches the last pages of a burst that pageAvailable held back.
    m_followTimer.setSingleShot(true);
    connect(&m_followTimer, &QTimer::timeout, this, &TBRStandardPreview::pageAvailable);
    m_preview->OnProgressUpdate = [this](TBRPreview *, int progress) { progressUpdate(progress); };
    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({193, 599});
    setCentralWidget(splitter);
    resize(792, 612);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // CreatePreview.
    applyCaptions();
    // Options come from the report when there is one; without a report the window is maximised and
    // kept on top, with both side tabs and 100%.
    if (m_report) {
        const TBRPreviewOptions options = m_report->PreviewOptions();
        setWindowFlag(Qt::WindowStaysOnTopHint, options.StayOnTop);
        // A width or height of zero or less falls back to the defaults.
        resize(options.Width > 0 ? options.Width : kBRPreviewDefaultWidth,
               options.Height > 0 ? options.Height : kBRPreviewDefaultHeight);
        setWindowState(options.InitialState);
        m_showThumbs = options.ShowThumbs;
        m_showSearch = options.ShowSearch;
        m_initialZoom = options.InitialZoom;
        m_reportTitle = options.ReportTitle;
        if (m_printer)
            m_printer->SetTitle(m_reportTitle);
        m_orientation = options.Orientation;
        m_initialPercent = options.Zoom;
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setWindowState(Qt::WindowMaximized);
        m_showThumbs = true;
        m_showSearch = true;
        m_initialPercent = 100;
    }
    m_preview->SetBRPrinter(m_printer);
    if (m_printer)
        m_printer->SetOrientation(m_orientation);
    if (m_printer && !m_printer->Title().isEmpty())
        setWindowTitle(kCaptionPrefix + m_printer->Title());

    // The progress bar is made as the window always had it; progress shows in panel 0.
    m_progressBar = new QProgressBar(statusBar());
    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_progressBar->setGeometry(2, 2, 100, 10);
    m_progressBar->hide();
    m_lastProgress = 0;

    m_tabs->setVisible(m_showThumbs || m_showSearch);
    // isVisibleTo reads the window's own flag, so it answers correctly before the window is first
    // shown.
    if (m_tabs->isVisibleTo(this)) {
        if (m_printer && m_printer->PageCount() > 0)
            m_thumbGrid->setRowCount(m_printer->PageCount());
        m_tabs->setTabVisible(m_tabs->indexOf(m_tabThumbs), m_showThumbs);
    }
    Action(QStringLiteral("FindButton"))->setVisible(m_showSearch);
    if (!m_showSearch && m_tabs->isVisibleTo(this))
        m_tabs->setTabVisible(m_tabs->indexOf(m_tabSearchResult), false);

    // Activated before zooming, so the preview has its laid-out size when the fit and width zooms
    // are computed.
    if (QLayout *layout = this->layout())
        layout->activate();
    if (m_initialZoom == brZoomToFit) {
        m_preview->ZoomToFit();
        Action(QStringLiteral("ZoomFit"))->setChecked(true);
    } else if (m_initialZoom == brZoomToWidth) {
        m_preview->ZoomToWidth();
        Action(QStringLiteral("ZoomToWidth"))->setChecked(true);
    } else {
        m_preview->SetZoom(m_initialPercent);
        m_preview->ResizeImage();
        Action(QStringLiteral("Zoom100"))->setChecked(true);
    }
    // Print and setup start disabled; a run that is not finished yet has them enabled by
    // pageAvailable when it ends.
    if (m_printer && m_printer->Status() == TBRPrinterStatus::Finished) {
        Action(QStringLiteral("PrintSetup"))->setEnabled(true);
        Action(QStringLiteral("Print"))->setEnabled(true);
    }

    // FormCreate.
    m_preview->horizontalScrollBar()->setTracking(true);
    m_preview->verticalScrollBar()->setTracking(true);
    thumbnailSizing();

    // The window sees keys first, whichever of its controls has the focus.
    installEventFilter(this);
    // The filter routes keys from every control to FormKeyDown, and passes wheel and resize events
    // of the viewport and thumbnail grid, to the window.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

TBRStandardPreview::~TBRStandardPreview()
{
    // A window destroyed without being closed still ends its preview.
    if (!m_closed && m_printer) {
        m_closed = true;
        m_printer->ClosePreview();
    }
}

QAction *TBRStandardPreview::addTool(const QString &name, const QString &text,
                                     void (TBRStandardPreview::*slot)())
{
    auto *action = new QAction(text, this);
    // Action() finds tools by this name, so the callers' strings must match it exactly, including
    // "nextPage".
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    m_toolBar->addAction(action);
    return action;
}

void TBRStandardPreview::buildToolBar()
{
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addSeparator();
    // The group is exclusive by default: checking one zoom tool unchecks the other two.
    auto *zoomGroup = new QActionGroup(this);
    for (QAction *zoom : {addTool(QStringLiteral("ZoomFit"), QStringLiteral("Sığdır"),
                                  &TBRStandardPreview::ZoomToFitClick),
                          addTool(QStringLiteral("ZoomToWidth"), QStringLiteral("Genişlik"),
                                  &TBRStandardPreview::ZoomToWidthClick),
                          addTool(QStringLiteral("Zoom100"), QStringLiteral("%100"),
                                  &TBRStandardPreview::ZoomTo100Click)}) {
        zoom->setCheckable(true);
        zoomGroup->addAction(zoom);
    }
    m_toolBar->addSeparator();
    addTool(QStringLiteral("FirstPage"), QStringLiteral("|<"), &TBRStandardPreview::FirstPageClick);
    addTool(QStringLiteral("PreviousPage"), QStringLiteral("<"), &TBRStandardPreview::PrevPageClick);
    addTool(QStringLiteral("nextPage"), QStringLiteral(">"), &TBRStandardPreview::NextPageClick);
    addTool(QStringLiteral("LastPage"), QStringLiteral(">|"), &TBRStandardPreview::LastPageClick);
    m_toolBar->addSeparator();
    addTool(QStringLiteral("GotoPageButton"), QStringLiteral("Git"), &TBRStandardPreview::GotoPageButtonClick);
    addTool(QStringLiteral("FindButton"), QStringLiteral("Ara"), &TBRStandardPreview::FindButtonClick);
    m_toolBar->addSeparator();
    addTool(QStringLiteral("PrintSetup"), QStringLiteral("Ayar"), &TBRStandardPreview::PrintSetupClick)
        ->setEnabled(false);
    addTool(QStringLiteral("Print"), QStringLiteral("Yazdır"), &TBRStandardPreview::PrintClick)->setEnabled(false);
    m_toolBar->addSeparator();
    addTool(QStringLiteral("SaveReport"), QStringLiteral("Kaydet"), &TBRStandardPreview::SaveClick);
    addTool(QStringLiteral("LoadReport"), QStringLiteral("Yükle"), &TBRStandardPreview::LoadClick);
    m_toolBar->addSeparator();

    // A widget, not an action, so Action() does not find it; applyCaptions reaches it through
    // m_exitButton.
    m_exitButton = new QToolButton(m_toolBar);
    m_exitButton->setObjectName(QStringLiteral("ExitButton"));
    m_exitButton->setFixedSize(70, 22);
    QFont exitFont(QStringLiteral("Tahoma"));
    exitFont.setPixelSize(13);
    exitFont.setBold(true);
    m_exitButton->setFont(exitFont);
    m_exitButton->setStyleSheet(QStringLiteral("color: red"));
    connect(m_exitButton, &QToolButton::clicked, this, &TBRStandardPreview::ExitClick);
    m_toolBar->addWidget(m_exitButton);
}

void TBRStandardPreview::buildSidePanel()
{
    // Made without a parent; the splitter in the constructor takes it.
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->setMinimumWidth(120);
    m_tabs->resize(193, m_tabs->height());

    m_tabThumbs = new QWidget;
    m_tabThumbs->setObjectName(QStringLiteral("TabThumbs"));
    m_thumbGrid = new QTableWidget(0, 1, m_tabThumbs);
    m_thumbGrid->setObjectName(QStringLiteral("ThumbGrid"));
    m_thumbGrid->horizontalHeader()->hide();
    m_thumbGrid->verticalHeader()->hide();
    m_thumbGrid->setShowGrid(false);
    m_thumbGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_thumbGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_thumbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_thumbGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_thumbGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_thumbGrid->setItemDelegate(new ThumbDelegate(this));
    // currentCellChanged also fires for setCurrentCell calls made in code; m_selecting keeps those
    // from changing the page again.
    connect(m_thumbGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { ThumbGridSelectCell(row); });
    auto *thumbLayout = new QVBoxLayout(m_tabThumbs);
    thumbLayout->setContentsMargins(0, 0, 0, 0);
    thumbLayout->addWidget(m_thumbGrid);
    m_tabs->addTab(m_tabThumbs, QString());

    m_tabSearchResult = new QWidget;
    m_tabSearchResult->setObjectName(QStringLiteral("TabSearchResult"));
    auto *groupBox = new QGroupBox(m_tabSearchResult);
    groupBox->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBoxLabel = new QLabel(groupBox);
    m_searchTextLabel = new QLabel(groupBox);
    m_searchTextLabel->setObjectName(QStringLiteral("SearchTextLabel"));
    auto *groupLayout = new QVBoxLayout(groupBox);
    groupLayout->addWidget(m_groupBoxLabel);
    groupLayout->addWidget(m_searchTextLabel);
    m_searchResultBox = new QListWidget(m_tabSearchResult);
    m_searchResultBox->setObjectName(QStringLiteral("SearchResultBox"));
    // Stays disabled until a search finds something.
    m_searchResultBox->setEnabled(false);
    connect(m_searchResultBox, &QListWidget::itemClicked, this, [this] { SearchResultBoxClick(); });
    auto *searchLayout = new QVBoxLayout(m_tabSearchResult);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(groupBox);
    searchLayout->addWidget(m_searchResultBox, 1);
    m_tabs->addTab(m_tabSearchResult, QString());
}

void TBRStandardPreview::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Panel 0 shows progress, panel 1 the page count and panel 2 the title or a link; only panel 2
    // stretches.
    const int widths[] = {60, 125, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        bar->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_panels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TBRStandardPreview::applyCaptions()
{
    m_tabs->setTabText(m_tabs->indexOf(m_tabSearchResult), QStringLiteral("Search Results"));
    m_tabs->setTabText(m_tabs->indexOf(m_tabThumbs), QStringLiteral("ThumbNails"));
    m_groupBoxLabel->setText(QStringLiteral("Metin Ara"));
    const struct {
        const char *action;
        QString hint;
    } hints[] = {
        {"GotoPageButton", QStringLiteral("Sayfa Seçimi")},
        {"FindButton", QStringLiteral("Search for Text")},
        {"PrintSetup", QStringLiteral("Yazıcı Ayarları")},
        {"SaveReport", QStringLiteral("Raporu Kaydet")},
        {"LoadReport", QStringLiteral("Rapor Yükle")},
        {"Print", QStringLiteral("Yazdır")},
        {"ZoomFit", QStringLiteral("Sayfaya Uydur")},
        {"Zoom100", QStringLiteral("%100 Ebatlandır")},
        {"ZoomToWidth", QStringLiteral("Genişliğine Büyüt")},
        {"FirstPage", QStringLiteral("İlk Sayfa")},
        {"PreviousPage", QStringLiteral("Önceki Sayfa")},
        {"nextPage", QStringLiteral("Sonraki Sayfa")},
        {"LastPage", QStringLiteral("Son Sayfa")},
    };
    // Every name here is one buildToolBar made, so Action never returns null in this loop.
    for (const auto &h : hints)
        Action(QLatin1String(h.action))->setToolTip(h.hint);
    m_exitButton->setToolTip(QStringLiteral("Önizlemeyi Kapat"));
    // The bare prefix; the constructor then adds the printer's title when it has one.
    setWindowTitle(kCaptionPrefix);
    m_exitButton->setText(QStringLiteral("&Kapat"));
}

QAction *TBRStandardPreview::Action(const QString &name) const
{
    // findChild searches the window's children recursively by object name and returns null when
    // none matches.
    return findChild<QAction *>(name);
}

QString TBRStandardPreview::StatusPanel(int index) const
{
    // An index outside 0..2 gives an empty string.
    return index >= 0 && index < 3 ? m_panels[index]->text() : QString();
}

void TBRStandardPreview::ShowPreview()
{
    show();
    statusText();
}

void TBRStandardPreview::statusText()
{
    const int count = m_printer ? m_printer->PageCount() : 0;
    // A run without pages shows no page 1 of none.
    const int page = count > 0 ? m_preview->PageNumber() : 0;
    // The panel reads a blank, the page prefix, a blank, then e.g. "3 / 12".
    m_panels[1]->setText(QLatin1Char(' ') + kPagePrefix + QLatin1Char(' ') + QString::number(page)
                         + QLatin1String(" / ") + QString::number(count));
    m_panels[2]->setText(QLatin1Char(' ') + m_reportTitle);
}

void TBRStandardPreview::showPage(int page)
{
    m_preview->SetPageNumber(page);
    statusText();
    // Only the thumbnail row is limited to 1..PageCount; m_selecting keeps that move from coming
    // back through ThumbGridSelectCell.
    if (m_printer && page >= 1 && page <= m_printer->PageCount()) {
        m_selecting = true;
        m_thumbGrid->setCurrentCell(page - 1, 0);
        m_selecting = false;
    }
}

void TBRStandardPreview::FirstPageClick() { showPage(1); }
void TBRStandardPreview::PrevPageClick() { showPage(m_preview->PageNumber() - 1); }
void TBRStandardPreview::NextPageClick() { showPage(m_preview->PageNumber() + 1); }
void TBRStandardPreview::LastPageClick() { showPage(m_printer ? m_printer->PageCount() : 0); }

void TBRStandardPreview::ZoomToFitClick()
{
    QApplication::processEvents();
    m_preview->ZoomToFit();
}

void TBRStandardPreview::ZoomToWidthClick()
{
    QApplication::processEvents();
    m_preview->ZoomToWidth();
}

void TBRStandardPreview::ZoomTo100Click()
{
    QApplication::processEvents();
    m_preview->SetZoom(100);
    m_preview->ResizeImage();
}

void TBRStandardPreview::thumbnailSizing()
{
    if (!m_printer)
        return;
    // Worked, portrait (orientation 0): viewport 200 gives colWidth 196 and thumbWidth 176; a
    // paper of 2100 by 2970 with a text height of 14 gives 2970*176/2100 - 14 = 234.9, so 235; the
    // margin is (196-176)/2 = 10.
    m_textHeight = m_thumbGrid->fontMetrics().boundingRect(QStringLiteral("P")).height();
    const int colWidth = std::max(1, m_thumbGrid->viewport()->width() - 4);
    m_thumbGrid->setColumnWidth(0, colWidth);
    m_thumbWidth = colWidth - 20;
    const int paperWidth = m_printer->PaperWidth();
    const int paperLength = m_printer->PaperLength();
    // Without a paper size the previous row height and margin stay.
    if (paperWidth <= 0 || paperLength <= 0)
        return;
    if (m_orientation == 0)
        m_thumbHeight = nearest(double(paperLength) * m_thumbWidth / paperWidth - m_textHeight);
    else
        m_thumbHeight = nearest(double(paperWidth) * m_thumbWidth / paperLength - m_textHeight);
    m_thumbGrid->verticalHeader()->setDefaultSectionSize(std::max(1, m_thumbHeight));
    m_thumbMargin = nearest((colWidth - m_thumbWidth) / 2.0);
}

void TBRStandardPreview::ThumbGridDrawCell(QPainter &painter, int row, const QRect &cell)
{
    const int page = row + 1;
    // Insets are 10 above and below, the margin on the left and 30 on the right: a 196×235 cell
    // with margin 10 gives a 156×215 target.
    const QRect target(QPoint(cell.left() + m_thumbMargin, cell.top() + 10),
                       QPoint(cell.left() + cell.width() - 30 - 1, cell.top() + cell.height() - 10 - 1));
    const QImage image = thumbnail(page, target.size(), painter.device()->devicePixelRatio());
    if (!image.isNull())
        painter.drawImage(target.topLeft(), image);
    const QString text = QString::number(page);
    // The page number sits over the image's top-left corner on a button-coloured box.
    const QRect textRect = painter.fontMetrics().boundingRect(cell, Qt::AlignLeft | Qt::AlignTop, text);
    painter.fillRect(textRect, palette().button());
    painter.setPen(palette().buttonText().color());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
}

QImage TBRStandardPreview::thumbnail(int page, const QSize &size, qreal ratio)
{
    // A kept image is reused only at the same logical size and pixel ratio; otherwise the page is
    // drawn again and replaces it.
    if (const QImage *kept = m_thumbs.object(page);
        kept && kept->deviceIndependentSize() == QSizeF(size) && kept->devicePixelRatio() == ratio)
        return *kept;
    const std::optional<platform::gdi::Metafile> metafile = fetchPage(m_printer.get(), page);
    // No stored page or an empty target gives a null image, and the cell shows only its number.
    if (!metafile || size.isEmpty())
        return {};
    // Drawn on a clear image: what the page leaves undrawn (beside its shadow) shows the
    // list's background as it would without the image.
    auto image = std::make_unique<QImage>(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image->setDevicePixelRatio(ratio);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    DrawPreviewPage(painter, &*metafile, QRect(QPoint(0, 0), size), true);
    painter.end();
    // The copy is taken before insert, because QCache may delete the object at once when its cost
    // exceeds the cache's maximum. The cost is the size in KiB, at least 1.
    const QImage drawn = *image;
    m_thumbs.insert(page, image.release(), int(std::max<qsizetype>(1, drawn.sizeInBytes() / 1024)));
    return drawn;
}

void TBRStandardPreview::ThumbGridSelectCell(int row)
{
    // Reached only by the user's own selection; a negative row (no current cell) is ignored.
    if (m_selecting || row < 0)
        return;
    m_preview->SetPageNumber(row + 1);
    statusText();
}

void TBRStandardPreview::GotoPageButtonClick()
{
    const int count = m_printer ? m_printer->PageCount() : 0;
    const QString current = QString::number(m_preview->PageNumber());
    const std::optional<QString> answer =
        ui::inputQuery(QStringLiteral("Select a page from 1 to %1").arg(count),
                       QStringLiteral("Sayfa Numarası Giriniz"), current, this);
    // Whatever the button, the value counts; a cancelled query keeps the current number.
    bool ok = false;
    // Worked, with 12 pages: "15" and "abc" (0) both show page 1, "7" shows page 7.
    int page = answer.value_or(current).trimmed().toInt(&ok);
    if (!ok)
        page = 0;
    showPage(page < 1 || page > count ? 1 : page);
}

void TBRStandardPreview::FindButtonClick()
{
    TSearchDlg dialog(this);
    // SearchRunner, when set, takes the place of running the dialog itself.
    if (SearchRunner)
        SearchRunner(dialog);
    else
        dialog.exec();
    if (dialog.Cancelled())
        return;
    const QString text = dialog.SearchText();
    const bool matchCase = dialog.MatchCase();

    m_searchResultBox->setEnabled(true);
    m_searchTextLabel->setText(text);
    m_searchResultBox->clear();
    const int count = m_printer ? m_printer->PageCount() : 0;
    // Every page is fetched in turn and listed once if it holds the text; its number is kept in
    // UserRole.
    for (int n = 1; n <= count; ++n) {
        const std::optional<platform::gdi::Metafile> page = fetchPage(m_printer.get(), n);
        if (page && FindTextInMetafile(text, *page, matchCase)) {
            auto *item = new QListWidgetItem(kPagePrefix + QLatin1Char(' ') + QString::number(n));
            item->setData(Qt::UserRole, n);
            m_searchResultBox->addItem(item);
        }
    }
    // With no match the list holds a single disabled entry that carries no page number.
    if (m_searchResultBox->count() == 0) {
        m_searchResultBox->addItem(kNoMatch);
        m_searchResultBox->setEnabled(false);
    }
}

void TBRStandardPreview::SearchResultBoxClick()
{
    const QListWidgetItem *item = m_searchResultBox->currentItem();
    // An entry without a number reads as 0 and, like a missing entry, shows page 1.
    const int page = item ? item->data(Qt::UserRole).toInt() : 1;
    const int count = m_printer ? m_printer->PageCount() : 0;
    showPage(page < 1 || page > count ? 1 : page);
}

void TBRStandardPreview::showError(const QString &text)
{
    ui::messageBox(text, windowTitle(), ui::MbOk | ui::MbIconStop, this);
}

bool TBRStandardPreview::refusedWhileBusy(const QString &text)
{
    // m_busy is set while a print, save or export runs; these handle events meanwhile, so the
    // window's own handlers can be reached again.
    if (!m_busy)
        return false;
    showError(text);
    return true;
}

void TBRStandardPreview::jobEnded()
{
    // A close asked for during a job was ignored; it is repeated here, now with m_busy cleared, so
    // it is accepted.
    if (m_closeAfterJob)
        close();
}

void TBRStandardPreview::PrintClick()
{
    if (refusedWhileBusy(QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken yazdırılamaz.")))
        return;
    // A list read while the print server was away is read again before giving up.
    if (m_printer && !m_printer->PrintersInstalled() && !m_printer->RefreshPrinters()) {
        QString text = QStringLiteral("Lütfen Dikkat! Yazıcı bulunamadı. Rapor yazdırılamaz.");
        // A print server that did not answer is named, with what it did.
        if (const platform::print::Printer *platform = m_printer->PlatformPrinter();
            platform && !platform->errorString().isEmpty())
            text += QLatin1Char('\n') + platform->errorString();
        showError(text);
        return;
    }
    {
        // The print lets events through: its progress window's Cancel stops it, and so does
        // Kapat.
        const QScopedValueRollback busy(m_busy, true);
        try {
            // A run that was generated here, and has a report, is printed through the report;
            // loaded pages are printed by the printer object.
            if (m_printer && !m_printer->PagesFromFile() && m_report)
                m_report->Print();
            else if (m_printer)
                m_printer->Print();
        } catch (const EBRError &e) {
            showError(QString::fromUtf8(e.what()));
        }
    }
    jobEnded();
}

void TBRStandardPreview::PrintSetupClick()
{
    if (!m_report || !m_printer)
        return;
    if (refusedWhileBusy(QStringLiteral("Lütfen Dikkat! Rapor hazırlanırken yazıcı ayarları değiştirilemez.")))
        return;
    const std::optional<TBRPrintSetupResult> result = m_report->PrinterSetup();
    if (!result)
        return;
    const TBRPrinterSettings &chosen = result->Settings;
    m_printer->SetPrinterName(chosen.PrinterName);
    TPrinterSettings &settings = m_printer->PrinterSettings();
    settings.SetOutputBin(chosen.OutputBin);
    settings.SetCollate(chosen.Collate);
    settings.SetColorOption(chosen.ColorOption);
    settings.SetPrintQuality(chosen.PrintQuality);
    settings.SetCopies(chosen.Copies);
    settings.SetExtendedDuplex(chosen.ExtendedDuplex);
    settings.SetCustomBinCode(chosen.CustomBinCode);
    settings.SetDuplex(chosen.Duplex);
    settings.SetPagesPerSheet(chosen.PagesPerSheet);
    settings.SetPageOrder(chosen.PageOrder);
    // Taken from the report's current settings, not from the chosen ones.
    settings.SetUseCustomBinCode(m_report->PrinterSettings().UseCustomBinCode);
    m_printer->SetFirstPage(chosen.FirstPage);
    m_printer->SetLastPage(chosen.LastPage);
    // For loaded pages the settings are applied but the choice is not stored in the report, and no
    // new layout is offered.
    if (m_printer->PagesFromFile()) {
        // Loaded pages are printed on the paper and in the direction they were stored with;
        // a choice of other ones is not silently dropped.
        if (result->LayoutChanged)
            ui::messageBox(QStringLiteral("Lütfen Dikkat! Yüklenen raporun sayfaları kaydedildikleri kağıda ve "
                                          "yöne göre yazdırılır; seçilen kağıt ve yön kullanılmaz."),
                           windowTitle(), ui::MbOk | ui::MbIconInformation, this);
        return;
    }
    m_report->PrinterSettings() = chosen;
    // What is printed is what was shown: another paper or orientation lays the report out
    // again, when the user agrees; otherwise the pages stay as they are shown.
    if (!result->LayoutChanged)
        return;
    const int answer = ui::messageBox(
        QStringLiteral("Seçilen kağıt ya da yön, önizlemedeki sayfalarınkinden farklı. Rapor yeni düzenle "
                       "yeniden hazırlansın mı?\n(Hayır: sayfalar gösterildiği gibi yazdırılır.)"),
        windowTitle(), ui::MbYesNo | ui::MbIconQuestion, this);
    if (answer != ui::IdYes)
        return;
    // When PreviewAgain returns nothing, the current run stays on show.
    if (std::shared_ptr<TBRPrinter> again = m_report->PreviewAgain(result->Orientation, result->PaperSize, result->CustomPaper))
        showRun(std::move(again));
}

void TBRStandardPreview::showRun(std::shared_ptr<TBRPrinter> printer)
{
    // The preview goes on with the new run: the old one's end is no closing of it.
    m_printer->AfterPreview = nullptr;
    m_printer = std::move(printer);
    // The kept thumbnails belong to the old run's pages; the row count starts at 0 and
    // pageAvailable grows it.
    m_thumbs.clear();
    m_lastProgress = 0;
    // Disabled until the new run finishes, when pageAvailable enables them again.
    Action(QStringLiteral("PrintSetup"))->setEnabled(false);
    Action(QStringLiteral("Print"))->setEnabled(false);
    if (m_report)
        m_orientation = m_report->PreviewOptions().Orientation;
    m_printer->SetOrientation(m_orientation);
    m_printer->SetTitle(m_reportTitle);
    m_preview->SetBRPrinter(m_printer);
    m_preview->ResizeImage();
    thumbnailSizing();
    m_thumbGrid->setRowCount(0);
    statusText();
}

void TBRStandardPreview::exportTo(int entry, const QString &fileName)
{
    const auto &filters = BRExportFilterLibrary().Filters();
    // An entry outside the filter list, or one without a factory, exports nothing.
    if (entry < 0 || entry >= int(filters.size()) || !filters[std::size_t(entry)].FilterClass.Create)
        return;
    std::unique_ptr<TBRExportFilter> filter = filters[std::size_t(entry)].FilterClass.Create(fileName);
    if (!filter || !m_printer)
        return;
    m_printer->ExportToFilter(*filter);
    // A filter that discarded its output, for example after Cancel or Kapat, is reported as a save
    // that wrote no file.
    if (filter->Discarded())
        showStopped(fileName);
}

void TBRStandardPreview::showStopped(const QString &fileName)
{
    ui::messageBox(QStringLiteral("Lütfen Dikkat! Kaydetme durduruldu: \"%1\" dosyası yazılmadı.")
                       .arg(QDir::toNativeSeparators(fileName)),
                   QStringLiteral("Raporu Kaydet"), ui::MbOk | ui::MbIconWarning, this);
}

bool TBRStandardPreview::saveStored(const QString &fileName)
{
    // The pages are written a block at a time, with the window's events handled after each:
    // Kapat stops the save.
    const bool saved = m_printer->Save(fileName, [this] {
        // Returning false stops the save once a close has been asked for.
        BRProcessMessages();
        return !m_closeAfterJob;
    });
    if (!saved)
        showStopped(fileName);
    return saved;
}

void TBRStandardPreview::SaveClick()
{
    if (refusedWhileBusy(kRefusedSave))
        return;
    const std::vector<FileType> types = fileTypes(BRExportFilterLibrary().SaveDialogFilter());
    QString chosenType; // the dialog starts on the first type and tells the one chosen
    QString fileName = ui::dialogs().saveFileName(this, QStringLiteral("Raporu Kaydet"), QString(),
                                                  fileDialogFilter(types), &chosenType);
    if (fileName.isEmpty() || !m_printer)
        return;
    const QString typedName = fileName;
    // The name may gain its type's extension here; the index picks a stored save (1) or export
    // filter index - 2.
    const int index = saveDialogIndex(fileName, chosenType, types);
    // The dialog asked about the name as typed; a name that got its extension here is asked
    // about again.
    if (fileName != typedName && QFileInfo::exists(fileName)) {
        const QString question = QStringLiteral("Lütfen Dikkat! \"%1\" dosyası zaten var.\nÜzerine yazılsın mı?")
                                     .arg(QDir::toNativeSeparators(fileName));
        if (ui::messageBox(question, QStringLiteral("Raporu Kaydet"), ui::MbYesNo | ui::MbIconQuestion, this)
            != ui::IdYes)
            return;
    }
    // Both would silently write nothing, or a part of the report: nothing is saved or
    // exported before the run is finished, and loaded pages have no report behind them to
    // generate an export.
    if (m_printer->Status() != TBRPrinterStatus::Finished) {
        showError(kRefusedSave);
        return;
    }
    // An export needs the printer's OnExportToFilter to generate the report again.
    if (index >= 2 && !m_printer->OnExportToFilter) {
        showError(QStringLiteral("Lütfen Dikkat! Bu rapor dışa aktarılamaz."));
        return;
    }
    {
        // An export generates the report again and lets events through meanwhile: its
        // progress window's Cancel stops it, and so does Kapat; either way nothing is kept.
        const QScopedValueRollback busy(m_busy, true);
        try {
            if (index == 1)
                saveStored(fileName);
            else
                exportTo(index - 2, fileName);
        } catch (const EBRError &e) {
            showError(QString::fromUtf8(e.what()));
        }
        if (index >= 2) {
            // Whatever the filter reported last (a spreadsheet stops short of 100), the export
            // ends with its progress cleared.
            BRDeliverPostedMessages();
            progressUpdate(100);
            m_lastProgress = 0;
        }
    }
    jobEnded();
}

void TBRStandardPreview::LoadClick()
{
    // A load would end the run and leave its first pages on show as if they were the report:
    // the run goes on, and the user is told why nothing is loaded.
    if (refusedWhileBusy(kRefusedLoad))
        return;
    if (m_printer && m_printer->Status() == TBRPrinterStatus::Busy) {
        showError(kRefusedLoad);
        return;
    }
    const QString brp = BRStoredReportExtension();
    // Built in the "Name (*.ext)|*.ext" form that fileDialogFilter converts.
    const QString filter = BRStoredReportTypeName() + QLatin1String(" (*.") + brp + QLatin1String(")|*.") + brp;
    const QString fileName =
        ui::dialogs().openFileName(this, QStringLiteral("Rapor Yükle"), QString(), fileDialogFilter(filter));
    if (fileName.isEmpty() || !m_printer)
        return;
    // Asked of the name alone: a named pipe is never opened here, so it cannot hold the window.
    const QFileInfo info(fileName);
    if (!info.exists()) {
        ui::messageBox(QStringLiteral("Dosya Bulunamadı"), QStringLiteral("Rapor Yükle"), ui::MbOk, this);
        return;
    }
    if (!info.isFile()) {
        ui::messageBox(QStringLiteral("Bu bir dosya değil"), QStringLiteral("Rapor Yükle"), ui::MbOk, this);
        return;
    }
    try {
        m_printer->Load(fileName);
    } catch (const EBRError &e) {
        // The printer object keeps the pages on show.
        showError(QStringLiteral("Lütfen Dikkat! Rapor yüklenemedi.\n") + QString::fromUtf8(e.what()));
        // The image is put back on the preview's page and the count is refreshed, so the display
        // matches what the printer object kept.
        m_preview->Image()->SetPageNumber(m_preview->PageNumber());
        pageAvailable();
        return;
    }
    m_thumbs.clear(); // the pages are others now
    m_reportTitle = fileName;
    m_preview->SetPageNumber(1);
    m_preview->Image()->SetPageNumber(1);
    m_orientation = m_printer->Orientation();
    m_preview->ResizeImage();
    pageAvailable();
    thumbnailSizing();
    // Moves the thumbnail selection to page 1 without going through ThumbGridSelectCell.
    m_selecting = true;
    m_thumbGrid->setCurrentCell(0, 0);
    m_selecting = false;
    Action(QStringLiteral("Print"))->setEnabled(true);
}

void TBRStandardPreview::ExitClick() { close(); }

void TBRStandardPreview::pageAvailable()
{
    // A run makes pages faster than anyone reads the count: while it goes on, the status and
    // the thumbnail list follow at most every kFollowInterval; its end shows at once.
    const bool finished = m_printer && m_printer->Status() == TBRPrinterStatus::Finished;
    if (!finished && m_pagesShown.isValid() && !m_pagesShown.hasExpired(kFollowInterval)) {
        if (!m_followTimer.isActive())
            m_followTimer.start(int(kFollowInterval - m_pagesShown.elapsed()));
        return;
    }
    m_followTimer.stop();
    m_pagesShown.start();
    statusText();
    const int count = m_printer ? m_printer->PageCount() : 0;
    m_thumbGrid->setRowCount(count);
    m_thumbGrid->viewport()->update();
    // Print and setup become available only once the run is finished.
    if (m_printer && m_printer->Status() == TBRPrinterStatus::Finished) {
        Action(QStringLiteral("PrintSetup"))->setEnabled(true);
        Action(QStringLiteral("Print"))->setEnabled(true);
    }
}

void TBRStandardPreview::progressUpdate(int progress)
{
    // Only rises of 5 points or more show. Worked, from 0: 3 is skipped, 7 shows, 10 is skipped,
    // 12 shows. A new run must therefore reset m_lastProgress, or its low values would stay
    // hidden.
    if (progress >= m_lastProgress + 5) {
        m_panels[0]->setText(QLatin1Char(' ') + QString::number(progress) + QLatin1String("% "));
        m_lastProgress = progress;
        m_preview->setCursor(Qt::BusyCursor);
    }
    // 0 and 100 end the busy display: 100 may be written above and is then cleared at once.
    if (progress == 0 || progress == 100) {
        m_preview->unsetCursor();
        m_panels[0]->clear();
    }
}

void TBRStandardPreview::BRPreviewHyperlink(const QString &link)
{
    // The link replaces the title in panel 2 until statusText writes the title again.
    m_panels[2]->setText(QLatin1Char(' ') + link);
}

void TBRStandardPreview::OutlineViewChange(TBROutlineNode node)
{
    if (!m_printer)
        return;
    const int page = m_printer->Outline().Locate(node).PageNumber;
    // A page of 0 or less means the node was not found, and the view stays where it is.
    if (page > 0) {
        m_preview->SetPageNumber(page);
        statusText();
    }
}

bool TBRStandardPreview::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is ignored, so Ctrl+PageUp and Ctrl+PageDown from either key block jump to
    // the first and last page.
    const bool ctrlOnly = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    QScrollBar *bar = m_preview->verticalScrollBar();
    const int increment = bar->singleStep();
    // The scroll range is the height of what is scrolled.
    const int range = m_preview->widget()->height();
    switch (key) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_PageUp:
        ctrlOnly ? FirstPageClick() : PrevPageClick();
        return true;
    case Qt::Key_PageDown:
        ctrlOnly ? LastPageClick() : NextPageClick();
        return true;
    case Qt::Key_End:
        LastPageClick();
        return true;
    case Qt::Key_Home:
        FirstPageClick();
        return true;
    case Qt::Key_Up:
        // At the top, Up goes to the previous page and sets the scroll position one step above
        // that page's bottom.
        if (bar->value() - increment > 0) {
            bar->setValue(bar->value() - increment);
        } else {
            PrevPageClick();
            bar->setValue(range - m_preview->height() - increment);
        }
        return true;
    case Qt::Key_Down:
        // Down scrolls while a full step still fits above the bottom, and goes to the next page
        // otherwise.
        if (bar->value() + increment < range - m_preview->height())
            bar->setValue(bar->value() + increment);
        else
            NextPageClick();
        return true;
    default:
        // False lets the key go on to the control that has it.
        return false;
    }
}

bool TBRStandardPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Typing in another window's field (the search dialog) is not ours.
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && FormKeyDown(key->key(), key->modifiers()))
            return true;
    } else if (event->type() == QEvent::Wheel && watched == m_preview->viewport()) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (delta != 0) {
            // One single step per wheel event whatever its size: down for a negative delta, up for
            // a positive one.
            m_preview->verticalScrollBar()->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                                    : QAbstractSlider::SliderSingleStepSub);
            return true;
        }
    } else if (event->type() == QEvent::Resize && watched == m_thumbGrid) {
        // The thumbnail sizes follow the grid's width.
        thumbnailSizing();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TBRStandardPreview::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        // The job under way is stopped first (an export or a save keeps nothing, a print sends
        // nothing); the window closes once it has unwound.
        m_closeAfterJob = true;
        if (m_printer && m_printer->Printing())
            m_printer->Cancel();
        if (!m_closed && m_printer) {
            m_closed = true;
            m_printer->ClosePreview();
        }
        event->ignore();
        return;
    }
    if (!m_closed && m_printer) {
        m_closed = true;
        m_printer->ClosePreview();
        // Events are processed after ClosePreview and before the window accepts its close.
        BRProcessMessages();
    }
    // Set in both paths, so the destructor does not call ClosePreview a second time.
    m_closed = true;
    event->accept();
}

TBRStandardPreviewInterface::TBRStandardPreviewInterface(TBRPreviewReportLookup lookup)
    : m_lookup(std::move(lookup))
{
}

TBRStandardPreview *TBRStandardPreviewInterface::create(const std::shared_ptr<TBRPrinter> &printer)
{
    TBRPreviewReport *report = nullptr;
    // Without a lookup or a parent report, the window opens with no report and uses its default
    // options.
    if (m_lookup && printer && printer->ParentReport())
        report = m_lookup(printer->ParentReport());
    return new TBRStandardPreview(printer, report);
}

QObject *TBRStandardPreviewInterface::Show(const std::shared_ptr<TBRPrinter> &printer)
{
    TBRStandardPreview *window = create(printer);
    window->ShowPreview();
    // The window deletes itself when closed, so the returned pointer must not be kept past that.
    return window;
}

void TBRStandardPreviewInterface::ShowModal(const std::shared_ptr<TBRPrinter> &printer)
{
    // The QPointer becomes null if the window is destroyed during ShowPreview.
    QPointer<TBRStandardPreview> window = create(printer);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->ShowPreview();
    // A window already destroyed has emitted destroyed before the loop started, so the loop is not
    // entered.
    if (window)
        loop.exec();
}

bool TBRShellLinkOpener::ConfirmOpen(const QUrl &url, QObject *parent)
{
    const QString text = QStringLiteral("Lütfen Dikkat! Aşağıdaki bağlantı açılsın mı?\n")
        + url.toDisplayString();
    // A parent that is not a widget gives the message box no parent.
    const int answer = ui::messageBox(text, QStringLiteral("Bağlantı"), ui::MbYesNo | ui::MbIconQuestion,
                                      qobject_cast<QWidget *>(parent));
    return answer == ui::IdYes;
}

void TBRShellLinkOpener::Open(const QUrl &url, QObject *)
{
    const QString address = url.toString();
    // Links that BRIsOpenableLink refuses are dropped without a message.
    if (!BRIsOpenableLink(address))
        return;
    // The scheme is compared case-insensitively: "MAILTO:" goes to openUrl as well, every other
    // scheme to openWebLink.
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        ui::dialogs().openUrl(url);
    else
        ui::openWebLink(address);
}

void BRRegisterStandardPreview(TBRPreviewReportLookup lookup)
{
    // Each preview interface made by the factory gets its own copy of the lookup.
    BRSetPreviewClass([lookup] { return std::make_unique<TBRStandardPreviewInterface>(lookup); });
    BRSetLinkOpener(std::make_shared<TBRShellLinkOpener>());
}
