// Formulas in the rich editor without a window: insertion forms, the click
// that opens the math editor (on the driven clock), writing edited LaTeX back
// and switching between inline and block, with a scripted math editor.
#include "editor_state_fixture.h"

#include "core/doc_codec/codec_chars.h"
#include "core/table/qv_table_node.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_math.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"

#include <QtCore/QCoreApplication>

namespace editor_math_test {

using namespace editor_state_fixture;
using Result = EditorMath::MathEditResult;

const QChar kFfc(AttributedText::kPlaceholderChar);
const QChar kMark(doc_codec::kSentinelMath);

// "@" marks an inline formula; the LaTeX of each comes from `latex` in order.
AttributedText withFormulas(const QString& pattern, const QStringList& latex) {
    AttributedText t;
    int next = 0;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('@')) {
            t.insertPlaceholder(t.length(), std::make_shared<InlineMathPlaceholder>(latex.value(next++)));
        } else {
            t.insert(t.length(), QString(c));
        }
    }
    return t;
}
NodePtr textPara(const QString& id, const AttributedText& text) { return std::make_shared<ParagraphNode>(id, text); }
AttributionPtr bold() { return named(QStringLiteral("bold")); }

class MathTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make();
        s.initEditorWithNodes(std::move(nodes));
        s.math().mathEditDialogPresenter = [this](QString latex, bool isBlock) -> QCoro::Task<std::optional<Result>> {
            opened << qMakePair(latex, isBlock);
            co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        };
        frame();
        advance(1s);
        drafts.clear();
        return s;
    }
    // Older formula forms come in through an edit: a load turns them into
    // placeholders.
    RichDocEditorState& openWithOlderForms(const QList<NodePtr>& nodes) {
        QList<NodePtr> plain;
        for (const NodePtr& n : nodes) plain << para(n->id(), QStringLiteral("-"));
        auto& s = open(plain);
        for (const NodePtr& n : nodes) s.editor()->execute(request<ReplaceNodeRequest>(n->id(), n));
        drafts.clear();
        return s;
    }
    void settle() {
        QCoreApplication::processEvents();
        frame();
    }
    NodePtr node(const QString& id) const { return state->document()->nodeById(id); }
    const AttributedText& text(const QString& id) const { return asText(node(id))->text(); }
    // The formulas of a node: offset and LaTeX.
    QList<QPair<int, QString>> formulas(const QString& id) const {
        QList<QPair<int, QString>> out;
        const auto& map = text(id).placeholders();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (auto m = std::dynamic_pointer_cast<const InlineMathPlaceholder>(it.value())) out << qMakePair(it.key(), m->latex);
        }
        return out;
    }
    QStringList ids() const {
        QStringList out;
        for (const auto& n : state->document()->nodes()) out << n->id();
        return out;
    }
    bool isMathBlock(const NodePtr& n) const {
        return n && n->meta(QStringLiteral("qvBlockType")) == QStringLiteral("math_block") &&
               n->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("math_block"));
    }
    std::optional<DocumentPosition> caretPos() const {
        const auto sel = state->getCurrentSelection();
        return sel ? std::optional(sel->extent) : std::nullopt;
    }

    QList<QPair<QString, bool>> opened;
    QList<std::optional<Result>> answers;
};

