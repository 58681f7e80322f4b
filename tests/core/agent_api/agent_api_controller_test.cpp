// The controller's frame: security gates and permission checks read the
// settings afresh, the audit ring keeps the newest 1,000, the event stream
// follows the index and tag events, and the AI chat route answers from the
// configured provider, streamed or not.
#include "agent_api_wire.h"

#include "core/agent_api/agent_api_controller.h"
#include "core/ai/ai_service.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "services/enc_store/vault_fixture.h"
#include "support/ai_test_server.h"
#include "support/helpers.h"
#include "support/patient_ai_providers.h"

#include <QtCore/QFileInfo>

namespace agent_api_controller_test {

using namespace vault_test;
using agent_api_wire::parseReply;
using agent_api_wire::Reply;

const QString kToken = QStringLiteral("feedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedfacefeedface");

class AgentApiControllerTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        settings.aiAgentApiConsentGiven = true;
        AgentApiCallbacks callbacks;
        callbacks.getSettings = [this] { return settings; };
        controller = std::make_unique<AgentApiController>(callbacks, timers);
        // A stream that timed out on a loaded machine ended in an error frame,
        // and a connection nobody reads stays open on this fixture's stopped timers.
        AiService::instance().setProviderFactory(&patientProvider);
    }
    void TearDown() override {
        AiService::instance().setProviderFactory(nullptr);
        controller.reset();
        if (started) {
            runSync(AgentApiServer::instance().stop());
            AgentApiServer::instance().eventsHandler = nullptr;
            AgentApiServer::instance().aiChatHandler = nullptr;
            AgentApiServer::instance().listNotesHandler = nullptr;
            AgentApiServer::instance().setTimers(TimerSource::system());
            AgentApiServer::instance().setHttpLimits({});
            AgentApiServer::instance().resetLimiters();
        }
        VaultTest::TearDown();
    }
    void startServer() {
        controller->registerHandlers();
        AgentApiServer::instance().setTimers(timers);
        AgentApiConfig config;
        config.port = 0;
        config.token = kToken;
        runSync(AgentApiServer::instance().start(config));
        started = true;
        port = AgentApiServer::instance().port();
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }
    QStringList auth() const { return {QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + kToken}; }
    QByteArray get(const QByteArray& target) const {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken.toLatin1() + "\r\n\r\n";
    }

    AppSettings settings;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<AgentApiController> controller;
    bool started = false;
    quint16 port = 0;
};

TEST_F(AgentApiControllerTest, GatesRefuseInOrderAndNeedAnOpenVault) {
    // Consent is checked before anything needs the vault.
    settings.aiAgentApiConsentGiven = false;
    settings.aiAgentApiPaused = true;
    EXPECT_EQ(controller->checkSecurityGates(), Json({{"error", "consent_required"}, {"status", 403}}));
    settings.aiAgentApiConsentGiven = true;
    settings.aiAgentApiPaused = false;
    EXPECT_THROW(controller->checkSecurityGates(), StateError) << "no vault is open";

    auto repo = open(QStringLiteral("pw"));
    struct Case {
        const char* what;
        bool consent;
        bool paused;
        QStringList disabled;
        std::optional<Json> expected;
    };
    const QString key = AgentApiController::vaultDedupeKey(root);
    const QList<Case> cases = {
        {"all open", true, false, {}, std::nullopt},
        {"paused", true, true, {}, Json{{"error", "ai_paused"}, {"status", 403}}},
        {"this vault off", true, false, {QStringLiteral("/elsewhere"), key}, Json{{"error", "vault_ai_disabled"}, {"status", 403}}},
        {"another vault off", true, false, {QStringLiteral("/elsewhere")}, std::nullopt},
        {"no consent and paused", false, true, {key}, Json{{"error", "consent_required"}, {"status", 403}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings.aiAgentApiConsentGiven = c.consent;
        settings.aiAgentApiPaused = c.paused;
        settings.aiAgentApiDisabledVaults = c.disabled;
        EXPECT_EQ(controller->checkSecurityGates(), c.expected);
    }
    EXPECT_EQ(AgentApiController::vaultDedupeKey(QStringLiteral("C:\\Users\\me\\Notes")), QStringLiteral("C:/Users/me/Notes"));
}

TEST_F(AgentApiControllerTest, GatedRoutesAnswer403OrTheServersInternalError) {
    startServer();
    int ran = 0;
    AgentApiServer::instance().listNotesHandler = controller->gated([&ran](AgentApiRequestPtr, AgentApiParams) -> QCoro::Task<Json> {
        ++ran;
        co_return Json{{"notes", Json::array()}};
    });
    settings.aiAgentApiConsentGiven = false;
    Reply r = parseReply(agent_api_wire::curl(auth() << url(QStringLiteral("/api/v1/notes"))));
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, QByteArray(R"({"error":"consent_required"})"));
    settings.aiAgentApiConsentGiven = true;
    r = parseReply(agent_api_wire::curl(auth() << url(QStringLiteral("/api/v1/notes"))));
    EXPECT_EQ(r.status, 500) << "no vault is open";
    EXPECT_EQ(r.json()["error"], "Internal server error");
    EXPECT_EQ(ran, 0);
    auto repo = open(QStringLiteral("pw"));
    r = parseReply(agent_api_wire::curl(auth() << url(QStringLiteral("/api/v1/notes"))));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(ran, 1);
    // Pausing in the settings takes effect with the very next request.
    settings.aiAgentApiPaused = true;
    r = parseReply(agent_api_wire::curl(auth() << url(QStringLiteral("/api/v1/notes"))));
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.body, QByteArray(R"({"error":"ai_paused"})"));
}

