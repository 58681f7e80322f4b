#include "utils/bilingual.h"
#include "widgets/canvas/canvas_context_menu.h"
#include "widgets/canvas/canvas_context_menu_view.h"
#include "widgets/canvas/canvas_node_renderers.h"
#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QtCore/QCoreApplication>
#include "platform/file_open_dialog.h"

#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>

#include <memory>

namespace canvas_context_menu_test {

CanvasNode card(const QString& id, double x, double y, double w, double h, const QString& type = QStringLiteral("text")) {
    CanvasNode n;
    n.id = id;
    n.type = type;
    n.x = x;
    n.y = y;
    n.width = w;
    n.height = h;
    return n;
}

// The labels of the rows, dividers as "—", submenus with their rows after ":".
QStringList labels(const QList<CanvasMenuItem>& rows) {
    QStringList out;
    for (const CanvasMenuItem& r : rows) {
        if (r.isDivider) {
            out << QStringLiteral("—");
            continue;
        }
        QString s = r.label;
        if (r.hasSubmenu) s += QStringLiteral(":") + labels(r.children).join(QLatin1Char(','));
        if (!r.trailing.isEmpty()) s += QStringLiteral("[") + r.trailing + QStringLiteral("]");
        out << s;
    }
    return out;
}

const CanvasMenuItem* row(const QList<CanvasMenuItem>& rows, const QString& label) {
    for (const CanvasMenuItem& r : rows)
        if (r.label == label) return &r;
    return nullptr;
}

TEST(CanvasContextMenuRows, NodeMenuFollowsTypeSelectionAndGroups) {
    CanvasData data;
    data.nodes = {card("a", 0, 0, 100, 50), card("b", 200, 0, 100, 50), card("c", 400, 0, 100, 50),
                  card("g", -50, -50, 600, 200, QStringLiteral("group")), card("r", 0, 300, 220, 140, QStringLiteral("note_ref"))};
    CanvasContextMenuInputs in;
    in.data = &data;
    in.node = data.nodes[0];
    EXPECT_EQ(labels(buildCanvasContextMenu(in)),
              QStringList({"Edit", "Style Preset:Default,Alert,Success,Warning,Info,Idea,Focus,Minimal", "Emoji Badge", "Color",
                           "Shape:Rounded,Rectangle,Circle,Diamond,Capsule,Hexagon", "Border:Solid,Dashed,None", "Collapse",
                           "Pin Position", "—", "Copy", "Cut", "Duplicate", "—", "Delete"}));

    // Two selected: the group section with Create Group and Align, and Tidy; three add Distribute.
    in.selectedIds = {"a", "b"};
    QList<CanvasMenuItem> two = buildCanvasContextMenu(in);
    EXPECT_TRUE(row(two, "Create Group") && row(two, "Tidy Selection"));
    EXPECT_EQ(labels({*row(two, "Align")}).first(),
              "Align:Align Left,Center Horizontally,Align Right,—,Align Top,Center Vertically,Align Bottom");
    EXPECT_FALSE(row(two, "Distribute"));
    in.selectedIds = {"a", "b", "c"};
    EXPECT_TRUE(row(buildCanvasContextMenu(in), "Distribute"));

    // A group: no preset, shape, border or collapse; a parent shows dimmed; targets and removal.
    in.node = data.nodes[3];
    in.selectedIds = {};
    in.parentGroupLabel = QStringLiteral("Outer");
    in.nodeInGroup = true;
    int added = 0, removed = 0;
    in.groupTargets = [] { return QList<CanvasGroupTarget>{{"x", "alpha"}, {"y", "Beta"}}; };
    in.onAddToGroup = [&](const QString& id) { added += id == u"y"; };
    in.onRemoveFromGroup = [&] { ++removed; };
    const QList<CanvasMenuItem> group = buildCanvasContextMenu(in);
    EXPECT_EQ(labels(group), QStringList({"Edit", "Emoji Badge", "Color", "Pin Position", "—", "Copy", "Cut", "Duplicate", "—",
                                          "In Outer", "Add to group:alpha,Beta", "Remove from group", "—", "Delete"}));
    EXPECT_TRUE(row(group, "In Outer")->disabled);
    row(group, "Add to group")->children[1].callback();
    row(group, "Remove from group")->callback();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(removed, 1);

    // A note reference without a target has no Open Note; with one it has.
    in = {};
    in.data = &data;
    in.node = data.nodes[4];
    EXPECT_FALSE(row(buildCanvasContextMenu(in), "Open Note"));
    in.node->targetNoteId = QStringLiteral("note-1");
    EXPECT_TRUE(row(buildCanvasContextMenu(in), "Open Note"));
}

TEST(CanvasContextMenuRows, PinRowReadsUnpinOnlyWhenEveryExistingSelectedNodeIsPinned) {
    CanvasData data;
    data.nodes = {card("a", 0, 0, 10, 10), card("b", 20, 0, 10, 10)};
    data.nodes[0].pinned = true;
    CanvasContextMenuInputs in;
    in.data = &data;
    in.node = data.nodes[1];
    const auto pin = [&] { return buildCanvasContextMenu(in)[7].label; };
    EXPECT_EQ(pin(), "Pin Position") << "the node alone, not pinned";
    in.selectedIds = {"a", "gone"};
    EXPECT_EQ(pin(), "Unpin") << "an id without a node does not count";
    in.selectedIds = {"a", "b"};
    EXPECT_EQ(pin(), "Pin Position");
    in.selectedIds = {"gone"};
    EXPECT_EQ(pin(), "Pin Position") << "no existing node counts as not pinned";
}

TEST(CanvasContextMenuRows, EdgeMenuTicksTheEdgesValuesAndTheirDefaults) {
    CanvasData data;
    data.nodes = {card("a", 0, 0, 10, 10), card("b", 100, 0, 10, 10)};
    CanvasEdge e;
    e.id = QStringLiteral("e");
    e.fromNode = QStringLiteral("a");
    e.toNode = QStringLiteral("b");
    data.edges = {e};
    data.viewport.defaultEdgeStyle = QStringLiteral("orthogonal");
    CanvasContextMenuInputs in;
    in.data = &data;
    in.edgeId = QStringLiteral("e");
    EXPECT_EQ(labels(buildCanvasContextMenu(in)),
              QStringList({"Label", "Color", "Arrow Direction:Forward[✓],Backward,Bidirectional,No Arrow",
                           "Line Style:Bezier,Straight,Orthogonal[✓],Bracket", "Line width:Thin,Medium[✓],Thick", "Dashed",
                           "Reverse direction", "—", "Delete"}));
    data.edges[0].strokeWidth = 3;
    data.edges[0].arrowMode = QStringLiteral("both");
    data.edges[0].style = QStringLiteral("bracket");
    data.edges[0].dashed = true;
    const QList<CanvasMenuItem> rows = buildCanvasContextMenu(in);
    EXPECT_EQ(labels(rows).mid(2, 3), QStringList({"Arrow Direction:Forward,Backward,Bidirectional[✓],No Arrow",
                                                   "Line Style:Bezier,Straight,Orthogonal,Bracket[✓]",
                                                   "Line width:Thin,Medium,Thick[✓]"}));
    EXPECT_EQ(rows[5].icon, "check_box");
}

TEST(CanvasContextMenuRows, CanvasMenuAndItsChineseLabels) {
    CanvasData data;
    CanvasContextMenuInputs in;
    in.data = &data;
    EXPECT_EQ(labels(buildCanvasContextMenu(in)),
              QStringList({"Text Card", "Note Reference", "Add Image", "Add File", "Add Web Embed", "—",
                           "Auto layout:Auto-detect (Recommended),—,Mind Map,Logic Tree,Org Chart,Flowchart,Network",
                           "Default Line Style:Bezier[✓],Straight,Orthogonal,Bracket,—,Apply default to all edges", "Snap to Grid",
                           "Fit to view", "Readable view (pan to explore)", "—", "Import JSON Canvas", "Export JSON Canvas",
                           "Export as Image"}));
    in.canPaste = true;
    in.selectedIds = {"a", "b"};
    in.aiAvailable = true;
    in.snapToGrid = true;
    const QStringList more = labels(buildCanvasContextMenu(in));
    EXPECT_EQ(more.mid(5, 2), QStringList({"Paste", "Create Group"}));
    EXPECT_TRUE(more.contains("AI Generate"));
    EXPECT_TRUE(more.contains("Snap to Grid[✓]"));

    setInterfaceChinese(true);
    const QStringList zh = labels(buildCanvasContextMenu(in));
    setInterfaceChinese(false);
    EXPECT_EQ(zh.first(), "文本卡片");
    EXPECT_TRUE(zh.contains("吸附网格[✓]"));
    EXPECT_TRUE(zh.contains("可读视图（拖动浏览）"));
    EXPECT_EQ(zh.last(), "导出为图片");
}

TEST(CanvasContextMenuMaps, KnownKeysGiveTheirActionAndUnknownOnesNone) {
    using A = CanvasMenuAction;
    EXPECT_EQ(canvasAlignModeToAction("center-v"), A::alignCenterV);
    EXPECT_EQ(canvasDistributeModeToAction("space-h"), A::distributeSpaceH);
    EXPECT_EQ(canvasEdgeStyleToAction("bracket"), A::edgeStyleBracket);
    EXPECT_EQ(canvasDefaultEdgeStyleToAction("straight"), A::defaultEdgeStyleStraight);
    EXPECT_EQ(canvasLayoutPresetIdToAction("org_chart"), A::autoLayoutPresetOrgChart);
    for (const QString& unknown : {QString(), QStringLiteral("Left"), QStringLiteral("centre-h"), QStringLiteral("curvy")}) {
        EXPECT_FALSE(canvasAlignModeToAction(unknown)) << unknown.toStdString();
        EXPECT_FALSE(canvasDistributeModeToAction(unknown));
        EXPECT_FALSE(canvasEdgeStyleToAction(unknown));
        EXPECT_FALSE(canvasDefaultEdgeStyleToAction(unknown));
        EXPECT_FALSE(canvasLayoutPresetIdToAction(unknown));
    }
    EXPECT_EQ(presetIndexFromAction(A::applyStylePreset0), 0);
    EXPECT_EQ(presetIndexFromAction(A::applyStylePreset7), 7);
    EXPECT_FALSE(presetIndexFromAction(A::emojiBadge));
    EXPECT_FALSE(presetIndexFromAction(A::borderNone));
    EXPECT_EQ(canvasPresetLabel("idea"), "Idea");
    EXPECT_EQ(canvasPresetLabel("custom-1"), "custom-1");
}

TEST(CanvasContextMenuRows, KeepOfferedDropsRowsEmptySubmenusAndStrayDividers) {
    CanvasData data;
    CanvasContextMenuInputs in;
    in.data = &data;
    const QList<CanvasMenuItem> rows = keepOffered(buildCanvasContextMenu(in), [](CanvasMenuAction a) {
        return a == CanvasMenuAction::addTextNode || a == CanvasMenuAction::defaultEdgeStyleBezier ||
               a == CanvasMenuAction::applyDefaultStyleToAllEdges;
    });
    EXPECT_EQ(labels(rows), QStringList({"Text Card", "—", "Default Line Style:Bezier[✓],—,Apply default to all edges"}));
    const QList<CanvasMenuItem> none = keepOffered(buildCanvasContextMenu(in), [](CanvasMenuAction) { return false; });
    EXPECT_TRUE(none.isEmpty());
}

TEST(CanvasContextMenuPlace, KeptEightInsideWithSubmenusOnTheFreeSide) {
    using namespace canvas_context_menu;
    const QSizeF overlay(1000, 700);
    EXPECT_EQ(menuOrigin(QPointF(100, 100), 300, overlay), QPointF(100, 100));
    EXPECT_EQ(menuOrigin(QPointF(950, 600), 300, overlay), QPointF(1000 - 240 - 8, 700 - 300 - 8));
    EXPECT_EQ(menuOrigin(QPointF(-20, 10), 900, overlay), QPointF(8, 8)) << "taller than the window: from the top";
    // Beside the menu, overlapping it by 4; on the left near the right edge.
    EXPECT_EQ(submenuOrigin(QPointF(100, 100), 40, 120, overlay), QPointF(100 + 240 - 4, 100 + 40 - 4));
    EXPECT_EQ(submenuOrigin(QPointF(752, 100), 40, 120, overlay), QPointF(752 - 210 + 4, 136));
    EXPECT_EQ(submenuOrigin(QPointF(100, 600), 80, 120, overlay).y(), 700 - 120 - 8);
    QList<CanvasMenuItem> rows{CanvasMenuItem::plain(CanvasMenuAction::copy, {}, "a"), CanvasMenuItem::divider(),
                               CanvasMenuItem::plain(CanvasMenuAction::cut, {}, "b")};
    EXPECT_EQ(panelHeight(rows), 8 + 36 + 9 + 36);
    EXPECT_EQ(rowTop(rows, 2), 4 + 36 + 9);
}

TEST(CanvasContextMenuController, SubmenusOpenOnATapAndEachWayOfClosingAnswersOnce) {
    std::vector<std::optional<CanvasMenuAction>> answers;
    int ran = 0;
    const auto make = [&] {
        QList<CanvasMenuItem> rows{
            CanvasMenuItem::submenu("s", "Shape", {CanvasMenuItem::plain(CanvasMenuAction::shapeCircle, {}, "Circle")}),
            CanvasMenuItem::dimmed("In G"), CanvasMenuItem::withCallback({}, "Remove", [&] { ++ran; }),
            CanvasMenuItem::plain(CanvasMenuAction::copy, {}, "Copy")};
        return new CanvasContextMenuController(rows, QPointF(10, 10), QSizeF(800, 600), Qt::black, Qt::white,
                                               [&](std::optional<CanvasMenuAction> a) { answers.push_back(a); });
    };
    auto* m = make();
    m->tapRow(1);  // dimmed: nothing
    EXPECT_TRUE(answers.empty());
    m->tapRow(0);
    EXPECT_EQ(m->openRow(), 0);
    EXPECT_EQ(m->subOrigin(), QPointF(10 + 236, 10));
    EXPECT_TRUE(answers.empty()) << "a submenu row only opens";
    m->tapSubRow(0);
    m->tapRow(3);  // already closed
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], CanvasMenuAction::shapeCircle);

    m = make();
    m->tapRow(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::nullopt);
    EXPECT_EQ(ran, 1);

    m = make();
    m->dismiss();
    m->dismiss();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], std::nullopt);

    // Gone with its window without a choice: the caller still hears it closed.
    delete make();
    EXPECT_EQ(answers.size(), 4u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A board of three cards and a group, a view of 800 × 600; reports counted.
class CanvasMenuBoard : public ::testing::Test {
protected:
    void SetUp() override {
        registerBuiltInCanvasRenderers();
        data.nodes = {card("a", 0, 0, 100, 50), card("b", 200, 100, 100, 50), card("c", 50, 300, 80, 40)};
        CanvasEdge e;
        e.id = QStringLiteral("e");
        e.fromNode = QStringLiteral("a");
        e.toNode = QStringLiteral("b");
        data.edges = {e};
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        state = std::make_unique<InfiniteCanvasWidgetState>(std::move(w), clock);
        state->setViewSize(QSizeF(800, 600));
    }
    CanvasNode& node(const QString& id) { return *data.nodeById(id); }
    CanvasMenuHit onNode(const QString& id) { return {id, std::nullopt, QPointF()}; }
    CanvasMenuHit onEdge() { return {std::nullopt, QStringLiteral("e"), QPointF()}; }

    CanvasData data;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<InfiniteCanvasWidgetState> state;
    int changes = 0;
};

TEST_F(CanvasMenuBoard, EachActionChangesTheBoardWithOneReport) {
    using A = CanvasMenuAction;
    struct Case {
        A action;
        bool edge;
        std::function<bool()> holds;
    };
    const QList<Case> cases{
        {A::applyStylePreset1, false, [&] { return node("a").color == "#F5D0D0" && node("a").shape == "diamond"; }},
        {A::shapeHexagon, false, [&] { return node("a").shape == "hexagon"; }},
        {A::borderDashed, false, [&] { return node("a").borderStyle == "dashed"; }},
        {A::collapseToggle, false, [&] { return node("a").collapsed && node("a").height == 36 && node("a").expandedHeight == 50; }},
        {A::collapseToggle, false, [&] { return !node("a").collapsed && node("a").height == 50 && !node("a").expandedHeight; }},
        {A::togglePin, false, [&] { return node("a").pinned && !node("b").pinned; }},
        {A::arrowBoth, true, [&] { return data.edges[0].arrowMode == "both"; }},
        {A::edgeStyleOrthogonal, true, [&] { return data.edges[0].style == "orthogonal"; }},
        {A::edgeWidthThick, true, [&] { return data.edges[0].strokeWidth == 3.0; }},
        {A::edgeDashedToggle, true, [&] { return data.edges[0].dashed == true; }},
        {A::reverseEdgeDirection, true, [&] { return data.edges[0].fromNode == "b"; }},
        {A::defaultEdgeStyleBracket, false, [&] { return data.viewport.defaultEdgeStyle == "bracket"; }},
        {A::snapToGrid, false, [&] { return data.viewport.snapToGrid; }},
    };
    for (const Case& c : cases) {
        const int before = changes;
        state->runMenuAction(c.action, c.edge ? onEdge() : onNode("a"));
        EXPECT_EQ(changes, before + 1) << int(c.action);
        EXPECT_TRUE(c.holds()) << int(c.action);
    }
}

// The layout rows lay the whole board out in one report (one undo step); a
// named layout's line style goes with that same report.
TEST_F(CanvasMenuBoard, AutoLayoutRowsLayTheBoardOutInOneReport) {
    using A = CanvasMenuAction;
    const QList<std::pair<A, const char*>> cases{{A::autoLayoutAuto, nullptr},
                                                 {A::autoLayoutPresetMindmap, "bezier"},
                                                 {A::autoLayoutPresetLogicTree, "bracket"},
                                                 {A::autoLayoutPresetOrgChart, "orthogonal"},
                                                 {A::autoLayoutPresetFlowchart, "orthogonal"},
                                                 {A::autoLayoutPresetNetwork, "bezier"}};
    for (const auto& [action, style] : cases) {
        data.nodes = {card("a", 0, 0, 100, 50), card("b", 0, 0, 100, 50), card("c", 0, 0, 80, 40)};
        const int before = changes;
        state->runMenuAction(action, {});
        EXPECT_EQ(changes, before + 1) << int(action);
        EXPECT_NE(QPointF(node("a").x, node("a").y), QPointF(node("b").x, node("b").y)) << "stacked cards spread, " << int(action);
        if (style) EXPECT_EQ(data.viewport.defaultEdgeStyle, QString::fromLatin1(style)) << int(action);
    }
    // Below two cards the run stops; a named layout's style is still kept, in a report of its own.
    data.nodes = {card("a", 0, 0, 100, 50)};
    data.viewport.defaultEdgeStyle.reset();
    const int before = changes;
    state->runMenuAction(A::autoLayoutAuto, {});
    EXPECT_EQ(changes, before);
    state->runMenuAction(A::autoLayoutPresetOrgChart, {});
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(data.viewport.defaultEdgeStyle, "orthogonal");
}

// Note references come from the host's picker, pictures and files from the
// file dialog and the import; a cancel adds nothing; Open Note hands over the id.
TEST_F(CanvasMenuBoard, PickedNotesAndFilesBecomeCardsAtThePointAndOpenNoteHandsOverTheId) {
    using A = CanvasMenuAction;
    std::function<void(InfiniteCanvasSettings::NotePick)> pending;
    QStringList imported, opened;
    InfiniteCanvasSettings w = state->widget();
    w.pickNote = [&](std::function<void(InfiniteCanvasSettings::NotePick)> answer) { pending = std::move(answer); };
    w.importFile = [&](const QString& path, InfiniteCanvasSettings::TextAnswer answer) {
        imported << path;
        answer(path.endsWith(QLatin1String(".bad")) ? std::nullopt : std::optional<QString>(QStringLiteral("res-1")));
    };
    w.onOpenNote = [&](const QString& id) { opened << id; };
    state->setWidget(w);
    auto files = std::make_unique<MemoryFileOpenDialog>();
    MemoryFileOpenDialog* dialog = files.get();
    FileOpenDialog::setInstance(std::move(files));
    const auto guard = qScopeGuard([] { FileOpenDialog::setInstance(nullptr); });

    state->runMenuAction(A::addNoteRefNode, {std::nullopt, std::nullopt, QPointF(500, 400)});
    ASSERT_TRUE(pending);
    EXPECT_TRUE(state->popupOpen()) << "while the picker is open";
    pending(std::nullopt);
    EXPECT_FALSE(state->popupOpen());
    EXPECT_EQ(data.nodes.size(), 3) << "cancelled: nothing";
    state->runMenuAction(A::addNoteRefNode, {std::nullopt, std::nullopt, QPointF(500, 400)});
    const int before = changes;
    pending(std::make_pair(QStringLiteral("note-7"), QStringLiteral("Gears")));
    ASSERT_EQ(data.nodes.size(), 4);
    const CanvasNode ref = data.nodes.last();
    EXPECT_EQ(ref.type, "note_ref");
    EXPECT_EQ(ref.targetNoteId, "note-7");
    EXPECT_EQ(ref.targetTitle, "Gears");
    EXPECT_EQ(QRectF(ref.x, ref.y, ref.width, ref.height), QRectF(390, 330, 220, 140)) << "centred at the point";
    EXPECT_EQ(state->selectedNodeIds().list(), QStringList{ref.id});
    EXPECT_EQ(changes, before + 1);

    state->runMenuAction(A::openNote, onNode(ref.id));
    state->runMenuAction(A::openNote, onNode("a"));
    EXPECT_EQ(opened, QStringList{"note-7"}) << "only a reference card with its note";

    dialog->answer(QStringLiteral("/home/u/Scan.PDF"));
    dialog->answer(std::nullopt);
    dialog->answer(QStringLiteral("/home/u/broken.bad"));
    state->runMenuAction(A::addFileNode, {std::nullopt, std::nullopt, QPointF(0, 0)});
    state->runMenuAction(A::addImageNode, {std::nullopt, std::nullopt, QPointF(0, 0)});
    state->runMenuAction(A::addFileNode, {std::nullopt, std::nullopt, QPointF(0, 0)});
    EXPECT_EQ(imported, QStringList({"/home/u/Scan.PDF", "/home/u/broken.bad"})) << "a cancelled dialog imports nothing";
    ASSERT_EQ(data.nodes.size(), 5) << "a failed import makes no card";
    EXPECT_EQ(data.nodes.last().type, "image");
    EXPECT_EQ(data.nodes.last().resourceId, "res-1");
    EXPECT_EQ(data.nodes.last().mime, "application/pdf");
    EXPECT_EQ(data.nodes.last().width, 240);
    ASSERT_EQ(dialog->kindsAsked().size(), 3);
    EXPECT_TRUE(dialog->kindsAsked()[0].any()) << "a file of any kind";
    EXPECT_TRUE(dialog->kindsAsked()[1].extensions.contains("png")) << "pictures only";
    EXPECT_FALSE(state->popupOpen());

    while (data.nodes.size() < InfiniteCanvasWidgetState::kNodeLimit) data.nodes << card(QStringLiteral("f%1").arg(data.nodes.size()), 0, 0, 10, 10);
    pending = nullptr;
    state->runMenuAction(A::addNoteRefNode, {});
    state->runMenuAction(A::addImageNode, {});
    EXPECT_FALSE(pending) << "no picker at the limit";
    EXPECT_EQ(dialog->calls(), 3) << "no dialog at the limit";
}

TEST(CanvasNodeMime, ByTheEndingOfThePath) {
    const QList<std::pair<const char*, const char*>> cases{
        {"a.PNG", "image/png"}, {"b.jpeg", "image/jpeg"}, {"c.jpg", "image/jpeg"}, {"d.docx",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}, {"e.doc", "application/msword"},
        {"f.pptx", "application/vnd.ms-powerpoint"}, {"g.xlsx", "application/vnd.ms-excel"}, {"h.md", "text/markdown"},
        {"i.tar.gz", "application/octet-stream"}, {"png", "application/octet-stream"}};
    for (const auto& [path, mime] : cases)
        EXPECT_EQ(InfiniteCanvasWidgetState::guessMimeFromPath(QString::fromLatin1(path)), QString::fromLatin1(mime)) << path;
}

TEST_F(CanvasMenuBoard, AddTextCardAtThePointAndNothingAtTheLimit) {
    state->runMenuAction(CanvasMenuAction::addTextNode, {std::nullopt, std::nullopt, QPointF(500, 500)});
    ASSERT_EQ(data.nodes.size(), 4);
    EXPECT_EQ(data.nodes.last().bounds(), QRectF(430, 478, 140, 44));
    EXPECT_EQ(state->editingNodeId(), data.nodes.last().id);
    EXPECT_EQ(changes, 1);
    while (data.nodes.size() < InfiniteCanvasWidgetState::kNodeLimit) data.nodes.append(card(QString::number(data.nodes.size()), 0, 0, 1, 1));
    state->runMenuAction(CanvasMenuAction::addTextNode, {std::nullopt, std::nullopt, QPointF(500, 500)});
    state->runMenuAction(CanvasMenuAction::addGroup, {std::nullopt, std::nullopt, QPointF(500, 500)});
    EXPECT_EQ(data.nodes.size(), InfiniteCanvasWidgetState::kNodeLimit);
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasMenuBoard, DeleteOnAnUnselectedNodeTakesItAndTheSelectionCopyOnlyTheSelection) {
    state->selectNodes({"b"});
    state->runMenuAction(CanvasMenuAction::copy, onNode("c"));
    ASSERT_TRUE(state->clipboardNodes());
    EXPECT_EQ(state->clipboardNodes()->size(), 1);
    EXPECT_EQ(state->clipboardNodes()->first().id, "b");
    state->runMenuAction(CanvasMenuAction::deleteSelected, onNode("c"));
    EXPECT_EQ(data.nodes.size(), 1);
    EXPECT_EQ(data.nodes[0].id, "a");
    EXPECT_TRUE(data.edges.isEmpty());
    state->clearSelection();
    state->runMenuAction(CanvasMenuAction::deleteSelected, onEdge());
    EXPECT_EQ(data.nodes.size(), 1) << "an edge's delete keeps the nodes";
}

TEST_F(CanvasMenuBoard, GroupAroundTheSelectionHoldsItWithAMarginOfTwenty) {
    state->selectNodes({"a"});
    state->groupSelectedNodes();
    EXPECT_EQ(data.nodes.size(), 3) << "one node makes no group";
    state->selectNodes({"a", "b", "c"});
    state->runMenuAction(CanvasMenuAction::groupSelected, onNode("a"));
    ASSERT_EQ(data.nodes.size(), 4);
    const CanvasNode& g = data.nodes.last();
    EXPECT_EQ(g.type, "group");
    EXPECT_EQ(g.bounds(), QRectF(-20, -20, 340, 380));
    EXPECT_EQ(g.zIndex, -1);
    EXPECT_EQ(g.label, QString());
    EXPECT_EQ(g.children, QStringList({"a", "b", "c"}));
    EXPECT_EQ(state->selectedNodeIds().list(), QStringList{g.id});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state->findParentGroupId("b"), g.id);
}

