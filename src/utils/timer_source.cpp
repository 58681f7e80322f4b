#include "utils/timer_source.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace {

class QtHandle final : public TimerSource::Handle {
public:
    QtHandle(std::chrono::milliseconds delay, std::function<void()> onFire) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        // A coarse timer may drift by 5 %: over a day-long wait that is more than an hour.
        timer_->setTimerType(Qt::PreciseTimer);
        // The callback may drop this handle; run a copy so nothing it holds goes away mid-call.
        QObject::connect(timer_, &QTimer::timeout, [fn = std::move(onFire)] {
            auto call = fn;
            call();
        });
        timer_->start(delay);
    }
    ~QtHandle() override {
        if (!timer_) return;
        timer_->stop();
        // Deleted later: the handle may be dropped from inside the timer's own signal.
        timer_->deleteLater();
    }

private:
    QPointer<QTimer> timer_;
};

class QtTimerSource final : public TimerSource {
public:
    std::unique_ptr<Handle> startSingleShot(std::chrono::milliseconds delay, std::function<void()> onFire) override {
        return std::make_unique<QtHandle>(delay, std::move(onFire));
    }
};

}  // namespace

std::shared_ptr<TimerSource> TimerSource::system() {
    static const auto source = std::make_shared<QtTimerSource>();
    return source;
}
