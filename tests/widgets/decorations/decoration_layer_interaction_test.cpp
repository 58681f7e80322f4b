// What the pointer and keys do on the decoration layer, without a window:
// the handles' geometry, picking through a stack, the zone that keeps a
// selection, double taps, moves and the keys.
#include "core/decoration/decoration_clipboard.h"
#include "platform/clipboard.h"
#include "widgets/decorations/decoration_layer_interaction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace decoration_layer_interaction_test {

constexpr double kPi = 3.14159265358979323846;

TEST(DecorationHandles, TheRotateHandleWinsThenCornersThenEdgesWithinEighteen) {
    // A 20 × 20 box: the rotate handle (10, -24) and the top edge (10, 0)
    // are both near (10, -10).
    const QRectF small(0, 0, 20, 20);
    EXPECT_EQ(decorationHandleAt(QPointF(10, -10), small), SelectionHandle::rotate);
    // (0, 10) is the left edge's own point and 10 from the top-left corner.
    EXPECT_EQ(decorationHandleAt(QPointF(2, 4), small), SelectionHandle::scaleTopLeft);
    const QRectF big(100, 100, 200, 200);
    EXPECT_EQ(decorationHandleAt(QPointF(100 + 18, 100), big), SelectionHandle::scaleTopLeft);
    EXPECT_EQ(decorationHandleAt(QPointF(100 + 19, 100), big), SelectionHandle::none);
    EXPECT_EQ(decorationHandleAt(QPointF(300, 200), big), SelectionHandle::scaleRightEdge);
    EXPECT_EQ(decorationHandleAt(QPointF(200, 200), big), SelectionHandle::none);
}

TEST(DecorationHandles, ScaleFollowsTheMotionAlongThePivotLineAndIsHeldToItsRange) {
    const QRectF r(100, 100, 100, 100);
    struct Case {
        const char* name;
        QPointF press;
        QPointF move;
        double startScale;
        double want;
    };
    const Case cases[] = {
        {"corner pulled to twice the distance", QPointF(200, 200), QPointF(100, 100), 1.0, 2.0},
        {"corner across the opposite corner", QPointF(200, 200), QPointF(-150, -150), 1.0, 0.1},
        {"beyond the largest scale", QPointF(200, 200), QPointF(400, 400), 4.0, 20.0},
        {"edge: only motion along its line counts", QPointF(200, 150), QPointF(50, 300), 1.0, 1.5},
        {"half the distance", QPointF(100, 100), QPointF(50, 50), 2.0, 1.0},
    };
    for (const Case& c : cases) {
        std::optional<DecorationHandleDrag> drag = DecorationHandleDrag::begin(c.press, r, c.startScale, 0);
        ASSERT_TRUE(drag) << c.name;
        // Several updates add up; each gives the absolute value.
        drag->move(c.move / 2);
        drag->move(c.move / 2);
        EXPECT_NEAR(drag->scale(), c.want, 1e-9) << c.name;
    }
    EXPECT_FALSE(DecorationHandleDrag::begin(QPointF(150, 150), r, 1, 0)) << "the middle moves the decoration";
}

TEST(DecorationHandles, RotationSweepsAboutTheCentreAndShiftSnapsToFifteenDegrees) {
    const QRectF r(0, 0, 100, 100);  // centre (50, 50), rotate handle (50, -24)
    std::optional<DecorationHandleDrag> drag = DecorationHandleDrag::begin(QPointF(50, -24), r, 1, 0.1);
    ASSERT_TRUE(drag && drag->rotates());
    // A quarter turn clockwise: the handle goes to the right of the centre.
    drag->move(QPointF(74, 74));
    EXPECT_NEAR(drag->rotation(false), 0.1 + kPi / 2, 1e-9);
    EXPECT_NEAR(drag->rotation(true), kPi / 2, 1e-9);

    // 0.30 rad swept from 0: snapped to π/12, unsnapped kept.
    std::optional<DecorationHandleDrag> small = DecorationHandleDrag::begin(QPointF(50, -24), r, 1, 0);
    const double a = -kPi / 2 + 0.30;
    small->move(QPointF(50 + 74 * std::cos(a), 50 + 74 * std::sin(a)) - QPointF(50, -24));
    EXPECT_NEAR(small->rotation(false), 0.30, 1e-9);
    EXPECT_NEAR(small->rotation(true), 0.2618, 1e-4);
}

