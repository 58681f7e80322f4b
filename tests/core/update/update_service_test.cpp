// The release check: what each feed answer leaves as the state, the once-a-day
// throttle on a manual clock, and the download link a feed entry gives.
#include "core/app_settings/settings_service.h"
#include "core/http/platform_client.h"
#include "core/update/update_service.h"
#include "platform/keychain.h"
#include "support/coro.h"
#include "utils/clock.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace update_service_test {

class FeedServer : public HttpClient {
public:
    int status = 200;
    QByteArray body;
    // Thrown instead of answering when set ("network_error", "timeout").
    QString failure;
    int requests = 0;
    HttpRequest last;

    QCoro::Task<HttpResponse> send(HttpRequest request) override {
        ++requests;
        last = request;
        if (!failure.isEmpty()) throw IoError(QStringLiteral("no answer"), QString(), failure);
        HttpResponse r;
        r.status = status;
        r.body = body;
        co_return r;
    }
};

class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
        store = std::make_unique<SettingsService>(dir.filePath(QStringLiteral("app_settings.json")));
    }

    std::unique_ptr<UpdateService> makeService(QString running = QStringLiteral("100"), bool sandboxed = false) {
        UpdateService::Services s;
        s.settings = store.get();
        s.clock = clock;
        s.http = [server = server] { return server; };
        s.feedUrl = QStringLiteral("https://updates.example.test/feed.json");
        s.runningBuild = [running] { return running; };
        s.sandboxed = [sandboxed] { return sandboxed; };
        return std::make_unique<UpdateService>(std::move(s));
    }

    AppSettings stored() { return runSync(store->loadApp()); }
    void store_(const std::function<void(AppSettings&)>& edit) {
        AppSettings s = stored();
        edit(s);
        runSync(store->saveApp(s));
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsService> store;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'800'000'000'000);
    std::shared_ptr<FeedServer> server = std::make_shared<FeedServer>();
};

TEST_F(UpdateServiceTest, EachFeedAnswerLeavesItsState) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* failure;
        bool force;
        UpdateState want;
        bool stamped;  // the time of the check is stored
    };
    const Case cases[] = {
        {"newer build", 200, R"({"version":"2.0.0","build":101,"downloads":{"linux":"https://x.test/l"}})", "", false,
         UpdateState::available, true},
        {"same build", 200, R"({"version":"1.0.0","build":100})", "", false, UpdateState::upToDate, true},
        {"older build", 200, R"({"version":"0.9.0","build":99})", "", false, UpdateState::upToDate, true},
        {"no build at all", 200, R"({"version":"3.0.0"})", "", false, UpdateState::upToDate, true},
        {"fraction cut toward zero", 200, R"({"build":100.9})", "", false, UpdateState::upToDate, true},
        {"404", 404, "", "", false, UpdateState::error, false},
        {"404 forced", 404, "", "", true, UpdateState::error, false},
        {"version as a number", 200, R"({"version":2,"build":500})", "", false, UpdateState::idle, false},
        {"version as a number, forced", 200, R"({"version":2,"build":500})", "", true, UpdateState::error, false},
        {"download link not a text", 200, R"({"build":500,"downloads":{"linux":7}})", "", true, UpdateState::error,
         false},
        {"release notes with a number", 200, R"({"build":500,"release_notes":{"en":1}})", "", true,
         UpdateState::error, false},
        {"top level a list", 200, R"([{"build":500}])", "", true, UpdateState::error, false},
        {"not JSON", 200, "<html>", "", true, UpdateState::error, false},
        {"no network, forced", 0, "", "network_error", true, UpdateState::idle, false},
        {"time limit, forced", 0, "", "timeout", true, UpdateState::error, false},
        {"time limit, unforced", 0, "", "timeout", false, UpdateState::idle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_([](AppSettings& s) { s.lastUpdateCheckMs = 0; });
        server->status = c.status;
        server->body = QByteArray(c.body);
        server->failure = QString::fromLatin1(c.failure);
        auto service = makeService();
        runSync(service->checkForUpdate(c.force));
        EXPECT_EQ(server->last.url.toString(), QStringLiteral("https://updates.example.test/feed.json"));
        EXPECT_EQ(server->last.timeout, std::chrono::milliseconds(5000));
        EXPECT_EQ(service->state(), c.want);
        EXPECT_EQ(service->latestInfo().has_value(), c.want == UpdateState::available);
        EXPECT_EQ(stored().lastUpdateCheckMs, c.stamped ? clock->nowMs() : 0);
    }
}

