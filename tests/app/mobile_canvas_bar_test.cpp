// The narrow layout's canvas mode holder and its sheets over a live board:
// each tile runs its board operation once with one change report, a
// disabled tile or a gone board does nothing, the line style sheet checks
// the board's default, and Done is the handle's exit.
#include "app/home_page/layout/mobile_canvas_bar.h"
#include "platform/file_open_dialog.h"
#include "utils/bilingual.h"
#include "widgets/canvas/infinite_canvas_widget.h"

#include <gtest/gtest.h>

#include <QtCore/QVariantMap>

#include <memory>

namespace tessik::detail_mobile_canvas_bar_test {

CanvasNode card(const QString& id, double x, double y) {
    CanvasNode n;
    n.id = id;
    n.type = QStringLiteral("text");
    n.text = id;
    n.x = x;
    n.y = y;
    n.width = 120;
    n.height = 50;
    return n;
}

class MobileCanvasBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.nodes = {card("a", 0, 0), card("b", 400, 300), card("c", 0, 300)};
        CanvasEdge e;
        e.id = QStringLiteral("ab");
        e.fromNode = QStringLiteral("a");
        e.toNode = QStringLiteral("b");
        data.edges = {e};
        view = std::make_unique<InfiniteCanvasWidget>();
        InfiniteCanvasSettings s;
        s.data = &data;
        s.onChanged = [this](CanvasData&) { ++reports; };
        view->setWidget(std::move(s));
        QPointer<InfiniteCanvasWidget> live(view.get());
        bar.enter(CanvasModeHandle([live] { return live.data(); }, [this] { ++exits; }));
    }
    InfiniteCanvasWidgetState& board() { return *view->state(); }
    QVariantMap tile(const QString& id) const {
        for (const QVariant& v : bar.moreTiles())
            if (v.toMap().value("id").toString() == id) return v.toMap();
        return {};
    }
    QString checkedStyle() const {
        for (const QVariant& v : bar.lineStyleRows())
            if (v.toMap().value("checked").toBool()) return v.toMap().value("id").toString();
        return {};
    }

    CanvasData data;
    std::unique_ptr<InfiniteCanvasWidget> view;
    MobileCanvasBar bar{[] { return static_cast<EditorPaneState*>(nullptr); }};
    int reports = 0;
    int exits = 0;
};

TEST_F(MobileCanvasBarTest, EachEnabledTileRunsItsBoardOperationOnceAndADisabledOneNothing) {
    ASSERT_TRUE(bar.held());
    ASSERT_TRUE(bar.present());
    EXPECT_FALSE(tile("cut").value("enabled").toBool()) << "nothing selected";
    bar.moreChosen(QStringLiteral("cut"));
    bar.moreChosen(QStringLiteral("group"));
    bar.moreChosen(QStringLiteral("nonsense"));
    EXPECT_EQ(board().nodeCount(), 3);
    EXPECT_EQ(reports, 0) << "disabled and unknown tiles change nothing";

    board().selectNodes({QStringLiteral("a"), QStringLiteral("c")});
    ASSERT_TRUE(tile("group").value("enabled").toBool());
    bar.moreChosen(QStringLiteral("group"));
    EXPECT_EQ(board().nodeCount(), 4) << "a group around the two";
    EXPECT_EQ(reports, 1);

    board().selectNodes({QStringLiteral("c")});
    bar.moreChosen(QStringLiteral("duplicate"));
    EXPECT_EQ(board().nodeCount(), 5);
    EXPECT_EQ(reports, 2);

    // The whole board laid out: one report, so one undo step in the note.
    const QPointF before(data.nodes[1].x, data.nodes[1].y);
    bar.moreChosen(QStringLiteral("autoLayout"));
    EXPECT_EQ(reports, 3);
    EXPECT_NE(QPointF(data.nodes[1].x, data.nodes[1].y), before) << "the cards moved";
}

TEST_F(MobileCanvasBarTest, TheLineStyleSheetChecksTheDefaultAndSetsIt) {
    EXPECT_EQ(checkedStyle(), "bezier") << "never set: Bezier";
    const QVariantList rows = bar.lineStyleRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[4].toMap().value("id").toString(), "") << "a divider before the reset";
    EXPECT_EQ(rows[5].toMap().value("id").toString(), "applyAll");
    bar.lineStyleChosen(QStringLiteral("orthogonal"));
    EXPECT_EQ(board().defaultEdgeStyle(), "orthogonal");
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(checkedStyle(), "orthogonal");
    bar.lineStyleChosen(QStringLiteral("zigzag"));
    EXPECT_EQ(board().defaultEdgeStyle(), "orthogonal") << "an unknown style changes nothing";
    EXPECT_EQ(reports, 1);

    setInterfaceChinese(true);
    EXPECT_EQ(bar.lineStyleRows()[5].toMap().value("label").toString(), "应用默认线型到所有连线");
    EXPECT_EQ(tile("lineStyle").value("label").toString(), "默认线型");
    setInterfaceChinese(false);
    EXPECT_TRUE(tile("exportImage").isEmpty()) << "no file dialog here: no file tiles";
    FileOpenDialog::setInstance(std::make_unique<MemoryFileOpenDialog>());
    EXPECT_EQ(tile("exportImage").value("label").toString(), "Export as Image");
    FileOpenDialog::setInstance(nullptr);
    const QVariantList tiles = bar.moreTiles();
    for (int i = 1; i < tiles.size(); ++i)
        EXPECT_FALSE(tiles[i].toMap().value("id").toString().isEmpty() && tiles[i - 1].toMap().value("id").toString().isEmpty())
            << "no two dividers together, " << i;
    EXPECT_FALSE(tiles.last().toMap().value("id").toString().isEmpty()) << "no divider last";
}

TEST_F(MobileCanvasBarTest, TheBarActsOnTheBoardDoneLeavesAndAGoneBoardLeavesAnEmptyStrip) {
    bar.bar()->tap(QStringLiteral("selectAll"));
    EXPECT_EQ(board().selectedNodeCount(), 3);
    bar.bar()->tap(QStringLiteral("selectAll"));
    EXPECT_EQ(board().selectedNodeCount(), 0) << "with a selection the button clears it";
    bar.bar()->tap(QStringLiteral("done"));
    EXPECT_EQ(exits, 1) << "Done is the handle's exit";

    int changes = 0;
    QObject::connect(&bar, &MobileCanvasBar::changed, [&] { ++changes; });
    view.reset();
    EXPECT_GE(changes, 1) << "the bar hears the board went";
    EXPECT_TRUE(bar.held());
    EXPECT_FALSE(bar.present()) << "the holder keeps the handle; the bar is an empty strip";
    EXPECT_FALSE(tile("cut").value("enabled").toBool());
    bar.moreChosen(QStringLiteral("webEmbed"));
    bar.lineStyleChosen(QStringLiteral("straight"));
    bar.bar()->tap(QStringLiteral("selectAll"));
    EXPECT_EQ(reports, 0);

    bar.leave();
    EXPECT_FALSE(bar.held());
}

}  // namespace tessik::detail_mobile_canvas_bar_test
