// Formatting and block commands of the rich editor without a window: each
// command on a small document, then the document, the caret, the typing
// styles, the history and the task reminders it left behind.
#include "editor_state_fixture.h"

#include "core/doc_codec/codec_chars.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_format_painter.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

namespace editor_formatting_test {

using namespace editor_state_fixture;
using editor_state_fixture::para;
using BlockFormat = EditorFormatting::BlockFormat;

AttributedText styled(const QString& text, const QList<std::tuple<AttributionPtr, int, int>>& spans) {
    AttributedText t(text);
    for (const auto& [a, s, e] : spans) t.addAttribution(a, s, e);
    return t;
}
NodePtr para(const QString& id, const AttributedText& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(id, text, std::move(meta));
}
NodePtr task(const QString& id, const QString& text, bool done = false, int indent = 0) {
    return std::make_shared<TaskNode>(id, AttributedText(text), done, indent);
}
NodePtr item(const QString& id, ListItemType type, const QString& text, int indent = 0) {
    return std::make_shared<ListItemNode>(id, type, AttributedText(text), indent);
}
AttributionPtr color(const QString& hex) { return std::make_shared<QvTextColorAttribution>(hex); }
AttributionPtr highlight(const QString& hex) { return std::make_shared<QvHighlightAttribution>(hex); }
Metadata kindMeta(const QString& id) { return {{QStringLiteral("blockType"), QVariant::fromValue(named(id))}}; }

class BoxLayout : public EditorLayoutPort {
public:
    std::optional<QRectF> rectForPosition(const DocumentPosition&) override { return QRectF(0, 0, 2, 20); }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(0, 0, 600, 400); }
};

class FormattingTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make([this, adjust](RichDocEditorParams& p) {
            p.controller = &controller;
            p.onTaskReminderCancel = [this](const QString& id) { cancelled << id; };
            p.onTitleAlignChanged = [this](const QString& a) { titleAligns << a; };
            if (adjust) adjust(p);
        });
        s.initEditorWithNodes(std::move(nodes));
        s.viewPorts().setLayoutPort(&layout);
        frame();
        return s;
    }
    void select(const QString& baseId, int baseOffset, const QString& extentId, int extentOffset) {
        state->editor()->execute(request<ChangeSelectionRequest>(
            DocumentSelection{DocumentPosition::text(baseId, baseOffset), DocumentPosition::text(extentId, extentOffset)}));
    }
    NodePtr node(const QString& id) const { return state->document()->nodeById(id); }
    const AttributedText& text(const QString& id) const { return asText(node(id))->text(); }
    bool carries(const QString& id, int offset, const AttributionPtr& a) const {
        return text(id).hasAttributionAt(offset, a);
    }
    // "b" for bold, "." for none, per character: a compact picture of one mark.
    QString marks(const QString& id, const AttributionPtr& a) const {
        QString out;
        for (int i = 0; i < text(id).length(); ++i) out += carries(id, i, a) ? QLatin1Char('x') : QLatin1Char('.');
        return out;
    }
    QStringList typingIds() const {
        QStringList out;
        for (const auto& a : state->composer()->typingStyles()) out << a->toString();
        return out;
    }
    QString kindOf(const QString& id) const {
        const NodePtr n = node(id);
        if (auto* item = nodeAs<ListItemNode>(n)) {
            return item->type() == ListItemType::Ordered ? QStringLiteral("ordered") : QStringLiteral("bullet");
        }
        if (nodeAs<TaskNode>(n)) return QStringLiteral("task");
        if (n->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("blockquote"))) return QStringLiteral("quote");
        if (n->meta(QStringLiteral("qvBlockType")) == QStringLiteral("code_block")) return QStringLiteral("code");
        if (n->metadata().contains(QStringLiteral("qvHeadingLevel"))) {
            return QStringLiteral("h%1").arg(n->meta(QStringLiteral("qvHeadingLevel")).toInt());
        }
        return nodeAs<ParagraphNode>(n) ? QStringLiteral("paragraph") : n->kind();
    }
    // The open note's own reminders, not the process-wide ones.
    std::optional<blocks::TaskReminderData> reminderOf(const QString& id) const {
        return state->sideTables().taskReminder(id);
    }
    void remind(const QString& id) { state->sideTables().setTaskReminder(id, blocks::TaskReminderData{1000, 5}); }

    WysController controller;
    BoxLayout layout;
    QStringList cancelled;
    QStringList titleAligns;
};

const AttributionPtr kBoldA = named(QStringLiteral("bold"));

// ---- Inline commands --------------------------------------------------------

TEST_F(FormattingTest, BoldOverAPartlyBoldSelectionCoversAllThenNone) {
    open({para(QStringLiteral("a"), styled(QStringLiteral("abc"), {{kBoldA, 0, 1}}))});
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 3);
    controller.bold();
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("xxx"));
    controller.bold();
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("..."));
    // The selection survives both batches, and each toggle is one undo step.
    EXPECT_FALSE(state->getCurrentSelection()->isCollapsed());
    state->undo().undoWys();
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("xxx"));
    advance(600ms);
    state->undo().undoWys();
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("xx."));
}

