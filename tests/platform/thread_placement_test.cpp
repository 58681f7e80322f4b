#include "platform/thread_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>

namespace {

cpu_set_t processorsOf(long tid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::sched_getaffinity(static_cast<pid_t>(tid), sizeof set, &set), 0);
    return set;
}

// Runs `body` on a thread of its own, which may run on `processors`.
void onThread(const cpu_set_t& processors, const std::function<void()>& body) {
    std::thread([&] {
        ASSERT_EQ(::sched_setaffinity(0, sizeof processors, &processors), 0);
        body();
    }).join();
}

// The first two processors this process may run on, or fewer.
std::vector<int> someProcessors() {
    const cpu_set_t all = processorsOf(0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) cpus.push_back(cpu);
    }
    return cpus;
}

TEST(ThreadPlacement, AMovedThreadKeepsEveryProcessorItMayRunOn) {
    const std::vector<int> cpus = someProcessors();
    if (cpus.size() < 2) GTEST_SKIP() << "needs two processors";
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(cpus[0], &two);
    CPU_SET(cpus[1], &two);
    onThread(two, [&] {
        const int cpu = thread_placement::currentCpu();
        ASSERT_TRUE(CPU_ISSET(cpu, &two));
        EXPECT_TRUE(thread_placement::moveOff(0, cpu));
        const cpu_set_t after = processorsOf(0);
        EXPECT_TRUE(CPU_EQUAL(&after, &two));
    });
}

TEST(ThreadPlacement, LeavesAThreadThatHasNowhereElseToGo) {
    const std::vector<int> cpus = someProcessors();
    ASSERT_FALSE(cpus.empty());
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[0], &one);
    onThread(one, [&] {
        struct Case {
            const char* what;
            int cpu;
        };
        const Case cases[] = {
            {"its only processor", cpus[0]},
            {"a processor it may not run on", cpus.size() > 1 ? cpus[1] : cpus[0] + 1},
            {"no processor", -1},
            {"past the last processor", CPU_SETSIZE},
        };
        for (const Case& c : cases) {
            EXPECT_FALSE(thread_placement::moveOff(0, c.cpu)) << c.what;
            const cpu_set_t after = processorsOf(0);
            EXPECT_TRUE(CPU_EQUAL(&after, &one)) << c.what;
        }
    });
}

TEST(ThreadPlacement, AThreadStartedInTheScopeIsListedAndKeepsItsProcessors) {
    const cpu_set_t all = processorsOf(0);
    std::mutex mutex;
    std::condition_variable changed;
    long started = 0;
    bool done = false;
    std::thread thread;
    {
        const thread_placement::NewThreadsAway away;
        thread = std::thread([&] {
            std::unique_lock lock(mutex);
            started = ::gettid();
            changed.notify_all();
            changed.wait(lock, [&] { return done; });
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started != 0; });
    }
    const std::vector<long> ids = thread_placement::threadIds();
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), started));
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), static_cast<long>(::gettid())));
    const cpu_set_t after = processorsOf(started);
    EXPECT_TRUE(CPU_EQUAL(&after, &all));
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    thread.join();
}

}  // namespace

#endif
