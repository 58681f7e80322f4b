// The hooks embedded blocks get, the virtual header's operations, the
// viewport counter, and the block drag and move adapters with the move engine.
#include "editor_state_fixture.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"

#include "core/editor/block_move.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_drag.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

#include <QCoro/QCoroTask>

namespace editor_hooks_test {

using namespace editor_state_fixture;

// Nodes are lines 20 high in content coordinates; the editor's box starts at
// y = 100 (a toolbar above it) and shows 200 of them.
class StripLayout : public EditorLayoutPort {
public:
    StripLayout(RichDocEditorState& s, EditorScrollPort& scroll) : s_(s), scroll_(scroll) {}
    std::optional<QRectF> rectForPosition(const DocumentPosition& p) override {
        const int i = s_.document()->indexOf(p.nodeId);
        if (i < 0) return std::nullopt;
        return QRectF(0, 20 * i, 2, 20);
    }
    std::optional<QRectF> editorGlobalRect() const override {
        if (!laidOut) return std::nullopt;
        return QRectF(0, 100, 500, 200);
    }
    std::optional<DocumentPosition> positionAtGlobal(const QPointF& g) override {
        const int i = int((g.y() - 100 + scroll_.offset()) / 20);
        if (i < 0 || i >= s_.document()->nodeCount()) return std::nullopt;
        return DocumentPosition{s_.document()->nodeAt(i)->id(), NodePosition::upstream()};
    }
    std::optional<QRectF> nodeGlobalRect(const QString& id) override {
        const int i = s_.document()->indexOf(id);
        if (i < 0 || !laidOut) return std::nullopt;
        return QRectF(0, 100 + 20 * i - scroll_.offset(), 500, 20);
    }
    bool laidOut = true;

private:
    RichDocEditorState& s_;
    EditorScrollPort& scroll_;
};

class RecordingScroll : public EditorScrollPort {
public:
    bool hasPosition() const override { return true; }
    double offset() const override { return position; }
    double maxExtent() const override { return max; }
    void jumpTo(double o) override { position = o; }
    void animateTo(double o, int ms) override {
        animations << qMakePair(o, ms);
        position = o;
    }
    double viewportExtent() const override { return 200; }
    double position = 0;
    double max = 1000;
    QList<QPair<double, int>> animations;
};

class HooksTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes, const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        auto& s = make(adjust);
        s.initEditorWithNodes(std::move(nodes));
        layout = std::make_unique<StripLayout>(s, scroll);
        s.viewPorts().setLayoutPort(layout.get());
        s.viewPorts().setScrollPort(&scroll);
        settle();
        drafts.clear();
        return s;
    }
    void settle() {
        for (int i = 0; i < 10; ++i) {
            advance(0ms);
            if (!state->frames().hasPendingFrameCallbacks()) break;
            frame();
        }
    }
    template <class T>
    static T wait(QCoro::Task<T> task) {
        return coro::waitFor(std::move(task));
    }

    RecordingScroll scroll;
    std::unique_ptr<StripLayout> layout;
};

TEST_F(HooksTest, SuppressedCaretClearsTheSelectionOnceAndRefusesAnchoring) {
    auto& s = open({para("a", "text"), std::make_shared<ImageNode>("img", "att://x")});
    caret("a", 2);
    int changes = 0;
    QObject::connect(&s, &RichDocEditorState::suppressEditorCaretChanged, [&] { ++changes; });
    s.embeddedBlocks().setSuppressEditorCaret(true);
    EXPECT_FALSE(s.getCurrentSelection());
    s.embeddedBlocks().setSuppressEditorCaret(true);
    EXPECT_EQ(changes, 1) << "the second call changes nothing";

    s.embeddedBlocks().anchorSelectionToNode("img", true);
    EXPECT_FALSE(s.getCurrentSelection()) << "anchoring is refused while suppressed";
    s.embeddedBlocks().setSuppressEditorCaret(false);
    s.embeddedBlocks().anchorSelectionToNode("img", true);
    ASSERT_TRUE(s.getCurrentSelection());
    EXPECT_EQ(s.getCurrentSelection()->extent, (DocumentPosition{"img", NodePosition::downstream()}));

    // An embedded block's own input: caret hidden, selection gone, both back together.
    s.embeddedBlocks().embeddedFocusTaken();
    EXPECT_TRUE(s.viewPorts().suppressEditorCaret_);
    EXPECT_TRUE(s.embeddedBlocks().embeddedEditingActive());
    EXPECT_FALSE(s.getCurrentSelection());
    s.embeddedBlocks().handleEmbeddedFocusReturn();
    EXPECT_FALSE(s.viewPorts().suppressEditorCaret_);
    EXPECT_FALSE(s.embeddedBlocks().embeddedEditingActive());
}

