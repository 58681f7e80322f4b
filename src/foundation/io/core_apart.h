#pragma once

#include "platform/thread_placement.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThreadPool;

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

// The threads of such computations: a pool whose threads never expire and
// are known by id once they have run a job, so that a sleeping one can be
// kept off the starting thread's core before it wakes. Woken while both
// cores were busy, one was queued behind the thread that woke it, which went
// on running (the launch's UI thread makes the library's entries then), and
// the scheduler left it there for up to 5 ms while the other core idled
// between short jobs. A job run this way calls `started()` first; the pool
// takes jobs as any other does.
class ApartLanes {
public:
    explicit ApartLanes(int maxThreads);
    ApartLanes(const ApartLanes&) = delete;
    ApartLanes& operator=(const ApartLanes&) = delete;

    QThreadPool* pool() const { return pool_; }

    // Starts a lane now when none is known, so that the first job's wake can
    // be placed too.
    void warm();

    // The known lanes kept off one core until `release()` or the end of the
    // last reference.
    class Placement {
    public:
        void release();
        bool holds() const;
        // The core the lanes were kept off, -1 when none was.
        int core() const { return core_; }

    private:
        friend class ApartLanes;
        mutable std::mutex mutex_;
        std::optional<thread_placement::Held> held_;
        int core_ = -1;
    };
    // Keeps the known lanes off the calling thread's core; one placement at
    // a time (each gives back the cores it found), later ones hold nothing.
    std::shared_ptr<Placement> offCallersCore();

    // On a lane, as a job starts: makes the lane known, and lets go of the
    // placement (the job then runs on a core the placement left it).
    void started(Placement* placement = nullptr);

    std::vector<long> knownLanes() const;

private:
    QThreadPool* pool_;
    mutable std::mutex mutex_;
    std::vector<long> lanes_;
    bool warming_ = false;
    std::weak_ptr<Placement> live_;
};