TEST_F(FormattingTest, ItalicsAcrossThreeParagraphsSkipsTheEmptyMiddleOneInOneSnapshot) {
    open({para(QStringLiteral("a"), QStringLiteral("one")), para(QStringLiteral("b"), QString()),
          para(QStringLiteral("c"), QStringLiteral("three"))});
    select(QStringLiteral("a"), 1, QStringLiteral("c"), 2);
    state->commands().toggleInlineAttribution(QStringLiteral("italics"));
    const auto it = named(QStringLiteral("italics"));
    EXPECT_EQ(marks(QStringLiteral("a"), it), QStringLiteral(".xx"));
    EXPECT_EQ(text(QStringLiteral("b")).text(), QString());
    EXPECT_EQ(marks(QStringLiteral("c"), it), QStringLiteral("xx..."));
    state->undo().undoWys();
    EXPECT_EQ(marks(QStringLiteral("a"), it), QStringLiteral("..."));
    EXPECT_EQ(marks(QStringLiteral("c"), it), QStringLiteral("....."));
}

TEST_F(FormattingTest, BoldAtACaretAfterABoldWordChangesOnlyWhatIsTypedNext) {
    open({para(QStringLiteral("a"), styled(QStringLiteral("bold"), {{kBoldA, 0, 3}}))});
    caret(QStringLiteral("a"), 4);
    const int before = state->history().undoStack().size();
    state->commands().toggleInlineAttribution(QStringLiteral("bold"));
    EXPECT_TRUE(typingIds().filter(QStringLiteral("bold")).isEmpty());
    EXPECT_EQ(state->history().undoStack().size(), before);
    state->editor()->execute(request<InsertTextRequest>(DocumentPosition::text(QStringLiteral("a"), 4), QStringLiteral("x"),
                                                        state->composer()->typingStyles()));
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("xxxx."));
}

TEST_F(FormattingTest, SuperscriptAndSubscriptExcludeEachOther) {
    const auto sup = named(QStringLiteral("superscript"));
    const auto sub = named(QStringLiteral("subscript"));
    open({para(QStringLiteral("a"), styled(QStringLiteral("x2"), {{sub, 1, 1}})),
          para(QStringLiteral("b"), styled(QStringLiteral("ab cd"), {{sup, 0, 1}, {sub, 3, 4}}))});
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 2);
    controller.superscript();
    EXPECT_EQ(marks(QStringLiteral("a"), sup), QStringLiteral("xx"));
    EXPECT_EQ(marks(QStringLiteral("a"), sub), QStringLiteral(".."));
    // Superscript everywhere in the selection: it goes, the subscript outside stays.
    select(QStringLiteral("b"), 0, QStringLiteral("b"), 2);
    controller.superscript();
    EXPECT_EQ(marks(QStringLiteral("b"), sup), QStringLiteral("....."));
    EXPECT_EQ(marks(QStringLiteral("b"), sub), QStringLiteral("...xx"));
    // At a caret the typing styles swap one for the other.
    caret(QStringLiteral("b"), 5);
    controller.superscript();
    EXPECT_TRUE(typingIds().contains(QStringLiteral("superscript")));
    EXPECT_FALSE(typingIds().contains(QStringLiteral("subscript")));
}

TEST_F(FormattingTest, AColourValueReplacesOtherValuesOnlyInsideTheSelection) {
    const auto red = color(QStringLiteral("ff0000"));
    const auto blue = color(QStringLiteral("0000ff"));
    open({para(QStringLiteral("a"), styled(QStringLiteral("abcd"), {{blue, 1, 1}, {blue, 3, 3}}))});
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 3);
    controller.textColor(QStringLiteral("ff0000"));
    EXPECT_EQ(marks(QStringLiteral("a"), red), QStringLiteral("xxx."));
    EXPECT_EQ(marks(QStringLiteral("a"), blue), QStringLiteral("...x"));
    // Red over text red everywhere: no colour left there.
    controller.textColor(QStringLiteral("ff0000"));
    EXPECT_EQ(marks(QStringLiteral("a"), red), QStringLiteral("...."));
    EXPECT_EQ(marks(QStringLiteral("a"), blue), QStringLiteral("...x"));
}

TEST_F(FormattingTest, AColourAtACaretTogglesTheTypingStyleOfItsKind) {
    const auto red = color(QStringLiteral("ff0000"));
    open({para(QStringLiteral("a"), styled(QStringLiteral("red"), {{red, 0, 2}, {kBoldA, 0, 2}}))});
    caret(QStringLiteral("a"), 3);
    state->commands().toggleColorAttribution(red);
    EXPECT_EQ(typingIds(), QStringList{kBoldA->toString()});
    state->commands().toggleColorAttribution(color(QStringLiteral("0000ff")));
    EXPECT_TRUE(containsAttribution(state->composer()->typingStyles(), color(QStringLiteral("0000ff"))));
    EXPECT_FALSE(containsAttribution(state->composer()->typingStyles(), red));
    EXPECT_EQ(marks(QStringLiteral("a"), red), QStringLiteral("xxx"));
}

