// The kill tests' wait for a child's "READY": a child that busy cores hold
// back is waited for beyond the limit by the clock; one that sits idle is
// given up on at the limit.
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>

#include <atomic>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

namespace ready_wait_test {

// The first processor this process may run on.
int ownCore() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) return c;
    return 0;
}

void pin(pid_t pid, int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(pid, sizeof(set), &set);
}

TEST(ReadyWait, AChildHeldBackByBusyCoresIsWaitedForBeyondTheClocksLimit) {
    const int core = ownCore();
    QProcess child;
    child.start(helperPath(QStringLiteral("ready_wait_helper")), {QStringLiteral("busy"), QStringLiteral("400")});
    ASSERT_TRUE(child.waitForStarted(5000));
    pin(pid_t(child.processId()), core);
    // Three busy threads on the child's core leave it about a quarter of it:
    // its 0.4 s of work take more than the second it is given by the clock.
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i) {
        busy.emplace_back([&done, core] {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(core, &set);
            pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
            while (!done.load(std::memory_order_relaxed)) {
            }
        });
    }
    const QByteArray out = readUntilReady(child, 1000);
    done = true;
    for (std::thread& t : busy) t.join();
    EXPECT_TRUE(out.contains("READY")) << "given up on a child that was held back";
    child.kill();
    child.waitForFinished(5000);
}

TEST(ReadyWait, AChildThatSitsIdleIsGivenUpOnAtTheLimit) {
    // It waits for input that never comes.
    QProcess child;
    child.start(helperPath(QStringLiteral("ready_wait_helper")), {QStringLiteral("idle")});
    ASSERT_TRUE(child.waitForStarted(5000));
    const QByteArray out = readUntilReady(child, 300);
    EXPECT_FALSE(out.contains("READY"));
    EXPECT_EQ(child.state(), QProcess::Running) << "the wait ended with the child, not at its limit";
    child.kill();
    child.waitForFinished(5000);
}

}  // namespace ready_wait_test
