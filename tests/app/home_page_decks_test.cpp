// A deck presented in a window of its own, as the main window sees it: the
// window's place on one display, the presenter console with a second, the
// slide kept in step both ways without echoes, and every way it ends.
#include "app/home_page/home_page_decks.h"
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

#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

using namespace shell_test;

namespace {

class CornerWindow : public FakeWindow {
public:
    std::optional<QRect> corner = QRect(0, 0, 1200, 800);
    std::optional<QRect> frame() const override { return corner; }
};

struct Call {
    int window;
    QString method;
    Json args;
};

TEST(DeckWindowPlaces, CascadeBesideTheMainWindowAndOnTheExternalDisplay) {
    struct Case {
        int id;
        std::optional<QPoint> corner;
        QPoint at;
    };
    const QList<Case> cases{
        {1, QPoint(0, 0), {72, 72}},
        {2, QPoint(0, 0), {144, 104}},  // its right edge would pass the assumed screen
        {6, QPoint(0, 0), {40, 40}},
        {7, QPoint(0, 0), {72, 72}},
        {3, std::nullopt, {176, 176}},  // the main window's corner unknown
        {1, QPoint(-50, -300), {22, -228}},
    };
    for (const Case& c : cases) {
        const QRect r = HomePageDecks::windowFrame(c.id, c.corner);
        EXPECT_EQ(r.topLeft(), c.at) << "window " << c.id;
        EXPECT_EQ(r.size(), QSize(1280, 800));
    }
    DisplayInfo second;
    second.visiblePosition = QPoint(1920, 24);
    EXPECT_EQ(HomePageDecks::externalFrame(second), QRect(1968, 72, 1280, 800));
    second.visiblePosition.reset();
    EXPECT_EQ(HomePageDecks::externalFrame(second).topLeft(), QPoint(48, 48));
}

class DecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        SignalService::setInstanceForTests(&statusSignals);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        windows = page->part<HomePageWindows>();
        tabs = page->part<HomePageTabs>();
        decks = page->part<HomePageDecks>();
        ASSERT_NE(decks, nullptr);
        deck = vault.newNote(QStringLiteral("Quarterly"));
        page->setListedNotes({deck});

        HomePageWindows::Hooks h;
        h.registry = &registry;
        h.createWindow = [this](const Json& arguments, std::optional<WindowPlacement> placement) {
            if (refuseCreate) throw WindowCallError(QStringLiteral("no display"));
            created << std::make_pair(arguments, placement);
            live << nextId;
            return nextId++;
        };
        h.nextWindowId = [this] { return nextId; };
        h.subWindowIds = [this] { return live; };
        h.invokeWindow = [this](int id, QString method, Json args) -> QCoro::Task<Json> {
            calls << Call{id, method, args};
            if (!live.contains(id)) throw WindowCallError(QStringLiteral("gone"));
            if (method == QLatin1String("close")) live.removeAll(id);
            co_return Json();
        };
        windows->setHooks(h);
        HomePageTabs::Hooks t;
        t.registry = &registry;
        t.subWindowIds = [this]() -> QCoro::Task<QList<int>> { co_return live; };
        t.invokeWindow = h.invokeWindow;
        tabs->setHooks(t);
        DisplayInfo main;
        main.id = QStringLiteral("HDMI-1");
        main.visiblePosition = QPoint(0, 0);
        displays.list << main;
        displays.primaryId = main.id;
        decks->setHooks({&displays});
    }
    void TearDown() override {
        page.reset();
        app.reset();
        SignalService::setInstanceForTests(nullptr);
    }
    void addSecondDisplay() {
        DisplayInfo beamer;
        beamer.id = QStringLiteral("DP-2");
        beamer.visiblePosition = QPoint(1920, 0);
        // Listed first: the primary one is known by its id, not its place.
        displays.list.prepend(beamer);
    }
    QStringList methods() const {
        QStringList out;
        for (const Call& c : calls) out << c.method + "@" + QString::number(c.window);
        return out;
    }

    ShellVault vault;
    SettingsFile file;
    RecordingBus bus;
    CornerWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    QTemporaryDir support;
    WindowRegistry registry{support.path()};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageWindows* windows = nullptr;
    HomePageTabs* tabs = nullptr;
    HomePageDecks* decks = nullptr;
    std::shared_ptr<NoteEntry> deck;
    MemoryDisplayList displays;
    QList<std::pair<Json, std::optional<WindowPlacement>>> created;
    QList<int> live;
    QList<Call> calls;
    bool refuseCreate = false;
    int nextId = 2;
};

