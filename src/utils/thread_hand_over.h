#pragma once
// Marks where work passes between threads through a lock the thread
// sanitiser cannot see: Qt's pools, promises, futures and posted calls (Qt
// is not built with it). The side that hands over calls handOverFrom(token)
// after its last write, the side that takes over calls handOverTo(token)
// before its first read; token is an address both sides share for this one
// hand-over. Outside a sanitised build they are nothing.

#if defined(__SANITIZE_THREAD__)
#define TESSIK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSIK_TSAN 1
#endif
#endif
#if defined(TESSIK_TSAN)
#include <sanitizer/tsan_interface.h>
// Part of the sanitiser's runtime, not of its public header.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace thread_hand_over {

inline void handOverFrom([[maybe_unused]] const void* token) {
#if defined(TESSIK_TSAN)
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void handOverTo([[maybe_unused]] const void* token) {
#if defined(TESSIK_TSAN)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

// A job for a pool. The worker takes it over on the job's own address: the
// one thing it knows before it reads anything the submitting thread wrote.
// The destructor keeps it out of std::function's inline buffer, so that
// address stays put while Qt moves the function around.
template <typename F>
struct Job {
    F fn;
    Job(F f) : fn(std::move(f)) {}
    Job(Job&&) = default;
    Job(const Job&) = default;
    ~Job() {}
    void operator()() {
        handOverTo(this);
        fn();
    }
};

// Wraps `fn` for QThreadPool::start and marks it handed over; build nothing
// into it afterwards. Not for a posted call: Qt copies the std::function
// itself into the call's record, read before the job's mark (post() below).
template <typename F>
std::function<void()> job(F fn) {
    std::function<void()> wrapped = Job<F>(std::move(fn));
    handOverFrom(wrapped.template target<Job<F>>());
    return wrapped;
}

// A call posted to another thread's object. Qt builds the record that holds
// the functor on the posting thread and the receiving thread reads it, its
// captures and the functor's own fields, before the functor's body runs: so
// each copy is handed over from its own address once made, and taken over
// there before it runs, or before it goes unrun (the target went first).
// A run hands the copy back: the receiving thread may run the call before
// the posting thread lets go of Qt's record, which that thread then frees.
template <typename F>
struct Posted {
    F fn;
    explicit Posted(F f) : fn(std::move(f)) { handOverFrom(this); }
    Posted(Posted&& other) : fn(std::move(other.fn)) { handOverFrom(this); }
    Posted(const Posted& other) : fn(other.fn) { handOverFrom(this); }
    ~Posted() { handOverTo(this); }
    void operator()() {
        handOverTo(this);
        fn();
        handOverFrom(this);
    }
};

// Runs `fn` on `target`'s thread through its event loop, the hand-over
// marked; what the posting thread wrote before this, `fn` may read.
template <typename F>
bool post(QObject* target, F fn) {
    return QMetaObject::invokeMethod(target, Posted<F>(std::move(fn)), Qt::QueuedConnection);
}

// The address a future, its copies and its promise share: the token for
// what a worker reports through the future and a waiter reads after it.
template <typename T>
const void* token(const QFuture<T>& future) {
    return &QFutureInterfaceBase::get(future).mutex();
}

// The waiting side's half, once the future has finished.
template <typename T>
void takenOver(const QFuture<T>& future) {
    handOverTo(token(future));
}

// Runs `fn`, a step that touches only the record Qt keeps for a future (a
// plain result reported into it, its lock, a finished promise let go), with
// the sanitiser looking away. The waiter reads and frees that record after
// a wait inside Qt's library, ordered by Qt's own locks and counts, which the
// sanitiser cannot see.
template <typename F>
void inQtsRecord(F&& fn) {
#if defined(TESSIK_TSAN)
    __tsan_ignore_thread_begin();
#endif
    fn();
#if defined(TESSIK_TSAN)
    __tsan_ignore_thread_end();
#endif
}

// A worker lets go of a promise it has finished (`owner` holds it: an
// optional or a shared pointer). When that was the record's last typed
// holder, Qt's inline code clears the results here.
template <typename Owner>
void letGoOfFinished(Owner& owner) {
    inQtsRecord([&owner] { owner.reset(); });
}

// What a job of run() reports into, in place of a QPromise: a promise still
// held when the waiter takes the result (QFuture::takeResult empties the
// future's state) reports the future finished once more as it goes, which
// wakes whoever watched it a second time, at whatever that waiter awaits by
// then. Let go unrun, it still ends the future, cancelled.
template <typename R>
struct RunReport {
    // As a promise's, its continuation (QFuture::then) is let go with it.
    struct Record : QFutureInterface<R> {
        using QFutureInterfaceBase::cleanContinuation;
    };
    Record record;
    bool reported = false;
    RunReport() { record.reportStarted(); }
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;
    ~RunReport() {
        if (!reported) {
            record.reportCanceled();
            record.reportFinished();
        }
        record.cleanContinuation();
    }
};

// Runs `fn` on a worker of `pool`, as QtConcurrent::run does, with both
// hand-overs marked: its captures to the worker, and its result to whoever
// waits on the future, who calls takenOver(future) once it has finished and
// before reading it. A failure reaches the future with its own type. The
// result may be taken (takeResult): nothing reports the future again after.
template <typename F>
auto run(QThreadPool* pool, F fn) -> QFuture<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    auto report = std::make_shared<RunReport<R>>();
    QFuture<R> future = report->record.future();
    const void* done = token(future);
    pool->start(job([fn = std::move(fn), report, done]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
            } else {
                report->record.reportResult(fn());
            }
        } catch (...) {
            report->record.reportException(std::current_exception());
        }
        handOverFrom(done);
        report->reported = true;
        report->record.reportFinished();
        letGoOfFinished(report);
    }));
    return future;
}

}  // namespace thread_hand_over