TEST_F(FormattingTest, RemovingAKindAtTheCaretTakesTheWholeRun) {
    const auto yellow = highlight(QStringLiteral("ffff00"));
    open({para(QStringLiteral("a"), styled(QStringLiteral("one two"), {{yellow, 0, 2}, {yellow, 4, 6}}))});
    caret(QStringLiteral("a"), 1);
    controller.highlight(std::nullopt);
    EXPECT_EQ(marks(QStringLiteral("a"), yellow), QStringLiteral("....xxx"));
}

TEST_F(FormattingTest, FontSizesWithinAHundredthOfOneAreRemovedOthersApplied) {
    const auto big = std::make_shared<QvFontSizeAttribution>(1.5);
    open({para(QStringLiteral("a"), QStringLiteral("abc"))});
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 3);
    controller.fontSize(1.5);
    EXPECT_EQ(marks(QStringLiteral("a"), big), QStringLiteral("xxx"));
    controller.fontSize(1.004);
    EXPECT_EQ(marks(QStringLiteral("a"), big), QStringLiteral("..."));
    EXPECT_TRUE(text(QStringLiteral("a")).spans().isEmpty());
}

TEST_F(FormattingTest, ClearingPartOfAHeadingMakesItAPlainParagraphKeepingBoldOutside) {
    Metadata meta{{QStringLiteral("qvHeadingLevel"), 2}, {QStringLiteral("textAlign"), QStringLiteral("center")}};
    const auto h2 = named(QStringLiteral("h2_body"));
    open({para(QStringLiteral("h"), styled(QStringLiteral("Title"), {{h2, 0, 4}, {kBoldA, 0, 4}}), meta)});
    select(QStringLiteral("h"), 0, QStringLiteral("h"), 2);
    controller.clearInlineFormatting();
    EXPECT_EQ(kindOf(QStringLiteral("h")), QStringLiteral("paragraph"));
    EXPECT_EQ(marks(QStringLiteral("h"), h2), QStringLiteral("....."));
    EXPECT_EQ(marks(QStringLiteral("h"), kBoldA), QStringLiteral("..xxx"));
    EXPECT_EQ(node(QStringLiteral("h"))->meta(QStringLiteral("textAlign")), QStringLiteral("center"));
    EXPECT_TRUE(node(QStringLiteral("h"))->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("paragraph")));
}

TEST_F(FormattingTest, ClearingATaskDropsItsReminderAndCancelsItsNotification) {
    open({task(QStringLiteral("t"), QStringLiteral("call"), true, 2)});
    remind(QStringLiteral("t"));
    select(QStringLiteral("t"), 0, QStringLiteral("t"), 4);
    controller.clearInlineFormatting();
    EXPECT_EQ(kindOf(QStringLiteral("t")), QStringLiteral("paragraph"));
    EXPECT_EQ(text(QStringLiteral("t")).text(), QStringLiteral("call"));
    EXPECT_FALSE(reminderOf(QStringLiteral("t")));
    EXPECT_EQ(cancelled, QStringList{QStringLiteral("t")});
}

TEST_F(FormattingTest, ClearingAtACaretOnlyShowsTheHint) {
    open({para(QStringLiteral("a"), styled(QStringLiteral("abc"), {{kBoldA, 0, 2}}))});
    caret(QStringLiteral("a"), 3);
    state->composer()->setTypingStyles({kBoldA});
    const int before = state->history().undoStack().size();
    controller.clearInlineFormatting();
    ASSERT_TRUE(state->toasts().toast());
    EXPECT_TRUE(state->toasts().toast()->message.contains(QStringLiteral("Select text to clear formatting")));
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("xxx"));
    EXPECT_TRUE(state->composer()->typingStyles().isEmpty());
    EXPECT_EQ(state->history().undoStack().size(), before);
}

TEST_F(FormattingTest, FormatAtTheCaret) {
    const auto h3 = named(QStringLiteral("h3_body"));
    open({para(QStringLiteral("a"), styled(QStringLiteral("abcdef"), {{kBoldA, 2, 2}, {named(QStringLiteral("italics")), 3, 3}})),
          para(QStringLiteral("h"), styled(QStringLiteral("Head"), {{h3, 0, 3}}), {{QStringLiteral("qvHeadingLevel"), 3}}),
          item(QStringLiteral("l"), ListItemType::Ordered, QStringLiteral("x"), 2)});
    // A forward selection reads the last selected character, "c".
    select(QStringLiteral("a"), 0, QStringLiteral("a"), 3);
    auto f = state->formatting().getFormatAtCursor();
    ASSERT_TRUE(f.block);
    EXPECT_EQ(f.block->blockType, QStringLiteral("paragraph"));
    ASSERT_EQ(f.inlineAttributions.size(), 1);
    EXPECT_EQ(f.inlineAttributions.first()->id(), QStringLiteral("bold"));
    caret(QStringLiteral("h"), 2);
    f = state->formatting().getFormatAtCursor();
    EXPECT_EQ(f.block->headingLevel, 3);
    EXPECT_TRUE(f.inlineAttributions.isEmpty());  // heading bodies are not inline formats
    caret(QStringLiteral("l"), 1);
    f = state->formatting().getFormatAtCursor();
    EXPECT_EQ((EditorFormatting::BlockFormat{QStringLiteral("listItem"), std::nullopt, QStringLiteral("ordered"), 2}),
              *f.block);
}

