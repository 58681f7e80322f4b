#include "core/ai/providers/anthropic_provider.h"
#include "core/ai/providers/ollama_provider.h"
#include "core/ai/providers/openai_compatible_provider.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "support/patient_ai_providers.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

namespace {

AiRequest fullRequest() {
    AiRequest r;
    r.systemPrompt = "sys";
    r.history = {{"user", "u0"}, {"assistant", "a0"}};
    r.userPrompt = "hi";
    return r;
}

struct Streamed {
    QString text;
    QStringList pieces;
    std::optional<std::pair<int, int>> usage;
    std::exception_ptr failure;
};

Streamed stream(AiProvider& p, AiRequest request) {
    Streamed out;
    AiPieceSink onPiece = [&](const QString& piece) {
        out.pieces << piece;
        out.text += piece;
    };
    AiUsageSink onUsage = [&](int in, int o) { out.usage = std::make_pair(in, o); };
    AiCancelToken cancel = std::make_shared<AiCancel>();
    auto task = [&]() -> QCoro::Task<void> {
        try {
            co_await p.completeStream(request, onPiece, onUsage, cancel);
        } catch (...) {
            out.failure = std::current_exception();
        }
    };
    runSync(task());
    return out;
}

QString messageOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const AiProviderException& x) {
        return x.message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    }
}

