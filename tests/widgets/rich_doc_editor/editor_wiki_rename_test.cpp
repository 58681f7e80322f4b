// Renamed notes: the open document's wiki links follow the new title; and
// the finders and the reveal behind scrolling to a block, task or heading.
#include "editor_state_fixture.h"

#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_reveal.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

namespace editor_wiki_rename_test {

using namespace editor_state_fixture;

struct Link {
    int start;
    int end;  // inclusive
    QString target;
};

AttributedText linkedText(const QString& text, const QList<Link>& links) {
    AttributedText t(text);
    for (const Link& l : links) t.addAttribution(std::make_shared<WikiLinkAttribution>(l.target), l.start, l.end);
    return t;
}

QList<Link> linksOf(const AttributedText& t) {
    QList<Link> out;
    for (const auto& span : t.spansIn(0, t.length() - 1)) {
        if (const auto* w = dynamic_cast<const WikiLinkAttribution*>(span.attribution.get())) {
            out << Link{span.start, span.end, w->target()};
        }
    }
    std::sort(out.begin(), out.end(), [](const Link& a, const Link& b) { return a.start < b.start; });
    return out;
}

class ContentLayout : public EditorLayoutPort {
public:
    explicit ContentLayout(RichDocEditorState& s) : s_(s) {}
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        const int i = s_.document()->indexOf(p.nodeId);
        if (i < 0) return std::nullopt;
        return QRectF(0, 100 * i, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(0, 0, 500, 300); }

private:
    RichDocEditorState& s_;
};

class Scroll : public EditorScrollPort {
public:
    bool hasPosition() const override { return true; }
    double offset() const override { return position; }
    double maxExtent() const override { return 1000; }
    void jumpTo(double o) override { position = o; }
    void animateTo(double o, int ms) override {
        targets << o;
        durations << ms;
        position = o;
    }
    double position = 0;
    QList<double> targets;
    QList<int> durations;
};

class WikiRenameTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make([this](RichDocEditorParams& p) { p.controller = &controller; });
        s.initEditorWithNodes(std::move(nodes));
        for (int i = 0; i < 10 && (advance(0ms), s.frames().hasPendingFrameCallbacks()); ++i) frame();
        drafts.clear();
        return s;
    }
    const AttributedText& text(const QString& id) const { return asText(state->document()->nodeById(id))->text(); }

    WysController controller;
};

TEST_F(WikiRenameTest, AlphaToBetaRewritesTitlesLabelsAndSuffixes) {
    struct Case {
        const char* name;
        QString text;
        QList<Link> links;
        QString newText;
        QList<Link> newLinks;
    };
    const QList<Case> cases{
        {"title shown in lower case", "see alpha now", {{4, 8, "Alpha"}}, "see Beta now", {{4, 7, "Beta"}}},
        {"label kept, heading target", "read the intro", {{9, 13, "alpha#Intro"}}, "read the intro", {{9, 13, "Beta#Intro"}}},
        {"other note left alone", "Alphabet here", {{0, 7, "Alphabet"}}, "Alphabet here", {{0, 7, "Alphabet"}}},
        {"title with heading target follows too", "go Alpha", {{3, 7, "Alpha#Intro"}}, "go Beta", {{3, 6, "Beta#Intro"}}},
        {"two titles shift the second", "Alpha and Alpha", {{0, 4, "Alpha"}, {10, 14, "Alpha"}}, "Beta and Beta",
         {{0, 3, "Beta"}, {9, 12, "Beta"}}},
    };
    for (const Case& c : cases) {
        auto& s = open({std::make_shared<ParagraphNode>("p", linkedText(c.text, c.links))});
        controller.updateWikiLinkTargets("Alpha", "Beta");
        EXPECT_EQ(text("p").text(), c.newText) << c.name;
        const auto got = linksOf(text("p"));
        ASSERT_EQ(got.size(), c.newLinks.size()) << c.name;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, c.newLinks[i].start) << c.name;
            EXPECT_EQ(got[i].end, c.newLinks[i].end) << c.name;
            EXPECT_EQ(got[i].target, c.newLinks[i].target) << c.name;
        }
        EXPECT_EQ(drafts.size(), 1) << c.name << ": the draft goes at once";
        (void)s;
    }
}

TEST_F(WikiRenameTest, LongerTitleIsLinkedWholeAndBoldAfterItShifts) {
    AttributedText t = linkedText("Alpha bold", {{0, 4, "Alpha"}});
    t.addAttribution(named("bold"), 6, 9);
    auto& s = open({std::make_shared<ParagraphNode>("p", t)});
    s.links().updateWikiLinkTargets("Alpha", "Alphabet Soup");
    EXPECT_EQ(text("p").text(), "Alphabet Soup bold");
    const auto links = linksOf(text("p"));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].end, 12) << "the whole new title is the link";
    for (int i = 14; i < 18; ++i) EXPECT_TRUE(text("p").hasAttributionIdAt(i, "bold")) << i;
    EXPECT_FALSE(text("p").hasAttributionIdAt(13, "bold"));
}

