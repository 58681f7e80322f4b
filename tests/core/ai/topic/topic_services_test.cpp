#include "core/ai/topic/ai_topic_service.h"
#include "core/ai/topic/topic_insight_service.h"
#include "models/note_model.h"
#include "support/ai_fakes.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace tessik::detail_topic_services_test {

std::shared_ptr<NoteEntry> topicNote(const QString& id, const QString& title, NoteKind kind = NoteKind::note,
                                     QStringList tags = {}) {
    NoteMeta meta(title, tags);
    meta.kind = kind;
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), meta, QStringLiteral("body of ") + id);
}

}  // namespace tessik::detail_topic_services_test

using namespace tessik::detail_topic_services_test;

TEST(AiTopicService, RuleRolesByKindThenFirstKeywordListInTitleOrTags) {
    struct Case {
        NoteKind kind;
        const char* title;
        QStringList tags;
        TopicRole role;
        double confidence;
    };
    const Case cases[] = {
        {NoteKind::task, "anything", {}, TopicRole::task, 0.7},
        {NoteKind::project, "", {}, TopicRole::project, 0.7},
        {NoteKind::meeting, "todo", {}, TopicRole::project, 0.6},
        {NoteKind::reference, "", {}, TopicRole::reference, 0.7},
        {NoteKind::journal, "", {}, TopicRole::diary, 0.7},
        {NoteKind::note, "My TODO list", {}, TopicRole::task, 0.4},
        {NoteKind::note, "项目计划", {}, TopicRole::project, 0.4},
        // "plan" (project) comes before "log" (diary) and "idea".
        {NoteKind::note, "Idea plan log", {}, TopicRole::project, 0.4},
        {NoteKind::note, "Weekly", {"Journal"}, TopicRole::diary, 0.4},
        {NoteKind::note, "灵感", {}, TopicRole::idea, 0.4},
        {NoteKind::note, "Reading", {"读书摘抄"}, TopicRole::reference, 0.4},
        // "catalogue" holds "log": keywords match inside words.
        {NoteKind::note, "catalogue", {}, TopicRole::diary, 0.4},
        {NoteKind::note, "Groceries", {"home"}, TopicRole::other, 0.3},
    };
    for (const Case& c : cases) {
        const auto note = topicNote(QStringLiteral("n"), QString::fromUtf8(c.title), c.kind, c.tags);
        const TopicClassification got = AiTopicService::ruleBasedClassify(*note);
        EXPECT_EQ(got.role, c.role) << c.title;
        EXPECT_DOUBLE_EQ(got.confidence, c.confidence) << c.title;
        EXPECT_EQ(got.source, TopicClassificationSource::rule);
    }
}

TEST(AiTopicService, TheNotesStoredChoiceComesFirstThenTheUsersChoiceInMemory) {
    AiTopicService service;
    service.setNowMs([] { return qint64(1'700'000'000'000); });
    auto note = topicNote(QStringLiteral("a"), QStringLiteral("todo"));
    note->meta().aiTopic = parseJson(R"({"role":"idea","override":true,"confirmed_at":5})");
    TopicClassification c = service.classify(*note);
    EXPECT_EQ(c.role, TopicRole::idea);
    EXPECT_EQ(c.source, TopicClassificationSource::user);
    EXPECT_EQ(c.time.toMSecsSinceEpoch(), 5);
    note->meta().aiTopic = parseJson(R"({"role":"nonsense","override":true})");
    EXPECT_EQ(service.classify(*note).role, TopicRole::other) << "an unknown stored role reads as other";
    note->meta().aiTopic = parseJson(R"({"role":"idea","override":false})");
    EXPECT_EQ(service.classify(*note).role, TopicRole::task) << "without the override flag the rule decides";

    int notified = 0;
    QObject::connect(&service, &AiTopicService::classificationsChanged, [&] { ++notified; });
    const auto [classification, map] = service.setUserOverride(QStringLiteral("a"), TopicRole::reference);
    EXPECT_EQ(classification.role, TopicRole::reference);
    EXPECT_EQ(jsonText(map), R"({"role":"reference","override":true,"confirmed_at":1700000000000})");
    EXPECT_EQ(service.classify(*note).role, TopicRole::reference);
    EXPECT_EQ(service.revision(), 1);
    EXPECT_EQ(notified, 1);
}

