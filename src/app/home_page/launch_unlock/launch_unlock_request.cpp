#include "app/home_page/launch_unlock/launch_unlock_request.h"

LaunchUnlockRequest::LaunchUnlockRequest(Inputs inputs, std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      timers_(timers ? std::move(timers) : TimerSource::system()),
      promise_(std::make_shared<QPromise<std::optional<QString>>>()) {
    promise_->start();
    future_ = promise_->future();
}

LaunchUnlockRequest::~LaunchUnlockRequest() {
    // Never leaves the launch waiting: going away unanswered is a cancel.
    finish(std::nullopt);
}

void LaunchUnlockRequest::submit(const QString& password) { finish(password); }

void LaunchUnlockRequest::cancel() { finish(std::nullopt); }

void LaunchUnlockRequest::useRecoveryKey() {
    if (!answered_ && inputs_.useRecoveryKey) inputs_.useRecoveryKey();
}

void LaunchUnlockRequest::finish(std::optional<QString> password) {
    if (answered_) return;
    answered_ = true;
    promise_->addResult(std::move(password));
    promise_->finish();
    Q_EMIT finished();
}