// ---- Block commands ---------------------------------------------------------

// A selection from inside A to offset 0 of B leaves B out of all but the quote
// toggle and the alignment.
TEST_F(FormattingTest, ASelectionEndingAtTheStartOfABlockLeavesItOutWhereItShould) {
    struct Case {
        const char* name;
        std::function<void(RichDocEditorState&)> run;
        QString a;
        QString b;
    };
    const QList<Case> cases = {
        {"code", [](auto& s) { s.commands().toggleCodeBlockNode(); }, "code", "paragraph"},
        {"task", [](auto& s) { s.formatting().toggleTaskNode(); }, "task", "paragraph"},
        {"ordered", [](auto& s) { s.formatting().toggleOrderedListNode(); }, "ordered", "paragraph"},
        {"bullet", [](auto& s) { s.formatting().toggleUnorderedListNode(); }, "bullet", "paragraph"},
        {"heading", [](auto& s) { s.commands().safeHeading(1); }, "h1", "paragraph"},
        {"quote", [](auto& s) { s.formatting().toggleBlockquoteNode(); }, "quote", "quote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open({para(QStringLiteral("A"), QStringLiteral("alpha")), para(QStringLiteral("B"), QStringLiteral("beta"))});
        select(QStringLiteral("A"), 2, QStringLiteral("B"), 0);
        c.run(*state);
        EXPECT_EQ(kindOf(QStringLiteral("A")), c.a);
        ASSERT_TRUE(node(QStringLiteral("B")));
        EXPECT_EQ(kindOf(QStringLiteral("B")), c.b);
    }
    open({para(QStringLiteral("A"), QStringLiteral("alpha")), para(QStringLiteral("B"), QStringLiteral("beta"))});
    select(QStringLiteral("B"), 0, QStringLiteral("A"), 2);  // backwards, same rule
    state->formatting().setBlockAlign(QStringLiteral("right"));
    EXPECT_EQ(node(QStringLiteral("A"))->meta(QStringLiteral("textAlign")), QStringLiteral("right"));
    EXPECT_EQ(node(QStringLiteral("B"))->meta(QStringLiteral("textAlign")), QStringLiteral("right"));
    state->formatting().toggleTaskNode();
    EXPECT_EQ(kindOf(QStringLiteral("A")), QStringLiteral("task"));
    EXPECT_EQ(kindOf(QStringLiteral("B")), QStringLiteral("paragraph"));
}

TEST_F(FormattingTest, CodeToggleJoinsTextBlocksAndRefusesOthers) {
    open({para(QStringLiteral("a"), QStringLiteral("a")), std::make_shared<ImageNode>(QStringLiteral("img"), QStringLiteral("att://x"))});
    state->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(QStringLiteral("a"), 0), {QStringLiteral("img"), NodePosition::downstream()}}));
    const auto before = state->document()->nodes();
    state->commands().toggleCodeBlockNode();
    EXPECT_EQ(state->document()->nodes(), before);

    open({para(QStringLiteral("a"), styled(QStringLiteral("a"), {{kBoldA, 0, 0}})), para(QStringLiteral("b"), QStringLiteral("b"))});
    select(QStringLiteral("a"), 0, QStringLiteral("b"), 1);
    const int draftsBefore = drafts.size();
    state->commands().toggleCodeBlockNode();
    EXPECT_FALSE(node(QStringLiteral("b")));
    EXPECT_EQ(text(QStringLiteral("a")).text(), QStringLiteral("a\nb"));
    EXPECT_EQ(marks(QStringLiteral("a"), named(QStringLiteral("code_block"))), QStringLiteral("xxx"));
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("..."));
    EXPECT_EQ(state->getCurrentSelection(),
              DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("a"), 3)));
    EXPECT_EQ(drafts.size(), draftsBefore + 1);  // emitted at once

    open({para(QStringLiteral("e"), doc_codec::kZwsp)});
    caret(QStringLiteral("e"), 0);
    state->commands().toggleCodeBlockNode();
    EXPECT_EQ(text(QStringLiteral("e")).text(), doc_codec::kZwsp);
    EXPECT_EQ(state->getCurrentSelection()->extent.position.offset, 1);
}

TEST_F(FormattingTest, CodeToggleKeepsACodeBlocksLanguageAndInlineFormulas) {
    Metadata code{{QStringLiteral("qvBlockType"), QStringLiteral("code_block")},
                  {QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("code_block")))},
                  {QStringLiteral("language"), QStringLiteral(" cpp ")}};
    AttributedText withMath(QStringLiteral("area "));
    withMath.insertPlaceholder(5, std::make_shared<InlineMathPlaceholder>(QStringLiteral("\\pi r^2")));
    open({para(QStringLiteral("c"), QStringLiteral("int x;"), code), para(QStringLiteral("m"), withMath)});
    select(QStringLiteral("c"), 0, QStringLiteral("m"), 6);
    state->commands().toggleCodeBlockNode();
    EXPECT_EQ(text(QStringLiteral("c")).text(), QStringLiteral("int x;\narea $\\pi r^2$"));
    EXPECT_EQ(node(QStringLiteral("c"))->meta(QStringLiteral("language")), QStringLiteral("cpp"));
}