TEST(DecorationHandles, CursorsNameTheHandle) {
    EXPECT_EQ(decorationHandleCursor(SelectionHandle::rotate, false), Qt::OpenHandCursor);
    EXPECT_EQ(decorationHandleCursor(SelectionHandle::rotate, true), Qt::ClosedHandCursor);
    EXPECT_EQ(decorationHandleCursor(SelectionHandle::scaleTopLeft, false), Qt::SizeFDiagCursor);
    EXPECT_EQ(decorationHandleCursor(SelectionHandle::scaleBottomLeft, false), Qt::SizeBDiagCursor);
    EXPECT_EQ(decorationHandleCursor(SelectionHandle::scaleTopEdge, false), Qt::SizeVerCursor);
    EXPECT_EQ(decorationHandleCursor(SelectionHandle::scaleLeftEdge, false), Qt::SizeHorCursor);
    EXPECT_FALSE(decorationHandleCursor(SelectionHandle::none, false));
}

// Every report, in order.
class RecordingSink : public DecorationEditSink {
public:
    QStringList calls;
    QList<QPointF> deltas;
    QList<DecorationTransform> transforms;
    QList<Json> extras;
    QList<Decoration> pasted;
    void onDragStart(const Decoration& d) override { calls << "dragStart " + d.id; }
    void onDragUpdate(const Decoration& d, QPointF delta) override {
        calls << "dragUpdate " + d.id;
        deltas << delta;
    }
    void onDragEnd(const Decoration& d) override { calls << "dragEnd " + d.id; }
    void onTransformUpdate(const Decoration& d, const DecorationTransform& t) override {
        calls << "transform " + d.id;
        transforms << t;
    }
    void onTransformEnd(const Decoration& d) override { calls << "transformEnd " + d.id; }
    void onExtrasUpdate(const Decoration& d, const Json& e, std::optional<DecorationTransform>) override {
        calls << "extras " + d.id;
        extras << e;
    }
    void onDelete(const Decoration& d) override { calls << "delete " + d.id; }
    void onPaste(const Decoration& d) override {
        calls << "paste " + d.id;
        pasted << d;
    }
    void onAnchorModeToggle(const Decoration& d, bool f) override { calls << QStringLiteral("anchor %1 %2").arg(d.id).arg(f); }
    void onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) override { calls << "order " + d.id + " " + toString(op); }
    void onSelectionChange(bool s) override { calls << QStringLiteral("selected %1").arg(s); }
    void onWheel(double dy) override { calls << QStringLiteral("wheel %1").arg(dy); }
};

PlacedDecoration placed(const QString& id, QRectF box, int z = 0, DecorationKind kind = DecorationKind::sticker,
                        bool locked = false) {
    Decoration d;
    d.id = id;
    d.kind = kind;
    d.resourceId = kind == DecorationKind::stickyNote ? QStringLiteral("sticky-note-yellow") : QStringLiteral("sticker-star");
    d.transform.zIndex = z;
    d.locked = locked;
    return PlacedDecoration{d, box};
}

class DecorationLayerInteractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        DecorationClipboard::instance().forgetForTests();
    }
    void TearDown() override {
        DecorationClipboard::instance().forgetForTests();
        Clipboard::setInstance(nullptr);
    }
    void click(QPointF at, Qt::KeyboardModifiers mods = {}) {
        layer.press(at, mods);
        layer.release(at, mods);
    }
    RecordingSink sink;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DecorationLayerInteraction layer{&sink, clock};
};

TEST(DecorationLayerPick, CyclingWalksDownTheStackAndWrapsIncludingLockedOnes) {
    // Paint order: a under b under c; c is locked.
    const QList<PlacedDecoration> stack = {placed("a", {0, 0, 50, 50}), placed("b", {10, 10, 50, 50}),
                                           placed("c", {20, 20, 50, 50}, 0, DecorationKind::sticker, true)};
    const QPointF over(30, 30);
    EXPECT_EQ(cycleDecorationPickAt(stack, over, std::nullopt), QStringLiteral("c"));
    EXPECT_EQ(cycleDecorationPickAt(stack, over, QStringLiteral("c")), QStringLiteral("b"));
    EXPECT_EQ(cycleDecorationPickAt(stack, over, QStringLiteral("b")), QStringLiteral("a"));
    EXPECT_EQ(cycleDecorationPickAt(stack, over, QStringLiteral("a")), QStringLiteral("c"));
    EXPECT_FALSE(cycleDecorationPickAt(stack, QPointF(5, 5), std::nullopt)) << "one candidate is an ordinary tap";
    // Right and bottom edges are outside.
    EXPECT_FALSE(cycleDecorationPickAt(stack, QPointF(50, 15), std::nullopt));
}

