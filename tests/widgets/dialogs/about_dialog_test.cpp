// The about dialog's update row: what a forced check shows, and which
// download links of the feed leave the app.
#include "widgets/dialogs/about_dialog/about_dialog.h"

#include "core/app_settings/settings_service.h"
#include "core/http/platform_client.h"
#include "platform/keychain.h"
#include "platform/url_launcher.h"
#include "support/coro.h"
#include "utils/clock.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace about_dialog_test {

class OneFeed : public HttpClient {
public:
    int status = 200;
    QByteArray body;
    QCoro::Task<HttpResponse> send(HttpRequest) override {
        HttpResponse r;
        r.status = status;
        r.body = body;
        co_return r;
    }
};

class AboutDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
        auto launcher = std::make_unique<MemoryUrlLauncher>();
        urls = launcher.get();
        UrlLauncher::setInstance(std::move(launcher));
        UpdateService::Services s;
        s.settings = &store;
        s.clock = std::make_shared<ManualClock>();
        s.http = [feed = feed] { return feed; };
        s.feedUrl = QStringLiteral("https://updates.example.test/feed.json");
        s.runningBuild = [] { return QStringLiteral("100"); };
        s.sandboxed = [] { return false; };
        updates = std::make_unique<UpdateService>(std::move(s));
    }
    void TearDown() override { UrlLauncher::setInstance(std::make_unique<DesktopUrlLauncher>()); }

    QTemporaryDir dir;
    SettingsService store{dir.filePath(QStringLiteral("app_settings.json"))};
    std::shared_ptr<OneFeed> feed = std::make_shared<OneFeed>();
    std::unique_ptr<UpdateService> updates;
    MemoryUrlLauncher* urls = nullptr;
};

TEST_F(AboutDialogTest, AForcedCheckShowsItsOutcomeAndOnlyASecureDownloadLinkOpens) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* marker;
        const char* opened;  // empty: nothing opens
    };
    const Case cases[] = {
        {"newer, https", 200, R"({"version":"2.0","build":200,"downloads":{"linux":"https://dl.test/a.deb"}})",
         "available", "https://dl.test/a.deb"},
        {"newer, plain http", 200, R"({"version":"2.0","build":200,"downloads":{"linux":"http://dl.test/a.deb"}})",
         "available", ""},
        {"newer, a script", 200, R"({"version":"2.0","build":200,"downloads":{"linux":"javascript:void"}})",
         "available", ""},
        {"same build", 200, R"({"version":"1.0","build":100})", "latest", ""},
        {"404", 404, "", "error", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed->status = c.status;
        feed->body = QByteArray(c.body);
        CustomAboutDialogState dialog(AboutDialogInputs{}, *updates);
        runSync(dialog.runForcedCheck());
        EXPECT_FALSE(dialog.checking());
        EXPECT_EQ(dialog.marker(), QString::fromLatin1(c.marker));
        const qsizetype before = urls->opened().size();
        dialog.openDownload();
        if (*c.opened) {
            ASSERT_EQ(urls->opened().size(), before + 1);
            EXPECT_EQ(urls->opened().last(), QUrl(QString::fromLatin1(c.opened)));
            EXPECT_EQ(dialog.latestVersion(), QStringLiteral("2.0"));
        } else {
            EXPECT_EQ(urls->opened().size(), before);
        }
    }
}

// Five taps on the version line with Control and Alt held switch developer
// mode on, each within 1.5 s of the last by the taps' own times, however late
// the dialog gets to them.
TEST_F(AboutDialogTest, TheVersionGestureCountsTapsByTheirOwnTimes) {
    const struct {
        const char* name;
        qint64 apartMs;  // between taps, as the input system saw them
        bool enables;
    } cases[] = {
        {"taps 1.5 s apart, handled at once", 1500, true},
        {"taps 1.6 s apart, handled at once", 1600, false},
    };
    for (const auto& c : cases) {
        int enabled = 0;
        AboutDialogInputs in;
        in.onDevModeEnabled = [&enabled] { ++enabled; };
        CustomAboutDialogState dialog(std::move(in), *updates);
        dialog.setHeldForTests(true, true);
        for (int i = 0; i < CustomAboutDialogState::kGestureTaps; ++i) dialog.versionTapped(100'000 + i * c.apartMs);
        EXPECT_EQ(dialog.devMode(), c.enables) << c.name;
        EXPECT_EQ(enabled, c.enables ? 1 : 0) << c.name;
    }
}

}  // namespace about_dialog_test
