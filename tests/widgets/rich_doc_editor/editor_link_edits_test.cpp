// Editing existing links (rewrite, remove, delete, bracket text) in every
// kind of text node, and the wiki link list from typing to the finished link.
#include "editor_state_fixture.h"

#include "platform/clipboard.h"
#include "platform/url_launcher.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_overlay.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

namespace editor_link_edits_test {

using namespace editor_state_fixture;
using links::NoteBlockInfo;

const AttributionPtr kBold = named(QStringLiteral("bold"));

class LinkEditsTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make(adjust);
        s.initEditorWithNodes(std::move(nodes));
        frame();
        return s;
    }
    NodePtr node(const QString& id) const { return state->document()->nodeById(id); }
    const AttributedText& textAt(const QString& id) const { return asText(node(id))->text(); }
    DocumentPosition caretNow() const { return state->composer()->selection()->extent; }
    bool key(int k) { return state->typing().processKey(KeyEventInfo::down(k)); }
    std::optional<QString> wikiTargetAt(const QString& id, int offset) const {
        for (const auto& a : textAt(id).attributionsAt(offset)) {
            if (const auto* w = dynamic_cast<const WikiLinkAttribution*>(a.get())) return w->target();
        }
        return std::nullopt;
    }
};

AttributedText boldLinked(const QString& text, int s, int e, const AttributionPtr& link) {
    AttributedText t(text);
    t.addAttribution(kBold, 0, text.size() - 1);
    t.addAttribution(link, s, e);
    return t;
}

TEST_F(LinkEditsTest, LinkEditsKeepBoldAndTheNodeKindInEveryTextNode) {
    const auto web = std::make_shared<LinkAttribution>("https://a.org");
    const QString text = QStringLiteral("go to site now");  // "site" is 6..9
    open({std::make_shared<ParagraphNode>("p", boldLinked(text, 6, 9, web)),
          std::make_shared<ListItemNode>("l", ListItemType::Ordered, boldLinked(text, 6, 9, web), 2),
          std::make_shared<TaskNode>("t", boldLinked(text, 6, 9, web), true, 1)});

    for (const QString id : {"p", "l", "t"}) {
        SCOPED_TRACE(id.toStdString());
        state->links().removeUniversalLinkAtNodeRange(node(id), {6, 9});
        EXPECT_EQ(textAt(id).text(), text);
        EXPECT_FALSE(textAt(id).hasAttributionIdAt(7, "link"));
        EXPECT_TRUE(textAt(id).hasAttributionThroughout(kBold, 0, text.size() - 1)) << "bold stays";
        EXPECT_EQ(caretNow(), DocumentPosition::text(id, 6));

        state->links().replaceNativeWikiLinkSpanInParagraph(node(id), QStringLiteral("Plan"), QStringLiteral("Plan"), {6, 9});
        EXPECT_EQ(wikiTargetAt(id, 6), QStringLiteral("Plan"));
        EXPECT_TRUE(textAt(id).hasAttributionThroughout(kBold, 0, 5));
        EXPECT_TRUE(textAt(id).hasAttributionThroughout(kBold, 10, 13));
        EXPECT_FALSE(textAt(id).hasAttributionAt(7, kBold)) << "the new text is not bold";
        EXPECT_EQ(caretNow(), DocumentPosition::text(id, 10));
    }
    const auto* list = nodeAs<ListItemNode>(node("l"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type(), ListItemType::Ordered);
    EXPECT_EQ(list->indent(), 2);
    const auto* task = nodeAs<TaskNode>(node("t"));
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isComplete());
    EXPECT_EQ(task->indent(), 1);

    // A wiki link turned into a web link by typing an address.
    state->links().replaceNativeWebLinkSpanInParagraph(node("p"), QStringLiteral("docs"), QStringLiteral("https://d.org"),
                                               {6, 9});
    EXPECT_TRUE(textAt("p").hasAttributionIdAt(6, "link"));
    EXPECT_FALSE(wikiTargetAt("p", 6));
}

