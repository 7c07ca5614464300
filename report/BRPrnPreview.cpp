/*
 * Keeps the printer unit's process-wide registrations (preview factory, link opener, hyperlink
 * handlers) in one mutex-guarded state, builds a report's outline tree from flat leveled entries,
 * and routes clicked hyperlinks. HandleHyperlink chooses by prefix between the external opener and
 * the registered handlers. The opener accepts only absolute http, https and mailto addresses and
 * asks for confirmation first. The handlers receive the link with their prefix removed.
 */
#include "report/BRPrnPreview.h"

#include "report/BRPrntr.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

struct HyperlinkHandlerEntry {
    QString prefix;
    TBRHyperlinkHandler handler;
};

// Process-wide state of the printer unit, used from the GUI thread; the mutex guards
// against a registration from elsewhere.
struct PreviewUnit {
    std::mutex mutex;
    TBRPreviewInterfaceClass previewClass;
    std::shared_ptr<TBRLinkOpener> opener;
    std::vector<HyperlinkHandlerEntry> handlers;
};

PreviewUnit &unit()
{
    static PreviewUnit state;
    return state;
}

void openAddress(TBRPrinter *sender, const QString &address)
{
    if (!BRIsOpenableLink(address))
        return;
    const std::shared_ptr<TBRLinkOpener> opener = BRLinkOpener();
    if (!opener)
        return;
    const QUrl url(address, QUrl::StrictMode);
    // The sender's preview window, if any, parents both the confirmation and the open.
    QObject *parent = sender ? sender->PreviewWindow() : nullptr;
    if (opener->ConfirmOpen(url, parent))
        opener->Open(url, parent);
}

// Gives the link to the first handler whose prefix it starts with; false when none.
bool dispatchToHandlers(TBRPrinter *sender, const QString &link)
{
    HyperlinkHandlerEntry chosen;
    {
        PreviewUnit &state = unit();
        std::lock_guard lock(state.mutex);
        const auto it = std::find_if(state.handlers.begin(), state.handlers.end(),
                                     [&](const auto &h) { return link.startsWith(h.prefix); });
        if (it == state.handlers.end())
            return false;
        // The entry is copied and its handler called after the lock is released, so a handler can
        // add or remove handlers without deadlocking on the mutex.
        chosen = *it;
    }
    // A matching entry without a callable still counts as handled.
    if (chosen.handler)
        chosen.handler(sender, link.mid(chosen.prefix.size()));
    return true;
}

} // namespace

TBRPreviewInterface::~TBRPreviewInterface() = default;
QObject *TBRPreviewInterface::Show(const std::shared_ptr<TBRPrinter> &) { return nullptr; }
void TBRPreviewInterface::ShowModal(const std::shared_ptr<TBRPrinter> &) {}

TBRPreviewInterfaceClass BRPreviewClass()
{
    PreviewUnit &state = unit();
    std::lock_guard lock(state.mutex);
    if (state.previewClass)
        return state.previewClass;
    // Without a registered class, the factory yields the base interface, whose Show returns null
    // and whose ShowModal does nothing.
    return [] { return std::make_unique<TBRPreviewInterface>(); };
}

void BRSetPreviewClass(TBRPreviewInterfaceClass previewClass)
{
    PreviewUnit &state = unit();
    std::lock_guard lock(state.mutex);
    state.previewClass = std::move(previewClass);
}

TBROutlineTree::~TBROutlineTree() = default;

void TBROutline::AddEntry(const QString &caption, int level, const QRect &rect, int pageNumber)
{
    TBROutlineEntry entry;
    entry.Caption = caption.left(MaxCaption);
    // Captions are cut to MaxCaption characters and levels clamped to 0..MaxLevel, so rebuild
    // indexes lastByLevel within bounds.
    entry.Level = std::clamp(level, 0, MaxLevel);
    entry.Rect = rect;
    entry.PageNumber = pageNumber;
    m_entries.push_back(entry);
    // An attached tree is rebuilt whole on each added entry.
    if (m_tree)
        rebuild();
}