TEST(DecorationLayerPick, TheZoneKeepsFortyEightAboveAndTwentyFourAroundAndBelow) {
    const QRectF box(100, 100, 36, 36);
    EXPECT_TRUE(insideDecorationInteractiveZone(box, QPointF(118, 60)));
    EXPECT_FALSE(insideDecorationInteractiveZone(box, QPointF(118, 40)));
    EXPECT_TRUE(insideDecorationInteractiveZone(box, QPointF(76, 150)));
    EXPECT_FALSE(insideDecorationInteractiveZone(box, QPointF(70, 118)));
    EXPECT_FALSE(insideDecorationInteractiveZone(box, QPointF(118, 170)));
}

TEST_F(DecorationLayerInteractionTest, ClickSelectsTheTopOneAltClickTheOneBeneathAndOutsideClears) {
    layer.setPlaced({placed("under", {100, 100, 100, 100}), placed("over", {130, 130, 100, 100})});
    click(QPointF(160, 160));
    EXPECT_EQ(layer.selectedId(), QStringLiteral("over"));
    click(QPointF(160, 160), Qt::AltModifier);
    EXPECT_EQ(layer.selectedId(), QStringLiteral("under"));
    click(QPointF(160, 160), Qt::AltModifier);
    EXPECT_EQ(layer.selectedId(), QStringLiteral("over"));

    // 40 above the box keeps it, 60 above clears it; the editor gets both.
    EXPECT_FALSE(layer.press(QPointF(150, 90), {}));
    EXPECT_EQ(layer.selectedId(), QStringLiteral("over"));
    EXPECT_FALSE(layer.press(QPointF(150, 70), {}));
    EXPECT_FALSE(layer.selectedId());
    EXPECT_EQ(sink.calls, (QStringList{"selected 1", "selected 0"})) << "the selection flag is told on change only";
}

TEST_F(DecorationLayerInteractionTest, ADoubleTapWithinThreeHundredMillisecondsEditsAnUnlockedStickyNote) {
    layer.setPlaced({placed("note", {0, 0, 120, 120}, 0, DecorationKind::stickyNote),
                     placed("locked", {200, 0, 120, 120}, 0, DecorationKind::stickyNote, true)});
    click(QPointF(50, 50));
    clock->advanceMs(301);
    click(QPointF(50, 50));
    EXPECT_FALSE(layer.editingId()) << "301 ms apart only selects again";
    clock->advanceMs(300);
    click(QPointF(50, 50));
    EXPECT_EQ(layer.editingId(), QStringLiteral("note"));
    EXPECT_FALSE(layer.selectedId());

    // The editor's text lands in the extras; the other keys stay.
    layer.commitEditing(QStringLiteral("  buy milk\n"));
    ASSERT_EQ(sink.extras.size(), 1);
    EXPECT_EQ(sink.extras.at(0)["text"], "  buy milk\n");
    EXPECT_FALSE(layer.editingId());

    // A locked note takes no taps at all: the press goes to the editor.
    EXPECT_FALSE(layer.press(QPointF(250, 50), {}));
}

TEST_F(DecorationLayerInteractionTest, ADoubleTapIsTimedByTheInputNotByWhenTheTapsAreHandled) {
    layer.setPlaced({placed("note", {0, 0, 120, 120}, 0, DecorationKind::stickyNote)});
    const auto tap = [&](std::optional<qint64> at, qint64 handledLaterMs) {
        clock->advanceMs(handledLaterMs);
        ASSERT_TRUE(layer.press(QPointF(50, 50), {}));
        layer.release(QPointF(50, 50), {}, at);
    };
    const struct {
        const char* name;
        std::optional<qint64> first, second;  // the input system's times; none: the clock's
        qint64 handledMs;                     // between the layer handling them
        bool edits;
    } cases[] = {
        {"quick taps handled late", 100000, 100120, 900, true},
        {"slow taps handled at once", 100000, 100400, 0, false},
        {"taps without a time, by the clock", std::nullopt, std::nullopt, 200, true},
        {"a tap without a time after one with", 100000, std::nullopt, 100, false},
        {"a made-up time of zero is the clock's", 0, 0, 200, true},
    };
    for (const auto& c : cases) {
        tap(c.first, 0);
        tap(c.second, c.handledMs);
        EXPECT_EQ(layer.editingId().has_value(), c.edits) << c.name;
        if (layer.editingId()) layer.cancelEditing();
        clock->advanceMs(1000);
        layer.clearSelection();
        tap(std::nullopt, 1000);  // a lone tap long after ends any pair
        layer.clearSelection();
        clock->advanceMs(1000);
    }
}

