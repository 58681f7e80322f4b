// The home page's side of the settings center and the about dialog: the
// hint without a vault, the commands that open them, and changes made in
// them reaching the root and the settings file.
#include "app/home_page/home_page_settings.h"
#include "app/home_page/maintenance/home_page_maintenance.h"
#include "core/agent_api/agent_api_server.h"
#include "platform/keychain.h"
#include "utils/errors.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_tab_commands.h"
#include "app/notes_app.h"
#include "core/commands/command_tables.h"
#include "core/http/platform_client.h"
#include "core/update/update_service.h"
#include "utils/clock.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/newer_build_feed.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>
#include <QtCore/QScopeGuard>
#include <QtNetwork/QTcpServer>
#include <QtTest/QSignalSpy>

using namespace shell_test;

namespace home_page_settings_test {

class HomePageSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        updates = update_test::serviceOfferingANewerBuild(&file.store);
        previousUpdates = UpdateService::setInstanceForTests(updates.get());
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        // As the application's entry wires them.
        QObject::connect(app.get(), &NotesApp::settingsChanged, page.get(),
                         [this](const AppSettings& previous) { page->didUpdateWidget(previous); });
        settings = page->part<HomePageSettings>();
        ASSERT_NE(settings, nullptr);
        HomePageSettings::Views views;
        views.settings = [this](SettingsDialogInputs in) -> QCoro::Task<void> {
            opened << in;
            co_return;
        };
        views.about = [this](AboutDialogInputs in) -> QCoro::Task<void> {
            abouts << in;
            co_return;
        };
        views.alert = [this](QString title, QString text) -> QCoro::Task<void> {
            alerts << title + QLatin1Char('|') + text;
            co_return;
        };
        settings->setViews(views);
    }
    void TearDown() override {
        // The root's saves still running end before what they use goes.
        drainPendingWork([this] { file.store.waitForIdle(); });
        page.reset();
        app.reset();
        UpdateService::setInstanceForTests(previousUpdates);
        setInterfaceChinese(false);
    }
    // The settings file's "app" section once the root's save has landed.
    Json savedAppWhen(const std::function<bool(const Json&)>& done) {
        QElapsedTimer t;
        t.start();
        Json app;
        while (t.elapsed() < 3000) {
            QCoreApplication::processEvents();
            app = file.read().value("app", Json::object());
            if (done(app)) break;
        }
        return app;
    }

    ShellVault vault;
    SettingsFile file;
    std::unique_ptr<UpdateService> updates;
    UpdateService* previousUpdates = nullptr;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageSettings* settings = nullptr;
    QList<SettingsDialogInputs> opened;
    QList<AboutDialogInputs> abouts;
    QStringList alerts;
};

TEST_F(HomePageSettingsTest, WithoutAVaultOnlyTheHintIsShownInTheInterfaceLanguage) {
    for (const bool zh : {false, true}) {
        setInterfaceChinese(zh);
        runSync(settings->openSettingsCenter());
    }
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("Hint|Please open a vault first"),
                                   QStringLiteral("提示|请先打开一个笔记库")}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(HomePageSettingsTest, TheSettingsAndAboutCommandsOpenTheirDialogs) {
    page->setVaultFolder(vault.root);
    initializeCommands();
    HomePageTabs* tabs = page->part<HomePageTabs>();
    tabs->commands().bindCommands();
    for (const char* id : {"app.settings", "vault.switch", "vault.create"}) {
        SCOPED_TRACE(id);
        const int before = int(opened.size());
        EXPECT_TRUE(tabs->commands().runCommand(QString::fromLatin1(id)));
        QCoreApplication::processEvents();
        ASSERT_EQ(opened.size(), before + 1);
        EXPECT_FALSE(opened.last().initialSection.has_value()) << "opens at the first section";
    }
    EXPECT_TRUE(tabs->commands().runCommand(QStringLiteral("help.about")));
    QCoreApplication::processEvents();
    EXPECT_EQ(abouts.size(), 1);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(HomePageSettingsTest, TheVaultCentersSyncAccountButtonsOpenTheSyncSection) {
    page->setVaultFolder(vault.root);
    auto* maintenance = page->part<HomePageMaintenance>();
    ASSERT_NE(maintenance, nullptr);
    MaintenanceCenterCallbacks given;
    HomePageMaintenance::Views views;
    views.center = [&given](std::optional<QString>, MaintenanceCenterValues, MaintenanceCenterCallbacks cb) {
        given = std::move(cb);
        return static_cast<MaintenanceCenterState*>(nullptr);
    };
    maintenance->setViews(std::move(views));
    runSync(maintenance->openMaintenanceCenter(QStringLiteral("sync")));
    // "Manage Sync Account" and "Already configured? Open Settings" share it.
    ASSERT_TRUE(given.onOpenSyncSettings);
    given.onOpenSyncSettings();
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().initialSection, std::optional<QString>(QStringLiteral("sync")));
}

