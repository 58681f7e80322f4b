#include "platform/thread_placement.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__linux__)
#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#endif

namespace thread_placement {

#if defined(__linux__)

namespace {

static_assert(sizeof(cpu_set_t) <= sizeof(std::array<unsigned long, 16>));

bool processorsOf(long tid, cpu_set_t& set) {
    CPU_ZERO(&set);
    return ::sched_getaffinity(static_cast<pid_t>(tid), sizeof set, &set) == 0;
}

bool setProcessors(long tid, const cpu_set_t& set) {
    return ::sched_setaffinity(static_cast<pid_t>(tid), sizeof set, &set) == 0;
}

}  // namespace

int currentCpu() { return ::sched_getcpu(); }

long currentThreadId() { return static_cast<long>(::gettid()); }

bool moveOff(long tid, int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE) return false;
    cpu_set_t allowed;
    if (!processorsOf(tid, allowed)) return false;
    if (!CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return false;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    // The first call moves it at once; the second leaves it where it went.
    const bool moved = setProcessors(tid, others);
    setProcessors(tid, allowed);
    return moved;
}

bool moveOff(std::thread& thread, int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE || !thread.joinable()) return false;
    const pthread_t handle = thread.native_handle();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::pthread_getaffinity_np(handle, sizeof allowed, &allowed) != 0) return false;
    if (!CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return false;
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    const bool moved = ::pthread_setaffinity_np(handle, sizeof others, &others) == 0;
    ::pthread_setaffinity_np(handle, sizeof allowed, &allowed);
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

std::string threadName(long tid) {
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

bool Held::keep(long tid, int cpu, Where where) {
    if (tid <= 0 || cpu < 0 || cpu >= CPU_SETSIZE) return false;
    cpu_set_t allowed;
    if (!processorsOf(tid, allowed) || !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) return false;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    if (where == Where::onlyOn) {
        CPU_SET(cpu, &kept);
    } else {
        kept = allowed;
        CPU_CLR(cpu, &kept);
    }
    if (!setProcessors(tid, kept)) return false;
    Thread thread{tid, {}};
    std::memcpy(thread.processors.data(), &allowed, sizeof allowed);
    threads_.push_back(thread);
    return true;
}

Held::~Held() {
    for (const Thread& thread : threads_) {
        cpu_set_t allowed;
        std::memcpy(&allowed, thread.processors.data(), sizeof allowed);
        setProcessors(thread.tid, allowed);
    }
}

#else

int currentCpu() { return -1; }
long currentThreadId() { return 0; }
bool moveOff(long, int) { return false; }
bool moveOff(std::thread&, int) { return false; }
std::vector<long> threadIds() { return {}; }
std::string threadName(long) { return {}; }
bool Held::keep(long, int, Where) { return false; }
Held::~Held() = default;

#endif

std::vector<long> startedSince(const std::vector<long>& before) {
    const std::vector<long> now = threadIds();
    std::vector<long> started;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(started));
    return started;
}

}  // namespace thread_placement