TEST_F(CanvasMenuBoard, MembershipByMenuMovesIdsOnlyAndEligibleTargetsSkipKin) {
    data.nodes.append(card("A", -100, -100, 800, 800, QStringLiteral("group")));
    data.nodes.append(card("B", 0, 0, 300, 200, QStringLiteral("group")));
    data.nodes.append(card("C", 900, 0, 100, 100, QStringLiteral("group")));
    node("A").children = QStringList{"B"};
    node("A").label = QStringLiteral("beta");
    node("B").children = QStringList{"a"};
    node("B").label = QStringLiteral("Alpha");
    const auto ids = [](const QList<CanvasGroupTarget>& t) {
        QStringList out;
        for (const auto& g : t) out << g.id + QLatin1Char('=') + g.label;
        return out;
    };
    EXPECT_EQ(ids(state->computeEligibleGroupTargets(node("A"))), QStringList({"C=C"}));
    EXPECT_EQ(ids(state->computeEligibleGroupTargets(node("B"))), QStringList({"C=C"}));
    EXPECT_EQ(ids(state->computeEligibleGroupTargets(node("c"))), QStringList({"B=Alpha", "A=beta", "C=C"}));

    const QRectF before = node("C").bounds();
    state->addNodesToGroup("C", {"a", "C", "b"});
    EXPECT_EQ(node("C").children, QStringList({"a", "b"}));
    EXPECT_EQ(node("B").children, QStringList());
    EXPECT_EQ(node("C").bounds(), before);
    EXPECT_EQ(node("a").bounds(), QRectF(0, 0, 100, 50));
    EXPECT_EQ(changes, 1);
    state->addNodesToGroup("C", {"a"});
    state->addNodesToGroup("a", {"b"});
    EXPECT_EQ(changes, 1) << "nothing changed, nothing reported";
    state->removeNodesFromGroup({"a", "c"});
    EXPECT_EQ(node("C").children, QStringList({"b"}));
    EXPECT_EQ(changes, 2);
    state->removeNodesFromGroup({"c"});
    EXPECT_EQ(changes, 2);

    // Through the menu's callbacks: the selection, or the node alone.
    CanvasContextMenuInputs in = state->contextMenuInputs(onNode("c"));
    EXPECT_FALSE(in.nodeInGroup);
    in.onAddToGroup("B");
    EXPECT_EQ(node("B").children, QStringList({"c"}));
    in = state->contextMenuInputs(onNode("c"));
    EXPECT_TRUE(in.nodeInGroup);
    EXPECT_EQ(in.parentGroupLabel, "Alpha");
    in.onRemoveFromGroup();
    EXPECT_EQ(node("B").children, QStringList());
}

