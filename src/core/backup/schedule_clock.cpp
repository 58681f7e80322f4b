#include "core/backup/schedule_clock.h"

namespace {

class SystemScheduleClock final : public ScheduleClock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    std::unique_ptr<Timer> startTimer(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        return TimerSource::system()->startSingleShot(delay, std::move(onFire));
    }
};

}  // namespace

ScheduleClock& ScheduleClock::system() {
    static SystemScheduleClock clock;
    return clock;
}