TEST_F(FormattingTest, CodeToggleOffSplitsLinesKeepingTheFirstBlocksIdAndOtherMetadata) {
    Metadata code{{QStringLiteral("qvBlockType"), QStringLiteral("code_block")},
                  {QStringLiteral("blockType"), QVariant::fromValue(named(QStringLiteral("code_block")))},
                  {QStringLiteral("language"), QStringLiteral("py")},
                  {QStringLiteral("textAlign"), QStringLiteral("center")}};
    open({para(QStringLiteral("c"), doc_codec::buildCodeBlockText(QStringLiteral("x\n\ny")), code)});
    caret(QStringLiteral("c"), 1);
    state->commands().toggleCodeBlockNode();
    const int i = state->document()->indexOf(QStringLiteral("c"));
    QStringList texts;
    for (int k = i; k < i + 3; ++k) texts << asText(state->document()->nodeAt(k))->text().text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("x"), doc_codec::kZwsp, QStringLiteral("y")}));
    const NodePtr first = node(QStringLiteral("c"));
    EXPECT_FALSE(first->metadata().contains(QStringLiteral("qvBlockType")));
    EXPECT_FALSE(first->metadata().contains(QStringLiteral("language")));
    EXPECT_EQ(first->meta(QStringLiteral("textAlign")), QStringLiteral("center"));
    EXPECT_TRUE(text(QStringLiteral("c")).spans().isEmpty());
    EXPECT_EQ(state->getCurrentSelection(), DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("c"), 1)));
}

TEST_F(FormattingTest, TaskToggleFlipsOneTaskUnmakesSeveralAndMakesTheRest) {
    open({task(QStringLiteral("t"), QStringLiteral("one"))});
    caret(QStringLiteral("t"), 0);
    state->formatting().toggleTaskNode();
    EXPECT_TRUE(nodeAs<TaskNode>(node(QStringLiteral("t")))->isComplete());

    open({task(QStringLiteral("t1"), QStringLiteral("one")), task(QStringLiteral("t2"), QStringLiteral("two"))});
    remind(QStringLiteral("t1"));
    select(QStringLiteral("t1"), 0, QStringLiteral("t2"), 3);
    state->formatting().toggleTaskNode();
    EXPECT_EQ(kindOf(QStringLiteral("t1")), QStringLiteral("paragraph"));
    EXPECT_EQ(kindOf(QStringLiteral("t2")), QStringLiteral("paragraph"));
    EXPECT_FALSE(reminderOf(QStringLiteral("t1")));
    EXPECT_EQ(cancelled, QStringList{QStringLiteral("t1")});

    const auto h1 = named(QStringLiteral("h1_body"));
    open({task(QStringLiteral("t"), QStringLiteral("done"), true, 1),
          para(QStringLiteral("p"), styled(QStringLiteral("Head"), {{h1, 0, 3}}), {{QStringLiteral("qvHeadingLevel"), 1}}),
          item(QStringLiteral("l"), ListItemType::Unordered, QStringLiteral("li"), 2)});
    const NodePtr before = node(QStringLiteral("t"));
    select(QStringLiteral("t"), 0, QStringLiteral("l"), 2);
    state->formatting().toggleTaskNode();
    EXPECT_EQ(node(QStringLiteral("t")), before);
    EXPECT_EQ(kindOf(QStringLiteral("p")), QStringLiteral("task"));
    EXPECT_EQ(marks(QStringLiteral("p"), h1), QStringLiteral("...."));
    EXPECT_EQ(nodeAs<TaskNode>(node(QStringLiteral("l")))->indent(), 2);
}

TEST_F(FormattingTest, ListTogglesConvertByTheTable) {
    open({item(QStringLiteral("o"), ListItemType::Ordered, QStringLiteral("o"), 1),
          item(QStringLiteral("u"), ListItemType::Unordered, QStringLiteral("u"), 2)});
    const NodePtr ordered = node(QStringLiteral("o"));
    select(QStringLiteral("o"), 0, QStringLiteral("u"), 1);
    state->formatting().toggleOrderedListNode();
    EXPECT_EQ(node(QStringLiteral("o")), ordered);
    EXPECT_EQ(kindOf(QStringLiteral("u")), QStringLiteral("ordered"));
    EXPECT_EQ(nodeAs<ListItemNode>(node(QStringLiteral("u")))->indent(), 2);
    // Both ordered now: the same toggle makes them paragraphs.
    state->formatting().toggleOrderedListNode();
    EXPECT_EQ(kindOf(QStringLiteral("o")), QStringLiteral("paragraph"));
    EXPECT_EQ(kindOf(QStringLiteral("u")), QStringLiteral("paragraph"));

    const auto h2 = named(QStringLiteral("h2_body"));
    open({para(QStringLiteral("h"), styled(QStringLiteral("Head"), {{h2, 0, 3}}), {{QStringLiteral("qvHeadingLevel"), 2}}),
          task(QStringLiteral("t"), QStringLiteral("call"), false, 3)});
    remind(QStringLiteral("t"));
    select(QStringLiteral("h"), 0, QStringLiteral("t"), 4);
    state->formatting().toggleUnorderedListNode();
    EXPECT_EQ(kindOf(QStringLiteral("h")), QStringLiteral("bullet"));
    EXPECT_EQ(marks(QStringLiteral("h"), h2), QStringLiteral("...."));
    EXPECT_FALSE(node(QStringLiteral("h"))->metadata().contains(QStringLiteral("qvHeadingLevel")));
    EXPECT_EQ(nodeAs<ListItemNode>(node(QStringLiteral("t")))->indent(), 3);
    EXPECT_EQ(cancelled, QStringList{QStringLiteral("t")});
}