TEST_F(LinkEditsTest, DeletingAndRangesOutsideTheText) {
    const auto web = std::make_shared<LinkAttribution>("https://a.org");
    AttributedText t(QStringLiteral("see site"));
    t.addAttribution(web, 4, 7);
    open({std::make_shared<ParagraphNode>("p", t)});
    state->links().removeUniversalLinkAtNodeRange(node("p"), {9, 3});
    EXPECT_TRUE(textAt("p").hasAttributionIdAt(5, "link")) << "an inverted range changes nothing";
    state->links().deleteUniversalLinkAtNodeRange(node("p"), {4, 7});
    EXPECT_EQ(textOf("p"), QStringLiteral("see "));
    EXPECT_EQ(caretNow(), DocumentPosition::text("p", 4)) << "caret at the end of what is left";
}

TEST_F(LinkEditsTest, BracketTextRewriteTakesHistoryAndPlacesTheCaret) {
    open({para("p", "a [[Plan]] b")});
    state->links().replaceLinkInRange(node("p"), 2, 10, QStringLiteral("[[Plan|the plan]]"));
    EXPECT_EQ(textOf("p"), QStringLiteral("a [[Plan|the plan]] b"));
    EXPECT_EQ(caretNow().position.offset, 19);
    state->links().replaceLinkInRange(node("p"), 5, 99, QStringLiteral("x"));
    EXPECT_EQ(textOf("p"), QStringLiteral("a [[Plan|the plan]] b")) << "end past the text";
}

TEST_F(LinkEditsTest, WikiLinkInsertionKeepsBoldAroundIt) {
    AttributedText t(QStringLiteral("see [[Pl here"));
    t.addAttribution(kBold, 0, t.length() - 1);
    open({std::make_shared<ParagraphNode>("p", t)});
    state->links().insertWikiLinkCore(QStringLiteral("Plan"), "p", 8, 4, QStringLiteral("Plan"));
    EXPECT_EQ(textOf("p"), QStringLiteral("see Plan here"));
    EXPECT_TRUE(textAt("p").hasAttributionThroughout(kBold, 0, 3));
    EXPECT_TRUE(textAt("p").hasAttributionThroughout(kBold, 8, 12));
    EXPECT_EQ(wikiTargetAt("p", 4), QStringLiteral("Plan"));
    EXPECT_EQ(caretNow(), DocumentPosition::text("p", 8));
    EXPECT_TRUE(std::none_of(state->composer()->typingStyles().cbegin(), state->composer()->typingStyles().cend(),
                             [](const AttributionPtr& a) { return a->id() == QLatin1String("wiki_link"); }));
}

TEST_F(LinkEditsTest, TypingBracketsListsTitlesAndDownEnterLinksTheChoice) {
    QStringList asked;
    open({para("p", "")}, [&asked](RichDocEditorParams& p) {
        p.queryWikiLinks = [&asked](const QString& q) {
            asked << q;
            QStringList all{"Plaza", "Plan", "Other"};
            QStringList out;
            for (const auto& t : all) {
                if (t.contains(q, Qt::CaseInsensitive)) out << t;
            }
            return out;
        };
    });
    caret("p", 0);
    typeAt("p", 0, "see [[");
    EXPECT_TRUE(state->links().wikiCompletion().showing);
    EXPECT_EQ(state->links().wikiCompletion().entries.size(), 3);
    EXPECT_EQ(state->links().wikiCompletion().triggerStart, 4);
    typeAt("p", 6, "Pl");
    ASSERT_EQ(state->links().wikiCompletion().entries.size(), 2);
    EXPECT_EQ(asked.last(), QStringLiteral("Pl"));

    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(state->links().wikiCompletion().selected, 0) << "Down on the last wraps to the first";
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(state->links().wikiCompletion().selected, 1) << "Up on the first wraps to the last";
    EXPECT_TRUE(key(Qt::Key_Return));

    EXPECT_FALSE(state->links().wikiCompletion().showing);
    EXPECT_EQ(textOf("p"), QStringLiteral("see [[Plan]]"));
    EXPECT_EQ(caretNow().position.offset, 10) << "just before the closing brackets";
    ASSERT_TRUE(state->links().pendingWikiLink());
    frame();

    // Leaving the brackets finishes the link, whatever the reactions did first.
    caret("p", textOf("p").size());
    frame();
    const int p = textOf("p").indexOf(QStringLiteral("Plan"));
    ASSERT_GE(p, 0);
    EXPECT_EQ(wikiTargetAt("p", p), QStringLiteral("Plan"));
    EXPECT_FALSE(state->links().pendingWikiLink());

    typeAt("p", textOf("p").size(), " [[zz");
    EXPECT_FALSE(state->links().wikiCompletion().showing) << "no title matches";
    typeAt("p", textOf("p").size(), "\n");
    EXPECT_FALSE(state->links().wikiCompletion().showing);
}

