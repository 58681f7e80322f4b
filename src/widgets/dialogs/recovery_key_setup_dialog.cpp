#include "widgets/dialogs/recovery_key_setup_dialog.h"

#include "utils/bilingual.h"

#include <map>

namespace tessik::detail_recovery_setup {

// Clearings belong to the copy, not to the dialog: they outlive it.
struct PendingClearings {
    quint64 nextId = 0;
    std::map<quint64, std::unique_ptr<TimerSource::Handle>> timers;
};

// Never destroyed: a clearing may still be pending when the process ends.
PendingClearings& pending() {
    static auto* p = new PendingClearings;
    return *p;
}

}  // namespace tessik::detail_recovery_setup

namespace rks = tessik::detail_recovery_setup;

RecoveryKeySetupDialogState::RecoveryKeySetupDialogState(QString recoveryKey, bool mandatory,
                                                         std::shared_ptr<TimerSource> timers, Clipboard* clipboard,
                                                         QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      recoveryKey_(std::move(recoveryKey)),
      mandatory_(mandatory),
      timers_(timers ? std::move(timers) : TimerSource::system()),
      clipboard_(clipboard) {
    texts_[QStringLiteral("title")] = mandatory_ ? dialogText("New Recovery Key", "新的恢复密钥")
                                                 : dialogText("Set Up Recovery Key", "设置恢复密钥");
    texts_[QStringLiteral("explanation")] =
        mandatory_ ? dialogText("Recovery key only resets vault password, not note passwords. Locked notes still require "
                         "their note passwords.",
                         "恢复密钥仅重置库主密码，不影响笔记密码。如有笔记锁，仍需笔记密码解锁。")
                   : dialogText("If you forget your vault password, the recovery key is the only way to regain access. "
                         "Write it down or store it securely.",
                         "如果忘记库密码，恢复密钥是找回数据的唯一方式。请将密钥抄写在纸上或保存到安全的地方。");
    texts_[QStringLiteral("copy")] = dialogText("Copy to clipboard", "复制到剪贴板");
    texts_[QStringLiteral("copied")] =
        dialogText("Copied (clipboard auto-clears in 30s)", "已复制（30 秒后自动清除剪贴板）");
    texts_[QStringLiteral("confirm")] = mandatory_ ? dialogText("I have securely saved the new recovery key",
                                                         "我已安全保存新的恢复密钥")
                                                   : dialogText("I have securely saved the recovery key", "我已安全保存恢复密钥");
    texts_[QStringLiteral("later")] = dialogText("Later", "稍后再说");
    texts_[QStringLiteral("ok")] = dialogText("OK", "确定");
}

RecoveryKeySetupDialogState::~RecoveryKeySetupDialogState() { recoveryKey_.fill(QChar(0)); }

void RecoveryKeySetupDialogState::setConfirmed(bool on) {
    if (on == confirmed_ || !isOpen()) return;
    confirmed_ = on;
    Q_EMIT changed();
}

void RecoveryKeySetupDialogState::copyToClipboard() {
    Clipboard* clipboard = clipboard_;
    (clipboard ? *clipboard : Clipboard::instance()).setText(recoveryKey_);
    if (!copied_) {
        copied_ = true;
        Q_EMIT changed();
    }
    rks::PendingClearings& p = rks::pending();
    p.timers.erase(clearing_);
    const quint64 id = ++p.nextId;
    clearing_ = id;
    // Whatever the clipboard holds by then goes too: the key may have been
    // pasted elsewhere and copied back.
    p.timers[id] = timers_->startSingleShot(kClipboardClearDelay, [clipboard, id] {
        (clipboard ? *clipboard : Clipboard::instance()).setText(QString());
        rks::pending().timers.erase(id);
    });
}

void RecoveryKeySetupDialogState::accept() {
    if (!isOpen() || !confirmed_) return;
    result_ = true;
    finish();
}

void RecoveryKeySetupDialogState::later() {
    if (!isOpen() || mandatory_) return;
    result_ = false;
    finish();
}

void RecoveryKeySetupDialogState::escapePressed() {
    // A new key after a reset must be acknowledged.
    if (!mandatory_) later();
}

QCoro::Task<bool> showRecoveryKeySetupDialog(QQuickItem* context, QString recoveryKey, bool mandatory) {
    auto* dialog = new RecoveryKeySetupDialogState(std::move(recoveryKey), mandatory);
    DialogPresentation how;
    const bool answer = co_await runDialog<bool>(
        context, dialog, QStringLiteral("widgets/dialogs/RecoveryKeySetupDialog.qml"), how, false);
    co_return answer;
}
