// Typing in the rich editor without a window: keys go through the key
// handler, the action chain and the text input; after each keystroke a frame
// runs, so the Markdown shortcuts and the caret guard have had their say.
#include "editor_state_fixture.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_typing.h"
#include "widgets/rich_doc_editor/rich_doc_editor_styles.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

namespace editor_typing_test {

using namespace editor_state_fixture;

// Records what the key handler asks of other layers; what it does not
// record goes on to the editor's own.
class RecordingLayers : public EditorCommandPort, public EditorLayersPort {
public:
    void attach(RichDocEditorState& s) {
        ownCommands_ = &s.commands();
        ownLayers_ = &s.layers();
        s.setCommandPort(this);
        s.setLayersPort(this);
    }
    void undoWys() override { ownCommands_->undoWys(); }
    void redoWys() override { ownCommands_->redoWys(); }
    void toggleColorAttribution(const AttributionPtr& a) override { ownCommands_->toggleColorAttribution(a); }
    void removeAttributionOfType(const QString& kind) override { ownCommands_->removeAttributionOfType(kind); }
    bool isLinkPreviewShowing() const override { return linkPreview; }
    void dismissLinkPreview() override { linkPreview = false, calls << QStringLiteral("dismissLinkPreview"); }
    bool isFormatPainterArmed() const override { return painterArmed; }
    void disarmFormatPainter() override { painterArmed = false, calls << QStringLiteral("disarmPainter"); }
    bool isGhostTextShowing() const override { return ghost; }
    void acceptGhostText() override { ghost = false, calls << QStringLiteral("acceptGhost"); }
    void dismissGhostText() override { ghost = false, calls << QStringLiteral("dismissGhost"); }
    void toggleCodeBlockNode() override { calls << QStringLiteral("codeBlock"); }
    void toggleInlineAttribution(const QString& name) override { calls << QStringLiteral("inline:") + name; }
    void safeHeading(int level) override { calls << QStringLiteral("heading:%1").arg(level); }
    void updateSelectionToolbarWys(const std::optional<QRectF>& rect) override {
        ownLayers_->updateSelectionToolbarWys(rect);
        if (!rect) calls << QStringLiteral("toolbarHidden");
    }
    QStringList filterInsertMenuItems(const QString& query) const override {
        QStringList out;
        for (const QString& id : {QStringLiteral("table"), QStringLiteral("todo"), QStringLiteral("code")}) {
            if (id.contains(query, Qt::CaseInsensitive)) out << id;
        }
        return out;
    }
    void applySlashSelection(const QString& id) override {
        calls << QStringLiteral("slash:") + id;
        ownLayers_->applySlashSelection(id);
    }
    bool linkPreview = false;
    bool painterArmed = false;
    bool ghost = false;
    QStringList calls;

private:
    EditorCommandPort* ownCommands_ = nullptr;
    EditorLayersPort* ownLayers_ = nullptr;
};

// Each line 20 high, each offset 8 wide, in a box on screen.
class LineLayout : public EditorLayoutPort {
public:
    explicit LineLayout(RichDocEditorState& s) : s_(s) {}
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        const int i = s_.document()->indexOf(p.nodeId);
        if (i < 0) return std::nullopt;
        return QRectF(p.position.isText() ? 8 * p.position.offset : 0, 20 * i, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override { return QRectF(100, 200, 600, 400); }

private:
    RichDocEditorState& s_;
};

inline Metadata kind(const QString& qvBlockType) { return {{QStringLiteral("qvBlockType"), qvBlockType}}; }

class TypingTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make(adjust);
        rec.attach(s);
        s.initEditorWithNodes(std::move(nodes));
        s.viewPorts().setEditorFocused(true);
        settle();
        return s;
    }
    RecordingLayers rec;
    // Frames and queued tasks until nothing is left to run.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            advance(0ms);
            if (!state->frames().hasPendingFrameCallbacks()) break;
            frame();
        }
    }
    bool key(int k, Qt::KeyboardModifiers mods = {}, const QString& text = {}) {
        const bool used = state->typing().processKey(KeyEventInfo::down(k, mods, text));
        settle();
        return used;
    }
    // Each chunk is typed between two frames.
    void type(const QStringList& chunks) {
        for (const QString& chunk : chunks) {
            for (const QChar c : chunk) state->typing().processKey(KeyEventInfo::down(0, {}, QString(c)));
            settle();
        }
    }
    void type(const QString& text) {
        for (const QChar c : text) type(QStringList{QString(c)});
    }
    NodePtr node(const QString& id) const { return state->document()->nodeById(id); }
    NodePtr nodeAt(int i) const { return state->document()->nodeAt(i); }
    QString caretNode() const { return state->composer()->selection()->extent.nodeId; }
    int caretOffset() const { return state->composer()->selection()->extent.position.offset; }
    static QString meta(const NodePtr& n, const QString& key) {
        const QVariant v = n->meta(key);
        if (auto a = v.value<AttributionPtr>()) return a->id();
        return v.isValid() ? v.toString() : QString();
    }
    static bool carriesThroughout(const NodePtr& n, const QString& id) {
        const auto& t = asText(n)->text();
        for (int i = 0; i < t.length(); ++i) {
            if (!t.hasAttributionIdAt(i, id)) return false;
        }
        return t.length() > 0;
    }
    // Ids and texts of the nodes, without the caret paragraphs the state
    // adds after blocks ("n_" ids).
    QStringList ids() const {
        QStringList out;
        for (const NodePtr& n : state->document()->nodes()) {
            if (!n->id().startsWith("n_")) out << n->id();
        }
        return out;
    }
    QStringList texts() const {
        QStringList out;
        for (const NodePtr& n : state->document()->nodes()) {
            if (!n->id().startsWith("n_") || nodeAt(0) == n) out << asText(n)->text().text();
        }
        return out;
    }
};

// ---- Markdown shortcuts --------------------------------------------------------

