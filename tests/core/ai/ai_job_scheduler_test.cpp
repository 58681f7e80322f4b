#include "core/ai/pipeline/ai_job_scheduler.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <list>

namespace {

// A job's work that waits until the test lets it end, with or without a failure.
struct JobGate {
    std::coroutine_handle<> waiting;
    bool done = false;
    bool fail = false;

    struct Awaiter {
        JobGate* gate;
        bool await_ready() const noexcept { return gate->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiting = h; }
        void await_resume() const {
            if (gate->fail) throw AppError(QStringLiteral("scripted failure"));
        }
    };

    void finish(bool withFailure = false) {
        done = true;
        fail = withFailure;
        if (auto h = std::exchange(waiting, {})) h.resume();
    }
};

class AiJobSchedulerTest : public ::testing::Test {
protected:
    // Work a test left waiting ends with it (the jobs queued behind it start
    // and end too), so no job's coroutine outlives the test.
    void TearDown() override {
        for (bool again = true; again;) {
            again = false;
            for (JobGate& gate : gates) {
                if (!gate.waiting) continue;
                gate.finish();
                again = true;
            }
        }
    }
    std::shared_ptr<AiJob> job(const QString& note, const QString& label) {
        auto j = scheduler.makeJob(note, label, [this](std::shared_ptr<AiJob> self) -> QCoro::Task<void> {
            JobGate& gate = gates.emplace_back();
            gateOf[self->id()] = &gate;
            JobGate::Awaiter wait{&gate};
            co_await wait;
        });
        j->onComplete = [this, id = j->id()] { events << "done " + id; };
        j->onError = [this, id = j->id()](std::exception_ptr) { events << "error " + id; };
        return j;
    }
    void finish(const std::shared_ptr<AiJob>& j, bool fail = false) { gateOf.take(j->id())->finish(fail); }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    AiJobScheduler scheduler{timers->clock(), timers};
    std::list<JobGate> gates;
    QHash<QString, JobGate*> gateOf;
    QStringList events;
};

}  // namespace

TEST_F(AiJobSchedulerTest, RunsTwoAtOnceFirstInFirstOut) {
    auto a = scheduler.enqueue(job("n1", "rewrite"));
    auto b = scheduler.enqueue(job("n2", "rewrite"));
    auto c = scheduler.enqueue(job("n3", "rewrite"));
    auto d = scheduler.enqueue(job("n4", "rewrite"));
    EXPECT_EQ(scheduler.runningIds(), QStringList({a->id(), b->id()}));
    EXPECT_EQ(scheduler.queuedIds(), QStringList({c->id(), d->id()}));
    EXPECT_EQ(c->status(), AiJobStatus::pending);
    EXPECT_TRUE(a->id().startsWith(QStringLiteral("aj_%1_").arg(timers->clock()->nowMs())));
    EXPECT_NE(a->id(), b->id());

    finish(b);
    EXPECT_EQ(events, QStringList({"done " + b->id()}));
    EXPECT_EQ(b->status(), AiJobStatus::completed);
    EXPECT_EQ(scheduler.runningIds(), QStringList({a->id(), c->id()}));
    finish(a);
    finish(c);
    finish(d);
    EXPECT_TRUE(scheduler.runningIds().isEmpty());
    EXPECT_EQ(events.size(), 4);
}

TEST_F(AiJobSchedulerTest, RetriesTwiceAfterGrowingPausesThenFailsOnce) {
    auto a = scheduler.enqueue(job("n1", "extract_tasks"));
    auto other = scheduler.enqueue(job("n2", "x"));
    finish(a, true);
    // In its pause the job holds no slot and sits in no queue.
    EXPECT_EQ(a->status(), AiJobStatus::pending);
    EXPECT_EQ(a->attempts(), 1);
    EXPECT_EQ(scheduler.runningIds(), QStringList({other->id()}));
    EXPECT_TRUE(scheduler.queuedIds().isEmpty());
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>({std::chrono::milliseconds(500)}));
    timers->advance(std::chrono::milliseconds(499));
    EXPECT_EQ(scheduler.runningIds().size(), 1);
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(scheduler.runningIds(), QStringList({other->id(), a->id()}));

    finish(a, true);
    EXPECT_EQ(timers->pendingDelays(), QList<std::chrono::milliseconds>({std::chrono::milliseconds(1000)}));
    timers->advance(std::chrono::milliseconds(1000));
    finish(a, true);
    EXPECT_EQ(a->status(), AiJobStatus::failed);
    EXPECT_EQ(a->attempts(), 2);
    EXPECT_EQ(events, QStringList({"error " + a->id()}));
    EXPECT_EQ(timers->pendingCount(), 0);
}