TEST_F(HomePageSettingsTest, AChangeInTheSettingsCenterReachesTheRootAndTheFile) {
    page->setVaultFolder(vault.root);
    runSync(settings->openSettingsCenter(QStringLiteral("appearance")));
    ASSERT_EQ(opened.size(), 1);
    SettingsDialogInputs& in = opened.first();
    EXPECT_EQ(in.initialSection, std::optional<QString>(QStringLiteral("appearance")));
    EXPECT_EQ(in.themeMode, app->themeModeText());

    AppSettings next = in.settings;
    next.locale = QStringLiteral("zh");
    next.clearClipboardAfterSeconds = 45;
    in.onChanged(next);
    EXPECT_TRUE(app->isChinese()) << "the language follows at once";
    EXPECT_EQ(page->pageSettings().clearClipboardAfterSeconds, 45);
    const Json saved = savedAppWhen([](const Json& a) { return a.value("locale", std::string()) == "zh"; });
    EXPECT_EQ(saved.value("locale", std::string()), "zh");
    EXPECT_EQ(saved.value("clearClipboardAfterSeconds", 0), 45);

    // The theme controls work on the root's own values.
    const QString mode = in.onToggleThemeMode();
    EXPECT_EQ(mode, app->themeModeText());
    in.onPickSeed(QColor(0xFF0061A4));
    EXPECT_EQ(app->seedColor(), QColor(0xFF0061A4));
}

TEST_F(HomePageSettingsTest, TheAboutDialogsSwitchesAreStored) {
    page->setVaultFolder(vault.root);
    runSync(settings->showAboutDialog());
    ASSERT_EQ(abouts.size(), 1);
    EXPECT_FALSE(abouts[0].devModeEnabled);
    EXPECT_TRUE(static_cast<bool>(abouts[0].onShowLicenses)) << "the licences tile opens its page";
    abouts[0].onDevModeEnabled();
    abouts[0].onAutoCheckChanged(false);
    EXPECT_TRUE(app->settings().devModeEnabled);
    EXPECT_FALSE(app->settings().autoCheckUpdates);
    const Json saved = savedAppWhen([](const Json& a) { return a.value("devModeEnabled", false); });
    EXPECT_TRUE(saved.value("devModeEnabled", false));
}

TEST_F(HomePageSettingsTest, TheHelpButtonsDotFollowsTheReleaseCheck) {
    QSignalSpy changed(settings, &HomePageSettings::updateAvailableChanged);
    EXPECT_FALSE(settings->updateAvailable());
    runSync(updates->checkForUpdate(true));
    EXPECT_TRUE(settings->updateAvailable());
    EXPECT_GE(changed.count(), 1);
    updates->reset();
    EXPECT_FALSE(settings->updateAvailable());
}

TEST_F(HomePageSettingsTest, RestartServerStartsTheAgentApiAgainAndSaysWhenItCannot) {
    Keychain::setInstance(std::make_unique<MemoryKeychain>());
    AgentApiServer& server = AgentApiServer::instance();
    const auto stopAtEnd = qScopeGuard([&] { runSync(server.stop()); });
    AppSettings s = app->settings();
    s.aiEnabled = true;
    s.aiAgentApiEnabled = true;
    s.aiAgentApiPort = 0;
    app->updateFullSettings(s);
    runSync(settings->restartAgentApi());
    ASSERT_TRUE(server.isRunning());
    runSync(settings->restartAgentApi());
    EXPECT_TRUE(server.isRunning()) << "stopped, then started again";

    // A port another program holds: the failure reaches the pane.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    s.aiAgentApiPort = taken.serverPort();
    app->updateFullSettings(s);
    EXPECT_THROW(runSync(settings->restartAgentApi()), AppError);
    EXPECT_FALSE(server.isRunning());

    // Off: a restart only stops.
    s.aiAgentApiEnabled = false;
    app->updateFullSettings(s);
    EXPECT_NO_THROW(runSync(settings->restartAgentApi()));
    EXPECT_FALSE(server.isRunning());
}

// The server follows its switch as it is turned, while the center is still
// open: before, it started only once the center closed, or on "Restart Server".
TEST_F(HomePageSettingsTest, TheAgentApiSwitchStartsAndStopsTheServerWhileTheCenterIsOpen) {
    Keychain::setInstance(std::make_unique<MemoryKeychain>(true));
    AgentApiServer& server = AgentApiServer::instance();
    const auto stopAtEnd = qScopeGuard([&] { runSync(server.stop()); });
    auto closing = std::make_shared<QPromise<void>>();
    closing->start();
    HomePageSettings::Views views;
    views.settings = [this, closing](SettingsDialogInputs in) -> QCoro::Task<void> {
        opened << in;
        QFuture<void> closed = closing->future();
        co_await closed;
    };
    settings->setViews(views);
    page->setVaultFolder(vault.root);
    auto center = settings->openSettingsCenter(QStringLiteral("aiSettings"));
    ASSERT_EQ(opened.size(), 1);
    const auto until = [](const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents();
        return done();
    };
    AppSettings next = opened.first().settings;
    next.aiEnabled = true;
    next.aiAgentApiConsentGiven = true;
    next.aiAgentApiEnabled = true;
    next.aiAgentApiPort = 0;
    opened.first().onChanged(next);
    EXPECT_TRUE(until([&] { return server.isRunning(); })) << "on: started at once";
    EXPECT_TRUE(settings->settingsOpen());
    next.aiAgentApiEnabled = false;
    opened.first().onChanged(next);
    EXPECT_TRUE(until([&] { return !server.isRunning(); })) << "off: stopped at once";
    closing->finish();
    runSync(std::move(center));
}

}  // namespace home_page_settings_test