TEST_F(MathTest, InlineLatexLosesOnePairOfDelimitersAndItsLineBreaks) {
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("$x^2$"), QStringLiteral("x^2")},
        {QStringLiteral("$$x$$"), QStringLiteral("x")},
        {QStringLiteral("\\(x\\)"), QStringLiteral("x")},
        {QStringLiteral("  $$$x$$$ "), QStringLiteral("$x$")},
        {QStringLiteral("$$"), QString()},
        {QStringLiteral(" \n "), QStringLiteral(" ")},
        {QString(), QStringLiteral(" ")},
        {QStringLiteral("a\r\n+b\nc"), QStringLiteral("a +b c")},
        {QStringLiteral("\\frac12"), QStringLiteral("\\frac12")},
    };
    for (const auto& [in, stored] : cases) {
        SCOPED_TRACE(in.toStdString());
        open({para(QStringLiteral("p"), QStringLiteral("ab"))});
        caret(QStringLiteral("p"), 1);
        const auto undoBefore = state->history().undoStack().size();
        state->math().insertMathInlineAtCaret(in);
        EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{1, stored}}));
        EXPECT_EQ(text(QStringLiteral("p")).text(), QStringLiteral("a") + kFfc + QStringLiteral("b"));
        EXPECT_EQ(caretPos(), DocumentPosition::text(QStringLiteral("p"), 2));
        EXPECT_EQ(state->history().undoStack().size(), undoBefore + 1);
        EXPECT_EQ(drafts.size(), 1);
    }
    // An expanded selection is replaced; one across nodes is refused.
    open({para(QStringLiteral("p"), QStringLiteral("abcd")), para(QStringLiteral("q"), QStringLiteral("e"))});
    state->setSelection(DocumentSelection{DocumentPosition::text(QStringLiteral("p"), 3), DocumentPosition::text(QStringLiteral("p"), 1)});
    state->math().insertMathInlineAtCaret(QStringLiteral("y"));
    EXPECT_EQ(text(QStringLiteral("p")).text(), QStringLiteral("a") + kFfc + QStringLiteral("d"));
    state->setSelection(DocumentSelection{DocumentPosition::text(QStringLiteral("p"), 0), DocumentPosition::text(QStringLiteral("q"), 1)});
    state->math().insertMathInlineAtCaret(QStringLiteral("z"));
    EXPECT_EQ(formulas(QStringLiteral("p")).size(), 1);
}

TEST_F(MathTest, ABlockFormulaGoesAfterTheCaretsParagraphWithAnEmptyOneForTheCaret) {
    open({para(QStringLiteral("p"), QStringLiteral("hello world")), para(QStringLiteral("q"), QStringLiteral("next"))});
    caret(QStringLiteral("p"), 5);
    state->math().insertMathBlockNodeAtCaret(QStringLiteral("a\nb"));
    EXPECT_EQ(textOf(QStringLiteral("p")), QStringLiteral("hello world"));
    const QStringList order = ids();
    const int p = int(order.indexOf(QStringLiteral("p")));
    ASSERT_EQ(order.at(p + 3), QStringLiteral("q"));
    const NodePtr block = state->document()->nodeAt(p + 1);
    EXPECT_TRUE(isMathBlock(block));
    EXPECT_EQ(block->metadata().size(), 2);
    EXPECT_EQ(asText(block)->text().text(), QStringLiteral("a\nb"));  // a block keeps its line breaks
    EXPECT_EQ(textOf(order.at(p + 2)), doc_codec::kZwsp);
    EXPECT_TRUE(drafts.isEmpty());
    frame();
    EXPECT_EQ(caretPos(), DocumentPosition::text(order.at(p + 2), 0));
    EXPECT_EQ(drafts.size(), 1);

    // An empty source is one zero-width space.
    state->math().insertMathBlockNodeAtCaret(QString());
    EXPECT_EQ(asText(state->document()->nodeAt(p + 3))->text().text(), doc_codec::kZwsp);
}

TEST_F(MathTest, ASecondClickBesideAFormulaWithin400msOpensTheMathEditor) {
    open({textPara(QStringLiteral("p"), withFormulas(QStringLiteral("ab@cd"), {QStringLiteral("x")}))});
    caret(QStringLiteral("p"), 3);  // just after the formula: recorded
    advance(300ms);
    EXPECT_TRUE(opened.isEmpty());
    caret(QStringLiteral("p"), 2);  // just before it, soon after
    settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), qMakePair(QStringLiteral("x"), false));

    // Too slow: the second click only records again.
    advance(1s);
    caret(QStringLiteral("p"), 3);
    advance(450ms);
    caret(QStringLiteral("p"), 2);
    settle();
    EXPECT_EQ(opened.size(), 1);

    // Right after the editor closed nothing starts, nor right after a key.
    state->math().mathDialogClosedAtMs_ = timers->clock()->nowMs();
    caret(QStringLiteral("p"), 3);
    advance(100ms);
    caret(QStringLiteral("p"), 2);
    settle();
    EXPECT_EQ(opened.size(), 1);
    advance(1s);
    caret(QStringLiteral("p"), 3);
    advance(100ms);
    state->drafts().noteUserInput();
    caret(QStringLiteral("p"), 2);
    settle();
    EXPECT_EQ(opened.size(), 1);
    // Away from any formula the candidate goes.
    advance(1s);
    caret(QStringLiteral("p"), 3);
    advance(450ms);
    caret(QStringLiteral("p"), 0);
    EXPECT_FALSE(state->math().mathClickNodeId_.has_value());
}

