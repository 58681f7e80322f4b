#include "foundation/io/core_apart.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <cstring>

namespace {

#if defined(__linux__)
static_assert(sizeof(cpu_set_t) <= 128);

bool currentMask(cpu_set_t* mask) {
    CPU_ZERO(mask);
    return ::sched_getaffinity(0, sizeof(cpu_set_t), mask) == 0;
}

bool setMask(const cpu_set_t* mask) { return ::sched_setaffinity(0, sizeof(cpu_set_t), mask) == 0; }
#endif

}  // namespace

CoreApart::Claim::Claim(CoreApart& apart) : apart_(apart) {
    int core = -1;
#if defined(__linux__)
    cpu_set_t allowed;
    const int here = ::sched_getcpu();
    // Only where another allowed core is left for the side job.
    if (here >= 0 && here < CPU_SETSIZE && currentMask(&allowed) && CPU_ISSET(here, &allowed) &&
        CPU_COUNT(&allowed) > 1) {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(here, &only);
        if (setMask(&only)) {
            std::memcpy(saved_, &allowed, sizeof allowed);
            pinned_ = true;
            core = here;
        }
    }
#endif
    std::lock_guard lock(apart_.mutex_);
    apart_.core_ = core;
    apart_.ended_ = core < 0;
    apart_.claimed_.notify_all();
}

CoreApart::Claim::~Claim() {
    {
        std::lock_guard lock(apart_.mutex_);
        apart_.core_ = -1;
        apart_.ended_ = true;
    }
    apart_.claimed_.notify_all();
#if defined(__linux__)
    if (pinned_) setMask(reinterpret_cast<const cpu_set_t*>(saved_));
#endif
}

CoreApart::KeepOff::KeepOff(CoreApart& apart, std::chrono::milliseconds wait) {
    int core = -1;
    {
        std::unique_lock lock(apart.mutex_);
        apart.claimed_.wait_for(lock, wait, [&] { return apart.core_ >= 0 || apart.ended_; });
        core = apart.core_;
    }
    if (core < 0) return;
#if defined(__linux__)
    cpu_set_t allowed;
    if (!currentMask(&allowed) || !CPU_ISSET(core, &allowed) || CPU_COUNT(&allowed) < 2) return;
    cpu_set_t others = allowed;
    CPU_CLR(core, &others);
    if (setMask(&others)) {
        std::memcpy(saved_, &allowed, sizeof allowed);
        moved_ = true;
    }
#endif
}

CoreApart::KeepOff::~KeepOff() {
#if defined(__linux__)
    if (moved_) setMask(reinterpret_cast<const cpu_set_t*>(saved_));
#endif
}

int CoreApart::claimedCore() const {
    std::lock_guard lock(mutex_);
    return core_;
}
