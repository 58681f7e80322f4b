// The controller's commands and queries with and without an editor, the
// formatting it publishes and the selection it puts back.
#include "editor_state_fixture.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/text_replace.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtTest/QSignalSpy>

namespace wys_controller_test {

using namespace editor_state_fixture;

namespace {

// Records what the controller asks of the editing layers.
class RecordingCommands : public EditorCommandPort {
public:
    void attach(RichDocEditorState& s) {
        own_ = &s.commands();
        s.setCommandPort(this);
    }
    QStringList calls;
    void toggleInlineAttribution(const QString& name) override { calls << QStringLiteral("inline:") + name; }
    void safeHeading(int level) override { calls << QStringLiteral("heading:%1").arg(level); }
    void toggleColorAttribution(const AttributionPtr& a) override { calls << QStringLiteral("toggle:") + a->toString(); }
    void removeAttributionOfType(const QString& kind) override { calls << QStringLiteral("remove:") + kind; }
    void undoWys() override { calls << QStringLiteral("undo"); }
    void redoWys() override { calls << QStringLiteral("redo"); }
    void toggleCodeBlockNode() override { own_->toggleCodeBlockNode(); }

private:
    EditorCommandPort* own_ = nullptr;
};

// Every node is 20 high, stacked from 100 down.
class ControllerFakeLayout : public EditorLayoutPort {
public:
    explicit ControllerFakeLayout(RichDocEditorState& s) : s_(s) {}
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        if (missing.contains(p.nodeId)) return std::nullopt;
        const int i = s_.document()->indexOf(p.nodeId);
        if (i < 0) return std::nullopt;
        return QRectF(0, 100 + 20 * i, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override { return box; }
    QSet<QString> missing;
    std::optional<QRectF> box = QRectF(10, 20, 600, 400);

private:
    RichDocEditorState& s_;
};

class FixedScroll : public EditorScrollPort {
public:
    bool hasPosition() const override { return true; }
    double offset() const override { return value; }
    double maxExtent() const override { return 1000; }
    void jumpTo(double o) override { value = o; }
    double viewportExtent() const override { return 300; }
    double value = 0;
};

class WysControllerTest : public EditorStateTest {
protected:
    RichDocEditorState& makeAttached(QList<NodePtr> nodes) {
        auto& s = make([this](RichDocEditorParams& p) { p.controller = &controller; });
        rec.attach(s);
        s.initEditorWithNodes(std::move(nodes));
        frame();
        return s;
    }
    WysController controller;
    RecordingCommands rec;
};

}  // namespace

TEST_F(WysControllerTest, WithoutEditorEveryOperationHasItsDefinedAnswer) {
    controller.bold();
    controller.heading(3);
    controller.undo();
    EXPECT_FALSE(controller.flushDraftNow());
    EXPECT_FALSE(controller.forceEmitDraft());
    EXPECT_EQ(controller.exportMarkdownNow(true), QString());
    EXPECT_FALSE(controller.getCurrentDraftJson());
    EXPECT_FALSE(controller.getDocumentNodes());
    EXPECT_FALSE(controller.addWikiLinkToText(QStringLiteral("a"), 0, QStringLiteral("A")));
    EXPECT_EQ(controller.findNext(), 0);
    EXPECT_FALSE(controller.getBlockRect(QStringLiteral("p0")));
    EXPECT_FALSE(controller.findBlockIdAtViewportY(10));
    EXPECT_EQ(controller.scrollOffset(), 0);
    EXPECT_EQ(controller.contentHeight(), 0);
    EXPECT_FALSE(controller.hasSelection());
    EXPECT_FALSE(controller.toggleFormatPainter(true));
    ASSERT_NE(controller.viewportChange(), nullptr);
    EXPECT_EQ(controller.viewportChange(), WysController().viewportChange()) << "one shared fallback";
}

TEST_F(WysControllerTest, AnUnmountedEditorIgnoresGuardedCommandsButStillGetsUndoAndRedo) {
    auto& s = makeAttached(paragraphs(2));
    s.dispose();
    controller.attach(&s);  // torn down while still attached
    controller.bold();
    controller.heading(2);
    controller.undo();
    controller.redo();
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("undo"), QStringLiteral("redo")}));
    EXPECT_FALSE(controller.flushDraftNow());
    EXPECT_EQ(controller.exportMarkdownNow(false), QString());
}

