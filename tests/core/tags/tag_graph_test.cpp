#include "core/tags/tag_graph.h"
#include "models/tag_clock.h"
#include "utils/errors.h"

#include "tag_test_util.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> keysOf(const Json& obj) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : obj.items()) keys.push_back(k);
    return keys;
}

TagNode tag(const QString& id, QStringList parents = {}) {
    TagNode n(id, id);
    n.parents = std::move(parents);
    return n;
}

// a <- b <- c (c's parent is b, b's parent is a)
TagGraph chain() {
    TagGraph g;
    g.addTag(tag("a"));
    g.addTag(tag("b", {"a"}));
    g.addTag(tag("c", {"b"}));
    return g;
}

}  // namespace

TEST(TagNodeRecord, WritesOnlySetFieldsInFixedOrder) {
    EXPECT_EQ(json::dump(TagNode("x", "X").toJson()), QByteArray(R"({"tag_id":"x","name":"X"})"));

    TagNode full("x", "X");
    full.parents = {"p"};
    full.styleId = "s";
    full.createdAt = 1;
    full.lastUsedAt = 2;
    full.aliases = {"ex"};
    full.description = "d";
    full.deletedAt = 3;
    full.sortOrder = 100;
    EXPECT_EQ(keysOf(full.toJson()),
              (std::vector<std::string>{"tag_id", "name", "parents", "style_id", "created_at", "last_used_at",
                                        "aliases", "description", "deleted_at", "sort_order"}));
    const TagNode back = TagNode::fromJson(full.toJson());
    EXPECT_EQ(back.toJson(), full.toJson());
}

TEST(TagNodeRecord, LenientListsStrictScalars) {
    const TagNode n = TagNode::fromJson(parseJson(R"({"tag_id":"x","parents":[1,"p",null],"aliases":"no"})"));
    EXPECT_EQ(n.parents, QStringList{"p"});
    EXPECT_TRUE(n.aliases.isEmpty());
    EXPECT_EQ(n.name, "");
    EXPECT_FALSE(n.createdAt);

    for (const char* bad : {R"({"tag_id":5})", R"({"name":true})", R"({"created_at":1.5})",
                            R"({"deleted_at":"yesterday"})", R"({"description":[]})"}) {
        EXPECT_THROW(TagNode::fromJson(parseJson(bad)), TypeError) << bad;
    }
}

TEST(TagGraphRecord, EmptyGraphAndRoundTripKeepOrder) {
    EXPECT_EQ(json::dump(TagGraph().toJson()), QByteArray(R"({"version":3,"tags":{},"inference_version":1})"));

    const Json stored = parseJson(R"({"version":3,"tags":{
        "zeta":{"tag_id":"zeta","name":"Zeta"},
        "alpha":{"tag_id":"alpha","name":"Alpha","parents":["zeta"],"deleted_at":5}},
        "blocked_edges":["alpha::zeta"],"suppressed_edges":{"b::a":4},"allowed_super_parents":["zeta"],
        "inference_version":1})");
    const TagGraph g = TagGraph::fromJson(stored);
    EXPECT_EQ(g.toJson(), stored);
    EXPECT_EQ(keysOf(g.toJson()["tags"]), (std::vector<std::string>{"zeta", "alpha"}));
    ASSERT_EQ(g.deletedNodes().size(), 1);
    EXPECT_EQ(g.deletedNodes().first()->tagId, "alpha");
    EXPECT_EQ(g.nodes().size(), 1);
}

TEST(TagGraphRecord, OlderVersionsYieldTagsOnlyAndBadEntriesAreSkipped) {
    const char* body = R"("tags":{"a":{"tag_id":"a","name":"a"},"junk":"text"},"blocked_edges":["a::b"],
                          "suppressed_edges":{"a::b":2},"allowed_super_parents":["a"])";
    const TagGraph v2 = TagGraph::fromJson(parseJson(std::string("{\"version\":2,") + body + "}"));
    EXPECT_TRUE(v2.getNode("a"));
    EXPECT_FALSE(v2.getNode("junk"));
    EXPECT_TRUE(v2.blockedEdges().isEmpty());
    EXPECT_TRUE(v2.suppressedEdges().isEmpty());
    EXPECT_TRUE(v2.allowedSuperParents().isEmpty());

    const TagGraph v3 = TagGraph::fromJson(parseJson(std::string("{\"version\":3.9,") + body + "}"));
    EXPECT_TRUE(v3.blockedEdges().contains("a::b"));
    EXPECT_EQ(v3.suppressedEdges().value("a::b"), 2);

    EXPECT_THROW(TagGraph::fromJson(parseJson(R"({"version":"3","tags":{}})")), TypeError);
    EXPECT_THROW(TagGraph::fromJson(parseJson(R"({"version":3,"tags":{},"suppressed_edges":{"a::b":"x"}})")),
                 TypeError);
}

TEST(TagGraphCycles, AddParentRefusesCyclesWithTheirPath) {
    TagGraph g = chain();
    EXPECT_EQ(g.addParent("a", "a"), QString("Cycle detected: a \u2192 a"));
    EXPECT_EQ(g.addParent("a", "c"), QString("Cycle detected: a \u2192 b \u2192 c \u2192 a"));
    EXPECT_TRUE(g.getNode("a")->parents.isEmpty());
    EXPECT_EQ(g.addParent("ghost", "a"), QString("Child tag not found: ghost"));
    EXPECT_EQ(g.addParent("a", "ghost"), QString("Parent tag not found: ghost"));
    EXPECT_EQ(CycleCheckResult::none().toString(), "No cycle");
}

