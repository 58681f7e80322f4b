#include "foundation/io/core_apart.h"

CoreApart::Claim::Claim(CoreApart& apart) : apart_(apart) {
    const int here = thread_placement::currentCpu();
    // Only where another allowed core is left for the side job.
    const bool pinned =
        held_.keep(thread_placement::currentThreadId(), here, thread_placement::Where::onlyOn);
    std::lock_guard lock(apart_.mutex_);
    apart_.core_ = pinned ? here : -1;
    apart_.ended_ = !pinned;
    apart_.claimed_.notify_all();
}

CoreApart::Claim::~Claim() {
    {
        std::lock_guard lock(apart_.mutex_);
        apart_.core_ = -1;
        apart_.ended_ = true;
    }
    apart_.claimed_.notify_all();
    // held_ gives the core back as it goes.
}

CoreApart::KeepOff::KeepOff(CoreApart& apart, std::chrono::milliseconds wait) {
    int core = -1;
    {
        std::unique_lock lock(apart.mutex_);
        apart.claimed_.wait_for(lock, wait, [&] { return apart.core_ >= 0 || apart.ended_; });
        core = apart.core_;
    }
    if (core >= 0) held_.keep(thread_placement::currentThreadId(), core, thread_placement::Where::awayFrom);
}

int CoreApart::claimedCore() const {
    std::lock_guard lock(mutex_);
    return core_;
}