TEST_F(LinkEditsTest, HashAfterALinkFetchesOnceAndTheLatestAnswerWins) {
    QList<std::shared_ptr<QPromise<QList<NoteBlockInfo>>>> fetches;
    AttributedText t(QStringLiteral("Plan"));
    t.addAttribution(std::make_shared<WikiLinkAttribution>("Plan"), 0, 3);
    open({std::make_shared<ParagraphNode>("p", t)}, [&fetches](RichDocEditorParams& p) {
        p.existingNoteTitles = {"Plan", "Other"};
        p.noteTitle = "Today";
        p.fetchNoteBlocks = [&fetches](QString) -> QCoro::Task<QList<NoteBlockInfo>> {
            auto promise = std::make_shared<QPromise<QList<NoteBlockInfo>>>();
            promise->start();
            fetches << promise;
            auto future = promise->future();
            co_return co_await future;
        };
    });
    auto settle = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    const QList<NoteBlockInfo> blocks = {{"b1", "Intro", "heading2", QStringLiteral("Intro")},
                                         {"b2", "Goals", "heading2", QStringLiteral("Goals")},
                                         {"b3", "body", "paragraph", std::nullopt}};
    caret("p", 4);
    typeAt("p", 4, "#");
    ASSERT_EQ(fetches.size(), 1);
    EXPECT_TRUE(state->links().wikiCompletion().loading);
    EXPECT_TRUE(state->links().wikiCompletion().showing);
    EXPECT_TRUE(key(Qt::Key_Down)) << "swallowed while loading";
    typeAt("p", 5, "G");
    ASSERT_EQ(fetches.size(), 2);

    fetches[1]->addResult(blocks);
    fetches[1]->finish();
    settle();
    ASSERT_EQ(state->links().wikiCompletion().entries.size(), 1);
    EXPECT_EQ(state->links().wikiCompletion().entries[0].label, QStringLiteral("Plan › Goals"));
    EXPECT_EQ(state->links().wikiCompletion().triggerStart, 0);

    fetches[0]->addResult(QList<NoteBlockInfo>{{"x", "Stale", "heading", QStringLiteral("Stale")}});
    fetches[0]->finish();
    settle();
    EXPECT_EQ(state->links().wikiCompletion().entries[0].target, QStringLiteral("Plan#Goals")) << "an older answer is dropped";

    typeAt("p", 6, "o");
    EXPECT_EQ(fetches.size(), 2) << "the second query on the note comes from the cache";
    EXPECT_EQ(state->links().wikiCompletion().entries.size(), 1);

    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(textOf("p"), QStringLiteral("Plan › Goals"));
    EXPECT_EQ(wikiTargetAt("p", 0), QStringLiteral("Plan#Goals"));

    // "#^" lists every block; an unknown title lists nothing.
    typeAt("p", textOf("p").size(), " x");
    state->links().dismissWikiLinkOverlay();
    state->links().openWikiCompletion(0, QStringLiteral("plan#^bo"));
    ASSERT_EQ(state->links().wikiCompletion().entries.size(), 1);
    EXPECT_EQ(state->links().wikiCompletion().entries[0].target, QStringLiteral("Plan#^b3"));
    state->links().openWikiCompletion(0, QStringLiteral("Nowhere#"));
    EXPECT_FALSE(state->links().wikiCompletion().showing);
}

TEST_F(LinkEditsTest, EscapeClosesTheLoadingListAndAFailedFetchClosesIt) {
    bool fail = false;
    AttributedText t(QStringLiteral("Plan"));
    t.addAttribution(std::make_shared<WikiLinkAttribution>("Plan"), 0, 3);
    std::shared_ptr<QPromise<QList<NoteBlockInfo>>> pending;
    open({std::make_shared<ParagraphNode>("p", t)}, [&](RichDocEditorParams& p) {
        p.existingNoteTitles = {"Plan"};
        p.fetchNoteBlocks = [&](QString) -> QCoro::Task<QList<NoteBlockInfo>> {
            if (fail) throw std::runtime_error("offline");
            pending = std::make_shared<QPromise<QList<NoteBlockInfo>>>();
            pending->start();
            auto future = pending->future();
            co_return co_await future;
        };
    });
    caret("p", 4);
    typeAt("p", 4, "#");
    EXPECT_TRUE(state->links().wikiCompletion().loading);
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(state->links().wikiCompletion().showing);
    EXPECT_FALSE(key(Qt::Key_Escape)) << "nothing to close any more";
    pending->addResult(QList<NoteBlockInfo>{{"b", "H", "heading", QStringLiteral("H")}});
    pending->finish();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(state->links().wikiCompletion().showing) << "a late answer does not reopen it";

    fail = true;
    state->links().dismissWikiLinkOverlay();
    state->links().openWikiCompletion(0, QStringLiteral("Plan#x"));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(state->links().wikiCompletion().showing) << "a failed fetch closes the list";
}

