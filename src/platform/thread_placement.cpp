#include "platform/thread_placement.h"

#include <algorithm>

#if defined(__linux__)
#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace thread_placement {

#if defined(__linux__)

int currentCpu() { return ::sched_getcpu(); }

bool moveOff(long tid, int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(static_cast<pid_t>(tid), sizeof allowed, &allowed) != 0) return false;
    if (!CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return false;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    // The first call moves it at once; the second leaves it where it went.
    const bool moved = ::sched_setaffinity(static_cast<pid_t>(tid), sizeof others, &others) == 0;
    ::sched_setaffinity(static_cast<pid_t>(tid), sizeof allowed, &allowed);
    return moved;
}

std::vector<long> threadIds() {
    std::vector<long> ids;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return ids;
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(id);
    }
    ::closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

#else

int currentCpu() { return -1; }
bool moveOff(long, int) { return false; }
std::vector<long> threadIds() { return {}; }

#endif

NewThreadsAway::NewThreadsAway() : cpu_(currentCpu()) {
    if (cpu_ >= 0) before_ = threadIds();
}

NewThreadsAway::~NewThreadsAway() {
    if (cpu_ < 0) return;
    for (const long id : threadIds()) {
        if (!std::binary_search(before_.begin(), before_.end(), id)) moveOff(id, cpu_);
    }
}

}  // namespace thread_placement
