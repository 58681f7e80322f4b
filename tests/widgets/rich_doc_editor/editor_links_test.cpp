// Links while text is edited: the link span at an offset, the sticky web
// link, the delayed cut-back of grown wiki links and the keys that treat link
// syntax as one unit.
#include "editor_state_fixture.h"

#include "core/links/link_syntax.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_link_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"

namespace editor_links_test {

using namespace editor_state_fixture;
using editor_state_fixture::para;

NodePtr linked(const QString& id, const QString& text, const AttributionPtr& link, int start, int end) {
    AttributedText t(text);
    t.addAttribution(link, start, end);
    return std::make_shared<ParagraphNode>(id, t);
}

class LinksTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make();
        s.initEditorWithNodes(std::move(nodes));
        frame();
        return s;
    }
    const AttributedText& textOf(const QString& id) const {
        return asText(state->document()->nodeById(id))->text();
    }
    std::optional<DocumentSelection> sel() const { return state->composer()->selection(); }
};

TEST_F(LinksTest, SyntaxMarksAreAllDistinctAndNeverMerge) {
    const auto a = std::make_shared<WikiSyntaxAttribution>();
    const auto b = std::make_shared<WikiSyntaxAttribution>();
    EXPECT_NE(a->key(), b->key()) << "made in the same microsecond they still differ";
    EXPECT_FALSE(a->equals(*b));
    AttributedText t(QStringLiteral("[[x]]"));
    t.addAttribution(a, 0, 1);
    t.addAttribution(b, 2, 2);
    EXPECT_EQ(t.spans().size(), 2);
    t.addAttribution(EditorLinks::wikiSyntaxAttr(), 3, 3);
    t.addAttribution(EditorLinks::wikiSyntaxAttr(), 4, 4);
    EXPECT_EQ(t.spans().size(), 3) << "the shared instance merges with itself";

    AttributedText w(QStringLiteral("abcdef"));
    w.addAttribution(std::make_shared<WikiLinkAttribution>("T"), 0, 2);
    w.addAttribution(std::make_shared<WikiLinkAttribution>("T"), 3, 4);
    w.addAttribution(std::make_shared<WikiLinkAttribution>("U"), 5, 5);
    EXPECT_EQ(w.spans().size(), 2) << "equal targets that touch become one span";
}

TEST_F(LinksTest, LinkSpanAtAnOffsetPrefersWikiLinksAndClamps) {
    AttributedText t(QStringLiteral("see Note here"));
    t.addAttribution(std::make_shared<LinkAttribution>("https://a"), 0, 7);
    t.addAttribution(std::make_shared<WikiLinkAttribution>("Note"), 4, 7);
    struct Case {
        int offset;
        std::optional<std::pair<int, int>> span;
    };
    const QList<Case> cases = {{0, std::pair(0, 7)}, {5, std::pair(4, 7)}, {-3, std::pair(0, 7)},
                               {99, std::nullopt},   {9, std::nullopt}};
    for (const auto& c : cases) {
        const auto got = EditorLinks::findUniversalLinkSpanAtOffset(t, c.offset);
        EXPECT_EQ(got ? std::optional(std::pair(got->start, got->end)) : std::nullopt, c.span) << c.offset;
    }
    EXPECT_EQ(EditorLinks::findUniversalLinkSpanAtOffset(AttributedText(), 0).has_value(), false);
}

TEST_F(LinksTest, TypingInsideAWebLinkKeepsItWholeButNotAtItsEnd) {
    const auto link = std::make_shared<LinkAttribution>("https://example.com");
    AttributedText t(QStringLiteral("abXcd!"));
    t.addAttribution(link, 0, 1);
    t.addAttribution(link, 3, 4);
    open({std::make_shared<ParagraphNode>("p", t)});
    caret("p", 3);
    EXPECT_TRUE(state->linkTyping().applyStickyWebLinkAtCaretIfNeeded("p"));
    EXPECT_TRUE(textOf("p").hasAttributionIdAt(2, "link"));
    EXPECT_EQ(sel()->extent, DocumentPosition::text("p", 3));

    caret("p", 5);
    EXPECT_FALSE(state->linkTyping().applyStickyWebLinkAtCaretIfNeeded("p")) << "no link after the typed '!'";
}

