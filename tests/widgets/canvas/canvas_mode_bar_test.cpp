#include "widgets/quick_fixture.h"
#include "utils/bilingual.h"
#include "widgets/canvas/canvas_mode_bar.h"
#include "widgets/canvas/canvas_node_renderers.h"

#include <QtTest/QTest>

#include <memory>

namespace canvas_mode_bar_test {

QStringList ids(const QList<CanvasModeBarButton>& buttons, bool enabledOnly = false) {
    QStringList out;
    for (const CanvasModeBarButton& b : buttons)
        if (!enabledOnly || (b.enabled && !b.id.isEmpty())) out << (b.id.isEmpty() ? QStringLiteral("|") : b.id);
    return out;
}

TEST(CanvasModeBarButtons, CountsEnableTheButtonsAndOnlyTheFullBarShowsTheOptionalOnes) {
    CanvasModeBarInputs in;
    in.canUndo = false;
    const QList<CanvasModeBarButton> empty = canvasModeBarButtons(in);
    EXPECT_EQ(ids(empty), QStringList({"selectAll", "copy", "delete", "|", "undo", "redo", "|", "fit", "|", "more"}));
    EXPECT_EQ(ids(empty, true), QStringList({"redo", "more"})) << "no nodes: Select all and Fit to view dimmed";
    EXPECT_EQ(empty[0].label, "Select all");

    in.nodeCount = 3;
    in.selectedCount = 1;
    in.addNode = in.autoLayout = in.align = in.togglePin = in.tidy = true;
    const QList<CanvasModeBarButton> one = canvasModeBarButtons(in);
    EXPECT_EQ(one[0].label, "Deselect all");
    EXPECT_EQ(one[0].icon, "deselect");
    EXPECT_EQ(ids(one, true), QStringList({"selectAll", "copy", "delete", "redo", "fit", "more"})) << "compact: none optional";

    in.density = CanvasBarDensity::full;
    const QList<CanvasModeBarButton> full = canvasModeBarButtons(in);
    EXPECT_EQ(ids(full), QStringList({"selectAll", "copy", "delete", "|", "undo", "redo", "|", "fit", "|", "addNode", "autoLayout",
                                      "align", "tidy", "pin", "|", "more"}));
    EXPECT_FALSE(full[11].enabled) << "Align needs two selected";
    in.selectedCount = 2;
    in.pinned = true;
    const QList<CanvasModeBarButton> two = canvasModeBarButtons(in);
    EXPECT_TRUE(two[11].enabled && two[12].enabled);
    EXPECT_EQ(two[13].label, "Unpin");

    CanvasModeBarInputs bare;
    bare.density = CanvasBarDensity::full;
    EXPECT_EQ(ids(canvasModeBarButtons(bare)).count("|"), 3) << "no optional command: no extra divider";
    EXPECT_EQ(canvasBarDensityName(CanvasBarDensity::compact), "CanvasBarDensity.compact");

    setInterfaceChinese(true);
    const QList<CanvasModeBarButton> zh = canvasModeBarButtons(in);
    setInterfaceChinese(false);
    EXPECT_EQ(zh[0].label, "取消选择");
    EXPECT_EQ(zh.last().label, "更多");
}

const QByteArray kScene = R"(
import QtQuick
import QtQuick.Window
import Tessik
Window {
    width: 360; height: 300
    property alias board: board
    property alias ctl: ctl
    InfiniteCanvasWidget { id: board; objectName: "board"; width: 360; height: 256 }
    CanvasModeBarController { id: ctl; objectName: "ctl"; canvas: board; compact: true }
    CanvasModeBar { objectName: "barView"; y: 256; width: 360; controller: ctl }
}
)";

CanvasNode card(const QString& id, double x) {
    CanvasNode n;
    n.id = id;
    n.x = x;
    n.width = 100;
    n.height = 40;
    return n;
}

class CanvasModeBarView : public QuickFixture {};

// The narrow layout's compact bar: the board's commands scroll, Done stays.
TEST_F(CanvasModeBarView, TheCompactBarRunsTheBoardsCommandsAndDoneNeverScrollsAway) {
    ASSERT_TRUE(load(kScene));
    auto* board = find<InfiniteCanvasWidget>(QStringLiteral("board"));
    auto* ctl = root_->findChild<CanvasModeBarController*>(QStringLiteral("ctl"));
    ASSERT_TRUE(board && ctl);
    CanvasData data;
    data.nodes = {card("a", 0), card("b", 200)};
    int changes = 0;
    InfiniteCanvasSettings w;
    w.data = &data;
    w.onChanged = [&](CanvasData&) { ++changes; };
    board->setWidget(w);
    int undos = 0, dones = 0;
    QObject::connect(ctl, &CanvasModeBarController::undoRequested, [&] { ++undos; });
    QObject::connect(ctl, &CanvasModeBarController::doneRequested, [&] { ++dones; });
    settle();
    const auto tap = [&](const QString& name) {
        QQuickItem* b = find(name);
        ASSERT_TRUE(b) << name.toStdString();
        QTest::mouseClick(window(), Qt::LeftButton, {}, itemPoint(b, b->width() / 2, b->height() / 2));
        settle();
    };
    tap(QStringLiteral("canvasModeBtn_selectAll"));
    EXPECT_EQ(board->state()->selectedNodeCount(), 2);
    EXPECT_EQ(find(QStringLiteral("canvasModeBtn_selectAll"))->property("text").toString(), "Deselect all");
    tap(QStringLiteral("canvasModeBtn_copy"));
    EXPECT_TRUE(board->state()->hasClipboard());
    tap(QStringLiteral("canvasModeBtn_undo"));
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(find(QStringLiteral("canvasModeBtn_addNode"))) << "compact: no optional command";
    // The row is wider than the bar: it scrolls, Done stays at the right end.
    auto* scroller = find<QQuickItem>(QStringLiteral("canvasModeBarScroller"));
    ASSERT_TRUE(scroller);
    EXPECT_GT(scroller->property("contentWidth").toDouble(), scroller->width());
    scroller->setProperty("contentX", scroller->property("contentWidth").toDouble() - scroller->width());
    settle();
    QQuickItem* done = find(QStringLiteral("canvasModeDone"));
    EXPECT_EQ(done->mapToScene(QPointF(done->width(), 0)).x(), 356);
    tap(QStringLiteral("canvasModeBtn_delete"));
    EXPECT_TRUE(data.nodes.isEmpty());
    EXPECT_EQ(changes, 1);
    tap(QStringLiteral("canvasModeBtn_copy"));  // dimmed now: nothing selected
    tap(QStringLiteral("canvasModeDone"));
    EXPECT_EQ(dones, 1);
    // Full density shows what the host gives: adding a card here.
    ctl->setCompact(false);
    settle();
    tap(QStringLiteral("canvasModeBtn_addNode"));
    EXPECT_EQ(data.nodes.size(), 1);
}

}  // namespace canvas_mode_bar_test
