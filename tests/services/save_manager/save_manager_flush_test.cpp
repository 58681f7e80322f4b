#include "services/save_manager/save_manager.h"
#include "support/coro.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

using namespace std::chrono_literals;

namespace {

// A writer that records what it writes and can be held open.
struct HeldWriter {
    QList<QPair<QString, QByteArray>> written;
    std::shared_ptr<QPromise<void>> gate;

    SaveManager::Writer fn() {
        return [this](QString path, QByteArray data) -> QCoro::Task<void> {
            if (gate) {
                QFuture<void> open = gate->future();
                co_await open;
            }
            written << qMakePair(path, data);
        };
    }
    void hold() {
        gate = std::make_shared<QPromise<void>>();
        gate->start();
    }
    void release() {
        auto g = std::move(gate);
        g->finish();
    }
};

class SaveManagerFlush : public ::testing::Test {
protected:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    HeldWriter writer;
    std::unique_ptr<SaveManager> mgr;

    void SetUp() override {
        SaveManager::Options o;
        o.writer = writer.fn();
        o.timers = timers;
        o.clock = timers->clock();
        mgr = std::make_unique<SaveManager>(o);
    }
    static void pump() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

TEST_F(SaveManagerFlush, WritesWaitingTextsAtOnceAndWaitsForRunningWrites) {
    auto a = mgr->save("/v/a", "a1");
    auto b = mgr->save("/v/b", "b1");
    EXPECT_TRUE(writer.written.isEmpty()) << "still in the 800 ms debounce";

    writer.hold();
    auto flushing = mgr->flushAll();
    pump();
    EXPECT_FALSE(flushing.isReady()) << "a write is still held";
    // A newer text for a path being written is part of the same flush.
    auto a2 = mgr->save("/v/a", "a2");
    auto again = mgr->flushAll();
    writer.release();
    runSync(std::move(flushing));
    runSync(std::move(again));
    EXPECT_TRUE(runSync(std::move(a)));
    EXPECT_TRUE(runSync(std::move(b)));
    EXPECT_TRUE(runSync(std::move(a2)));
    QStringList texts;
    for (const auto& w : writer.written) texts << w.first + "=" + QString::fromUtf8(w.second);
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"/v/a=a1", "/v/a=a2", "/v/b=b1"}));
    EXPECT_FALSE(mgr->hasWork());
    EXPECT_EQ(timers->pendingCount(), 0) << "no debounce timer is left to write again";
}

TEST_F(SaveManagerFlush, NothingWaitingCompletesAtOnce) {
    auto flushing = mgr->flushAll();
    EXPECT_TRUE(flushing.isReady());
}

TEST_F(SaveManagerFlush, DisposeFailsWaitingRequestsAndWritesNothingLater) {
    auto waiting = mgr->save("/v/a", "never");
    mgr->dispose();
    timers->advance(5s);
    pump();
    EXPECT_TRUE(writer.written.isEmpty());
    try {
        runSync(std::move(waiting));
        FAIL() << "a dropped request must fail, not hang or claim success";
    } catch (const StateError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("save_manager_disposed"));
    }
    EXPECT_THROW(runSync(mgr->save("/v/b", "late")), StateError);
}

TEST_F(SaveManagerFlush, FlushBeforeDisposeKeepsTheText) {
    auto waiting = mgr->save("/v/a", "kept");
    runSync(mgr->flushAll());
    mgr->dispose();
    EXPECT_TRUE(runSync(std::move(waiting)));
    ASSERT_EQ(writer.written.size(), 1);
    EXPECT_EQ(writer.written[0].second, QByteArray("kept"));
}

}  // namespace