TEST_F(FormattingTest, HeadingLevelsClampConvertAndDropReminders) {
    open({task(QStringLiteral("t"), QStringLiteral("call"))});
    remind(QStringLiteral("t"));
    caret(QStringLiteral("t"), 1);
    controller.heading(2);
    EXPECT_EQ(kindOf(QStringLiteral("t")), QStringLiteral("h2"));
    EXPECT_EQ(marks(QStringLiteral("t"), named(QStringLiteral("h2_body"))), QStringLiteral("xxxx"));
    EXPECT_FALSE(reminderOf(QStringLiteral("t")));
    EXPECT_EQ(cancelled, QStringList{QStringLiteral("t")});

    state->commands().safeHeading(9);
    EXPECT_EQ(kindOf(QStringLiteral("t")), QStringLiteral("h6"));
    EXPECT_EQ(marks(QStringLiteral("t"), named(QStringLiteral("h2_body"))), QStringLiteral("...."));
    const int draftsBefore = drafts.size();
    state->commands().safeHeading(0);
    EXPECT_EQ(kindOf(QStringLiteral("t")), QStringLiteral("paragraph"));
    EXPECT_TRUE(text(QStringLiteral("t")).spans().isEmpty());
    EXPECT_EQ(drafts.size(), draftsBefore + 1);

    open({para(QStringLiteral("e"), QString()), para(QStringLiteral("z"), doc_codec::kZwsp)});
    state->formatting().setHeadingLevel(3, node(QStringLiteral("e")));
    state->formatting().setHeadingLevel(3, node(QStringLiteral("z")));
    EXPECT_EQ(kindOf(QStringLiteral("e")), QStringLiteral("h3"));
    EXPECT_TRUE(text(QStringLiteral("e")).spans().isEmpty());
    EXPECT_EQ(marks(QStringLiteral("z"), named(QStringLiteral("h3_body"))), QStringLiteral("x"));
}

TEST_F(FormattingTest, QuoteToggleQuotesUnquotesAndConvertsListItems) {
    const auto quoted = kindMeta(QStringLiteral("blockquote"));
    open({para(QStringLiteral("a"), QStringLiteral("a"), quoted), para(QStringLiteral("b"), QStringLiteral("b"), quoted)});
    select(QStringLiteral("a"), 0, QStringLiteral("b"), 1);
    state->formatting().toggleBlockquoteNode();
    EXPECT_EQ(kindOf(QStringLiteral("a")), QStringLiteral("paragraph"));
    EXPECT_EQ(kindOf(QStringLiteral("b")), QStringLiteral("paragraph"));

    open({para(QStringLiteral("a"), QStringLiteral("a"), quoted), item(QStringLiteral("l"), ListItemType::Ordered, QStringLiteral("l"))});
    select(QStringLiteral("a"), 0, QStringLiteral("l"), 1);
    state->formatting().toggleBlockquoteNode();
    EXPECT_EQ(kindOf(QStringLiteral("a")), QStringLiteral("quote"));
    EXPECT_EQ(kindOf(QStringLiteral("l")), QStringLiteral("quote"));
}

TEST_F(FormattingTest, AlignmentNamesAreExactAndTheTitleTakesItWithoutABodySelection) {
    open({para(QStringLiteral("a"), QStringLiteral("a")), item(QStringLiteral("l"), ListItemType::Ordered, QStringLiteral("l"))},
         [](RichDocEditorParams& p) { p.headerNode = std::make_shared<blocks::NoteHeaderNode>(); });
    select(QStringLiteral("a"), 0, QStringLiteral("l"), 1);
    for (const auto& [given, stored] : QList<std::pair<QString, QString>>{{QStringLiteral("justify"), QStringLiteral("justify")},
                                                                        {QStringLiteral("Center"), QStringLiteral("left")},
                                                                        {QStringLiteral(" right"), QStringLiteral("left")}}) {
        state->formatting().setBlockAlign(given);
        EXPECT_EQ(node(QStringLiteral("a"))->meta(QStringLiteral("textAlign")), stored) << given.toStdString();
    }
    EXPECT_FALSE(node(QStringLiteral("l"))->metadata().contains(QStringLiteral("textAlign")));
    EXPECT_TRUE(titleAligns.isEmpty());

    // The caret guard would move a caret out of the header at once: held here.
    state->composer()->pauseNotifications();
    state->composer()->setSelection(DocumentSelection::collapsed({blocks::kVirtualHeaderId, NodePosition::upstream()}));
    state->formatting().setBlockAlign(QStringLiteral("center"));
    state->composer()->resumeNotifications();
    EXPECT_EQ(node(QStringLiteral("a"))->meta(QStringLiteral("textAlign")), QStringLiteral("left"));
    state->caret().clearSelection();
    state->formatting().setBlockAlign(QStringLiteral("right"));
    EXPECT_EQ(titleAligns, (QStringList{QStringLiteral("center"), QStringLiteral("right")}));
}

