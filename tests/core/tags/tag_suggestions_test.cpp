#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "models/tag_clock.h"
#include "support/coro.h"
#include "utils/errors.h"

#include "memory_tag_files.h"
#include "tag_test_util.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

namespace {

constexpr qint64 kMinute = 60'000;

class FixedProvider : public TagRecommendationProvider {
public:
    FixedProvider(QString id, QList<TagRecommendation> recs, bool fail = false)
        : id_(std::move(id)), recs_(std::move(recs)), fail_(fail) {}
    QString providerId() const override { return id_; }
    QCoro::Task<QList<TagRecommendation>> suggest(QString, QStringList, QString) override {
        if (fail_) throw StateError("offline");
        co_return recs_;
    }

private:
    QString id_;
    QList<TagRecommendation> recs_;
    bool fail_;
};

TagRecommendation rec(const QString& tag, double confidence, const QString& source) {
    TagRecommendation r;
    r.tagId = tag;
    r.confidence = confidence;
    r.source = source;
    r.reasons = {source + " reason"};
    r.metadata = Json::object();
    r.metadata["k"] = "v";
    r.metadata["n"] = 2;
    r.createdAt = QDateTime::fromMSecsSinceEpoch(1234);
    return r;
}

TagSuggestion proposal(const QString& tag, double confidence = 0.8) {
    TagSuggestion s;
    s.tagId = tag;
    s.confidence = confidence;
    s.proposedAt = tag_clock::nowMs();
    return s;
}

QStringList ids(const QList<TagRecommendation>& recs) {
    QStringList out;
    for (const auto& r : recs) out << r.tagId;
    return out;
}

class SuggestionTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.setDomainService(&domains);
        runSync(store.loadWithFiles(files.functions()));
    }

    tag_clock::ManualClock clock{100 * kDay};
    TagDomainService domains;
    TagServiceV2 store;
    MemoryTagFiles files;
};

}  // namespace

TEST_F(SuggestionTest, RejectionCooldownLastsSevenWholeDays) {
    struct Case {
        const char* what;
        qint64 rejectedAgo;
        bool stored;
    };
    const Case cases[] = {
        {"6 days 23 hours ago", 6 * kDay + 23 * 60 * kMinute, false},
        {"7 days and a minute ago", 7 * kDay + kMinute, true},
        {"in the future", -kDay, false},
    };
    for (const Case& c : cases) {
        const QString note = QString::fromLatin1(c.what);
        store.processSuggestion(note, proposal("t"));
        const qint64 now = clock.ms();
        clock.set(now - c.rejectedAgo);
        store.rejectSuggestion(note, "t");
        clock.set(now);
        store.processSuggestion(note, proposal("t", 0.9));
        EXPECT_EQ(store.allSuggestions(note).size(), c.stored ? 2 : 1) << c.what;
        EXPECT_EQ(store.rejectionTime(note, "t").has_value(), !c.stored)
            << c.what << ": expired rejections are dropped";
    }
}

// An acceptance of a suggestion still proposed is kept as accepted, with
// the time it was decided; it is never proposed again as pending.
TEST_F(SuggestionTest, AnAcceptedDecisionMarksTheProposedSuggestion) {
    store.processSuggestion("n", proposal("t", 0.6));
    TagSuggestion accepted = proposal("t", 0.9);
    accepted.state = TagSuggestionState::accepted;
    const qint64 decided = clock.ms();
    store.processSuggestion("n", accepted);
    const QList<TagSuggestion> all = store.allSuggestions("n");
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].state, TagSuggestionState::accepted);
    EXPECT_EQ(all[0].confidence, 0.9);
    EXPECT_EQ(all[0].decidedAt, std::optional<qint64>(decided));
    EXPECT_TRUE(store.getPendingSuggestions("n").isEmpty());
}

TEST_F(SuggestionTest, RepeatedProposalOnlyUpdatesConfidenceAndDecidedOnesAreSuperseded) {
    QSignalSpy changed(&store, &TagServiceV2::suggestionsChanged);
    store.processSuggestion("n", proposal("t", 0.6));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    store.processSuggestion("n", proposal("t", 0.9));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1) << "an update of a proposed suggestion posts nothing";
    ASSERT_EQ(store.allSuggestions("n").size(), 1);
    EXPECT_EQ(store.allSuggestions("n").first().confidence, 0.9);

    QSignalSpy updates(&store, &TagServiceV2::updates);
    store.rejectSuggestion("n", "t");
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates.first().at(0).value<TagUpdateEvent>(), TagUpdateEvent::suggestionDismissed("t"));
    EXPECT_TRUE(store.getPendingSuggestions("n").isEmpty());

    clock.advance(8 * kDay);
    store.processSuggestion("n", proposal("t", 0.7));
    const QList<TagSuggestion> all = store.allSuggestions("n");
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].state, TagSuggestionState::superseded);
    EXPECT_EQ(all[0].supersededBy, QString("t"));
    EXPECT_EQ(all[1].state, TagSuggestionState::proposed);
}

