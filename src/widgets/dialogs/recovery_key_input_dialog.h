#pragma once
// For a forgotten vault password: the recovery key opens the master key, a
// new password re-keys the vault, and a fresh recovery key is shown. Wrong
// keys are counted per vault in the persisted unlock throttle.
#include "core/unlock_throttle/unlock_throttle.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"
#include "widgets/dialogs/master_password_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

class EncryptedRepo;

// What the dialog works with; production's when left empty.
struct RecoveryKeyInputDeps {
    // The repository of the vault in the given folder, opened for each try.
    // Never the open vault's unless that is the one named: a switch asks for
    // another vault's key while the open one stays current.
    std::function<QCoro::Task<std::shared_ptr<EncryptedRepo>>(QString vaultPath)> repo;
    UnlockThrottle* throttle = nullptr;
    std::shared_ptr<TimerSource> timers;
    // The new master password (the password dialog in setNewMaster mode).
    std::function<QCoro::Task<MasterPasswordResult>()> askNewPassword;
    // The new key, shown as mandatory; completes when that dialog closed.
    std::function<QCoro::Task<bool>(QString key)> showNewKey;
    // Hears the new password once the vault is re-keyed with it, so that
    // the vault can be opened without asking for it again.
    std::function<void(const QString& password)> onNewPassword;
};

class RecoveryKeyInputDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showRecoveryKeyInputDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(QString keyText READ keyText WRITE setKeyText NOTIFY changed)
    Q_PROPERTY(bool isValid READ isValid NOTIFY changed)
    Q_PROPERTY(bool showChecksum READ showChecksum NOTIFY changed)
    Q_PROPERTY(bool verifying READ verifying NOTIFY changed)
    Q_PROPERTY(bool awaitingUser READ awaitingUser NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int failedAttempts READ failedAttempts NOTIFY changed)
    Q_PROPERTY(bool showInputHelp READ showInputHelp NOTIFY changed)
    Q_PROPERTY(int cooldownSeconds READ cooldownSeconds NOTIFY changed)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(bool passwordChanged READ passwordChanged NOTIFY changed)
    Q_PROPERTY(QString changedNotice READ changedNotice NOTIFY changed)
public:
    RecoveryKeyInputDialogState(QString vaultPath, RecoveryKeyInputDeps deps, QObject* parent = nullptr);
    ~RecoveryKeyInputDialogState() override;

    // SHA-256 hex of "recovery:" and the path, each UTF-16 unit taken as one
    // byte (its low eight bits): the throttle record of this vault's key.
    static QString throttleKey(const QString& vaultPath);
    static int cooldownSecondsFor(int failures);

    QVariantMap texts() const { return texts_; }
    QString keyText() const { return keyText_; }
    void setKeyText(const QString& text);
    bool isValid() const { return isValid_; }
    bool showChecksum() const;
    bool verifying() const { return verifying_; }
    // Verifying waits for a dialog over this one (the new password, the new
    // key): its ring stands still meanwhile.
    bool awaitingUser() const { return awaitingUser_; }
    QString error() const { return error_.value_or(QString()); }
    int failedAttempts() const { return failedAttempts_; }
    bool showInputHelp() const { return failedAttempts_ >= 3; }
    int cooldownSeconds() const { return cooldownSeconds_; }
    // Verifies; after a reset that left no new key it acknowledges instead.
    bool primaryEnabled() const {
        return passwordChanged_ || (isValid_ && !verifying_ && cooldownSeconds_ <= 0);
    }
    QString primaryLabel() const;
    // The vault was re-keyed; the dialog answers true from then on.
    bool passwordChanged() const { return passwordChanged_; }
    // Shown when the password changed but no new recovery key could be made.
    QString changedNotice() const { return changedNotice_; }
    bool result() const { return result_ || passwordChanged_; }
    // The stored failure count has been read.
    bool throttleLoaded() const { return throttleLoaded_; }

    Q_INVOKABLE void primaryPressed();
    Q_INVOKABLE void verify();
    Q_INVOKABLE void cancel();
    // "OK" after a reset that left no new recovery key.
    Q_INVOKABLE void acknowledge();
    void escapePressed() override;

Q_SIGNALS:
    void changed();
    void throttleStateLoaded();

private:
    static QCoro::Task<void> loadThrottleState(QPointer<RecoveryKeyInputDialogState> self, UnlockThrottle* throttle,
                                               QString key);
    static QCoro::Task<void> runVerify(QPointer<RecoveryKeyInputDialogState> self, RecoveryKeyInputDeps deps,
                                       QString vaultPath, QString typed, QString throttleKey);
    void refused();
    void failed(const QString& message);
    void changedWithoutNewKey(const QString& message);
    void startCooldown(int seconds);
    void tick();
    void closeWith(bool value);
    void setAwaitingUser(bool on);

    QString vaultPath_;
    RecoveryKeyInputDeps deps_;
    QVariantMap texts_;
    QString keyText_;
    bool isValid_ = false;
    bool verifying_ = false;
    bool awaitingUser_ = false;
    std::optional<QString> error_;
    int failedAttempts_ = 0;
    bool attemptedBeforeLoad_ = false;
    int cooldownSeconds_ = 0;
    std::unique_ptr<TimerSource::Handle> cooldownTimer_;
    bool passwordChanged_ = false;
    QString changedNotice_;
    bool result_ = false;
    bool throttleLoaded_ = false;
};

QCoro::Task<bool> showRecoveryKeyInputDialog(QQuickItem* context, QString vaultPath, RecoveryKeyInputDeps deps = {});