TEST_F(TypingTest, MarkdownShortcutsWhileTyping) {
    struct Case {
        const char* name;
        Metadata startMeta;
        QString startText;
        int startCaret;
        QStringList chunks;  // typed between frames
        QString text;        // of the first paragraph afterwards
        QString qvBlockType, blockType, headingLevel, headingBody;
        int caret;  // in the first paragraph; -1: not checked here
    };
    const QString z = doc_codec::kZwsp;
    const QString ten(10, u' ');
    const QList<Case> cases{
        {"'# ' makes an empty level-1 heading", {}, {}, 0, {"#", " "}, z, {}, {}, "1", "h1_body", 0},
        {"two full-width signs and a title", {}, {}, 0, {"\uFF03", "\uFF03", " ", "Title"}, "Title", {}, {}, "2",
         "h2_body", 5},
        {"an ASCII and a full-width sign", {}, {}, 0, {"#\uFF03 T"}, "T", {}, {}, "2", "h2_body", 1},
        {"seven signs are no heading", {}, {}, 0, {"#######", " ", "x"}, "####### x", {}, {}, {}, {}, 9},
        {"ten leading spaces still convert", {}, {}, 0, {ten + "# a"}, "a", {}, {}, "1", "h1_body", 1},
        {"eleven leading spaces do not", {}, {}, 0, {ten + " # a"}, ten + " # a", {}, {}, {}, {}, 14},
        {"'> text' at once keeps the caret after text", {}, {}, 0, {"> text"}, "text", {}, "blockquote", {}, {}, 4},
        {"three quote marks make one quote", {}, {}, 0, {">>> a"}, "a", {}, "blockquote", {}, {}, 1},
        {"'# ' in front of a quote makes a heading", {{"blockType", QVariant::fromValue(named("blockquote"))}},
         "Quote", 0, {"#", " "}, "Quote", {}, {}, "1", "h1_body", 0},
        {"'- - -' stays text", {}, {}, 0, {"- - -"}, "- - -", {}, {}, {}, {}, 5},
        {"'--' stays text", {}, {}, 0, {"--"}, "--", {}, {}, {}, {}, 2},
        {"'---' in a code block stays text", kind("code_block"), {}, 0, {"-", "-", "-"}, "---", "code_block", {}, {},
         {}, 3},
        {"'# ' in a code block stays text", kind("code_block"), {}, 0, {"#", " "}, "# ", "code_block", {}, {}, {}, 2},
        {"inline Markdown after the marker is read", {}, {}, 0, {"# **b**"}, {}, {}, {}, "1", "h1_body", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({std::make_shared<ParagraphNode>("p", AttributedText(c.startText), c.startMeta),
              para("q", "next")});
        caret("p", c.startCaret);
        settle();
        type(c.chunks);
        const NodePtr p = node("p");
        ASSERT_TRUE(p);
        if (!c.text.isNull()) {
            EXPECT_EQ(asText(p)->text().text(), c.text);
        }
        EXPECT_EQ(meta(p, "qvBlockType"), c.qvBlockType);
        EXPECT_EQ(meta(p, "blockType"), c.blockType);
        EXPECT_EQ(meta(p, "qvHeadingLevel"), c.headingLevel);
        if (!c.headingBody.isEmpty()) {
            EXPECT_TRUE(carriesThroughout(p, c.headingBody));
        }
        if (c.caret >= 0) {
            EXPECT_EQ(caretNode(), "p");
            EXPECT_EQ(caretOffset(), c.caret);
        }
    }
}

TEST_F(TypingTest, HeadingShortcutReadsInlineMarkdownAndTypingStaysInTheHeading) {
    open({para("p", "")});
    caret("p", 0);
    type(QStringList{"# **b**"});
    const auto& t = asText(node("p"))->text();
    int bold = 0;
    for (int i = 0; i < t.length(); ++i) bold += t.hasAttributionIdAt(i, "bold");
    EXPECT_EQ(bold, 1) << t.toDebugString().toStdString();
    // The heading body follows the caret into new text.
    caret("p", t.length());
    settle();
    type(QString("x"));
    EXPECT_TRUE(carriesThroughout(node("p"), "h1_body"));
}

TEST_F(TypingTest, QuoteMarksInFrontOfAHeadingMakeAPlainQuote) {
    AttributedText title("Title");
    title.addAttribution(named("h2_body"), 0, 4);
    open({std::make_shared<ParagraphNode>("p", title, Metadata{{"qvHeadingLevel", 2}})});
    caret("p", 0);
    settle();
    type(QStringList{">", " "});
    const NodePtr p = node("p");
    EXPECT_EQ(asText(p)->text().text(), "Title");
    EXPECT_EQ(meta(p, "blockType"), "blockquote");
    EXPECT_FALSE(p->metadata().contains("qvHeadingLevel"));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(asText(p)->text().hasAttributionIdAt(i, "h2_body"));
}

TEST_F(TypingTest, RuleShortcutMakesARuleAndACaretParagraphWhereNeeded) {
    struct Case {
        const char* name;
        QList<NodePtr> after;
        bool newParagraph;
    };
    const QList<Case> cases{
        {"a paragraph follows", {para("q", "next")}, false},
        {"an image follows", {std::make_shared<ImageNode>("img", "att://a")}, true},
        {"nothing follows", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<NodePtr> nodes{para("p", "")};
        nodes << c.after;
        open(nodes);
        caret("p", 0);
        settle();
        const int snapshots = state->history().undoStack().size();
        drafts.clear();
        type(QStringList{"-", "-", "-"});
        const NodePtr p = node("p");
        EXPECT_EQ(asText(p)->text().text(), doc_codec::kRuleText);
        EXPECT_EQ(meta(p, "qvBlockType"), "hr");
        EXPECT_TRUE(carriesThroughout(p, "hr_line"));
        EXPECT_GT(state->history().undoStack().size(), snapshots) << "the rewrite takes a snapshot";
        EXPECT_FALSE(drafts.isEmpty()) << "the draft goes out at once";
        const NodePtr next = nodeAt(state->document()->indexOf("p") + 1);
        ASSERT_TRUE(next);
        EXPECT_EQ(caretNode(), next->id());
        EXPECT_EQ(caretOffset(), 0);
        if (c.newParagraph) {
            EXPECT_EQ(asText(next)->text().text(), doc_codec::kZwsp);
        } else {
            EXPECT_EQ(next->id(), "q");
        }
    }
}

TEST_F(TypingTest, ParagraphRewrite) {
    using Options = EditorTyping::SetParagraphTextOptions;
    AttributedText heading("Old");
    heading.addAttribution(named("h3_body"), 0, 2);
    AttributedText fence("```");
    fence.addAttribution(named("code_block"), 0, 2);
    AttributedText rule(doc_codec::kRuleText);
    rule.addAttribution(named("hr_line"), 0, rule.length() - 1);
    struct Case {
        const char* name;
        NodePtr start;
        QString text;
        std::optional<int> explicitCaret;
        QString textAfter, qvBlockType, blockType, headingBody;
        QString caretNode;  // "next": the paragraph after it
        int caret;
    };
    const QList<Case> cases{
        {"a quote prefix with an explicit caret", para("p", ""), "> hello", 7, "hello", {}, "blockquote", {}, "p", 5},
        {"two number signs make a level-2 heading", para("p", ""), "## Title", std::nullopt, "Title", {}, {}, "h2_body",
         "p", -1},
        {"a formula between double dollars becomes a math block", para("p", ""), "$$x^2$$", std::nullopt, "x^2",
         "math_block", "math_block", {}, "next", 0},
        {"a code fence line keeps its text", std::make_shared<ParagraphNode>("p", fence), "$$x^2$$", std::nullopt,
         "$$x^2$$", {}, {}, {}, "p", -1},
        {"a rule stays a rule", std::make_shared<ParagraphNode>("p", rule, kind("hr")),
         "words", std::nullopt, doc_codec::kRuleText, "hr", {}, {}, "next", 0},
        {"a heading keeps its level over new text", std::make_shared<ParagraphNode>("p", heading), "New text",
         std::nullopt, "New text", {}, {}, "h3_body", "p", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({c.start, std::make_shared<ImageNode>("img", "att://x")});
        caret("p", 0);
        drafts.clear();
        Options o;
        if (c.explicitCaret)
            o.explicitSelectionAfterEdit = DocumentSelection::collapsed(DocumentPosition::text("p", *c.explicitCaret));
        state->typing().setParagraphText(*nodeAs<ParagraphNode>(node("p")), c.text, o);
        settle();
        const NodePtr p = node("p");
        EXPECT_EQ(asText(p)->text().text(), c.textAfter);
        EXPECT_EQ(meta(p, "qvBlockType"), c.qvBlockType);
        EXPECT_EQ(meta(p, "blockType"), c.blockType);
        if (!c.headingBody.isEmpty()) {
            EXPECT_TRUE(carriesThroughout(p, c.headingBody));
        }
        const NodePtr after = nodeAt(state->document()->indexOf("p") + 1);
        EXPECT_EQ(caretNode(), c.caretNode == "next" ? after->id() : c.caretNode);
        if (c.caretNode == "next") {
            EXPECT_EQ(asText(after)->text().text(), doc_codec::kZwsp) << "a caret paragraph comes before the image";
        }
        if (c.caret >= 0) {
            EXPECT_EQ(caretOffset(), c.caret);
        }
        if (c.qvBlockType == "math_block") {
            ASSERT_FALSE(drafts.isEmpty());
        }
    }
}

TEST_F(TypingTest, CaretContextAndNearestCaretParagraph) {
    const auto math = [](const QString& id) {
        return std::make_shared<ParagraphNode>(id, AttributedText("x"), kind("math_block"));
    };
    auto& s = open({para("a", "first"), para("b", "second"), math("m")});
    state->editor()->execute(
        request<ChangeSelectionRequest>(DocumentSelection{DocumentPosition::text("a", 2), DocumentPosition::text("b", 3)}));
    const auto ctx = s.caret().paragraphCtx();
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->node->id(), "b");
    EXPECT_EQ(ctx->start, 3);
    EXPECT_TRUE(ctx->collapsed) << "across nodes: a caret at the extent";
    EXPECT_EQ(s.caret().nearestCaretParagraph(2)->id(), "b") << "a math block refuses the caret";
    EXPECT_EQ(s.caret().nearestCaretParagraph(99)->id(), "b") << "past the end searches back from the last node";

    auto& onlyMath = open({math("m1"), math("m2")});
    EXPECT_EQ(onlyMath.caret().nearestCaretParagraph(1)->id(), "m1") << "nothing takes the caret: the first paragraph";
}

// A selection kept across a change (an undo step, a dialog) comes back inside
// the live body: never past a text's end, never in the title block.
TEST_F(TypingTest, ASavedSelectionIsClampedIntoTheLiveBody) {
    auto& s = open({para("a", "first"), para("b", "second")}, [](RichDocEditorParams& p) {
        p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
        p.footerNode = std::make_shared<blocks::NoteFooterNode>();
    });
    const auto at = [](const QString& id, int offset) { return DocumentPosition::text(id, offset); };
    struct Case {
        const char* what;
        DocumentSelection saved;
        DocumentSelection expected;
    };
    const Case cases[] = {
        {"in range: unchanged", {at("a", 2), at("b", 3)}, {at("a", 2), at("b", 3)}},
        {"past the end: the text's end", {at("a", 2), at("b", 99)}, {at("a", 2), at("b", 6)}},
        {"below zero: the start", {at("a", -4), at("a", 1)}, {at("a", 0), at("a", 1)}},
        {"a gone node: the body's first text", {at("gone", 3), at("b", 1)}, {at("a", 0), at("b", 1)}},
    };
    for (const Case& c : cases) {
        const auto clamped = s.caret().clampSelectionToDoc(c.saved);
        ASSERT_TRUE(clamped) << c.what;
        EXPECT_EQ(*clamped, c.expected) << c.what;
    }
    EXPECT_FALSE(s.caret().clampSelectionToDoc(std::nullopt));
    EXPECT_EQ(s.caret().fallbackSelection(), DocumentSelection::collapsed(at("a", 0)));
}

// ---- Enter -----------------------------------------------------------------------

TEST_F(TypingTest, EnterInHeadingsQuotesAndTasks) {
    {
        SCOPED_TRACE("the middle of a level-2 heading splits it into heading and body");
        AttributedText t("Heading");
        t.addAttribution(named("h2_body"), 0, 6);
        open({std::make_shared<ParagraphNode>("h", t, Metadata{{"qvHeadingLevel", 2}})});
        caret("h", 4);
        EXPECT_TRUE(key(Qt::Key_Return));
        EXPECT_EQ(asText(node("h"))->text().text(), "Head");
        EXPECT_EQ(meta(node("h"), "qvHeadingLevel"), "2");
        const NodePtr body = nodeAt(state->document()->indexOf("h") + 1);
        EXPECT_EQ(asText(body)->text().text(), "ing");
        EXPECT_FALSE(asText(body)->text().hasAttributionIdAt(0, "h2_body"));
        EXPECT_FALSE(body->metadata().contains("qvHeadingLevel"));
        EXPECT_EQ(caretNode(), body->id());
        EXPECT_EQ(caretOffset(), 0);
        EXPECT_FALSE(containsAttributionId(state->composer()->typingStyles(), "h2_body"));
    }
    {
        SCOPED_TRACE("an empty quote line becomes a plain paragraph");
        open({std::make_shared<ParagraphNode>("q", AttributedText(doc_codec::kZwsp),
                                              Metadata{{"blockType", QVariant::fromValue(named("blockquote"))}})});
        caret("q", 1);
        EXPECT_TRUE(key(Qt::Key_Return));
        EXPECT_EQ(state->document()->nodeCount(), 1);
        EXPECT_FALSE(node("q")->metadata().contains("blockType"));
        EXPECT_EQ(caretOffset(), 0);
    }
    {
        SCOPED_TRACE("a quote splits into two quote lines");
        open({std::make_shared<ParagraphNode>("q", AttributedText("ab"),
                                              Metadata{{"blockType", QVariant::fromValue(named("blockquote"))}})});
        caret("q", 1);
        key(Qt::Key_Return);
        const NodePtr second = nodeAt(1);
        EXPECT_EQ(asText(second)->text().text(), "b");
        EXPECT_EQ(meta(second, "blockType"), "blockquote");
    }
    {
        SCOPED_TRACE("the end of a task at indent 2 adds a task at indent 2");
        open({std::make_shared<TaskNode>("t", AttributedText("buy"), true, 2)});
        caret("t", 3);
        EXPECT_TRUE(key(Qt::Key_Enter, Qt::KeypadModifier));
        const auto* fresh = nodeAs<TaskNode>(nodeAt(1));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->indent(), 2);
        EXPECT_FALSE(fresh->isComplete());
        EXPECT_TRUE(fresh->text().isEmpty());
        EXPECT_EQ(caretNode(), fresh->id());
    }
    {
        SCOPED_TRACE("Shift+Enter in a heading is a line break in it");
        AttributedText t("Head");
        t.addAttribution(named("h1_body"), 0, 3);
        open({std::make_shared<ParagraphNode>("h", t, Metadata{{"qvHeadingLevel", 1}})});
        caret("h", 2);
        key(Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(state->document()->nodeCount(), 1);
        EXPECT_EQ(asText(node("h"))->text().text(), "He\nad");
    }
}

TEST_F(TypingTest, TypedListLinesContinueOnEnter) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        QStringList texts;  // of the paragraphs afterwards
        int caretIndex, caretOffset;
    };
    const QList<Case> cases{
        {"a bullet line continues", "\u2022 apple", 7, {"\u2022 apple", "\u2022 "}, 1, 2},
        {"an empty bullet line ends the list", "\u2022 ", 2, {""}, 0, 0},
        {"'3)' continues with '4) '", "3) x", 4, {"3) x", "4) "}, 1, 3},
        {"a task mark repeats, ticked or not", "  \u2611 a", 5, {"  \u2611 a", "  \u2611 "}, 1, 4},
        {"the rest of the line moves down", "\u2022 apple", 4, {"\u2022 ap", "\u2022 ple"}, 1, 2},
        {"lines after the caret's line keep order and breaks", "\u2022 a\n\u2022 b", 3,
         {"\u2022 a", "\u2022 \n\u2022 b"}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({para("p", c.text)});
        caret("p", c.caret);
        EXPECT_TRUE(key(Qt::Key_Return));
        QStringList texts;
        for (const NodePtr& n : state->document()->nodes()) texts << asText(n)->text().text();
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(caretNode(), nodeAt(c.caretIndex)->id());
        EXPECT_EQ(caretOffset(), c.caretOffset);
    }
    // Enter twice on "• apple": the second Enter empties the new line.
    open({para("p", "\u2022 apple")});
    caret("p", 7);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    EXPECT_EQ(asText(nodeAt(1))->text().text(), "");
    EXPECT_EQ(caretOffset(), 0);
}

TEST_F(TypingTest, EnterInCodeAndDiagramBlocks) {
    open({std::make_shared<ParagraphNode>("c", AttributedText("hello world"), kind("code_block")), para("n", "after")});
    caret("c", 5);
    drafts.clear();
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(asText(node("c"))->text().text(), "hello\n world");
    EXPECT_EQ(state->document()->nodeCount(), 2) << "the block is not split";
    EXPECT_EQ(caretNode(), "c");
    EXPECT_EQ(caretOffset(), 6);
    EXPECT_TRUE(state->drafts().draftDirty()) << "the rewrite reaches the next draft";

    open({para("a", "a"), std::make_shared<ParagraphNode>("d", AttributedText("graph"), kind("diagram"))});
    caret("d", 2);
    EXPECT_TRUE(key(Qt::Key_Return)) << "used up even with nothing after it";
    EXPECT_EQ(caretNode(), "d");
    EXPECT_EQ(asText(node("d"))->text().text(), "graph");
}

TEST_F(TypingTest, DownOnTheLastLineOfACodeBlockThatEndsTheNoteMakesALineBelowIt) {
    auto code = [] { return std::make_shared<ParagraphNode>("c", AttributedText("one\ntwo"), kind("code_block")); };
    open({para("a", "a"), code()});
    ASSERT_EQ(state->document()->nodeCount(), 2) << "no caret paragraph after a code block";
    caret("c", 2);
    key(Qt::Key_Down);
    EXPECT_EQ(state->document()->nodeCount(), 2) << "a line of code below: Down stays in the block";

    for (int at : {4, 7}) {
        open({para("a", "a"), code()});
        caret("c", at);
        EXPECT_TRUE(key(Qt::Key_Down));
        ASSERT_EQ(state->document()->nodeCount(), 3) << at;
        const NodePtr below = nodeAt(2);
        EXPECT_EQ(caretNode(), below->id());
        EXPECT_EQ(meta(below, QStringLiteral("qvBlockType")), QString()) << "a plain paragraph";
        EXPECT_EQ(asText(node("c"))->text().text(), "one\ntwo");
    }

    // With a block after it, or a modifier held, Down does what it always does.
    open({code(), para("n", "after")});
    caret("c", 7);
    key(Qt::Key_Down);
    EXPECT_EQ(state->document()->nodeCount(), 2);
    open({para("a", "a"), code()});
    caret("c", 7);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(state->document()->nodeCount(), 2);
}

// ---- Deletion ------------------------------------------------------------------

TEST_F(TypingTest, AtomicNeighboursGoWhole) {
    struct Case {
        const char* name;
        QList<NodePtr> nodes;
        QString caretId;
        int caret;
        int key;
        QStringList remaining;
    };
    const QList<Case> cases{
        {"Backspace inside a rule deletes it",
         {para("a", "a"), std::make_shared<ParagraphNode>("r", AttributedText(doc_codec::kRuleText), kind("hr"))}, "r", 3,
         Qt::Key_Backspace, {"a"}},
        {"Backspace after a math block deletes the math block",
         {std::make_shared<ParagraphNode>("m", AttributedText("x^2"), kind("math_block")), para("p", "text")}, "p", 0,
         Qt::Key_Backspace, {"p"}},
        {"Delete before a canvas deletes the canvas",
         {para("p", "text"), std::make_shared<ParagraphNode>("cv", AttributedText(doc_codec::kZwsp), kind("canvas"))},
         "p", 4, Qt::Key_Delete, {"p"}},
        {"Delete at the end of the last node does nothing", {para("p", "text")}, "p", 4, Qt::Key_Delete, {"p"}},
        {"Backspace at the start of a paragraph after a paragraph is the framework's",
         {para("a", "a"), para("p", "b")}, "p", 0, Qt::Key_Backspace, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.nodes);
        caret(c.caretId, c.caret);
        key(c.key);
        EXPECT_EQ(ids(), c.remaining);
    }
}

TEST_F(TypingTest, WrittenOutLinksAreSelectedWholeBeforeDeletion) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        int key;
        int selStart, selEnd;
        QString afterSecond;
    };
    const QList<Case> cases{
        {"Backspace after ']]'", "see [[Note]]", 12, Qt::Key_Backspace, 4, 12, "see "},
        {"Delete before '[['", "[[Note]] x", 0, Qt::Key_Delete, 0, 8, " x"},
        {"Backspace inside a Markdown link's label", "go [label](u) now", 6, Qt::Key_Backspace, 3, 13, "go  now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({para("p", c.text)});
        caret("p", c.caret);
        EXPECT_TRUE(key(c.key));
        const auto sel = *state->composer()->selection();
        EXPECT_EQ(sel.base.position.offset, c.selStart);
        EXPECT_EQ(sel.extent.position.offset, c.selEnd);
        key(c.key);
        EXPECT_EQ(asText(node("p"))->text().text(), c.afterSecond);
    }
}