void TBROutline::Clear()
{
    // Only the entries are cleared; an attached tree keeps its nodes until the next rebuild.
    m_entries.clear();
}

void TBROutline::SetTreeNodes(TBROutlineTree *tree)
{
    m_tree = tree;
    if (m_tree)
        rebuild();
}

void TBROutline::rebuild()
{
    m_tree->Clear();
    m_tree->BeginUpdate();
    std::array<TBROutlineNode, MaxLevel + 1> lastByLevel{};
    for (TBROutlineEntry &entry : m_entries) {
        // Each entry hangs under the latest node one level up; e.g. levels 0,1,2,1 put the second
        // under the first, the third under the second and the fourth under the first. With no
        // earlier node one level up, the parent is null and the node is top-level.
        const TBROutlineNode parent = entry.Level > 0 ? lastByLevel[std::size_t(entry.Level - 1)] : nullptr;
        entry.Node = m_tree->AddNode(parent, entry.Caption);
        lastByLevel[std::size_t(entry.Level)] = entry.Node;
    }
    m_tree->EndUpdate();
}

TBROutline::Target TBROutline::Locate(TBROutlineNode node) const
{
    for (const TBROutlineEntry &entry : m_entries) {
        // A null node never matches, so it falls through to an empty rectangle on page 0.
        if (entry.Node == node && node != nullptr)
            return {entry.Rect, entry.PageNumber};
    }
    return {QRect(QPoint(0, 0), QPoint(0, 0)), 0};
}

TBRLinkOpener::~TBRLinkOpener() = default;

void BRSetLinkOpener(std::shared_ptr<TBRLinkOpener> opener)
{
    PreviewUnit &state = unit();
    std::lock_guard lock(state.mutex);
    state.opener = std::move(opener);
}

std::shared_ptr<TBRLinkOpener> BRLinkOpener()
{
    PreviewUnit &state = unit();
    std::lock_guard lock(state.mutex);
    return state.opener;
}

void BRAddHyperlinkHandler(const QString &prefix, TBRHyperlinkHandler handler)
{
    PreviewUnit &state = unit();
    std::lock_guard lock(state.mutex);
    state.handlers.push_back({prefix, std::move(handler)});
}

void BRRemoveHyperlinkHandler(const QString &prefix)
{
    PreviewUnit &state = unit();
    std::lock_guard lock(state.mutex);
    // Only the first handler registered with exactly that prefix is removed.
    const auto it = std::find_if(state.handlers.begin(), state.handlers.end(),
                                 [&](const auto &h) { return h.prefix == prefix; });
    if (it != state.handlers.end())
        state.handlers.erase(it);
}

bool BRIsOpenableLink(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address needs a path and an http or https address needs a host; every other scheme
    // is refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return false;
}

namespace {

// The link begins with the four ASCII characters of prefix, compared without case.
bool hasAsciiPrefix(const QString &link, const char (&prefix)[5])
{
    if (link.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const char16_t c = link.at(i).unicode();
        // Only ASCII a-z are folded, so the prefix argument must be upper case; e.g. ext: and Ext:
        // both match EXT:.
        const char16_t folded = (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
        if (folded != char16_t(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

void HandleHyperlink(TBRPrinter *sender, const QString &link)
{
    // EXT: goes only to the opener and INT: only to the handlers, with the four-character marker
    // removed. An unmarked link tries the handlers first and falls back to the opener.
    if (hasAsciiPrefix(link, "EXT:")) {
        openAddress(sender, link.mid(4));
        return;
    }
    if (hasAsciiPrefix(link, "INT:")) {
        dispatchToHandlers(sender, link.mid(4));
        return;
    }
    if (!dispatchToHandlers(sender, link))
        openAddress(sender, link);
}