TEST_F(LinkEditsTest, LinkMenusCopyRemoveJumpAndOpen) {
    auto clipboard = std::make_unique<MemoryClipboard>();
    auto* copied = clipboard.get();
    Clipboard::setInstance(std::move(clipboard));
    auto launcher = std::make_unique<MemoryUrlLauncher>();
    auto* launched = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    QStringList jumps;
    QStringList attachments;
    AttributedText t(QStringLiteral("Plan and site"));
    t.addAttribution(std::make_shared<WikiLinkAttribution>("Plan"), 0, 3);
    t.addAttribution(kBold, 9, 12);
    t.addAttribution(std::make_shared<LinkAttribution>("https://a.org/x?y=1"), 9, 12);
    open({std::make_shared<ParagraphNode>("p", t)}, [&](RichDocEditorParams& p) {
        p.onLinkClick = [&jumps](const QString& target) { jumps << target; };
        p.openAttachment = [&attachments](QString id, QString, std::optional<QString>) -> QCoro::Task<> {
            attachments << id;
            co_return;
        };
    });

    state->links().showLinkMenu("Plan", {100, 200}, node("p"), {0, 3});
    ASSERT_TRUE(state->links().linkMenuOpen());
    EXPECT_EQ(state->links().linkMenu()->globalPos, QPointF(100, 215));
    QStringList labels;
    for (const auto& r : state->links().linkMenu()->rows) labels << r.label;
    EXPECT_EQ(labels, (QStringList{bilingual("Jump to: ", "跳转: ") + "Plan", bilingual("Edit Link", "修改链接"),
                                   bilingual("Copy Link", "复制链接"), bilingual("Remove Link", "移除链接"),
                                   bilingual("Delete Link", "删除链接")}));
    state->links().closeLinkMenu(QStringLiteral("copy"));
    EXPECT_FALSE(state->links().linkMenuOpen());
    EXPECT_EQ(copied->text(), QStringLiteral("[[Plan]]"));
    state->links().showLinkMenu("Plan", {}, node("p"), {0, 3});
    state->links().closeLinkMenu(QStringLiteral("jump"));
    EXPECT_EQ(jumps, QStringList{"Plan"});
    state->links().showLinkMenu("Plan", {}, node("p"), {0, 3});
    state->links().closeLinkMenu();
    EXPECT_EQ(jumps.size(), 1) << "closing without a choice does nothing";

    state->links().showWebLinkMenu("https://a.org/x?y=1", {}, node("p"), {9, 12});
    EXPECT_EQ(state->links().linkMenu()->rows.first().label, bilingual("Open Web Page", "打开网页"));
    state->links().closeLinkMenu(QStringLiteral("copy"));
    EXPECT_EQ(copied->text(), QStringLiteral("https://a.org/x?y=1")) << "the address exactly as stored";
    state->links().showWebLinkMenu("https://a.org/x?y=1", {}, node("p"), {9, 12});
    state->links().closeLinkMenu(QStringLiteral("launch"));
    ASSERT_EQ(launched->opened().size(), 1);
    state->links().showWebLinkMenu("https://a.org/x?y=1", {}, node("p"), {9, 12});
    state->links().closeLinkMenu(QStringLiteral("remove"));
    EXPECT_EQ(textOf("p"), QStringLiteral("Plan and site"));
    EXPECT_FALSE(EditorLinks::linkAtIndex(textAt("p"), 10));
    EXPECT_TRUE(textAt("p").hasAttributionThroughout(kBold, 9, 12)) << "Remove Link keeps the bold";

    state->links().showWebLinkMenu("file:///etc/hosts", {}, node("p"), {9, 12});
    EXPECT_EQ(state->links().linkMenu()->rows.first().label, bilingual("Open File", "打开文件"));

    // Opening from a note: a file only after the confirmation, attachments to the pane.
    QStringList asked;
    state->links().confirmOpenLocalFile = [&asked](QString path) -> QCoro::Task<bool> {
        asked << path;
        co_return false;
    };
    QTemporaryDir dir;
    const QString doc = dir.filePath("notes.txt");
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString docUrl = QUrl::fromLocalFile(doc).toString();
    EXPECT_FALSE(coro::waitFor(state->links().openExternalUrl(docUrl)));
    EXPECT_TRUE(asked.isEmpty()) << "a plain click never opens a file";
    EXPECT_FALSE(coro::waitFor(state->links().openExternalUrl(docUrl, true)));
    EXPECT_EQ(asked, QStringList{doc});
    EXPECT_FALSE(coro::waitFor(state->links().openExternalUrl("javascript:alert(1)", true)));
    EXPECT_TRUE(coro::waitFor(state->links().openExternalUrl("att://r%2F1")));
    EXPECT_EQ(attachments, QStringList{"r/1"});
    EXPECT_EQ(launched->opened().size(), 1) << "nothing else reached the desktop";

    Clipboard::setInstance(nullptr);
    UrlLauncher::setInstance(nullptr);
}

