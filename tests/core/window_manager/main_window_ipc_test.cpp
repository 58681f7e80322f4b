#include "core/window_manager/main_window_ipc.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

// Named, and holding the tests too, so the folder's unity batch keeps each
// file's helpers apart.
namespace tessik::detail_main_window_ipc_test {

// Starts a task and keeps what it ended with.
struct CallRun {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<QString> error = std::make_shared<QString>();
    std::shared_ptr<Json> value = std::make_shared<Json>();
};

template <typename T>
CallRun start(QCoro::Task<T>&& task) {
    CallRun r;
    auto run = [](QCoro::Task<T> t, CallRun r) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
            } else {
                T v = co_await std::move(t);
                if constexpr (std::is_same_v<T, Json>) *r.value = v;
                if constexpr (std::is_same_v<T, QString>) *r.value = json::toStd(v);
                if constexpr (std::is_same_v<T, std::optional<QString>>) *r.value = v ? Json(json::toStd(*v)) : Json();
            }
        } catch (const AppError& e) {
            *r.error = e.en();
        }
        *r.done = true;
    };
    run(std::move(task), r);
    return r;
}

class MainWindowIpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::tie(mainEnd, subEnd) = InProcessWindowChannel::makePair();
        ipc = std::make_unique<MainWindowIPC>(subEnd, timers);
    }
    // The calls that were never answered end here: left suspended, their
    // coroutine frames hold each other and the channel, and leak.
    void TearDown() override {
        for (const auto& p : hanging) p->finish();
        hanging.clear();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // A handler that never answers.
    WindowChannel::Handler silent() {
        return [this](Json) -> QCoro::Task<Json> {
            auto p = std::make_shared<QPromise<void>>();
            p->start();
            hanging.push_back(p);
            QFuture<void> f = p->future();
            co_await f;
            co_return Json();
        };
    }
    qint64 now() const { return timers->clock()->nowMs(); }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::shared_ptr<InProcessWindowChannel> mainEnd, subEnd;
    std::unique_ptr<MainWindowIPC> ipc;
    std::vector<std::shared_ptr<QPromise<void>>> hanging;
};


TEST(MainWindowIpcDelayTest, PingDelaysGrowByHalfUpTo200Ms) {
    QList<int> delays{MainWindowIPC::kFirstDelayMs};
    while (delays.size() < 7) delays << MainWindowIPC::nextDelayMs(delays.last());
    EXPECT_EQ(delays, (QList<int>{50, 75, 112, 168, 200, 200, 200}));
}

TEST_F(MainWindowIpcTest, AMainWindowStillStartingIsPingedUntilItAnswersAndOnlyOnce) {
    int pings = 0;
    mainEnd->setMethodHandler(QStringLiteral("ping"), [&](Json) -> QCoro::Task<Json> {
        if (++pings <= 3) throw WindowCallError(QStringLiteral("not yet"));
        co_return Json("pong");
    });
    mainEnd->setMethodHandler(QStringLiteral("echo"), [](Json a) -> QCoro::Task<Json> { co_return a; });
    const qint64 t0 = now();
    CallRun first = start(ipc->invoke(QStringLiteral("echo"), Json{{"x", 1}}));
    while (!*first.done && now() - t0 < 1000) timers->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(*first.done);
    EXPECT_EQ(*first.value, (Json{{"x", 1}}));
    EXPECT_EQ(pings, 4);
    EXPECT_TRUE(ipc->isReady());
    // Three failed pings, each followed by its wait: 50, 75 and 112 ms.
    EXPECT_EQ(now() - t0, 50 + 75 + 112);
    CallRun second = start(ipc->invoke(QStringLiteral("echo"), Json(2)));
    ASSERT_TRUE(*second.done);
    EXPECT_EQ(pings, 4);
}

TEST_F(MainWindowIpcTest, AMainWindowThatNeverAnswersIsGivenUpAfterThirtyPings) {
    mainEnd->setMethodHandler(QStringLiteral("ping"), silent());
    const qint64 t0 = now();
    qint64 failedAt = 0;
    CallRun r = start(ipc->ensureReady());
    while (!*r.done && now() - t0 < 60000) {
        timers->advance(std::chrono::milliseconds(1));
        if (*r.done) failedAt = now();
    }
    ASSERT_TRUE(*r.done);
    EXPECT_EQ(*r.error, QStringLiteral("Main window not responding after 30 attempts"));
    EXPECT_EQ(hanging.size(), 30u);
    // 30 limits of 200 ms and 30 waits: 50, 75, 112, 168, then 26 of 200.
    EXPECT_EQ(failedAt - t0, 30 * 200 + 50 + 75 + 112 + 168 + 26 * 200);
}

TEST_F(MainWindowIpcTest, CallFailuresAndTimeLimitsNameTheMethod) {
    mainEnd->setMethodHandler(QStringLiteral("ping"), [](Json) -> QCoro::Task<Json> { co_return Json("pong"); });
    mainEnd->setMethodHandler(QStringLiteral("slow"), silent());
    mainEnd->setMethodHandler(QStringLiteral("decrypt_note"), [](Json) -> QCoro::Task<Json> {
        throw StateError(QStringLiteral("FileService not initialized"));
        co_return Json();
    });
    mainEnd->setMethodHandler(QStringLiteral("resolve_note_id"), silent());

    CallRun slow = start(ipc->invoke(QStringLiteral("slow"), Json::object()));
    timers->advance(std::chrono::milliseconds(14999));
    EXPECT_FALSE(*slow.done);
    timers->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(*slow.done);
    EXPECT_EQ(*slow.error, QStringLiteral(R"(IPC call "slow" timed out after 15s)"));

    CallRun decrypt = start(ipc->decryptNote(QStringLiteral("n1")));
    ASSERT_TRUE(*decrypt.done);
    EXPECT_EQ(*decrypt.error, QStringLiteral(R"(IPC call "decrypt_note" failed: FileService not initialized)"));

    // Resolution swallows its failure and answers none.
    CallRun resolve = start(ipc->resolveNoteId(QStringLiteral("Title")));
    timers->advance(std::chrono::milliseconds(15000));
    ASSERT_TRUE(*resolve.done);
    EXPECT_TRUE(resolve.error->isEmpty());
    EXPECT_TRUE(resolve.value->is_null());

    // No handler at all: the main window's unknown-method error comes back.
    mainEnd->removeMethodHandler(QStringLiteral("slow"));
    CallRun unknown = start(ipc->invoke(QStringLiteral("slow"), Json::object()));
    ASSERT_TRUE(*unknown.done);
    EXPECT_TRUE(unknown.error->startsWith(QStringLiteral(R"(IPC call "slow" failed: )")));
}

}  // namespace tessik::detail_main_window_ipc_test
