#pragma once
// Where the start's helper threads run. A new thread starts on the core of
// the thread that made it and takes that core from it; where the scheduler
// keeps threads packed on few cores, the main thread then waited 2-8 ms for a
// core while the other one idled. Linux only; elsewhere these do nothing.
#include <array>
#include <string>
#include <thread>
#include <vector>

namespace thread_placement {

// The processor the calling thread runs on, or -1.
int currentCpu();

// The calling thread's id (as threadIds() lists it), or 0.
long currentThreadId();

// Moves thread `tid` (0: the calling one) off processor `cpu` and gives it
// back the processors it may run on, so it goes on wherever the scheduler
// puts it next. False when there was nothing to do: it may run only on `cpu`,
// not on it at all, or its processors cannot be read or set.
bool moveOff(long tid, int cpu);
// The same for a thread just made, which is queued on its maker's core
// until it first runs.
bool moveOff(std::thread& thread, int cpu);

// The ids of this process's threads, in ascending order.
std::vector<long> threadIds();

// The ids in threadIds() that `before` (ascending) lacks.
std::vector<long> startedSince(const std::vector<long>& before);

// The name the system keeps for thread `tid` of this process, or "".
std::string threadName(long tid);

enum class Where { onlyOn, awayFrom };

// Keeps threads on one processor or away from it while it lives; then each
// gets back the processors it had. A thread that may run on one processor
// only, or that has ended, is left alone.
class Held {
public:
    Held() = default;
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    // True when the thread is now kept so.
    bool keep(long tid, int cpu, Where where);

private:
    struct Thread {
        long tid;
        std::array<unsigned long, 16> processors;
    };
    std::vector<Thread> threads_;
};

}  // namespace thread_placement
