// The Agent API's start sequence as the home page runs it at launch and
// when the settings center closes: which token the server runs with, what
// the keychain and the settings file hold afterwards, and the server
// following the AI and Agent API switches.
#include "app/home_page/home_page_agent_api.h"
#include "app/home_page/home_page_state.h"
#include "app/notes_app.h"
#include "core/agent_api/agent_api_controller.h"
#include "core/agent_api/agent_api_server.h"
#include "core/agent_api/agent_api_wire.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QCoro/QCoroFuture>

using namespace shell_test;

namespace home_page_agent_api_test {

// A keychain that keeps secrets, whose reads fail while its writes still land.
class UnreadableKeychain : public MemoryKeychain {
public:
    UnreadableKeychain() : MemoryKeychain(true) {}
    bool failReads = false;
    // Answers a turn of the event loop later, as the Secret Service does.
    bool late = false;
    QCoro::Task<std::optional<QString>> read(QString key) override {
        if (late) co_await nextTurn();
        if (failReads) throw IoError(QStringLiteral("keychain locked"));
        co_return peek(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        if (late) co_await nextTurn();
        co_await MemoryKeychain::write(key, value);
    }
    static QCoro::Task<void> nextTurn() {
        auto turn = std::make_shared<QPromise<void>>();
        turn->start();
        QTimer::singleShot(0, [turn] { turn->finish(); });
        QFuture<void> done = turn->future();
        co_await done;
    }
};

const char* kStoredToken = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const char* kFileToken = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";

class HomePageAgentApiTest : public ::testing::Test {
protected:
    void TearDown() override {
        drainPendingWork([this] { file.store.waitForIdle(); });
        page.reset();
        app.reset();
        runSync(AgentApiServer::instance().stop());
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
    }

    // The settings file as an older build left it, then the page at launch.
    void launch(Json ai) {
        // No vault is open here. Tests that opened one may leave its
        // repository current: work of theirs still under way holds it.
        EncryptedRepo::setCurrent(nullptr);
        auto kc = std::make_unique<UnreadableKeychain>();
        keychain = kc.get();
        Keychain::setInstance(std::move(kc));
        ai["agentApiPort"] = 0;
        file.write(Json{{"app", Json{{"ai", ai}}}});
        written = file.read();
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        QObject::connect(app.get(), &NotesApp::settingsChanged, page.get(),
                         [this](const AppSettings& previous) { page->didUpdateWidget(previous); });
        agentApi = page->part<HomePageAgentApi>();
        ASSERT_NE(agentApi, nullptr);
    }
    void apply() {
        runSync(agentApi->applySettings());
        file.store.waitForIdle();
    }
    std::optional<QString> stored() const { return keychain->peek(QStringLiteral("agent-api-token")); }

    // A route behind authentication: 401 for a wrong token, else past it (500:
    // no vault is open here).
    int statusWith(const QString& token) {
        return agent_api_wire::runServed(
                   QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                    QStringLiteral("-H"), QStringLiteral("Authorization: Bearer ") + token,
                    QStringLiteral("http://127.0.0.1:%1/api/v1/tags").arg(AgentApiServer::instance().port())})
            .toInt();
    }

    static Json enabled() { return Json{{"enabled", true}, {"agentApiEnabled", true}, {"agentApiConsentGiven", true}}; }

    SettingsFile file;
    Json written;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageAgentApi* agentApi = nullptr;
    UnreadableKeychain* keychain = nullptr;
};

TEST_F(HomePageAgentApiTest, FirstStartStoresANewTokenAndLeavesTheFileAlone) {
    launch(enabled());
    apply();
    ASSERT_TRUE(AgentApiServer::instance().isRunning());
    const QString token = app->settings().aiAgentApiToken;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch()) << token.toStdString();
    EXPECT_EQ(stored(), token);
    // The app section stays as it was; the day's welcome date may join "ui_editor".
    EXPECT_EQ(file.read()["app"], written["app"]) << "the settings are not saved";
    EXPECT_EQ(statusWith(token), 500);
    EXPECT_EQ(statusWith(QString::fromLatin1(kFileToken)), 401);
    ASSERT_NE(AgentApiController::current(), nullptr);
    EXPECT_EQ(AgentApiController::current(), agentApi->controller());
}

TEST_F(HomePageAgentApiTest, AnOlderFilesTokenMovesToTheKeychainAndLeavesTheFile) {
    Json ai = enabled();
    ai["agentApiToken"] = kFileToken;
    launch(ai);
    apply();
    EXPECT_EQ(stored(), QString::fromLatin1(kFileToken));
    EXPECT_EQ(statusWith(QString::fromLatin1(kFileToken)), 500);
    const Json saved = file.read()["app"]["ai"];
    EXPECT_FALSE(saved.contains("agentApiToken")) << "saved once without it";
    EXPECT_TRUE(saved.value("agentApiEnabled", false));
}