TEST_F(TypingTest, BackspaceBelowTheHeaderFocusesTheTitle) {
    int titleFocus = 0;
    open({para("p", "first")}, [&](RichDocEditorParams& p) {
        p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
        p.onFocusTitleAtEnd = [&] { ++titleFocus; };
    });
    caret("p", 0);
    EXPECT_TRUE(key(Qt::Key_Backspace));
    EXPECT_EQ(titleFocus, 1);
    EXPECT_EQ(state->document()->nodeCount(), 2);
}

// ---- Tab, lists and captions ----------------------------------------------------

TEST_F(TypingTest, TabAndBackspaceOnListsTasksAndParagraphs) {
    struct Case {
        const char* name;
        NodePtr start;
        int key;
        Qt::KeyboardModifiers mods;
        bool used;
        QString kindAfter;
        int indentAfter;
        QString textAfter;
    };
    const QList<Case> cases{
        {"Tab at indent 99 is used without change", std::make_shared<TaskNode>("n", AttributedText("t"), false, 99),
         Qt::Key_Tab, {}, true, "task", 99, "t"},
        {"Shift+Tab at indent 0 likewise", std::make_shared<TaskNode>("n", AttributedText("t"), false, 0), Qt::Key_Tab,
         Qt::ShiftModifier, true, "task", 0, "t"},
        {"Tab indents a list item",
         std::make_shared<ListItemNode>("n", ListItemType::Ordered, AttributedText("t"), 1), Qt::Key_Tab, {}, true,
         "listItem", 2, "t"},
        {"Tab in a paragraph puts in four spaces", para("n", "t"), Qt::Key_Tab, {}, true, "paragraph", -1, "    t"},
        {"Shift+Tab in a paragraph is not used", para("n", "t"), Qt::Key_Tab, Qt::ShiftModifier, false, "paragraph", -1,
         "t"},
        {"Backspace at the start of an indented task outdents it",
         std::make_shared<TaskNode>("n", AttributedText("t"), true, 2), Qt::Key_Backspace, {}, true, "task", 1, "t"},
        {"Backspace at the start of a list item at 0 makes a paragraph",
         std::make_shared<ListItemNode>("n", ListItemType::Unordered, AttributedText("t"), 0), Qt::Key_Backspace, {},
         true, "paragraph", -1, "t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({c.start});
        caret("n", 0);
        EXPECT_EQ(key(c.key, c.mods), c.used);
        const NodePtr n = node("n");
        EXPECT_EQ(n->kind(), c.kindAfter);
        if (const auto* t = nodeAs<TaskNode>(n)) {
            EXPECT_EQ(t->indent(), c.indentAfter);
        }
        if (const auto* l = nodeAs<ListItemNode>(n)) {
            EXPECT_EQ(l->indent(), c.indentAfter);
        }
        EXPECT_EQ(asText(n)->text().text(), c.textAfter);
    }
}

TEST_F(TypingTest, ImageCaptions) {
    const auto caption = [](const QString& text) {
        return std::make_shared<ParagraphNode>("cap", AttributedText(text), kind("image_caption"));
    };
    open({std::make_shared<ImageNode>("img", "att://a"), caption("a")});
    caret("cap", 0);
    EXPECT_TRUE(key(Qt::Key_Backspace));
    EXPECT_EQ(asText(node("cap"))->text().text(), "a") << "a caption's start cannot be deleted into";
    EXPECT_TRUE(key(Qt::Key_Tab));
    EXPECT_EQ(asText(node("cap"))->text().text(), "a") << "Tab is used up";

    open({std::make_shared<ImageNode>("img", "att://a"), caption(doc_codec::kZwsp)});
    caret("cap", 0);
    key(Qt::Key_Backspace);
    EXPECT_FALSE(node("cap"));
    EXPECT_EQ(caretNode(), "img");
    EXPECT_FALSE(state->composer()->selection()->extent.position.isText());
}

TEST_F(TypingTest, ControlEnterTogglesTheTaskAtTheCaret) {
    open({std::make_shared<TaskNode>("t", AttributedText("do"), false, 1)});
    caret("t", 1);
    EXPECT_TRUE(key(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_TRUE(nodeAs<TaskNode>(node("t"))->isComplete());
    EXPECT_EQ(ids(), QStringList{"t"}) << "no new task";
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(nodeAs<TaskNode>(node("t"))->isComplete());
}

TEST_F(TypingTest, AltArrowsMoveBlocks) {
    auto& s = open({para("a", "a"), para("b", "b"), para("c", "c")});
    LineLayout layout(s);
    s.viewPorts().setLayoutPort(&layout);
    caret("a", 0);
    EXPECT_TRUE(key(Qt::Key_Up, Qt::AltModifier));
    ASSERT_TRUE(state->toasts().toast());
    EXPECT_EQ(state->toasts().toast()->message, "Already at the top");
    key(Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(nodeAt(0)->id(), "a") << "Alt+Shift+Up moves nothing";
    key(Qt::Key_Down, Qt::AltModifier);
    QStringList ids;
    for (const NodePtr& n : state->document()->nodes()) ids << n->id();
    EXPECT_EQ(ids, (QStringList{"b", "a", "c"}));
    // A selection over two blocks moves as one run.
    state->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text("a", 0), DocumentPosition::text("c", 1)}));
    key(Qt::Key_Up, Qt::AltModifier);
    ids.clear();
    for (const NodePtr& n : state->document()->nodes()) ids << n->id();
    EXPECT_EQ(ids, (QStringList{"a", "c", "b"}));
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(state->toasts().toast()->message, "Already at the bottom");
    s.viewPorts().setLayoutPort(nullptr);
}

// ---- The key handler's own shortcuts ------------------------------------------------

TEST_F(TypingTest, FontZoomStaysWithin2And128) {
    QList<double> reported;
    auto& s = open({para("p", "x")}, [&](RichDocEditorParams& p) {
        p.fontSize = 127;
        p.onFontSizeChanged = [&](double size) { reported << size; };
    });
    s.styles().takeFontSize(127);
    caret("p", 1);
    EXPECT_TRUE(key(Qt::Key_Equal, Qt::ControlModifier));
    EXPECT_TRUE(key(Qt::Key_Equal, Qt::ControlModifier)) << "at 128 the key is still used";
    EXPECT_EQ(reported, QList<double>{128});
    EXPECT_TRUE(key(Qt::Key_Minus, Qt::ControlModifier));
    EXPECT_TRUE(key(Qt::Key_0, Qt::ControlModifier));
    EXPECT_EQ(reported, (QList<double>{128, 127}));
    EXPECT_EQ(asText(node("p"))->text().text(), "x") << "no key was typed";
}

TEST_F(TypingTest, EscapeClosesOneLayerPerPress) {
    auto& s = open({para("p", "xyz")});
    LineLayout layout(s);
    s.viewPorts().setLayoutPort(&layout);
    state->editor()->execute(
        request<ChangeSelectionRequest>(DocumentSelection{DocumentPosition::text("p", 0), DocumentPosition::text("p", 2)}));
    advance(150ms);
    ASSERT_TRUE(s.selectionReport().lastReportedSelectionRect()) << "the selection toolbar shows";
    rec.linkPreview = true;
    rec.painterArmed = true;
    rec.calls.clear();
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(s.selectionReport().lastReportedSelectionRect());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(key(Qt::Key_Escape)) << "nothing left to close";
    EXPECT_EQ(rec.calls, (QStringList{"dismissLinkPreview", "toolbarHidden", "disarmPainter"}));
    s.viewPorts().setLayoutPort(nullptr);
}

TEST_F(TypingTest, ContinuationStepsBuildOnEachOther) {
    // A heading whose first letter is a formula: the typed letter joins the
    // formula and the heading body, neither step undoing the other.
    AttributedText t("a");
    t.addAttribution(named("math_inline"), 0, 0);
    // Through an edit: a load turns the older formula form into a placeholder.
    auto& s = open({para("p", "-")});
    s.editor()->execute(request<ReplaceNodeRequest>("p", std::make_shared<ParagraphNode>("p", t, Metadata{{"qvHeadingLevel", 1}})));
    caret("p", 1);
    settle();
    type(QString("x"));
    const auto& out = asText(node("p"))->text();
    EXPECT_EQ(out.text(), "ax");
    EXPECT_TRUE(out.hasAttributionIdAt(1, "math_inline"));
    EXPECT_TRUE(carriesThroughout(node("p"), "h1_body"));
}

TEST_F(TypingTest, GhostTextTakesTabOnlyWithoutModifiers) {
    auto& s = open({std::make_shared<ListItemNode>("l", ListItemType::Unordered, AttributedText("x"), 0)});
    caret("l", 1);
    rec.calls.clear();
    rec.ghost = true;
    EXPECT_TRUE(key(Qt::Key_Tab));
    EXPECT_EQ(nodeAs<ListItemNode>(node("l"))->indent(), 0) << "the accepting Tab does not indent";
    EXPECT_FALSE(s.typing().tabSwallowPending_);
    rec.ghost = true;
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(rec.calls, (QStringList{"acceptGhost", "dismissGhost"}));
}

TEST_F(TypingTest, SlashMenuKeys) {
    auto& s = open({para("p", "/t")});
    caret("p", 2);
    rec.calls.clear();
    s.slashMenu().slashMenu_ = {true, "t", "p", 0};  // "table" and "todo"
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(s.slashMenu().slashMenu_.highlighted, 0) << "wraps around";
    key(Qt::Key_Up);
    EXPECT_EQ(s.slashMenu().slashMenu_.highlighted, 1);
    EXPECT_EQ(caretOffset(), 2) << "arrows move the highlight, not the caret";
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_TRUE(rec.calls.contains("slash:todo"));
    EXPECT_FALSE(s.slashMenu().slashMenu_.showing);
    EXPECT_EQ(asText(node("p"))->text().text(), "") << "the typed command goes";

    typeAt("p", 0, "/t");
    caret("p", 2);
    s.slashMenu().slashMenu_ = {true, "zzz", "p", 0};
    EXPECT_TRUE(key(Qt::Key_Return)) << "no items: Enter closes the menu and is used";
    EXPECT_FALSE(s.slashMenu().slashMenu_.showing);
    EXPECT_EQ(asText(node("p"))->text().text(), "/t");
    s.slashMenu().slashMenu_ = {true, "t", "p", 0};
    key(Qt::Key_Space, {}, " ");
    EXPECT_FALSE(s.slashMenu().slashMenu_.showing);
    EXPECT_EQ(asText(node("p"))->text().text(), "/t ") << "the space is typed";
}

TEST_F(TypingTest, ShortcutTableAndHeadingLevels) {
    auto& s = open({para("p", "x")});
    caret("p", 1);
    rec.calls.clear();
    key(Qt::Key_QuoteLeft, Qt::ControlModifier);
    key(Qt::Key_QuoteLeft, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    key(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(rec.calls, (QStringList{"inline:inline_code", "codeBlock", "heading:3", "heading:0"}));
}

TEST_F(TypingTest, UndoByKeyAndItsGuards) {
    bool routed = false;
    auto& s = open({para("p", "")}, [&](RichDocEditorParams& p) { p.interceptUndo = [&] { return routed; }; });
    caret("p", 0);
    type(QString("ab"));
    s.history().pushHistorySnapshot(QStringLiteral("typingEdit"), true);
    type(QString("c"));
    routed = true;
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(asText(node("p"))->text().text(), "abc") << "the host took the step";
    routed = false;
    s.viewPorts().suppressEditorCaret_ = true;
    EXPECT_FALSE(key(Qt::Key_Z, Qt::ControlModifier)) << "an embedded editor holds the input";
    s.viewPorts().suppressEditorCaret_ = false;
    EXPECT_TRUE(key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(asText(state->document()->nodeAt(0))->text().text(), "ab");
}

TEST_F(TypingTest, UndoOfAHeadingShortcutDoesNotConvertAgain) {
    auto& s = open({para("p", "")});
    caret("p", 0);
    type(QStringList{"#"});
    s.history().pushHistorySnapshot(QStringLiteral("typingEdit"), true);
    type(QStringList{" "});
    ASSERT_EQ(meta(nodeAt(0), "qvHeadingLevel"), "1");
    key(Qt::Key_Z, Qt::ControlModifier);
    advance(600ms);
    settle();
    EXPECT_EQ(asText(nodeAt(0))->text().text(), "#");
    EXPECT_FALSE(nodeAt(0)->metadata().contains("qvHeadingLevel"));
}

// ---- Caret guard and typing styles --------------------------------------------------

TEST_F(TypingTest, CaretStepsOverHiddenWikiBrackets) {
    struct Case {
        const char* name;
        std::optional<int> from;
        int to;
        bool linkSpan;
        int expectBase, expectExtent;
    };
    const QList<Case> cases{
        {"a tie goes right", std::nullopt, 2, false, 3, 3},
        {"a visible place stays", std::nullopt, 1, false, 1, 1},
        {"moving left over the closing brackets", 9, 8, false, 7, 7},
        {"moving right over the closing brackets", 6, 7, false, 9, 9},
        {"stuck at the front of a run inside a link selects the link", 9, 7, true, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttributedText t("a[[Note]]b");
        auto syntax = std::make_shared<WikiSyntaxAttribution>();
        t.addAttribution(syntax, 1, 2);
        t.addAttribution(syntax, 7, 8);
        if (c.linkSpan) t.addAttribution(std::make_shared<WikiLinkAttribution>("Note"), 1, 8);
        open({std::make_shared<ParagraphNode>("p", t)});
        state->caret().clearSelection();
        if (c.from) caret("p", *c.from);
        caret("p", c.to);
        const auto sel = *state->composer()->selection();
        EXPECT_EQ(sel.base.position.offset, c.expectBase);
        EXPECT_EQ(sel.extent.position.offset, c.expectExtent);
    }
    // A range is left alone even when its ends are hidden.
    AttributedText t("a[[Note]]b");
    t.addAttribution(std::make_shared<WikiSyntaxAttribution>(), 1, 2);
    open({std::make_shared<ParagraphNode>("p", t)});
    state->editor()->execute(
        request<ChangeSelectionRequest>(DocumentSelection{DocumentPosition::text("p", 1), DocumentPosition::text("p", 2)}));
    EXPECT_EQ(state->composer()->selection()->base.position.offset, 1);
    EXPECT_EQ(state->composer()->selection()->extent.position.offset, 2);
}

TEST_F(TypingTest, CaretLeavesTheVirtualHeaderAndFooter) {
    int titleFocus = 0;
    const auto withBlocks = [&](bool titleCallback) {
        return [&, titleCallback](RichDocEditorParams& p) {
            p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
            p.footerNode = std::make_shared<blocks::NoteFooterNode>();
            if (titleCallback) p.onFocusTitleAtEnd = [&] { ++titleFocus; };
        };
    };
    open({para("p", "body")}, withBlocks(false));
    state->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection::collapsed({blocks::kVirtualHeaderId, NodePosition::downstream()})));
    EXPECT_EQ(caretNode(), "p");
    EXPECT_EQ(caretOffset(), 0);
    state->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection::collapsed({blocks::kVirtualFooterId, NodePosition::upstream()})));
    EXPECT_EQ(caretNode(), "p");
    EXPECT_EQ(caretOffset(), 4);

    open({para("p", "body")}, withBlocks(true));
    state->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection::collapsed({blocks::kVirtualHeaderId, NodePosition::downstream()})));
    EXPECT_EQ(titleFocus, 1);
    EXPECT_EQ(caretNode(), blocks::kVirtualHeaderId) << "the title takes the focus; the selection stays";

    // A click below the text before the editor's first frame: the words typed
    // next go into the body, not into the footer where they were lost.
    auto& early = make(withBlocks(false));
    early.initEditorWithNodes({para("p", "body")});
    ASSERT_TRUE(early.frames().hasPendingFrameCallbacks()) << "no frame has run yet";
    early.editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection::collapsed({blocks::kVirtualFooterId, NodePosition::upstream()})));
    EXPECT_EQ(caretNode(), "p");
    EXPECT_EQ(caretOffset(), 4);
}

