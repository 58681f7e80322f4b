#include "models/note_tags.h"
#include "models/tag_clock.h"
#include "utils/errors.h"

#include "support/json_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(NoteTagsJson, MinimalAssignmentReadsDefaultsAndWritesThemBack) {
    const NoteTags t = NoteTags::fromJson(parseJson(R"({"assignments":[{"tag_id":"x"},5,"y"]})"));
    ASSERT_EQ(t.assignments.size(), 1);
    const TagAssignment& a = t.assignments.first();
    EXPECT_EQ(a.kind, TagKind::static_);
    EXPECT_EQ(a.source, TagSource::user);
    EXPECT_EQ(a.visibility, TagVisibility::public_);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.createdAt, 0);
    EXPECT_FALSE(a.confidence);
    EXPECT_EQ(json::dump(t.toJson()),
              QByteArray(R"({"assignments":[{"tag_id":"x","kind":"static","source":"user","visibility":"public",)"
                         R"("confirmed":true,"created_at":0}],"policy":{"auto_suggest":true,"max_tags":20,)"
                         R"("inherit_parent_tags":false,"dynamic_enabled":true,"allow_multi_parent":false}})"));
}

TEST(NoteTagsJson, FullRoundTripAndStyles) {
    const char* full = R"({"assignments":[{"tag_id":"a","kind":"dynamic","source":"ai","visibility":"private",
        "confidence":0.75,"confirmed":false,"created_at":12,"evidence":"why"}],
        "policy":{"auto_suggest":false,"max_tags":5,"inherit_parent_tags":true,"dynamic_enabled":false,
        "allow_multi_parent":true},"styles":{"a":{"color":"#fff"}}})";
    EXPECT_EQ(NoteTags::fromJson(parseJson(full)).toJson(), parseJson(full));
    EXPECT_EQ(NoteTags::fromJson(parseJson(R"({"assignments":[],"styles":{}})")).toJson().contains("styles"), false);
}

TEST(NoteTagsJson, PolicyFallbacksAndUnknownNames) {
    EXPECT_FALSE(TagPolicy::fromJson(parseJson(R"({"dynamic_enabled":false})")).autoSuggest);
    EXPECT_TRUE(TagPolicy::fromJson(parseJson(R"({"auto_suggest":true,"dynamic_enabled":false})")).autoSuggest);
    const TagPolicy d = NoteTags::fromJson(Json::object()).policy;
    EXPECT_TRUE(d.autoSuggest);
    EXPECT_EQ(d.maxTags, 20);
    EXPECT_FALSE(d.inheritParentTags);
    EXPECT_TRUE(d.dynamicEnabled);
    EXPECT_FALSE(d.allowMultiParent);
    const TagAssignment odd = TagAssignment::fromJson(parseJson(R"({"kind":"x","source":"y","visibility":"z"})"));
    EXPECT_EQ(odd.kind, TagKind::static_);
    EXPECT_EQ(odd.source, TagSource::user);
    EXPECT_EQ(odd.visibility, TagVisibility::public_);
    for (const char* bad : {R"({"assignments":{}})", R"({"policy":[]})", R"({"assignments":[{"confirmed":"yes"}]})",
                            R"({"assignments":[{"created_at":1.5}]})", R"({"styles":3})"}) {
        EXPECT_THROW(NoteTags::fromJson(parseJson(bad)), TypeError) << bad;
    }
}

TEST(NoteTagsContainer, AddUserTagMovesToTheEndAsStaticUser) {
    tag_clock::ManualClock clock(500);
    TagAssignment ai;
    ai.tagId = "x";
    ai.kind = TagKind::dynamic;
    ai.source = TagSource::ai;
    TagAssignment priv = TagAssignment::userStatic("p");
    priv.visibility = TagVisibility::private_;
    NoteTags t({ai, TagAssignment::userStatic("y"), priv});
    EXPECT_EQ(t.staticTagIds(), (QStringList{"y", "p"}));
    EXPECT_EQ(t.publicStaticTags().size(), 1);
    t.addUserTag("x");
    ASSERT_EQ(t.assignments.size(), 3);
    EXPECT_EQ(t.assignments.last().tagId, "x");
    EXPECT_EQ(t.assignments.last().kind, TagKind::static_);
    EXPECT_EQ(t.assignments.last().source, TagSource::user);
    EXPECT_EQ(t.assignments.last().createdAt, 500);
    t.removeTag("y");
    EXPECT_FALSE(t.hasTag("y"));
    EXPECT_EQ(describe(TagKind::static_), "TagKind.static");
}

TEST(NoteTagsContainer, EqualityIgnoresSourceAndConfidence) {
    TagAssignment a = TagAssignment::userStatic("t");
    TagAssignment b = a;
    b.source = TagSource::rule;
    b.confidence = 0.3;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.confirmed = false;
    EXPECT_NE(a, b);
}

TEST(NoteTagsIndexView, StaticWhenKindStaticOrConfirmed) {
    EXPECT_TRUE(TagAssignmentData::fromJson(parseJson(R"({"tag_id":"a"})")).isStatic());
    EXPECT_TRUE(TagAssignmentData::fromJson(parseJson(R"({"kind":"dynamic","confirmed":true})")).isStatic());
    EXPECT_FALSE(TagAssignmentData::fromJson(parseJson(R"({"kind":"dynamic","confirmed":false})")).isStatic());
    EXPECT_TRUE(TagAssignmentData::fromPlainId("x").isStatic());
}
