// A journey's wait gets as long as its processes could run: the time a
// starved thread spent waiting for a processor does not count against it.
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>

#include <atomic>
#include <sched.h>
#include <thread>
#include <vector>

namespace journeys::deadline_test {

TEST(JourneyDeadline, AStarvedWaitGetsTheTimeItWaitedForAProcessorBack) {
    cpu_set_t was;
    ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
    int cpu = 0;
    while (!CPU_ISSET(cpu, &was)) ++cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    // This thread and three busy ones on one processor: it runs about a
    // quarter of the time.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 3; ++i) {
        busy.emplace_back([&stop] {
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    }
    QElapsedTimer wall;
    wall.start();
    Deadline deadline(200);
    while (!deadline.passed()) {
    }
    const qint64 took = wall.elapsed();
    stop = true;
    for (std::thread& t : busy) t.join();
    sched_setaffinity(0, sizeof was, &was);
    EXPECT_GE(took, 2 * deadline.budgetMs()) << "the time spent waiting for the processor counted";
    EXPECT_LE(took, 10 * deadline.budgetMs() + 200) << "ten times the wait by the clock ends it";
}

}  // namespace journeys::deadline_test
