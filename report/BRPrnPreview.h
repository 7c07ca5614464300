#pragma once
// The pluggable preview, the outline (bookmarks) of a run and the hyperlink dispatch.
// The engine shows a printer object's pages through the registered TBRPreviewInterface
// class (the standard preview window registers itself at start-up; the base shows
// nothing). TBROutline keeps bookmark entries and builds them into a tree that a preview
// supplies through TBROutlineTree. Hyperlinks open only http, https and mailto addresses,
// after the installed TBRLinkOpener confirms them; without an opener nothing is opened.
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class TBRPrinter;

// How a preview window opens: kept above other windows or not, its window state, and how it
// chooses its first zoom (brZoomOther: a zoom in percent).
enum TBRFormStyle { fsNormal, fsStayOnTop };
enum TBRWindowState { wsNormal, wsMinimized, wsMaximized };
enum TBRZoomState { brZoomToFit, brZoomToWidth, brZoomOther };
// A size (pixels) at which a preview window shows its whole tool bar.
constexpr int kBRPreviewDefaultWidth = 1000;
constexpr int kBRPreviewDefaultHeight = 720;

class TBRPreviewInterface
{
public:
    virtual ~TBRPreviewInterface();
    // Shows the pages without waiting; returns the window shown, or null.
    virtual QObject *Show(const std::shared_ptr<TBRPrinter> &printer);
    // Shows the pages and returns when the preview is closed.
    virtual void ShowModal(const std::shared_ptr<TBRPrinter> &printer);
};

// The registered preview class: a maker of preview-interface instances.
using TBRPreviewInterfaceClass = std::function<std::unique_ptr<TBRPreviewInterface>()>;
TBRPreviewInterfaceClass BRPreviewClass();
// Registers another preview class; an empty one restores the base (which shows nothing).
void BRSetPreviewClass(TBRPreviewInterfaceClass previewClass);

// A tree node made by a TBROutlineTree; opaque to the engine.
using TBROutlineNode = void *;

// The tree a preview shows the outline in (a view's node collection).
class TBROutlineTree
{
public:
    virtual ~TBROutlineTree();
    virtual void Clear() = 0;
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
    // A node with the text under parent (top level when parent is null).
    virtual TBROutlineNode AddNode(TBROutlineNode parent, const QString &text) = 0;
};

struct TBROutlineEntry {
    QString Caption;        // at most 51 characters
    int Level = 0;          // 0 = top; 0..31
    QRect Rect;             // target area on the page, device pixels
    int PageNumber = 0;
    TBROutlineNode Node = nullptr;
};

class TBROutline
{
public:
    static constexpr int MaxLevel = 31;
    static constexpr int MaxCaption = 51;

    // Appends an entry; the caption is cut to 51 characters and the level kept in 0..31.
    // The tree, when one is attached, is rebuilt.
    void AddEntry(const QString &caption, int level, const QRect &rect, int pageNumber);
    const std::vector<TBROutlineEntry> &Entries() const { return m_entries; }
    void Clear();

    // The tree to show the entries in (not owned; null detaches). Setting one rebuilds it.
    TBROutlineTree *TreeNodes() const { return m_tree; }
    void SetTreeNodes(TBROutlineTree *tree);

    struct Target {
        QRect Rect;
        int PageNumber = 0;
    };
    // The first entry made for node; a zero rectangle and page 0 when none was.
    Target Locate(TBROutlineNode node) const;

private:
    void rebuild();

    std::vector<TBROutlineEntry> m_entries;
    TBROutlineTree *m_tree = nullptr;
};

// Confirms and opens an address for the hyperlink dispatch (a dialog and the desktop's
// URL handler in the program; a fake in tests). parent: the preview window or null.
class TBRLinkOpener
{
public:
    virtual ~TBRLinkOpener();
    virtual bool ConfirmOpen(const QUrl &url, QObject *parent) = 0;
    virtual void Open(const QUrl &url, QObject *parent) = 0;
};
void BRSetLinkOpener(std::shared_ptr<TBRLinkOpener> opener);
std::shared_ptr<TBRLinkOpener> BRLinkOpener();

// Handlers of links by prefix (case-sensitive), searched in the order they were added.
using TBRHyperlinkHandler = std::function<void(TBRPrinter *sender, const QString &rest)>;
void BRAddHyperlinkHandler(const QString &prefix, TBRHyperlinkHandler handler);
void BRRemoveHyperlinkHandler(const QString &prefix);

// Follows a link clicked on a page of sender's preview:
// "EXT:address" opens the address; "INT:rest" goes to the handlers only; any other link
// goes to the handlers whole and, when none takes it, is opened. Opening means: only an
// http, https or mailto URL, and only after the opener confirms it.
void HandleHyperlink(TBRPrinter *sender, const QString &link);
// Whether an address may be opened at all (http, https, mailto, well-formed).
bool BRIsOpenableLink(const QString &address);
