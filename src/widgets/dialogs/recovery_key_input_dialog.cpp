#include "widgets/dialogs/recovery_key_input_dialog.h"

#include "foundation/crypto/recovery_key.h"
#include "core/vault/vault_password_text.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/rotation.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"
#include "services/enc_store/vault_recovery_key.h"

#include <QtCore/QCryptographicHash>

RecoveryKeyInputDialogState::RecoveryKeyInputDialogState(QString vaultPath, RecoveryKeyInputDeps deps,
                                                         QObject* parent)
    : DialogController(DialogTheme::current(), parent), vaultPath_(std::move(vaultPath)), deps_(std::move(deps)) {
    if (!deps_.timers) deps_.timers = TimerSource::system();
    texts_[QStringLiteral("title")] = dialogText("Enter Recovery Key", "输入恢复密钥");
    texts_[QStringLiteral("explanation")] =
        dialogText("Enter the recovery key you saved when creating the vault", "请输入创建库时保存的恢复密钥");
    texts_[QStringLiteral("placeholder")] = QStringLiteral("xxxxx-xxxxx-xxxxx-...");
    texts_[QStringLiteral("checksumValid")] = dialogText("Checksum valid", "校验码正确");
    texts_[QStringLiteral("checksumMismatch")] =
        dialogText("Checksum mismatch, please check input", "校验码不匹配，请检查输入");
    texts_[QStringLiteral("inputHelp")] = dialogText("Please check your input method, Caps Lock, and keyboard layout.",
                                              "请检查输入法、大写锁定和键盘布局。");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    auto running = loadThrottleState(QPointer<RecoveryKeyInputDialogState>(this), deps_.throttle,
                                     throttleKey(vaultPath_));
}

RecoveryKeyInputDialogState::~RecoveryKeyInputDialogState() {
    cooldownTimer_.reset();
    keyText_.fill(QChar(0));
}

