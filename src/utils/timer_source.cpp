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

namespace tessik::detail_timer_source {

// One long wait: the piece under way and what fires at the end.
struct LongWait {
    std::shared_ptr<TimerSource> pieces;
    std::shared_ptr<const Clock> clock;
    qint64 deadlineMs = 0;
    std::function<void()> onFire;
    std::unique_ptr<TimerSource::Handle> piece;
};

void armNextPiece(const std::shared_ptr<LongWait>& wait) {
    const qint64 left = wait->deadlineMs - wait->clock->nowMs();
    if (left <= 0) {
        // The callback may drop the wait's handle: it and what it holds live until it returns.
        std::shared_ptr<LongWait> keep = wait;
        std::unique_ptr<TimerSource::Handle> running = std::move(keep->piece);
        auto fire = std::move(keep->onFire);
        if (fire) fire();
        return;
    }
    const auto next = std::min(std::chrono::milliseconds(left), DayBoundedTimerSource::kLongestPiece);
    std::weak_ptr<LongWait> weak = wait;
    wait->piece = wait->pieces->startSingleShot(next, [weak] {
        if (std::shared_ptr<LongWait> w = weak.lock()) armNextPiece(w);
    });
}

class LongWaitHandle final : public TimerSource::Handle {
public:
    explicit LongWaitHandle(std::shared_ptr<LongWait> wait) : wait_(std::move(wait)) {}
    ~LongWaitHandle() override {
        // Destroyed after the wait is let go of: its callback may reach back here.
        std::unique_ptr<TimerSource::Handle> piece = std::move(wait_->piece);
        auto fire = std::move(wait_->onFire);
        wait_.reset();
    }

private:
    std::shared_ptr<LongWait> wait_;
};

}  // namespace tessik::detail_timer_source

std::unique_ptr<TimerSource::Handle> DayBoundedTimerSource::startSingleShot(std::chrono::milliseconds delay,
                                                                            std::function<void()> onFire) {
    using namespace tessik::detail_timer_source;
    if (delay <= kLongestPiece) return pieces_->startSingleShot(delay, std::move(onFire));
    auto wait = std::make_shared<LongWait>();
    wait->pieces = pieces_;
    wait->clock = clock_;
    wait->deadlineMs = clock_->nowMs() + delay.count();
    wait->onFire = std::move(onFire);
    armNextPiece(wait);
    return std::make_unique<LongWaitHandle>(std::move(wait));
}

std::shared_ptr<TimerSource> TimerSource::system() {
    static const auto source = std::make_shared<DayBoundedTimerSource>(std::make_shared<QtTimerSource>(), Clock::system());
    return source;
}