TEST_F(AgentApiControllerTest, PermissionsFollowTheSettingsAndMcpMapsOntoThem) {
    settings.aiAgentApiAllowRead = settings.aiAgentApiAllowCreate = settings.aiAgentApiAllowModify =
        settings.aiAgentApiAllowDelete = true;
    for (auto check : {&AgentApiController::checkReadPermission, &AgentApiController::checkCreatePermission,
                       &AgentApiController::checkModifyPermission, &AgentApiController::checkDeletePermission}) {
        EXPECT_EQ((controller.get()->*check)(), std::nullopt);
    }
    struct Off {
        bool AppSettings::*setting;
        std::optional<Json> (AgentApiController::*check)() const;
        const char* error;
    };
    const QList<Off> offs = {
        {&AppSettings::aiAgentApiAllowRead, &AgentApiController::checkReadPermission, "Read permission denied"},
        {&AppSettings::aiAgentApiAllowCreate, &AgentApiController::checkCreatePermission, "Create permission denied"},
        {&AppSettings::aiAgentApiAllowModify, &AgentApiController::checkModifyPermission, "Modify permission denied"},
        {&AppSettings::aiAgentApiAllowDelete, &AgentApiController::checkDeletePermission, "Delete permission denied"},
    };
    for (const Off& o : offs) {
        SCOPED_TRACE(o.error);
        settings.*o.setting = false;
        EXPECT_EQ((controller.get()->*o.check)(), Json({{"error", o.error}, {"status", 403}}));
        settings.*o.setting = true;
    }

    auto action = [](std::optional<ActionMcpPermission> p, ActionSafety s) {
        ActionDef d;
        d.mcpPermission = p;
        d.safety = s;
        return d;
    };
    const Json notViaMcp = {{"error", "Action not permitted via MCP"}, {"status", 403}};
    // Everything granted: only a dangerous action without a permission is refused.
    EXPECT_EQ(controller->mcpPermissionFor(action(std::nullopt, ActionSafety::dangerous)), notViaMcp);
    EXPECT_EQ(controller->mcpPermissionFor(action(std::nullopt, ActionSafety::safe)), std::nullopt);
    // Everything withdrawn.
    settings.aiAgentApiAllowRead = settings.aiAgentApiAllowCreate = settings.aiAgentApiAllowModify =
        settings.aiAgentApiAllowDelete = false;
    struct Case {
        std::optional<ActionMcpPermission> permission;
        ActionSafety safety;
        std::optional<Json> expected;
    };
    const QList<Case> cases = {
        {ActionMcpPermission::read, ActionSafety::dangerous, Json{{"error", "Read permission denied"}, {"status", 403}}},
        {ActionMcpPermission::create, ActionSafety::safe, Json{{"error", "Create permission denied"}, {"status", 403}}},
        {ActionMcpPermission::modify, ActionSafety::safe, Json{{"error", "Modify permission denied"}, {"status", 403}}},
        {ActionMcpPermission::delete_, ActionSafety::safe, Json{{"error", "Delete permission denied"}, {"status", 403}}},
        {ActionMcpPermission::none, ActionSafety::dangerous, std::nullopt},
        {std::nullopt, ActionSafety::safe, Json{{"error", "Read permission denied"}, {"status", 403}}},
        {std::nullopt, ActionSafety::confirmation, Json{{"error", "Modify permission denied"}, {"status", 403}}},
        {std::nullopt, ActionSafety::dangerous, notViaMcp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.safety) * 10 + (c.permission ? int(*c.permission) : 9));
        EXPECT_EQ(controller->mcpPermissionFor(action(c.permission, c.safety)), c.expected);
    }
}