QString RecoveryKeyInputDialogState::throttleKey(const QString& vaultPath) {
    const QString text = QStringLiteral("recovery:") + vaultPath;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

int RecoveryKeyInputDialogState::cooldownSecondsFor(int failures) {
    if (failures >= 10) return 30;
    if (failures >= 5) return 5;
    return 0;
}

bool RecoveryKeyInputDialogState::showChecksum() const {
    for (QChar c : keyText_) {
        if (c != u'-' && !c.isSpace()) return true;
    }
    return false;
}

QString RecoveryKeyInputDialogState::primaryLabel() const {
    if (passwordChanged_) return dialogText("OK", "确定");
    if (cooldownSeconds_ > 0)
        return dialogText("Please wait ", "请等待 ") + QString::number(cooldownSeconds_) + dialogText(" seconds", " 秒");
    return dialogText("Verify & Reset Password", "验证并重置密码");
}

void RecoveryKeyInputDialogState::setKeyText(const QString& text) {
    if (text == keyText_ || verifying_ || passwordChanged_ || !isOpen()) return;
    keyText_ = text;
    const bool valid = RecoveryKey::isValid(keyText_);
    if (valid != isValid_) {
        isValid_ = valid;
        error_.reset();
    }
    Q_EMIT changed();
}

QCoro::Task<void> RecoveryKeyInputDialogState::loadThrottleState(QPointer<RecoveryKeyInputDialogState> self,
                                                                 UnlockThrottle* throttle, QString key) {
    UnlockThrottle& store = throttle ? *throttle : UnlockThrottle::instance();
    QCoro::Task<ThrottleState> read = store.getState(std::move(key));
    const ThrottleState state = co_await std::move(read);
    if (!self || !self->isOpen()) co_return;
    // A failure counted before the store answered already includes it.
    if (!self->attemptedBeforeLoad_) self->failedAttempts_ = state.failCount;
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(state.remaining).count();
    if (whole > 0 && whole > self->cooldownSeconds_) self->startCooldown(static_cast<int>(whole));
    self->throttleLoaded_ = true;
    Q_EMIT self->changed();
    Q_EMIT self->throttleStateLoaded();
}

void RecoveryKeyInputDialogState::primaryPressed() {
    if (passwordChanged_) {
        acknowledge();
        return;
    }
    verify();
}

void RecoveryKeyInputDialogState::verify() {
    if (!isOpen() || !isValid_ || verifying_ || cooldownSeconds_ > 0 || passwordChanged_) return;
    verifying_ = true;
    error_.reset();
    Q_EMIT changed();
    auto running = runVerify(QPointer<RecoveryKeyInputDialogState>(this), deps_, vaultPath_, keyText_,
                             throttleKey(vaultPath_));
}

QCoro::Task<void> RecoveryKeyInputDialogState::runVerify(QPointer<RecoveryKeyInputDialogState> self,
                                                         RecoveryKeyInputDeps deps, QString vaultPath, QString typed,
                                                         QString tk) {
    UnlockThrottle& throttle = deps.throttle ? *deps.throttle : UnlockThrottle::instance();
    bool rekeyed = false;
    try {
        std::shared_ptr<EncryptedRepo> repo;
        if (deps.repo) {
            QCoro::Task<std::shared_ptr<EncryptedRepo>> opening = deps.repo(vaultPath);
            repo = co_await std::move(opening);
        } else {
            QCoro::Task<std::shared_ptr<EncryptedRepo>> opening = EncryptedRepo::openForRecovery(vaultPath);
            repo = co_await std::move(opening);
        }
        if (!repo) throw StateError(QStringLiteral("No vault is open"), QStringLiteral("没有打开的笔记库"));
        QCoro::Task<std::optional<SecureBytes>> unwrap = repo->recoveryKey().unwrapMkWithRecoveryKey(typed.trimmed());
        typed.fill(QChar(0));
        std::optional<SecureBytes> mk = co_await std::move(unwrap);
        if (!mk) {
            // Counted even when the dialog has gone: the store outlives it.
            QCoro::Task<ThrottleState> record = throttle.recordFail(tk);
            co_await std::move(record);
            if (self && self->isOpen()) self->refused();
            co_return;
        }
        {
            QCoro::Task<void> record = throttle.recordSuccess(tk);
            co_await std::move(record);
        }
        if (!self || !self->isOpen()) co_return;

        self->setAwaitingUser(true);
        QCoro::Task<MasterPasswordResult> ask = deps.askNewPassword();
        MasterPasswordResult chosen = co_await std::move(ask);
        if (self) self->setAwaitingUser(false);
        // No password, or nobody left to answer to: the vault stays as it is.
        if (!chosen.isSuccess() || !self || !self->isOpen()) {
            if (self && self->isOpen()) {
                self->verifying_ = false;
                Q_EMIT self->changed();
            }
            co_return;
        }
        QString newPassword = vaultPasswordToStore(*chosen.password);
        chosen.password->fill(QChar(0));
        QCoro::Task<void> change = repo->rotation().changeMasterPasswordWithMk(std::move(*mk), newPassword);
        // The recovered key lives on only inside the re-key, which wipes it.
        mk.reset();
        co_await std::move(change);
        if (deps.onNewPassword) deps.onNewPassword(newPassword);
        newPassword.fill(QChar(0));
        rekeyed = true;
        if (self) {
            self->passwordChanged_ = true;
            Q_EMIT self->changed();
        }

        if (chosen.hint) {
            QCoro::Task<void> storeHint = repo->setVaultPasswordHint(chosen.hint);
            co_await std::move(storeHint);
        }
        QCoro::Task<QString> setup = repo->recoveryKey().setupRecoveryKey();
        QString newKey = co_await std::move(setup);
        if (!self || !self->isOpen()) co_return;
        self->setAwaitingUser(true);
        QCoro::Task<bool> show = deps.showNewKey(newKey);
        const bool kept = co_await std::move(show);
        // Closed without its OK, the new key stands as not kept.
        if (kept) {
            QCoro::Task<bool> confirm = repo->recoveryKey().confirmRecoveryKey(newKey);
            (void)co_await std::move(confirm);
        }
        newKey.fill(QChar(0));
        if (self) self->setAwaitingUser(false);
        if (self && self->isOpen()) self->closeWith(true);
    } catch (...) {
        const QString message = failureMessage(std::current_exception());
        if (self) self->setAwaitingUser(false);
        if (!self || !self->isOpen()) co_return;
        if (rekeyed) {
            self->changedWithoutNewKey(message);
        } else {
            self->failed(message);
        }
    }
}

void RecoveryKeyInputDialogState::setAwaitingUser(bool on) {
    if (awaitingUser_ == on) return;
    awaitingUser_ = on;
    Q_EMIT changed();
}

void RecoveryKeyInputDialogState::refused() {
    if (!throttleLoaded_) attemptedBeforeLoad_ = true;
    ++failedAttempts_;
    verifying_ = false;
    error_ = dialogText("Incorrect password. Please try again.", "密码不正确，请重试。");
    Q_EMIT changed();
    if (const int seconds = cooldownSecondsFor(failedAttempts_); seconds > 0) startCooldown(seconds);
}

void RecoveryKeyInputDialogState::failed(const QString& message) {
    verifying_ = false;
    error_ = message;
    Q_EMIT changed();
}

void RecoveryKeyInputDialogState::changedWithoutNewKey(const QString& message) {
    verifying_ = false;
    passwordChanged_ = true;
    error_.reset();
    changedNotice_ = bilingual(
        QStringLiteral("Your vault password has been changed, but no new recovery key could be created (") + message +
            QStringLiteral("). Your old recovery key no longer works. Set up a new one in the settings."),
        QStringLiteral("库密码已修改，但未能创建新的恢复密钥（") + message +
            QStringLiteral("）。旧的恢复密钥已失效，请在设置中重新设置恢复密钥。"));
    Q_EMIT changed();
}

void RecoveryKeyInputDialogState::startCooldown(int seconds) {
    cooldownSeconds_ = seconds;
    cooldownTimer_.reset();
    cooldownTimer_ = deps_.timers->startSingleShot(std::chrono::seconds(1), [this] { tick(); });
    Q_EMIT changed();
}

void RecoveryKeyInputDialogState::tick() {
    cooldownTimer_.reset();
    if (!isOpen()) return;
    --cooldownSeconds_;
    if (cooldownSeconds_ <= 0) {
        cooldownSeconds_ = 0;
    } else {
        cooldownTimer_ = deps_.timers->startSingleShot(std::chrono::seconds(1), [this] { tick(); });
    }
    Q_EMIT changed();
}

void RecoveryKeyInputDialogState::cancel() {
    if (!isOpen() || verifying_) return;
    if (passwordChanged_) {
        acknowledge();
        return;
    }
    closeWith(false);
}

void RecoveryKeyInputDialogState::acknowledge() {
    if (!isOpen() || !passwordChanged_) return;
    closeWith(true);
}

void RecoveryKeyInputDialogState::escapePressed() { cancel(); }

void RecoveryKeyInputDialogState::closeWith(bool value) {
    result_ = value;
    cooldownTimer_.reset();
    keyText_.fill(QChar(0));
    keyText_.clear();
    isValid_ = false;
    finish();
    Q_EMIT changed();
}

QCoro::Task<bool> showRecoveryKeyInputDialog(QQuickItem* context, QString vaultPath, RecoveryKeyInputDeps deps) {
    QPointer<QQuickItem> host(context);
    if (!deps.askNewPassword) {
        deps.askNewPassword = [host] { return showMasterPasswordDialog(host, MasterPasswordMode::setNewMaster); };
    }
    if (!deps.showNewKey) {
        deps.showNewKey = [host](QString key) { return showRecoveryKeySetupDialog(host, std::move(key), true); };
    }
    auto* dialog = new RecoveryKeyInputDialogState(std::move(vaultPath), std::move(deps));
    DialogPresentation how;
    const bool reset = co_await runDialog<bool>(
        context, dialog, QStringLiteral("widgets/dialogs/RecoveryKeyInputDialog.qml"), how, false);
    co_return reset;
}
