#pragma once
// Marks where work passes between threads through a lock the thread
// sanitiser cannot see: Qt's pools, promises and futures (Qt is not built
// with it). The side that hands over calls handOverFrom(token) after its last
// write, the side that takes over calls handOverTo(token) before its first
// read; token is an address both sides share for this one hand-over. Outside
// a sanitised build they are nothing.

#if defined(__SANITIZE_THREAD__)
#define TESSIK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TESSIK_TSAN 1
#endif
#endif
#if defined(TESSIK_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

#include <functional>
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
// into it afterwards.
template <typename F>
std::function<void()> job(F fn) {
    std::function<void()> wrapped = Job<F>(std::move(fn));
    handOverFrom(wrapped.template target<Job<F>>());
    return wrapped;
}

}  // namespace thread_hand_over
