// Find and replace over a small note without a window: what matches where,
// the current match as the selection, replacing one or all (as one undo
// step) without losing styles or formulas, and pattern errors.
#include "editor_state_fixture.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/table/qv_table_node.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

namespace editor_find_test {

using namespace editor_state_fixture;
using editor_state_fixture::para;

const AttributionPtr kBold = named(QStringLiteral("bold"));

NodePtr para(const QString& id, const AttributedText& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(id, text, std::move(meta));
}
NodePtr task(const QString& id, const QString& text) { return std::make_shared<TaskNode>(id, AttributedText(text), true, 1); }
NodePtr item(const QString& id, const QString& text) {
    return std::make_shared<ListItemNode>(id, ListItemType::Ordered, AttributedText(text), 2);
}
NodePtr grid(const QString& id, const QList<QStringList>& rows) {
    QList<table::CellRow> cells;
    for (const QStringList& r : rows) {
        table::CellRow row;
        for (const QString& c : r) row << AttributedText(c);
        cells << row;
    }
    return std::make_shared<table::QVTableNode>(cells, id);
}
NodePtr fold(const QString& id, const QString& title, const QString& body, bool expanded = false) {
    return std::make_shared<blocks::QVCollapsibleBlockNode>(AttributedText(body), id, expanded, AttributedText(title));
}
Metadata kind(const QString& blockType) { return {{QStringLiteral("blockType"), QVariant::fromValue(named(blockType))}}; }

class FindTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make();
        s.initEditorWithNodes(std::move(nodes));
        frame();
        return s;
    }
    // Each match as "node:start-end", or "node@row,col:start-end" and "node#title:start-end".
    QStringList matches() const {
        QStringList out;
        for (int i = 0; i < state->find().matches().size(); ++i) {
            const DocumentSelection& m = state->find().matches().at(i);
            if (state->find().tableMatches().contains(i)) {
                const auto t = state->find().tableMatches().value(i);
                out << QStringLiteral("%1@%2,%3:%4-%5").arg(m.base.nodeId).arg(t.row).arg(t.col).arg(t.start).arg(t.end);
            } else if (state->find().collapsibleMatches().contains(i)) {
                const auto c = state->find().collapsibleMatches().value(i);
                out << QStringLiteral("%1#%2:%3-%4").arg(m.base.nodeId, c.inTitle ? QStringLiteral("title") : QStringLiteral("body")).arg(c.start).arg(c.end);
            } else {
                out << QStringLiteral("%1:%2-%3").arg(m.base.nodeId).arg(m.base.position.offset).arg(m.extent.position.offset);
            }
        }
        return out;
    }
    QString textOf(const QString& id) const { return asText(state->document()->nodeById(id))->text().text(); }
    const table::QVTableNode* tableOf(const QString& id) const {
        return nodeAs<table::QVTableNode>(state->document()->nodeById(id));
    }
    const blocks::QVCollapsibleBlockNode* foldOf(const QString& id) const {
        return nodeAs<blocks::QVCollapsibleBlockNode>(state->document()->nodeById(id));
    }
};

TEST_F(FindTest, SearchesEveryTextInDocumentOrderAndSkipsReferencesAndAttachments) {
    open({para(QStringLiteral("p"), QStringLiteral("a cat")),
          para(QStringLiteral("r"), QStringLiteral("cat ref"), kind(QStringLiteral("ref_block"))),
          para(QStringLiteral("f"), QStringLiteral("cat.pdf"), kind(QStringLiteral("asset_block"))),
          grid(QStringLiteral("t"), {{QStringLiteral("cat cat"), QStringLiteral("x")}, {QStringLiteral("y"), QStringLiteral("cat")}}),
          fold(QStringLiteral("c"), QStringLiteral("cat title"), QStringLiteral("body cat")),
          task(QStringLiteral("k"), QStringLiteral("feed the cat")), item(QStringLiteral("l"), QStringLiteral("Cat"))});
    EXPECT_EQ(state->find().findAll(QStringLiteral("cat")), 8);
    EXPECT_EQ(matches(),
              (QStringList{QStringLiteral("p:2-5"), QStringLiteral("t@0,0:0-3"), QStringLiteral("t@0,0:4-7"),
                           QStringLiteral("t@1,1:0-3"), QStringLiteral("c#title:0-3"), QStringLiteral("c#body:5-8"),
                           QStringLiteral("k:9-12"), QStringLiteral("l:0-3")}));
    EXPECT_EQ(state->find().currentIndex(), 0);
    // A table or fold match selects the whole block and does not unfold it.
    state->find().selectMatch(4);
    const auto sel = state->composer()->selection();
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->base, (DocumentPosition{QStringLiteral("c"), NodePosition::upstream()}));
    EXPECT_EQ(sel->extent, (DocumentPosition{QStringLiteral("c"), NodePosition::downstream()}));
    EXPECT_FALSE(foldOf(QStringLiteral("c"))->isExpanded());

    state->find().setOption(EditorFind::FindOption::caseSensitive, true);
    EXPECT_EQ(state->find().findAll(QStringLiteral("Cat")), 1);
    EXPECT_EQ(state->find().findAll(QString()), 0);
    EXPECT_EQ(state->find().currentIndex(), -1);
}

