// The slides window's side of a presentation without its process: the main
// window is the other end of an in-process channel and time is driven. A
// slide set from the console is shown and not reported back; one changed in
// the window is; every way of closing tells the main window once.
#include "core/window_manager/main_window_liveness.h"
#include "core/window_manager/window_message_bus.h"
#include "platform/window_native.h"
#include "services/window_channel/window_channel.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/json_text.h"
#include "ui/slides/slides_window_state.h"

#include <gtest/gtest.h>

#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

namespace {

using namespace std::chrono_literals;


class SlidesWindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto [window, main] = InProcessWindowChannel::makePair();
        windowEnd = window;
        mainEnd = main;
        for (const char* m : {"slide_index_changed", "presentation_window_closed"}) {
            const QString method = QString::fromLatin1(m);
            mainEnd->setMethodHandler(method, [this, method](Json args) -> QCoro::Task<Json> {
                reports << std::make_pair(method, args);
                co_return Json();
            });
        }
        mainEnd->setMethodHandler(QStringLiteral("resolve_note_title"), [this](Json args) -> QCoro::Task<Json> {
            const std::string id = args.value("note_id", std::string());
            lookups << QString::fromStdString(id);
            if (id != "n1" && titleGate) {
                QFuture<void> open = titleGate->future();
                co_await open;
            }
            if (id == "n1") co_return Json("Quarterly");
            if (id == "src") co_return Json("Field notes");
            co_return Json("   ");
        });
    }
    std::unique_ptr<SlidesWindowState> make(bool borderless = false) {
        SlidesWindowState::Deps d;
        d.noteId = QStringLiteral("n1");
        d.borderless = borderless;
        d.link = windowEnd;
        d.native = &native;
        d.timers = timers;
        d.ping = [this](qint64) -> QCoro::Task<bool> { co_return mainAnswers; };
        d.closeWindow = [this] { ++closed; };
        d.windowId = 3;
        d.bus = bus.get();
        d.hideWindow = [this] { events << QStringLiteral("hide"); };
        d.loadSettings = [this]() -> QCoro::Task<void> {
            ++settingsLoads;
            if (settingsFail) throw std::runtime_error("unreadable");
            co_return;
        };
        d.systemDark = [this] { return dark; };
        auto s = std::make_unique<SlidesWindowState>(std::move(d));
        s->start();
        return s;
    }
    Json call(const char* method, Json args = Json::object()) {
        return runSync(mainEnd->invokeMethod(QString::fromLatin1(method), std::move(args)));
    }

    std::shared_ptr<InProcessWindowChannel> windowEnd;
    std::shared_ptr<InProcessWindowChannel> mainEnd;
    MemoryWindowNative native;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    QList<std::pair<QString, Json>> reports;
    QStringList lookups;
    QStringList events;
    std::shared_ptr<QPromise<void>> titleGate;
    QTemporaryDir busDir;
    std::unique_ptr<WindowMessageBus> bus = std::make_unique<WindowMessageBus>(
        WindowMessageBus::Options{busDir.path(), Clock::system(), std::make_shared<ManualTimerSource>()});
    int settingsLoads = 0;
    bool settingsFail = false;
    bool dark = false;
    bool mainAnswers = true;
    int closed = 0;
};

TEST_F(SlidesWindowStateTest, ASlideFromTheConsoleIsShownAndOneChangedHereIsReported) {
    auto state = make();
    EXPECT_EQ(state->title(), QStringLiteral("Quarterly"));
    struct Case {
        Json index;
        int shown;
    };
    for (const Case& c : {Case{3, 3}, Case{"7", 7}, Case{"x", 0}, Case{-2, 0}, Case{Json(), 0}}) {
        call("set_slide_index", Json{{"index", c.index}});
        EXPECT_EQ(state->slideIndex(), c.shown) << jsonText(c.index);
    }
    EXPECT_TRUE(reports.isEmpty()) << "nothing goes back to the console";

    state->next();
    state->next();
    state->previous();
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0].second, (Json{{"note_id", "n1"}, {"index", 1}}));
    EXPECT_EQ(reports[1].second, (Json{{"note_id", "n1"}, {"index", 2}}));
    EXPECT_EQ(reports[2].second, (Json{{"note_id", "n1"}, {"index", 1}}));
    // No slide before the first: held at 0, reported once.
    state->showSlide(-4);
    state->previous();
    EXPECT_EQ(state->slideIndex(), 0);
    ASSERT_EQ(reports.size(), 4);
    EXPECT_EQ(reports[3].second, (Json{{"note_id", "n1"}, {"index", 0}}));
}

TEST_F(SlidesWindowStateTest, FocusAndTheExternalDisplayGoThroughTheNativeWindow) {
    auto framed = make(false);
    EXPECT_EQ(native.calls, QStringList{"setTitleBarTheme"}) << "the title bar matches the system from the start";
    native.calls.clear();
    framed->firstFrameShown();
    EXPECT_TRUE(native.calls.isEmpty());
    call("focus");
    EXPECT_EQ(native.calls, QStringList{"focusWindow"});
    framed.reset();

    native.calls.clear();
    native.failing << "setTitleBarTheme";
    auto borderless = make(true);
    native.calls.clear();
    borderless->firstFrameShown();
    EXPECT_EQ(native.calls, QStringList{"enterBorderlessFullscreen"});
    // A desktop that refuses leaves it framed; the window still works.
    native.failing << "focusWindow";
    EXPECT_THROW(call("focus"), WindowCallError);
    // The appearance changes: the title bar follows, once per change.
    native.failing.clear();
    native.calls.clear();
    borderless->platformBrightnessChanged();
    EXPECT_TRUE(native.calls.isEmpty());
    dark = true;
    borderless->platformBrightnessChanged();
    borderless->platformBrightnessChanged();
    EXPECT_EQ(native.calls, QStringList{"setTitleBarTheme"});
    call("set_slide_index", Json{{"index", 2}});
    EXPECT_EQ(borderless->slideIndex(), 2);
}