// The view hands in the clicks' input times: two clicks made within 400 ms
// pair however late the editor hears them, two made further apart do not
// however soon, and a timed click never pairs with an untimed one.
TEST_F(MathTest, TheSecondClickIsTimedByTheClicksOwnTimes) {
    open({textPara(QStringLiteral("p"), withFormulas(QStringLiteral("ab@cd"), {QStringLiteral("x")}))});
    std::optional<qint64> inHand;
    state->math().pointerTimeInHand = [&inHand] { return inHand; };
    const struct {
        const char* name;
        std::optional<qint64> first, second;  // the clicks' input times
        std::chrono::milliseconds heardApart;
        bool opens;
    } cases[] = {
        {"quick clicks heard late", 100'000, 100'150, 1500ms, true},
        {"slow clicks heard at once", 200'000, 201'000, 0ms, false},
        {"a timed click, then an untimed one", 300'000, std::nullopt, 100ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        advance(2s);
        const qsizetype before = opened.size();
        caret(QStringLiteral("p"), 0);
        inHand = c.first;
        caret(QStringLiteral("p"), 3);
        advance(c.heardApart);
        inHand = c.second;
        caret(QStringLiteral("p"), 2);
        inHand.reset();
        settle();
        EXPECT_EQ(opened.size() - before, c.opens ? 1 : 0);
    }
}

TEST_F(MathTest, OfTwoEqualFormulasTheClickedOneIsEdited) {
    open({textPara(QStringLiteral("p"), withFormulas(QStringLiteral("@ and @"), {QStringLiteral("x"), QStringLiteral("x")}))});
    answers << Result{false, QStringLiteral("y\nz")};
    caret(QStringLiteral("p"), 7);
    advance(100ms);
    caret(QStringLiteral("p"), 6);
    settle();
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{0, QStringLiteral("x")}, {6, QStringLiteral("y z")}}));
    EXPECT_EQ(caretPos(), DocumentPosition::text(QStringLiteral("p"), 7));
    EXPECT_FALSE(state->math().mathDialogOpen_);
}

TEST_F(MathTest, RemovingAFormulaKeepsLaterSpansAndFormulasOnTheirCharacters) {
    AttributedText t = withFormulas(QStringLiteral("a@b@cd"), {QStringLiteral("x"), QStringLiteral("y")});
    t.addAttribution(bold(), 4, 5);  // "cd"
    t.addAttribution(bold(), 1, 1);  // the first formula
    open({textPara(QStringLiteral("p"), t)});
    // A rewrite keeps everything in place, the formula's own bold too.
    state->math().replaceInlineMathPlaceholderContent(1, QStringLiteral("x2"), QStringLiteral("p"));
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{1, QStringLiteral("x2")}, {3, QStringLiteral("y")}}));
    EXPECT_TRUE(text(QStringLiteral("p")).hasAttributionAt(1, bold()));
    EXPECT_TRUE(text(QStringLiteral("p")).hasAttributionThroughout(bold(), 4, 5));
    // Clearing the LaTeX removes it; what follows moves back by one.
    state->math().replaceInlineMathPlaceholderContent(1, QString(), QStringLiteral("p"));
    EXPECT_EQ(text(QStringLiteral("p")).text(), QStringLiteral("ab") + kFfc + QStringLiteral("cd"));
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{2, QStringLiteral("y")}}));
    EXPECT_TRUE(text(QStringLiteral("p")).hasAttributionThroughout(bold(), 3, 4));
    EXPECT_FALSE(text(QStringLiteral("p")).hasAttributionAt(2, bold()));
    // Not a formula at that offset: nothing.
    state->math().replaceInlineMathPlaceholderContent(0, QStringLiteral("q"), QStringLiteral("p"));
    EXPECT_EQ(formulas(QStringLiteral("p")).size(), 1);
}