TEST(TopicInsightService, ActivityCountsNotesOfTheLastSevenDays) {
    const qint64 now = 1'700'000'000'000;
    const qint64 week = 7LL * 24 * 3600 * 1000;
    auto at = [&](const QString& id, qint64 updated, std::optional<qint64> created) {
        auto n = topicNote(id, id);
        n->meta().updatedMs = updated;
        n->meta().createdMs = created;
        n->setUpdated(QDateTime::fromMSecsSinceEpoch(updated));
        return n;
    };
    const TopicActivity a = TopicInsightService::computeActivity(
        {at("fresh", now - 1000, now - 2000), at("edited", now - 1000, now - 30 * week),
         at("edge", now - week, std::nullopt), at("noCreation", now - 5000, std::nullopt), at("old", now - 2 * week, now - 3 * week)},
        now);
    EXPECT_EQ(a.active, 3);
    EXPECT_EQ(a.fresh, 2) << "without a creation time the update time counts";
    EXPECT_EQ(a.total, 5);
}

TEST(TopicInsightService, ANoteWithItsOwnPasswordSendsOnlyItsTitleAndRole) {
    auto open = topicNote(QStringLiteral("open"), QStringLiteral("Open"));
    open->setLoadedBody(QString(300, QChar('x')));
    auto locked = topicNote(QStringLiteral("locked"), QStringLiteral("Locked"));
    locked->meta().hasNp = true;
    locked->setLoadedBody(QStringLiteral("secret words"));
    EXPECT_EQ(digestOf(*open, TopicRole::task).snippet.size(), 200);
    EXPECT_TRUE(digestOf(*locked, TopicRole::idea).snippet.isEmpty());

    auto provider = std::make_shared<FakeAiProvider>();
    provider->result.text = QStringLiteral("  Steady progress.  ");
    ScopedFakeAiProvider scoped(provider);
    TopicInsightService service;
    const TopicInsight insight = coro::waitFor(service.generateInsight(
        {digestOf(*open, TopicRole::task), digestOf(*locked, TopicRole::idea)}, QStringLiteral("work")));
    EXPECT_EQ(insight.overview, "Steady progress.");
    ASSERT_EQ(provider->requests.size(), 1);
    const AiRequest& sent = provider->requests.first();
    EXPECT_TRUE(sent.userPrompt.contains("[idea] Locked"));
    EXPECT_FALSE(sent.userPrompt.contains("secret")) << sent.userPrompt.toStdString();
    EXPECT_EQ(sent.temperature, 0.4);
    EXPECT_EQ(sent.maxTokens, 512);
    ASSERT_TRUE(service.cachedInsight(QStringLiteral("work")).has_value());
    EXPECT_FALSE(service.cachedInsight(QStringLiteral("other")).has_value());

    provider->result.text = QStringLiteral("A calm week.");  // the fake hands its answer over once
    const QString summary = coro::waitFor(service.phaseSummary(QStringLiteral("This Week"), {digestOf(*locked, TopicRole::idea)},
                                                               QStringLiteral("work")));
    EXPECT_EQ(summary, "A calm week.");
    EXPECT_EQ(provider->requests.last().maxTokens, 128);
    EXPECT_FALSE(provider->requests.last().userPrompt.contains("secret"));
    EXPECT_EQ(coro::waitFor(service.phaseSummary(QStringLiteral("This Week"), {}, QStringLiteral("work"))), QString());
}

TEST(TopicInsightService, WithoutAProviderInsightsFailAndSummariesAreEmpty) {
    TopicInsightService service;
    try {
        coro::waitFor(service.generateInsight({}, QStringLiteral("work")));
        FAIL() << "expected a failure";
    } catch (const AiProviderException& e) {
        EXPECT_EQ(e.toString(), "AiProviderException: AI provider is not configured");
    }
    NoteDigest d;
    d.title = QStringLiteral("t");
    EXPECT_EQ(coro::waitFor(service.phaseSummary(QStringLiteral("Older"), {d}, QString())), QString());
}