TEST_F(AiJobSchedulerTest, AJobOfTheSameNoteAndLabelSupersedesTheOlder) {
    auto old = scheduler.enqueue(job("n1", "rewrite"), true);
    auto otherNote = scheduler.enqueue(job("n2", "rewrite"), true);
    auto otherLabel = scheduler.enqueue(job("n1", "summarize"), true);
    auto queuedOld = scheduler.enqueue(job("n1", "rewrite"));
    EXPECT_EQ(scheduler.queuedIds(), QStringList({otherLabel->id(), queuedOld->id()}));

    auto fresh = scheduler.enqueue(job("n1", "rewrite"), true);
    EXPECT_EQ(old->status(), AiJobStatus::cancelled);
    EXPECT_EQ(queuedOld->status(), AiJobStatus::cancelled);
    EXPECT_EQ(otherNote->status(), AiJobStatus::running);
    EXPECT_EQ(scheduler.runningIds(), QStringList({otherNote->id(), otherLabel->id()}));
    EXPECT_EQ(scheduler.queuedIds(), QStringList({fresh->id()}));

    // The cancelled work still ends on its own, reporting nothing.
    finish(old);
    finish(otherNote);
    EXPECT_EQ(events, QStringList({"done " + otherNote->id()}));

    // A job of no note never supersedes.
    auto t1 = scheduler.enqueue(job("", "template_a"), true);
    auto t2 = scheduler.enqueue(job("", "template_a"), true);
    EXPECT_NE(t1->status(), AiJobStatus::cancelled);
    EXPECT_NE(t2->status(), AiJobStatus::cancelled);
}

TEST_F(AiJobSchedulerTest, LeavingANoteCancelsItsJobsButNotOneInItsPause) {
    auto a = scheduler.enqueue(job("n1", "ghost_text"));
    auto b = scheduler.enqueue(job("n2", "ghost_text"));
    auto queued = scheduler.enqueue(job("n3", "ghost_text"));
    auto queued2 = scheduler.enqueue(job("n3", "rewrite"));
    scheduler.cancelAllForNote("n3");
    EXPECT_EQ(queued->status(), AiJobStatus::cancelled);
    EXPECT_EQ(queued2->status(), AiJobStatus::cancelled);
    EXPECT_EQ(scheduler.runningIds(), QStringList({a->id(), b->id()}));
    EXPECT_TRUE(scheduler.queuedIds().isEmpty());

    finish(a, true);  // a waits out its pause
    scheduler.cancelAllForNote("n1");
    scheduler.cancel(a->id());
    EXPECT_EQ(a->status(), AiJobStatus::pending);
    timers->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(scheduler.runningIds(), QStringList({b->id(), a->id()}));

    // Cancelled during the pause through the job itself: it stays out.
    finish(a, true);
    a->cancel();
    timers->advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(scheduler.runningIds(), QStringList({b->id()}));
    EXPECT_TRUE(scheduler.queuedIds().isEmpty());
    EXPECT_EQ(a->status(), AiJobStatus::cancelled);

    // A running job cancelled by id frees its slot at once.
    auto c = scheduler.enqueue(job("n4", "x"));
    auto d = scheduler.enqueue(job("n5", "x"));
    scheduler.cancel(b->id());
    EXPECT_EQ(scheduler.runningIds(), QStringList({c->id(), d->id()}));
    finish(b);
    EXPECT_FALSE(events.contains("done " + b->id()));
    scheduler.cancel("no-such-id");
}

TEST_F(AiJobSchedulerTest, KeepsAtMostAHundredStatistics) {
    for (int i = 0; i < 120; ++i) {
        auto j = scheduler.enqueue(job("n", "x"));
        finish(j);
    }
    EXPECT_EQ(scheduler.stats().size(), 100);
    EXPECT_EQ(scheduler.stats().last().status, AiJobStatus::completed);
}
