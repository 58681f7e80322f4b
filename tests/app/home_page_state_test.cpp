#include "app/home_page/home_page_fired_reminders.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_warm_up.h"
#include "core/templates/template_manager.h"
#include "core/background_flush_bridge/background_flush_bridge.h"
#include "models/note_model.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/save_manager/save_manager.h"
#include "support/coro.h"
#include "support/shell_doubles.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

// What the platform says when the application goes to the background and back.
void emitAppState(Qt::ApplicationState state) { Q_EMIT qGuiApp->applicationStateChanged(state); }

// A part that writes down every step it is called at.
class RecordingPart : public HomePagePart {
    Q_OBJECT
public:
    RecordingPart(HomePageState& page, QStringList* log) : HomePagePart(page, QStringLiteral("recording")), log_(log) {}
    void initStep(HomeInitStep step) override { *log_ << QStringLiteral("init:%1").arg(int(step)); }
    void firstFrameStep(HomeFrameStep step) override { *log_ << QStringLiteral("frame:%1").arg(int(step)); }
    void disposeStep(HomeDisposeStep step) override { *log_ << QStringLiteral("dispose:%1").arg(int(step)); }
    void lifecycleChanged(AppLifecycle state) override { *log_ << QStringLiteral("lifecycle:%1").arg(int(state)); }
    void settingsChanged(const AppSettings&) override { *log_ << QStringLiteral("settings"); }

private:
    QStringList* log_;
};

class HomePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process's template library starts once: after an earlier
        // test's page its start-up would be over before this page's launch.
        TemplateManager::setInstanceForTests(&templates);
        NotesApp::Options o;
        o.settings = &file.store;
        o.timers = timers;
        o.systemPrefersDark = [] { return false; };
        app = std::make_unique<NotesApp>(o);
        runSync(app->loadAppSettings());
        HomePageState::Services s;
        s.timers = timers;
        s.clock = timers->clock();
        s.window = &window;
        s.demoVaultAvailable = [this]() -> QCoro::Task<bool> { co_return demoAvailable; };
        page = std::make_unique<HomePageState>(*app, s);
        QObject::connect(app.get(), &NotesApp::settingsChanged, page.get(),
                         [this](const AppSettings& previous) { page->didUpdateWidget(previous); });
    }
    void TearDown() override {
        drainPendingWork([this] { file.store.waitForIdle(); });
        page.reset();
        app.reset();
        TemplateManager::setInstanceForTests(nullptr);
    }

    std::shared_ptr<NoteEntry> entry(const QString& id, bool protectedByPassword) {
        NoteMeta meta(id);
        meta.hasNp = protectedByPassword;
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), meta, QStringLiteral("body"));
    }

    TemplateManager templates;
    SettingsFile file;
    RecordingBus bus;
    RecordingScheduler scheduler;
    // What recording parts saw; outlives the page.
    QStringList log;
    FakeWindow window;
    bool demoAvailable = true;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
};

TEST_F(HomePageTest, StartsInItsOrderAndDefersTheRestToAfterTheFirstFrame) {
    page->addPart(new RecordingPart(*page, &log));
    page->initState();
    QStringList expected;
    for (int i = int(HomeInitStep::demoVault); i <= int(HomeInitStep::windowCalls); ++i) expected << QStringLiteral("init:%1").arg(i);
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(page->demoVaultAvailable()) << "the example vault's availability is stored";
    EXPECT_TRUE(bus.isListening());
    EXPECT_TRUE(window.calls.isEmpty()) << "nothing touches the window before the first frame";

    log.clear();
    page->pageReady();
    EXPECT_TRUE(log.isEmpty()) << "after the frame, not inside the build";
    // The template step follows its start-up, which reads folders on a
    // worker; the other steps run in their order meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 5; }, 5000));
    QStringList inOrder = log;
    inOrder.removeAll(QStringLiteral("frame:2"));
    EXPECT_EQ(inOrder, (QStringList{"frame:0", "frame:1", "frame:3", "frame:4"}));
    EXPECT_GT(log.indexOf(QStringLiteral("frame:2")), log.indexOf(QStringLiteral("frame:1"))) << log.join(u' ').toStdString();
    EXPECT_EQ(window.calls, QStringList{"show"}) << "the launch shows the window once the settings are loaded";
    page->pageReady();
    pump();
    EXPECT_EQ(log.size(), 5) << "once only";
}

