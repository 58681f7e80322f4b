// The slides window's side of a presentation without its process: the main
// window is the other end of an in-process channel and time is driven. A
// slide set from the console is shown and not reported back; one changed in
// the window is; every way of closing tells the main window once.
#include "core/window_manager/main_window_liveness.h"
#include "platform/window_native.h"
#include "services/window_channel/window_channel.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "ui/slides/slides_window_state.h"

#include <gtest/gtest.h>

#include <QtCore/QPromise>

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
        mainEnd->setMethodHandler(QStringLiteral("resolve_note_title"), [](Json args) -> QCoro::Task<Json> {
            co_return args.value("note_id", std::string()) == "n1" ? Json("Quarterly") : Json();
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
    framed->firstFrameShown();
    EXPECT_TRUE(native.calls.isEmpty());
    call("focus");
    EXPECT_EQ(native.calls, QStringList{"focusWindow"});
    framed.reset();

    native.calls.clear();
    auto borderless = make(true);
    borderless->firstFrameShown();
    EXPECT_EQ(native.calls, QStringList{"enterBorderlessFullscreen"});
    // A desktop that refuses leaves it framed; the window still works.
    native.failing << "focusWindow";
    EXPECT_THROW(call("focus"), WindowCallError);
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

}  // namespace
