#include "services/signal_service/signal_service.h"

#include "utils/instance_slot.h"

#include <QtCore/QDebug>

namespace tessik::detail_signal_service {

const std::shared_ptr<const SignalState>& idleState() {
    static const auto idle = std::make_shared<const SignalState>();
    return idle;
}

}  // namespace tessik::detail_signal_service

int signalPriority(SignalType type) {
    switch (type) {
    case SignalType::error: return 0;
    case SignalType::auth: return 1;
    case SignalType::warning: return 2;
    case SignalType::refactoring: return 10;
    case SignalType::saving: return 13;
    case SignalType::saved: return 20;
    case SignalType::info: return 21;
    case SignalType::idle: return 99;
    }
    return 99;
}

QString signalTypeName(SignalType type) {
    switch (type) {
    case SignalType::error: return QStringLiteral("error");
    case SignalType::auth: return QStringLiteral("auth");
    case SignalType::warning: return QStringLiteral("warning");
    case SignalType::refactoring: return QStringLiteral("refactoring");
    case SignalType::saving: return QStringLiteral("saving");
    case SignalType::saved: return QStringLiteral("saved");
    case SignalType::info: return QStringLiteral("info");
    case SignalType::idle: return QStringLiteral("idle");
    }
    return QStringLiteral("idle");
}

std::optional<std::chrono::milliseconds> signalResetDelay(SignalType type) {
    using namespace std::chrono_literals;
    switch (type) {
    case SignalType::saving: return 800ms;
    case SignalType::saved:
    case SignalType::info: return 2000ms;
    case SignalType::error:
    case SignalType::warning:
    case SignalType::auth: return 3500ms;
    case SignalType::refactoring:
    case SignalType::idle: return std::nullopt;
    }
    return std::nullopt;
}

QString SignalState::toString() const {
    return QStringLiteral("SignalState(%1, %2)").arg(signalTypeName(type), message.value_or(QStringLiteral("null")));
}

SignalService& SignalService::instance() {
    if (SignalService* s = InstanceOverride<SignalService>::current()) return *s;
    static SignalService service;
    return service;
}

void SignalService::setInstanceForTests(SignalService* service) {
    InstanceOverride<SignalService>::exchange(service);
}

SignalService::SignalService(std::shared_ptr<TimerSource> timers, QObject* parent)
    : QObject(parent),
      timers_(timers ? std::move(timers) : TimerSource::system()),
      current_(tessik::detail_signal_service::idleState()),
      delivered_(current_) {
    qRegisterMetaType<SignalState>();
}

SignalService::~SignalService() = default;

void SignalService::post(SignalType type, std::optional<QString> message, std::function<void()> onAction) {
    const SignalType now = current_->type;
    // A less important status never replaces a more important one; saved and
    // info still take over from refactoring and saving, never from the
    // error, auth and warning kinds.
    const bool blocked = type != SignalType::idle && now != SignalType::idle &&
                         signalPriority(type) > signalPriority(now) &&
                         ((type != SignalType::saved && type != SignalType::info) || signalPriority(now) <= 2);
    if (blocked) return;

    auto state = std::make_shared<SignalState>();
    state->type = type;
    state->message = std::move(message);
    state->onAction = std::move(onAction);
    state->serial = ++serial_;
    std::shared_ptr<const SignalState> accepted = state;
    current_ = accepted;
    // A newer state makes the older one's return to idle moot.
    resetTimer_.reset();
    scheduleReset(accepted);

    QMetaObject::invokeMethod(
        this,
        [this, accepted] {
            delivered_ = accepted;
            Q_EMIT posted(*accepted);
            Q_EMIT delivered();
        },
        Qt::QueuedConnection);
}

void SignalService::scheduleReset(const std::shared_ptr<const SignalState>& state) {
    const auto delay = signalResetDelay(state->type);
    if (!delay) return;
    std::weak_ptr<const SignalState> weak = state;
    resetTimer_ = timers_->startSingleShot(*delay, [this, weak] {
        auto keep = std::move(resetTimer_);
        const auto s = weak.lock();
        if (s && current_ == s) post(SignalType::idle);
    });
}

QMetaObject::Connection SignalService::listen(QObject* context, std::function<void(const SignalState&)> fn) {
    const quint64 since = serial_;
    return connect(this, &SignalService::posted, context, [since, fn = std::move(fn)](const SignalState& state) {
        if (state.serial > since) fn(state);
    });
}

void SignalService::runAction() const {
    if (delivered_->onAction) delivered_->onAction();
}
