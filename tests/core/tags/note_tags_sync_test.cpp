#include "core/tags/note_tags_sync.h"
#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "models/tag_clock.h"
#include "support/coro.h"

#include "memory_tag_files.h"
#include "tag_test_util.h"

#include <gtest/gtest.h>

namespace {

class NoteTagsSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.setDomainService(&domains);
        runSync(store.loadWithFiles(files.functions()));
    }
    TagDomainService domains;
    TagServiceV2 store;
    MemoryTagFiles files;
};

TagAssignment dynamicAi(const QString& id) {
    TagAssignment a;
    a.tagId = id;
    a.kind = TagKind::dynamic;
    a.source = TagSource::ai;
    return a;
}

}  // namespace

TEST_F(NoteTagsSyncTest, LegacyListShowsNamesOfPublicStaticTags) {
    runSync(store.createTag("Machine learning", "ml"));
    TagAssignment hidden = TagAssignment::userStatic("secret");
    hidden.visibility = TagVisibility::private_;
    const NoteTags tags(
        {TagAssignment::userStatic("ml"), hidden, dynamicAi("x"), TagAssignment::userStatic("unknown")});
    EXPECT_EQ(note_tags_sync::legacyTagList(tags, &store), (QStringList{"Machine learning", "unknown"}));
    EXPECT_EQ(note_tags_sync::legacyTagList(tags, nullptr), (QStringList{"ml", "unknown"}));
}

TEST_F(NoteTagsSyncTest, SettingTheListAddsAndRemovesStaticTagsOnly) {
    runSync(store.createTag("Work", "work"));
    NoteTags tags({TagAssignment::userStatic("work"), TagAssignment::userStatic("old"), dynamicAi("dyn")});
    note_tags_sync::applyLegacyTagList(tags, {"Work", "fresh"}, &store);
    QStringList ids;
    for (const auto& a : tags.assignments) ids << a.tagId;
    EXPECT_EQ(ids, (QStringList{"work", "dyn", "fresh"}));
    EXPECT_TRUE(store.getTag("fresh")) << "an unknown name becomes a tag";

    note_tags_sync::applyLegacyTagList(tags, {"fresh", "Work"}, &store);
    QStringList reordered;
    for (const auto& a : tags.assignments) reordered << a.tagId;
    EXPECT_EQ(reordered, ids) << "reordering the names changes nothing";
}

TEST_F(NoteTagsSyncTest, FirstFormatListsMigrateOnceEachCaseInsensitively) {
    runSync(store.createTag("Work", "work"));
    const NoteTags tags = migrateFromV1Tags({"work", "WORK", "Travel"}, 77, &store);
    ASSERT_EQ(tags.assignments.size(), 2);
    const TagAssignment& a = tags.assignments.first();
    EXPECT_EQ(a.tagId, "work");
    EXPECT_EQ(a.source, TagSource::import);
    EXPECT_EQ(a.confidence, 1.0);
    EXPECT_EQ(a.createdAt, 77);
    EXPECT_EQ(a.evidence, QString("Migrated from v1 tags"));
    EXPECT_EQ(tags.assignments.last().tagId, "Travel");
}