TEST_F(FindTest, NavigationWrapsBothWays) {
    open({para(QStringLiteral("p"), QStringLiteral("x x x"))});
    ASSERT_EQ(state->find().findAll(QStringLiteral("x")), 3);
    EXPECT_EQ(state->find().navigateMatch(-1), 2) << "previous before the first is the last";
    EXPECT_EQ(state->composer()->selection()->base, DocumentPosition::text(QStringLiteral("p"), 4));
    EXPECT_EQ(state->find().navigateMatch(1), 0) << "next after the last is the first";
    EXPECT_EQ(state->find().navigateMatch(1), 1);
    state->find().findAll(QStringLiteral("zzz"));
    EXPECT_EQ(state->find().navigateMatch(1), -1);
}

TEST_F(FindTest, ReplacingKeepsStylesAndFormulasAndConvertsNothing) {
    // "# " and "**" in the replacement stay text; the bold run and the
    // formula after the match keep their places.
    AttributedText t(QStringLiteral("bold x = "));
    t.addAttribution(kBold, 0, 3);
    t.insertPlaceholder(9, std::make_shared<InlineMathPlaceholder>(QStringLiteral("\\pi")));
    t.insert(10, QStringLiteral(" then x"));
    open({para(QStringLiteral("p"), t), task(QStringLiteral("k"), QStringLiteral("do x")), item(QStringLiteral("l"), QStringLiteral("x"))});
    // After the formula, the search text has one unit less than the node.
    ASSERT_EQ(state->find().findAll(QStringLiteral("then x")), 1);
    EXPECT_EQ(matches(), QStringList{QStringLiteral("p:11-17")});

    ASSERT_EQ(state->find().findAll(QStringLiteral("x")), 4);
    state->find().navigateMatch(1);
    state->find().replaceCurrentMatch(QStringLiteral("# **y**"));
    const auto* p = asText(state->document()->nodeById(QStringLiteral("p")));
    EXPECT_EQ(p->text().text(), QStringLiteral("bold x = \uFFFC then # **y**"));
    EXPECT_TRUE(p->text().hasAttributionAt(0, kBold));
    EXPECT_FALSE(p->text().hasAttributionAt(5, kBold));
    ASSERT_TRUE(p->text().placeholderAt(9));
    EXPECT_EQ(p->text().placeholderAt(9)->toString(), InlineMathPlaceholder(QStringLiteral("\\pi")).toString());
    EXPECT_FALSE(p->metadata().contains(QStringLiteral("qvHeadingLevel")));
    // The counter keeps its number and now shows the following match.
    EXPECT_EQ(state->find().currentIndex(), 1);
    EXPECT_EQ(state->composer()->selection()->base, DocumentPosition::text(QStringLiteral("k"), 3));

    state->find().replaceCurrentMatch(QStringLiteral("it"));
    const auto* k = nodeAs<TaskNode>(state->document()->nodeById(QStringLiteral("k")));
    ASSERT_TRUE(k);
    EXPECT_EQ(k->text().text(), QStringLiteral("do it"));
    EXPECT_TRUE(k->isComplete());
    EXPECT_EQ(k->indent(), 1);
    EXPECT_EQ(state->find().currentIndex(), 1) << "the following match takes the number";
    state->find().replaceCurrentMatch(QStringLiteral("z"));
    EXPECT_EQ(state->find().currentIndex(), 0) << "replacing the last of several makes the new last current";
    state->find().replaceCurrentMatch(QStringLiteral("z"));
    EXPECT_EQ(state->find().matches().size(), 0);
    EXPECT_EQ(state->find().currentIndex(), -1);
    EXPECT_EQ(nodeAs<ListItemNode>(state->document()->nodeById(QStringLiteral("l")))->indent(), 2);
}