TEST_F(HooksTest, MenusRegisterReplaceAndRemoveAndPinsCount) {
    auto& s = open({para("a", "x")});
    QStringList calls;
    auto menu = [&calls](QString name) {
        return [&calls, name](QPointF) -> QCoro::Task<> {
            calls << name;
            co_return;
        };
    };
    s.embeddedBlocks().registerEmbeddedBlockMenu("b1", menu("first"));
    s.embeddedBlocks().registerEmbeddedBlockMenu("b1", menu("second"));
    ASSERT_EQ(s.embeddedBlocks().embeddedBlockMenus().size(), 1);
    (void)s.embeddedBlocks().embeddedBlockMenus().value("b1")(QPointF());
    EXPECT_EQ(calls, QStringList{"second"});
    s.embeddedBlocks().registerEmbeddedBlockMenu("b1", nullptr);
    EXPECT_TRUE(s.embeddedBlocks().embeddedBlockMenus().isEmpty());

    s.embeddedBlocks().cancelEmbeddedScrollPin();
    s.embeddedBlocks().cancelEmbeddedScrollPin();
    EXPECT_EQ(s.embeddedBlocks().embeddedScrollPinSeq(), 2);
}

TEST_F(HooksTest, ImageImportStripsVaultPrefixes) {
    QString answer;
    open({para("a", "x")}, [&answer](RichDocEditorParams& p) {
        p.saveImageFromUrl = [&answer](QString) -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> copy;
            if (!answer.isEmpty()) copy = answer;
            co_return copy;
        };
    });
    const QList<QPair<QString, std::optional<QString>>> cases{
        {"att://res1", QString("res1")},
        {"qv://asset/res2", QString("res2")},
        {"https://x/y.png", QString("https://x/y.png")},
        {"", std::nullopt},
    };
    for (const auto& [saved, expected] : cases) {
        answer = saved;
        EXPECT_EQ(wait(state->embeddedBlocks().importEmbeddedImage("/tmp/a.png")), expected) << saved.toStdString();
    }
}

TEST_F(HooksTest, ImageReplacementEmitsADraftAtOnce) {
    std::optional<QString> answer = QString("att://new");
    auto& s = open({para("a", "x"), std::make_shared<ImageNode>("img", "att://old", "alt", Metadata{{"width", 120}})},
                   [&answer](RichDocEditorParams& p) {
                       // A copy: g++ 12 moves from a reference capture named in co_return.
                       p.saveImageFromUrl = [&answer](QString) -> QCoro::Task<std::optional<QString>> {
                           std::optional<QString> copy = answer;
                           co_return copy;
                       };
                   });
    EXPECT_EQ(wait(s.embeddedBlocks().replaceEmbeddedImage("/tmp/a.png", "img")), QString("att://new"));
    const auto* image = dynamic_cast<const ImageNode*>(s.document()->nodeById("img").get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageUrl(), "att://new");
    EXPECT_EQ(image->altText(), "alt");
    EXPECT_EQ(image->metadata().value("width").toInt(), 120);
    ASSERT_EQ(drafts.size(), 1) << "no wait for the draft timer";
    EXPECT_TRUE(drafts.last().json().contains("att://new"));

    // The node is no image any more: the reference comes back, nothing changes.
    drafts.clear();
    EXPECT_EQ(wait(s.embeddedBlocks().replaceEmbeddedImage("/tmp/a.png", "a")), QString("att://new"));
    EXPECT_TRUE(drafts.isEmpty());
    answer.reset();
    EXPECT_EQ(wait(s.embeddedBlocks().replaceEmbeddedImage("/tmp/a.png", "img")), std::nullopt);
}

