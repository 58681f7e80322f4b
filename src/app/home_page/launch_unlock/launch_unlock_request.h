#pragma once
// One pending launch unlock: what the unlock form shows and checks, and the
// answer it gives back (the password as typed, or none). Lives while the
// unlock screen is shown.
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// What the full-screen unlock form shows and how it checks a password.
struct LaunchUnlockInputs {
    QString vaultName;
    // None when the password opens the vault, else the message to show.
    std::function<QCoro::Task<std::optional<QString>>(QString password)> validate;
    std::optional<QString> passwordHint;
    bool hasRecoveryKey = false;
    std::function<void()> useRecoveryKey;
};

class LaunchUnlockRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home page")
    Q_PROPERTY(QString vaultName READ vaultName CONSTANT)
    Q_PROPERTY(QString passwordHint READ passwordHint CONSTANT)
    Q_PROPERTY(bool hasRecoveryKey READ hasRecoveryKey CONSTANT)
    Q_PROPERTY(bool canUseRecoveryKey READ canUseRecoveryKey CONSTANT)

public:
    using Validate = std::function<QCoro::Task<std::optional<QString>>(QString password)>;

    struct Inputs {
        QString vaultName;
        Validate validate;
        std::optional<QString> passwordHint;
        bool hasRecoveryKey = false;
        std::function<void()> useRecoveryKey;
    };

    LaunchUnlockRequest(Inputs inputs, std::shared_ptr<TimerSource> timers, QObject* parent = nullptr);
    ~LaunchUnlockRequest() override;

    QString vaultName() const { return inputs_.vaultName; }
    QString passwordHint() const { return inputs_.passwordHint.value_or(QString()); }
    bool hasRecoveryKey() const { return inputs_.hasRecoveryKey; }
    // The recovery link shows only for a vault with a recovery key and an action.
    bool canUseRecoveryKey() const { return inputs_.hasRecoveryKey && bool(inputs_.useRecoveryKey); }
    bool hasValidator() const { return bool(inputs_.validate); }
    const Validate& validator() const { return inputs_.validate; }
    std::shared_ptr<TimerSource> timers() const { return timers_; }

    // The first answer wins; later ones are ignored.
    void submit(const QString& password);
    void cancel();
    void useRecoveryKey();
    bool answered() const { return answered_; }
    QFuture<std::optional<QString>> answer() const { return future_; }

Q_SIGNALS:
    void finished();

private:
    void finish(std::optional<QString> password);

    Inputs inputs_;
    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<QPromise<std::optional<QString>>> promise_;
    QFuture<std::optional<QString>> future_;
    bool answered_ = false;
};