TEST_F(LinkEditsTest, EditLinkFromTheMenuRewritesBracketTextAndNativeLinks) {
    AttributedText t(QStringLiteral("Plan"));
    t.addAttribution(std::make_shared<WikiLinkAttribution>("Plan"), 0, 3);
    open({para("a", "see [[Plan|the plan]] now"), std::make_shared<ParagraphNode>("b", t)});

    auto editing = state->links().editLinkTarget(node("a"), {6, 18}, QStringLiteral("Plan"));
    auto* dialog = state->links().linkDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title(), bilingual("Edit Link", "修改链接"));
    EXPECT_EQ(dialog->target(), QStringLiteral("Plan"));
    EXPECT_EQ(dialog->displayText(), QStringLiteral("the plan"));
    dialog->editDisplayText("");
    dialog->editTarget("Goals");
    dialog->settleTarget();
    ASSERT_TRUE(dialog->confirm());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(textOf("a"), QStringLiteral("see [[Goals|Goals]] now")) << "an emptied display text reports the target";

    auto editingNative = state->links().editLinkTarget(node("b"), {0, 3}, QStringLiteral("Plan"));
    dialog = state->links().linkDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->displayText().isEmpty()) << "the shown text equals the target";
    dialog->editTarget("https://plan.org");
    dialog->settleTarget();
    ASSERT_TRUE(dialog->confirm());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(textOf("b"), QStringLiteral("https://plan.org"));
    const auto web = EditorLinks::linkAtIndex(textAt("b"), 0);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->url(), QStringLiteral("https://plan.org"));
    EXPECT_FALSE(wikiTargetAt("b", 0));
}

// Offsets 10 px apart along one line of node "p"; y picks the node.
class HoverLayout : public EditorLayoutPort {
public:
    std::optional<QRectF> rectForPosition(const DocumentPosition&) override { return QRectF(0, 0, 1, 20); }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(0, 0, 800, 600); }
    std::optional<DocumentPosition> positionAtGlobal(const QPointF& p) override {
        return DocumentPosition::text(p.y() < 100 ? "p" : "l", int(p.x() / 10));
    }
};