TEST_F(AgentApiControllerTest, TheAuditKeepsTheNewest1000AndANewControllerStartsEmpty) {
    for (int i = 0; i < 1000; ++i) controller->logAudit(QStringLiteral("GET"), QStringLiteral("/notes/%1").arg(i), 200);
    EXPECT_EQ(controller->auditLog().size(), 1000);
    EXPECT_EQ(controller->auditLog().first().path, QStringLiteral("/notes/0"));
    const QList<AuditLogEntry> copy = controller->auditLog();
    controller->logAudit(QStringLiteral("POST"), QStringLiteral("/notes"), 201, QStringLiteral("n1"), QStringLiteral("create"));
    const QList<AuditLogEntry> after = controller->auditLog();
    ASSERT_EQ(after.size(), 1000);
    EXPECT_EQ(after.first().path, QStringLiteral("/notes/1")) << "the first one logged is gone";
    EXPECT_EQ(after.last().action, QStringLiteral("create"));
    EXPECT_EQ(copy.last().path, QStringLiteral("/notes/999")) << "an earlier copy does not change";

    const Json bare = after.first().toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : bare.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ts", "method", "path", "status"}));
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(bare["ts"].get<std::string>()), Qt::ISODateWithMs).isValid());
    controller->logAudit(QStringLiteral("POST"), QStringLiteral("/notes/n2/resources"), 201, QStringLiteral("n2"),
                         QStringLiteral("upload_resource"), 42);
    const Json full = controller->auditLog().last().toJson();
    keys.clear();
    for (const auto& [k, v] : full.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"ts", "method", "path", "status", "contentLength", "noteId", "action"}));

    EXPECT_EQ(AgentApiController::current(), controller.get());
    AgentApiCallbacks callbacks;
    callbacks.getSettings = [this] { return settings; };
    AgentApiController next(callbacks, timers);
    EXPECT_EQ(AgentApiController::current(), &next);
    EXPECT_TRUE(next.auditLog().isEmpty());
}

