// A long computation keeps its core while a side job keeps to the others,
// and both threads get all their cores back afterwards.
#include "foundation/io/core_apart.h"

#include "utils/thread_hand_over.h"

#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#if defined(__linux__)
#include <sched.h>

namespace {

cpu_set_t maskOfThisThread() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    EXPECT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
    return mask;
}

bool sameMask(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b); }

}  // namespace

TEST(CoreApart, TheSideKeepsOffTheClaimedCoreAndBothGetTheirCoresBack) {
    const cpu_set_t allowed = maskOfThisThread();
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one allowed core: nothing to keep apart";
    auto apart = CoreApart::make();
    std::promise<void> sideChecked;
    std::shared_future<void> checked = sideChecked.get_future().share();

    struct Seen {
        int claimed = -1;
        cpu_set_t during{};
        cpu_set_t after{};
    };
    auto computing = std::async(std::launch::async, [&] {
        Seen seen;
        {
            const CoreApart::Claim claim(*apart);
            seen.claimed = apart->claimedCore();
            seen.during = maskOfThisThread();
            checked.wait();
        }
        seen.after = maskOfThisThread();
        return seen;
    });
    auto side = std::async(std::launch::async, [&] {
        Seen seen;
        {
            const CoreApart::KeepOff off(*apart, std::chrono::seconds(10));
            seen.claimed = apart->claimedCore();
            seen.during = maskOfThisThread();
            sideChecked.set_value();
        }
        seen.after = maskOfThisThread();
        return seen;
    });
    const Seen c = computing.get();
    const Seen s = side.get();

    ASSERT_GE(c.claimed, 0);
    EXPECT_EQ(s.claimed, c.claimed);
    EXPECT_EQ(CPU_COUNT(&c.during), 1);
    EXPECT_TRUE(CPU_ISSET(c.claimed, &c.during));
    cpu_set_t others = allowed;
    CPU_CLR(c.claimed, &others);
    EXPECT_TRUE(sameMask(s.during, others));
    EXPECT_TRUE(sameMask(c.after, allowed));
    EXPECT_TRUE(sameMask(s.after, allowed));
    EXPECT_EQ(apart->claimedCore(), -1);
}

TEST(CoreApart, ASideAfterTheClaimOrWithoutOneRunsWhereItWas) {
    const cpu_set_t allowed = maskOfThisThread();
    {
        // The computation ended first: no wait, no move.
        auto ended = CoreApart::make();
        std::thread([&] { const CoreApart::Claim claim(*ended); }).join();
        const auto start = std::chrono::steady_clock::now();
        {
            const CoreApart::KeepOff off(*ended, std::chrono::seconds(10));
            EXPECT_TRUE(sameMask(maskOfThisThread(), allowed));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    {
        // No computation came within the wait.
        auto never = CoreApart::make();
        {
            const CoreApart::KeepOff off(*never, std::chrono::milliseconds(20));
            EXPECT_TRUE(sameMask(maskOfThisThread(), allowed));
        }
        EXPECT_TRUE(sameMask(maskOfThisThread(), allowed));
    }
}

TEST(ApartLanes, AKnownLaneWakesOffTheCallersCoreThenGetsItsCoresBack) {
    const cpu_set_t allowed = maskOfThisThread();
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one allowed core: nothing to keep apart";
    ApartLanes lanes(1);
    // Nothing known yet: nothing to place.
    EXPECT_FALSE(lanes.offCallersCore()->holds());
    lanes.warm();
    const auto start = std::chrono::steady_clock::now();
    while (lanes.knownLanes().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // (No waitForDone: it ends the pool's threads.)
    ASSERT_EQ(lanes.knownLanes().size(), 1u);

    struct Seen {
        cpu_set_t woken{};
        cpu_set_t started{};
    };
    std::promise<Seen> seen;
    std::shared_ptr<ApartLanes::Placement> placed = lanes.offCallersCore();
    ASSERT_TRUE(placed->holds());
    const int caller = placed->core();
    ASSERT_GE(caller, 0);
    // One placement at a time: a second would give back what the first set.
    EXPECT_FALSE(lanes.offCallersCore()->holds());
    lanes.pool()->start(thread_hand_over::job([&, placed] {
        Seen s;
        s.woken = maskOfThisThread();
        lanes.started(placed.get());
        s.started = maskOfThisThread();
        seen.set_value(s);
    }));
    const Seen s = seen.get_future().get();

    cpu_set_t others = allowed;
    CPU_CLR(caller, &others);
    EXPECT_TRUE(sameMask(s.woken, others));
    EXPECT_TRUE(sameMask(s.started, allowed));
    EXPECT_FALSE(placed->holds());
    EXPECT_EQ(lanes.knownLanes().size(), 1u);
    // Released, the next placement holds again.
    EXPECT_TRUE(lanes.offCallersCore()->holds());
}

#endif
