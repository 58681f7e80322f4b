// When the selection toolbar hears of a selection, and the editor's toast.
#include "editor_state_fixture.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_pointer.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/rich_doc_editor_toasts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_toolbar.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

namespace editor_selection_report_test {

using namespace editor_state_fixture;

namespace {

class ReportFakeLayout : public EditorLayoutPort {
public:
    explicit ReportFakeLayout(RichDocEditorState& s) : s_(s) {}
    // Each node is a 20-high line; offsets step 8 wide.
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        const int i = s_.document()->indexOf(p.nodeId);
        if (i < 0) return std::nullopt;
        return QRectF(p.position.isText() ? 8 * p.position.offset : 0, 20 * i, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override { return box; }
    std::optional<QRectF> box = QRectF(100, 200, 600, 400);

private:
    RichDocEditorState& s_;
};

class SelectionReportTest : public EditorStateTest {
protected:
    RichDocEditorState& ready(QList<NodePtr> nodes) {
        auto& s = make();
        s.initEditorWithNodes(std::move(nodes));
        frame();
        layout = std::make_unique<ReportFakeLayout>(s);
        s.viewPorts().setLayoutPort(layout.get());
        connect();
        return s;
    }
    void connect() {
        QObject::connect(state.get(), &RichDocEditorState::selectionToolbarRectChanged, [this] {
            reports << state->selectionReport().lastReportedSelectionRect();
        });
    }
    void select(const QString& id, int from, int to) {
        state->editor()->execute(request<ChangeSelectionRequest>(
            DocumentSelection{DocumentPosition::text(id, from), DocumentPosition::text(id, to)}));
    }
    std::unique_ptr<ReportFakeLayout> layout;
    QList<std::optional<QRectF>> reports;
};

}  // namespace

TEST_F(SelectionReportTest, ARangedSelectionIsReportedOnlyAfterA150msPause) {
    ready(paragraphs(3));
    reports.clear();
    select(QStringLiteral("p0"), 0, 2);
    advance(100ms);
    select(QStringLiteral("p0"), 0, 4);  // still dragging: the wait starts over
    advance(149ms);
    EXPECT_TRUE(reports.isEmpty());
    advance(1ms);
    ASSERT_EQ(reports.size(), 1);
    ASSERT_TRUE(reports[0]);
    EXPECT_EQ(*reports[0], QRectF(QPointF(100, 200), QPointF(134, 220)));

    caret(QStringLiteral("p0"), 1);
    ASSERT_EQ(reports.size(), 2) << "a collapse hides at once";
    EXPECT_FALSE(reports[1]);
}

TEST_F(SelectionReportTest, BackwardSelectionSpansFromTheExtentLineBottomToTheBaseLineTop) {
    ready(paragraphs(4));
    reports.clear();
    state->editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition::text(QStringLiteral("p2"), 3), DocumentPosition::text(QStringLiteral("p0"), 1)}));
    advance(150ms);
    ASSERT_TRUE(reports.last());
    // Base top (y 40) to extent bottom (y 20): lower and shorter than forwards.
    EXPECT_EQ(*reports.last(), QRectF(QPointF(110, 220), QPointF(124, 240)));
}

TEST_F(SelectionReportTest, NoToolbarForAContextMenuOrASelectionInsideAnImage) {
    auto& s = ready({para(QStringLiteral("a"), QStringLiteral("text")),
                     std::make_shared<ImageNode>(QStringLiteral("img"), QStringLiteral("att://x"))});
    s.selectionReport().contextMenuOpen_ = true;
    select(QStringLiteral("a"), 0, 3);
    advance(150ms);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_FALSE(reports.last());
    s.selectionReport().contextMenuOpen_ = false;
    s.editor()->execute(request<ChangeSelectionRequest>(
        DocumentSelection{DocumentPosition{QStringLiteral("img"), NodePosition::upstream()},
                          DocumentPosition{QStringLiteral("img"), NodePosition::downstream()}}));
    advance(150ms);
    EXPECT_FALSE(reports.last());
    s.editor()->execute(request<ChangeSelectionRequest>(DocumentSelection{
        DocumentPosition::text(QStringLiteral("a"), 1), DocumentPosition{QStringLiteral("img"), NodePosition::downstream()}}));
    advance(150ms);
    EXPECT_TRUE(reports.last()) << "from text into the image shows it";
}

TEST_F(SelectionReportTest, TheToolbarKeepsOutOfTheMagnifiersWayAndComesBackWhereTheSelectionIs) {
    auto& s = ready(paragraphs(3));
    select(QStringLiteral("p0"), 0, 2);
    advance(150ms);
    ASSERT_TRUE(s.selectionToolbar().selectionToolbarShown());

    s.pointer().onMagnifierVisibilityChanged(true, false);
    advance(200ms);  // past the toolbar's 100 ms throttle
    select(QStringLiteral("p1"), 0, 4);  // a handle dragged under the magnifier
    advance(150ms);
    EXPECT_FALSE(s.selectionToolbar().selectionToolbarShown());
    ASSERT_TRUE(s.selectionToolbar().selectionToolbarRect_);
    const QRectF remembered = *s.selectionToolbar().selectionToolbarRect_;

    s.pointer().onMagnifierVisibilityChanged(false, false);
    EXPECT_FALSE(s.selectionToolbar().selectionToolbarShown()) << "back only after the frame";
    advance(200ms);
    frame();
    EXPECT_TRUE(s.selectionToolbar().selectionToolbarShown());
    ASSERT_TRUE(s.selectionToolbar().selectionToolbarRect_);
    EXPECT_EQ(*s.selectionToolbar().selectionToolbarRect_, remembered);
}

TEST_F(SelectionReportTest, AiOverlaysAnchorAt40PercentOfTheEditor) {
    auto& s = ready(paragraphs(1));
    EXPECT_EQ(s.selectionReport().getSelectionAnchorGlobal(), QPointF(400, 360));
    layout->box = std::nullopt;
    EXPECT_FALSE(s.selectionReport().getSelectionAnchorGlobal());
}

TEST_F(SelectionReportTest, ToastReplacesTheOldOneAndLivesFor1500ms) {
    auto& s = ready(paragraphs(1));
    int changes = 0;
    QObject::connect(&s.toasts(), &EditorToasts::toastChanged, [&] { ++changes; });
    s.toasts().showEditorToast(QStringLiteral("Copied to clipboard"), QStringLiteral("copy"));
    advance(1000ms);
    s.toasts().showEditorToast(QStringLiteral("Cut to clipboard"), QStringLiteral("cut"));
    ASSERT_TRUE(s.toasts().toast());
    EXPECT_EQ(s.toasts().toast()->message, QStringLiteral("Cut to clipboard"));
    advance(1499ms);
    EXPECT_TRUE(s.toasts().toast()) << "the second stays its full time";
    advance(1ms);
    EXPECT_FALSE(s.toasts().toast());

    s.toasts().showEditorToast(QStringLiteral("one"), QStringLiteral("copy"));
    layout->box = QRectF();
    const int before = changes;
    s.toasts().showEditorToast(QStringLiteral("two"), QStringLiteral("copy"));
    EXPECT_FALSE(s.toasts().toast()) << "no box: nothing shows, the old toast still goes";
    EXPECT_EQ(changes, before + 1);
}

}  // namespace editor_selection_report_test