std::optional<int> statusOf(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const AiProviderException& x) {
        return x.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

TEST(AiRequestBodies, EachProviderShapesTheRequestItsWay) {
    OpenAiCompatibleProvider openAi("http://127.0.0.1:1/v1", "k", "base-model", false);
    AiRequest r = fullRequest();
    r.temperature = 0.2;
    r.maxTokens = 50;
    r.jsonMode = true;
    r.disableThinking = true;
    r.images = {"data:image/png;base64,AAAA"};
    EXPECT_EQ(jsonText(openAi.buildChatBody(r, true)),
              R"({"model":"base-model","messages":[{"role":"system","content":"sys"},{"role":"user","content":"u0"},)"
              R"({"role":"assistant","content":"a0"},{"role":"user","content":"hi"}],"stream":true,)"
              R"("stream_options":{"include_usage":true},"temperature":0.2,"max_tokens":50,)"
              R"("response_format":{"type":"json_object"}})");
    r.model = "LLaVA-13b";
    const Json vision = openAi.buildChatBody(r, false);
    EXPECT_EQ(jsonText(vision["messages"][3]["content"]),
              R"([{"type":"text","text":"hi"},{"type":"image_url","image_url":{"url":"data:image/png;base64,AAAA"}}])");
    EXPECT_FALSE(vision.contains("stream_options"));
    OpenAiCompatibleProvider forced("u", "k", "plain", true);
    r.model.reset();
    EXPECT_TRUE(forced.buildChatBody(r, false)["messages"][3]["content"].is_array());

    OllamaProvider ollama("http://127.0.0.1:1", "llama");
    EXPECT_EQ(jsonText(ollama.buildChatBody(r, false)),
              R"({"model":"llama","messages":[{"role":"system","content":"sys"},{"role":"user","content":"u0"},)"
              R"({"role":"assistant","content":"a0"},{"role":"user","content":"hi","images":["AAAA"]}],)"
              R"("stream":false,"format":"json","options":{"temperature":0.2,"num_predict":50},"think":false})");
    AiRequest bare = fullRequest();
    EXPECT_FALSE(ollama.buildChatBody(bare, true).contains("options"));
    bare.maxTokens = 9;
    EXPECT_EQ(jsonText(ollama.buildChatBody(bare, true)["options"]), R"({"num_predict":9})");

    AnthropicProvider anthropic("http://127.0.0.1:1", "k", "claude-x");
    EXPECT_EQ(jsonText(anthropic.buildBody(r, true)),
              R"({"model":"claude-x","messages":[{"role":"user","content":"u0"},{"role":"assistant","content":"a0"},)"
              R"({"role":"user","content":"hi"},{"role":"assistant","content":"{"}],"stream":true,"system":"sys",)"
              R"("max_tokens":50,"temperature":0.2})");
    EXPECT_EQ(anthropic.buildBody(fullRequest(), false)["max_tokens"], 2048);
}

class AiProvidersOverServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    AiTestServer server;
};

TEST_F(AiProvidersOverServer, CompleteReadsTextModelAndTokensOfEachApi) {
    server.answer = "<think>plan</think>\n Done.";
    OpenAiCompatibleProvider openAi(server.openAiBase(), "sk-test", "test-chat", false);
    OllamaProvider ollama(server.base(), "test-chat");
    AnthropicProvider anthropic(server.base(), "ant-key", "claude-x");
    givePatientLimits(openAi, ollama, anthropic);
    for (AiProvider* p : std::initializer_list<AiProvider*>{&openAi, &ollama, &anthropic}) {
        const AiResult r = runSync(p->complete(fullRequest()));
        EXPECT_EQ(r.text, "Done.") << p->id().toStdString();
        EXPECT_EQ(r.inputTokens, 12);
        EXPECT_EQ(r.outputTokens, 7);
        EXPECT_FALSE(r.model.isEmpty());
    }
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_EQ(server.requests[0].path, "/v1/chat/completions");
    EXPECT_EQ(server.requests[0].header("Authorization"), "Bearer sk-test");
    EXPECT_EQ(server.requests[1].path, "/api/chat");
    EXPECT_EQ(server.requests[1].header("Authorization"), "");
    EXPECT_EQ(server.requests[2].path, "/v1/messages");
    EXPECT_EQ(server.requests[2].header("x-api-key"), "ant-key");
    EXPECT_EQ(server.requests[2].header("anthropic-version"), "2023-06-01");
    // Ollama reports its own duration (nanoseconds).
    EXPECT_EQ(runSync(ollama.complete(fullRequest())).duration.count(), 5043500);
}

TEST_F(AiProvidersOverServer, StreamsSurviveBytesCutInsideCharactersAndTags) {
    server.pieces = {"<thi", "nk>hidden</th", "ink>你好，", "世界 x <"};
    server.chunkBytes = 1;
    server.pieceDelayMs = 0;
    OpenAiCompatibleProvider openAi(server.openAiBase(), "k", "m", false);
    OllamaProvider ollama(server.base(), "m");
    AnthropicProvider anthropic(server.base(), "k", "m");
    givePatientLimits(openAi, ollama, anthropic);
    for (AiProvider* p : std::initializer_list<AiProvider*>{&openAi, &ollama, &anthropic}) {
        const Streamed s = stream(*p, fullRequest());
        EXPECT_FALSE(s.failure) << p->id().toStdString() << messageOf(s.failure).toStdString();
        EXPECT_EQ(s.text, QString::fromUtf8("你好，世界 x <")) << p->id().toStdString();
        EXPECT_EQ(s.usage, std::make_pair(12, 7)) << p->id().toStdString();
    }
}

TEST_F(AiProvidersOverServer, AnthropicJsonModePutsTheOpeningBraceFirst) {
    server.answer = R"("a": 1})";
    server.pieces = {R"("a")", R"(: 1})"};
    AnthropicProvider anthropic(server.base(), "k", "m");
    givePatientLimits(anthropic);
    AiRequest r = fullRequest();
    r.jsonMode = true;
    EXPECT_EQ(runSync(anthropic.complete(r)).text, R"({"a": 1})");
    const Streamed s = stream(anthropic, r);
    EXPECT_EQ(s.text, R"({"a": 1})");
    EXPECT_EQ(s.pieces.value(0), R"({"a")");
}

TEST_F(AiProvidersOverServer, ErrorAnswersBecomeMaskedMessagesWithTheirStatus) {
    OpenAiCompatibleProvider openAi(server.openAiBase(), "k", "m", false);
    OllamaProvider ollama(server.base(), "m");
    AnthropicProvider anthropic(server.base(), "k", "m");
    givePatientLimits(openAi, ollama, anthropic);
    struct Case {
        AiProvider* provider;
        AiServerFault fault;
        bool streamed;
        QString message;
    } cases[] = {
        {&openAi, {400, R"({"error":{"message":"bad sk-abcdefghijkl"}})"}, false, "Status 400: bad <api-key>"},
        {&openAi, {500, "not json"}, false, "Status 500"},
        {&openAi, {401, R"({"other":1})"}, false, "Status 401: Unknown error"},
        {&openAi, {429, "slow down"}, true, "Status 429: slow down"},
        {&ollama, {503, "whatever"}, false, "Ollama returned 503"},
        {&ollama, {404, "whatever"}, true, "Ollama returned 404"},
        {&anthropic, {529, R"({"type":"error","error":{"message":"overloaded"}})"}, false, "Status 529: overloaded"},
        {&anthropic, {403, "Bearer abc"}, true, "Status 403: Bearer <redacted>"},
    };
    for (const Case& c : cases) {
        server.faults = {c.fault};
        std::exception_ptr failure;
        if (c.streamed) {
            failure = stream(*c.provider, fullRequest()).failure;
        } else {
            try {
                runSync(c.provider->complete(fullRequest()));
            } catch (...) {
                failure = std::current_exception();
            }
        }
        ASSERT_TRUE(failure) << c.message.toStdString();
        EXPECT_EQ(messageOf(failure), c.message);
        EXPECT_EQ(statusOf(failure), c.fault.status);
    }
}

TEST_F(AiProvidersOverServer, SlowHeadersTimeOutAndADroppedStreamFailsAfterItsPieces) {
    OpenAiCompatibleProvider openAi(server.openAiBase(), "k", "m", false);
    AiTimeouts quick;
    quick.streamHeaders = std::chrono::milliseconds(150);
    quick.complete = std::chrono::milliseconds(150);
    openAi.setTimeouts(quick);

    server.faults = {{0, {}, 1000, -1}};
    const Streamed late = stream(openAi, fullRequest());
    ASSERT_TRUE(late.failure);
    EXPECT_EQ(messageOf(late.failure), "Connection timed out");

    server.faults = {{0, {}, 1000, -1}};
    try {
        runSync(openAi.complete(fullRequest()));
        ADD_FAILURE() << "no time-out";
    } catch (const AiProviderException& e) {
        EXPECT_TRUE(e.isTimeout());
        EXPECT_EQ(e.message(), "Request timed out");
    }

    // A drop is not about a limit: with 150 ms, a slow start would read as a time-out.
    givePatientLimits(openAi);
    server.answer = "one two three four";
    server.faults = {{0, {}, 0, 3}};  // the role chunk, "one", " two", then the line goes dead
    const Streamed dropped = stream(openAi, fullRequest());
    EXPECT_EQ(dropped.text, "one two");
    EXPECT_TRUE(dropped.failure);
}

TEST_F(AiProvidersOverServer, EmbeddingsModelListsAndConnectionTests) {
    OpenAiCompatibleProvider openAi(server.openAiBase(), "k", "m", false);
    OllamaProvider ollama(server.base(), "m");
    AnthropicProvider anthropic(server.base(), "k", "m");
    givePatientLimits(openAi, ollama, anthropic);
    for (AiProvider* p : std::initializer_list<AiProvider*>{&openAi, &ollama}) {
        const std::optional<AiEmbedResult> e = runSync(p->embed({{"red apple", "green pear"}, "test-embed"}));
        ASSERT_TRUE(e.has_value()) << p->id().toStdString();
        EXPECT_EQ(e->vectors.size(), 2);
        EXPECT_EQ(e->dims, 16);
        EXPECT_EQ(e->model, "test-embed");
        EXPECT_TRUE(runSync(p->testConnection()));
        EXPECT_EQ(runSync(p->listModels()).size(), 2);
        const int before = int(server.requests.size());
        EXPECT_THROW(runSync(p->embed({{"x"}, ""})), AiProviderException);
        EXPECT_EQ(server.requests.size(), before);  // nothing sent without a model
    }
    EXPECT_EQ(runSync(openAi.listModels()).value(0).id, "test-chat");
    EXPECT_TRUE(runSync(openAi.listModels()).value(0).modifiedAt.has_value());
    EXPECT_EQ(runSync(ollama.listModels()).value(0).size, 3825819519LL);

    EXPECT_FALSE(anthropic.supportsEmbedding());
    EXPECT_FALSE(runSync(anthropic.embed({{"x"}, "m"})).has_value());
    EXPECT_EQ(runSync(anthropic.listModels()).size(), 5);
    server.faults = {{400, "{}"}};
    EXPECT_TRUE(runSync(anthropic.testConnection()));  // 400 still means the service is there

    server.faults = {{500, "{}"}, {500, "{}"}};
    EXPECT_FALSE(runSync(openAi.testConnection()));
    EXPECT_TRUE(runSync(openAi.listModels()).isEmpty());

    OllamaProvider gone(QStringLiteral("http://127.0.0.1:1"), "m");
    EXPECT_FALSE(runSync(gone.testConnection()));
    EXPECT_TRUE(runSync(gone.listModels()).isEmpty());
}

TEST_F(AiProvidersOverServer, TheVendorsOwnClientsReadItsAnswersAndStreams) {
    const QString script = testSourcePath("core/ai/npm_clients_check.mjs");
    ASSERT_TRUE(QFileInfo::exists(testSourcePath("../node_modules/openai/package.json")))
        << "the npm clients are missing: scripts/install-deps.sh installs them";
    QProcess node;
    node.start("node", {script, server.base()});
    QElapsedTimer t;
    t.start();
    // The server answers on this thread's event loop, so keep it turning.
    while (node.state() != QProcess::NotRunning && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        node.waitForFinished(5);
    }
    ASSERT_EQ(node.state(), QProcess::NotRunning);
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(node.readAllStandardOutput()),
              "openai complete Hello from the local model. 19\n"
              "openai stream Hello from the local model. 19\n"
              "openai embed 2x16\n"
              "openai models test-chat,test-embed\n"
              "anthropic complete Hello from the local model. 7\n"
              "anthropic stream Hello from the local model. 7\n"
              "ollama complete Hello from the local model. 7\n"
              "ollama stream Hello from the local model. 7\n"
              "ollama embed 2x16\n"
              "ollama models test-chat:latest,test-embed:latest\n");
    EXPECT_EQ(server.requests.size(), 10);
}