TEST_F(TypingTest, PointerOverTheBodyOrTheHeader) {
    // The header is 100 high at the top of a box at (100, 200).
    class HeaderLayout : public LineLayout {
    public:
        using LineLayout::LineLayout;
        std::optional<DocumentPosition> positionAtGlobal(const QPointF& p) override {
            if (p.y() < 250) return DocumentPosition{blocks::kVirtualHeaderId, NodePosition::downstream()};
            return DocumentPosition::text("p", 0);
        }
        std::optional<QRectF> nodeGlobalRect(const QString& id) override {
            if (id != blocks::kVirtualHeaderId || !headerLaidOut) return std::nullopt;
            return QRectF(100, 200, 600, 100);
        }
        bool headerLaidOut = true;
    };
    auto& s = open({para("p", "body")}, [](RichDocEditorParams& p) {
        p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
    });
    EXPECT_FALSE(s.caret().isPositionInEditableContent({300, 400})) << "no layout yet";
    HeaderLayout layout(s);
    s.viewPorts().setLayoutPort(&layout);
    EXPECT_FALSE(s.caret().isPositionInEditableContent({300, 220})) << "nearest to the header";
    EXPECT_FALSE(s.caret().isPositionInEditableContent({300, 290})) << "above the header's bottom edge";
    EXPECT_TRUE(s.caret().isPositionInEditableContent({300, 300}));
    layout.headerLaidOut = false;
    EXPECT_TRUE(s.caret().isPositionInEditableContent({300, 290})) << "no header component: the body";
    s.viewPorts().setLayoutPort(nullptr);
}