TEST_F(HomePageTest, ADrawnWindowsPageStartsTheWorkAfterTheLaunchOnceItsFirstFrameIsDrawn) {
    page->addPart(new RecordingPart(*page, &log));
    page->holdUntilFirstFrame();
    page->initState();
    log.clear();

    page->pageReady();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.calls.contains(QStringLiteral("show")); }, 5000));
    pump();
    EXPECT_EQ(log, (QStringList{"frame:1"})) << "the launch, which shows the window; the registry's clean-up waits";

    page->firstFrameDrawn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 5; }, 5000));
    QStringList rest = log.mid(1);
    rest.removeAll(QStringLiteral("frame:2"));
    EXPECT_EQ(rest, (QStringList{"frame:0", "frame:3", "frame:4"})) << log.join(u' ').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("frame:2"))) << "the templates once their folder is read";
    page->firstFrameDrawn();
    page->pageReady();
    pump();
    EXPECT_EQ(log.size(), 5) << "once only";
}

TEST_F(HomePageTest, AFrameDrawnBeforeTheLaunchEndsLetsTheRestFollowTheLaunchAtOnce) {
    page->addPart(new RecordingPart(*page, &log));
    page->holdUntilFirstFrame();
    page->initState();
    log.clear();
    // A second start raised the window before the page was ready.
    page->firstFrameDrawn();
    EXPECT_TRUE(log.isEmpty());
    page->pageReady();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 5; }, 5000));
    EXPECT_EQ(log.mid(0, 2), (QStringList{"frame:0", "frame:1"})) << log.join(u' ').toStdString();
}

TEST_F(HomePageTest, DisposeStopsEverythingInItsOrder) {
    page->addPart(new RecordingPart(*page, &log));
    page->initState();
    page->markDirtyAndDebounce();
    EXPECT_GT(timers->pendingCount(), 0);
    EXPECT_TRUE(NotificationService::instance().hasHandlers());
    log.clear();

    page->dispose();
    QStringList expected;
    for (int i = int(HomeDisposeStep::tabPreview); i <= int(HomeDisposeStep::tickers); ++i) expected << QStringLiteral("dispose:%1").arg(i);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(timers->pendingCount(), 0) << "no timer is left behind";
    EXPECT_FALSE(NotificationService::instance().hasHandlers());
    EXPECT_FALSE(bus.isListening());
    EXPECT_FALSE(page->isMounted());

    // No lifecycle observer is left either.
    log.clear();
    emitAppState(Qt::ApplicationInactive);
    emitAppState(Qt::ApplicationActive);
    pump();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(scheduler.reasons.isEmpty());
}

TEST_F(HomePageTest, FollowsTheApplicationLifecycle) {
    page->addPart(new RecordingPart(*page, &log));
    page->initState();
    log.clear();
    const int before = BackgroundFlushBridge::instance().notifications();
    emitAppState(Qt::ApplicationInactive);
    ASSERT_TRUE(pumpUntil([&] { return BackgroundFlushBridge::instance().notifications() == before + 1; }));
    emitAppState(Qt::ApplicationActive);
    pump();
    EXPECT_EQ(scheduler.reasons, QStringList{"app_resumed"});
    EXPECT_EQ(log, (QStringList{QStringLiteral("lifecycle:%1").arg(int(AppLifecycle::inactive)),
                                QStringLiteral("lifecycle:%1").arg(int(AppLifecycle::resumed))}));
}