TEST_F(CanvasMenuBoard, DraggedGroupCarriesItsMembersAndDropsChangeMembership) {
    state->selectNodes({"a", "b"});
    state->groupSelectedNodes();
    const QString g = data.nodes.last().id;
    data.nodes.append(card("small", 400, 400, 100, 100, QStringLiteral("group")));
    // Drag the group by its corner: both members follow, membership stays.
    state->onScaleStart(QPointF(-10, -10));
    state->onScaleUpdate(QPointF(40, 20));
    state->onScaleEnd();
    EXPECT_EQ(node("a").bounds().topLeft(), QPointF(50, 30));
    EXPECT_EQ(node("b").bounds().topLeft(), QPointF(250, 130));
    EXPECT_EQ(node(g).children, QStringList({"a", "b"}));

    // Card a dragged out of every group leaves its group; the group keeps its box.
    const QRectF box = node(g).bounds();
    state->clearSelection();
    state->onScaleStart(QPointF(60, 40));
    state->onScaleUpdate(QPointF(60, 540));
    EXPECT_FALSE(state->dropTargetGroupId());
    state->onScaleEnd();
    EXPECT_EQ(node(g).children, QStringList({"b"}));
    EXPECT_EQ(node(g).bounds(), box);

    // Into the small group: highlighted while dragged, adopted at the drop.
    state->onScaleStart(QPointF(60, 540));
    state->onScaleUpdate(QPointF(360, 360));  // centre at (400, 375): outside still
    EXPECT_FALSE(state->dropTargetGroupId());
    state->onScaleUpdate(QPointF(400, 400));
    EXPECT_EQ(state->dropTargetGroupId(), "small");
    state->onScaleEnd();
    EXPECT_EQ(node("small").children, QStringList({"a"}));
    EXPECT_FALSE(state->dropTargetGroupId());

    // A centre on the right edge line is outside: card c ends centred at x = 500.
    state->clearSelection();
    state->onScaleStart(QPointF(90, 320));
    state->onScaleUpdate(QPointF(500, 450));
    EXPECT_FALSE(state->dropTargetGroupId());
}
}  // namespace canvas_context_menu_test

