#include "app/home_page/home_page_state.h"
#include "services/save_manager/save_manager.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include <gtest/gtest.h>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

class ExitTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
    }
    void TearDown() override {
        page.reset();
        app.reset();
    }

    QuitDialogController& dialog() { return *page->quitDialog(); }
    bool closing() const { return bus.sent.contains(QStringLiteral("main_window_closing@0")); }

    SettingsFile file;
    RecordingBus bus;
    HeldInkStore ink;
    FakeWindow window;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
};

TEST_F(ExitTest, CancelKeepsTheWindowAndFlushesNothing) {
    auto closingTask = page->onWindowClose();
    ASSERT_TRUE(dialog().isOpen());
    dialog().answer(false);
    runSync(std::move(closingTask));
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_FALSE(closing());
    EXPECT_EQ(ink.flushes, 0);
    EXPECT_FALSE(dialog().isOpen());
    // Asked again next time.
    auto again = page->didRequestAppExit();
    EXPECT_TRUE(dialog().isOpen());
    dialog().answer(false);
    EXPECT_EQ(runSync(std::move(again)), ExitResponse::cancel);
}

TEST_F(ExitTest, CloseButtonAndSystemQuitShareOneDialog) {
    auto byButton = page->onWindowClose();
    ASSERT_TRUE(dialog().isOpen());
    // The system asks too while the dialog is up: cancelled, no second dialog.
    auto bySystem = page->didRequestAppExit();
    ASSERT_TRUE(bySystem.isReady());
    EXPECT_EQ(runSync(std::move(bySystem)), ExitResponse::cancel);

    dialog().answer(true);
    runSync(std::move(byButton));
    EXPECT_EQ(window.calls, (QStringList{"hide", "destroy"})) << "hidden before the flush, destroyed after it";
    EXPECT_TRUE(closing()) << "sub-windows are told";
    EXPECT_EQ(ink.flushes, 1);
    // The quit request the system sends while the window goes passes at once.
    auto followUp = page->didRequestAppExit();
    ASSERT_TRUE(followUp.isReady());
    EXPECT_EQ(runSync(std::move(followUp)), ExitResponse::exit);
    EXPECT_FALSE(dialog().isOpen());
}

TEST_F(ExitTest, AnInkStoreThatNeverFinishesHoldsTheQuitForThreeSeconds) {
    ink.hold = true;
    auto byButton = page->onWindowClose();
    dialog().answer(true);
    pump();
    EXPECT_EQ(window.calls, QStringList{"hide"});
    timers->advance(2999ms);
    pump();
    EXPECT_FALSE(byButton.isReady());
    timers->advance(1ms);
    runSync(std::move(byButton));
    EXPECT_EQ(window.calls, (QStringList{"hide", "destroy"}));
    // The flush given up on ends once the store answers, and nothing is left waiting.
    ink.release();
    pump();
}

// A broadcast left running when the process ends is never finished: the
// window goes only once the bus has stored the message.
TEST_F(ExitTest, TheWindowWaitsForTheClosingMessageToBeStored) {
    bus.hold = true;
    auto byButton = page->onWindowClose();
    dialog().answer(true);
    pump();
    EXPECT_TRUE(closing());
    EXPECT_EQ(window.calls, QStringList{"hide"});
    EXPECT_FALSE(byButton.isReady());
    bus.release();
    runSync(std::move(byButton));
    EXPECT_EQ(window.calls, (QStringList{"hide", "destroy"}));
}

TEST_F(ExitTest, AHiddenWindowComesBackForTheQuestion) {
    window.visible = false;
    auto asking = page->didRequestAppExit();
    EXPECT_EQ(window.calls, QStringList{"show"});
    dialog().answer(false);
    EXPECT_EQ(runSync(std::move(asking)), ExitResponse::cancel);
}

TEST_F(ExitTest, WithoutADialogTheDataIsStillWrittenBeforeQuitting) {
    const QString queued = file.dir.filePath(QStringLiteral("pending.bin"));
    auto waiting = page->saveMgr().save(queued, QStringLiteral("index bytes"));
    EXPECT_EQ(runSync(page->didRequestAppExit(false)), ExitResponse::exit);
    EXPECT_FALSE(dialog().isOpen());
    EXPECT_TRUE(QFile::exists(queued));
    EXPECT_TRUE(runSync(std::move(waiting)));
    EXPECT_TRUE(page->appExitGuard().flushedAndAuthorized());
}

// The final flush also writes the entry being edited and what the repository
// queued on the page's save scheduler; both were lost before.
TEST_F(ExitTest, QuitSavesTheDirtyEntryAndTheQueuedWrites) {
    ShellVault vault;
    auto note = vault.newNote(QStringLiteral("Before"));
    const QString id = note->id();
    page->setCurrentNote(note);
    note->setTitle(QStringLiteral("After"));
    page->markDirtyAndDebounce();
    const QString queued = QDir(vault.root).filePath(QStringLiteral("queued.json"));
    auto waiting = page->saveMgr().save(queued, QStringLiteral("{\"k\":1}"));
    ASSERT_EQ(vault.titleOnRecord(id), QStringLiteral("Before"));

    auto byButton = page->onWindowClose();
    dialog().answer(true);
    ASSERT_TRUE(pumpUntil([&] { return byButton.isReady(); }));
    runSync(std::move(byButton));
    EXPECT_EQ(vault.titleOnRecord(id), QStringLiteral("After"));
    EXPECT_FALSE(page->isDirty());
    QFile f(queued);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\"k\":1}"));
    EXPECT_TRUE(runSync(std::move(waiting)));
    EXPECT_EQ(window.calls.last(), QStringLiteral("destroy"));
}

TEST_F(ExitTest, DisposeWritesWhatTheSchedulerHoldsBeforeLettingGo) {
    const QString queued = file.dir.filePath(QStringLiteral("late.bin"));
    auto waiting = page->saveMgr().save(queued, QStringLiteral("late"));
    page->dispose();
    EXPECT_TRUE(QFile::exists(queued));
    EXPECT_TRUE(runSync(std::move(waiting)));
}

}  // namespace

namespace {

TEST_F(ExitTest, TheSystemStoppingTheAppWhileTheDialogIsOpenStillFlushesAndQuits) {
    auto byButton = page->onWindowClose();
    ASSERT_TRUE(dialog().isOpen());
    EXPECT_EQ(runSync(page->didRequestAppExit(false)), ExitResponse::exit);
    EXPECT_FALSE(dialog().isOpen());
    EXPECT_TRUE(closing());
    EXPECT_EQ(ink.flushes, 1);
    runSync(std::move(byButton));
}

}  // namespace