TEST_F(WysControllerTest, CommandsReachTheEditingLayersWithClampedAndChosenArguments) {
    auto& s = makeAttached(paragraphs(2));
    controller.heading(9);
    controller.heading(-1);
    controller.fontSize(1.005);
    controller.fontSize(1.2);
    controller.textColor(std::nullopt);
    controller.highlight(QStringLiteral("FFEB3B"));
    controller.italic();
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("heading:6"), QStringLiteral("heading:0"),
                                    QStringLiteral("remove:font_size"), QStringLiteral("toggle:font_size(1.2)"),
                                    QStringLiteral("remove:text_color"), QStringLiteral("toggle:highlight(FFEB3B)"),
                                    QStringLiteral("inline:italics")}));
}

TEST_F(WysControllerTest, WikiLinkGoesToTheNthUnlinkedOccurrence) {
    auto& s = makeAttached({para(QStringLiteral("a"), QStringLiteral("alpha beta alpha gamma alpha"))});
    // The second "alpha" is linked already: it is skipped and not counted.
    AttributedText linked = asText(s.document()->nodeById(QStringLiteral("a")))->text();
    linked.addAttribution(std::make_shared<WikiLinkAttribution>(QStringLiteral("Old")), 11, 15);
    s.editor()->execute(request<ReplaceNodeRequest>(
        QStringLiteral("a"), cloneTextNodeWithNewText(s.document()->nodeById(QStringLiteral("a")), linked)));
    drafts.clear();

    EXPECT_FALSE(controller.addWikiLinkToText(QStringLiteral("Alpha"), 2, QStringLiteral("Alpha")));
    EXPECT_TRUE(drafts.isEmpty());
    ASSERT_TRUE(controller.addWikiLinkToText(QStringLiteral("Alpha"), 1, QStringLiteral("Alpha")));
    const auto span = asText(s.document()->nodeById(QStringLiteral("a")))->text().spanWithIdAt(23, QStringLiteral("wiki_link"));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->start, 23);
    EXPECT_EQ(span->end, 27);
    EXPECT_EQ(drafts.size(), 1) << "the link is saved at once";
}

TEST_F(WysControllerTest, WikiLinkOffsetsHoldWhereLowerCasingChangesLength) {
    // "İ" lower-cases to two characters; the match must be found in the text itself.
    auto& s = makeAttached({para(QStringLiteral("a"), QStringLiteral("\u0130\u0130 see Target here"))});
    ASSERT_TRUE(controller.addWikiLinkToText(QStringLiteral("target"), 0, QStringLiteral("Target")));
    const auto span = asText(s.document()->nodeById(QStringLiteral("a")))->text().spanWithIdAt(7, QStringLiteral("wiki_link"));
    ASSERT_TRUE(span);
    EXPECT_EQ(span->start, 7);
    EXPECT_EQ(span->end, 12);
}

TEST_F(WysControllerTest, FlushEmitsOnlyAfterAChangeWhileForceAlwaysEmits) {
    auto& s = makeAttached(paragraphs(2));
    ASSERT_TRUE(controller.forceEmitDraft());
    const int afterForce = int(drafts.size());
    EXPECT_FALSE(controller.flushDraftNow()) << "nothing changed since the last draft";
    EXPECT_EQ(drafts.size(), afterForce);
    EXPECT_TRUE(controller.forceEmitDraft());
    EXPECT_EQ(drafts.size(), afterForce + 1);
    typeAt(QStringLiteral("p0"), 0, QStringLiteral("x"));
    EXPECT_TRUE(controller.flushDraftNow());
    EXPECT_EQ(drafts.size(), afterForce + 2);
    (void)s;
}

TEST_F(WysControllerTest, CachedExportIsHandedOutAgainWithoutExporting) {
    auto& s = makeAttached(paragraphs(2));
    const QString first = controller.exportMarkdownNow(true);
    EXPECT_FALSE(first.isEmpty());
    s.lastExportedMarkdown_ = QStringLiteral("cached marker");  // an export would overwrite it
    EXPECT_EQ(controller.exportMarkdownNow(true), QStringLiteral("cached marker"));
    EXPECT_EQ(controller.exportMarkdownNow(false), first);
}