TEST_F(FindTest, ReplaceAllIsOneUndoStepAcrossEveryKindOfText) {
    open({para(QStringLiteral("p"), QStringLiteral("a-a")), task(QStringLiteral("k"), QStringLiteral("a")),
          grid(QStringLiteral("t"), {{QStringLiteral("a a a"), QStringLiteral("b")}}),
          fold(QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("xa"))});
    const int undo = state->history().undoStack().size();
    state->find().replaceAllMatches(QStringLiteral("a"), QStringLiteral("bb"));
    EXPECT_EQ(textOf(QStringLiteral("p")), QStringLiteral("bb-bb"));
    EXPECT_EQ(textOf(QStringLiteral("k")), QStringLiteral("bb"));
    EXPECT_EQ(tableOf(QStringLiteral("t"))->cellAt(0, 0).text(), QStringLiteral("bb bb bb"));
    EXPECT_EQ(tableOf(QStringLiteral("t"))->cellAt(0, 1).text(), QStringLiteral("b"));
    EXPECT_EQ(foldOf(QStringLiteral("c"))->titleText().text(), QStringLiteral("bb"));
    EXPECT_EQ(foldOf(QStringLiteral("c"))->contentText().text(), QStringLiteral("xbb"));
    EXPECT_LE(state->history().undoStack().size(), undo + 1);
    EXPECT_TRUE(state->find().matches().isEmpty());

    state->undo().undoWys();
    EXPECT_EQ(textOf(QStringLiteral("p")), QStringLiteral("a-a"));
    EXPECT_EQ(textOf(QStringLiteral("k")), QStringLiteral("a"));
    EXPECT_EQ(tableOf(QStringLiteral("t"))->cellAt(0, 0).text(), QStringLiteral("a a a"));
    EXPECT_EQ(foldOf(QStringLiteral("c"))->contentText().text(), QStringLiteral("xa"));
}

TEST_F(FindTest, ZeroLengthMatchesAndPatternErrors) {
    open({para(QStringLiteral("p"), QStringLiteral("one")), para(QStringLiteral("q"), QStringLiteral("two"))});
    state->find().setOption(EditorFind::FindOption::useRegex, true);
    ASSERT_EQ(state->find().findAll(QStringLiteral("^")), 2);
    EXPECT_TRUE(state->composer()->selection()->isCollapsed());
    state->find().replaceCurrentMatch(QStringLiteral("> "));
    EXPECT_EQ(textOf(QStringLiteral("p")), QStringLiteral("> one")) << "inserted, not turned into a quote";

    EXPECT_EQ(state->find().findAll(QStringLiteral("(")), 0);
    ASSERT_TRUE(state->find().error());
    EXPECT_TRUE(state->find().error()->startsWith(QStringLiteral("Regex error: ")));
    EXPECT_EQ(state->find().findAll(QStringLiteral("o")), 2);
    EXPECT_FALSE(state->find().error()) << "a good pattern clears the error";

    // A runaway pattern stops with an error instead of freezing the editor.
    state->document()->insertNodeAt(0, para(QStringLiteral("a"), QString(40, u'a') + u'!'));
    EXPECT_EQ(state->find().findAll(QStringLiteral("(a+)+$")), 0);
    ASSERT_TRUE(state->find().error());
    EXPECT_TRUE(state->find().error()->startsWith(QStringLiteral("Regex error: ")));
    EXPECT_TRUE(state->find().matches().isEmpty());

    state->find().setOption(EditorFind::FindOption::useRegex, false);
    EXPECT_EQ(state->find().findAll(QStringLiteral(".*")), 0) << "literal: only a full stop and an asterisk match";
}

