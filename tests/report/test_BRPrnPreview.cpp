/*
 * Tests report preview support: the outline tree, hyperlink dispatch and the pluggable preview
 * window. TBROutline builds its tree through the TBROutlineTree interface, which FakeTree records
 * as parent links. HandleHyperlink sends a link either to prefix handlers registered with
 * BRAddHyperlinkHandler or to the global link opener, which FakeOpener records. The preview class
 * set with BRSetPreviewClass is what TBRPrinter's Preview and PreviewModal use unless OnPreview is
 * set. All of these are process-wide, so each test resets what it installs.
 */
#include "report/BRPrnPreview.h"
#include "report/BRPrntr.h"
#include "PrintTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A tree that keeps its nodes as (parent, text) records.
class FakeTree : public TBROutlineTree
{
public:
    struct Node {
        Node *parent;
        QString text;
    };
    void Clear() override { nodes.clear(); }
    // The handle given to AddNode is the Node pointer that an earlier call returned, or null for a
    // top-level node. The vector owns each node, so the handles stay valid until Clear.
    TBROutlineNode AddNode(TBROutlineNode parent, const QString &text) override
    {
        nodes.push_back(std::make_unique<Node>(Node{static_cast<Node *>(parent), text}));
        return nodes.back().get();
    }
    // Passing null counts the top-level nodes.
    int childCount(const Node *parent) const
    {
        return int(std::count_if(nodes.begin(), nodes.end(), [&](const auto &n) { return n->parent == parent; }));
    }
    std::vector<std::unique_ptr<Node>> nodes;
};

class FakeOpener : public TBRLinkOpener
{
public:
    bool ConfirmOpen(const QUrl &url, QObject *) override
    {
        asked.append(url.toString());
        // Open is expected only after ConfirmOpen returns true, so setting answer to false shows
        // whether confirmation is required.
        return answer;
    }
    void Open(const QUrl &url, QObject *) override { opened.append(url.toString()); }
    bool answer = true;
    QStringList asked;
    QStringList opened;
};

class Hyperlinks : public ::testing::Test
{
protected:
    void SetUp() override { BRSetLinkOpener(m_opener); }
    // Handlers and the opener are global, so they are removed here, or they would leak into later
    // tests.
    void TearDown() override
    {
        BRSetLinkOpener(nullptr);
        for (const QString &prefix : m_prefixes)
            BRRemoveHyperlinkHandler(prefix);
    }
    void addHandler(const QString &prefix)
    {
        m_prefixes.append(prefix);
        // Records each call as "prefix>rest", which shows both which handler matched and what was
        // left after its prefix.
        BRAddHyperlinkHandler(prefix, [this, prefix](TBRPrinter *, const QString &rest) {
            m_handled.append(prefix + QLatin1Char('>') + rest);
        });
    }
    std::shared_ptr<FakeOpener> m_opener = std::make_shared<FakeOpener>();
    QStringList m_prefixes;
    QStringList m_handled;
};

} // namespace

TEST(TBROutline, BuildsTheTreeByLevelsAndLocatesNodes)
{
    TBROutline outline;
    const int levels[] = {0, 1, 1, 0, 1};
    for (int i = 0; i < 5; ++i)
        outline.AddEntry(QStringLiteral("Bölüm %1").arg(i + 1), levels[i], QRect(i, 2 * i, 10, 10), i + 1);
    FakeTree tree;
    outline.SetTreeNodes(&tree);
    ASSERT_EQ(tree.nodes.size(), 5u);
    // The levels 0,1,1,0,1 give two top-level nodes: the first has two children and the fourth has
    // one.
    EXPECT_EQ(tree.childCount(nullptr), 2);
    EXPECT_EQ(tree.childCount(tree.nodes[0].get()), 2);
    EXPECT_EQ(tree.childCount(tree.nodes[3].get()), 1);
    EXPECT_EQ(tree.nodes[4]->text, QStringLiteral("Bölüm 5"));

    const auto fourth = outline.Locate(outline.Entries()[3].Node);
    EXPECT_EQ(fourth.PageNumber, 4);
    EXPECT_EQ(fourth.Rect, QRect(3, 6, 10, 10));
    // Locating a null node gives page 0 and a zero rectangle.
    const auto none = outline.Locate(nullptr);
    EXPECT_EQ(none.PageNumber, 0);
    EXPECT_EQ(none.Rect, QRect(QPoint(0, 0), QPoint(0, 0)));

    // A level without a parent level above it starts at the top; captions are cut to 51.
    outline.AddEntry(QString(60, QLatin1Char('x')), 3, QRect(), 6);
    // An entry added after SetTreeNodes rebuilds the whole tree, so there are now six nodes, not a
    // partial update.
    EXPECT_EQ(tree.nodes.size(), 6u); // rebuilt
    EXPECT_EQ(tree.nodes[5]->parent, nullptr);
    EXPECT_EQ(tree.nodes[5]->text.size(), 51);
    outline.AddEntry(QStringLiteral("deep"), 99, QRect(), 7);
    // Levels above 31 are clamped to 31.
    EXPECT_EQ(outline.Entries().back().Level, 31);

    outline.Clear();
    EXPECT_TRUE(outline.Entries().empty());
}