TEST_F(LinkEditsTest, LinkUnderThePointerAndItsCards) {
    // "ab Plan cd site": wiki link 3..6, web link 11..14.
    AttributedText t(QStringLiteral("ab Plan cd site"));
    t.addAttribution(std::make_shared<WikiLinkAttribution>("Plan"), 3, 6);
    t.addAttribution(std::make_shared<LinkAttribution>("https://s.org"), 11, 14);
    AttributedText li(QStringLiteral("site"));
    li.addAttribution(std::make_shared<LinkAttribution>("https://s.org"), 0, 3);
    QStringList contentAsked;
    QStringList followed;
    open({std::make_shared<ParagraphNode>("p", t), std::make_shared<ListItemNode>("l", ListItemType::Unordered, li)},
         [&contentAsked, &followed](RichDocEditorParams& p) {
             p.onLinkClick = [&followed](const QString& target) { followed << target; };
             p.queryNoteContentForPreview = [&contentAsked](QString title) -> QCoro::Task<std::optional<QString>> {
                 contentAsked << title;
                 if (title != QLatin1String("Plan")) co_return std::nullopt;
                 co_return QStringLiteral("# Plan\nSteps ![x](y.png)");
             };
             p.queryNoteTagsForPreview = [](QString) -> QCoro::Task<QStringList> {
                 co_return QStringList{"work", "q3"};
             };
         });
    HoverLayout layout;
    state->viewPorts().setLayoutPort(&layout);
    state->overlay().setOverlayGeometry(QRectF(0, 0, 800, 600));

    // o, then o - 1, then o + 1.
    const QList<std::pair<int, std::optional<QString>>> offsets = {
        {2, "Plan"}, {3, "Plan"}, {6, "Plan"}, {7, "Plan"}, {8, std::nullopt}, {10, "https://s.org"}, {15, "https://s.org"}};
    for (const auto& [o, target] : offsets) {
        const auto hit = EditorLinks::linkHitAround(node("p"), o);
        EXPECT_EQ(hit ? std::optional(hit->target) : std::nullopt, target) << o;
    }

    state->links().onLinkHover({125, 10});  // offset 12: the web link
    EXPECT_TRUE(state->links().isPointerOverLink());
    advance(349ms);
    EXPECT_FALSE(state->links().linkCard());
    advance(1ms);
    ASSERT_TRUE(state->links().linkCard());
    EXPECT_EQ(state->links().linkCard()->label, QStringLiteral("Link: site\nURL: https://s.org"));
    EXPECT_FALSE(state->links().linkCard()->preview);

    state->links().onLinkHover({85, 10});  // offset 8: no link
    EXPECT_FALSE(state->links().linkCard());
    EXPECT_FALSE(state->links().isPointerOverLink());

    state->links().onLinkHover({45, 10});  // the wiki link
    advance(599ms);
    EXPECT_FALSE(state->links().linkCard());
    advance(1ms);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(state->links().linkCard());
    EXPECT_TRUE(state->links().linkCard()->preview);
    EXPECT_EQ(state->links().linkCard()->target, QStringLiteral("Plan"));
    EXPECT_EQ(state->links().linkCard()->tags, (QStringList{"work", "q3"}));
    EXPECT_EQ(contentAsked, QStringList{"Plan"});
    EXPECT_TRUE(state->typing().onKeyEvent(KeyEventInfo::down(Qt::Key_Escape)));
    EXPECT_FALSE(state->links().linkCard()) << "Escape closes the card";

    // In a list item only the address is shown.
    state->links().onLinkHover({15, 150});
    advance(350ms);
    ASSERT_TRUE(state->links().linkCard());
    EXPECT_EQ(state->links().linkCard()->label, QStringLiteral("URL：https://s.org"));

    // A secondary click on a link opens its menu; with it open nothing shows.
    EXPECT_FALSE(state->links().openLinkMenuAt({85, 10}));
    ASSERT_TRUE(state->links().openLinkMenuAt({45, 10}));
    EXPECT_FALSE(state->links().linkMenu()->web);
    EXPECT_EQ(state->links().linkMenu()->link, QStringLiteral("Plan"));
    EXPECT_FALSE(state->links().linkCard()) << "opening a menu closes the card";
    state->links().onLinkHover({125, 10});
    advance(1000ms);
    EXPECT_FALSE(state->links().linkCard());
    state->links().closeLinkMenu();

    // Control-click follows: a note to the pane, a web address to the desktop.
    auto launcher = std::make_unique<MemoryUrlLauncher>();
    auto* launched = launcher.get();
    UrlLauncher::setInstance(std::move(launcher));
    EXPECT_TRUE(state->links().followLinkAt({45, 10}));
    EXPECT_EQ(followed, QStringList{"Plan"});
    EXPECT_TRUE(state->links().followLinkAt({125, 10}));
    ASSERT_EQ(launched->opened().size(), 1);
    EXPECT_EQ(launched->opened().first().toString(), QStringLiteral("https://s.org"));
    UrlLauncher::setInstance(nullptr);
    state->viewPorts().setLayoutPort(nullptr);
}

}  // namespace editor_link_edits_test
