#pragma once
// The launch unlock form's behaviour: one attempt at a time, a shake and a
// message on a wrong password, the password hint from the third failure, 5 s
// and 30 s pauses from the fifth and tenth, and the accepted password handed
// on 600 ms after it was accepted, once. The password is passed on exactly as
// typed and never logged.
#include "app/home_page/launch_unlock/launch_unlock_request.h"
#include "utils/caps_lock_detector.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QKeyEvent;

class BootstrapPasswordForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LaunchUnlockRequest* request READ request WRITE setRequest NOTIFY requestChanged)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool obscure READ obscure NOTIFY changed)
    Q_PROPERTY(int failedAttempts READ failedAttempts NOTIFY changed)
    Q_PROPERTY(int cooldownSeconds READ cooldownSeconds NOTIFY changed)
    Q_PROPERTY(bool capsLockWarning READ capsLockWarning NOTIFY changed)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool unlockEnabled READ unlockEnabled NOTIFY changed)
    Q_PROPERTY(bool inputEnabled READ inputEnabled NOTIFY changed)
    Q_PROPERTY(bool recoveryVisible READ recoveryVisible NOTIFY requestChanged)
    Q_PROPERTY(QString vaultName READ vaultName NOTIFY requestChanged)
    Q_PROPERTY(QString titleText READ titleText CONSTANT)
    Q_PROPERTY(QString placeholderText READ placeholderText CONSTANT)
    Q_PROPERTY(QString toggleTooltip READ toggleTooltip NOTIFY changed)
    Q_PROPERTY(QString capsLockText READ capsLockText CONSTANT)
    Q_PROPERTY(QString recoveryText READ recoveryText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)

public:
    explicit BootstrapPasswordForm(QObject* parent = nullptr);
    ~BootstrapPasswordForm() override;

    LaunchUnlockRequest* request() const { return request_; }
    // Set once; the inputs are fixed for the life of the form.
    void setRequest(LaunchUnlockRequest* request);

    QString error() const { return error_; }
    bool verifying() const { return verifying_; }
    bool verified() const { return verified_; }
    bool obscure() const { return obscure_; }
    int failedAttempts() const { return failedAttempts_; }
    int cooldownSeconds() const { return cooldownSeconds_; }
    bool capsLockWarning() const { return caps_.showWarning(); }
    bool hintVisible() const;
    QString hintText() const;
    QString buttonText() const;
    bool unlockEnabled() const { return !verifying_ && cooldownSeconds_ <= 0 && !verified_; }
    bool inputEnabled() const { return !verifying_ && !verified_; }
    bool recoveryVisible() const;
    QString vaultName() const;

    QString titleText() const;
    QString placeholderText() const;
    QString toggleTooltip() const;
    QString capsLockText() const { return CapsLockTracker::warningText(); }
    QString recoveryText() const;
    QString cancelText() const;

    // The Unlock button and Enter in the field.
    Q_INVOKABLE void submit(const QString& password);
    QCoro::Task<void> submitAsync(QString password);
    // Typing clears the message.
    Q_INVOKABLE void textEdited();
    Q_INVOKABLE void toggleObscure();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void useRecoveryKey();
    void startCooldown(int seconds);
    // Updates the Caps Lock warning; the key always goes on.
    bool handleKeyEvent(const QKeyEvent& event);
    CapsLockTracker& capsTracker() { return caps_; }

    // The field's horizontal offset at `t` (0..1 of the 400 ms shake): 0,
    // −10, 10, −6, 4, 0 with the segments weighted 1, 2, 2, 2, 1.
    static double shakeOffset(double t);
    // The same for QML, which calls methods on an instance only.
    Q_INVOKABLE double shakeOffsetAt(double t) const { return shakeOffset(t); }
    static constexpr int kShakeMs = 400;
    static constexpr int kAcceptDelayMs = 600;

Q_SIGNALS:
    void requestChanged();
    void changed();
    void shakeRequested();
    void clearFieldRequested();
    void focusFieldRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    std::shared_ptr<TimerSource> timers() const;

    QPointer<LaunchUnlockRequest> request_;
    CapsLockTracker caps_;
    QString error_;
    bool verifying_ = false;
    bool verified_ = false;
    bool obscure_ = true;
    int failedAttempts_ = 0;
    int cooldownSeconds_ = 0;
    std::unique_ptr<TimerSource::Handle> cooldownTimer_;
    std::unique_ptr<TimerSource::Handle> acceptTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