TEST_F(MathTest, SwitchingAFormulaToBlockRemovesExactlyThatFormula) {
    // Two formulas side by side: the next one must survive the conversion.
    open({textPara(QStringLiteral("p"), withFormulas(QStringLiteral("a@@b"), {QStringLiteral("x"), QStringLiteral("y")})),
          para(QStringLiteral("q"), QStringLiteral("after"))});
    state->math().convertInlinePlaceholderToBlock(1, QStringLiteral("x"), QStringLiteral("p"));
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{1, QStringLiteral("y")}}));
    EXPECT_EQ(text(QStringLiteral("p")).text(), QStringLiteral("a") + kFfc + QStringLiteral("b"));
    const QStringList order = ids();
    const int p = int(order.indexOf(QStringLiteral("p")));
    EXPECT_TRUE(isMathBlock(state->document()->nodeAt(p + 1)));
    EXPECT_EQ(asText(state->document()->nodeAt(p + 1))->text().text(), QStringLiteral("x"));
    EXPECT_EQ(order.at(p + 3), QStringLiteral("q"));
    frame();
    EXPECT_EQ(caretPos(), DocumentPosition::text(order.at(p + 2), 0));

    // Through the editor: the user picks block.
    open({textPara(QStringLiteral("p"), withFormulas(QStringLiteral("@"), {QStringLiteral("s")}))});
    answers << Result{true, QStringLiteral("s\nt")};
    auto running = state->math().onInlineMathPlaceholderTap(
        std::dynamic_pointer_cast<const InlineMathPlaceholder>(text(QStringLiteral("p")).placeholderAt(0)));
    settle();
    EXPECT_TRUE(formulas(QStringLiteral("p")).isEmpty());
    EXPECT_EQ(asText(state->document()->nodeAt(state->document()->indexOf(QStringLiteral("p")) + 1))->text().text(),
              QStringLiteral("s\nt"));
}

TEST_F(MathTest, AnAttributedFormulaIsRewrittenOrConvertedInPlace) {
    AttributedText t(QStringLiteral("a") + kFfc + kFfc + QStringLiteral("b"));
    t.addAttribution(std::make_shared<QvMathInlineAttribution>(QStringLiteral("x")), 1, 1);
    t.addAttribution(std::make_shared<QvMathInlineAttribution>(QStringLiteral("y")), 2, 2);
    t.addAttribution(bold(), 0, 3);
    openWithOlderForms({textPara(QStringLiteral("p"), t)});
    state->math().replaceInlineMathContent(1, QStringLiteral("x2"), QStringLiteral("p"));
    EXPECT_TRUE(text(QStringLiteral("p")).hasAttributionAt(1, std::make_shared<QvMathInlineAttribution>(QStringLiteral("x2"))));
    EXPECT_FALSE(text(QStringLiteral("p")).hasAttributionAt(1, std::make_shared<QvMathInlineAttribution>(QStringLiteral("x"))));
    EXPECT_TRUE(text(QStringLiteral("p")).hasAttributionThroughout(bold(), 0, 3));
    state->math().convertInlineMathToBlock(1, QStringLiteral("x2"), QStringLiteral("p"));
    EXPECT_EQ(text(QStringLiteral("p")).text(), QStringLiteral("a") + kFfc + QStringLiteral("b"));
    EXPECT_TRUE(text(QStringLiteral("p")).hasAttributionAt(1, std::make_shared<QvMathInlineAttribution>(QStringLiteral("y"))));
    // A plain character is no formula: nothing is removed, no block appears.
    const int count = state->document()->nodeCount();
    state->math().convertInlineMathToBlock(0, QStringLiteral("q"), QStringLiteral("p"));
    EXPECT_EQ(state->document()->nodeCount(), count);
    EXPECT_EQ(textOf(QStringLiteral("p")).size(), 3);
}