TEST_F(UpdateServiceTest, AnUnforcedCheckRunsOnceADayButTheFirstOfARunAndForcedOnesAlways) {
    const qint64 day = UpdateService::kThrottleMs;
    server->body = R"({"build":1})";
    store_([&](AppSettings& s) { s.lastUpdateCheckMs = clock->nowMs() - 60'000; });
    auto service = makeService();
    // The first check of a run ignores the stamp of the last one.
    runSync(service->checkForUpdate());
    EXPECT_EQ(server->requests, 1);
    clock->advanceMs(day - 60'000);
    runSync(service->checkForUpdate());
    EXPECT_EQ(server->requests, 1) << "23 h 59 min after the last check";
    runSync(service->checkForUpdate(true));
    EXPECT_EQ(server->requests, 2) << "a forced check";
    clock->advanceMs(day);
    runSync(service->checkForUpdate());
    EXPECT_EQ(server->requests, 3) << "24 h exactly";
}

TEST_F(UpdateServiceTest, ASandboxedBuildOrAutomaticChecksOffAskNothing) {
    server->body = R"({"build":500})";
    auto sandboxed = makeService(QStringLiteral("100"), true);
    runSync(sandboxed->checkForUpdate(true));
    EXPECT_EQ(server->requests, 0);
    EXPECT_EQ(sandboxed->state(), UpdateState::idle);

    store_([](AppSettings& s) { s.autoCheckUpdates = false; });
    auto service = makeService();
    runSync(service->checkForUpdate());
    EXPECT_EQ(server->requests, 0);
    EXPECT_EQ(stored().lastUpdateCheckMs, 0);
    runSync(service->checkForUpdate(true));
    EXPECT_EQ(server->requests, 1);
    EXPECT_EQ(service->state(), UpdateState::available);
}

TEST_F(UpdateServiceTest, ARunningBuildThatIsNoNumberCountsAsZero) {
    server->body = R"({"build":1})";
    auto service = makeService(QStringLiteral("dev"));
    runSync(service->checkForUpdate(true));
    EXPECT_EQ(service->state(), UpdateState::available);
}

TEST_F(UpdateServiceTest, AFeedOverPlainHttpIsNotRead) {
    UpdateService::Services s;
    s.settings = store.get();
    s.clock = clock;
    s.http = [server = server] { return server; };
    s.feedUrl = QStringLiteral("http://updates.example.test/feed.json");
    s.runningBuild = [] { return QStringLiteral("1"); };
    s.sandboxed = [] { return false; };
    UpdateService service(std::move(s));
    runSync(service.checkForUpdate(true));
    EXPECT_EQ(server->requests, 0);
    EXPECT_EQ(service.state(), UpdateState::error);
}

TEST(UpdateInfoTest, TheDownloadLinkIsThisPlatformsElseTheFirstElseTheDownloadPage) {
    struct Case {
        const char* name;
        const char* feed;
        const char* want;  // empty: the product's download page
    };
    const Case cases[] = {
        {"this platform", R"({"downloads":{"windows":"https://x.test/w","linux":"https://x.test/l"}})",
         "https://x.test/l"},
        {"only another", R"({"downloads":{"windows":"https://x.test/w","macos":"https://x.test/m"}})",
         "https://x.test/w"},
        {"none", R"({"downloads":{}})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateInfo info = UpdateInfo::fromJson(*json::parseObject(QByteArray(c.feed)));
        const QString link = info.downloadUrl();
        if (*c.want) {
            EXPECT_EQ(link, QString::fromLatin1(c.want));
        } else {
            EXPECT_TRUE(link.endsWith(QStringLiteral("/download"))) << link.toStdString();
        }
    }
    EXPECT_EQ(update_models::platformKey(), QStringLiteral("linux"));
}

}  // namespace update_service_test