TEST(TagGraphCycles, ParentsGoFirstAndRepeatsKeepPosition) {
    TagGraph g = chain();
    g.addTag(tag("d"));
    EXPECT_FALSE(g.addParent("c", "d"));
    EXPECT_EQ(g.getNode("c")->parents, (QStringList{"d", "b"}));
    EXPECT_EQ(g.getEffectiveParent("c"), QString("d"));
    EXPECT_FALSE(g.addParent("c", "b"));
    EXPECT_EQ(g.getNode("c")->parents, (QStringList{"d", "b"}));
    // Promoting a later parent: remove and add it again.
    g.removeParent("c", "b");
    g.addParent("c", "b");
    EXPECT_EQ(g.getNode("c")->parents, (QStringList{"b", "d"}));
}

TEST(TagGraphCycles, CycleFromAMergedFileIsReportedAndEveryWalkEnds) {
    // Two devices each made the other tag the parent; a merge keeps both.
    const TagGraph g = TagGraph::fromJson(parseJson(R"({"version":3,"tags":{
        "x":{"tag_id":"x","name":"x","parents":["y"]},
        "y":{"tag_id":"y","name":"y","parents":["x"]},
        "z":{"tag_id":"z","name":"z","parents":["y"]}}})"));
    const CycleCheckResult r = g.validateNoCycles();
    ASSERT_TRUE(r.hasCycle);
    EXPECT_EQ(r.cyclePath, (QStringList{"x", "y", "x"}));

    EXPECT_EQ(g.getAncestors("z"), (QStringList{"y", "x"}));
    EXPECT_EQ(g.getDescendants("x"), (QStringList{"y", "x", "z"}));
    EXPECT_EQ(g.getEffectiveAncestors("z"), (QStringList{"y", "x"}));
    EXPECT_EQ(g.getEffectiveDescendants("x"), (QStringList{"y", "x", "z"}));
    EXPECT_TRUE(g.getRoots().isEmpty());
    EXPECT_TRUE(g.wouldCreateCycle("x", "z").hasCycle);
    EXPECT_FALSE(g.wouldCreateCycle("z", "x").hasCycle);
}

TEST(TagGraphRecycleBin, SoftDeleteHidesSubtreeAndRestoreBringsItBack) {
    tag_clock::ManualClock clock(1'000);
    TagGraph g = chain();
    g.addTag(tag("other"));
    g.addTag(tag("multi", {"other", "b"}));
    g.softDeleteTag("b");
    EXPECT_EQ(g.getNode("b")->deletedAt, 1'000);
    EXPECT_EQ(g.getNode("c")->parents, QStringList{"b"});
    EXPECT_EQ(g.getRoots(), (QStringList{"a", "other"}));
    EXPECT_TRUE(g.getEffectiveChildren(QString("a")).isEmpty());
    EXPECT_EQ(g.getEffectiveChildren(QString("other")), QStringList{"multi"});
    g.restoreTag("b");
    EXPECT_EQ(g.getEffectiveChildren(QString("b")), QStringList{"c"});
    EXPECT_EQ(g.getEffectiveChildren(QString("a")), QStringList{"b"});
}

TEST(TagGraphRecycleBin, PermanentDeleteOnlyFromTheBinAndCleansEdgeKeys) {
    TagGraph g = TagGraph::fromJson(parseJson(R"({"version":3,"tags":{
        "a":{"tag_id":"a","name":"a"},
        "b":{"tag_id":"b","name":"b","parents":["a"]},
        "q":{"tag_id":"q","name":"q"}},
        "blocked_edges":["b::a","q::b","q::x"],"suppressed_edges":{"a::b":3}})"));
    g.permanentlyDeleteTag("a");
    EXPECT_TRUE(g.getNode("a"));
    g.softDeleteTag("a");
    g.permanentlyDeleteTag("a");
    EXPECT_FALSE(g.getNode("a"));
    EXPECT_TRUE(g.getNode("b")->parents.isEmpty());
    EXPECT_EQ(g.blockedEdges().items(), (QStringList{"q::b", "q::x"}));
    EXPECT_TRUE(g.suppressedEdges().isEmpty());
    EXPECT_EQ(g.getRoots(), (QStringList{"b", "q"}));

    g.softDeleteTag("b");
    g.softDeleteTag("q");
    g.emptyRecycleBin();
    EXPECT_TRUE(g.allNodes().isEmpty());
}

TEST(TagGraphOrder, ReorderSiblingsLeavesGapsForUnknownIds) {
    TagGraph g;
    g.addTag(tag("x"));
    g.addTag(tag("y"));
    g.reorderSiblings({"x", "unknown", "y"});
    EXPECT_EQ(g.getNode("x")->sortOrder, 100);
    EXPECT_EQ(g.getNode("y")->sortOrder, 300);
}

TEST(TagGraphOrder, RootsByScanAndByIndexAgree) {
    TagGraph g = TagGraph::fromJson(parseJson(R"({"version":3,"tags":{
        "r2":{"tag_id":"r2","name":"r2"},
        "k":{"tag_id":"k","name":"k","parents":["r1"]},
        "r1":{"tag_id":"r1","name":"r1"},
        "gone":{"tag_id":"gone","name":"gone","deleted_at":1}}})"));
    const QStringList scanned = g.getRoots();
    EXPECT_EQ(scanned, (QStringList{"r2", "r1"}));
    g.addTag(tag("unrelated"));
    EXPECT_EQ(g.getRoots(), (QStringList{"r2", "r1", "unrelated"}));
    EXPECT_EQ(g.getEffectiveChildren(QString("r1")), QStringList{"k"});
}
