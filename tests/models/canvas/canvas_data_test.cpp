#include "models/canvas/canvas_data.h"
#include "utils/errors.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CanvasData, ReadsNodesAndEdgesWithDefaults) {
    const CanvasData d = CanvasData::fromJson(parseJson(R"({
        "nodes":[{"id":"n1"},{"id":"n2","type":"note_ref","target_note_id":"x","target_title":"X","z_index":2.9},
                 "skipped",{"id":"g","type":"group","label":"Box","children":["n1"]}],
        "edges":[{"id":"e1","from_node":"n1","to_node":"n2"},{"id":"e2","from":"n2","to":"n1","label":"back",
                  "waypoints":[[1,2],[3],"x",[null,4],[5,6]]}],
        "decorations":[{"broken":true}],
        "align":5})"));
    EXPECT_EQ(d.version, 1);
    ASSERT_EQ(d.nodes.size(), 3);
    EXPECT_EQ(d.nodes[0].type, "text");
    EXPECT_FALSE(d.nodes[0].targetNoteId);
    EXPECT_TRUE(d.nodes[1].isNoteRef());
    EXPECT_EQ(d.nodes[1].targetTitle, QString("X"));
    EXPECT_EQ(d.nodes[2].label, QString("Box"));
    ASSERT_EQ(d.edges.size(), 2);
    EXPECT_EQ(d.edges[0].fromNode, "n1");
    EXPECT_EQ(d.edges[0].toNode, "n2");
    EXPECT_EQ(d.edges[1].label, QString("back"));
    EXPECT_EQ(d.nodeById("n2"), &d.nodes[1]);
    EXPECT_EQ(d.edgeById("e3"), nullptr);
}

// One value of the wrong type makes the whole whiteboard unreadable; the
// tolerant reader then gives an empty one.
TEST(CanvasData, WrongTypesFailTheWholeDocument) {
    const char* bad[] = {
        R"({"nodes":[{"id":"n","width":"200"}]})",
        R"({"nodes":[{"id":5}]})",
        R"({"nodes":[{"id":"n","children":["a",1]}]})",
        R"({"nodes":[{"id":"n","pinned":"yes"}]})",
        R"({"edges":[{"id":"e","from":1}]})",
        R"({"edges":[{"id":"e","waypoints":[["1",2]]}]})",
        R"({"nodes":{}})",
        R"({"viewport":[]})",
        R"({"viewport":{"zoom":"1"}})",
        R"({"version":"2"})",
    };
    for (const char* text : bad) {
        const Json j = parseJson(text);
        EXPECT_THROW(CanvasData::fromJson(j), TypeError) << text;
        const CanvasData empty = CanvasData::tryFromJson(j);
        EXPECT_EQ(empty.version, 2) << text;
        EXPECT_TRUE(empty.nodes.isEmpty() && empty.edges.isEmpty()) << text;
    }
    EXPECT_TRUE(CanvasData::tryFromJson(parseJson("[1,2]")).nodes.isEmpty());
}

}  // namespace