namespace canvas_context_menu_test {

TEST_F(CanvasMenuBoard, LabelsOfEdgesAndGroupsKeepEverythingElse) {
    CanvasEdge& e = data.edges[0];
    e.dashed = true;
    e.strokeWidth = 3;
    e.waypoints = QList<QPointF>{QPointF(1, 2)};
    state->setEdgeLabel("e", "flows");
    EXPECT_EQ(e.label, "flows");
    EXPECT_EQ(e.dashed, true);
    EXPECT_EQ(e.strokeWidth, 3.0);
    EXPECT_EQ(e.waypoints, (QList<QPointF>{QPointF(1, 2)}));
    state->setEdgeLabel("e", "");
    EXPECT_FALSE(e.label) << "an empty edge label is unset";
    state->selectNodes({"a", "b"});
    state->groupSelectedNodes();
    const QString g = data.nodes.last().id;
    state->setGroupLabel(g, "Camp");
    EXPECT_EQ(node(g).label, "Camp");
    state->setGroupLabel(g, "");
    EXPECT_EQ(node(g).label, QString()) << "an empty group label stays, as \"\"";
    EXPECT_EQ(changes, 5);
}

TEST_F(CanvasMenuBoard, DefaultStyleForAllEdgesClearsOnlyTheirOwnStyles) {
    CanvasEdge second = data.edges[0];
    second.id = QStringLiteral("e2");
    second.style = QStringLiteral("bracket");
    second.strokeWidth = 3;
    data.edges[0].style = QStringLiteral("straight");
    data.edges.append(second);
    EXPECT_EQ(state->edgesWithCustomStyleCount(), 2);
    state->applyDefaultEdgeStyleToAll();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state->edgesWithCustomStyleCount(), 0);
    EXPECT_EQ(data.edges[1].strokeWidth, 3.0);
    state->applyDefaultEdgeStyleToAll();
    EXPECT_EQ(changes, 1) << "nothing to reset, nothing reported";
}

}  // namespace canvas_context_menu_test

