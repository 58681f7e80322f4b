#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_windows.h"
#include "app/window_geometry.h"
#include "core/window_manager/sub_window_args.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/signal_service/signal_service.h"
#include "services/window_channel/local_window_channel.h"
#include "support/coro.h"
#include "support/helpers.h"
#include "support/home_page_fixture.h"
#include "support/qt_printers.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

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

TEST_F(WindowsPartTest, AWindowMovedJustBeforeQuittingKeepsWhereItWasPut) {
    AppSettings s = page->pageSettings();
    s.rememberWindowLayout = true;
    page->setPageSettings(s);
    const QRect first(40, 50, 900, 700);
    window.moveTo(first);
    timers->advance(1s);
    EXPECT_EQ(window_geometry::restoredLayout(app->settings(), std::nullopt).frame, first) << "saved a second after the move";
    const QRect last(200, 120, 1000, 720);
    window.moveTo(last);
    timers->advance(300ms);
    page->dispose();
    EXPECT_EQ(window_geometry::restoredLayout(app->settings(), std::nullopt).frame, last)
        << "the quit came before the second was up";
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

// The multi-window facility as the part sees it: windows started, listed
// and called, each "close" answered when the test lets it.
struct FakeFacility {
    struct Created {
        Json arguments;
        std::optional<WindowPlacement> placement;
    };
    QList<Created> created;
    QList<int> live;
    QStringList calls;
    QStringList failing;  // "<method>@<id>" that fail
    std::shared_ptr<QPromise<void>> closeGate;
    int nextId = 11;

    HomePageWindows::Hooks hooks(WindowRegistry* registry) {
        HomePageWindows::Hooks h;
        h.registry = registry;
        h.createWindow = [this](const Json& arguments, std::optional<WindowPlacement> placement) {
            created << Created{arguments, std::move(placement)};
            live << nextId;
            return nextId++;
        };
        h.subWindowIds = [this] { return live; };
        h.invokeWindow = [this, registry](int id, QString method, Json) -> QCoro::Task<Json> {
            calls << method + "@" + QString::number(id);
            if (failing.contains(method + "@" + QString::number(id))) throw WindowCallError(QStringLiteral("gone"));
            if (method == QLatin1String("close")) {
                // A window answers once it wrote what was typed there.
                if (closeGate) {
                    QFuture<void> open = closeGate->future();
                    co_await open;
                }
                co_await registry->cleanupWindow(id);
                live.removeAll(id);
            }
            co_return Json();
        };
        return h;
    }
};

class WindowsOfNotesTest : public WindowsPartTest {
protected:
    void SetUp() override {
        WindowsPartTest::SetUp();
        auto c = vault.newNote(QStringLiteral("C"));
        auto listed = page->listedNotes();
        listed << c;
        page->setListedNotes(listed);
        windows->setHooks(facility.hooks(&registry));
        HomePageTabs::Hooks h;
        h.registry = &registry;
        h.subWindowIds = [this]() -> QCoro::Task<QList<int>> { co_return facility.live; };
        h.invokeWindow = [this](int id, QString method, Json args) -> QCoro::Task<Json> {
            co_return co_await facility.hooks(&registry).invokeWindow(id, std::move(method), std::move(args));
        };
        tabs->setHooks(h);
    }
    std::shared_ptr<NoteEntry> note(int i) const { return page->listedNotes()[i]; }
    std::optional<int> windowOf(const std::shared_ptr<NoteEntry>& n) { return runSync(registry.findNoteWindow(n->id())); }

    FakeFacility facility;
};

TEST_F(WindowsOfNotesTest, APoppedOutTabLeavesForItsWindowAndAnEmptiedListShowsAnotherNote) {
    runSync(tabs->openNoteInTab(note(0)));
    runSync(tabs->openNoteInTab(note(1)));
    runSync(windows->popoutTab(0));
    ASSERT_EQ(facility.created.size(), 1);
    EXPECT_EQ(facility.created[0].arguments["type"], "editor");
    EXPECT_EQ(facility.created[0].arguments["note_id"], json::toStd(note(0)->id()));
    EXPECT_EQ(facility.created[0].arguments["note_path"], json::toStd(note(0)->file()));
    // The main window's corner is not known here: the window goes to (100, 100).
    ASSERT_TRUE(facility.created[0].placement);
    EXPECT_EQ(facility.created[0].placement->frame, QRect(100, 100, 1200, 800));
    EXPECT_EQ(facility.created[0].placement->title, QStringLiteral("A"));
    ASSERT_EQ(tabs->tabs().size(), 1);
    EXPECT_EQ(tabs->tabs()[0], note(1));
    EXPECT_EQ(windowOf(note(0)), 11);

    // The last tab: the first listed note that is not the popped one opens.
    runSync(windows->popoutTab(0));
    EXPECT_EQ(windowOf(note(1)), 12);
    ASSERT_TRUE(pumpUntil([&] { return tabs->tabs().size() == 1; }));
    EXPECT_EQ(tabs->tabs()[0], note(2)) << "A is shown by its window";

    // An index outside the list does nothing.
    runSync(windows->popoutTab(5));
    EXPECT_EQ(facility.created.size(), 2);
}

TEST_F(WindowsOfNotesTest, OpeningInANewWindowBringsTheShowingWindowForwardOrPopsTheTabOut) {
    // Shown by a live window: that window comes forward, nothing opens.
    facility.live << 5;
    runSync(registry.registerNote(note(1)->id(), 5));
    runSync(windows->openNoteInNewWindow(note(1)));
    EXPECT_EQ(facility.calls, QStringList{"focus@5"});
    EXPECT_TRUE(facility.created.isEmpty());
    EXPECT_EQ(statusSignals.lastMessage(), QStringLiteral("Note is already open in another window"));

    // A window that does not answer: its entry goes and a new window shows the note.
    facility.failing << "focus@5";
    runSync(windows->openNoteInNewWindow(note(1)));
    ASSERT_EQ(facility.created.size(), 1);
    EXPECT_EQ(windowOf(note(1)), 11);

    // Open in a tab here: the tab is popped out, not shown twice.
    runSync(tabs->openNoteInTab(note(2)));
    runSync(windows->openNoteInNewWindow(note(2)));
    EXPECT_EQ(facility.created.size(), 2);
    EXPECT_EQ(tabs->tabIndexOfNoteId(note(2)->id()), -1);
    EXPECT_EQ(windowOf(note(2)), 12);
}

TEST_F(WindowsOfNotesTest, MergingWaitsForEveryWindowToCloseThenOpensTheirNotesOnce) {
    runSync(tabs->openNoteInTab(note(2)));
    facility.live = {7, 8};
    runSync(registry.registerNote(note(0)->id(), 7));
    runSync(registry.registerNote(note(1)->id(), 7));
    runSync(registry.registerNote(note(2)->id(), 8));
    facility.closeGate = std::make_shared<QPromise<void>>();
    facility.closeGate->start();
    auto merging = windows->mergeAllWindows();
    ASSERT_TRUE(pumpUntil([&] { return facility.calls.size() == 2; }));
    EXPECT_EQ(facility.calls, (QStringList{"close@7", "close@8"}));
    pump();
    EXPECT_EQ(tabs->tabs().size(), 1) << "no note opens before its window wrote and closed";
    facility.closeGate->finish();
    runSync(std::move(merging));
    ASSERT_EQ(tabs->tabs().size(), 3) << "C was in a tab already";
    EXPECT_EQ(tabs->tabIndexOfNoteId(note(0)->id()) >= 0 && tabs->tabIndexOfNoteId(note(1)->id()) >= 0, true);
    EXPECT_EQ(tabs->snack(), QStringLiteral("Merged 3 notes"));
    EXPECT_EQ(runSync(registry.read()).size(), 0) << "each window let its notes go as it closed";

    // Nothing left to merge.
    facility.closeGate.reset();
    runSync(windows->mergeAllWindows());
    EXPECT_EQ(tabs->snack(), QStringLiteral("No other windows"));
}

// A window whose line closed is ending while its process runs on: merging
// finds no window to merge, rather than calling it and counting it merged.
TEST_F(WindowsPartTest, AWindowWhoseLineClosedIsNotMerged) {
    qputenv("TESSIK_SUPPORT_DIR", support.path().toUtf8());
    WindowHost::Options o;
    o.runtimeBase = support.path();
    o.program = helperPath(QStringLiteral("sub_window_helper"));
    WindowHost host(o);
    host.listen();
    QList<Json> reports;
    host.incoming().setMethodHandler(QStringLiteral("report"), [&](Json args) -> QCoro::Task<Json> {
        reports.append(args);
        co_return Json();
    });
    HomePageWindows::Hooks h;
    h.host = &host;
    h.registry = &registry;
    windows->setHooks(h);
    runSync(tabs->openNoteInTab(page->listedNotes()[0]));

    SubWindowArgs args;
    args.windowId = 1;
    args.noteId = page->listedNotes()[1]->id();
    args.notePath = page->listedNotes()[1]->file();
    qputenv("TESSIK_HELPER_MODE", "linger");
    const int id = host.createWindow(args.toJson());
    qunsetenv("TESSIK_HELPER_MODE");
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }, 20000));
    const pid_t pid = reports.first()["report"]["pid"].get<pid_t>();
    runSync(registry.registerNote(args.noteId, id));
    ASSERT_TRUE(pumpUntil([&] {
        const std::shared_ptr<WindowLink> l = host.link(id);
        return l && !l->isConnected();
    }, 10000));
    ASSERT_EQ(::kill(pid, 0), 0) << "the helper's process ended";

    runSync(windows->mergeAllWindows());
    EXPECT_EQ(tabs->snack(), QStringLiteral("No other windows"));
    EXPECT_EQ(tabs->tabs().size(), 1);

    EXPECT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(pumpUntil([&] { return host.subWindowIds().isEmpty(); }, 10000));
    qunsetenv("TESSIK_SUPPORT_DIR");
}

}  // namespace