TEST_F(HooksTest, VirtualHeaderOffsetBuilderAndUpdate) {
    auto& plain = open({para("a", "x")});
    EXPECT_EQ(plain.virtualHeader().virtualHeaderOffsetValue(), 0);
    EXPECT_EQ(plain.virtualHeader().findHeaderBuilder(), nullptr);

    auto& s = open({}, [](RichDocEditorParams& p) { p.headerNode = std::make_shared<blocks::NoteHeaderNode>(); });
    EXPECT_EQ(s.virtualHeader().virtualHeaderOffsetValue(), 1) << "also for an empty body";
    const int before = s.history().undoStack().size();
    auto next = std::make_shared<blocks::NoteHeaderNode>(blocks::NoteHeaderFields{}, Metadata{{"marker", 1}});
    s.virtualHeader().updateVirtualHeaderNode(next);
    EXPECT_EQ(s.document()->nodeAt(0), next);
    EXPECT_EQ(s.history().undoStack().size(), before) << "no history for the header";
    EXPECT_TRUE(drafts.isEmpty());
}

TEST_F(HooksTest, ViewportCounterCountsScrollsAndChanges) {
    auto& s = open({para("a", "x")});
    int changes = 0;
    QObject::connect(s.viewPorts().viewportChangeCounter(), &ChangeNotifier::changed, [&] { ++changes; });
    s.viewPorts().notifyViewportChanged();
    EXPECT_EQ(changes, 1);
    typeAt("a", 1, "y");
    EXPECT_EQ(changes, 2);
}

TEST_F(HooksTest, DeletingABlockFromItsViewMarksTheDraftAndRebuilds) {
    auto& s = open({para("a", "x"), std::make_shared<ImageNode>("img", "att://old")});
    s.drafts().setDraftDirty(false);
    const int revision = s.documentRevision_;
    s.embeddedBlocks().deleteBlockFromEmbedded("img");
    EXPECT_FALSE(s.document()->contains("img"));
    EXPECT_TRUE(s.drafts().draftDirty());
    EXPECT_EQ(s.documentRevision_, revision + 1);
}

// ---- Block drag adapters ------------------------------------------------------------

TEST_F(HooksTest, LayoutProviderGeometryAndLabels) {
    AttributedText quote(QStringLiteral("quoted"));
    auto& s = open({para("p", "plain"), para("q", "quoted", {{"blockType", QVariant::fromValue(named("blockquote"))}}),
                    para("h", "Head", {{"blockType", QVariant::fromValue(named("header2"))}}),
                    para("hl", "Lvl", {{"qvHeadingLevel", 2}}),
                    std::make_shared<TaskNode>("t", AttributedText("todo")),
                    std::make_shared<ListItemNode>("l", ListItemType::Unordered, AttributedText("item")),
                    std::make_shared<ImageNode>("i", "att://x"),
                    para("c", QString(QChar(0x200B)), {{"qvBlockType", "code_block"}}),
                    para("p50", QString(50, 'x')), para("p51", QString(51, 'y'))},
                   [](RichDocEditorParams& p) {
                       p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
                       p.footerNode = std::make_shared<blocks::NoteFooterNode>();
                   });
    BlockDragLayoutProvider& drag = s.blockDrag().dragLayoutProvider();
    EXPECT_EQ(&drag, &s.blockDrag().dragLayoutProvider());
    const QList<QPair<QString, QString>> names{{"p", "Paragraph"}, {"q", "Quote"}, {"h", "H2"}, {"hl", "Paragraph"},
                                               {"t", "Task"},      {"l", "List"},   {"i", "Image"}, {"c", "Paragraph"},
                                               {"gone", ""}};
    for (const auto& [id, name] : names) EXPECT_EQ(drag.getNodeTypeName(id), name) << id.toStdString();
    // The ghost's kind label is in the interface's language.
    setInterfaceChinese(true);
    const QList<QPair<QString, QString>> zh{{"p", "段落"}, {"q", "引用"}, {"h", "H2"}, {"t", "任务"}, {"l", "列表"}, {"i", "图片"}};
    for (const auto& [id, name] : zh) EXPECT_EQ(drag.getNodeTypeName(id), name) << id.toStdString();
    setInterfaceChinese(false);
    EXPECT_EQ(drag.getNodePreviewText("p50"), QString(50, 'x'));
    EXPECT_EQ(drag.getNodePreviewText("p51"), QString(50, 'y') + "...");
    EXPECT_EQ(drag.getNodePreviewText("i"), "");
    EXPECT_EQ(drag.getNodePreviewText("gone"), "");

    const QStringList body = drag.getBodyNodeIds();
    EXPECT_FALSE(body.contains(blocks::kVirtualHeaderId));
    EXPECT_FALSE(body.contains(blocks::kVirtualFooterId));
    EXPECT_EQ(body.first(), "p");

    // The editor's box is the text column: the drop line spans all of it.
    EXPECT_EQ(drag.contentLeftOffset(), 0);
    EXPECT_EQ(drag.contentAreaWidth(), 500);
    // The header line answers none; a body line its node and box.
    EXPECT_FALSE(drag.hitTestNodeAtGlobalY(105));
    const auto hit = drag.hitTestNodeAtGlobalY(125);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, "p");
    EXPECT_EQ(hit->second, QRectF(0, 120, 500, 20));

    layout->laidOut = false;
    EXPECT_EQ(drag.contentAreaWidth(), 400);
    EXPECT_FALSE(drag.getEditorGlobalRect());
    EXPECT_FALSE(drag.getNodeGlobalRect("p"));
}