TEST_F(WikiRenameTest, CaseOnlyChangeRewritesIdenticalDoesNothing) {
    auto& s = open({std::make_shared<ParagraphNode>("p", linkedText("Alpha", {{0, 4, "Alpha"}}))});
    s.links().updateWikiLinkTargets("Alpha", "Alpha");
    EXPECT_TRUE(drafts.isEmpty());
    s.links().updateWikiLinkTargets("Alpha", "ALPHA");
    EXPECT_EQ(text("p").text(), "ALPHA");
    EXPECT_EQ(linksOf(text("p")).first().target, "ALPHA");
}

TEST_F(WikiRenameTest, TaskAndListItemKeepTheirKind) {
    auto& s = open({std::make_shared<TaskNode>("t", linkedText("do Alpha", {{3, 7, "Alpha"}}), true),
                    std::make_shared<ListItemNode>("l", ListItemType::Ordered, linkedText("Alpha", {{0, 4, "Alpha"}}), 1)});
    s.links().updateWikiLinkTargets("Alpha", "Beta");
    const auto* task = dynamic_cast<const TaskNode*>(s.document()->nodeById("t").get());
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isComplete());
    EXPECT_EQ(task->text().text(), "do Beta");
    const auto* item = dynamic_cast<const ListItemNode*>(s.document()->nodeById("l").get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), ListItemType::Ordered);
    EXPECT_EQ(item->indent(), 1);
    EXPECT_EQ(item->text().text(), "Beta");
}

TEST_F(WikiRenameTest, BlockFinders) {
    auto heading = [](const QString& id, const QString& text) {
        return para(id, text, {{"qvHeadingLevel", 1}});
    };
    auto& s = open({para("x-abc-y", "no"), para("p1", "text with ^abc anchor"), para("abcdef", "prefix id"),
                    heading("h0", "First"), heading("h1", "ABC"), heading("h2", "Third"),
                    std::make_shared<TaskNode>("t", AttributedText("buy twenty one apples today")), para("abc", "exact")});
    EXPECT_EQ(s.blockReveal().findBlockForScrollId("^abc"), QString("abc"));
    EXPECT_EQ(s.blockReveal().findBlockForScrollId(""), std::nullopt);
    EXPECT_EQ(s.blockReveal().findBlockForScrollId("^"), std::nullopt);
    s.document()->deleteNode("abc");
    EXPECT_EQ(s.blockReveal().findBlockForScrollId("^abc"), QString("p1")) << "then the paragraph holding the anchor";
    s.document()->deleteNode("p1");
    EXPECT_EQ(s.blockReveal().findBlockForScrollId("abc"), QString("abcdef")) << "then an id beginning or ending with it";
    s.document()->deleteNode("abcdef");
    EXPECT_EQ(s.blockReveal().findBlockForScrollId("^abc"), QString("h1")) << "then a heading of that text in any case";

    EXPECT_EQ(s.blockReveal().findBlockForTaskText("buy twenty one apples today and tomorrow too"), QString("t"))
        << "the first 20 characters suffice";
    EXPECT_EQ(s.blockReveal().findBlockForTaskText("nothing like it at all"), std::nullopt);
    EXPECT_EQ(s.blockReveal().findHeadingByIndex(2), QString("h2"));
    EXPECT_EQ(s.blockReveal().findHeadingByIndex(-1), QString("h0"));
    EXPECT_EQ(s.blockReveal().findHeadingByIndex(3), std::nullopt);
}

TEST_F(WikiRenameTest, RevealPlacesTheCaretAndScrolls60AboveClamped) {
    QList<NodePtr> nodes;
    for (int i = 0; i < 20; ++i) nodes << para(QString("n%1").arg(i), QString("line %1").arg(i));
    auto& s = open(nodes);
    ContentLayout layout(s);
    Scroll scroll;
    s.viewPorts().setLayoutPort(&layout);
    s.viewPorts().setScrollPort(&scroll);
    controller.scrollToBlockById("n5");
    EXPECT_TRUE(scroll.targets.isEmpty()) << "after the next frame";
    frame();
    EXPECT_EQ(s.getCurrentSelection()->extent, DocumentPosition::text("n5", 0));
    ASSERT_EQ(scroll.targets.size(), 1);
    EXPECT_DOUBLE_EQ(scroll.targets[0], 500 - 60);
    EXPECT_EQ(scroll.durations[0], 300);
    controller.scrollToBlockById("n0");
    frame();
    EXPECT_DOUBLE_EQ(scroll.targets.last(), 0);
    controller.scrollToBlockById("n19");
    frame();
    EXPECT_DOUBLE_EQ(scroll.targets.last(), 1000);
    controller.scrollToBlockById("missing");
    frame();
    EXPECT_EQ(scroll.targets.size(), 3);
}

}  // namespace editor_wiki_rename_test