namespace canvas_context_menu_test {

TEST_F(CanvasMenuBoard, TidyKeepsTheAnchoredCardAndLaysTheOthersOutBesideIt) {
    data.nodes.append(card("d", 60, 20, 100, 50));  // on top of a
    data.edges[0].waypoints = QList<QPointF>{QPointF(150, 80)};
    state->selectNodes({"a", "d"});
    state->runMenuAction(CanvasMenuAction::tidySelection, onNode("a"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(node("a").bounds(), QRectF(0, 0, 100, 50)) << "a has an edge to b, outside the selection";
    EXPECT_FALSE(node("a").bounds().intersects(node("d").bounds())) << node("d").x << "," << node("d").y;
    EXPECT_FALSE(data.edges[0].waypoints) << "routed afresh";
    EXPECT_EQ(node("b").bounds(), QRectF(200, 100, 100, 50));

    // Groups are no layout nodes: a selection of groups alone does nothing.
    data.nodes.append(card("g1", 0, 0, 10, 10, QStringLiteral("group")));
    data.nodes.append(card("g2", 50, 0, 10, 10, QStringLiteral("group")));
    state->selectNodes({"g1", "g2"});
    state->tidySelection();
    EXPECT_EQ(changes, 1);
}

}  // namespace canvas_context_menu_test

namespace canvas_context_menu_test {

TEST_F(CanvasMenuBoard, EmojiBadgeGoesToTheBatchTargetsAndClearRemovesIt) {
    EXPECT_EQ(InfiniteCanvasWidgetState::badgeEmojis().size(), 32);
    EXPECT_EQ(InfiniteCanvasWidgetState::badgeEmojis().first(), QString::fromUtf8("🏷️"));
    EXPECT_EQ(InfiniteCanvasWidgetState::badgeEmojis().last(), QString::fromUtf8("🌈"));
    state->selectNodes({"a", "b"});
    state->applyEmojiBadge("a", QString::fromUtf8("🔥"));
    EXPECT_EQ(node("a").emojiBadge, QString::fromUtf8("🔥"));
    EXPECT_EQ(node("b").emojiBadge, QString::fromUtf8("🔥"));
    EXPECT_FALSE(node("c").emojiBadge);
    state->applyEmojiBadge("c", "__clear__");
    state->applyEmojiBadge("a", "__clear__");
    EXPECT_FALSE(node("a").emojiBadge);
    EXPECT_FALSE(node("b").emojiBadge);
    EXPECT_EQ(changes, 3);
}

TEST(CanvasEmojiPicker, ATypedBadgeIsTrimmedAndABlankOneKeepsThePickerOpen) {
    std::vector<std::optional<QString>> answers;
    auto* p = new CanvasEmojiPickerController({"a"}, {}, {}, Qt::black, Qt::white,
                                              [&](std::optional<QString> v) { answers.push_back(v); });
    p->choose("   ");
    EXPECT_TRUE(answers.empty()) << "nothing to use: still open";
    p->choose(QString::fromUtf8("  🦊 "));
    p->cancel();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], QString::fromUtf8("🦊"));
    delete new CanvasEmojiPickerController({}, {}, {}, Qt::black, Qt::white, [&](std::optional<QString> v) { answers.push_back(v); });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[1]) << "gone without a choice";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace canvas_context_menu_test

namespace canvas_context_menu_test {

// What the board cannot do yet is not offered; a web card only with the address dialog.
TEST(CanvasContextMenuOffers, OnlyWhatTheBoardCarriesOutOrItsViewOpens) {
    using A = CanvasMenuAction;
    CanvasData data;
    InfiniteCanvasWidget view;
    InfiniteCanvasSettings w;
    w.data = &data;
    view.setWidget(w);
    for (const A a : {A::addNoteRefNode, A::addImageNode, A::addFileNode, A::aiGenerate, A::importJsonCanvas, A::exportPng,
                      A::openNote, A::addWebEmbedNode})
        EXPECT_FALSE(view.offers(a)) << int(a);
    for (const A a : {A::addTextNode, A::changeColor, A::emojiBadge, A::editEdgeLabel, A::tidySelection, A::groupSelected,
                      A::applyDefaultStyleToAllEdges, A::fitReadable, A::autoLayoutAuto, A::autoLayoutPresetMindmap})
        EXPECT_TRUE(view.offers(a)) << int(a);
    w.askWebAddress = [](InfiniteCanvasSettings::TextAnswer) {};
    int exports = 0;
    w.onExportPicture = [&] { ++exports; };
    view.setWidget(w);
    EXPECT_TRUE(view.offers(A::addWebEmbedNode));
    EXPECT_TRUE(view.offers(A::exportPng)) << "the host saves pictures";
    EXPECT_FALSE(view.offers(A::exportJsonCanvas));
    view.performMenuAction(A::exportPng, {}, QPointF());
    EXPECT_EQ(exports, 1);
    const QList<CanvasMenuItem> rows = keepOffered(buildCanvasContextMenu(view.state()->contextMenuInputs({})),
                                                   [&](A a) { return view.offers(a); });
    EXPECT_EQ(labels(rows).mid(0, 3), QStringList({"Text Card", "Add Web Embed", "—"}));

    // With the host's note picker, file import and note opener the rows of their cards come.
    w.pickNote = [](std::function<void(InfiniteCanvasSettings::NotePick)>) {};
    w.importFile = [](const QString&, InfiniteCanvasSettings::TextAnswer) {};
    w.onOpenNote = [](const QString&) {};
    view.setWidget(w);
    EXPECT_TRUE(view.offers(A::addNoteRefNode));
    EXPECT_TRUE(view.offers(A::openNote));
    EXPECT_FALSE(view.offers(A::addImageNode)) << "no file dialog on this machine: nothing to pick from";
    FileOpenDialog::setInstance(std::make_unique<MemoryFileOpenDialog>());
    EXPECT_TRUE(view.offers(A::addImageNode));
    EXPECT_TRUE(view.offers(A::addFileNode));
    FileOpenDialog::setInstance(nullptr);
}

}  // namespace canvas_context_menu_test