TEST_F(HooksTest, OnlyHeaderAndFooterGiveNoBodyIds) {
    auto& s = open({}, [](RichDocEditorParams& p) {
        p.headerNode = std::make_shared<blocks::NoteHeaderNode>();
        p.footerNode = std::make_shared<blocks::NoteFooterNode>();
    });
    // The editor adds its empty paragraph; without it only the virtual nodes remain.
    for (const QString& id : s.blockDrag().dragLayoutProvider().getBodyNodeIds()) s.document()->deleteNode(id);
    EXPECT_TRUE(s.blockDrag().dragLayoutProvider().getBodyNodeIds().isEmpty());
    EXPECT_EQ(s.blockDrag().blockMoveCtx().virtualHeaderOffset(), 1);
}

TEST_F(HooksTest, MoveEngineStepsAndScrollMeasuredFromTheViewportTop) {
    QList<NodePtr> nodes;
    for (int i = 0; i < 30; ++i) nodes << para(QString("n%1").arg(i), QString("line %1").arg(i));
    auto& s = open(nodes, [](RichDocEditorParams& p) { p.headerNode = std::make_shared<blocks::NoteHeaderNode>(); });
    caret("n2", 3);
    const int snapshots = s.history().undoStack().size();

    // n2 and n3 down to body index 5: the caret keeps its node and offset.
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(s.blockDrag().blockMoveCtx(), {"n2", "n3"}, std::nullopt, 8));
    QStringList order;
    for (int i = 1; i <= 8; ++i) order << s.document()->nodeAt(i)->id();
    EXPECT_EQ(order, (QStringList{"n0", "n1", "n4", "n5", "n6", "n2", "n3", "n7"}));
    EXPECT_EQ(s.history().undoStack().size(), snapshots + 1);
    ASSERT_EQ(drafts.size(), 1) << "the move is saved at once";
    EXPECT_EQ(s.getCurrentSelection()->extent, DocumentPosition::text("n2", 3));
    // n2 is at y 100 + 6 × 20 = 220 globally, 120 in the viewport: visible, no scroll.
    settle();
    EXPECT_TRUE(scroll.animations.isEmpty());

    // Moved to the end: below the viewport, scrolled so it ends 48 above the bottom.
    caret("n0", 1);
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(s.blockDrag().blockMoveCtx(), {"n1"}, std::nullopt, 31));
    EXPECT_EQ(s.getCurrentSelection()->extent, DocumentPosition::text("n1", 0)) << "the caret was elsewhere";
    settle();
    ASSERT_EQ(scroll.animations.size(), 1);
    // Top in the viewport 20 × 30 = 600, bottom 620: 0 + 620 - 200 + 48.
    EXPECT_DOUBLE_EQ(scroll.animations[0].first, 468);
    EXPECT_EQ(scroll.animations[0].second, 150);

    // Back to the top: above the viewport, 48 below its top, clamped at 0.
    ASSERT_TRUE(BlockMoveEngine::moveBlocks(s.blockDrag().blockMoveCtx(), {"n1"}, std::nullopt, 1));
    settle();
    ASSERT_EQ(scroll.animations.size(), 2);
    EXPECT_DOUBLE_EQ(scroll.animations[1].first, 0);
    EXPECT_FALSE(BlockMoveEngine::moveBlocks(s.blockDrag().blockMoveCtx(), {blocks::kVirtualHeaderId}, std::nullopt, 3));
}

}  // namespace editor_hooks_test
