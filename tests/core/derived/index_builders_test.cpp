#include "core/derived/index_builders.h"
#include "utils/errors.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

NoteTagData tagsOf(const char* json) { return NoteTagData{"n", 3, parseJson(json)}; }

struct TagView {
    QString id;
    bool isStatic;
    std::optional<double> confidence;
    bool operator==(const TagView&) const = default;
};

QList<TagView> viewOf(const QList<TagIndexEntry>& entries) {
    QList<TagView> out;
    for (const TagIndexEntry& e : entries) out.append({e.tagId, e.isStatic, e.confidence});
    return out;
}

TEST(TagIndexBuilder, AssignmentsWinOverPlainIds) {
    EXPECT_EQ(
        viewOf(TagIndexBuilder().buildForNote(tagsOf(
            R"({"assignments":[{"tag_id":"a","confidence":0.8},"junk",{"tag_id":""},{"tag_id":"b"}],"tag_ids":["z"]})"))),
        (QList<TagView>{{"a", true, 0.8}, {"b", true, {}}}));
    EXPECT_EQ(viewOf(TagIndexBuilder().buildForNote(tagsOf(R"({"assignments":[],"tag_ids":["",7,"t"]})"))),
              (QList<TagView>{{"t", true, {}}}));
}

TEST(TagIndexBuilder, StaticMeansStaticKindOrConfirmed) {
    EXPECT_EQ(
        viewOf(TagIndexBuilder().buildForNote(tagsOf(R"({"assignments":[
                  {"tag_id":"dyn","kind":"dynamic","confirmed":false},
                  {"tag_id":"dyn_default","kind":"dynamic"},
                  {"tag_id":"twice"},{"tag_id":"twice"}]})"))),
        (QList<TagView>{{"dyn", false, {}}, {"dyn_default", true, {}}, {"twice", true, {}}, {"twice", true, {}}}));
}

TEST(TagIndexBuilder, WrongTypesThrow) {
    for (const char* bad :
         {R"({"assignments":{}})", R"({"assignments":[{"tag_id":"a","confidence":"high"}]})", R"({"tag_ids":"a"})"}) {
        EXPECT_THROW(TagIndexBuilder().buildForNote(tagsOf(bad)), TypeError) << bad;
    }
}

NoteResourceData resourcesOf(const char* resources, const char* blocks) {
    const Json b = parseJson(blocks);
    return NoteResourceData{"n", 3, parseJson(resources), QList<Json>(b.begin(), b.end())};
}

TEST(ResourceIndexBuilder, EachResourceOnceWithItsFirstBlock) {
    const QList<ResourceIndexEntry> entries =
        ResourceIndexBuilder().buildForNote(resourcesOf(R"({"images":{"img1":{},"unused":{}},"files":{"doc1":{}}})",
                                                        R"([{"id":"b1","type":"image","attrs":{"resource_id":"img1"}},
            {"id":"b2","type":"image","attrs":{"resource_id":"img1"}},
            {"type":"file","attrs":{"resource_id":"doc1"}},
            {"id":"b4","type":"paragraph","attrs":{"resource_id":"ignored"}},
            {"id":"b5","type":"image","attrs":{"resource_id":7}}])"));
    QStringList got;
    for (const ResourceIndexEntry& e : entries) {
        got << e.resourceId + "/" + e.resourceType + "/" + e.blockId.value_or("-");
    }
    EXPECT_EQ(got, (QStringList{"img1/image/b1", "doc1/file/-", "unused/image/-"}));
}

TEST(ResourceIndexBuilder, DeclaredMapsMustBeObjects) {
    EXPECT_THROW(ResourceIndexBuilder().buildForNote(resourcesOf(R"({"images":["img1"]})", "[]")), TypeError);
}

NoteRefData refsOf(const QString& noteId, const char* declared) {
    return NoteRefData{noteId, 9, Json{{"declared", parseJson(declared)}}};
}

TEST(BacklinksBuilder, ReferencesWithoutTargetAreDropped) {
    const QList<BacklinkIndexEntry> entries = BacklinksBuilder().buildForNote(refsOf("a", R"({
        "ref_a_0":{"target":{"note_id":"b","block_id":"blk"},"mode":"reference","context":"see b"},
        "ref_a_1":{"mode":"reference"},
        "ref_a_2":{"target":{"note_id":"Missing Title"}},
        "ref_a_3":null})"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].targetNoteId, "b");
    EXPECT_EQ(entries[0].targetBlockId, QString("blk"));
    EXPECT_EQ(entries[0].context, QString("see b"));
    // A link to no note is kept under its own text, without context.
    EXPECT_EQ(entries[1].targetNoteId, "Missing Title");
    EXPECT_EQ(entries[1].refId, "ref_a_2");
    EXPECT_FALSE(entries[1].context);
}

TEST(BacklinksBuilder, WrongTypesThrow) {
    for (const char* bad :
         {R"({"r":"b"})", R"({"r":{"target":"b"}})", R"({"r":{"target":{"note_id":1}}})",
          R"({"r":{"target":{"note_id":"b"},"mode":1}})", R"({"r":{"target":{"note_id":"b"},"context":[]}})"}) {
        EXPECT_THROW(BacklinksBuilder().buildForNote(refsOf("a", bad)), TypeError) << bad;
    }
}

TEST(BacklinksBuilder, UpdateReplacesOnlyTheNotesEntries) {
    const BacklinksBuilder builder;
    auto map = builder.buildFull({refsOf("a", R"({"ra":{"target":{"note_id":"x"}},"rb":{"target":{"note_id":"y"}}})"),
                                  refsOf("b", R"({"rc":{"target":{"note_id":"x"}}})")});
    QStringList keys;
    map.forEach([&](const QString& k, const QList<BacklinkIndexEntry>&) { keys << k; });
    EXPECT_EQ(keys, (QStringList{"x", "y"}));

    // "a" drops its link to "y" (whose only source it was) and links "x" again.
    builder.updateNoteInIndex(map, refsOf("a", R"({"rd":{"target":{"note_id":"x"}}})"));
    keys.clear();
    map.forEach([&](const QString& k, const QList<BacklinkIndexEntry>&) { keys << k; });
    EXPECT_EQ(keys, (QStringList{"x"}));
    QStringList refs;
    for (const BacklinkIndexEntry& e : map.value("x")) refs << e.noteId + ":" + e.refId;
    EXPECT_EQ(refs, (QStringList{"b:rc", "a:rd"}));

    // A key the removal emptied comes back at the end of the map.
    builder.updateNoteInIndex(map, refsOf("b", R"({"re":{"target":{"note_id":"z"}}})"));
    builder.updateNoteInIndex(map, refsOf("a", R"({"rf":{"target":{"note_id":"x"}}})"));
    keys.clear();
    map.forEach([&](const QString& k, const QList<BacklinkIndexEntry>&) { keys << k; });
    EXPECT_EQ(keys, (QStringList{"z", "x"}));
}

TEST(BacklinksBuilder, FailedUpdateLeavesTheMapAlone) {
    const BacklinksBuilder builder;
    auto map = builder.buildFull({refsOf("a", R"({"ra":{"target":{"note_id":"x"}}})")});
    EXPECT_THROW(builder.updateNoteInIndex(map, refsOf("a", R"({"rb":{"target":{"note_id":false}}})")), TypeError);
    ASSERT_EQ(map.value("x").size(), 1);
    EXPECT_EQ(map.value("x").at(0).refId, "ra");
}

}  // namespace
