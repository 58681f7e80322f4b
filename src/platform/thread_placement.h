#pragma once
// Where the start's helper threads begin. A new thread starts on the core of
// the thread that made it and takes that core from it; where the scheduler
// keeps threads packed on few cores, the main thread then waited 2-8 ms for a
// core while the other one idled. Linux only; elsewhere these do nothing.
#include <vector>

namespace thread_placement {

// The processor the calling thread runs on, or -1.
int currentCpu();

// Moves thread `tid` (0: the calling one) off processor `cpu` and gives it
// back the processors it may run on, so it goes on wherever the scheduler
// puts it next. False when there was nothing to do: it may run only on `cpu`,
// not on it at all, or its processors cannot be read or set.
bool moveOff(long tid, int cpu);

// The ids of this process's threads.
std::vector<long> threadIds();

// The threads started while it lives leave its maker's processor when it ends.
class NewThreadsAway {
public:
    NewThreadsAway();
    ~NewThreadsAway();
    NewThreadsAway(const NewThreadsAway&) = delete;
    NewThreadsAway& operator=(const NewThreadsAway&) = delete;

private:
    int cpu_;
    std::vector<long> before_;
};

}  // namespace thread_placement
