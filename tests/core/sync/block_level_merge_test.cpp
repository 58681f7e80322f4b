#include "core/sync/block_level_merge.h"
#include "support/json_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace tessik::detail_block_level_merge_test {

constexpr qint64 kMergeTime = 1'800'000'000'000;

// A note with paragraphs "id=text" in that order, changed at `updated`.
Json note(std::initializer_list<const char*> blocks, qint64 updated, const char* extra = nullptr) {
    Json doc = Json::object();
    doc["payload_kind"] = "blocks_v2_primary";
    Json root = Json::array();
    Json map = Json::object();
    for (const char* b : blocks) {
        const std::string s(b);
        const auto eq = s.find('=');
        const std::string id = s.substr(0, eq);
        root.push_back(id);
        map[id] = Json{{"id", id}, {"type", "paragraph"}, {"content", Json{{"text", s.substr(eq + 1)}}}};
    }
    doc["root"] = std::move(root);
    doc["blocks"] = std::move(map);
    Json n = Json::object();
    n["format"] = "qvnote.primary";
    n["meta"] = Json{{"updated_at", updated}};
    n["doc"] = std::move(doc);
    if (extra) {
        const Json more = parseJson(extra);
        for (auto it = more.begin(); it != more.end(); ++it) {
            if (it.key() == "meta") {
                for (auto m = it->begin(); m != it->end(); ++m) n["meta"][m.key()] = m.value();
            } else {
                n[it.key()] = it.value();
            }
        }
    }
    return n;
}

std::vector<std::string> rootOf(const Json& n) { return n["doc"]["root"].get<std::vector<std::string>>(); }
std::string textOf(const Json& n, const char* id) { return n["doc"]["blocks"][id]["content"]["text"].get<std::string>(); }
std::vector<std::string> decorationIds(const Json& n) {
    std::vector<std::string> out;
    if (!n["meta"].contains("decorations")) return out;
    for (const Json& d : n["meta"]["decorations"]) out.push_back(d["id"].get<std::string>());
    return out;
}

}  // namespace tessik::detail_block_level_merge_test

