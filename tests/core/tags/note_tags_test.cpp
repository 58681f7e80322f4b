#include "core/tags/note_tags.h"

#include "utils/errors.h"

#include <gtest/gtest.h>

TEST(NoteTags, AnAssignmentWithOnlyAnIdReadsWithDefaultsAndWritesThemOut) {
    const TagAssignment a = TagAssignment::fromJson(Json::parse(R"({"tag_id":"x","kind":"weird"})"));
    EXPECT_EQ(a.kind, TagKind::static_);
    EXPECT_EQ(a.source, TagSource::user);
    EXPECT_EQ(a.visibility, TagVisibility::public_);
    EXPECT_TRUE(a.confirmed);
    EXPECT_EQ(a.createdAt, 0);
    EXPECT_EQ(a.toJson().dump(),
              R"({"tag_id":"x","kind":"static","source":"user","visibility":"public","confirmed":true,"created_at":0})");

    TagAssignment full = a;
    full.confidence = 0.5;
    full.evidence = QStringLiteral("why");
    full.kind = TagKind::dynamic;
    full.visibility = TagVisibility::private_;
    full.source = TagSource::import;
    EXPECT_EQ(full.toJson().dump(),
              R"({"tag_id":"x","kind":"dynamic","source":"import","visibility":"private","confidence":0.5,)"
              R"("confirmed":true,"created_at":0,"evidence":"why"})");
    EXPECT_TRUE(TagAssignment::fromJson(full.toJson()).sameAs(full));
}

TEST(NoteTags, ContainerJsonRoundTripsAndPolicyDefaultsFollowDynamicTags) {
    NoteTags t = NoteTags::fromJson(Json::parse(R"({"assignments":[{"tag_id":"a"},7,{"tag_id":"b"}]})"));
    EXPECT_EQ(t.assignments.size(), 2) << "non-objects are skipped";
    EXPECT_EQ(t.policy, TagPolicy{});
    EXPECT_EQ(t.toJson().dump().find("styles"), std::string::npos) << "empty styles are not written";

    EXPECT_FALSE(TagPolicy::fromJson(Json::parse(R"({"dynamic_enabled":false})")).autoSuggest);
    EXPECT_EQ(TagPolicy{}.toJson().dump(),
              R"({"auto_suggest":true,"max_tags":20,"inherit_parent_tags":false,"dynamic_enabled":true,)"
              R"("allow_multi_parent":false})");

    t.styles = Json::parse(R"({"a":{"color":"#112233"}})");
    EXPECT_TRUE(NoteTags::fromJson(t.toJson()).sameAs(t));
    EXPECT_THROW(NoteTags::fromJson(Json::parse(R"({"assignments":{}})")), TypeError);
    EXPECT_THROW(NoteTags::fromJson(Json::parse(R"({"assignments":[{"tag_id":"a","confirmed":"yes"}]})")), TypeError);
}