TEST_F(MathTest, AMarkedFormulaIsRewrittenKeepingTheRestOfItsNode) {
    // "b |x+1| @ tail", each | a mark: bold on "b", a placeholder after the marked formula.
    AttributedText t = withFormulas(QStringLiteral("b ") + kMark + QStringLiteral("x+1") + kMark + QStringLiteral(" @ tail"),
                                    {QStringLiteral("z")});
    t.addAttribution(bold(), 0, 0);
    t.addAttribution(named(doc_codec::ids::kMathInline), 2, 6);
    t.addAttribution(named(doc_codec::ids::kInlineCodeMarker), 2, 2);
    t.addAttribution(named(doc_codec::ids::kInlineCodeMarker), 6, 6);
    t.addAttribution(bold(), 10, 13);  // "tail"
    openWithOlderForms({textPara(QStringLiteral("p"), t)});
    state->math().replaceInlineMathContent(4, QStringLiteral("\\alpha"), QStringLiteral("p"));
    const AttributedText& now = text(QStringLiteral("p"));
    EXPECT_EQ(now.text(), QStringLiteral("b ") + kMark + QStringLiteral("\\alpha") + kMark + QStringLiteral(" ") + kFfc +
                              QStringLiteral(" tail"));
    EXPECT_TRUE(now.hasAttributionAt(0, bold()));
    EXPECT_TRUE(now.hasAttributionThroughout(named(doc_codec::ids::kMathInline), 2, 9));
    EXPECT_TRUE(now.hasAttributionAt(2, named(doc_codec::ids::kInlineCodeMarker)));
    EXPECT_TRUE(now.hasAttributionAt(9, named(doc_codec::ids::kInlineCodeMarker)));
    EXPECT_FALSE(now.hasAttributionAt(5, named(doc_codec::ids::kInlineCodeMarker)));
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{11, QStringLiteral("z")}}));
    EXPECT_TRUE(now.hasAttributionThroughout(bold(), 13, 16));

    // Converting it removes the whole marked run, never half of it.
    state->math().convertInlineMathToBlock(5, QStringLiteral("\\alpha"), QStringLiteral("p"));
    EXPECT_EQ(textOf(QStringLiteral("p")), QStringLiteral("b  ") + kFfc + QStringLiteral(" tail"));
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{3, QStringLiteral("z")}}));

    // Text between two marked formulas is no formula: it is never rewritten.
    const QString two = kMark + QStringLiteral("a") + kMark + QStringLiteral(" x ") + kMark + QStringLiteral("b") + kMark;
    openWithOlderForms({para(QStringLiteral("q"), two)});
    state->math().replaceInlineMathContent(4, QStringLiteral("c"), QStringLiteral("q"));
    state->math().convertInlineMathToBlock(4, QStringLiteral("c"), QStringLiteral("q"));
    EXPECT_EQ(textOf(QStringLiteral("q")), two);
}

TEST_F(MathTest, ABlockFormulaEditedInPlaceOrTurnedInlineBesideItsNeighbour) {
    const NodePtr block = std::make_shared<ParagraphNode>(
        QStringLiteral("m"), AttributedText(QStringLiteral("x")),
        Metadata{{QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("math_block")))},
                 {QStringLiteral("qvBlockType"), QStringLiteral("math_block")},
                 {QStringLiteral("extra"), QStringLiteral("dropped")}});
    open({para(QStringLiteral("p"), QStringLiteral("before")), block, para(QStringLiteral("q"), QStringLiteral("after"))});
    answers << Result{true, QStringLiteral("a\nb")} << Result{false, QStringLiteral("c\nd")};
    auto edit = state->math().onBlockMathTap(QStringLiteral("x"), QStringLiteral("m"));
    settle();
    EXPECT_EQ(opened.last(), qMakePair(QStringLiteral("x"), true));
    EXPECT_TRUE(isMathBlock(node(QStringLiteral("m"))));
    EXPECT_EQ(node(QStringLiteral("m"))->metadata().size(), 2);
    EXPECT_EQ(textOf(QStringLiteral("m")), QStringLiteral("a\nb"));
    EXPECT_EQ(caretPos(), DocumentPosition::text(QStringLiteral("q"), 0));

    auto toInline = state->math().onBlockMathTap(QStringLiteral("a\nb"), QStringLiteral("m"));
    settle();
    EXPECT_FALSE(node(QStringLiteral("m")));
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{6, QStringLiteral("c d")}}));
}

TEST_F(MathTest, ABlockFormulaWithoutTextBesideItKeepsItsFormulaInANewParagraph) {
    const NodePtr block = std::make_shared<ParagraphNode>(
        QStringLiteral("m"), AttributedText(QStringLiteral("x")),
        Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("math_block")}});
    const auto grid = [](const QString& id) {
        return std::make_shared<table::QVTableNode>(QList<table::CellRow>{{AttributedText(QStringLiteral("c"))}}, id);
    };
    open({grid(QStringLiteral("t1")), block, grid(QStringLiteral("t2"))});
    state->math().convertBlockMathToInline(QStringLiteral("e=mc^2"), QStringLiteral("m"));
    EXPECT_FALSE(node(QStringLiteral("m")));
    const int t1 = state->document()->indexOf(QStringLiteral("t1"));
    ASSERT_EQ(state->document()->nodeAt(t1 + 2)->id(), QStringLiteral("t2"));
    const QString holder = state->document()->nodeAt(t1 + 1)->id();
    ASSERT_TRUE(nodeAs<ParagraphNode>(node(holder)));
    EXPECT_EQ(formulas(holder), (QList<QPair<int, QString>>{{0, QStringLiteral("e=mc^2")}}));
}