TEST_F(FormattingTest, TaskSkeletonReplacesAnEmptyNoteOnce) {
    open({para(QStringLiteral("e"), doc_codec::kZwsp)});
    state->formatting().appendTodoSkeleton();
    QStringList kinds;
    for (const auto& n : state->document()->nodes()) kinds << n->kind();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("task"), QStringLiteral("task"), QStringLiteral("task"),
                                  QStringLiteral("paragraph")}));
    EXPECT_EQ(asText(state->document()->lastNode())->text().text(), doc_codec::kZwsp);
    EXPECT_EQ(state->getCurrentSelection()->extent,
              DocumentPosition::text(state->document()->firstNode()->id(), 0));
    const auto nodes = state->document()->nodes();
    state->formatting().appendTodoSkeleton();
    EXPECT_EQ(state->document()->nodes(), nodes);
}

TEST_F(FormattingTest, ListStartNumbersAreSetAndContinued) {
    open({para(QStringLiteral("p"), QStringLiteral("x")), item(QStringLiteral("l"), ListItemType::Ordered, QStringLiteral("item"))});
    // The note's own table, which its list builders read; not the process-wide one.
    state->formatting().setListStartNumber(node(QStringLiteral("l")), 4);
    EXPECT_EQ(state->sideTables().listStartNumber(QStringLiteral("l")), 4);
    EXPECT_FALSE(blocks::qvGetListStartNumber(QStringLiteral("l")));
    caret(QStringLiteral("p"), 1);
    state->formatting().setListStartNumber(node(QStringLiteral("l")), std::nullopt);
    EXPECT_FALSE(state->sideTables().listStartNumber(QStringLiteral("l")));
    EXPECT_EQ(state->getCurrentSelection(), DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("l"), 0)));
}

// ---- Format painter ---------------------------------------------------------

TEST_F(FormattingTest, PainterPressesArmOnceLockAndDisarm) {
    int disarms = 0;
    open({para(QStringLiteral("a"), QStringLiteral("abc"))},
         [&disarms](RichDocEditorParams& p) { p.onFormatPainterDisarmed = [&disarms] { ++disarms; }; });
    caret(QStringLiteral("a"), 1);
    EXPECT_TRUE(controller.toggleFormatPainter(false));
    EXPECT_FALSE(state->formatPainter().isFormatPainterLocked());
    EXPECT_TRUE(controller.toggleFormatPainter(true));  // a quick second press locks
    EXPECT_TRUE(state->formatPainter().isFormatPainterLocked());
    EXPECT_FALSE(controller.toggleFormatPainter(true));  // a locked painter switches off
    EXPECT_FALSE(state->layers().isFormatPainterArmed());
    EXPECT_TRUE(controller.toggleFormatPainter(false));
    EXPECT_FALSE(controller.toggleFormatPainter(false));  // a slow second press switches off
    EXPECT_EQ(disarms, 2);
    // Escape switches an armed painter off.
    controller.toggleFormatPainter(true);
    state->viewPorts().setEditorFocused(true);
    state->typing().processKey(KeyEventInfo::down(Qt::Key_Escape));
    EXPECT_FALSE(state->layers().isFormatPainterArmed());
}

TEST_F(FormattingTest, PainterCopiesAHeadingAndBoldOntoAParagraph) {
    const auto h2 = named(QStringLiteral("h2_body"));
    const auto it = named(QStringLiteral("italics"));
    open({para(QStringLiteral("h"), styled(QStringLiteral("Head"), {{h2, 0, 3}, {kBoldA, 0, 3}}),
               {{QStringLiteral("qvHeadingLevel"), 2}}),
          para(QStringLiteral("p"), styled(QStringLiteral("plain text"), {{it, 0, 9}}),
               {{QStringLiteral("textAlign"), QStringLiteral("right")}})});
    caret(QStringLiteral("h"), 2);
    state->formatPainter().toggleFormatPainter(false);
    // Releasing on the selection the painter was armed with applies nothing.
    state->formatPainter().applyPainterOnPointerUp(state->getCurrentSelection());
    EXPECT_TRUE(state->layers().isFormatPainterArmed());
    select(QStringLiteral("p"), 0, QStringLiteral("p"), 5);
    state->formatPainter().applyPainterOnPointerUp(state->getCurrentSelection());
    EXPECT_EQ(kindOf(QStringLiteral("p")), QStringLiteral("h2"));
    EXPECT_FALSE(node(QStringLiteral("p"))->metadata().contains(QStringLiteral("textAlign")));
    EXPECT_EQ(marks(QStringLiteral("p"), h2), QStringLiteral("xxxxxxxxxx"));
    EXPECT_EQ(marks(QStringLiteral("p"), kBoldA), QStringLiteral("xxxxx....."));
    EXPECT_EQ(marks(QStringLiteral("p"), it), QStringLiteral(".....xxxxx"));
    EXPECT_FALSE(state->layers().isFormatPainterArmed());  // armed once: used up
}