TEST_F(LinksTest, GrownWikiLinkIsCutBackToItsTitleAfterTheDelay) {
    const auto wiki = std::make_shared<WikiLinkAttribution>("Title");
    open({linked("p", "Titlexyz more", wiki, 0, 7), linked("h", "Title heading", std::make_shared<WikiLinkAttribution>("Other#Title"), 0, 12)});
    state->linkTyping().scheduleWikiLinkRepairIfNeeded("p");
    advance(49ms);
    frame();
    EXPECT_TRUE(textOf("p").hasAttributionIdAt(7, "wiki_link"));
    advance(1ms);
    frame();
    EXPECT_TRUE(textOf("p").hasAttributionIdAt(4, "wiki_link"));
    EXPECT_FALSE(textOf("p").hasAttributionIdAt(5, "wiki_link"));

    state->linkTyping().scheduleWikiLinkRepairIfNeeded("h");
    advance(50ms);
    frame();
    EXPECT_TRUE(textOf("h").hasAttributionIdAt(12, "wiki_link")) << "a label that does not begin with its target stays";
}

TEST_F(LinksTest, RepairDropsItsWorkWhenTheTextChangedMeanwhile) {
    open({linked("p", "Titlexyz", std::make_shared<WikiLinkAttribution>("Title"), 0, 7)});
    state->linkTyping().scheduleWikiLinkRepairIfNeeded("p");
    advance(50ms);
    typeAt("p", 8, "!");
    frame();
    EXPECT_EQ(textOf("p").text(), "Titlexyz!");
    EXPECT_TRUE(textOf("p").hasAttributionIdAt(7, "wiki_link"));
    EXPECT_FALSE(state->linkTyping().wikiRepairRunning_);
}

TEST_F(LinksTest, ArrowsStepOverLinkSyntax) {
    struct Case {
        const char* text;
        int key;
        int from;
        std::optional<int> to;  // none: the ordinary caret movement (one step)
    };
    const QList<Case> cases = {
        {"a[[Note]]b", Qt::Key_Right, 1, 3},
        {"a[[Note]]b", Qt::Key_Right, 2, 3},
        {"a[[Note]]b", Qt::Key_Right, 7, 9},
        {"a[[Note]]b", Qt::Key_Left, 9, 7},
        {"a[[Note]]b", Qt::Key_Left, 3, 1},
        {"x[lab](http://u)y", Qt::Key_Right, 1, 2},
        {"x[lab](http://u)y", Qt::Key_Right, 5, 16},
        {"x[lab](http://u)y", Qt::Key_Left, 16, 6},
        {"plain", Qt::Key_Right, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        open({para("p", QString::fromUtf8(c.text))});
        caret("p", c.from);
        state->typing().processKey(KeyEventInfo::down(c.key));
        const int expected = c.to.value_or(c.key == Qt::Key_Right ? c.from + 1 : c.from - 1);
        EXPECT_EQ(sel()->extent.position.offset, expected) << c.text << " from " << c.from;
    }
}

TEST_F(LinksTest, BackspaceSelectsAWholeWikiLinkFirstAndDeletesItNext) {
    open({para("p", "see [[Note]] now")});
    caret("p", 12);
    state->typing().processKey(KeyEventInfo::down(Qt::Key_Backspace));
    ASSERT_TRUE(sel());
    EXPECT_EQ(sel()->base, DocumentPosition::text("p", 4));
    EXPECT_EQ(sel()->extent, DocumentPosition::text("p", 12));
    EXPECT_EQ(textOf("p").text(), "see [[Note]] now");
    state->typing().processKey(KeyEventInfo::down(Qt::Key_Backspace));
    EXPECT_EQ(textOf("p").text(), "see  now");
}

TEST_F(LinksTest, DeletionInsideAMarkdownLabelIsLeftToTheChain) {
    open({para("p", "x[label](http://u)y")});
    caret("p", 4);
    KeyContext ctx{*state->editor(), *state->ime().imeClient()};
    EXPECT_EQ(state->linkTyping().fixLinkDeletionProtection(ctx, KeyEventInfo::down(Qt::Key_Backspace)),
              ExecutionInstruction::NotHandled);
    caret("p", 10);
    EXPECT_EQ(state->linkTyping().fixLinkDeletionProtection(ctx, KeyEventInfo::down(Qt::Key_Delete)), ExecutionInstruction::Handled);
    EXPECT_EQ(sel()->base, DocumentPosition::text("p", 1));
    EXPECT_EQ(sel()->extent, DocumentPosition::text("p", 18));
}

}  // namespace editor_links_test
