#include "app/home_page/page_snack.h"

#include "widgets/common/passing_texts.h"

PageSnack::PageSnack(std::shared_ptr<TimerSource> timers, QObject* parent) : QObject(parent), timers_(std::move(timers)) {}

void PageSnack::show(const QString& text, std::optional<std::chrono::milliseconds> duration) {
    show(SnackMessage{text, std::nullopt, QString(), {}, QString()}, duration);
}

void PageSnack::show(SnackMessage message, std::optional<std::chrono::milliseconds> duration) {
    timer_.reset();
    ++serial_;
    text_ = std::move(message.text);
    actionLabel_ = message.hasAction() ? std::move(message.actionLabel) : QString();
    onAction_ = std::move(message.onAction);
    icon_ = std::move(message.icon);
    if (!onAction_ && !text_.isEmpty()) {
        timer_ = timers_->startSingleShot(duration.value_or(kDefaultDuration), [this] {
            auto keep = std::move(timer_);
            dismiss();
        });
    }
    Q_EMIT changed();
    passing_texts::shown(QStringLiteral("snackBar"), text_);
}

void PageSnack::pressAction() {
    // A second press, or one on a plain message, leaves what is shown.
    if (!onAction_) return;
    std::function<void()> action = std::move(onAction_);
    dismiss();
    // The action may show the next message itself.
    if (action) action();
}

void PageSnack::dismiss() {
    timer_.reset();
    onAction_ = {};
    if (text_.isEmpty() && actionLabel_.isEmpty()) return;
    text_.clear();
    actionLabel_.clear();
    icon_.clear();
    Q_EMIT changed();
}

PageSnack::Withdrawn PageSnack::withdraw() {
    Withdrawn out;
    out.serial = serial_;
    if (onAction_) out.message = SnackMessage{text_, std::nullopt, actionLabel_, onAction_, icon_};
    dismiss();
    return out;
}

void PageSnack::restore(Withdrawn withdrawn) {
    if (!withdrawn.message || serial_ != withdrawn.serial || shown()) return;
    show(std::move(*withdrawn.message));
}
