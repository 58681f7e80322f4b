#include "utils/bilingual.h"
#include "widgets/canvas/canvas_selection_toolbar.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/material_icons.h"

#include <gtest/gtest.h>

#include <memory>

namespace canvas_selection_toolbar_test {

CanvasNode card(const QString& id, double x, double y, double w, double h) {
    CanvasNode n;
    n.id = id;
    n.type = QStringLiteral("text");
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    n.text = id;
    return n;
}

QStringList field(const QVariantList& rows, const char* name) {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(QString::fromLatin1(name)).toString();
    return out;
}

// Three cards on a view of 800 × 600; every report is counted.
class CanvasSelectionToolbarTest : public ::testing::Test {
protected:
    void SetUp() override {
        data.nodes = {card(QStringLiteral("a"), 100, 100, 140, 60), card(QStringLiteral("b"), 300, 220, 100, 40),
                      card(QStringLiteral("c"), 600, 400, 160, 200)};
        view.setSize(QSizeF(800, 600));
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        view.setWidget(w, clock);
        bar.setCanvas(&view);
    }
    void TearDown() override { setInterfaceChinese(false); }
    InfiniteCanvasWidgetState& state() { return *view.state(); }
    CanvasNode& node(const QString& id) { return *data.nodeById(id); }

    CanvasData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    InfiniteCanvasWidget view;
    CanvasSelectionToolbarController bar;
    int changes = 0;
};

TEST_F(CanvasSelectionToolbarTest, EachMenuRowStylesTheSelectionWithOneReport) {
    state().selectNodes({QStringLiteral("a"), QStringLiteral("b")});
    struct Case {
        std::function<void(const QString&)> choose;
        QString value;
        std::function<bool(const CanvasNode&)> holds;
    };
    const QList<Case> cases{
        {[&](const QString& v) { bar.chooseColor(v); }, QStringLiteral("#FFCDD2"),
         [](const CanvasNode& n) { return n.color == QStringLiteral("#FFCDD2"); }},
        {[&](const QString& v) { bar.chooseColor(v); }, QStringLiteral("__clear__"), [](const CanvasNode& n) { return !n.color; }},
        {[&](const QString& v) { bar.chooseShape(v); }, QStringLiteral("diamond"),
         [](const CanvasNode& n) { return n.shape == QStringLiteral("diamond"); }},
        {[&](const QString& v) { bar.chooseBorder(v); }, QStringLiteral("dashed"),
         [](const CanvasNode& n) { return n.borderStyle == QStringLiteral("dashed"); }},
        {[&](const QString& v) { bar.choosePreset(v); }, QStringLiteral("4"),
         [](const CanvasNode& n) {
             return n.color == QStringLiteral("#D0DEF0") && n.shape == QStringLiteral("capsule") && n.borderStyle == QStringLiteral("solid");
         }},
        {[&](const QString& v) { bar.choosePreset(v); }, QStringLiteral("0"),
         [](const CanvasNode& n) { return !n.color && n.shape == QStringLiteral("rounded"); }},
    };
    for (const Case& c : cases) {
        const int before = changes;
        c.choose(c.value);
        EXPECT_EQ(changes, before + 1) << c.value.toStdString();
        EXPECT_TRUE(c.holds(node(QStringLiteral("a")))) << c.value.toStdString();
        EXPECT_TRUE(c.holds(node(QStringLiteral("b")))) << c.value.toStdString();
        EXPECT_FALSE(node(QStringLiteral("c")).shape == QStringLiteral("diamond")) << "an unselected card stays";
    }
    // Values no menu offers change nothing.
    const int before = changes;
    bar.chooseColor(QStringLiteral("#123456"));
    bar.chooseShape(QStringLiteral("star"));
    bar.chooseBorder(QStringLiteral("dotted"));
    bar.choosePreset(QStringLiteral("8"));
    bar.choosePreset(QStringLiteral("x"));
    bar.align(QStringLiteral("middle"));
    bar.distribute(QStringLiteral("diagonal"));
    EXPECT_EQ(changes, before);
}

TEST_F(CanvasSelectionToolbarTest, AChosenColourIsTheNextCardsAndAChoiceOutsideTheSelectionStylesOneCard) {
    state().selectNodes({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(state().batchTargets(QStringLiteral("c")), QStringList{QStringLiteral("c")});
    EXPECT_EQ(state().batchTargets(QStringLiteral("b")), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    state().applyNodeColor(QStringLiteral("c"), QStringLiteral("#A5D6A7"));
    EXPECT_EQ(node(QStringLiteral("c")).color, QStringLiteral("#A5D6A7"));
    EXPECT_FALSE(node(QStringLiteral("a")).color);
    state().createTextNodeAtCenter();
    EXPECT_EQ(data.nodes.last().color, QStringLiteral("#A5D6A7"));
    // The colour menu marks the first selected card's colour.
    state().selectNodes({QStringLiteral("c")});
    QStringList marked;
    for (const QVariant& r : bar.colorEntries())
        if (r.toMap().value(QStringLiteral("checked")).toBool()) marked << r.toMap().value(QStringLiteral("value")).toString();
    EXPECT_EQ(marked, QStringList{QStringLiteral("#A5D6A7")});
    EXPECT_EQ(bar.colorEntries().size(), 17);
}

TEST_F(CanvasSelectionToolbarTest, TheBarStandsOverTheSelectionOrUnderItNearTheTop) {
    EXPECT_FALSE(bar.shown());
    state().selectNodes({QStringLiteral("b")});
    ASSERT_TRUE(bar.shown());
    // Nine buttons: 9 × 32 + 40 wide, centred over b, 8 above it.
    EXPECT_EQ(bar.place(), QRectF(350 - 164, 220 - 44, 328, 36));
    state().toggleToolbarExpanded();
    EXPECT_EQ(bar.place().width(), 11 * 32 + 40) << "one card: no align, distribute or group";
    state().selectNodes({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(bar.place().width(), 15 * 32 + 40);
    state().clearSelection();
    EXPECT_FALSE(state().toolbarExpanded()) << "cleared with the selection";
    CanvasNode top = card(QStringLiteral("t"), 0, 20, 60, 30);
    data.nodes.append(top);
    state().selectNodes({QStringLiteral("t")});
    EXPECT_EQ(bar.place().top(), 58) << "under the card";
    EXPECT_EQ(bar.place().left(), 8) << "kept inside the view";
    state().selectNodes({QStringLiteral("c")});
    EXPECT_LE(bar.place().bottom(), 600 - 8);
    // Hidden while a card's text is typed, or the board is read-only.
    state().createTextNodeAtCenter();
    EXPECT_FALSE(bar.shown());
    state().clearSelection();
    state().selectNodes({QStringLiteral("a")});
    bar.menuOpened();
    EXPECT_TRUE(bar.shown()) << "its own menus leave it shown";
    bar.menuClosed();
    InfiniteCanvasSettings ro = state().widget();
    ro.readOnly = true;
    view.setWidget(ro, clock);
    EXPECT_FALSE(bar.shown());
}

TEST_F(CanvasSelectionToolbarTest, DistributeMovesOnlyTheMiddleCardAndNeedsThree) {
    state().selectNodes({QStringLiteral("a"), QStringLiteral("b")});
    bar.distribute(QStringLiteral("horizontal"));
    EXPECT_EQ(changes, 0);
    state().selectNodes({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    bar.distribute(QStringLiteral("horizontal"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(node(QStringLiteral("a")).x, 100);
    EXPECT_EQ(node(QStringLiteral("c")).x, 600);
    EXPECT_DOUBLE_EQ(node(QStringLiteral("b")).x + 50, (170.0 + 680) / 2);
    bar.distribute(QStringLiteral("space-v"));
    // Tops 100, 220, 400: a (60) and c (200) stay, b sits between them with equal gaps.
    const double gap = (400 + 200 - 100 - (60 + 40 + 200)) / 2.0;
    EXPECT_DOUBLE_EQ(node(QStringLiteral("b")).y, 100 + 60 + gap);
    EXPECT_EQ(node(QStringLiteral("c")).y, 400);
    EXPECT_EQ(state().selectedNodeIds().list().first(), QStringLiteral("c")) << "the selection keeps its order";
}

TEST_F(CanvasSelectionToolbarTest, CollapseRestoresTheHeightAndPinFlipsTheWholeSelection) {
    state().selectNodes({QStringLiteral("c")});
    bar.toggleCollapse();
    EXPECT_TRUE(node(QStringLiteral("c")).collapsed);
    EXPECT_EQ(node(QStringLiteral("c")).height, 36);
    EXPECT_TRUE(bar.anyCollapsed());
    bar.toggleCollapse();
    EXPECT_EQ(node(QStringLiteral("c")).height, 200);
    EXPECT_FALSE(node(QStringLiteral("c")).expandedHeight);
    node(QStringLiteral("c")).collapsed = true;
    bar.toggleCollapse();
    EXPECT_EQ(node(QStringLiteral("c")).height, 120) << "no stored height";
    node(QStringLiteral("a")).pinned = true;
    state().selectNodes({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_FALSE(bar.allPinned());
    bar.togglePin();
    EXPECT_TRUE(node(QStringLiteral("a")).pinned && node(QStringLiteral("b")).pinned);
    bar.togglePin();
    EXPECT_FALSE(node(QStringLiteral("a")).pinned || node(QStringLiteral("b")).pinned);
    EXPECT_EQ(changes, 5);
}

TEST_F(CanvasSelectionToolbarTest, LabelsFollowTheLanguageAndEveryIconHasAGlyph) {
    state().selectNodes({QStringLiteral("a")});
    setInterfaceChinese(true);
    EXPECT_EQ(bar.texts().value(QStringLiteral("color")).toString(), QStringLiteral("颜色"));
    EXPECT_EQ(field(bar.shapeEntries(), "label").at(3), QStringLiteral("菱形"));
    EXPECT_EQ(field(bar.presetEntries(), "label").at(5), QStringLiteral("灵感"));
    EXPECT_EQ(field(bar.alignEntries(), "label"),
              QStringList({"左对齐", "右对齐", "顶对齐", "底对齐", "水平居中", "垂直居中"}));
    setInterfaceChinese(false);
    EXPECT_EQ(field(bar.borderEntries(), "label"), QStringList({"Solid", "Dashed", "None"}));
    EXPECT_EQ(bar.texts().value(QStringLiteral("pin")).toString(), QStringLiteral("Pin Position"));
    QStringList icons{"palette", "category", "style", "compress", "expand", "content_copy", "copy_all", "delete_outline",
                      "border_style", "push_pin", "push_pin_outlined", "align_horizontal_left", "space_bar",
                      "chevron_left", "chevron_right", "square", "circle", "block"};
    for (const auto& rows : {bar.shapeEntries(), bar.borderEntries()}) icons << field(rows, "icon");
    for (const QString& icon : icons) EXPECT_NE(material_icons::codePoint(icon), 0u) << icon.toStdString();
}

}  // namespace canvas_selection_toolbar_test

namespace canvas_selection_toolbar_test {

TEST_F(CanvasSelectionToolbarTest, CreateGroupWrapsTheSelectionInOneChange) {
    state().selectNodes({QStringLiteral("a"), QStringLiteral("b")});
    bar.group();
    ASSERT_EQ(data.nodes.size(), 4);
    EXPECT_EQ(data.nodes.last().type, QStringLiteral("group"));
    EXPECT_EQ(data.nodes.last().children, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar.texts().value(QStringLiteral("group")).toString(), QStringLiteral("Create Group"));
    bar.group();
    EXPECT_EQ(changes, 1) << "the group alone is selected now: nothing to wrap";
}

}  // namespace canvas_selection_toolbar_test
