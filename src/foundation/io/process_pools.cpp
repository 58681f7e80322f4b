#include "foundation/io/process_pools.h"

#include "foundation/io/atomic_file.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <algorithm>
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

namespace {

struct PartsRun {
    const std::function<void(size_t)>* write;  // the caller's, alive while a part is written
    size_t parts = 0;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::unique_ptr<std::atomic<bool>[]> done;
    std::vector<std::exception_ptr> failures;
    std::mutex mutex;
    std::condition_variable written;

    // Claims the next part and writes it; false when none is left.
    bool take() {
        const size_t k = next.fetch_add(1, std::memory_order_acq_rel);
        if (k >= parts) return false;
        if (!stop.load(std::memory_order_acquire)) {
            try {
                (*write)(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        }
        {
            std::lock_guard lock(mutex);
            done[k].store(true, std::memory_order_release);
        }
        written.notify_all();
        return true;
    }
};

QThreadPool* partWriters() {
    // Kept idle, as runAlongside's helpers, and not shared with them: a long
    // note's hash and its file are written at the same time.
    static QThreadPool* const pool = [] {
        QThreadPool* p = newProcessPool(std::clamp(QThread::idealThreadCount() - 1, 1, 6));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

}  // namespace

void runPartsInOrder(size_t parts, const std::function<void(size_t)>& write, const std::function<void(size_t)>& consume) {
    if (parts == 0) return;
    auto run = std::make_shared<PartsRun>();
    run->write = &write;
    run->parts = parts;
    run->done = std::make_unique<std::atomic<bool>[]>(parts);
    run->failures.resize(parts);
    QThreadPool* pool = partWriters();
    const size_t helpers = std::min(parts - 1, size_t(pool->maxThreadCount()));
    // A helper that starts after every part is claimed touches only the run.
    for (size_t i = 0; i < helpers; ++i) {
        pool->start(thread_hand_over::job([run] {
            while (run->take()) {
            }
        }));
    }
    std::exception_ptr failure;
    for (size_t h = 0; h < parts; ++h) {
        while (!run->done[h].load(std::memory_order_acquire)) {
            if (run->take()) continue;
            // Claimed by a helper and likely near its end: a sleep at once
            // costs a wake-up.
            const auto until = std::chrono::steady_clock::now() + kJoinSpin;
            while (!run->done[h].load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) spinPause();
            std::unique_lock lock(run->mutex);
            run->written.wait(lock, [&] { return run->done[h].load(std::memory_order_acquire); });
        }
        if (failure) continue;
        failure = run->failures[h];
        if (!failure) {
            try {
                consume(h);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure) run->stop.store(true, std::memory_order_release);
    }
    // Every part is written: the failures are let go of here, not on the
    // helper that frees the run last, so that no exception the caller holds
    // is freed on another thread.
    for (std::exception_ptr& f : run->failures) f = nullptr;
    if (failure) std::rethrow_exception(failure);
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
