#pragma once

#include "platform/thread_placement.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Keeps a side job off the core of a long computation that runs beside it.
// On a machine of few cores a thread that wakes next to a busy one can be
// queued on that core and left sharing it in time slices while another core
// idles: the scheduler does not move a thread that has just run. The
// computing thread claims the core it runs on; the side job, started apart,
// keeps to the other cores the process may use while its scope lasts. Both
// threads get their own cores back at the end. Without affinity calls (other
// systems, a single allowed core) nothing changes.
class CoreApart {
public:
    static std::shared_ptr<CoreApart> make() { return std::make_shared<CoreApart>(); }

    // On the computing thread, for the scope's life.
    class Claim {
    public:
        explicit Claim(CoreApart& apart);
        ~Claim();
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

    private:
        CoreApart& apart_;
        thread_placement::Held held_;
    };

    // On the side job's thread: waits up to `wait` for the claim (the
    // computation may start a little later), then keeps off its core.
    class KeepOff {
    public:
        KeepOff(CoreApart& apart, std::chrono::milliseconds wait);
        KeepOff(const KeepOff&) = delete;
        KeepOff& operator=(const KeepOff&) = delete;

    private:
        thread_placement::Held held_;
    };

    // The core claimed, -1 before a claim or after its end.
    int claimedCore() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable claimed_;
    int core_ = -1;
    bool ended_ = false;
};
