#include "core/ai/topic/topic_discovery_service.h"
#include "models/note_model.h"
#include "support/ai_fakes.h"

#include <gtest/gtest.h>

namespace tessik::detail_topic_discovery_test {

std::shared_ptr<NoteEntry> noteOf(const QString& id, const QString& title, QStringList tags = {}) {
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(title, tags), QString());
}

// Answers the naming requests in turn, then the last one again.
class NamingProvider : public FakeAiProvider {
public:
    QStringList answers;
    QCoro::Task<AiResult> complete(AiRequest request) override {
        requests << request;
        AiResult r;
        r.text = answers.isEmpty() ? QString() : answers.size() > 1 ? answers.takeFirst() : answers.first();
        co_return r;
    }
};

// A note's vector from its first tag: "a" and "b" point apart, anything
// else points a third way.
std::optional<AiEmbedResult> byTag(const AiEmbedRequest& request) {
    AiEmbedResult out;
    for (const QString& text : request.input) {
        if (text.endsWith(QLatin1String("\na"))) out.vectors << QList<double>{1, 0, 0};
        else if (text.endsWith(QLatin1String("\nb"))) out.vectors << QList<double>{0, 1, 0};
        else out.vectors << QList<double>{0, 0, 1};
    }
    return out;
}

}  // namespace tessik::detail_topic_discovery_test

using namespace tessik::detail_topic_discovery_test;

