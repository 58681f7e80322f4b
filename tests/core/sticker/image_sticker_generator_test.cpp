#include "core/sticker/image_sticker_generator.h"

#include "core/sticker/material_library_service.h"
#include "platform/keychain.h"
#include "support/ai_fakes.h"
#include "support/ai_test_server.h"
#include "support/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace image_sticker_generator_test {

struct ImageStickerGeneratorTest : ::testing::Test {
    AiTestServer server;
    QTemporaryDir support;
    MemoryKeychain keychain{true};
    MaterialLibraryService library{
        MaterialLibraryService::Options{QDir(support.path()).filePath("material_library"), &keychain, [] { return qint64(1767225600000); }}};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    ImageStickerGenerator generator;
    std::unique_ptr<ScopedFakeAiProvider> ai;

    void SetUp() override {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(runSync(library.init()));
        generator.setLibrary(&library);
        generator.setTimers(timers);
        configure(server.openAiConfig());
    }
    void configure(AiConfig config) {
        ai.reset();
        ai = std::make_unique<ScopedFakeAiProvider>(std::make_shared<FakeAiProvider>(), config);
    }
    ImageStickerResult run(int count, const QString& prompt, std::shared_ptr<ImageStickerCancelToken> token = {}) {
        return runSync(generator.generate(count, prompt, std::move(token)));
    }
    int items() { return int(runSync(library.listItems()).size()); }
    // Spins the loop until the server has had `n` requests.
    bool requestsReach(int n) {
        QDeadlineTimer deadline(10000);
        while (server.requests.size() < n && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return server.requests.size() >= n;
    }
};

TEST(ImageStickerGeneratorRules, PromptAddressAndClassification) {
    EXPECT_EQ(ImageStickerGenerator::endpointFor("https://a.b/v1/"), "https://a.b/v1/images/generations");
    EXPECT_EQ(ImageStickerGenerator::endpointFor("https://a.b/v1"), "https://a.b/v1/images/generations");
    EXPECT_EQ(ImageStickerGenerator::endpointFor("https://a.b/v1//"), "https://a.b/v1//images/generations");
    EXPECT_EQ(ImageStickerGenerator::normalizeForSingleSubject(QStringLiteral("  different poses of my cat ")), "one my cat");
    EXPECT_EQ(ImageStickerGenerator::normalizeForSingleSubject(QStringLiteral("Different poses of cats")), "Different poses of cats");
    EXPECT_EQ(ImageStickerGenerator::normalizeForSingleSubject(QStringLiteral("xdifferent poses ofy")), "xoney");
    EXPECT_EQ(ImageStickerGenerator::normalizeForSingleSubject(QStringLiteral("不同表情的几只橘猫")), "一只一只橘猫");
    EXPECT_EQ(ImageStickerGenerator::normalizeForSingleSubject(QStringLiteral("various ")), "various");
    EXPECT_EQ(ImageStickerGenerator::composePrompt(QStringLiteral("a cat")),
              "A single isolated sticker depicting: a cat. Centered on a fully transparent background, one subject only, cute "
              "cartoon illustration, clean vector lines, no text, no border.");
    const struct {
        int status;
        QByteArray body;
        const char* token;
    } cases[] = {
        {403, "Your Organization must be verified to use gpt-image-1", "unverified"},
        {403, "forbidden", "invalid_key"},
        {401, "", "invalid_key"},
        {404, "", "endpoint_unsupported"},
        {429, "", "quota"},
        {500, "", "server_error"},
        {503, "", "server_error"},
        {400, "UNKNOWN Endpoint here", "endpoint_unsupported"},
        {400, "bad request", "server_error"},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageStickerGenerator::classifyHttpError(c.status, c.body), c.token) << c.status << c.body.constData();
    EXPECT_EQ(ImageStickerGenerator::safeBodySnippet(QString(200, QLatin1Char('x'))).size(), 200);
    EXPECT_EQ(ImageStickerGenerator::safeBodySnippet(QString(201, QLatin1Char('x'))), QString(200, QLatin1Char('x')) + QStringLiteral("…"));
    // Plain http only to this machine; the logged address keeps no secrets.
    for (const char* ok : {"https://api.openai.com/v1", "http://127.0.0.1:9/v1", "http://localhost:8080", "http://[::1]:80/v1"}) {
        EXPECT_TRUE(ImageStickerGenerator::transportAllowed(QString::fromLatin1(ok))) << ok;
    }
    for (const char* no : {"http://api.example.com/v1", "http://10.0.0.2/v1", "ftp://127.0.0.1/", "not a url", "http://127.0.0.1.evil.com/"}) {
        EXPECT_FALSE(ImageStickerGenerator::transportAllowed(QString::fromLatin1(no))) << no;
    }
    EXPECT_EQ(ImageStickerGenerator::maskedAddress("https://user:pw@api.x.com/v1/images/generations?api-key=sk-abcdefghijklmnop#f"),
              "https://api.x.com/v1/images/generations");
}

TEST_F(ImageStickerGeneratorTest, ValidationSendsNothing) {
    EXPECT_EQ(run(5, "cat").errorToken, "prompt_too_long");
    EXPECT_EQ(run(4, "   ").errorToken, "prompt_empty");
    EXPECT_EQ(run(4, QString(2001, QLatin1Char('a'))).errorToken, "prompt_too_long");
    EXPECT_EQ(ImageStickerGenerator::validate(4, QString(2000, QLatin1Char('a'))), std::nullopt);
    for (AiProviderType type : {AiProviderType::ollama, AiProviderType::anthropic}) {
        AiConfig c = server.openAiConfig();
        c.providerType = type;
        configure(c);
        EXPECT_EQ(run(4, "cat").errorToken, "not_cloud");
    }
    AiConfig keyless = server.openAiConfig();
    keyless.apiKey.clear();
    configure(keyless);
    // The service makes no provider of a cloud configuration without a key.
    EXPECT_EQ(run(4, "cat").errorToken, "no_provider");
    // The key never crosses the network in the clear.
    AiConfig plain = server.openAiConfig();
    plain.baseUrl = QStringLiteral("http://images.example.com/v1");
    configure(plain);
    EXPECT_EQ(run(4, "cat").errorToken, "not_cloud");
    ai.reset();
    EXPECT_EQ(run(4, "cat").errorToken, "no_provider");
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(ImageStickerGeneratorTest, TheRequestIsTheImageApisAndEveryImageJoinsTheLibrary) {
    const ImageStickerResult got = run(4, QStringLiteral("  my orange cat wearing glasses  "));
    EXPECT_TRUE(got.isFullSuccess());
    EXPECT_EQ(got.successCount, 4);
    ASSERT_EQ(server.requests.size(), 1);
    const AiServerRequest& r = server.requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/v1/images/generations");
    EXPECT_EQ(r.header("Authorization"), "Bearer key-test");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    const Json body = r.json();
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"model", "prompt", "n", "size", "background", "output_format", "quality"}));
    EXPECT_EQ(body["model"], "gpt-image-1");
    EXPECT_EQ(body["n"], 4);
    EXPECT_EQ(body["size"], "1024x1024");
    EXPECT_EQ(body["background"], "transparent");
    EXPECT_EQ(body["output_format"], "png");
    EXPECT_EQ(body["quality"], "low");
    EXPECT_EQ(QString::fromStdString(body["prompt"].get<std::string>()), ImageStickerGenerator::composePrompt("my orange cat wearing glasses"));
    QStringList names;
    for (const MaterialLibraryItem& item : runSync(library.listItems())) names << item.displayName;
    names.sort();
    EXPECT_EQ(names, (QStringList{"AI: my orange ca 1", "AI: my orange ca 2", "AI: my orange ca 3", "AI: my orange ca 4"}));
}