TEST_F(AgentApiControllerTest, TheEventStreamReachesAnEventSourceClient) {
    auto repo = open(QStringLiteral("pw"));
    startServer();
    ASSERT_TRUE(QFileInfo::exists(testSourcePath("../node_modules/eventsource/package.json")))
        << "the npm clients are missing: scripts/install-deps.sh installs them";
    QProcess node;
    node.start(QStringLiteral("node"), {testSourcePath("core/agent_api/events_client.mjs"), url(QStringLiteral("/api/v1/events")),
                                        kToken, QStringLiteral("5")});
    ASSERT_TRUE(agent_api_wire::waitUntil([&] { return controller->liveSubscriptionCount() == 2; }, 15000))
        << node.readAllStandardError().toStdString();
    Q_EMIT DerivedService::instance().updates(DerivedIndexEvent::noteUpdated(QStringLiteral("n1")));
    Q_EMIT DerivedService::instance().updates(DerivedIndexEvent::rebuildStarted());
    Q_EMIT DerivedService::instance().updates(DerivedIndexEvent::rebuildFailed(QStringLiteral("disk full")));
    TagsChangedEvent tags;
    tags.noteId = QStringLiteral("n2");
    tags.oldHash = QStringLiteral("1");
    tags.newHash = QStringLiteral("2");
    tags.timestamp = 1'700'000'000'123;
    Q_EMIT TagServiceV2::instance().tagsChanged(tags);
    ASSERT_TRUE(agent_api_wire::waitUntil([&] { return node.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(node.readAllStandardOutput()),
              QStringLiteral("connected {\"filters\":null}\n"
                             "note_updated {\"noteId\":\"n1\"}\n"
                             "rebuild_started {}\n"
                             "rebuild_failed {\"error\":\"disk full\"}\n"
                             "tags_changed {\"noteId\":\"n2\",\"oldHash\":\"1\",\"newHash\":\"2\"}\n"));
    // The client went away: its two subscriptions end and one audit entry stays.
    ASSERT_TRUE(agent_api_wire::waitUntil([&] { return controller->liveSubscriptionCount() == 0; }));
    ASSERT_EQ(controller->auditLog().size(), 1);
    EXPECT_EQ(controller->auditLog().first().toJson()["action"], "sse_stream");
    EXPECT_EQ(controller->auditLog().first().path, QStringLiteral("/events"));
}

TEST_F(AgentApiControllerTest, AFilteredStreamSendsOnlyItsEventsAndHeartbeats) {
    auto repo = open(QStringLiteral("pw"));
    startServer();
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(agent_api_wire::waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    s.write(get("/api/v1/events?filter=%20tags_changed%20,%20note_removed"));
    ASSERT_TRUE(agent_api_wire::waitUntil([&] { return controller->liveSubscriptionCount() == 2; }));
    Q_EMIT DerivedService::instance().updates(DerivedIndexEvent::noteUpdated(QStringLiteral("n1")));
    Q_EMIT DerivedService::instance().updates(DerivedIndexEvent::noteRemoved(QStringLiteral("n3")));
    timers->advance(AgentApiController::kHeartbeat);
    QByteArray got;
    ASSERT_TRUE(agent_api_wire::waitUntil([&] {
        got += s.readAll();
        return got.contains(": heartbeat\n\n");
    }));
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(got.contains("Content-Type: text/event-stream\r\n"));
    EXPECT_FALSE(got.contains("Access-Control-Allow-Origin"));
    EXPECT_FALSE(got.contains("event: connected")) << "the filter leaves it out";
    EXPECT_FALSE(got.contains("note_updated"));
    EXPECT_TRUE(got.contains("event: note_removed\ndata: {\"ts\":"));
    // Dispose ends the subscriptions of a stream still open.
    controller->dispose();
    EXPECT_EQ(controller->liveSubscriptionCount(), 0);
    s.abort();
}

TEST_F(AgentApiControllerTest, AiChatAnswersStreamedAndWhole) {
    auto repo = open(QStringLiteral("pw"));
    startServer();
    // No provider yet.
    Reply r = parseReply(agent_api_wire::curl(auth() << QStringLiteral("-d") << QStringLiteral(R"({"userPrompt":"hi"})")
                                                      << url(QStringLiteral("/api/v1/ai/chat"))));
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.json()["error"], "AI provider is not configured");

    AiTestServer provider;
    ASSERT_TRUE(provider.listen());
    provider.pieces = {QStringLiteral("Hel"), QStringLiteral("lo"), QStringLiteral("!")};
    AiConfig config = AiConfig::initial();
    config.providerType = AiProviderType::openaiCompatible;
    config.baseUrl = provider.openAiBase();
    config.apiKey = QStringLiteral("sk-secret-key-123");
    config.model = QStringLiteral("test-chat");
    config.enabled = true;
    runSync(AiService::instance().init(config));

    auto chat = [&](const QByteArray& body) {
        return parseReply(agent_api_wire::curl(auth() << QStringLiteral("-N") << QStringLiteral("-d") << QString::fromUtf8(body)
                                                      << url(QStringLiteral("/api/v1/ai/chat"))));
    };
    r = chat(R"({"userPrompt":"hi"})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.headers.value(QStringLiteral("content-type")), QStringLiteral("text/event-stream"));
    EXPECT_EQ(r.body, QByteArray("event: token\ndata: {\"content\":\"Hel\"}\n\n"
                                 "event: token\ndata: {\"content\":\"lo\"}\n\n"
                                 "event: token\ndata: {\"content\":\"!\"}\n\n"
                                 "event: done\ndata: {\"finished\":true}\n\n"));

    r = chat(R"({"userPrompt":"hi","stream":false,"temperature":1,"maxTokens":512.9,"history":[{"role":"user","content":"before"}]})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["content"], "Hello from the local model.");
    EXPECT_EQ(r.json()["model"], "test-chat");
    EXPECT_EQ(r.json()["usage"], Json({{"inputTokens", 12}, {"outputTokens", 7}}));
    const Json sent = provider.requests.last().json();
    EXPECT_EQ(sent["temperature"], 1.0);
    EXPECT_EQ(sent["max_tokens"], 512);
    EXPECT_EQ(sent["messages"].size(), 2u);

    EXPECT_EQ(chat(R"({"systemPrompt":"x"})").json(), Json({{"error", "userPrompt is required"}}));
    EXPECT_EQ(chat(R"({"userPrompt":"hi","history":[{"role":1}]})").status, 400);

    // A refusal of the provider: its status without streaming, one error event with it.
    provider.faults = {{401, R"({"error":{"message":"bad key sk-secret-key-123"}})"}};
    r = chat(R"({"userPrompt":"hi","stream":false})");
    EXPECT_EQ(r.status, 401);
    EXPECT_FALSE(r.body.contains("sk-secret-key-123"));
    provider.faults = {{401, R"({"error":{"message":"bad key"}})"}};
    r = chat(R"({"userPrompt":"hi"})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body.count("event: error\n"), 1);
    EXPECT_FALSE(r.body.contains("event: done"));

    const QList<AuditLogEntry> audit = controller->auditLog();
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(audit[0].action, QStringLiteral("ai_chat_stream"));
    EXPECT_EQ(audit[1].action, QStringLiteral("ai_chat"));
    runSync(AiService::instance().init(AiConfig::initial()));
}

// A connection whose client takes in nothing more: its own buffer holds a
// byte, the system's a few kilobytes.
void neverRead(QTcpSocket& s, quint16 port) {
    s.setReadBufferSize(1);
    s.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(agent_api_wire::waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    s.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}

// Each stream queues at most its cap for a client that stopped reading, then
// the connection goes: the events' subscriptions end, the model's answer is
// cut off. Without the cap both grew as long as events and tokens came.
TEST_F(AgentApiControllerTest, AStreamToAClientThatStoppedReadingIsDroppedPastItsCap) {
    auto repo = open(QStringLiteral("pw"));
    HttpServerLimits limits;
    limits.outputCap = 64 * 1024;
    AgentApiServer::instance().setHttpLimits(limits);
    startServer();
    QTcpSocket events;
    neverRead(events, port);
    events.write(get("/api/v1/events"));
    ASSERT_TRUE(agent_api_wire::waitUntil([&] { return controller->liveSubscriptionCount() == 2; }));
    // 4 KB an event: 20,000 of them are 80 MB, far more than the system's
    // buffers of the two ends hold.
    const QString id(4000, u'n');
    int sent = 0;
    while (controller->liveSubscriptionCount() > 0 && sent < 20'000) {
        Q_EMIT DerivedService::instance().updates(DerivedIndexEvent::noteUpdated(id));
        if (++sent % 8 == 0) QCoreApplication::processEvents();
    }
    EXPECT_EQ(controller->liveSubscriptionCount(), 0) << "still subscribed after " << sent << " events";
    EXPECT_LT(sent, 5'000);
    EXPECT_TRUE(agent_api_wire::waitUntil([] { return AgentApiServer::instance().connectionCount() == 0; }));
    EXPECT_EQ(controller->auditLog().size(), 1) << "the stream's end is recorded as a client's going";

    AiTestServer provider;
    ASSERT_TRUE(provider.listen());
    for (int i = 0; i < 5'000; ++i) provider.pieces << QString(2000, u'x');
    provider.pieceDelayMs = 0;
    AiConfig config = provider.openAiConfig();
    config.enabled = true;
    runSync(AiService::instance().init(config));
    QTcpSocket chat;
    neverRead(chat, port);
    const QByteArray body = R"({"userPrompt":"hi"})";
    chat.write("POST /api/v1/ai/chat HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken.toLatin1() +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    ASSERT_TRUE(agent_api_wire::waitUntil([] { return AgentApiServer::instance().connectionCount() == 1; }));
    // The cap drops the connection, or the whole answer goes out and is
    // recorded: on a loaded machine the 10 MB take longer than any fixed wait.
    EXPECT_TRUE(agent_api_wire::waitUntil(
        [&] { return AgentApiServer::instance().connectionCount() == 0 || controller->auditLog().size() > 1; }, 600'000));
    EXPECT_EQ(AgentApiServer::instance().connectionCount(), 0) << "the answer of 10 MB went on into a connection nobody reads";
    EXPECT_EQ(controller->auditLog().size(), 1) << "no answer was delivered";
    runSync(AiService::instance().init(AiConfig::initial()));
}

}  // namespace agent_api_controller_test