TEST_F(SuggestionTest, RejectingANeverSuggestedTagRecordsNothing) {
    store.rejectSuggestion("n", "t");
    EXPECT_FALSE(store.rejectionTime("n", "t"));
    store.processSuggestion("n", proposal("t"));
    EXPECT_EQ(store.getPendingSuggestions("n").size(), 1);
}

TEST_F(SuggestionTest, PendingSuggestionsHighestConfidenceFirst) {
    store.processSuggestion("n", proposal("low", 0.3));
    store.processSuggestion("n", proposal("high", 0.9));
    store.processSuggestion("n", proposal("gone", 0.95));
    store.rejectSuggestion("n", "gone");
    QStringList pending;
    for (const TagSuggestion& s : store.getPendingSuggestions("n")) pending << s.tagId;
    EXPECT_EQ(pending, (QStringList{"high", "low"}));
    EXPECT_TRUE(store.getPendingSuggestions("nobody").isEmpty());
}

TEST_F(SuggestionTest, SuggestionRecordsReadOldKeys) {
    const TagSuggestion s =
        TagSuggestion::fromJson(parseJson(R"({"tag_id":"x","tag_name":"X","reason":"why","confidence":1})"));
    EXPECT_EQ(s.evidence, QString("why"));
    EXPECT_EQ(s.suggestedName, QString("X"));
    EXPECT_EQ(s.state, TagSuggestionState::proposed);
    EXPECT_EQ(s.proposedAt, clock.ms());
    EXPECT_EQ(s.confidence, 1.0);
    EXPECT_THROW(TagSuggestion::fromJson(parseJson(R"({"proposed_at":"now"})")), TypeError);
}

TEST_F(SuggestionTest, MergeInterleavesTwoRuleThenOneAi) {
    store.setRecommendProviders({
        std::make_shared<FixedProvider>(
            "rule", QList<TagRecommendation>{rec("r1", 0.9, "rule"), rec("r2", 0.8, "rule"), rec("r3", 0.7, "rule")}),
        std::make_shared<FixedProvider>("broken", QList<TagRecommendation>{}, true),
        std::make_shared<FixedProvider>(
            "ai", QList<TagRecommendation>{rec("a1", 0.95, "ai"), rec("a2", 0.6, "ai"), rec("a3", 0.4, "ai")}),
    });
    const QList<TagRecommendation> merged =
        runSync(store.getRecommendations("text", {}, "note", "title", /*autoProcess=*/false));
    EXPECT_EQ(ids(merged), (QStringList{"r1", "r2", "a1", "r3", "a2", "a3"}));
    EXPECT_TRUE(store.allSuggestions("note").isEmpty());
}

TEST_F(SuggestionTest, SameTagFromRuleAndAiMergesWithTheRuleValues) {
    store.setRecommendProviders({
        std::make_shared<FixedProvider>("rule",
                                        QList<TagRecommendation>{rec("t", 0.6, "rule"), rec("low", 0.2, "rule")}),
        std::make_shared<FixedProvider>("ai", QList<TagRecommendation>{rec("t", 0.9, "ai")}),
    });
    const QList<TagRecommendation> merged = runSync(store.getRecommendations("text", {}, "note", "title"));
    ASSERT_EQ(ids(merged), (QStringList{"t", "low"}));
    EXPECT_EQ(merged[0].source, "ai");
    EXPECT_EQ(merged[0].confidence, 0.6);
    EXPECT_EQ(merged[0].reasons, QStringList{"rule reason"});

    // Only confident recommendations become suggestions, with the metadata as evidence.
    const QList<TagSuggestion> stored = store.allSuggestions("note");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].tagId, "t");
    EXPECT_EQ(stored[0].source, QString("ai"));
    EXPECT_EQ(stored[0].evidence, QString("{k: v, n: 2}"));
    EXPECT_EQ(stored[0].state, TagSuggestionState::proposed);
}

TEST_F(SuggestionTest, DefaultProvidersStartWithTheRuleBasedOne) {
    const auto providers = store.recommendProviders();
    ASSERT_FALSE(providers.isEmpty());
    EXPECT_EQ(providers.first()->providerId(), "rule");
    const QList<TagRecommendation> merged =
        runSync(store.getRecommendations("a bug report", {}, "n", "Meeting", false));
    EXPECT_TRUE(ids(merged).contains("Tech"));
    EXPECT_TRUE(ids(merged).contains("Work"));
}