TEST_F(ImageStickerGeneratorTest, EachAnswerOfTheServerHasItsToken) {
    const Json two = AiTestServer::imagesReply(2, 32, 500);
    Json skipped = AiTestServer::imagesReply(4, 32, 600);
    skipped["data"][2]["b64_json"] = "";
    Json undecodable = AiTestServer::imagesReply(1, 32, 700);
    undecodable["data"][0]["b64_json"] = "@@not base64@@";
    const struct {
        const char* name;
        AiServerFault fault;
        std::optional<Json> reply;
        int successes;
        std::optional<QString> token;
    } cases[] = {
        {"401", {401, R"({"error":{"message":"bad key sk-abcdefghijklmnopqrst"}})"}, {}, 0, QStringLiteral("invalid_key")},
        {"403 organization", {403, R"({"error":{"message":"Your organization must be verified"}})"}, {}, 0, QStringLiteral("unverified")},
        {"404", {404, "{}"}, {}, 0, QStringLiteral("endpoint_unsupported")},
        {"429", {429, "{}"}, {}, 0, QStringLiteral("quota")},
        {"500", {500, "{}"}, {}, 0, QStringLiteral("server_error")},
        {"200 fewer images", {}, two, 2, std::nullopt},
        {"200 an empty b64_json", {}, skipped, 3, std::nullopt},
        {"200 nothing decodes", {}, undecodable, 0, std::nullopt},
        {"200 empty data", {}, Json{{"data", Json::array()}}, 0, QStringLiteral("invalid_response")},
        {"200 an address only", {}, Json{{"data", Json::array({Json{{"url", "https://x/y.png"}}})}}, 0, std::nullopt},
        {"200 not an object", {}, Json::array(), 0, QStringLiteral("invalid_response")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault.status) server.faults << c.fault;
        if (c.reply) server.imageReplies << *c.reply;
        const ImageStickerResult got = run(4, "cat");
        EXPECT_EQ(got.successCount, c.successes);
        EXPECT_EQ(got.requestedCount, 4);
        EXPECT_EQ(got.errorToken, c.token);
        EXPECT_FALSE(got.isFullSuccess());
    }
    // The skipped third image leaves the names 1, 2 and 4.
    QStringList names;
    for (const MaterialLibraryItem& item : runSync(library.listItems())) {
        const QString n = item.displayName;
        if (n.startsWith(QStringLiteral("AI: cat"))) names << n;
    }
    EXPECT_EQ(names.size(), 5);
    EXPECT_TRUE(names.contains("AI: cat 4"));
    // The same image twice counts twice and is kept once.
    server.imageReplies << two << two;
    EXPECT_EQ(run(4, "cat").successCount, 2);
    EXPECT_EQ(run(4, "cat").successCount, 2);
    EXPECT_EQ(items(), 5);
}

