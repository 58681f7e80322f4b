#include "core/ai/ai_service.h"
#include "core/ai/providers/openai_compatible_provider.h"
#include "support/ai_fakes.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/patient_ai_providers.h"

#include <gtest/gtest.h>

namespace {

AiConfig openAiAt(const QString& url, const QString& key = QStringLiteral("key-main")) {
    AiConfig c = AiConfig::initial();
    c.providerType = AiProviderType::openaiCompatible;
    c.baseUrl = url;
    c.apiKey = key;
    c.model = "test-chat";
    c.enabled = true;
    return c;
}

// Real providers; with `quick`, short time limits, so a stalling server
// times out quickly. Only a test that stalls the main server sets them, on
// that server alone: an answer that comes at once took longer than such a
// limit on a loaded machine, and a status or the backup's answer read as a
// time-out. The others are patient.
std::shared_ptr<AiProvider> provider(const AiConfig& c, bool quick) {
    if (!quick) return patientProvider(c);
    auto p = std::make_shared<OpenAiCompatibleProvider>(c.baseUrl, c.apiKey, c.model, false);
    AiTimeouts t;
    t.complete = t.streamHeaders = std::chrono::milliseconds(200);
    p->setTimeouts(t);
    return p;
}

class AiServiceFailover : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(main.listen());
        ASSERT_TRUE(backup.listen());
        main.answer = "from main";
        backup.answer = "from backup";
        service.setProviderFactory([this](const AiConfig& c) { return provider(c, stallsMain && c.apiKey == "key-main"); });
    }

    void useBackup(bool withBackup = true) {
        std::optional<AiConfig> b;
        if (withBackup) b = openAiAt(backup.openAiBase(), "key-backup");
        runSync(service.init(openAiAt(mainUrl), b));
    }

    struct Outcome {
        QString text;
        QString error;
    };

    Outcome complete() {
        try {
            return {runSync(service.complete(AiRequest{.userPrompt = "q"})).text, {}};
        } catch (const std::exception& e) {
            return {{}, QString::fromUtf8(e.what())};
        }
    }

    Outcome streamed() {
        Outcome out;
        AiRequest request;
        request.userPrompt = "q";
        AiPieceSink onPiece = [&](const QString& piece) { out.text += piece; };
        auto run = [&]() -> QCoro::Task<void> {
            try {
                co_await service.completeStream(request, onPiece);
            } catch (const std::exception& e) {
                out.error = QString::fromUtf8(e.what());
            }
        };
        runSync(run());
        return out;
    }

    AiTestServer main;
    AiTestServer backup;
    AiService service;
    QString mainUrl = QString();
    // Read when useBackup() makes the providers.
    bool stallsMain = false;
};

}  // namespace

TEST_F(AiServiceFailover, OnlyTheCallersOwnMistakesSkipTheBackup) {
    mainUrl = main.openAiBase();
    useBackup();
    struct Case {
        int status;
        bool toBackup;
    } cases[] = {{400, false}, {404, false}, {422, false}, {401, true}, {403, true},
                 {429, true},  {500, true},  {503, true}};
    for (const Case& c : cases) {
        main.faults = {{c.status, {}}};
        Outcome plain = complete();
        main.faults = {{c.status, {}}};
        Outcome stream = streamed();
        for (const Outcome& o : {plain, stream}) {
            if (c.toBackup) {
                EXPECT_EQ(o.text, "from backup") << c.status;
            } else {
                EXPECT_TRUE(o.text.isEmpty()) << c.status;
                EXPECT_TRUE(o.error.contains(QString::number(c.status))) << o.error.toStdString();
            }
        }
    }
}

TEST_F(AiServiceFailover, RefusedAndTimedOutCallsGoToTheBackup) {
    mainUrl = "http://127.0.0.1:1/v1";  // nothing listens there
    useBackup();
    EXPECT_EQ(complete().text, "from backup");
    EXPECT_EQ(streamed().text, "from backup");

    mainUrl = main.openAiBase();
    stallsMain = true;
    useBackup();
    main.faults = {{0, {}, 1500, -1}, {0, {}, 1500, -1}};
    EXPECT_EQ(complete().text, "from backup");
    EXPECT_EQ(streamed().text, "from backup");
}

TEST_F(AiServiceFailover, AStreamFallsBackOnlyBeforeItsFirstPiece) {
    mainUrl = main.openAiBase();
    useBackup();
    main.answer = "one two three";
    main.faults = {{0, {}, 0, 3}};  // role chunk, "one", " two", then dropped
    const Outcome after = streamed();
    EXPECT_EQ(after.text, "one two");
    EXPECT_FALSE(after.error.isEmpty());
    EXPECT_EQ(backup.requests.size(), 0);

    main.faults = {{0, {}, 0, 1}};  // only the empty role chunk, no piece yet
    EXPECT_EQ(streamed().text, "from backup");
}

