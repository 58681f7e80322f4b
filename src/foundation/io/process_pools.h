#pragma once
// Worker pools that live as long as the process. Their jobs hand writes to
// the process's file writer, so they must be idle before the application
// object and the statics those jobs use go away; drainProcessPools() waits
// for them and runs on its own when the application object is destroyed.
#include "utils/thread_hand_over.h"

#include <QtCore/QThreadPool>

#include <cstddef>
#include <functional>
#include <memory>

// A pool of at most `maxThreads` workers that is never destroyed.
QThreadPool* newProcessPool(int maxThreads);

// The one worker that lets go of large values no one waits for (a document a
// save replaced, an index a rebuild replaced): freeing them on a shared pool
// held up the work queued there behind them.
QThreadPool* releasePool();

// A job that alone owns `value` and lets go of it when run: whoever runs it
// frees the value, never its maker, even when it runs before the maker has
// returned.
template <typename T>
std::function<void()> freeingJob(T value) {
    // Boxed: std::function takes only what can be copied.
    return thread_hand_over::job([box = std::make_shared<T>(std::move(value))]() mutable { box.reset(); });
}

// Lets go of `value` on the release worker.
template <typename T>
void releaseOnWorker(T value) {
    releasePool()->start(freeingJob(std::move(value)));
}

// Runs `side` on a helper worker while the calling thread runs `main`, and
// returns once both are done, rethrowing a failure of either (main's first).
// A side no helper has taken up by the time `main` is done runs on the
// calling thread, so a busy machine only makes the two sequential. Not
// `apart`: both run on the calling thread, in turn.
void runAlongside(const std::function<void()>& main, std::function<void()> side, bool apart = true);

// Runs write(k) for every k below `parts` on helper workers and the calling
// thread, and consume(k) on the calling thread in the order of k, each as
// soon as its part is written: a long text written in pieces side by side
// and read in order. Parts no helper has taken up are written here, so a
// busy machine only makes it sequential. Returns once no part is being
// written any more; after a failure the parts not yet begun are skipped, and
// the first failure in the order of k is rethrown.
void runPartsInOrder(size_t parts, const std::function<void(size_t)>& write, const std::function<void(size_t)>& consume);

// Waits until every process pool (and the file writer's own) is idle,
// including jobs that one pool's job queued on another.
void drainProcessPools();
