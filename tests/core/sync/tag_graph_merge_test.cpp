#include "core/sync/tag_graph_merge.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace tessik::detail_tag_graph_merge_test {

Json graph(const char* tags, const char* extra = "") {
    return parseJson(std::string(R"({"version":3,"tags":)") + tags + extra + R"(,"inference_version":1})");
}

}  // namespace tessik::detail_tag_graph_merge_test

TEST(TagGraphMerge, TagsAgainstTheBase) {
    using tessik::detail_tag_graph_merge_test::graph;
    const struct {
        const char* name;
        const char* base;  // null: no base
        const char* local;
        const char* remote;
        const char* tags;
        int added, automatic, lww;
    } cases[] = {
        {"renamed on one device only", R"({"a":{"name":"A"}})", R"({"a":{"name":"A2"}})", R"({"a":{"name":"A"}})",
         R"({"a":{"name":"A2"}})", 0, 1, 0},
        {"renamed there only", R"({"a":{"name":"A"}})", R"({"a":{"name":"A"}})", R"({"a":{"name":"A3"}})",
         R"({"a":{"name":"A3"}})", 0, 1, 0},
        {"changed on both: later tag time", R"({"a":{"name":"A"}})", R"({"a":{"name":"L","last_used_at":5}})",
         R"({"a":{"name":"R","created_at":7}})", R"({"a":{"name":"R","created_at":7}})", 0, 0, 1},
        {"changed on both: equal times keep the local", R"({"a":{"name":"A"}})", R"({"a":{"name":"L","deleted_at":7}})",
         R"({"a":{"name":"R","created_at":7}})", R"({"a":{"name":"L","deleted_at":7}})", 0, 0, 1},
        {"removed there, unchanged here", R"({"a":{"name":"A"},"b":{}})", R"({"a":{"name":"A"},"b":{}})",
         R"({"b":{}})", R"({"b":{}})", 0, 1, 0},
        {"removed here, unchanged there", R"({"a":{"name":"A"}})", R"({})", R"({"a":{"name":"A"}})", R"({})", 0, 1, 0},
        {"edited here, removed there: kept as edited", R"({"a":{"name":"A"}})", R"({"a":{"name":"A edited"}})",
         R"({})", R"({"a":{"name":"A edited"}})", 0, 1, 0},
        {"removed here, edited there: kept as edited", R"({"a":{"name":"A"}})", R"({})",
         R"({"a":{"name":"A edited"}})", R"({"a":{"name":"A edited"}})", 0, 1, 0},
        {"created on one device", R"({})", R"({"n":{"name":"N"}})", R"({})", R"({"n":{"name":"N"}})", 1, 0, 0},
        {"no base: both kept, differing by time", nullptr, R"({"a":{"name":"L"},"l":{}})",
         R"({"a":{"name":"R","last_used_at":1},"r":{}})", R"({"a":{"name":"R","last_used_at":1},"l":{},"r":{}})", 2, 0,
         1},
        {"values that are not objects become empty objects", nullptr, R"({"a":3})", R"({"a":{}})", R"({"a":{}})", 0, 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Json> base = c.base ? std::optional<Json>(graph(c.base)) : std::nullopt;
        const TagGraphMergeResult r = tag_graph_merge::tagGraphMerge(base, graph(c.local), graph(c.remote));
        EXPECT_EQ(parseJson(r.text.toStdString())["tags"], parseJson(c.tags));
        EXPECT_EQ(r.addedCount, c.added);
        EXPECT_EQ(r.autoCount, c.automatic);
        EXPECT_EQ(r.lwwCount, c.lww);
    }
}

TEST(TagGraphMerge, EdgeListsAreUnionsAndTheFileHasItsKeysInOrder) {
    const Json local = parseJson(
        R"({"tags":{},"blocked_edges":["a>b"],"suppressed_edges":{"x":3,"y":9},"allowed_super_parents":["p"],"extra":1})");
    const Json remote =
        parseJson(R"({"version":3,"tags":{},"blocked_edges":["c>d","a>b"],"suppressed_edges":{"x":5.7,"z":1}})");
    // The base removed nothing that comes back: the lists do not take part in the three-way rule.
    const Json base = parseJson(R"({"tags":{},"blocked_edges":["gone"]})");
    const TagGraphMergeResult r = tag_graph_merge::tagGraphMerge(base, local, remote);
    EXPECT_EQ(r.text, QByteArray(R"({"version":3,"tags":{},"blocked_edges":["a>b","c>d"],)"
                                 R"("suppressed_edges":{"x":5,"y":9,"z":1},"allowed_super_parents":["p"],)"
                                 R"("inference_version":1})"));
    // Empty lists are left out.
    EXPECT_EQ(tag_graph_merge::tagGraphMerge(std::nullopt, parseJson(R"({"blocked_edges":[]})"), parseJson("{}")).text,
              QByteArray(R"({"version":3,"tags":{},"inference_version":1})"));
}

TEST(TagGraphMerge, MembersOfTheWrongTypeRefuseTheMerge) {
    for (const char* bad : {R"({"tags":[]})", R"({"suppressed_edges":[]})", R"({"suppressed_edges":{"x":"1"}})",
                            R"({"blocked_edges":{}})", R"({"allowed_super_parents":"p"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(tag_graph_merge::tagGraphMerge(std::nullopt, parseJson(bad), parseJson("{}")), TypeError);
    }
    // A tag time is read only where the times decide.
    const Json l = parseJson(R"({"tags":{"a":{"name":"L","last_used_at":"soon"}}})");
    EXPECT_THROW(tag_graph_merge::tagGraphMerge(std::nullopt, l, parseJson(R"({"tags":{"a":{"name":"R"}}})")), TypeError);
    EXPECT_NO_THROW(tag_graph_merge::tagGraphMerge(std::nullopt, l, l));
}

TEST(TagStylesMerge, RemoteWinsUnlessOnlyTheLocalChanged) {
    const struct {
        const char* name;
        const char* base;
        const char* local;
        const char* remote;
        const char* out;
    } cases[] = {
        {"changed on both", R"({"a":{"c":1}})", R"({"a":{"c":2}})", R"({"a":{"c":3}})", R"({"a":{"c":3}})"},
        {"changed here only", R"({"a":{"c":1}})", R"({"a":{"c":2}})", R"({"a":{"c":1}})", R"({"a":{"c":2}})"},
        {"changed there only", R"({"a":{"c":1}})", R"({"a":{"c":1}})", R"({"a":{"c":3}})", R"({"a":{"c":3}})"},
        {"no base", nullptr, R"({"a":{"c":2}})", R"({"a":{"c":3}})", R"({"a":{"c":3}})"},
        {"removed on one side stays", R"({"a":{},"b":{}})", R"({"a":{}})", R"({"b":{},"r":{}})",
         R"({"a":{},"b":{},"r":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Json> base = c.base ? std::optional<Json>(parseJson(c.base)) : std::nullopt;
        EXPECT_EQ(tag_graph_merge::tagStylesMerge(base, parseJson(c.local), parseJson(c.remote)), QByteArray(c.out));
    }
}
