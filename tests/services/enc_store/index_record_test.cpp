#include "services/enc_store/index_record.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

Json parse(const char* text) { return json::parse(QByteArray(text)).value(); }

}  // namespace

TEST(IndexRecord, WritesEveryKeyInTheFixedOrder) {
    IndexRecord r = IndexRecord::make(QStringLiteral("id-1"), QStringLiteral("task"), QStringLiteral("Title"),
                                      {QStringLiteral("t1")}, true, false, false, 10, 20,
                                      parse(R"({"mk":{"ct":"c","nonce":"n","mac":"m"},"np":{"ct":"c2","nonce":"n2","mac":"m2","salt":"s","iter":200000},"x-other":{"k":1}})"));
    r.aliases = {QStringLiteral("alias")};
    r.npHint = QStringLiteral("hint");
    r.trashed = true;
    r.dueDateMs = 1;
    r.reminderMinutesBefore = 2;
    r.remindAtMs = 3;
    r.remindFiredMs = 4;
    r.recurringPattern = QStringLiteral("weekly");
    r.recurringEndMs = 5;
    r.recurringDays = QStringLiteral("1,3");
    r.taskStatus = QStringLiteral("open");
    r.taskPriority = QStringLiteral("high");
    r.titleUpdatedMs = 6;
    r.isDeck = true;
    EXPECT_EQ(json::dump(r.toJson()),
              QByteArray(R"({"id":"id-1","kind":"task","title":"Title","aliases":["alias"],"tags":["t1"],"pinned":true,)"
                         R"("hidden":false,"has_np":true,"np_hint":"hint","created":10,"updated":20,"wraps":{"mk":)"
                         R"({"ct":"c","nonce":"n","mac":"m"},"np":{"ct":"c2","nonce":"n2","mac":"m2","salt":"s",)"
                         R"("iter":200000},"x-other":{"k":1}},"trashed":true,"due_date":1,"reminder_minutes":2,)"
                         R"("remind_at":3,"remind_fired":4,"recurring_pattern":"weekly","recurring_end":5,)"
                         R"("recurring_days":"1,3","task_status":"open","task_priority":"high","title_updated":6,)"
                         R"("is_deck":true})"));
    r.hasNp = true;  // what the "np" wrap means
    EXPECT_EQ(IndexRecord::fromJson(r.toJson()), r);
}

TEST(IndexRecord, OptionalKeysAreLeftOutAndDefaultsFillMissingOnes) {
    const IndexRecord r = IndexRecord::fromJson(parse(R"({"id":"a","title":"T","created":1.9,"updated":2})"));
    EXPECT_EQ(r.kind, QStringLiteral("note"));
    EXPECT_TRUE(r.aliases.isEmpty());
    EXPECT_TRUE(r.tags.isEmpty());
    EXPECT_EQ(r.created, 1);
    EXPECT_FALSE(r.pinned || r.hidden || r.trashed || r.isDeck || r.hasNp);
    EXPECT_EQ(json::dump(r.toJson()),
              QByteArray(R"({"id":"a","kind":"note","title":"T","tags":[],"pinned":false,"hidden":false,)"
                         R"("has_np":false,"created":1,"updated":2,"wraps":{},"trashed":false})"));

    IndexRecord empty = r;
    empty.npHint = QString();
    EXPECT_FALSE(empty.toJson().contains("np_hint"));

    const IndexRecord loose =
        IndexRecord::fromJson(parse(R"({"id":"a","title":"T","created":1,"updated":2,"tags":["x",3,true],)"
                                    R"("pinned":"yes","has_np":true,"kind":null,"due_date":null})"));
    EXPECT_EQ(loose.tags, (QStringList{QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("true")}));
    EXPECT_FALSE(loose.pinned) << "only the JSON value true counts";
    EXPECT_TRUE(loose.hasNp);
    EXPECT_EQ(loose.kind, QStringLiteral("note"));
    EXPECT_EQ(loose.dueDateMs, std::nullopt);
}

TEST(IndexRecord, MalformedRecordsFailTheParse) {
    const char* cases[] = {
        R"({"title":"T","created":1,"updated":2})",
        R"({"id":5,"title":"T","created":1,"updated":2})",
        R"({"id":"a","created":1,"updated":2})",
        R"({"id":"a","title":["T"],"created":1,"updated":2})",
        R"({"id":"a","title":"T","updated":2})",
        R"({"id":"a","title":"T","created":"1","updated":2})",
        R"({"id":"a","title":"T","created":1,"updated":null})",
        R"({"id":"a","title":"T","created":1e300,"updated":2})",
        R"({"id":"a","kind":3,"title":"T","created":1,"updated":2})",
        R"({"id":"a","title":"T","created":1,"updated":2,"aliases":"x"})",
        R"({"id":"a","title":"T","created":1,"updated":2,"tags":{}})",
        R"({"id":"a","title":"T","created":1,"updated":2,"due_date":"soon"})",
        R"({"id":"a","title":"T","created":1,"updated":2,"np_hint":4})",
        R"({"id":"a","title":"T","created":1,"updated":2,"task_status":false})",
        R"({"id":"a","title":"T","created":1,"updated":2,"wraps":[]})",
        R"({"id":"a","title":"T","created":1,"updated":2,"wraps":{"mk":"x"}})",
        R"([])",
    };
    for (const char* text : cases) EXPECT_THROW(IndexRecord::fromJson(parse(text)), TypeError) << text;
}
