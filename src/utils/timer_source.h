#pragma once
// One-shot timers as a dependency, so that debounces can be driven by tests
// without sleeping. The real source uses Qt timers on the calling thread.
#include "utils/clock.h"

#include <QtCore/QList>
#include <QtCore/QtGlobal>

#include <algorithm>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

// Slow ambient animations (the caret's breath, the edge handle's pulse) step
// on one grid of the clock's times, about 30 steps a second: each step draws
// a frame of the whole window, and the steps of two animations that fall on
// the same moment share one.
namespace ambient_steps {
inline constexpr qint64 kStepMs = 33;
// From `nowMs` to the grid's next step: 1 to kStepMs.
inline std::chrono::milliseconds untilNext(qint64 nowMs) {
    const qint64 into = ((nowMs % kStepMs) + kStepMs) % kStepMs;
    return std::chrono::milliseconds(kStepMs - into);
}
}  // namespace ambient_steps

class TimerSource {
public:
    // A pending timer; destroying it cancels it.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~TimerSource() = default;
    // Calls `onFire` once, on the calling thread's event loop, after `delay`.
    // The callback may destroy its own handle.
    virtual std::unique_ptr<Handle> startSingleShot(std::chrono::milliseconds delay, std::function<void()> onFire) = 0;

    // Qt timers, shared by everyone who is not given another source. Waits
    // longer than a day end by the wall clock (DayBoundedTimerSource).
    static std::shared_ptr<TimerSource> system();
};

// Waits of more than a day, kept on another source in pieces of at most a
// day, the clock read again as each piece ends: Qt 6.4 takes a timer's delay
// as an int of milliseconds (a reminder 30 days ahead never fired, one 60
// days ahead fired after 10.3), and a timer's count stands still while the
// machine sleeps. Shorter waits go to the other source as they are.
class DayBoundedTimerSource final : public TimerSource {
public:
    static constexpr std::chrono::milliseconds kLongestPiece{24LL * 60 * 60 * 1000};

    DayBoundedTimerSource(std::shared_ptr<TimerSource> pieces, std::shared_ptr<const Clock> clock)
        : pieces_(std::move(pieces)), clock_(std::move(clock)) {}

    std::unique_ptr<Handle> startSingleShot(std::chrono::milliseconds delay, std::function<void()> onFire) override;

private:
    std::shared_ptr<TimerSource> pieces_;
    std::shared_ptr<const Clock> clock_;
};

// Timers that fire only when a test moves time on. Moves a ManualClock along,
// so code that reads the clock sees the time at which each timer fires.
class ManualTimerSource final : public TimerSource {
public:
    explicit ManualTimerSource(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>())
        : state_(std::make_shared<State>()) {
        state_->clock = std::move(clock);
    }

    std::shared_ptr<ManualClock> clock() const { return state_->clock; }

    std::unique_ptr<Handle> startSingleShot(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        const quint64 id = ++state_->nextId;
        state_->timers.emplace(id, Entry{state_->clock->nowMs() + delay.count(), std::move(onFire)});
        return std::make_unique<ManualHandle>(state_, id);
    }

    // Moves time forward, firing every timer that falls due on the way, in
    // order of due time (then of start).
    void advance(std::chrono::milliseconds by) {
        const qint64 end = state_->clock->nowMs() + by.count();
        for (;;) {
            auto next = state_->timers.end();
            for (auto it = state_->timers.begin(); it != state_->timers.end(); ++it) {
                if (it->second.due <= end && (next == state_->timers.end() || it->second.due < next->second.due)) {
                    next = it;
                }
            }
            if (next == state_->timers.end()) break;
            state_->clock->setMs(next->second.due);
            auto fire = std::move(next->second.onFire);
            state_->timers.erase(next);
            fire();
        }
        state_->clock->setMs(end);
    }

    int pendingCount() const { return static_cast<int>(state_->timers.size()); }

    // Time left on each pending timer, soonest first.
    QList<std::chrono::milliseconds> pendingDelays() const {
        QList<std::chrono::milliseconds> out;
        for (const auto& [id, e] : state_->timers) out << std::chrono::milliseconds(e.due - state_->clock->nowMs());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    struct Entry {
        qint64 due;
        std::function<void()> onFire;
    };
    struct State {
        std::shared_ptr<ManualClock> clock;
        quint64 nextId = 0;
        std::map<quint64, Entry> timers;
    };
    class ManualHandle final : public Handle {
    public:
        ManualHandle(std::weak_ptr<State> s, quint64 id) : state_(std::move(s)), id_(id) {}
        ~ManualHandle() override {
            if (auto s = state_.lock()) {
                auto it = s->timers.find(id_);
                if (it == s->timers.end()) return;
                // Destroy the callback after the entry is gone: what it owns may reach back here.
                auto fn = std::move(it->second.onFire);
                s->timers.erase(it);
            }
        }

    private:
        std::weak_ptr<State> state_;
        quint64 id_;
    };

    std::shared_ptr<State> state_;
};
