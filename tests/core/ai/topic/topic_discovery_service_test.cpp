#include "core/ai/ai_service.h"
#include "core/ai/topic/topic_discovery_service.h"
#include "models/note_model.h"
#include "support/ai_fakes.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/patient_ai_providers.h"

#include <gtest/gtest.h>

namespace tessik::detail_topic_discovery_test {

std::shared_ptr<NoteEntry> noteOf(const QString& id, const QString& title, QStringList tags = {}) {
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(title, tags), QString());
}

// Answers the naming requests in turn, then the last one again; an answer
// "fail" is a failed call.
class NamingProvider : public FakeAiProvider {
public:
    QStringList answers;
    QCoro::Task<AiResult> complete(AiRequest request) override {
        requests << request;
        AiResult r;
        r.text = answers.isEmpty() ? QString() : answers.size() > 1 ? answers.takeFirst() : answers.first();
        if (r.text == QLatin1String("fail")) throw AiProviderException(QStringLiteral("HTTP 502"));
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

TEST(TopicDiscoveryService, TheNamingAnswerIsReadByItsMembersWhereverTheyStand) {
    struct Case {
        const char* answer;
        std::optional<QString> name;
        double confidence;
        QString reason;
    };
    const Case cases[] = {
        {R"({"name":"Garden","reason":"plants","confidence":0.9})", QStringLiteral("Garden"), 0.9, QStringLiteral("plants")},
        {"```json\n{\"name\": \"Trips\"}\n```", QStringLiteral("Trips"), 0.5, QString()},
        {R"(Sure: {"name": "Books", "confidence": 0.8} and that is it)", QStringLiteral("Books"), 0.8, QString()},
        {R"({"name":"Big","confidence":3})", QStringLiteral("Big"), 3.0, QString()},
        {R"({"name":"Vague","confidence":"high"})", QStringLiteral("Vague"), 0.5, QString()},
        {R"({"name":"Quoted","confidence":"0.7"})", QStringLiteral("Quoted"), 0.7, QString()},
        // Cut off by the token limit: what stands before the cut is still read.
        {R"({"name": "Half", "reason": "cut of)", QStringLiteral("Half"), 0.5, QString()},
        {R"({"reason":"no name","confidence":0.9})", std::nullopt, 0, QString()},
        {R"({"name":"  ","reason":"blank"})", std::nullopt, 0, QString()},
        {R"({"name":" Garden ","confidence":0.6})", QStringLiteral("Garden"), 0.6, QString()},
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

TEST(TopicDiscoveryService, TenNotesARequestTheNotesWithTextTakeTheVectorsAndEachClusterIsNamed) {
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
    EXPECT_EQ(r.notesScanned, 14);
    EXPECT_EQ(r.notesEmbedded, 13) << "the note without a title or tags is not embedded";
    // The first ten notes hold the blank one: nine texts, and b0's vector is b0's.
    ASSERT_EQ(provider->embedRequests.size(), 2);
    EXPECT_EQ(provider->embedRequests[0].input.size(), 9);
    EXPECT_EQ(provider->embedRequests[1].input.size(), 4);
    EXPECT_EQ(provider->embedRequests[0].model, "embed-model");
    EXPECT_EQ(r.clusterCount, 2);
    ASSERT_EQ(r.clusters.size(), 1) << "the cluster the model gave no name is dropped";
    EXPECT_EQ(r.clusters[0].name, "Alpha");
    EXPECT_EQ(r.clusters[0].noteIds.size(), 8);
    EXPECT_EQ(r.clusters[0].noteIds.first(), "a0");
    EXPECT_DOUBLE_EQ(r.clusters[0].confidence, 0.8);
    ASSERT_EQ(provider->requests.size(), 2);
    const AiRequest& naming = provider->requests[1];
    EXPECT_EQ(naming.userPrompt,
              "These 4 notes seem related. Suggest a short topic name (2-4 words) and explain why:\n\n"
              "- B 0\n  Tags: b\n- B 1\n  Tags: b\n- B 2\n  Tags: b\n- B 3\n  Tags: b");
    EXPECT_TRUE(naming.systemPrompt.startsWith("You are a topic naming assistant.")) << naming.systemPrompt.toStdString();
    EXPECT_EQ(naming.temperature, 0.3);
    EXPECT_EQ(naming.maxTokens, 128);
    EXPECT_FALSE(naming.jsonMode);
    EXPECT_FALSE(naming.disableThinking);

    // A group whose provider hands back fewer vectors: the first notes with text get them.
    provider->embedder = [](const AiEmbedRequest& request) {
        std::optional<AiEmbedResult> out = byTag(request);
        out->vectors = out->vectors.mid(0, 7);
        return out;
    };
    provider->requests.clear();
    provider->answers = {R"({"name":"Seven"})"};
    QList<std::shared_ptr<NoteEntry>> ten;
    for (int i = 0; i < 10; ++i) ten << noteOf(QStringLiteral("t%1").arg(i), QStringLiteral("T %1").arg(i), {"a"});
    const DiscoveryResult seven = coro::waitFor(TopicDiscoveryService::instance().discoverTopics(ten));
    EXPECT_EQ(seven.notesEmbedded, 7);
    ASSERT_EQ(seven.clusters.size(), 1);
    EXPECT_EQ(seven.clusters[0].noteIds, QStringList({"t0", "t1", "t2", "t3", "t4", "t5", "t6"}));

    // Only the first 60 notes are considered.
    QList<std::shared_ptr<NoteEntry>> many;
    for (int i = 0; i < 61; ++i) many << noteOf(QStringLiteral("m%1").arg(i), QStringLiteral("M %1").arg(i), {"a"});
    EXPECT_EQ(coro::waitFor(TopicDiscoveryService::instance().discoverTopics(many)).notesScanned, 60);
}

TEST(TopicDiscoveryService, AFailedNamingCostsOnlyItsCluster) {
    auto provider = std::make_shared<NamingProvider>();
    provider->embedder = byTag;
    provider->answers = {QStringLiteral("fail"), R"({"name":"Beta"})"};
    ScopedFakeAiProvider scoped(provider);
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 3; ++i) notes << noteOf(QStringLiteral("a%1").arg(i), QStringLiteral("A %1").arg(i), {"a"});
    for (int i = 0; i < 3; ++i) notes << noteOf(QStringLiteral("b%1").arg(i), QStringLiteral("B %1").arg(i), {"b"});
    const DiscoveryResult r = coro::waitFor(TopicDiscoveryService::instance().discoverTopics(notes));
    EXPECT_EQ(r.clusterCount, 2);
    ASSERT_EQ(r.clusters.size(), 1);
    EXPECT_EQ(r.clusters[0].name, "Beta");
    EXPECT_EQ(r.clusters[0].noteIds.first(), "b0");
}

// The local model server's vectors: notes that share most words cluster.
TEST(TopicDiscoveryService, OnTheServersVectorsRelatedNotesClusterAndFailedEmbeddingsSaySo) {
    AiTestServer server;
    ASSERT_TRUE(server.listen());
    server.embeddingDims = 512;
    AiService ai;
    ai.setProviderFactory(&patientProvider);
    runSync(ai.switchProvider(server.openAiConfig()));
    TopicDiscoveryService discovery(&ai);
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 1; i <= 3; ++i) {
        notes << noteOf(QStringLiteral("g%1").arg(i), QStringLiteral("Garden beans peas soil %1").arg(i), {"garden"});
        notes << noteOf(QStringLiteral("t%1").arg(i), QStringLiteral("Berlin train hotel trip %1").arg(i), {"travel"});
    }
    notes << noteOf("tax", "Tax return", {"money"});
    server.answersByPrompt = {{QStringLiteral("Garden beans"), QStringLiteral(R"({"name": "Kitchen garden", "confidence": 0.8})")},
                              {QStringLiteral("Berlin train"), QStringLiteral("A trip, I think.")}};
    const DiscoveryResult r = runSync(discovery.discoverTopics(notes));
    EXPECT_EQ(r.notesScanned, 7);
    EXPECT_EQ(r.notesEmbedded, 7);
    EXPECT_EQ(r.clusterCount, 2);
    ASSERT_EQ(r.clusters.size(), 1) << "the trip cluster's answer names nothing";
    EXPECT_EQ(r.clusters[0].name, "Kitchen garden");
    EXPECT_EQ(r.clusters[0].noteIds, QStringList({"g1", "g2", "g3"}));
    EXPECT_DOUBLE_EQ(r.clusters[0].confidence, 0.8);
    ASSERT_EQ(server.requests.size(), 3) << "one embedding request, two namings";
    EXPECT_TRUE(server.requests[0].path.endsWith("/embeddings")) << server.requests[0].path.toStdString();
    const Json naming = server.requests[1].json();
    EXPECT_EQ(naming["temperature"], 0.3);
    EXPECT_EQ(naming["max_tokens"], 128);
    EXPECT_FALSE(naming.contains("response_format"));

    server.requests.clear();
    server.faults = {AiServerFault{500, R"({"error":{"message":"embedder down"}})"}};
    try {
        runSync(discovery.discoverTopics(notes));
        FAIL() << "expected the embedding failure";
    } catch (const AiProviderException& e) {
        EXPECT_TRUE(e.message().startsWith("Embedding failed: ")) << e.message().toStdString();
    }
    EXPECT_EQ(server.requests.size(), 1) << "nothing is named without vectors";
}

TEST(TopicDiscoveryService, FewNotesOrNoProviderGiveNothingAndFailedEmbeddingsThrow) {
    const QList<std::shared_ptr<NoteEntry>> three{noteOf("1", "One"), noteOf("2", "Two"), noteOf("3", "Three")};
    const auto zeros = [](const DiscoveryResult& r) {
        return r.clusters.isEmpty() && r.notesScanned == 0 && r.notesEmbedded == 0 && r.clusterCount == 0;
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
