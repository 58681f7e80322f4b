#pragma once
// The one dialog through which every vault and note password is typed: set,
// confirm, unlock and verify, with local checks, an advisory strength meter,
// failure counting with cooldowns, and the removal of a note password.
#include "core/unlock_throttle/unlock_throttle.h"
#include "utils/caps_lock_detector.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

// In this order; stored and compared by value.
enum class MasterPasswordMode { create, unlock, setNotePassword, unlockNote, enterOldMaster, setNewMaster };

struct MasterPasswordResult {
    // Exactly as typed, never trimmed; absent after Cancel or Go Back.
    std::optional<QString> password{};
    bool goBack = false;
    // The hint field, trimmed; absent when empty.
    std::optional<QString> hint{};

    bool isSuccess() const { return password.has_value() && !password->isEmpty(); }
    static MasterPasswordResult cancelled() { return {}; }
    static MasterPasswordResult goBackResult() { return {std::nullopt, true, std::nullopt}; }
    bool operator==(const MasterPasswordResult&) const = default;
};

enum class PasswordStrength { weak, medium, strong };

// Completes with nothing when the password is accepted, else with the text
// to show; may throw.
using MasterPasswordValidate = std::function<QCoro::Task<std::optional<QString>>(QString password)>;

// The named arguments of showMasterPasswordDialog.
struct MasterPasswordDialogOptions {
    std::optional<QString> vaultName;
    MasterPasswordValidate onValidate;
    std::optional<ThrottleState> initialThrottleState;
    // The stored hint, revealed on request after failures.
    std::optional<QString> passwordHint;
    // Prefills the hint field.
    std::optional<QString> existingHint;
    bool hasRecoveryKey = false;
    // Called after the dialog closed through "Enter Recovery Key".
    std::function<void()> onUseRecoveryKey;
    // The note page's paper; counts only for note passwords.
    std::optional<QString> paperColorHex;
    bool skipAnimation = false;
    // Drives the one-second countdown; Qt timers when null.
    std::shared_ptr<TimerSource> timers;
};

class MasterPasswordDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showMasterPasswordDialog")
    Q_PROPERTY(int mode READ modeIndex CONSTANT)
    Q_PROPERTY(bool confirmMode READ needConfirm CONSTANT)
    Q_PROPERTY(bool verificationMode READ isVerificationMode CONSTANT)
    Q_PROPERTY(bool noteMode READ isNotePasswordMode CONSTANT)
    Q_PROPERTY(bool useInk READ useInk CONSTANT)
    Q_PROPERTY(bool amberAccents READ amberAccents CONSTANT)
    Q_PROPERTY(QString iconName READ iconName CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool showRecoveryButton READ showRecoveryButton CONSTANT)
    Q_PROPERTY(bool showNoRecoveryKeyNote READ showNoRecoveryKeyNote CONSTANT)

    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString confirmation READ confirmation WRITE setConfirmation NOTIFY changed)
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY changed)
    Q_PROPERTY(bool obscurePassword READ obscurePassword NOTIFY changed)
    Q_PROPERTY(bool obscureConfirm READ obscureConfirm NOTIFY changed)
    Q_PROPERTY(bool capsLockWarning READ capsLockWarning NOTIFY changed)
    Q_PROPERTY(bool showStrength READ showStrength NOTIFY changed)
    Q_PROPERTY(double strengthFraction READ strengthFraction NOTIFY changed)
    Q_PROPERTY(QColor strengthColor READ strengthColor NOTIFY changed)
    Q_PROPERTY(QString strengthLabel READ strengthLabel NOTIFY changed)
    // 0: confirmation empty, 1: match, 2: mismatch.
    Q_PROPERTY(int matchState READ matchState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool isVerifying READ isVerifying NOTIFY changed)
    Q_PROPERTY(int failedAttempts READ failedAttempts NOTIFY changed)
    Q_PROPERTY(bool showInputHelp READ showInputHelp NOTIFY changed)
    Q_PROPERTY(bool tooManyAttempts READ tooManyAttempts NOTIFY changed)
    Q_PROPERTY(bool hintSimilarWarned READ hintSimilarWarned NOTIFY changed)
    Q_PROPERTY(bool showViewHintButton READ showViewHintButton NOTIFY changed)
    Q_PROPERTY(bool hintRevealed READ hintRevealed NOTIFY changed)
    Q_PROPERTY(QString revealedHint READ revealedHint CONSTANT)
    Q_PROPERTY(int cooldownSeconds READ cooldownSeconds NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(int shakeCount READ shakeCount NOTIFY shakeRequested)
public:
    static constexpr int kHelpFrom = 3;
    static constexpr int kTooManyFrom = 10;
    static constexpr int kHintMaxLength = 200;
    static constexpr int kShakeMs = 400;

    MasterPasswordDialogState(MasterPasswordMode mode, MasterPasswordDialogOptions options, QObject* parent = nullptr);
    ~MasterPasswordDialogState() override;

    static bool needConfirm(MasterPasswordMode mode);
    static bool isVerificationMode(MasterPasswordMode mode);
    static bool isNotePasswordMode(MasterPasswordMode mode);
    // UTF-16 length; advice only.
    static PasswordStrength calculateStrength(const QString& password);
    // `hint` is compared after trimming; every comparison is case-sensitive.
    static bool isHintTooSimilar(const QString& password, const QString& hint);
    // The first message the input earns, or nothing when it may be submitted.
    static std::optional<QString> validate(MasterPasswordMode mode, const QString& password,
                                           const QString& confirmation);
    // Seconds of cooldown after this many refused verifications.
    static int cooldownSecondsFor(int failures);
    // Horizontal offset of the shaking field at linear progress t in [0, 1].
    Q_INVOKABLE static double shakeOffset(double t);

    MasterPasswordMode mode() const { return mode_; }
    int modeIndex() const { return static_cast<int>(mode_); }
    bool needConfirm() const { return needConfirm(mode_); }
    bool isVerificationMode() const { return isVerificationMode(mode_); }
    bool isNotePasswordMode() const { return isNotePasswordMode(mode_); }
    bool useInk() const { return paperColor_.isValid(); }
    bool amberAccents() const { return mode_ == MasterPasswordMode::unlockNote && !useInk(); }
    QString iconName() const;
    QVariantMap texts() const { return texts_; }
    bool showRecoveryButton() const;
    bool showNoRecoveryKeyNote() const;
    // The paper of the ink look (invalid without it) and the barrier it stands on.
    QColor paperColor() const { return paperColor_; }

    QString password() const { return password_; }
    void setPassword(const QString& text);
    QString confirmation() const { return confirmation_; }
    void setConfirmation(const QString& text);
    QString hint() const { return hint_; }
    void setHint(const QString& text);
    bool obscurePassword() const { return obscurePassword_; }
    bool obscureConfirm() const { return obscureConfirm_; }
    bool capsLockWarning() const { return capsLock_.showWarning(); }
    bool showStrength() const { return needConfirm() && !password_.isEmpty(); }
    PasswordStrength strength() const { return calculateStrength(password_); }
    double strengthFraction() const;
    QColor strengthColor() const;
    QString strengthLabel() const;
    int matchState() const;
    QString errorText() const { return errorText_.value_or(QString()); }
    bool hasError() const { return errorText_.has_value(); }
    bool isVerifying() const { return isVerifying_; }
    int failedAttempts() const { return failedAttempts_; }
    bool showInputHelp() const { return showInputHelp_; }
    bool tooManyAttempts() const { return tooManyAttempts_; }
    bool hintSimilarWarned() const { return hintSimilarWarned_; }
    bool showViewHintButton() const;
    bool hintRevealed() const { return hintRevealed_; }
    QString revealedHint() const { return options_.passwordHint.value_or(QString()); }
    int cooldownSeconds() const { return cooldownSeconds_; }
    bool confirmEnabled() const { return !isVerifying_ && cooldownSeconds_ == 0; }
    QString confirmLabel() const;
    int shakeCount() const { return shakeCount_; }

    MasterPasswordResult result() const { return result_; }

    // The confirm button, and Enter in the confirmation and hint fields.
    Q_INVOKABLE void submit();
    // Enter in the password field.
    Q_INVOKABLE void passwordReturnPressed();
    // Cancel, or Go Back in create mode.
    Q_INVOKABLE void dismiss();
    Q_INVOKABLE void toggleObscurePassword();
    Q_INVOKABLE void toggleObscureConfirm();
    Q_INVOKABLE void revealHint();
    Q_INVOKABLE void useRecoveryKey();
    void escapePressed() override;
    // A key of the hardware keyboard, for the Caps Lock warning.
    void observeKey(const QKeyEvent& event);

Q_SIGNALS:
    void changed();
    void shakeRequested();
    void passwordFocusRequested();
    void confirmFocusRequested();

protected:
    void keyObserved(const QKeyEvent& event) override { observeKey(event); }

private:
    static QCoro::Task<void> runValidation(QPointer<MasterPasswordDialogState> self, MasterPasswordValidate validate,
                                           QString password);
    void validationDone(std::optional<QString> refusal, std::exception_ptr failure);
    void setError(std::optional<QString> text);
    void shake();
    void startCooldown(int seconds);
    void tick();
    void closeWith(MasterPasswordResult result);
    std::optional<QString> trimmedHint() const;

    MasterPasswordMode mode_;
    MasterPasswordDialogOptions options_;
    QColor paperColor_;
    QVariantMap texts_;
    std::shared_ptr<TimerSource> timers_;

    QString password_;
    QString confirmation_;
    QString hint_;
    bool obscurePassword_ = true;
    bool obscureConfirm_ = true;
    CapsLockTracker capsLock_;
    std::optional<QString> errorText_;
    bool isVerifying_ = false;
    int failedAttempts_ = 0;
    bool showInputHelp_ = false;
    bool tooManyAttempts_ = false;
    bool hintSimilarWarned_ = false;
    bool hintRevealed_ = false;
    int cooldownSeconds_ = 0;
    std::unique_ptr<TimerSource::Handle> cooldownTimer_;
    int shakeCount_ = 0;
    MasterPasswordResult result_;
};