TEST_F(MathTest, TheToolbarOpensTheMathEditorOnTheNewFormulaAfter100ms) {
    open({para(QStringLiteral("p"), QStringLiteral("ab"))});
    caret(QStringLiteral("p"), 1);
    state->math().insertLatexFromToolbar(QStringLiteral("$y$"), false);
    advance(90ms);
    EXPECT_TRUE(opened.isEmpty());
    advance(20ms);
    settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), qMakePair(QStringLiteral("y"), false));

    state->math().mathDialogOpen_ = false;
    state->math().insertLatexFromToolbar(QStringLiteral("\\int"), true);
    frame();  // the caret moves into the paragraph after the block
    advance(110ms);
    settle();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), qMakePair(QStringLiteral("\\int"), true));
}

TEST_F(MathTest, TheMenusFormulaEntryInsertsWhatTheEditorGivesAtTheCaret) {
    open({para(QStringLiteral("p"), QStringLiteral("ab"))});
    caret(QStringLiteral("p"), 1);
    // Cancelled, or confirmed empty: nothing changes.
    for (const std::optional<Result>& answer : {std::optional<Result>(), std::optional<Result>(Result{false, {}})}) {
        answers = {answer};
        auto menu = state->math().openFormulaEditorFromMenu();
        settle();
    }
    EXPECT_EQ(opened, (QList<QPair<QString, bool>>{{QString(), false}, {QString(), false}}));
    EXPECT_TRUE(formulas(QStringLiteral("p")).isEmpty());
    const QStringList before = ids();

    answers = {Result{false, QStringLiteral("a\nb")}};
    auto inlineMenu = state->math().openFormulaEditorFromMenu();
    settle();
    EXPECT_EQ(formulas(QStringLiteral("p")), (QList<QPair<int, QString>>{{1, QStringLiteral("a b")}}));

    // Block chosen: after the caret's paragraph, line breaks kept.
    answers = {Result{true, QStringLiteral("x\ny")}};
    auto blockMenu = state->math().openFormulaEditorFromMenu();
    settle();
    const QStringList after = ids();
    ASSERT_EQ(after.size(), before.size() + 2);
    const NodePtr block = node(after.at(after.indexOf(QStringLiteral("p")) + 1));
    EXPECT_TRUE(isMathBlock(block));
    EXPECT_EQ(asText(block)->text().text(), QStringLiteral("x\ny")) << "a block keeps its line breaks";
}

TEST_F(MathTest, EnterStaysWithTheFormulaWhileTheCaretIsInsideAMarkedOne) {
    // "a|x|b|c", each | a mark: markers at 1 and 3, an unpaired one at 5.
    open({para(QStringLiteral("p"), QStringLiteral("a") + kMark + QStringLiteral("x") + kMark + QStringLiteral("b") + kMark + QStringLiteral("c"))});
    const QList<QPair<int, bool>> cases = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {6, false}};
    for (const auto& [offset, inside] : cases) {
        caret(QStringLiteral("p"), offset);
        EXPECT_EQ(state->math().isCaretInsideMathSpan(), inside) << offset;
    }
    state->setSelection(DocumentSelection{DocumentPosition::text(QStringLiteral("p"), 1), DocumentPosition::text(QStringLiteral("p"), 2)});
    EXPECT_FALSE(state->math().isCaretInsideMathSpan());
}

TEST_F(MathTest, TheFenceIsALineOfTwoDollarsAlone) {
    const QList<QPair<QString, bool>> cases = {{QStringLiteral("$$"), true},      {QStringLiteral("  $$\t"), true},
                                               {QStringLiteral("$$x"), false},    {QStringLiteral("$$$"), false},
                                               {QStringLiteral("$ $"), false},    {QStringLiteral("a\n$$"), false}};
    for (const auto& [line, fence] : cases) {
        EXPECT_EQ(EditorMath::latexFenceRe().match(line).hasMatch(), fence) << line.toStdString();
    }
}

}  // namespace editor_math_test
