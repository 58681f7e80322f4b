#include "app/home_page/launch_unlock/bootstrap_password_form.h"

#include "app/home_page/launch_unlock/launch_unlock_request.h"
#include "l10n/s.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>

#include <array>

BootstrapPasswordForm::BootstrapPasswordForm(QObject* parent) : QObject(parent) {
    connect(&caps_, &CapsLockTracker::changed, this, &BootstrapPasswordForm::changed);
    // Caps Lock is read from every key the window gets, typed into the field or not.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

BootstrapPasswordForm::~BootstrapPasswordForm() {
    *alive_ = false;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void BootstrapPasswordForm::setRequest(LaunchUnlockRequest* request) {
    if (request_ == request) return;
    request_ = request;
    Q_EMIT requestChanged();
    Q_EMIT changed();
}

std::shared_ptr<TimerSource> BootstrapPasswordForm::timers() const {
    return request_ ? request_->timers() : TimerSource::system();
}

// ---- Texts ------------------------------------------------------------------------

QString BootstrapPasswordForm::titleText() const {
    return bilingual(QStringLiteral("Unlock Vault"), QStringLiteral("解锁笔记库"));
}

QString BootstrapPasswordForm::placeholderText() const {
    return bilingual(QStringLiteral("Vault Password"), QStringLiteral("库密码"));
}

QString BootstrapPasswordForm::toggleTooltip() const {
    if (S::hasCurrent()) {
        const auto catalogue = S::current();
        return obscure_ ? catalogue->tooltip_show_password() : catalogue->tooltip_hide_password();
    }
    return obscure_ ? QStringLiteral("Show password") : QStringLiteral("Hide password");
}

QString BootstrapPasswordForm::recoveryText() const {
    return bilingual(QStringLiteral("Enter Recovery Key"), QStringLiteral("输入恢复密钥"));
}

QString BootstrapPasswordForm::cancelText() const { return bilingual(QStringLiteral("Cancel"), QStringLiteral("取消")); }

QString BootstrapPasswordForm::vaultName() const { return request_ ? request_->vaultName() : QString(); }

bool BootstrapPasswordForm::recoveryVisible() const { return request_ && request_->canUseRecoveryKey(); }

bool BootstrapPasswordForm::hintVisible() const {
    return failedAttempts_ >= 3 && request_ && !request_->passwordHint().isEmpty();
}

QString BootstrapPasswordForm::hintText() const {
    if (!hintVisible()) return {};
    return bilingual(QStringLiteral("Password Hint"), QStringLiteral("密码提示")) + QStringLiteral(": ") +
           request_->passwordHint();
}

QString BootstrapPasswordForm::buttonText() const {
    if (verifying_) return {};
    if (cooldownSeconds_ > 0) {
        return bilingual(QStringLiteral("Please wait %1 seconds"), QStringLiteral("请等待 %1 秒")).arg(cooldownSeconds_);
    }
    return bilingual(QStringLiteral("Unlock"), QStringLiteral("解锁"));
}

double BootstrapPasswordForm::shakeOffset(double t) {
    static constexpr std::array<double, 6> kOffsets{0, -10, 10, -6, 4, 0};
    static constexpr std::array<double, 5> kWeights{1, 2, 2, 2, 1};
    t = std::clamp(t, 0.0, 1.0);
    double start = 0;
    for (size_t i = 0; i < kWeights.size(); ++i) {
        const double span = kWeights[i] / 8.0;
        if (t <= start + span || i + 1 == kWeights.size()) {
            const double local = span > 0 ? std::clamp((t - start) / span, 0.0, 1.0) : 1.0;
            return kOffsets[i] + (kOffsets[i + 1] - kOffsets[i]) * local;
        }
        start += span;
    }
    return 0;
}

// ---- Actions -----------------------------------------------------------------------

void BootstrapPasswordForm::textEdited() {
    if (error_.isEmpty()) return;
    error_.clear();
    Q_EMIT changed();
}

void BootstrapPasswordForm::toggleObscure() {
    obscure_ = !obscure_;
    Q_EMIT changed();
}

void BootstrapPasswordForm::cancel() {
    if (!inputEnabled() || !request_) return;
    request_->cancel();
}

void BootstrapPasswordForm::useRecoveryKey() {
    if (!inputEnabled() || !recoveryVisible()) return;
    request_->useRecoveryKey();
}

void BootstrapPasswordForm::submit(const QString& password) { submitAsync(password); }

QCoro::Task<void> BootstrapPasswordForm::submitAsync(QString password) {
    if (verifying_ || verified_ || cooldownSeconds_ > 0 || !request_) co_return;
    if (password.isEmpty()) {
        error_ = bilingual(QStringLiteral("Please enter vault password"), QStringLiteral("请输入库密码"));
        Q_EMIT changed();
        Q_EMIT shakeRequested();
        Q_EMIT focusFieldRequested();
        co_return;
    }
    QPointer<LaunchUnlockRequest> request = request_;
    if (!request->hasValidator()) {
        request->submit(password);
        co_return;
    }

    std::weak_ptr<bool> alive = alive_;
    verifying_ = true;
    error_.clear();
    Q_EMIT changed();
    std::optional<QString> wrong;
    try {
        LaunchUnlockRequest::Validate validate = request->validator();
        auto checking = validate(password);
        wrong = co_await std::move(checking);
    } catch (...) {
        // A check that failed says nothing about the password: no count, the
        // text stays in place.
        const QString why = failureMessage(std::current_exception());
        if (alive.expired()) co_return;
        verifying_ = false;
        error_ = why;
        Q_EMIT changed();
        co_return;
    }
    if (alive.expired()) co_return;

    if (!wrong) {
        verifying_ = false;
        verified_ = true;
        Q_EMIT changed();
        // A moment to see it was accepted; the form stays disabled until the
        // screen goes away.
        acceptTimer_ = timers()->startSingleShot(std::chrono::milliseconds(kAcceptDelayMs), [this, alive, request, password] {
            if (alive.expired()) return;
            auto keep = std::move(acceptTimer_);
            if (request) request->submit(password);
        });
        co_return;
    }

    ++failedAttempts_;
    const int n = failedAttempts_;
    const int cooldown = n >= 10 ? 30 : (n >= 5 ? 5 : 0);
    verifying_ = false;
    error_ = n < 3 ? *wrong
                   : bilingual(QStringLiteral("Incorrect password. Check input method and Caps Lock."),
                               QStringLiteral("密码不正确，请检查输入法和大写锁定。"));
    Q_EMIT changed();
    Q_EMIT shakeRequested();
    Q_EMIT clearFieldRequested();
    Q_EMIT focusFieldRequested();
    if (cooldown > 0) startCooldown(cooldown);
}

void BootstrapPasswordForm::startCooldown(int seconds) {
    cooldownSeconds_ = seconds;
    cooldownTimer_.reset();
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    cooldownTimer_ = timers()->startSingleShot(std::chrono::seconds(1), [this, alive] {
        if (alive.expired()) return;
        tick();
    });
}

void BootstrapPasswordForm::tick() {
    auto keep = std::move(cooldownTimer_);
    --cooldownSeconds_;
    if (cooldownSeconds_ <= 0) {
        cooldownSeconds_ = 0;
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    std::weak_ptr<bool> alive = alive_;
    cooldownTimer_ = timers()->startSingleShot(std::chrono::seconds(1), [this, alive] {
        if (alive.expired()) return;
        tick();
    });
}

bool BootstrapPasswordForm::handleKeyEvent(const QKeyEvent& event) {
    caps_.handleKeyEvent(event);
    return false;
}

bool BootstrapPasswordForm::eventFilter(QObject* watched, QEvent* event) {
    // A key reaches its window first and then the items inside it; looking
    // at it once keeps a Caps Lock press from counting twice.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
        handleKeyEvent(*static_cast<QKeyEvent*>(event));
    }
    return false;
}