TEST_F(FormattingTest, PainterBlockFormatsConvertTextBlocksButKeepDataBlocks) {
    const Metadata canvas{{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                          {QStringLiteral("canvasData"), QStringLiteral("{\"nodes\":[]}")}};
    const auto h1 = named(QStringLiteral("h1_body"));
    open({para(QStringLiteral("h1"), styled(QStringLiteral("One"), {{h1, 0, 2}}), {{QStringLiteral("qvHeadingLevel"), 1}}),
          para(QStringLiteral("q"), QStringLiteral("quote"), kindMeta(QStringLiteral("blockquote"))),
          task(QStringLiteral("t"), QStringLiteral("done"), true, 1), para(QStringLiteral("c"), QStringLiteral("x"), canvas)});
    state->formatting().applyBlockFormat(node(QStringLiteral("h1")), BlockFormat{QStringLiteral("paragraph"), 2, {}, 0});
    EXPECT_EQ(kindOf(QStringLiteral("h1")), QStringLiteral("h2"));
    EXPECT_EQ(marks(QStringLiteral("h1"), h1), QStringLiteral("..."));
    state->formatting().applyBlockFormat(node(QStringLiteral("q")), BlockFormat{QStringLiteral("paragraph"), std::nullopt, {}, 0});
    EXPECT_EQ(kindOf(QStringLiteral("q")), QStringLiteral("paragraph"));
    state->formatting().applyBlockFormat(node(QStringLiteral("t")), BlockFormat{QStringLiteral("task"), std::nullopt, {}, 3});
    EXPECT_FALSE(nodeAs<TaskNode>(node(QStringLiteral("t")))->isComplete());
    EXPECT_EQ(nodeAs<TaskNode>(node(QStringLiteral("t")))->indent(), 3);
    const NodePtr before = node(QStringLiteral("c"));
    state->formatting().applyBlockFormat(before, BlockFormat{QStringLiteral("listItem"), std::nullopt, QStringLiteral("ordered"), 0});
    EXPECT_EQ(node(QStringLiteral("c")), before);
}

TEST_F(FormattingTest, LockedPainterAcrossBlocksChangesOnlyInlineFormatting) {
    const auto link = std::make_shared<LinkAttribution>(QStringLiteral("https://example.org"));
    const auto red = color(QStringLiteral("ff0000"));
    open({para(QStringLiteral("src"), QStringLiteral("plain")),
          para(QStringLiteral("a"), styled(QStringLiteral("bold"), {{kBoldA, 0, 3}, {red, 0, 3}}),
               {{QStringLiteral("qvHeadingLevel"), 1}}),
          item(QStringLiteral("b"), ListItemType::Unordered, QStringLiteral("link")),
          para(QStringLiteral("c"), styled(QStringLiteral("italic"), {{named(QStringLiteral("italics")), 0, 5}}))});
    state->editor()->execute(request<ReplaceNodeRequest>(
        QStringLiteral("b"), std::make_shared<ListItemNode>(QStringLiteral("b"), ListItemType::Unordered,
                                                            styled(QStringLiteral("link"), {{link, 0, 3}, {kBoldA, 0, 3}}))));
    caret(QStringLiteral("src"), 2);
    EXPECT_TRUE(state->formatPainter().toggleFormatPainter(true));
    select(QStringLiteral("a"), 2, QStringLiteral("c"), 3);
    state->formatPainter().applyPainterOnPointerUp(state->getCurrentSelection());
    EXPECT_EQ(marks(QStringLiteral("a"), kBoldA), QStringLiteral("xx.."));
    EXPECT_EQ(marks(QStringLiteral("a"), red), QStringLiteral("xx.."));
    EXPECT_EQ(kindOf(QStringLiteral("a")), QStringLiteral("h1"));
    EXPECT_EQ(kindOf(QStringLiteral("b")), QStringLiteral("bullet"));
    EXPECT_EQ(marks(QStringLiteral("b"), link), QStringLiteral("xxxx"));
    EXPECT_EQ(marks(QStringLiteral("b"), kBoldA), QStringLiteral("...."));
    EXPECT_EQ(marks(QStringLiteral("c"), named(QStringLiteral("italics"))), QStringLiteral("...xxx"));
    EXPECT_TRUE(state->layers().isFormatPainterArmed());  // locked: stays for the next selection
}

}  // namespace editor_formatting_test
