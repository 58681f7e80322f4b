#include "foundation/io/core_apart.h"

#include "foundation/io/process_pools.h"

#include <algorithm>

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

ApartLanes::ApartLanes(int maxThreads) : pool_(newProcessPool(maxThreads)) { pool_->setExpiryTimeout(-1); }

void ApartLanes::warm() {
    {
        std::lock_guard lock(mutex_);
        if (!lanes_.empty() || warming_) return;
        warming_ = true;
    }
    pool_->start(thread_hand_over::job([this] { started(); }));
}

void ApartLanes::Placement::release() {
    std::lock_guard lock(mutex_);
    held_.reset();
}

bool ApartLanes::Placement::holds() const {
    std::lock_guard lock(mutex_);
    return held_.has_value();
}

std::shared_ptr<ApartLanes::Placement> ApartLanes::offCallersCore() {
    auto placement = std::make_shared<Placement>();
    const int cpu = thread_placement::currentCpu();
    std::lock_guard lock(mutex_);
    if (cpu < 0 || lanes_.empty()) return placement;
    if (const std::shared_ptr<Placement> earlier = live_.lock(); earlier && earlier->holds()) return placement;
    std::lock_guard held(placement->mutex_);
    placement->held_.emplace();
    placement->core_ = cpu;
    for (const long lane : lanes_) placement->held_->keep(lane, cpu, thread_placement::Where::awayFrom);
    live_ = placement;
    return placement;
}

void ApartLanes::started(Placement* placement) {
    // Its cores back first: a claim pins it only where another core is left.
    if (placement) placement->release();
    const long id = thread_placement::currentThreadId();
    std::lock_guard lock(mutex_);
    warming_ = false;
    if (id > 0 && std::find(lanes_.begin(), lanes_.end(), id) == lanes_.end()) lanes_.push_back(id);
}

std::vector<long> ApartLanes::knownLanes() const {
    std::lock_guard lock(mutex_);
    return lanes_;
}