TEST_F(TypingTest, TypingStylesFollowTheTextBeforeTheCaret) {
    AttributedText t("bold link end");
    t.addAttribution(named("bold"), 0, 3);
    t.addAttribution(named("inline_code"), 0, 3);
    t.addAttribution(std::make_shared<LinkAttribution>("https://e.org"), 5, 8);
    open({std::make_shared<ParagraphNode>("p", t), para("e", "")});
    const auto styles = [&] {
        QStringList ids;
        for (const auto& a : state->composer()->typingStyles()) ids << a->id();
        ids.sort();
        return ids;
    };
    caret("p", 4);
    EXPECT_EQ(styles(), QStringList{"bold"}) << "inline code is never carried";
    caret("p", 7);
    EXPECT_EQ(styles(), QStringList{"link"}) << "inside a link the link stays";
    caret("p", 9);
    EXPECT_EQ(styles(), QStringList{}) << "at a link's end typing goes on without it";
    state->composer()->setTypingStyles({named("bold"), named("custom")});
    caret("e", 0);
    EXPECT_EQ(styles(), QStringList{"custom"}) << "an empty paragraph drops the inline styles";
}

// ---- Text insertion at the caret ----------------------------------------------------

TEST_F(TypingTest, PlainTextPastes) {
    struct Case {
        const char* name;
        NodePtr start;
        int caret;
        QString pasted;
        QStringList texts;
        int caretIndex, caretOffset;
    };
    const QList<Case> cases{
        {"three lines into a task at indent 1", std::make_shared<TaskNode>("n", AttributedText("abcd"), false, 1), 2,
         "L1\nL2\nL3", {"abL1", "L2", "L3cd"}, 2, 2},
        {"three lines into a code block stay in it",
         std::make_shared<ParagraphNode>("n", AttributedText("x"), kind("code_block")), 1, "L1\nL2\nL3",
         {"xL1\nL2\nL3"}, 0, 9},
        {"an empty first line starts the new paragraphs after this one", para("n", "x"), 1, "\nL2\nL3",
         {"x", "L2", "L3"}, 2, 2},
        {"the text after the caret follows the last line", para("n", "headtail"), 4, "A\nB",
         {"headA", "Btail"}, 1, 1},
        {"a pasted heading line becomes a heading after the frame", para("n", ""), 0, "# a heading",
         {"a heading"}, 0, 9},
        // An empty line holds U+200B: the paste takes its place, wherever the caret stood by it.
        {"into an empty line, caret before its zero-width space", para("n", "\u200B"), 0, "pasted", {"pasted"}, 0, 6},
        {"into an empty line, caret after it", para("n", "\u200B"), 1, "pasted", {"pasted"}, 0, 6},
        {"two lines into an empty line", para("n", "\u200B"), 1, "A\nB", {"A", "B"}, 1, 1},
        {"into an empty task", std::make_shared<TaskNode>("n", AttributedText("\u200B"), false, 1), 1, "done",
         {"done"}, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open({c.start});
        caret("n", c.caret);
        state->typing().insertPlainTextAtCaret(c.pasted);
        settle();
        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(caretNode(), nodeAt(c.caretIndex)->id());
        EXPECT_EQ(caretOffset(), c.caretOffset);
        if (const auto* t = nodeAs<TaskNode>(nodeAt(c.caretIndex))) {
            EXPECT_EQ(t->indent(), 1);
            EXPECT_FALSE(t->isComplete());
        }
    }
}

TEST_F(TypingTest, InsertedTextAndTheMarksAroundIt) {
    AttributedText t("bold rest");
    t.addAttribution(named("bold"), 0, 3);
    struct Case {
        const char* name;
        int at;
        bool bold;
    };
    for (const Case& c : {Case{"right after a bold word", 4, false}, Case{"inside it", 2, true}}) {
        SCOPED_TRACE(c.name);
        open({std::make_shared<ParagraphNode>("p", t)});
        caret("p", c.at);
        state->typing().insertPlainTextAtCaret("X");
        EXPECT_EQ(asText(node("p"))->text().hasAttributionIdAt(c.at, "bold"), c.bold);
    }
    // A paragraph keeps its inline formulas through a plain paste.
    AttributedText withFormula("a b");
    withFormula.insertPlaceholder(1, std::make_shared<InlineMathPlaceholder>("x^2"));
    open({std::make_shared<ParagraphNode>("p", withFormula)});
    caret("p", 4);
    state->typing().insertPlainTextAtCaret("Y");
    const auto& after = asText(node("p"))->text();
    EXPECT_EQ(after.text(), QString("a\uFFFC bY"));
    EXPECT_TRUE(after.placeholderAt(1));

    // In a list item, replacing a bold range keeps the span over exactly the
    // new text; replacing it by nothing drops it.
    AttributedText li("one BOLD two");
    li.addAttribution(named("bold"), 4, 7);
    for (const QString& replacement : {QString("xy"), QString()}) {
        SCOPED_TRACE(replacement.toStdString());
        open({std::make_shared<ListItemNode>("l", ListItemType::Unordered, li, 1)});
        state->editor()->execute(
            request<ChangeSelectionRequest>(DocumentSelection{DocumentPosition::text("l", 4), DocumentPosition::text("l", 8)}));
        state->typing().insertCharacter(replacement);
        const auto& out = asText(node("l"))->text();
        QList<AttributionSpan> bold;
        for (const auto& sp : out.spans()) {
            if (sp.attribution->id() == "bold") bold << sp;
        }
        if (replacement.isEmpty()) {
            EXPECT_TRUE(bold.isEmpty());
        } else {
            ASSERT_EQ(bold.size(), 1);
            EXPECT_EQ(bold.first().start, 4);
            EXPECT_EQ(bold.first().end, 5);
        }
        EXPECT_EQ(nodeAs<ListItemNode>(node("l"))->indent(), 1);
    }
}

TEST_F(TypingTest, CharacterInsertionWithTheCaretOnABlock) {
    open({std::make_shared<ImageNode>("img", "att://x"), para("last", "end")});
    state->editor()->execute(
        request<ChangeSelectionRequest>(DocumentSelection::collapsed({"img", NodePosition::downstream()})));
    state->typing().insertCharacter("!");
    EXPECT_EQ(asText(node("last"))->text().text(), "end!") << "the last paragraph takes it";

    open({std::make_shared<ImageNode>("img", "att://x"), para("last", "end")},
         [](RichDocEditorParams& p) { p.footerNode = std::make_shared<blocks::NoteFooterNode>(); });
    state->editor()->execute(
        request<ChangeSelectionRequest>(DocumentSelection::collapsed({"img", NodePosition::downstream()})));
    state->typing().insertCharacter("!");
    EXPECT_EQ(asText(node("last"))->text().text(), "end") << "the footer is last: nothing goes in";
}

TEST_F(TypingTest, CharacterInsertionReadsMarkdownPrefixesWithoutAPaste) {
    open({para("p", "")});
    caret("p", 0);
    state->typing().insertCharacter("> quoted");
    settle();
    EXPECT_EQ(asText(node("p"))->text().text(), "quoted");
    EXPECT_EQ(meta(node("p"), "blockType"), "blockquote");
    EXPECT_EQ(caretOffset(), 6);
}

// ---- Input method ------------------------------------------------------------------

TEST(TessikImeDeltaInterceptorTest, RepairsRangesPastTheText) {
    using D = TextEditingDelta;
    TessikImeDeltaInterceptor f;
    const auto ins = f.updateEditingValueWithDeltas(
        {D::insertion("abc", 3, "a", TextSelectionValue::collapsed(4), TextRange{0, 10})});
    EXPECT_EQ(ins.first().composing, (TextRange{0, 4}));
    EXPECT_EQ(ins.first().text, "a");

    TextSelectionValue sel{2, 9, TextAffinity::Upstream};
    const auto del = f.updateEditingValueWithDeltas({D::deletion("abcdefg", TextRange{0, 2}, sel)});
    EXPECT_EQ(del.first().selection.base, 2);
    EXPECT_EQ(del.first().selection.extent, 5);
    EXPECT_EQ(del.first().selection.affinity, TextAffinity::Upstream);

    const auto none = f.updateEditingValueWithDeltas(
        {D::insertion("ab", 2, "c", TextSelectionValue::collapsed(3), TextRange{-1, -1})});
    EXPECT_EQ(none.first().composing, (TextRange{-1, -1}));

    const auto invalid = f.updateEditingValueWithDeltas(
        {D::insertion("ab", 5, "c", TextSelectionValue::collapsed(9), TextRange{0, 9})});
    EXPECT_EQ(invalid.first().composing, (TextRange{0, 9})) << "offsets that do not fit pass unrepaired";
}

TEST(TessikImeDeltaInterceptorTest, SmartPunctuationFollowsTheSetting) {
    using D = TextEditingDelta;
    struct Case {
        QString typed;
        QString plain;
        int caretAfterPlain;
    };
    const QList<Case> cases{{"\u2019", "'", 1}, {"\u201C", "\"", 1}, {"\u2026", "...", 3}, {"\u2014", "--", 2},
                            {"\u2013", "-", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain.toStdString());
        TessikImeDeltaInterceptor f;
        const auto delta = D::insertion("", 0, c.typed, TextSelectionValue::collapsed(1));
        f.stripSmartPunctuation = false;
        EXPECT_EQ(f.updateEditingValueWithDeltas({delta}).first().text, c.typed);
        f.stripSmartPunctuation = true;
        const auto out = f.updateEditingValueWithDeltas({delta}).first();
        EXPECT_EQ(out.text, c.plain);
        EXPECT_EQ(out.selection.extent, c.caretAfterPlain);
    }
}

TEST_F(TypingTest, InputMethodCompositionHoldsTheDraftAndSmartPunctuationReachesTheText) {
    auto& s = open({para("p", "")}, [](RichDocEditorParams& p) { p.smartPunctuation = false; });
    caret("p", 0);
    s.ime().imeClient()->applyInputMethodUpdate("", 0, 0, "ni", 2);
    EXPECT_TRUE(s.ime().isMacOSImeComposingActive());
    drafts.clear();
    s.drafts().emitDraftNowFromDoc("typing");
    EXPECT_TRUE(drafts.isEmpty()) << "composing holds the draft back";
    s.ime().imeClient()->applyInputMethodUpdate("\u4F60\u2026", 0, 0, "", 0);
    EXPECT_FALSE(s.ime().isMacOSImeComposingActive());
    EXPECT_EQ(asText(node("p"))->text().text(), "\u4F60...");
    EXPECT_EQ(caretOffset(), 4);

    compose("p", 2, 2);
    EXPECT_FALSE(s.ime().isMacOSImeComposingActive()) << "an empty range is no composition";
}

TEST_F(TypingTest, UndoEndsACompositionFirstAndEachNewDocumentTypesThroughTheFilter) {
    auto& s = open({para("p", "ab")});
    caret("p", 2);
    int commits = 0;
    QObject::connect(&s, &RichDocEditorState::imeCommitRequested, [&] { ++commits; });
    s.ime().breakImeCompositionSoft();
    EXPECT_EQ(commits, 0) << "nothing to commit without a composition";

    s.ime().imeClient()->applyInputMethodUpdate("", 0, 0, "ni", 2);
    ASSERT_TRUE(s.ime().isMacOSImeComposingActive());
    s.ime().breakImeCompositionSoft();
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(s.ime().isMacOSImeComposingActive());
    EXPECT_EQ(asText(node("p"))->text().text(), "abni") << "the composed text stays";

    s.ime().imeClient()->applyInputMethodUpdate("", 0, 0, "x", 1);
    s.undo().undoWys();
    EXPECT_EQ(commits, 2) << "undo breaks the composition before it steps";
    EXPECT_FALSE(s.ime().isMacOSImeComposingActive());

    // A changed setting and a new document: the new client still filters.
    auto params = s.params();
    params.smartPunctuation = false;
    s.updateParams(params);
    s.initEditorWithNodes({para("q", "")});
    settle();
    ASSERT_NE(s.ime().imeClient(), nullptr);
    caret("q", 0);
    s.ime().imeClient()->applyInputMethodUpdate("\u201Chi\u201D \u2014", 0, 0, "", 0);
    EXPECT_EQ(asText(node("q"))->text().text(), "\"hi\" --");
}

TEST_F(TypingTest, EnterDuringACompositionIsLeftToTheInputMethod) {
    auto& s = open({para("p", "\u2022 a")});
    caret("p", 3);
    s.ime().imeClient()->applyInputMethodUpdate("", 0, 0, "x", 1);
    EXPECT_FALSE(s.typing().onKeyEvent(KeyEventInfo::down(Qt::Key_Return)));
    EXPECT_EQ(state->document()->nodeCount(), 1);
}

TEST_F(TypingTest, OverlaysSuspendInputUntilTheLastOneCloses) {
    auto& s = open({para("p", "x")});
    caret("p", 1);
    int released = 0;
    int focusRequests = 0;
    QObject::connect(&s, &RichDocEditorState::focusReleaseRequested, [&] { ++released; });
    QObject::connect(&s, &RichDocEditorState::focusRequested, [&] { ++focusRequests; });
    s.ime().suspendImeForOverlay();
    s.viewPorts().setEditorFocused(false);
    s.ime().suspendImeForOverlay();
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(s.viewPorts().suppressEditorCaret_);
    caret("p", 0);
    EXPECT_FALSE(state->composer()->selection()) << "no caret while an overlay holds the input";
    s.ime().resumeImeAfterOverlay();
    settle();
    EXPECT_TRUE(s.viewPorts().suppressEditorCaret_);
    EXPECT_EQ(focusRequests, 0);
    s.ime().resumeImeAfterOverlay();
    EXPECT_FALSE(s.viewPorts().suppressEditorCaret_);
    EXPECT_EQ(focusRequests, 0) << "the focus comes back after the frame";
    settle();
    EXPECT_EQ(focusRequests, 1);
    s.ime().resumeImeAfterOverlay();
    EXPECT_EQ(s.ime().imeOverlaySuspendCount(), 0) << "never below zero";
}

TEST_F(TypingTest, AnOverlayEndingLeavesTheFocusOnAFieldTheUserWentTo) {
    auto& s = open({para("p", "x")});
    caret("p", 1);
    int focusRequests = 0;
    QObject::connect(&s, &RichDocEditorState::focusRequested, [&] { ++focusRequests; });
    bool elsewhere = true;
    s.ime().setFocusHeldElsewhere([&] { return elsewhere; });
    s.ime().suspendImeForOverlay();
    s.viewPorts().setEditorFocused(false);
    s.ime().resumeImeAfterOverlay();
    settle();
    EXPECT_EQ(focusRequests, 0) << "the search field keeps the keys";
    elsewhere = false;
    s.ime().suspendImeForOverlay();
    s.ime().resumeImeAfterOverlay();
    settle();
    EXPECT_EQ(focusRequests, 1) << "with the focus nowhere else the editor takes it back";
}

}  // namespace editor_typing_test