TEST_F(ImageStickerGeneratorTest, NoAnswerIn240SecondsIsANetworkErrorAndAClosedPortToo) {
    auto task = generator.generate(4, QStringLiteral("cat [hold]"));
    ASSERT_TRUE(requestsReach(1));
    ASSERT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>{std::chrono::milliseconds(240000)});
    timers->advance(std::chrono::milliseconds(240000));
    const ImageStickerResult got = runSync(std::move(task));
    EXPECT_EQ(got.errorToken, "network");
    EXPECT_EQ(got.successCount, 0);
    // Nothing listening.
    AiConfig closed = server.openAiConfig();
    closed.baseUrl = QStringLiteral("http://127.0.0.1:1/v1");
    configure(closed);
    EXPECT_EQ(run(4, "cat").errorToken, "network");
}

TEST_F(ImageStickerGeneratorTest, ACancelStopsTheRequestAndKeepsWhatWasAdded) {
    // During the request: nothing added.
    auto token = std::make_shared<ImageStickerCancelToken>();
    auto task = generator.generate(4, QStringLiteral("cat [hold]"), token);
    ASSERT_TRUE(requestsReach(1));
    token->cancel();
    token->cancel();
    ImageStickerResult got = runSync(std::move(task));
    EXPECT_EQ(got.errorToken, "cancelled");
    EXPECT_EQ(got.successCount, 0);
    // Cancelled before it started: nothing is sent.
    auto early = std::make_shared<ImageStickerCancelToken>();
    early->cancel();
    EXPECT_EQ(run(4, "cat", early).errorToken, "cancelled");
    EXPECT_EQ(server.requests.size(), 1);
    // After 2 of 4 images: those 2 stay.
    auto late = std::make_shared<ImageStickerCancelToken>();
    int added = 0;
    QObject::connect(&library, &MaterialLibraryService::revisionChanged, &library, [&] {
        if (++added == 2) late->cancel();
    });
    got = run(4, "dog", late);
    EXPECT_EQ(got.errorToken, "cancelled");
    EXPECT_EQ(got.successCount, 2);
    EXPECT_EQ(items(), 2);
}

}  // namespace image_sticker_generator_test