TEST_F(FindTest, OneEditorAtATimeShowsThePanel) {
    open({para(QStringLiteral("p"), QStringLiteral("cat"))});
    RichDocEditorParams p2;
    RichDocEditorState second(std::move(p2), timers, timers->clock());
    second.initEditorWithNodes({para(QStringLiteral("q"), QStringLiteral("dog"))});

    state->find().openFindPanel(true, QStringLiteral("cat"));
    EXPECT_TRUE(state->find().panelVisible());
    EXPECT_EQ(EditorFind::activeFindEditor(), &state->find());
    EXPECT_EQ(state->find().matches().size(), 1);
    state->find().setReplaceText(QStringLiteral("cow"));

    second.find().openFindPanel(false, QStringLiteral("dog"));
    EXPECT_EQ(EditorFind::activeFindEditor(), &second.find());
    EXPECT_FALSE(state->find().panelVisible());
    EXPECT_TRUE(state->find().findText().isEmpty()) << "the first editor's fields are emptied";
    EXPECT_TRUE(state->find().replaceText().isEmpty());
    EXPECT_TRUE(state->find().matches().isEmpty());

    // Escape closes and keeps the fields; Control+F with a selection in one node presets it.
    EXPECT_EQ(second.find().findReplaceKeyboardAction(KeyEventInfo::down(Qt::Key_Escape)), ExecutionInstruction::Handled);
    EXPECT_FALSE(second.find().panelVisible());
    EXPECT_EQ(second.find().findText(), QStringLiteral("dog"));
    EXPECT_EQ(EditorFind::activeFindEditor(), nullptr);
    second.dispose();
}

TEST_F(FindTest, AnotherEditorsBuildClosesThePanelAfterTheFrame) {
    open({para(QStringLiteral("p"), QStringLiteral("cat"))});
    RichDocEditorState second(RichDocEditorParams(), timers, timers->clock());
    second.initEditorWithNodes({para(QStringLiteral("q"), QStringLiteral("dog"))});
    second.frames().runPostFrameCallbacks();
    state->find().openFindPanel(true, QStringLiteral("cat"));
    state->frames().runPostFrameCallbacks();

    state->find().build();
    state->frames().runPostFrameCallbacks();
    EXPECT_TRUE(state->find().panelVisible()) << "its own builds keep the panel";
    EXPECT_EQ(EditorFind::activeFindEditor(), &state->find());

    second.find().build();
    EXPECT_TRUE(state->find().panelVisible()) << "nothing closes before the frame";
    second.frames().runPostFrameCallbacks();
    EXPECT_FALSE(state->find().panelVisible());
    EXPECT_TRUE(state->find().findText().isEmpty());
    EXPECT_EQ(EditorFind::activeFindEditor(), nullptr);
    second.dispose();
}

TEST_F(FindTest, AMatchOutOfViewIsScrolledToIn250Ms) {
    struct Port : EditorScrollPort, EditorLayoutPort {
        bool hasPosition() const override { return true; }
        double offset() const override { return at; }
        double maxExtent() const override { return 1000; }
        void jumpTo(double o) override { jumps << o; }
        void animateTo(double o, int ms) override { animations << qMakePair(o, ms); }
        double viewportExtent() const override { return 200; }
        std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
            return QRectF(0, tops.value(p.nodeId), 100, 20);
        }
        std::optional<QRectF> editorGlobalRect() const override { return std::nullopt; }
        double at = 100;
        QHash<QString, double> tops;
        QList<double> jumps;
        QList<QPair<double, int>> animations;
    } port;
    port.tops = {{QStringLiteral("a"), 20}, {QStringLiteral("b"), 150}, {QStringLiteral("c"), 290},
                 {QStringLiteral("d"), 1200}};
    open({para(QStringLiteral("a"), QStringLiteral("x")), para(QStringLiteral("b"), QStringLiteral("x")),
          para(QStringLiteral("c"), QStringLiteral("x")), para(QStringLiteral("d"), QStringLiteral("x"))});
    state->viewPorts().setScrollPort(&port);
    state->viewPorts().setLayoutPort(&port);
    ASSERT_EQ(state->find().findAll(QStringLiteral("x"), false), 4);
    // Above the view, inside it, its bottom below it, and far down (clamped to the end).
    const QList<QPair<double, int>> want[] = {{{0, 250}}, {}, {{230, 250}}, {{1000, 250}}};
    for (int i = 0; i < 4; ++i) {
        port.animations.clear();
        state->find().selectMatch(i);
        state->frames().runPostFrameCallbacks();
        EXPECT_EQ(port.animations, want[i]) << i;
    }
    EXPECT_TRUE(port.jumps.isEmpty());
    state->viewPorts().setScrollPort(nullptr);
    state->viewPorts().setLayoutPort(nullptr);
}

}  // namespace editor_find_test