TEST(BlockLevelMerge, BlocksAgainstTheBase) {
    namespace t = tessik::detail_block_level_merge_test;
    const Json base = t::note({"a=1", "b=2", "c=3"}, 100);
    const struct {
        const char* name;
        Json local, remote;
        bool withBase;
        const char* expect;  // "id=text,..." of the merged blocks in root order
        int autoMerged, identical, resolved;
    } cases[] = {
        {"one block changed on each side", t::note({"a=1 here", "b=2", "c=3"}, 200), t::note({"a=1", "b=2", "c=3 there"}, 150),
         true, "a=1 here,b=2,c=3 there", 2, 0, 0},
        {"the same edit on both", t::note({"a=1", "b=same", "c=3"}, 200), t::note({"a=1", "b=same", "c=3"}, 150), true,
         "a=1,b=same,c=3", 0, 1, 0},
        {"the same edit, no base", t::note({"a=1"}, 200), t::note({"a=1"}, 150), false, "a=1", 0, 0, 0},
        {"one block changed differently: the later side wins", t::note({"a=1", "b=here", "c=3"}, 200),
         t::note({"a=1", "b=there", "c=3"}, 300), true, "a=1,b=there,c=3", 0, 0, 1},
        {"equal times: the remote wins", t::note({"a=1", "b=here", "c=3"}, 300), t::note({"a=1", "b=there", "c=3"}, 300),
         true, "a=1,b=there,c=3", 0, 0, 1},
        {"the local is later", t::note({"a=1", "b=here", "c=3"}, 301), t::note({"a=1", "b=there", "c=3"}, 300), true,
         "a=1,b=here,c=3", 0, 0, 1},
        {"deleted here, unchanged there", t::note({"a=1", "c=3"}, 200), t::note({"a=1", "b=2", "c=3"}, 150), true,
         "a=1,c=3", 0, 0, 0},
        {"deleted here, edited there", t::note({"a=1", "c=3"}, 200), t::note({"a=1", "b=edited", "c=3"}, 150), true,
         "a=1,b=edited,c=3", 1, 0, 0},
        {"edited here, deleted there", t::note({"a=1", "b=edited", "c=3"}, 150), t::note({"a=1", "c=3"}, 200), true,
         "a=1,b=edited,c=3", 1, 0, 0},
        {"no base: every block of either side", t::note({"a=1", "l=L"}, 150), t::note({"a=x", "r=R"}, 200), false,
         "a=x,l=L,r=R", 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockMergeResult r =
            block_merge::blockLevelMerge(c.withBase ? std::optional<Json>(base) : std::nullopt, c.local, c.remote, t::kMergeTime);
        ASSERT_TRUE(r.merged.has_value());
        std::string got;
        for (const std::string& id : t::rootOf(*r.merged)) {
            if (!got.empty()) got += ',';
            got += id + "=" + t::textOf(*r.merged, id.c_str());
        }
        EXPECT_EQ(got, c.expect);
        EXPECT_EQ((*r.merged)["doc"]["blocks"].size(), t::rootOf(*r.merged).size());
        EXPECT_EQ(r.autoMergedCount, c.autoMerged);
        EXPECT_EQ(r.identicalCount, c.identical);
        EXPECT_EQ(r.resolvedConflictCount, c.resolved);
    }
}

TEST(BlockLevelMerge, TopLevelOrder) {
    namespace t = tessik::detail_block_level_merge_test;
    const Json base = t::note({"a=1", "b=2", "c=3"}, 100);
    const Json local = t::note({"a=1", "b=2", "c=3"}, 100);
    const Json withX = t::note({"a=1", "x=X", "b=2", "c=3"}, 200);
    // The newer side's order; a block only the older side added follows its nearest earlier neighbour.
    auto order = [&](const Json& l, const Json& r) { return t::rootOf(*block_merge::blockLevelMerge(base, l, r, 1).merged); };
    EXPECT_EQ(order(local, withX), (std::vector<std::string>{"a", "x", "b", "c"}));
    Json olderX = withX;
    olderX["meta"]["updated_at"] = 50;
    Json newerLocal = local;
    newerLocal["meta"]["updated_at"] = 300;
    EXPECT_EQ(order(newerLocal, olderX), (std::vector<std::string>{"a", "x", "b", "c"}));
    // Added at the very top of the older side: it stays at the top.
    Json top = t::note({"t=T", "a=1", "b=2", "c=3"}, 50);
    EXPECT_EQ(order(newerLocal, top), (std::vector<std::string>{"t", "a", "b", "c"}));
    Json twoTop = t::note({"t=T", "u=U", "a=1", "b=2", "c=3"}, 50);
    EXPECT_EQ(order(newerLocal, twoTop), (std::vector<std::string>{"t", "u", "a", "b", "c"}));
}

TEST(BlockLevelMerge, DecorationsKeepTheirBlocksAndMergeWithOrWithoutABase) {
    namespace t = tessik::detail_block_level_merge_test;
    const char* anchored = R"({"meta":{"decorations":[{"id":"s1","kind":"sticker","anchor":{"rel":"block","block_id":"b"}}]}})";
    const Json base = t::note({"a=1", "b=2", "c=3"}, 100, anchored);
    // Deleted here, unchanged there, but a kept sticker sits on it: it comes back after its base neighbour.
    const Json local = t::note({"a=1", "c=3"}, 200, anchored);
    const Json remote = t::note({"a=1", "b=2", "c=3"}, 150, anchored);
    Json l2 = local;
    l2["doc"]["root"] = Json::array({"c", "a"});
    BlockMergeResult r = block_merge::blockLevelMerge(base, l2, remote, 1);
    EXPECT_EQ(t::rootOf(*r.merged), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_TRUE((*r.merged)["doc"]["blocks"].contains("b"));
    // Deleted on both sides: it comes back from the base copy.
    const Json bothGone = t::note({"a=1", "c=3"}, 150, anchored);
    r = block_merge::blockLevelMerge(base, local, bothGone, 1);
    EXPECT_EQ(t::rootOf(*r.merged), (std::vector<std::string>{"a", "b", "c"}));
    // A free sticker keeps no block alive, and one anchored nowhere invents none.
    const char* free = R"({"meta":{"decorations":[{"id":"s1","anchor":{"rel":"free","block_id":"b"}},{"id":"s2","anchor":{"rel":"block","block_id":"zz"}}]}})";
    r = block_merge::blockLevelMerge(t::note({"a=1", "b=2", "c=3"}, 100, free), t::note({"a=1", "c=3"}, 200, free),
                                     t::note({"a=1", "c=3"}, 150, free), 1);
    EXPECT_EQ(t::rootOf(*r.merged), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(t::decorationIds(*r.merged), (std::vector<std::string>{"s1", "s2"}));

    // Without a base both sides' stickers stay; one on both that differs is the newer side's.
    const Json here = t::note({"a=1"}, 100, R"({"meta":{"decorations":[{"id":"h"},{"id":"both","kind":"old"}]}})");
    const Json there = t::note({"a=1"}, 200, R"({"meta":{"decorations":[{"id":"both","kind":"new"},{"id":"t"}]}})");
    r = block_merge::blockLevelMerge(std::nullopt, here, there, 1);
    EXPECT_EQ(t::decorationIds(*r.merged), (std::vector<std::string>{"both", "t", "h"}));
    EXPECT_EQ((*r.merged)["meta"]["decorations"][0]["kind"], "new");
    // With a base, a sticker removed on one side and untouched on the other goes.
    const Json b = t::note({"a=1"}, 50, R"({"meta":{"decorations":[{"id":"gone"},{"id":"kept"}]}})");
    const Json l = t::note({"a=1"}, 100, R"({"meta":{"decorations":[{"id":"kept"}]}})");
    const Json rr = t::note({"a=1"}, 90, R"({"meta":{"decorations":[{"id":"gone"},{"id":"kept"}]}})");
    r = block_merge::blockLevelMerge(b, l, rr, 1);
    EXPECT_EQ(t::decorationIds(*r.merged), (std::vector<std::string>{"kept"}));
}

TEST(BlockLevelMerge, TheRestComesFromTheNewerSide) {
    namespace t = tessik::detail_block_level_merge_test;
    const Json base = t::note({"a=1"}, 100);
    const Json local = t::note({"a=1"}, 200, R"({"tags":["a","b"],"security":{"x":1},"meta":{"title":"L"}})");
    const Json remote = t::note({"a=1"}, 150, R"({"tags":["b","c"],"security":{"x":2},"meta":{"title":"R"}})");
    const BlockMergeResult r = block_merge::blockLevelMerge(base, local, remote, t::kMergeTime);
    const Json& m = *r.merged;
    EXPECT_EQ(m["tags"], parseJson(R"(["a","b","c"])"));
    EXPECT_EQ(m["security"]["x"], 1);
    EXPECT_EQ(m["meta"]["title"], "L");
    EXPECT_EQ(m["meta"]["updated_at"], 200);
    EXPECT_EQ(m["updated_at"], t::kMergeTime);
    EXPECT_EQ(m["doc"]["payload_kind"], "blocks_v2_primary");
    EXPECT_FALSE(r.remoteIsNewer);
    // An empty other list leaves the newer side's tags.
    const Json noTags = t::note({"a=1"}, 150, R"({"tags":[]})");
    EXPECT_EQ((*block_merge::blockLevelMerge(base, local, noTags, 1).merged)["tags"], parseJson(R"(["a","b"])"));
}

TEST(BlockLevelMerge, TagAssignmentsMergeByTagId) {
    namespace t = tessik::detail_block_level_merge_test;
    auto tags = [](const char* assignments) {
        return std::string(R"({"tags":{"assignments":)") + assignments + R"(,"policy":{"max_tags":3},"styles":{}}})";
    };
    const Json base = t::note({"a=1"}, 100, tags(R"([{"tag_id":"x"},{"tag_id":"gone"}])").c_str());
    const Json local = t::note({"a=1"}, 200, tags(R"([{"tag_id":"x","confirmed":false},{"tag_id":"mine"}])").c_str());
    const Json remote = t::note({"a=1"}, 150, tags(R"([{"tag_id":"x"},{"tag_id":"gone"},{"tag_id":"theirs"}])").c_str());
    const Json m = *block_merge::blockLevelMerge(base, local, remote, 1).merged;
    // "gone" removed here and untouched there goes; "x" changed here only is ours; both additions stay.
    EXPECT_EQ(m["tags"]["assignments"],
              parseJson(R"([{"tag_id":"x","confirmed":false},{"tag_id":"mine"},{"tag_id":"theirs"}])"));
    EXPECT_EQ(m["tags"]["policy"]["max_tags"], 3);
}

TEST(BlockLevelMerge, ComparisonsAndRefusals) {
    namespace t = tessik::detail_block_level_merge_test;
    // Member order of a block does not count; of a nested object it does. Decorations ignore both.
    EXPECT_EQ(block_merge::canonicalBlockJson(parseJson(R"({"id":"a","type":"p","content":{"x":1,"y":2}})")),
              block_merge::canonicalBlockJson(parseJson(R"({"content":{"x":1,"y":2},"type":"p","id":"other"})")));
    EXPECT_NE(block_merge::canonicalBlockJson(parseJson(R"({"content":{"x":1,"y":2}})")),
              block_merge::canonicalBlockJson(parseJson(R"({"content":{"y":2,"x":1}})")));
    EXPECT_EQ(json::dump(block_merge::deepCanonical(parseJson(R"({"b":{"y":2,"x":[{"d":1,"c":2}]},"a":1})"))),
              QByteArray(R"({"a":1,"b":{"x":[{"c":2,"d":1}],"y":2}})"));

    const Json ok = t::note({"a=1"}, 1);
    Json noDoc = ok;
    noDoc.erase("doc");
    const BlockMergeResult none = block_merge::blockLevelMerge(std::nullopt, noDoc, ok, 1);
    EXPECT_FALSE(none.merged.has_value());
    EXPECT_EQ(none.autoMergedCount + none.identicalCount + none.resolvedConflictCount, 0);
    Json listDoc = ok;
    listDoc["doc"] = Json::array();
    EXPECT_THROW(block_merge::blockLevelMerge(std::nullopt, listDoc, ok, 1), TypeError);
    Json textTime = ok;
    textTime["updated_at"] = "now";
    EXPECT_THROW(block_merge::blockLevelMerge(std::nullopt, ok, textTime, 1), TypeError);
    Json listMeta = ok;
    listMeta["meta"] = Json::array();
    EXPECT_THROW(block_merge::blockLevelMerge(std::nullopt, listMeta, ok, 1), TypeError);
    // Entries that are not objects are dropped.
    Json junk = ok;
    junk["doc"]["blocks"]["bad"] = 5;
    EXPECT_FALSE((*block_merge::blockLevelMerge(std::nullopt, junk, junk, 1).merged)["doc"]["blocks"].contains("bad"));
}

// The handwriting's blob is named only by the meta: whichever side drew must
// keep naming it, or its strokes end in a blob no note names.
TEST(BlockLevelMerge, PageInkDrawnOnEitherSideStaysNamed) {
    namespace t = tessik::detail_block_level_merge_test;
    auto ink = [](const char* blob, const char* anchors) {
        return std::string(R"({"meta":{"page_ink_blob_id":")") + blob + R"(","page_ink_anchors":)" + anchors + "}}";
    };
    const std::string s1 = ink("ink-a", R"([{"id":"s1","block":"a","dy":1}])");
    const std::string s2 = ink("ink-a", R"([{"id":"s1","block":"a","dy":1},{"id":"s2","block":"a","dy":2}])");
    const std::string s3 = ink("ink-a", R"([{"id":"s1","block":"a","dy":1},{"id":"s3","block":"a","dy":3}])");
    const std::string other = ink("ink-b", R"([{"id":"t1","block":"a","dy":4}])");
    const struct {
        const char* name;
        const char *base, *older, *newer;  // the page ink of each side; "" none
        const char* blob;                  // the merged note's blob
        std::vector<std::string> anchors;
        int conflicts;
    } cases[] = {
        {"drawn on the older side only, no base", "", s1.c_str(), "", "ink-a", {"s1"}, 0},
        {"drawn on the older side only, against a base without ink", "", s1.c_str(), "", "ink-a", {"s1"}, 0},
        {"more strokes on the older side", s1.c_str(), s2.c_str(), s1.c_str(), "ink-a", {"s1", "s2"}, 0},
        {"both drew on the one blob", s1.c_str(), s2.c_str(), s3.c_str(), "ink-a", {"s1", "s3", "s2"}, 0},
        {"the newer side's change wins over an unchanged older", s1.c_str(), s1.c_str(), s3.c_str(), "ink-a",
         {"s1", "s3"}, 0},
        {"two different blobs: the newer side's, counted", "", s1.c_str(), other.c_str(), "ink-b", {"t1"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool withBase = std::string(c.name).find("no base") == std::string::npos;
        const Json base = t::note({"a=1"}, 100, *c.base ? c.base : nullptr);
        const Json older = t::note({"a=1"}, 150, *c.older ? c.older : nullptr);
        const Json newer = t::note({"a=2"}, 200, *c.newer ? c.newer : nullptr);
        for (const bool remoteIsNewer : {true, false}) {
            const BlockMergeResult r =
                remoteIsNewer ? block_merge::blockLevelMerge(withBase ? std::optional<Json>(base) : std::nullopt, older,
                                                             newer, t::kMergeTime)
                              : block_merge::blockLevelMerge(withBase ? std::optional<Json>(base) : std::nullopt, newer,
                                                             older, t::kMergeTime);
            ASSERT_TRUE(r.merged);
            const Json& meta = (*r.merged)["meta"];
            EXPECT_EQ(meta.value("page_ink_blob_id", ""), c.blob);
            std::vector<std::string> anchors;
            for (const Json& a : meta.value("page_ink_anchors", Json::array())) anchors.push_back(a["id"]);
            EXPECT_EQ(anchors, c.anchors);
            // Without a base the paragraph both sides hold differently counts too.
            EXPECT_EQ(r.resolvedConflictCount, c.conflicts + (withBase ? 0 : 1));
            EXPECT_EQ(r.pageInkConflict, c.conflicts > 0);
            EXPECT_EQ(t::textOf(*r.merged, "a"), "2");
        }
    }
}