TEST_F(DecorationLayerInteractionTest, ADragReportsStartEveryMoveAndEndThenSelects) {
    layer.setPlaced({placed("s", {100, 100, 36, 36})});
    ASSERT_TRUE(layer.press(QPointF(110, 110), {}));
    layer.move(QPointF(112, 111), {});
    EXPECT_TRUE(sink.calls.isEmpty()) << "within the slop nothing moves";
    layer.move(QPointF(120, 110), {});
    EXPECT_EQ(layer.draggingId(), QStringLiteral("s"));
    EXPECT_FALSE(layer.selection()) << "no overlay while moving";
    layer.move(QPointF(150, 140), {});
    layer.release(QPointF(150, 140), {});
    EXPECT_EQ(sink.calls, (QStringList{"dragStart s", "dragUpdate s", "dragUpdate s", "selected 1", "dragEnd s"}));
    QPointF total;
    for (QPointF d : sink.deltas) total += d;
    EXPECT_EQ(total, QPointF(40, 30)) << "the deltas add up to the whole move";
    EXPECT_EQ(layer.selectedId(), QStringLiteral("s"));
}

TEST_F(DecorationLayerInteractionTest, AHandleDragScalesFromItsStartAndEndsOnce) {
    layer.setPlaced({placed("s", {100, 100, 100, 100})});
    click(QPointF(150, 150));
    sink.calls.clear();
    ASSERT_TRUE(layer.press(QPointF(200, 200), {}));
    for (int i = 0; i < 10; ++i) layer.move(QPointF(200 + 10 * (i + 1), 200 + 10 * (i + 1)), {});
    layer.release(QPointF(300, 300), {});
    ASSERT_EQ(sink.transforms.size(), 10);
    EXPECT_NEAR(sink.transforms.last().scale, 2.0, 1e-9);
    EXPECT_EQ(sink.calls.count("transformEnd s"), 1);
    EXPECT_EQ(sink.calls.filter("drag").size(), 0) << "a handle never moves the decoration";
}

TEST_F(DecorationLayerInteractionTest, KeysCopyPasteDeleteAndEscape) {
    layer.setPlaced({placed("s", {0, 0, 36, 36})});
    EXPECT_FALSE(layer.key(Qt::Key_V, Qt::ControlModifier, true)) << "nothing copied in this run";
    // Another program's copy on the system clipboard is not the layer's paste.
    Clipboard::instance().setText(DecorationClipboard::encodeClipboardText(placed("other", {}).decoration));
    EXPECT_FALSE(layer.key(Qt::Key_V, Qt::ControlModifier, true));
    EXPECT_FALSE(layer.key(Qt::Key_Delete, {}, true)) << "no selection";

    click(QPointF(10, 10));
    EXPECT_TRUE(layer.key(Qt::Key_C, Qt::ControlModifier, false));
    layer.clearSelection();
    EXPECT_TRUE(layer.key(Qt::Key_V, Qt::MetaModifier, false)) << "paste needs no selection";
    ASSERT_EQ(sink.pasted.size(), 1);
    EXPECT_EQ(sink.pasted.at(0).id, QStringLiteral("s"));

    click(QPointF(10, 10));
    EXPECT_FALSE(layer.key(Qt::Key_Delete, {}, false)) << "Delete only while the layer holds the focus";
    EXPECT_TRUE(layer.key(Qt::Key_Backspace, {}, true));
    EXPECT_TRUE(sink.calls.contains("delete s"));
    EXPECT_FALSE(layer.selectedId()) << "cleared before the pane hands the new list";

    click(QPointF(10, 10));
    EXPECT_TRUE(layer.key(Qt::Key_Escape, {}, true));
    EXPECT_FALSE(layer.selectedId());
}

TEST_F(DecorationLayerInteractionTest, ANewListDropsIdsItNoLongerHolds) {
    layer.setPlaced({placed("a", {0, 0, 36, 36}, 0, DecorationKind::stickyNote)});
    click(QPointF(10, 10));
    layer.setPlaced({placed("b", {0, 0, 36, 36})});
    EXPECT_FALSE(layer.selectedId());
    EXPECT_TRUE(layer.wheel(QPointF(10, 10), 40));
    EXPECT_FALSE(layer.wheel(QPointF(100, 100), 40)) << "the editor scrolls itself off the decorations";
    EXPECT_TRUE(sink.calls.contains("wheel 40"));
}

}  // namespace decoration_layer_interaction_test
