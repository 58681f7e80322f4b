#include "platform/thread_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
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

// A thread just made is moved as soon as it is made, before it may have run:
// the move needs no id from it, and it keeps every processor it had.
TEST(ThreadPlacement, AThreadJustMadeIsMovedAndKeepsItsProcessors) {
    const std::vector<int> cpus = someProcessors();
    if (cpus.size() < 2) GTEST_SKIP() << "needs two processors";
    struct Case {
        const char* what;
        int allowed;  // processors the maker and so the thread may run on
        bool moved;
    };
    const Case cases[] = {{"two processors", 2, true}, {"one processor", 1, false}};
    for (const Case& c : cases) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int i = 0; i < c.allowed; ++i) CPU_SET(cpus[static_cast<size_t>(i)], &set);
        onThread(set, [&] {
            std::mutex mutex;
            std::condition_variable go;
            bool told = false;
            cpu_set_t seen;
            std::thread made([&] {
                std::unique_lock lock(mutex);
                go.wait(lock, [&] { return told; });
                seen = processorsOf(0);
            });
            EXPECT_EQ(thread_placement::moveOff(made, thread_placement::currentCpu()), c.moved) << c.what;
            {
                std::lock_guard lock(mutex);
                told = true;
            }
            go.notify_all();
            made.join();
            EXPECT_TRUE(CPU_EQUAL(&seen, &set)) << c.what;
        });
    }
    std::thread none;
    EXPECT_FALSE(thread_placement::moveOff(none, 0));
}

// A thread of its own that waits until told to end, for tests that place it.
class Sleeper {
public:
    explicit Sleeper(const char* name = nullptr) {
        thread_ = std::thread([this, name] {
            if (name) ::pthread_setname_np(::pthread_self(), name);
            std::unique_lock lock(mutex_);
            tid_ = ::gettid();
            changed_.notify_all();
            changed_.wait(lock, [this] { return done_; });
        });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return tid_ != 0; });
    }
    ~Sleeper() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    long tid() const { return tid_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long tid_ = 0;
    bool done_ = false;
    std::thread thread_;
};

TEST(ThreadPlacement, ListsTheThreadsStartedSinceAnEarlierListWithTheirNames) {
    const std::vector<long> before = thread_placement::threadIds();
    EXPECT_TRUE(std::binary_search(before.begin(), before.end(), static_cast<long>(::gettid())));
    const Sleeper sleeper("placed helper");
    // Other threads of the test process may start meanwhile; none from before counts.
    const std::vector<long> started = thread_placement::startedSince(before);
    EXPECT_TRUE(std::binary_search(started.begin(), started.end(), sleeper.tid()));
    for (const long id : started) EXPECT_FALSE(std::binary_search(before.begin(), before.end(), id)) << id;
    EXPECT_EQ(thread_placement::threadName(sleeper.tid()), "placed helper");
    EXPECT_EQ(thread_placement::threadName(-1), "");
}

TEST(ThreadPlacement, HeldThreadsGetTheirProcessorsBack) {
    const std::vector<int> cpus = someProcessors();
    if (cpus.size() < 2) GTEST_SKIP() << "needs two processors";
    const cpu_set_t all = processorsOf(0);
    const Sleeper onlyThere;
    const Sleeper awayFrom;
    const Sleeper pinned;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpus[1], &one);
    ASSERT_EQ(::sched_setaffinity(static_cast<pid_t>(pinned.tid()), sizeof one, &one), 0);
    {
        thread_placement::Held held;
        held.keep(onlyThere.tid(), cpus[0], thread_placement::Where::onlyOn);
        held.keep(awayFrom.tid(), cpus[0], thread_placement::Where::awayFrom);
        held.keep(pinned.tid(), cpus[1], thread_placement::Where::awayFrom);
        cpu_set_t expected;
        CPU_ZERO(&expected);
        CPU_SET(cpus[0], &expected);
        cpu_set_t now = processorsOf(onlyThere.tid());
        EXPECT_TRUE(CPU_EQUAL(&now, &expected));
        expected = all;
        CPU_CLR(cpus[0], &expected);
        now = processorsOf(awayFrom.tid());
        EXPECT_TRUE(CPU_EQUAL(&now, &expected));
        // Nowhere else to go: left as it was.
        now = processorsOf(pinned.tid());
        EXPECT_TRUE(CPU_EQUAL(&now, &one));
    }
    for (const long tid : {onlyThere.tid(), awayFrom.tid()}) {
        const cpu_set_t after = processorsOf(tid);
        EXPECT_TRUE(CPU_EQUAL(&after, &all)) << tid;
    }
    const cpu_set_t after = processorsOf(pinned.tid());
    EXPECT_TRUE(CPU_EQUAL(&after, &one));
}

}  // namespace

#endif