TEST_F(HomePageAgentApiTest, TheKeychainsTokenWinsAndAnUnreadableKeychainKeepsIt) {
    struct Case {
        const char* what;
        bool failReads;
    };
    for (const Case& c : {Case{"readable", false}, Case{"unreadable", true}}) {
        SCOPED_TRACE(c.what);
        Json ai = enabled();
        ai["agentApiToken"] = kFileToken;
        launch(ai);
        runSync(keychain->MemoryKeychain::write(QStringLiteral("agent-api-token"), QString::fromLatin1(kStoredToken)));
        keychain->failReads = c.failReads;
        apply();
        ASSERT_TRUE(AgentApiServer::instance().isRunning());
        // The stored token is never written over, so configured clients keep working.
        EXPECT_EQ(stored(), QString::fromLatin1(kStoredToken));
        if (c.failReads) {
            // This run uses the file's token and keeps the file as it was.
            EXPECT_EQ(app->settings().aiAgentApiToken, QString::fromLatin1(kFileToken));
            EXPECT_EQ(statusWith(QString::fromLatin1(kFileToken)), 500);
            EXPECT_EQ(file.read()["app"], written["app"]);
        } else {
            EXPECT_EQ(app->settings().aiAgentApiToken, QString::fromLatin1(kStoredToken));
            EXPECT_EQ(statusWith(QString::fromLatin1(kStoredToken)), 500);
            EXPECT_EQ(statusWith(QString::fromLatin1(kFileToken)), 401);
        }
        TearDown();
    }
}

TEST_F(HomePageAgentApiTest, TheServerFollowsBothSwitches) {
    launch(enabled());
    apply();
    ASSERT_TRUE(AgentApiServer::instance().isRunning());
    agentApi->controller()->logAudit(QStringLiteral("GET"), QStringLiteral("/notes"), 200);
    for (bool AppSettings::*off : {&AppSettings::aiAgentApiEnabled, &AppSettings::aiEnabled}) {
        AppSettings next = app->settings();
        next.*off = false;
        app->updateFullSettings(next);
        apply();
        EXPECT_FALSE(AgentApiServer::instance().isRunning());
        next.*off = true;
        app->updateFullSettings(next);
        apply();
        EXPECT_TRUE(AgentApiServer::instance().isRunning());
    }
    // Every apply makes a new controller: the audit shown starts empty again.
    EXPECT_EQ(AgentApiController::current(), agentApi->controller());
    EXPECT_TRUE(AgentApiController::current()->auditLog().isEmpty());
}

// Changes that come while a start awaits the keychain wait their turn: two
// starts at once each made a token, and the server ran with the one the
// keychain had lost.
TEST_F(HomePageAgentApiTest, ChangesDuringAStartWaitAndTheServerRunsWithTheStoredToken) {
    launch(enabled());
    keychain->late = true;
    auto first = agentApi->applySettings();
    auto second = agentApi->applySettings();
    auto third = agentApi->applySettings(AgentApiApply::restart);
    runSync(std::move(first));
    runSync(std::move(second));
    runSync(std::move(third));
    ASSERT_TRUE(AgentApiServer::instance().isRunning());
    ASSERT_TRUE(stored().has_value());
    EXPECT_EQ(app->settings().aiAgentApiToken, *stored());
    EXPECT_EQ(statusWith(*stored()), 500);
}

// A running server is not restarted by a change (its notice asks for that);
// when the settings center closes, one that lost its port or its LAN access
// moves at once.
TEST_F(HomePageAgentApiTest, TheCentersCloseMovesAServerToItsNewPortAndOffTheNetwork) {
    QTemporaryDir certificates;
    AgentApiServer::instance().setCertificateFolder(certificates.path());
    Json ai = enabled();
    ai["agentApiAllowRemote"] = true;
    launch(ai);
    apply();
    AgentApiServer& server = AgentApiServer::instance();
    ASSERT_TRUE(server.runningConfig() && server.runningConfig()->allowRemote);

    AppSettings next = app->settings();
    next.aiAgentApiAllowRemote = false;
    app->updateFullSettings(next);
    runSync(agentApi->applySettings(AgentApiApply::match));
    EXPECT_TRUE(server.runningConfig()->allowRemote) << "a change alone restarts nothing";
    runSync(agentApi->applySettings(AgentApiApply::follow));
    ASSERT_TRUE(server.runningConfig());
    EXPECT_FALSE(server.runningConfig()->allowRemote) << "on the loopback address";

    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 freed = probe.serverPort();
    probe.close();
    next.aiAgentApiPort = freed;
    app->updateFullSettings(next);
    runSync(agentApi->applySettings(AgentApiApply::follow));
    EXPECT_EQ(server.port(), freed);
    EXPECT_EQ(statusWith(app->settings().aiAgentApiToken), 500);
    AgentApiServer::instance().setCertificateFolder(QString());
}

}  // namespace home_page_agent_api_test