TEST_F(WysControllerTest, BlockAtAViewportYFallsBackToTheFirstOrLastBlock) {
    auto& s = makeAttached(paragraphs(4));
    ControllerFakeLayout layout(s);
    FixedScroll scroll;
    s.viewPorts().setLayoutPort(&layout);
    s.viewPorts().setScrollPort(&scroll);
    const auto ids = s.getCurrentBodyNodes();
    layout.missing.insert(ids[0]->id());
    struct Case {
        double y, scroll;
        int expected;
    } cases[] = {{0, 0, 1}, {125, 0, 1}, {130, 0, 1}, {45, 100, 2}, {5000, 0, int(ids.size()) - 1}};
    for (const auto& c : cases) {
        scroll.value = c.scroll;
        EXPECT_EQ(controller.findBlockIdAtViewportY(c.y), ids[c.expected]->id()) << c.y << " at scroll " << c.scroll;
    }
    EXPECT_EQ(controller.getBlockRect(ids[2]->id()), QRectF(0, 140, 2, 20));
    EXPECT_FALSE(controller.getBlockRect(ids[0]->id()));
    EXPECT_EQ(controller.contentHeight(), 1300);
}

TEST_F(WysControllerTest, ViewportChangeFollowsTheEditorAndFallsBackWhenItGoes) {
    auto& s = makeAttached(paragraphs(2));
    ChangeNotifier* live = controller.viewportChange();
    QSignalSpy spy(live, &ChangeNotifier::changed);
    typeAt(QStringLiteral("p0"), 0, QStringLiteral("x"));
    EXPECT_GE(spy.count(), 1);
    s.dispose();
    EXPECT_NE(controller.viewportChange(), live);
    EXPECT_EQ(controller.scrollOffset(), 0);
}

TEST_F(WysControllerTest, RememberedSelectionComesBackOnlyWhenBothEndsStillExist) {
    auto& s = makeAttached(paragraphs(3));
    const QString a = QStringLiteral("p0"), b = QStringLiteral("p1");
    // Text shortened since: offsets are clamped.
    controller.rememberSelection({DocumentPosition::text(a, 2), DocumentPosition::text(b, 40)});
    s.setSelection(std::nullopt);
    controller.bold();
    ASSERT_TRUE(s.getCurrentSelection());
    EXPECT_EQ(s.getCurrentSelection()->extent, DocumentPosition::text(b, textOf(b).size()));

    // The extent's node is gone: the selection is not put back.
    controller.rememberSelection({DocumentPosition::text(a, 1), DocumentPosition::text(QStringLiteral("gone"), 3)});
    s.setSelection(std::nullopt);
    controller.bold();
    EXPECT_FALSE(s.getCurrentSelection());
}

TEST_F(WysControllerTest, FormattingAtTheCaretIsPublishedOnlyWhenItChanges) {
    AttributedText abc(QStringLiteral("abc"));
    abc.addAttribution(named(attr::kBold), 0, 0);
    auto& s = makeAttached({std::make_shared<ParagraphNode>(QStringLiteral("a"), abc),
                            std::make_shared<ListItemNode>(QStringLiteral("l"), ListItemType::Unordered, AttributedText(QStringLiteral("item")))});
    QSignalSpy spy(&controller, &WysController::activeFormattingChanged);
    caret(QStringLiteral("a"), 0);
    EXPECT_TRUE(controller.activeFormatting().isBold) << "offset 0 reads the first character";
    EXPECT_EQ(controller.activeFormatting().headingLevel, 0);
    const int published = int(spy.count());
    caret(QStringLiteral("a"), 1);
    EXPECT_EQ(spy.count(), published) << "same formatting, no announcement";

    caret(QStringLiteral("a"), 3);
    EXPECT_FALSE(controller.activeFormatting().isBold);
    s.composer()->setTypingStyles({named(attr::kBold)});
    s.selectionReport().syncFormattingToController();
    EXPECT_TRUE(controller.activeFormatting().isBold) << "typing styles win at a caret";

    s.editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(QStringLiteral("a"), 1), DocumentPosition::text(QStringLiteral("a"), 3)}));
    EXPECT_FALSE(controller.activeFormatting().isBold) << "a ranged plain selection ignores typing styles";

    caret(QStringLiteral("l"), 2);
    EXPECT_FALSE(controller.activeFormatting().headingLevel);
}

}  // namespace wys_controller_test
