#include "foundation/io/process_pools.h"

#include "foundation/io/atomic_file.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Pools {
    std::mutex mutex;
    std::vector<QThreadPool*> all;
    bool postRoutine = false;
};

Pools& pools() {
    static Pools* p = new Pools;  // used by post routines, so never destroyed
    return *p;
}

std::vector<QThreadPool*> snapshot() {
    std::lock_guard lock(pools().mutex);
    return pools().all;
}

}  // namespace

QThreadPool* newProcessPool(int maxThreads) {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(maxThreads);
    Pools& p = pools();
    std::lock_guard lock(p.mutex);
    p.all.push_back(pool);
    if (!p.postRoutine && QCoreApplication::instance()) {
        p.postRoutine = true;
        qAddPostRoutine(drainProcessPools);
    }
    return pool;
}

QThreadPool* releasePool() {
    static QThreadPool* const pool = newProcessPool(1);
    return pool;
}

namespace {
constexpr auto kJoinSpin = std::chrono::microseconds(1000);
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
}  // namespace

void runAlongside(const std::function<void()>& main, std::function<void()> side, bool apart) {
    if (!apart) {
        main();
        side();
        return;
    }
    struct Shared {
        std::function<void()> fn;
        std::mutex mutex;
        std::condition_variable finished;
        bool taken = false;
        bool done = false;
        std::atomic<bool> ended{false};
        std::exception_ptr failure;
        void run() {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        }
    };
    // Its own workers, kept (idle, they only wait): a side queued behind a
    // shared pool's jobs, or behind a thread's start, would mostly end up
    // running here anyway.
    static QThreadPool* const helpers = [] {
        QThreadPool* pool = newProcessPool(2);
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    auto shared = std::make_shared<Shared>();
    shared->fn = std::move(side);
    helpers->start(thread_hand_over::job([shared] {
        {
            std::lock_guard lock(shared->mutex);
            if (shared->taken) return;
            shared->taken = true;
        }
        shared->run();
        shared->ended.store(true, std::memory_order_release);
        {
            std::lock_guard lock(shared->mutex);
            shared->done = true;
        }
        shared->finished.notify_one();
    }));
    std::exception_ptr mainFailure;
    try {
        main();
    } catch (...) {
        mainFailure = std::current_exception();
    }
    bool here = false, helped = false;
    {
        std::unique_lock lock(shared->mutex);
        if (!shared->taken) {
            shared->taken = true;
            here = !mainFailure;
        } else {
            helped = true;
        }
    }
    // The side's end is near more often than not: a wait that sleeps at once
    // costs this thread a wake-up, on a virtual machine's idle core 0.1-0.2 ms.
    if (helped && !shared->ended.load(std::memory_order_acquire)) {
        const auto until = std::chrono::steady_clock::now() + kJoinSpin;
        while (!shared->ended.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) spinPause();
        std::unique_lock lock(shared->mutex);
        shared->finished.wait(lock, [&] { return shared->done; });
    }
    if (here) shared->run();
    // Its captures refer to the caller's frame.
    shared->fn = nullptr;
    if (mainFailure) std::rethrow_exception(mainFailure);
    if (shared->failure) std::rethrow_exception(shared->failure);
}

void drainProcessPools() {
    // A job on one pool may queue work on another (a sealed note handed to
    // the file writer): repeat until a whole pass finds every pool idle.
    for (int pass = 0; pass < 8; ++pass) {
        bool wasBusy = false;
        for (QThreadPool* pool : snapshot()) {
            if (pool->activeThreadCount() > 0) wasBusy = true;
            pool->waitForDone();
        }
        AtomicWriter::waitForQueuedWrites();
        if (!wasBusy) {
            bool idle = true;
            for (QThreadPool* pool : snapshot()) idle = idle && pool->activeThreadCount() == 0;
            if (idle) return;
        }
    }
}