TEST_F(DecksTest, OnOneDisplayAFramedWindowOpensBesideAndASecondPresentFocusesIt) {
    runSync(decks->openDeckInNewWindow(deck));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].first["type"], "slides");
    EXPECT_EQ(created[0].first["note_id"], json::toStd(deck->id()));
    EXPECT_EQ(created[0].first["note_path"], json::toStd(deck->file()));
    EXPECT_EQ(created[0].first["borderless"], false);
    ASSERT_TRUE(created[0].second);
    EXPECT_EQ(created[0].second->frame, QRect(144, 104, 1280, 800)) << "window 2 from a main window at (0, 0)";
    EXPECT_EQ(created[0].second->title, QStringLiteral("Quarterly"));
    EXPECT_FALSE(decks->inConsole(deck->id()));
    EXPECT_EQ(decks->deckKey(deck->id()), QStringLiteral("deck-%1-false").arg(deck->id()));
    EXPECT_TRUE(calls.isEmpty()) << "no console, no slide sent";

    runSync(decks->openDeckInNewWindow(deck));
    EXPECT_EQ(created.size(), 1);
    EXPECT_EQ(methods(), QStringList{"focus@2"});

    // A window that no longer answers is replaced.
    live.clear();
    runSync(decks->openDeckInNewWindow(deck));
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(decks->windowOf(deck->id()), 3);
}

TEST_F(DecksTest, OnASecondDisplayTheConsoleKeepsTheSlideInStepWithoutEchoes) {
    addSecondDisplay();
    QSignalSpy rebuilt(decks, &HomePageDecks::consoleChanged);
    runSync(decks->openDeckInNewWindow(deck));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].first["borderless"], true);
    EXPECT_EQ(created[0].second->frame, QRect(1968, 48, 1280, 800));
    EXPECT_TRUE(decks->inConsole(deck->id()));
    EXPECT_EQ(decks->deckKey(deck->id()), QStringLiteral("deck-%1-true").arg(deck->id()));
    EXPECT_EQ(rebuilt.count(), 1);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, QStringLiteral("set_slide_index"));
    EXPECT_EQ(calls[0].args, (Json{{"index", 0}}));

    ConsoleIndex* console = decks->consoleIndexFor(deck->id());
    console->setValue(3);
    pump();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].args, (Json{{"index", 3}}));

    // The window reports slide 5 (as text): the console follows, nothing goes back.
    runSync(windows->calls()->handle(QStringLiteral("slide_index_changed"),
                                     Json{{"note_id", json::toStd(deck->id())}, {"index", "5"}}));
    pump();
    EXPECT_EQ(console->value(), 5);
    EXPECT_EQ(calls.size(), 2);

    // Ending closes the window and the console; the next presentation starts at 0.
    decks->endDeckPresentation(deck->id());
    pump();
    EXPECT_EQ(methods().last(), QStringLiteral("close@2"));
    EXPECT_FALSE(decks->inConsole(deck->id()));
    EXPECT_FALSE(decks->windowOf(deck->id()));
    EXPECT_EQ(rebuilt.count(), 2);
    runSync(decks->openDeckInNewWindow(deck));
    EXPECT_EQ(calls.last().args, (Json{{"index", 0}}));
    EXPECT_EQ(decks->consoleIndexFor(deck->id())->value(), 0);
}

TEST_F(DecksTest, TheWindowClosingItselfOrTheTabClosingEndsThePresentation) {
    addSecondDisplay();
    runSync(decks->openDeckInNewWindow(deck));
    ASSERT_TRUE(decks->inConsole(deck->id()));
    // A report for a note with no console changes nothing.
    runSync(windows->calls()->handle(QStringLiteral("slide_index_changed"), Json{{"note_id", "other"}, {"index", 4}}));
    EXPECT_TRUE(decks->inConsole(deck->id()));

    runSync(windows->calls()->handle(QStringLiteral("presentation_window_closed"),
                                     Json{{"note_id", json::toStd(deck->id())}}));
    EXPECT_FALSE(decks->inConsole(deck->id()));
    EXPECT_FALSE(decks->windowOf(deck->id()));

    runSync(tabs->openNoteInTab(deck));
    runSync(decks->openDeckInNewWindow(deck));
    const int window = *decks->windowOf(deck->id());
    runSync(tabs->closeTab(0, true));
    pump();
    EXPECT_EQ(methods().last(), QStringLiteral("close@%1").arg(window));
    EXPECT_FALSE(decks->inConsole(deck->id()));
}

TEST_F(DecksTest, FailuresFallBackOrReachTheUser) {
    // Unreadable displays: presented on the main one, framed.
    addSecondDisplay();
    displays.failing = true;
    runSync(decks->openDeckInNewWindow(deck));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].first["borderless"], false);
    EXPECT_FALSE(decks->inConsole(deck->id()));

    decks->endDeckPresentation(deck->id());
    refuseCreate = true;
    runSync(decks->openDeckInNewWindow(deck));
    EXPECT_EQ(tabs->snack(), QStringLiteral("Failed to create window: no display"));
    EXPECT_FALSE(decks->windowOf(deck->id())) << "nothing recorded";
}

}  // namespace