TEST_F(HomePageTest, TheBackgroundFlushTellsTheBridgeOnlyAfterEveryWrite) {
    HeldInkStore ink;
    ink.hold = true;
    page->initState();
    const QString target = file.dir.filePath(QStringLiteral("queued.txt"));
    auto queued = page->saveMgr().save(target, QStringLiteral("queued"));
    const int before = BackgroundFlushBridge::instance().notifications();
    page->didChangeAppLifecycleState(AppLifecycle::paused);
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(target); })) << "the save scheduler is flushed, not left to its timer";
    pump();
    EXPECT_EQ(BackgroundFlushBridge::instance().notifications(), before) << "the ink store is still writing";
    ink.release();
    ASSERT_TRUE(pumpUntil([&] { return BackgroundFlushBridge::instance().notifications() == before + 1; }));
    EXPECT_TRUE(runSync(std::move(queued)));
}

TEST_F(HomePageTest, AReminderArrivingTwiceIsListedOnce) {
    page->initState();
    InAppReminderArrival a;
    a.id = QStringLiteral("r1");
    a.title = QStringLiteral("Call");
    a.reminderType = QStringLiteral("note");
    a.noteId = QStringLiteral("n1");
    a.remindAtMs = 1'700'000'100'000;
    NotificationService::instance().deliverInAppReminder(a);
    NotificationService::instance().deliverInAppReminder(a);
    ASSERT_EQ(page->firedReminders()->inAppReminders().size(), 1);
    InAppReminderArrival b = a;
    b.id = QStringLiteral("r2");
    b.isStandalone = true;
    NotificationService::instance().deliverInAppReminder(b);
    ASSERT_EQ(page->firedReminders()->inAppReminders().size(), 2);
    EXPECT_EQ(page->firedReminders()->inAppReminders()[0].id, QStringLiteral("r2")) << "newest first";
    EXPECT_TRUE(page->firedReminders()->inAppReminders()[0].standalone);
    EXPECT_EQ(page->firedReminders()->inAppReminders()[1].noteId, QStringLiteral("n1"));
    EXPECT_EQ(page->firedReminders()->inAppReminders()[1].firedAt.toMSecsSinceEpoch(), timers->clock()->nowMs());
}

TEST_F(HomePageTest, TheNotificationSwitchAndPrivacyLevelReachBothSchedulersAtStartAndAtOnceOnAChange) {
    ReminderScheduler reminders(timers, timers->clock());
    ReminderScheduler::setInstanceForTests(&reminders);
    AppSettings off = app->settings();
    off.systemNotificationsEnabled = false;
    off.notificationPrivacyLevel = QStringLiteral("full");
    app->updateFullSettings(off);
    // As if nothing had told them yet: the start applies the settings itself.
    scheduler.updateEnabled(true);
    scheduler.setPrivacyLevel(QStringLiteral("strict"));
    reminders.setPrivacyLevel(QStringLiteral("strict"));
    scheduler.reasons.clear();
    page->initState();
    EXPECT_FALSE(scheduler.enabled());
    EXPECT_EQ(scheduler.privacyLevel(), QStringLiteral("full"));
    EXPECT_EQ(reminders.privacyLevel(), QStringLiteral("full"));

    AppSettings on = app->settings();
    on.systemNotificationsEnabled = true;
    on.notificationPrivacyLevel = QStringLiteral("normal");
    app->updateFullSettings(on);
    EXPECT_TRUE(scheduler.enabled());
    EXPECT_EQ(scheduler.reasons, QStringList{QStringLiteral("enabled_changed")});
    EXPECT_EQ(scheduler.privacyLevel(), QStringLiteral("normal"));
    EXPECT_EQ(reminders.privacyLevel(), QStringLiteral("normal"));
    ReminderScheduler::setInstanceForTests(nullptr);
}