// The dialog's colours: the application theme, or the note page's paper and
// ink when `paperHex` is given.
DialogColors masterPasswordColors(const std::optional<QString>& paperHex);

// Opens the dialog over the window of `context`; the cancelled result when
// it cannot be shown or is torn down without an answer.
QCoro::Task<MasterPasswordResult> showMasterPasswordDialog(QQuickItem* context, MasterPasswordMode mode,
                                                           MasterPasswordDialogOptions options = {});

// ---- Removing a note password ---------------------------------------------

// The warning that confirms the removal, after the password was proven.
class RemoveNotePasswordConfirmState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showRemoveNotePasswordDialog")
    Q_PROPERTY(bool useInk READ useInk CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    explicit RemoveNotePasswordConfirmState(const std::optional<QString>& paperColorHex, QObject* parent = nullptr);
    bool useInk() const { return theme()->ink(); }
    QVariantMap texts() const { return texts_; }
    bool result() const { return result_; }

    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }

private:
    QVariantMap texts_;
    bool result_ = false;
};

// The note password proven in the master password dialog (unlockNote), then
// the removal confirmed. True only when both steps succeed; the caller then
// removes the password.
QCoro::Task<bool> showRemoveNotePasswordDialog(QQuickItem* context, MasterPasswordValidate verify,
                                               std::optional<QString> hint,
                                               std::optional<QString> paperColorHex = std::nullopt);
