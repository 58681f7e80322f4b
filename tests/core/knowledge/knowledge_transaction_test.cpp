#include "core/knowledge/knowledge_transaction.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(KnowledgeApplyTransaction, TheUndoWindowRunsFiveMinutesFromTheLastMarkApplied) {
    auto timers = std::make_shared<ManualTimerSource>();
    KnowledgeApplyTransaction t(timers);
    EXPECT_FALSE(t.canUndo()) << "never applied";
    t.markApplied();
    timers->advance(4min + 59s);
    EXPECT_TRUE(t.canUndo());
    // Applied again: a new window, which the first one's end does not close.
    t.markApplied();
    timers->advance(2s);
    EXPECT_TRUE(t.canUndo());
    timers->advance(4min + 58s);
    EXPECT_FALSE(t.canUndo());
    EXPECT_TRUE(t.applied());

    KnowledgeApplyTransaction cancelled(timers);
    cancelled.markApplied();
    cancelled.cancelTimer();
    EXPECT_FALSE(cancelled.canUndo());
    timers->advance(10min);
    EXPECT_FALSE(cancelled.canUndo());
}

TEST(KnowledgeApplyTransaction, RecordsWriteTheirMembersInOrderAndOnlyTheIdTheyHave) {
    KnowledgeApplyTransaction t(std::make_shared<ManualTimerSource>());
    t.addChange(ChangeRecord::forNote("n1", ChangeField::noteTags, parseJson(R"({"tag_ids":["a"]})"),
                                      parseJson(R"({"tag_ids":["a","b"]})")));
    t.addChange(ChangeRecord::forTag("b", ChangeField::tagCreate, Json::object(), parseJson(R"({"name":"B"})")));
    ASSERT_EQ(t.changes().size(), 2);
    const ChangeRecord& note = t.changes()[0];
    const ChangeRecord& tag = t.changes()[1];
    EXPECT_NE(note.id, tag.id);
    EXPECT_EQ(note.id.size(), 36);
    EXPECT_EQ(jsonText(note.toJson()), R"({"id":")" + note.id.toStdString() +
                                           R"(","noteId":"n1","field":"noteTags","oldValue":{"tag_ids":["a"]},)"
                                           R"("newValue":{"tag_ids":["a","b"]}})");
    EXPECT_EQ(jsonText(tag.toJson()), R"({"id":")" + tag.id.toStdString() +
                                          R"(","tagId":"b","field":"tagCreate","oldValue":{},"newValue":{"name":"B"}})");
}