TEST(TopicDiscoveryService, GreedyClustersTakeLaterNotesAlikeTheFirstAndKeepThreeOrMore) {
    struct Case {
        const char* what;
        QList<QList<double>> vectors;
        QList<QList<int>> clusters;
    };
    const Case cases[] = {
        {"two groups; the diagonal joins the first, which is 0.707 alike",
         {{1, 0}, {0.9, 0.1}, {0, 1}, {0.1, 0.9}, {1, 1}, {0.05, 0.95}, {0.95, 0}},
         {{0, 1, 4, 6}, {2, 3, 5}}},
        {"a pair is dropped", {{1, 0}, {1, 0}, {0, 1}}, {}},
        {"just below the threshold stays out", {{1, 0}, {1, 0}, {0.64, std::sqrt(1 - 0.64 * 0.64)}, {1, 0}}, {{0, 1, 3}}},
        {"a zero vector is alike nothing", {{0, 0}, {0, 0}, {0, 0}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TopicDiscoveryService::cluster(c.vectors), c.clusters) << c.what;
    EXPECT_NEAR(TopicDiscoveryService::cosine({1, 1}, {1, 0}), 0.7071, 1e-4);
}

TEST(TopicDiscoveryService, TheNamingAnswerIsReadFromItsJsonObject) {
    struct Case {
        const char* answer;
        std::optional<QString> name;
        double confidence;
        QString reason;
    };
    const Case cases[] = {
        {R"({"name":" Garden ","reason":"plants","confidence":0.9})", QStringLiteral("Garden"), 0.9, QStringLiteral("plants")},
        {"```json\n{\"name\":\"Trips\"}\n```", QStringLiteral("Trips"), 0.5, QString()},
        {R"(Here you go: {"name":"Books","confidence":"high"} hope it helps)", QStringLiteral("Books"), 0.5, QString()},
        {R"({"name":"","reason":"none"})", std::nullopt, 0, QString()},
        {"Hello from the model.", std::nullopt, 0, QString()},
    };
    for (const Case& c : cases) {
        const std::optional<DiscoveredCluster> got = TopicDiscoveryService::readName(QString::fromUtf8(c.answer));
        ASSERT_EQ(got.has_value(), c.name.has_value()) << c.answer;
        if (!got) continue;
        EXPECT_EQ(got->name, *c.name) << c.answer;
        EXPECT_DOUBLE_EQ(got->confidence, c.confidence) << c.answer;
        EXPECT_EQ(got->reason, c.reason) << c.answer;
    }
    EXPECT_EQ(TopicDiscoveryService::embeddingText(*noteOf("x", "  Plan ", {"work", "2024"})), "Plan \nwork, 2024");
    EXPECT_EQ(TopicDiscoveryService::embeddingText(*noteOf("x", "", {})), "");
}

TEST(TopicDiscoveryService, NotesAreEmbeddedTenAtATimeClusteredAndNamedOnePerCluster) {
    auto provider = std::make_shared<NamingProvider>();
    provider->embedder = byTag;
    provider->answers = {R"({"name":"Alpha","reason":"same tag","confidence":0.8})", R"({"reason":"no name"})"};
    ScopedFakeAiProvider scoped(provider);
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 8; ++i) notes << noteOf(QStringLiteral("a%1").arg(i), QStringLiteral("A %1").arg(i), {"a"});
    notes << noteOf("blank", "", {});
    for (int i = 0; i < 4; ++i) notes << noteOf(QStringLiteral("b%1").arg(i), QStringLiteral("B %1").arg(i), {"b"});
    notes << noteOf("lone", "Lone", {"c"});

    const DiscoveryResult r = coro::waitFor(TopicDiscoveryService::instance().discoverTopics(notes));
    EXPECT_EQ(r.notesSent, 14);
    EXPECT_EQ(r.embeddingsObtained, 13) << "the note without a title or tags is not embedded";
    ASSERT_EQ(provider->embedRequests.size(), 2);
    EXPECT_EQ(provider->embedRequests[0].input.size(), 10);
    EXPECT_EQ(provider->embedRequests[1].input.size(), 3);
    EXPECT_EQ(provider->embedRequests[0].model, "embed-model");
    EXPECT_EQ(r.rawClusters, 2);
    ASSERT_EQ(r.clusters.size(), 1) << "the cluster the model gave no name is dropped";
    EXPECT_EQ(r.clusters[0].name, "Alpha");
    EXPECT_EQ(r.clusters[0].noteIds.size(), 8);
    EXPECT_EQ(r.clusters[0].noteIds.first(), "a0");
    EXPECT_DOUBLE_EQ(r.clusters[0].confidence, 0.8);
    ASSERT_EQ(provider->requests.size(), 2);
    EXPECT_TRUE(provider->requests[0].userPrompt.contains(QStringLiteral("- A 0 [a]")));
    EXPECT_TRUE(provider->requests[0].jsonMode);

    // Only the first 60 notes are considered.
    QList<std::shared_ptr<NoteEntry>> many;
    for (int i = 0; i < 61; ++i) many << noteOf(QStringLiteral("m%1").arg(i), QStringLiteral("M %1").arg(i), {"a"});
    EXPECT_EQ(coro::waitFor(TopicDiscoveryService::instance().discoverTopics(many)).notesSent, 60);
}

TEST(TopicDiscoveryService, FewNotesOrNoProviderGiveNothingAndFailedEmbeddingsThrow) {
    const QList<std::shared_ptr<NoteEntry>> three{noteOf("1", "One"), noteOf("2", "Two"), noteOf("3", "Three")};
    const auto zeros = [](const DiscoveryResult& r) {
        return r.clusters.isEmpty() && r.notesSent == 0 && r.embeddingsObtained == 0 && r.rawClusters == 0;
    };
    EXPECT_TRUE(zeros(coro::waitFor(TopicDiscoveryService::instance().discoverTopics(three)))) << "no provider";

    auto provider = std::make_shared<FakeAiProvider>();
    provider->embedder = byTag;
    ScopedFakeAiProvider scoped(provider);
    EXPECT_TRUE(zeros(coro::waitFor(TopicDiscoveryService::instance().discoverTopics(three.mid(0, 2))))) << "two notes";
    EXPECT_EQ(provider->calls, 0);

    const auto failureOf = [&] {
        try {
            coro::waitFor(TopicDiscoveryService::instance().discoverTopics(three));
        } catch (const AiProviderException& e) {
            return e.toString();
        }
        return QString();
    };
    provider->failure = std::make_exception_ptr(AiProviderException(QStringLiteral("HTTP 500")));
    EXPECT_EQ(failureOf(), "AiProviderException: Embedding failed: HTTP 500");
    provider->embeds = false;
    EXPECT_EQ(failureOf(), "AiProviderException: Embedding not available. Discovery requires an embedding model.");
}
