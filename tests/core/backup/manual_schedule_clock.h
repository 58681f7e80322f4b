#pragma once
// A clock whose time moves only when a test says so; timers fire, in due
// order, as `advance` passes their time.
#include "core/backup/schedule_clock.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

#include <map>
#include <memory>

class ManualScheduleClock final : public ScheduleClock {
public:
    explicit ManualScheduleClock(TimePoint start) : state_(std::make_shared<State>()) { state_->now = start; }

    // A local wall time as a clock reading.
    static TimePoint at(const QDateTime& local) {
        return TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    }

    TimePoint now() const override { return state_->now; }

    std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        const quint64 id = ++state_->nextId;
        state_->timers.emplace(id, Entry{state_->now + delay, std::move(onFire)});
        return std::make_unique<Handle>(state_, id);
    }

    // Moves time forward by `by`, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by) {
        const TimePoint end = state_->now + by;
        for (;;) {
            auto next = state_->timers.end();
            for (auto it = state_->timers.begin(); it != state_->timers.end(); ++it) {
                if (it->second.due <= end && (next == state_->timers.end() || it->second.due < next->second.due)) next = it;
            }
            if (next == state_->timers.end()) break;
            state_->now = next->second.due;
            auto fire = std::move(next->second.onFire);
            state_->timers.erase(next);
            fire();
        }
        state_->now = end;
    }

    // Time left on each pending timer, soonest first.
    QList<std::chrono::milliseconds> pendingDelays() const {
        QList<std::chrono::milliseconds> out;
        for (const auto& [id, e] : state_->timers) {
            out << std::chrono::duration_cast<std::chrono::milliseconds>(e.due - state_->now);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    struct Entry {
        TimePoint due;
        std::function<void()> onFire;
    };
    struct State {
        TimePoint now;
        quint64 nextId = 0;
        std::map<quint64, Entry> timers;
    };
    class Handle final : public Timer {
    public:
        Handle(std::weak_ptr<State> s, quint64 id) : state_(std::move(s)), id_(id) {}
        ~Handle() override {
            if (auto s = state_.lock()) {
                auto it = s->timers.find(id_);
                if (it == s->timers.end()) return;
                // Destroy the callback after the entry is gone: it may own state
                // whose destruction reaches back into this clock.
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
