#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_windows.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include <gtest/gtest.h>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

class WindowsPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        SignalService::setInstanceForTests(&statusSignals);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        windows = page->part<HomePageWindows>();
        tabs = page->part<HomePageTabs>();
        ASSERT_NE(windows, nullptr);
        HomePageTabs::Hooks h;
        h.registry = &registry;
        tabs->setHooks(h);
        for (const char* t : {"A", "B"}) {
            auto e = vault.newNote(QString::fromLatin1(t));
            auto listed = page->listedNotes();
            listed << e;
            page->setListedNotes(listed);
        }
    }
    void TearDown() override {
        page.reset();
        app.reset();
        SignalService::setInstanceForTests(nullptr);
    }
    WindowMessage from(int window, const QString& type, Json data = Json::object()) {
        WindowMessage m(type, std::move(data), window);
        return m;
    }

    ShellVault vault;
    SettingsFile file;
    RecordingBus bus;
    FakeWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    QTemporaryDir support;
    WindowRegistry registry{support.path()};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageWindows* windows = nullptr;
    HomePageTabs* tabs = nullptr;
};

TEST_F(WindowsPartTest, SaveSignalsOfSubWindowsReachTheStatusAndOwnMessagesAreIgnored) {
    windows->windowMessage(from(3, "signal_error", {{"message", "disk full"}}));
    EXPECT_EQ(statusSignals.lastType(), SignalType::error);
    EXPECT_EQ(statusSignals.lastMessage(), QStringLiteral("disk full"));
    windows->windowMessage(from(3, "signal_error"));
    EXPECT_EQ(statusSignals.lastMessage(), QStringLiteral("Save failed"));
    // The main window's own broadcast comes back to it and does nothing.
    runSync(tabs->openNoteInTab(page->listedNotes()[0]));
    windows->windowMessage(from(0, "note_updated", {{"note_id", json::toStd(page->listedNotes()[0]->id())}}));
    EXPECT_TRUE(windows->reloadPrompt().isEmpty());
}

TEST_F(WindowsPartTest, NoteUpdatedElsewherePromptsAReloadOnlyForAnOpenTab) {
    const auto a = page->listedNotes()[0];
    const auto b = page->listedNotes()[1];
    runSync(tabs->openNoteInTab(a));
    windows->windowMessage(from(4, "note_updated", {{"note_id", json::toStd(b->id())}}));
    EXPECT_TRUE(windows->reloadPrompt().isEmpty()) << "no tab shows B";
    windows->windowMessage(from(4, "note_updated", {{"note_id", json::toStd(a->id())}}));
    EXPECT_EQ(windows->reloadPrompt(), QStringLiteral("Note \"A\" has been modified in another window"));
    EXPECT_EQ(windows->reloadPromptTab(), 0);
    windows->reload();
    EXPECT_TRUE(windows->reloadPrompt().isEmpty());
    EXPECT_EQ(tabs->tabs().size(), 1);
}

TEST_F(WindowsPartTest, OpenNoteActivatesTheOpenTabOrOpensTheLibraryNoteAndShowsTheWindow) {
    const auto a = page->listedNotes()[0];
    const auto b = page->listedNotes()[1];
    runSync(tabs->openNoteInTab(a));
    runSync(tabs->openNoteInTab(b));
    windows->windowMessage(from(5, "open_note", {{"note_id", json::toStd(a->id())}, {"note_path", json::toStd(a->file())}}));
    ASSERT_TRUE(pumpUntil([&] { return page->currentNote() == a; }));
    EXPECT_EQ(tabs->tabs().size(), 2) << "activated, not opened again";
    ASSERT_TRUE(pumpUntil([&] { return window.calls.contains("show"); }));
    timers->advance(100ms);  // the sender is asked to close; its failure is ignored

    // A path no note of the library has: nothing opens.
    windows->windowMessage(from(5, "open_note", {{"note_path", "/elsewhere/x.md.enc"}}));
    pump();
    EXPECT_EQ(tabs->tabs().size(), 2);
}

TEST_F(WindowsPartTest, SubWindowCallsAreAnsweredThroughThePage) {
    MainWindowCalls* calls = windows->calls();
    ASSERT_NE(calls, nullptr);
    const auto a = page->listedNotes()[0];
    EXPECT_EQ(runSync(calls->handle("resolve_note_title", {{"note_id", json::toStd(a->id())}})), Json("A"));
    EXPECT_EQ(runSync(calls->handle("resolve_note_title", {{"note_id", "nobody"}})), Json());
    runSync(calls->handle("navigate_to_note", {{"note_id", json::toStd(a->id())}}));
    ASSERT_TRUE(pumpUntil([&] { return page->currentNote() == a; }));
    runSync(calls->handle("focus_main_window", Json::object()));
    EXPECT_TRUE(window.calls.contains("show"));
}

}  // namespace
