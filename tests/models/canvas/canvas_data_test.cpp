#include "models/canvas/canvas_data.h"
#include "models/canvas/canvas_repair.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>

namespace canvas_data_test {

Json fixture(const char* name) {
    QFile f(testSourcePath(QStringLiteral("models/canvas/fixtures/") + QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no fixture");
    return json::parse(f.readAll()).value();
}

// Every key of the format, written back byte for byte: the same keys, in the
// order the format fixes, with the same values.
TEST(CanvasData, EveryKeyRoundTripsInItsOrder) {
    const Json stored = fixture("every_key.json");
    const CanvasData d = CanvasData::fromJson(stored);
    EXPECT_EQ(jsonText(d.toJson()), jsonText(stored));

    const CanvasNode& all = d.nodes[0];
    EXPECT_EQ(all.zIndex, 3);
    EXPECT_EQ(all.children, QStringList{QStringLiteral("n_ref")});
    EXPECT_EQ(all.expandedHeight, 180.0);
    EXPECT_TRUE(all.collapsed && all.isFrame && all.pinned);
    EXPECT_EQ(all.emojiBadge, QStringLiteral("🏕"));
    EXPECT_EQ(all.bounds(), QRectF(-10.5, 20.25, 240, 96.5));
    const CanvasEdge& e = d.edges[0];
    EXPECT_EQ(e.waypoints, (QList<QPointF>{{260, 60}, {280, 70.5}}));
    EXPECT_EQ(e.dashed, true);
    EXPECT_EQ(e.strokeWidth, 3.0);
    ASSERT_EQ(d.decorations.size(), 1);
    EXPECT_EQ(d.decorations[0].kind, DecorationKind::stickyNote);
    EXPECT_EQ(d.viewport.defaultEdgeStyle, QStringLiteral("straight"));
    EXPECT_EQ(d.viewport.embedHeight, 420.0);
    EXPECT_EQ(d.align, QStringLiteral("left"));
    // Written and read again, every field is the same.
    EXPECT_EQ(CanvasData::fromJson(d.toJson()), d);
}

TEST(CanvasData, ReadsAbsentKeysAsTheirDefaultsAndWritesOnlyWhatDiffers) {
    const CanvasData empty = CanvasData::fromJson(Json::object());
    EXPECT_EQ(empty.version, 1);
    EXPECT_EQ(jsonText(empty.toJson()), R"({"version":1,"nodes":[],"edges":[],"decorations":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");
    EXPECT_EQ(jsonText(CanvasData().toJson()), R"({"version":2,"nodes":[],"edges":[],"decorations":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}})");

    const CanvasData d = CanvasData::fromJson(parseJson(R"({
        "nodes":[{"id":"n1"},"skipped",{"id":"n2","z_index":2.9,"children":[]},{"id":"n3","z_index":-2.9}],
        "edges":[{"id":"e1","from_node":"a","to_node":"b","style":"bezier","arrow_mode":"forward","dashed":false},
                 {"id":"e2","from":"x","from_node":"old","to":"y","waypoints":[[1,2],[3],"x",[null,4],[5,6]]},
                 {"id":"e3","waypoints":[]},{"id":"e4","waypoints":"none"}],
        "decorations":[{"broken":true},{"id":"d","kind":"stamp","resource_id":"r","anchor":{"rel":"free"},"transform":{}}],
        "align":"middle","pending_auto_layout":true})"));
    const CanvasNode& n = d.nodes[0];
    EXPECT_EQ(n.type, QStringLiteral("text"));
    EXPECT_EQ(n.bounds(), QRectF(0, 0, 200, 120));
    EXPECT_EQ(n.zIndex, 0);
    EXPECT_FALSE(n.collapsed || n.isFrame || n.pinned);
    EXPECT_EQ(d.nodes[1].zIndex, 2);
    EXPECT_EQ(d.nodes[2].zIndex, -2);
    EXPECT_FALSE(d.nodes[1].toJson().contains("children")) << "an empty member list is not written";
    EXPECT_EQ(d.edges[0].fromNode, QStringLiteral("a"));
    EXPECT_EQ(jsonText(d.edges[0].toJson()), R"({"id":"e1","from":"a","to":"b"})");
    EXPECT_EQ(d.edges[0].dashed, false) << "a false flag is kept as read";
    EXPECT_EQ(d.edges[1].fromNode, QStringLiteral("x"));
    EXPECT_EQ(d.edges[1].waypoints, (QList<QPointF>{{1, 2}, {5, 6}}));
    EXPECT_FALSE(d.edges[2].waypoints);
    EXPECT_FALSE(d.edges[3].waypoints);
    EXPECT_EQ(d.decorations.size(), 1);
    EXPECT_EQ(d.align, QStringLiteral("center"));
    EXPECT_TRUE(d.pendingAutoLayout);
    const Json written = d.toJson();
    EXPECT_FALSE(written.contains("pending_auto_layout") || written.contains("align"));
    EXPECT_FALSE(CanvasData::fromJson(written).pendingAutoLayout) << "the request is gone once saved";
    EXPECT_FALSE(d.copyWith(d.viewport).pendingAutoLayout);

    const struct {
        const char* text;
        const char* align;
    } tested[] = {{R"({"align":5})", "center"}, {R"({"pending_auto_layout":"true"})", "center"},
                  {R"({"align":"right","pending_auto_layout":1})", "right"}};
    for (const auto& t : tested) {
        const CanvasData read = CanvasData::fromJson(parseJson(t.text));
        EXPECT_FALSE(read.pendingAutoLayout) << t.text;
        EXPECT_EQ(read.align, QLatin1String(t.align)) << t.text;
    }
}

// One value of the wrong type makes the whole whiteboard unreadable to the
// strict reader, which the indexes and the Agent API use.
TEST(CanvasData, WrongTypesFailTheStrictRead) {
    const char* bad[] = {
        R"({"nodes":[{"id":"n","width":"200"}]})",
        R"({"nodes":[{"id":5}]})",
        R"({"nodes":[{"id":"n","children":["a",1]}]})",
        R"({"nodes":[{"id":"n","pinned":"yes"}]})",
        R"({"nodes":[{"id":"n","z_index":"1"}]})",
        R"({"edges":[{"id":"e","from":1}]})",
        R"({"edges":[{"id":"e","from":"a","from_node":1}]})",
        R"({"edges":[{"id":"e","waypoints":[["1",2]]}]})",
        R"({"edges":[{"id":"e","dashed":"no"}]})",
        R"({"nodes":{}})",
        R"({"viewport":[]})",
        R"({"viewport":{"zoom":"1"}})",
        R"({"version":"2"})",
        R"([1,2])",
    };
    for (const char* text : bad) {
        const Json j = parseJson(text);
        EXPECT_THROW(CanvasData::fromJson(j), TypeError) << text;
        const CanvasData empty = CanvasData::tryFromJson(j);
        EXPECT_EQ(empty, CanvasData()) << text;
    }
}

Json boardWithOneBadValueOfEachKind() {
    return parseJson(R"({"version":2,
        "nodes":[{"id":"keep","text":"Tent"},{"id":"bad","width":"200","text":"Lost"},{"id":"also","text":"Stove"}],
        "edges":[{"id":"e1","from":"keep","to":"also"},{"id":"e2","from":"keep","to":"bad","stroke_width":"thick"}],
        "decorations":[{"id":"d1","kind":"nope","resource_id":"","anchor":{"rel":"free"},"transform":{}}],
        "viewport":{"x":5,"zoom":2}})");
}

// The lenient read drops the unreadable elements alone and says which.
TEST(CanvasData, TheLenientReadDropsOnlyTheUnreadableElements) {
    setInterfaceChinese(false);
    const CanvasData::LenientRead read = CanvasData::readLeniently(boardWithOneBadValueOfEachKind());
    ASSERT_EQ(read.data.nodes.size(), 2);
    EXPECT_EQ(read.data.nodes[0].id, QStringLiteral("keep"));
    EXPECT_EQ(read.data.nodes[1].id, QStringLiteral("also"));
    ASSERT_EQ(read.data.edges.size(), 1);
    EXPECT_EQ(read.data.edges[0].id, QStringLiteral("e1"));
    EXPECT_EQ(read.data.viewport.zoom, 2);
    ASSERT_EQ(read.dropped.size(), 3);
    EXPECT_EQ(read.dropped[0].kind, CanvasDropped::Kind::node);
    EXPECT_EQ(read.dropped[0].id, QStringLiteral("bad"));
    EXPECT_EQ(read.dropped[0].describe(), QStringLiteral("Card 2 \"bad\": \"width\" is not a number"));
    EXPECT_EQ(read.dropped[1].kind, CanvasDropped::Kind::edge);
    EXPECT_EQ(read.dropped[1].index, 1);
    EXPECT_EQ(read.dropped[2].kind, CanvasDropped::Kind::decoration);
    setInterfaceChinese(true);
    EXPECT_EQ(read.dropped[0].describe(), QStringLiteral("第 2 张卡片 \"bad\"：“width”不是数字"));
    setInterfaceChinese(false);

    // Document keys of the wrong type are dropped the same way.
    const CanvasData::LenientRead keys = CanvasData::readLeniently(parseJson(R"({"version":"2","nodes":{},"viewport":[],"edges":[{"id":"e"}]})"));
    EXPECT_EQ(keys.dropped.size(), 3);
    EXPECT_EQ(keys.data.edges.size(), 1);
    EXPECT_TRUE(CanvasData::readLeniently(parseJson("[]")).data.nodes.isEmpty());
    EXPECT_TRUE(CanvasData::readLeniently(fixture("every_key.json")).complete());
}

// A board with an unreadable value opens read-only: what the view reports is
// not stored, the stored JSON stays as it was, and only a confirmed repair
// stores the board without the bad elements.
TEST(CanvasData, TheStoredBoardSurvivesUntilARepairIsConfirmed) {
    const Json stored = boardWithOneBadValueOfEachKind();
    const std::string before = jsonText(stored);
    CanvasRepairGate gate(stored);
    ASSERT_TRUE(gate.readOnly());
    EXPECT_FALSE(gate.banner().isEmpty());
    EXPECT_TRUE(gate.repairQuestion().contains(QStringLiteral("\"bad\"")));

    CanvasData edited = gate.data();
    edited.nodes[0].text = QStringLiteral("Tent and pegs");
    EXPECT_FALSE(gate.jsonForChange(edited)) << "an edit of a read-only board stores nothing";
    EXPECT_FALSE(gate.repair(false)) << "a declined repair stores nothing";
    EXPECT_TRUE(gate.readOnly());
    EXPECT_EQ(jsonText(gate.stored()), before);

    const std::optional<Json> cleaned = gate.repair(true);
    ASSERT_TRUE(cleaned);
    const CanvasData repaired = CanvasData::fromJson(*cleaned);
    EXPECT_EQ(repaired.nodes.size(), 2);
    EXPECT_EQ(repaired.edges.size(), 1);
    EXPECT_EQ(repaired.viewport.x, 5);
    EXPECT_FALSE(gate.readOnly());
    EXPECT_TRUE(gate.banner().isEmpty());
    ASSERT_TRUE(gate.jsonForChange(edited));
    EXPECT_FALSE(gate.repair(true)) << "nothing is left to repair";

    // A readable board is editable at once.
    const CanvasRepairGate clean(fixture("every_key.json"));
    EXPECT_FALSE(clean.readOnly());
    EXPECT_EQ(jsonText(*clean.jsonForChange(clean.data())), jsonText(fixture("every_key.json")));
}

TEST(CanvasData, CollapseKeepsTheHeightAndCopiesReplaceOnlyWhatIsGiven) {
    CanvasNode n;
    n.id = QStringLiteral("n");
    n.height = 90;
    n.collapse();
    EXPECT_TRUE(n.collapsed);
    EXPECT_EQ(n.height, CanvasNode::kCollapsedHeight);
    EXPECT_EQ(n.expandedHeight, 90.0);
    n.expand();
    EXPECT_EQ(n.height, 90);
    EXPECT_FALSE(n.collapsed || n.expandedHeight);
    n.collapsed = true;  // collapsed by an older build without the height
    n.expand();
    EXPECT_EQ(n.height, CanvasNode::kExpandedFallbackHeight);

    CanvasNode group;
    group.type = QStringLiteral("group");
    group.collapse();
    EXPECT_FALSE(group.collapsed);

    n.color = QStringLiteral("#FF0000");
    n.emojiBadge = QStringLiteral("★");
    CanvasNode::Changes changes;
    changes.x = 7;
    changes.color = QStringLiteral("#00FF00");
    changes.clearColor = true;
    changes.clearEmojiBadge = true;
    const CanvasNode copy = n.copyWith(changes);
    EXPECT_EQ(copy.x, 7);
    EXPECT_FALSE(copy.color) << "clearing wins over a colour given in the same call";
    EXPECT_FALSE(copy.emojiBadge);
    EXPECT_EQ(copy.height, n.height);
    EXPECT_EQ(n.copyWith(CanvasNode::Changes()), n);

    CanvasViewport v;
    v.snapToGrid = true;
    v.embedHeight = 300;
    const CanvasViewport moved = v.copyWith(10, std::nullopt, 2, std::nullopt);
    EXPECT_EQ(moved.x, 10);
    EXPECT_EQ(moved.zoom, 2);
    EXPECT_TRUE(moved.snapToGrid);
    EXPECT_FALSE(moved.embedHeight) << "the embed height is always the one given";
}

}  // namespace canvas_data_test