TEST_F(Hyperlinks, DispatchTable)
{
    struct Case {
        const char *name;
        const char *link;
        bool withHandlers;
        QStringList handled;
        QStringList opened;
    };
    const Case cases[] = {
        {"external web link", "EXT:https://example.com/a", false, {}, {QStringLiteral("https://example.com/a")}},
        {"prefix in lower case", "ext:http://example.com", false, {}, {QStringLiteral("http://example.com")}},
        {"mail address", "EXT:mailto:satis@example.com", false, {}, {QStringLiteral("mailto:satis@example.com")}},
        {"a file path is never opened", "EXT:/etc/passwd", false, {}, {}},
        {"a program is never started", "EXT:file:///usr/bin/xterm", false, {}, {}},
        {"other schemes are refused", "EXT:javascript:alert(1)", false, {}, {}},
        {"internal link without handler does nothing", "INT:sayfa2", false, {}, {}},
        {"plain link without handler is opened", "https://example.com/x", false, {}, {QStringLiteral("https://example.com/x")}},
        {"plain non-web link without handler is refused", "notepad.exe", false, {}, {}},
        {"internal link goes to the first matching handler", "int:sayfa2", true, {QStringLiteral("say>fa2")}, {}},
        {"plain link handled whole", "go:12", true, {QStringLiteral("go:>12")}, {}},
        {"handler prefixes are case-sensitive", "GO:12", true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_handled.clear();
        m_opener->opened.clear();
        // Handlers are registered once, at the first case that wants them, and stay registered.
        // For that reason every case without handlers is listed before them.
        if (c.withHandlers && m_prefixes.isEmpty()) {
            // "say" is registered before "sayfa", so "int:sayfa2" goes to "say" with rest "fa2".
            // The first registered prefix that matches wins, not the longest one.
            addHandler(QStringLiteral("say"));
            addHandler(QStringLiteral("sayfa"));
            addHandler(QStringLiteral("go:"));
        }
        HandleHyperlink(nullptr, QString::fromUtf8(c.link));
        EXPECT_EQ(m_handled, c.handled);
        EXPECT_EQ(m_opener->opened, c.opened);
    }
}

TEST_F(Hyperlinks, NothingOpensWithoutConfirmationOrOpener)
{
    m_opener->answer = false;
    HandleHyperlink(nullptr, QStringLiteral("EXT:https://example.com"));
    // Confirmation is asked with the link after its EXT: prefix is removed.
    EXPECT_EQ(m_opener->asked, QStringList{QStringLiteral("https://example.com")});
    EXPECT_TRUE(m_opener->opened.isEmpty());

    BRSetLinkOpener(nullptr);
    HandleHyperlink(nullptr, QStringLiteral("EXT:https://example.com")); // no opener: ignored
    // With no opener installed, the link is dropped before anyone is asked, so the count stays at
    // 1.
    EXPECT_EQ(m_opener->asked.size(), 1);
}

TEST(TBRPreviewInterface, RegisteredClassShowsThePrinter)
{
    struct Seen {
        int shows = 0;
        int modals = 0;
        std::shared_ptr<TBRPrinter> printer;
    };
    auto seen = std::make_shared<Seen>();
    class Recording : public TBRPreviewInterface
    {
    public:
        explicit Recording(std::shared_ptr<Seen> s) : m_seen(std::move(s)) {}
        QObject *Show(const std::shared_ptr<TBRPrinter> &p) override
        {
            ++m_seen->shows;
            m_seen->printer = p;
            return nullptr;
        }
        void ShowModal(const std::shared_ptr<TBRPrinter> &p) override
        {
            ++m_seen->modals;
            m_seen->printer = p;
        }

    private:
        std::shared_ptr<Seen> m_seen;
    };
    printtest::ScopedPrintSystem system(printtest::ScopedPrintSystem::noPrinters());
    // The factory builds a new Recording for each preview, and all of them share one Seen record.
    BRSetPreviewClass([seen] { return std::make_unique<Recording>(seen); });
    std::shared_ptr<TBRPrinter> printer = TBRPrinter::Create(nullptr);
    printer->PreviewModal();
    printer->Preview();
    EXPECT_EQ(seen->modals, 1);
    EXPECT_EQ(seen->shows, 1);
    // Both calls were handed the same shared printer instance that Create returned.
    EXPECT_EQ(seen->printer, printer); // the preview shares the printer object

    int callbacks = 0;
    printer->OnPreview = [&](TBRPrinter &) { ++callbacks; };
    printer->PreviewModal();
    EXPECT_EQ(callbacks, 1);
    // Once OnPreview is set, it replaces the registered class: the callback runs and no further
    // modal preview is shown.
    EXPECT_EQ(seen->modals, 1);
    BRSetPreviewClass(nullptr);
    // Drops the printer reference stored in Seen, so the printer is no longer held through that
    // record.
    seen->printer.reset();
}
