#pragma once
// The name of a whiteboard tool shown once the pointer has rested on it for
// a while, one name at a time, for the selection bar and the rail. The wait
// runs on a timer source tests drive.
#include "utils/timer_source.h"

#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

class CanvasHoverTip {
public:
    // `changed` runs whenever the shown name changes.
    explicit CanvasHoverTip(std::function<void()> changed) : changed_(std::move(changed)) {}
    void setTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    const QString& shown() const { return shown_; }

    // The pointer entered or left the button: its name shows after `delayMs`
    // at rest and goes as it leaves.
    void hover(const QString& button, bool inside, int delayMs) {
        if (inside) {
            wait_.reset();
            waiting_ = button;
            wait_ = timers_->startSingleShot(std::chrono::milliseconds(delayMs), [this] {
                wait_.reset();
                shown_ = std::exchange(waiting_, QString());
                changed_();
            });
            return;
        }
        if (waiting_ == button) {
            wait_.reset();
            waiting_.clear();
        }
        if (shown_ == button) {
            shown_.clear();
            changed_();
        }
    }

private:
    std::function<void()> changed_;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::unique_ptr<TimerSource::Handle> wait_;
    QString waiting_;
    QString shown_;
};