TEST_F(HomePageTest, ForbiddingCachedNotePasswordsLocksEveryOtherProtectedNote) {
    page->initState();
    auto open = entry(QStringLiteral("open"), true);
    auto other = entry(QStringLiteral("other"), true);
    auto plain = entry(QStringLiteral("plain"), false);
    page->setListedNotes({open, other, plain});
    page->setCurrentNote(open);

    AppSettings none = app->settings();
    none.npCachePolicy = QStringLiteral("none");
    app->updateFullSettings(none);
    EXPECT_FALSE(open->isMasked()) << "the note being edited stays open";
    EXPECT_TRUE(other->isMasked());
    EXPECT_EQ(other->text(), NoteEntry::maskedText());
    EXPECT_FALSE(plain->isMasked());
    EXPECT_EQ(page->pageSettings().npCachePolicy, QStringLiteral("none"));

    // From "none" to "none" (a new settings value) masks nothing.
    auto later = entry(QStringLiteral("later"), true);
    page->setListedNotes({open, later});
    AppSettings again = app->settings();
    again.searchWeightTag = 7;
    app->updateFullSettings(again);
    EXPECT_FALSE(later->isMasked());
    EXPECT_EQ(page->pageSettings().searchWeightTag, 7);
}

TEST_F(HomePageTest, TheWarmUpStatsMarkdownFilesInSlicesOf120) {
    QTemporaryDir vault;
    QDir(vault.path()).mkpath(QStringLiteral("notes/deep"));
    for (int i = 0; i < 250; ++i) {
        const QString name = i % 2 ? QStringLiteral("notes/n%1.md") : QStringLiteral("notes/deep/N%1.MD");
        QFile f(QDir(vault.path()).filePath(name.arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const char* other : {"notes/a.md.enc", "notes/b.txt", "index.json.enc"}) {
        QFile f(QDir(vault.path()).filePath(QString::fromLatin1(other)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    page->initState();
    page->setVaultFolder(vault.path());
    auto warming = page->warmUp()->runHeavyInit();
    auto second = page->warmUp()->runHeavyInit();  // a second start while one runs returns at once
    EXPECT_TRUE(second.isReady());
    ASSERT_TRUE(pumpUntil([&] {
        timers->advance(1ms);
        return !page->warmUp()->heavyInitRunning();
    }));
    EXPECT_EQ(page->warmUp()->heavyInitSlices(), 3) << "120, 120 and 10 files";
}

TEST_F(HomePageTest, ScreensFollowTheLaunchUnlockAndTheVault) {
    page->initState();
    EXPECT_EQ(page->screen(), QStringLiteral("gate"));
    page->setVaultFolder(QStringLiteral("/v"));
    EXPECT_EQ(page->screen(), QStringLiteral("main"));
    HomePageState::LaunchUnlockInputs inputs;
    inputs.vaultName = QStringLiteral("Work");
    auto asking = page->requestLaunchPassword(inputs);
    EXPECT_EQ(page->screen(), QStringLiteral("unlock"));
    ASSERT_TRUE(page->launchUnlock());
    EXPECT_EQ(page->launchUnlock()->vaultName(), QStringLiteral("Work"));
    page->launchUnlock()->submit(QStringLiteral(" pass word "));
    EXPECT_EQ(runSync(std::move(asking)), std::optional<QString>(QStringLiteral(" pass word ")));
    EXPECT_EQ(page->screen(), QStringLiteral("main"));

    // A newer request answers the older one with none.
    auto first = page->requestLaunchPassword(inputs);
    auto second = page->requestLaunchPassword(inputs);
    EXPECT_EQ(runSync(std::move(first)), std::nullopt);
    page->launchUnlock()->cancel();
    EXPECT_EQ(runSync(std::move(second)), std::nullopt);
    EXPECT_EQ(page->screen(), QStringLiteral("main"));
}

}  // namespace

#include "home_page_state_test.moc"