TEST_F(SlidesWindowStateTest, EveryCloseTellsTheMainWindowOnce) {
    auto state = make();
    call("close");
    state->requestClose();
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].first, QStringLiteral("presentation_window_closed"));
    EXPECT_EQ(reports[0].second, (Json{{"note_id", "n1"}}));
    state.reset();

    // A main window that never takes the report is waited for a second.
    QPromise<Json> never;
    never.start();
    mainEnd->setMethodHandler(QStringLiteral("presentation_window_closed"), [&never](Json) -> QCoro::Task<Json> {
        QFuture<Json> f = never.future();
        co_return co_await f;
    });
    auto silent = make();
    silent->requestClose();
    timers->advance(999ms);
    EXPECT_EQ(closed, 1);
    timers->advance(1ms);
    EXPECT_EQ(closed, 2);
    never.addResult(Json());
    never.finish();
    EXPECT_EQ(closed, 2) << "the late answer closes nothing twice";
}

TEST_F(SlidesWindowStateTest, AMainWindowThatStopsAnsweringClosesItAfterThreeMissedPings) {
    auto state = make();
    mainAnswers = false;
    timers->advance(500ms);
    timers->advance(500ms);
    EXPECT_EQ(closed, 0) << "a busy main window misses one or two";
    mainAnswers = true;
    timers->advance(500ms);
    timers->advance(500ms);
    mainAnswers = false;
    for (int i = 0; i < 3; ++i) timers->advance(500ms);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reports.last().first, QStringLiteral("presentation_window_closed"));
}

TEST_F(SlidesWindowStateTest, MessagesOfOtherWindowsAreHandledAndItsOwnIgnored) {
    auto state = make();
    EXPECT_EQ(settingsLoads, 1) << "read at the start";
    native.calls.clear();
    for (int from : {3, 0}) {
        Q_EMIT bus->received(WindowMessage(QStringLiteral("settings_changed"), Json::object(), from));
        Q_EMIT bus->received(WindowMessage(QStringLiteral("focus"), Json::object(), from));
    }
    EXPECT_EQ(settingsLoads, 2) << "its own broadcast is not read again";
    EXPECT_EQ(native.calls, QStringList{"focusWindow"});
    // A failed read keeps the window going.
    settingsFail = true;
    Q_EMIT bus->received(WindowMessage(QStringLiteral("settings_changed"), Json::object(), 0));
    EXPECT_EQ(settingsLoads, 3);
    EXPECT_EQ(closed, 0);

    Q_EMIT bus->received(WindowMessage(QStringLiteral("main_window_closing"), Json::object(), 0));
    EXPECT_EQ(events, QStringList{"hide"}) << "hidden at once, closed once the main window heard it";
    EXPECT_EQ(closed, 1);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), std::make_pair(QStringLiteral("presentation_window_closed"), Json{{"note_id", "n1"}}));
}

TEST_F(SlidesWindowStateTest, ASourceTitleIsAskedOnceAndKeptAlsoWhenThereIsNone) {
    titleGate = std::make_shared<QPromise<void>>();
    titleGate->start();
    auto state = make();
    lookups.clear();
    QSignalSpy rebuilt(state.get(), &SlidesWindowState::titlesChanged);
    EXPECT_EQ(state->sourceTitle(QStringLiteral("src")), QString());
    EXPECT_EQ(state->sourceTitle(QStringLiteral("src")), QString()) << "the chip keeps its fallback meanwhile";
    EXPECT_EQ(state->sourceTitle(QStringLiteral("blank")), QString());
    EXPECT_EQ(lookups, (QStringList{"src", "blank"}));
    titleGate->finish();
    ASSERT_TRUE(eventsUntil([&] { return rebuilt.count() == 2; }, 5000));
    EXPECT_EQ(state->sourceTitle(QStringLiteral("src")), QStringLiteral("Field notes"));
    EXPECT_EQ(state->sourceTitle(QStringLiteral("blank")), QString()) << "a blank title is none";
    EXPECT_EQ(lookups.size(), 2) << "answered once, never asked again";
}

TEST_F(SlidesWindowStateTest, OpeningASourceShowsItInTheMainWindowAndClosesEvenWhenThatFails) {
    QStringList asked;
    for (const char* m : {"navigate_to_note", "focus_main_window"}) {
        const QString method = QString::fromLatin1(m);
        mainEnd->setMethodHandler(method, [&asked, method](Json args) -> QCoro::Task<Json> {
            asked << method + QLatin1Char(' ') + QString::fromStdString(jsonText(args));
            co_return Json();
        });
    }
    auto state = make();
    state->openSource(QStringLiteral("src"));
    ASSERT_TRUE(eventsUntil([&] { return closed == 1; }, 5000));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("navigate_to_note {\"note_id\":\"src\"}"), QStringLiteral("focus_main_window {}")}));
    EXPECT_EQ(closed, 1);
    state.reset();

    mainEnd->removeMethodHandler(QStringLiteral("navigate_to_note"));
    asked.clear();
    auto failing = make();
    failing->openSource(QStringLiteral("src"));
    ASSERT_TRUE(eventsUntil([&] { return closed == 2; }, 5000));
    EXPECT_TRUE(asked.isEmpty()) << "the focus is not asked after a failed jump";
    EXPECT_EQ(closed, 2);
}

}  // namespace
