#include "foundation/io/process_pools.h"

#include "foundation/io/atomic_file.h"

#include <QtCore/QCoreApplication>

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