namespace editor_typing_test {

// The note's virtual header and footer sit at the document's edges; Control
// with Home and End stops at the body's first and last position instead.
TEST_F(TypingTest, ControlHomeAndEndStopAtTheBodysEdges) {
    open({para("first", "one"), para("last", "two words")}, [](RichDocEditorParams& p) {
        p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
        p.footerNode = std::make_shared<blocks::NoteFooterNode>();
    });
    caret("first", 1);
    EXPECT_TRUE(key(Qt::Key_End, Qt::ControlModifier));
    EXPECT_EQ(*state->composer()->selection(), DocumentSelection::collapsed(DocumentPosition::text("last", 9)));
    EXPECT_TRUE(key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(*state->composer()->selection(),
              (DocumentSelection{DocumentPosition::text("last", 9), DocumentPosition::text("first", 0)}));
    EXPECT_TRUE(key(Qt::Key_Home, Qt::ControlModifier));
    EXPECT_EQ(*state->composer()->selection(), DocumentSelection::collapsed(DocumentPosition::text("first", 0)));
}

}  // namespace editor_typing_test

namespace editor_typing_test {

// Two installs within one frame: only the later one's after-frame step
// listens to the composer, so a selection change is reported once.
TEST_F(TypingTest, TwoQuickInstallsListenToTheSelectionOnce) {
    auto& s = open({para("a", "first")});
    s.initEditorWithNodes({para("p", "one")});
    s.initEditorWithNodes({para("p", "two")});
    settle();
    rec.calls.clear();
    caret("p", 1);
    EXPECT_EQ(rec.calls.count(QStringLiteral("toolbarHidden")), 1) << qPrintable(rec.calls.join(u','));
}

}  // namespace editor_typing_test

namespace editor_typing_test {

// Return takes an undo snapshot of the document as it is; the owner's draft
// must still follow: a heading typed after "# " and the lines after it reach
// the next draft instead of the heading's empty placeholder.
TEST_F(TypingTest, TheDraftAfterTypingHoldsEveryLineAsTyped) {
    open({para("p", "")});
    caret("p", 0);
    const QStringList lines{"# Alpha", "first part", "## Beta", "second part", "# Gamma", "last part"};
    for (const QString& line : lines) {
        type(line);
        key(Qt::Key_Return);
    }
    drafts.clear();
    advance(1000ms);
    ASSERT_FALSE(drafts.isEmpty()) << "the edits since the last heading were never drafted";
    const Json& doc = drafts.last().map()["doc"];
    QStringList texts;
    for (const Json& id : doc["root"]) {
        const Json& block = doc["blocks"][id.get<std::string>()];
        const QString text = json::toQ(block["content"]["text"].get<std::string>());
        if (!text.isEmpty()) texts << (block["type"] == "heading" ? QStringLiteral("# ") : QString()) + text;
    }
    EXPECT_EQ(texts, (QStringList{"# Alpha", "first part", "# Beta", "second part", "# Gamma", "last part"}));
}

}  // namespace editor_typing_test