TEST_F(AiServiceFailover, WithoutABackupEveryFailureReachesTheCaller) {
    mainUrl = main.openAiBase();
    useBackup(false);
    main.faults = {{503, {}}};
    EXPECT_TRUE(complete().error.contains("503"));
    stallsMain = true;
    useBackup(false);
    main.faults = {{0, {}, 1500, -1}};
    EXPECT_EQ(streamed().error, "Connection timed out");
    EXPECT_EQ(backup.requests.size(), 0);
}

TEST(AiService, RecordsTheLastHundredCallsWithTheirTokens) {
    auto fake = std::make_shared<FakeAiProvider>();
    fake->result.text = "ok";
    fake->result.inputTokens = 3;
    fake->result.outputTokens = 4;
    AiService service;
    service.setProviderFactory([fake](const AiConfig&) { return fake; });
    runSync(service.init(ScopedFakeAiProvider::configured()));
    for (int i = 0; i < 101; ++i) runSync(service.complete(AiRequest{}, QString::number(i)));
    const QList<AiUsageEvent> usage = service.recentUsage();
    ASSERT_EQ(usage.size(), 100);
    EXPECT_EQ(usage.first().usageLabel, "1");
    EXPECT_EQ(usage.last().inputTokens, 3);

    fake->pieces = {"a", "b"};
    fake->usage = std::make_pair(5, 6);
    QString text;
    runSync(service.completeStream(AiRequest{}, [&](const QString& p) { text += p; }, {}, "chat"));
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(service.recentUsage().last().usageLabel, "chat");
    EXPECT_EQ(service.recentUsage().last().outputTokens, 6);

    fake->failure = std::make_exception_ptr(AiProviderException("x", 400));
    EXPECT_THROW(runSync(service.completeWithTools({}, {}, {})), AiProviderException);
    EXPECT_EQ(service.recentUsage().last().usageLabel, "tool_call");
    EXPECT_FALSE(service.recentUsage().last().success);
}

TEST(AiService, WithoutAProviderNothingIsSentOrRecorded) {
    AiService service;
    EXPECT_EQ(service.provider(), nullptr);
    EXPECT_EQ(service.config().baseUrl, AiConfig::defaultUrlForPreset("ollama"));
    try {
        runSync(service.complete(AiRequest{}));
        ADD_FAILURE();
    } catch (const AiProviderException& e) {
        EXPECT_EQ(e.message(), "AI provider is not configured");
    }
    EXPECT_EQ(jsonText(runSync(service.completeWithTools({}, {}, {}))),
              R"({"text":"AI provider not available.","content":[]})");
    EXPECT_TRUE(service.recentUsage().isEmpty());
    EXPECT_FALSE(service.supportsEmbedding());
    EXPECT_FALSE(runSync(service.embed({{"x"}, "m"})).has_value());
    EXPECT_FALSE(runSync(service.testConnection()));
}

TEST(AiService, EmbeddingsGoToTheSeparateProviderUnlessItIsAnthropic) {
    AiService service;
    QList<AiConfig> made;
    service.setProviderFactory([&made](const AiConfig& c) {
        made << c;
        auto p = std::make_shared<FakeAiProvider>(aiProviderTypeName(c.providerType));
        p->embeds = c.providerType != AiProviderType::anthropic;
        return p;
    });
    AiConfig c = ScopedFakeAiProvider::configured();
    c.providerType = AiProviderType::anthropic;
    c.apiKey = "k-1234";
    runSync(service.init(c));
    EXPECT_FALSE(service.supportsEmbedding());
    EXPECT_EQ(service.embeddingProvider(), nullptr);

    c.embeddingProviderType = "anthropic";
    runSync(service.switchProvider(c));
    EXPECT_EQ(service.embeddingProvider(), nullptr);

    c.embeddingProviderType = "ollama";
    runSync(service.switchProvider(c));
    ASSERT_NE(service.embeddingProvider(), nullptr);
    EXPECT_EQ(made.last().baseUrl, AiConfig::defaultUrlForPreset("ollama"));
    EXPECT_TRUE(service.supportsEmbedding());

    c.enabled = false;
    runSync(service.switchProvider(c));
    EXPECT_EQ(service.provider(), nullptr);
    EXPECT_EQ(service.embeddingProvider(), nullptr);
}
