#include "widgets/dialogs/master_password_dialog.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>

#include <array>
#include <cmath>

namespace tessik::detail_master_password {

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The runs of four or more consecutive ASCII digits in `text`.
QStringList digitRuns(const QString& text) {
    QStringList runs;
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && isAsciiDigit(text.at(i));
        if (digit && start < 0) start = i;
        if (!digit && start >= 0) {
            if (i - start >= 4) runs << text.mid(start, i - start);
            start = -1;
        }
    }
    return runs;
}

// Flutter's ease-in-out: the cubic Bezier (0.42, 0) (0.58, 1).
double easeInOut(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr double x1 = 0.42, y1 = 0.0, x2 = 0.58, y2 = 1.0;
    auto bez = [](double a, double b, double s) {
        return 3 * a * s * (1 - s) * (1 - s) + 3 * b * s * s * (1 - s) + s * s * s;
    };
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (bez(x1, x2, s) < t) lo = s; else hi = s;
    }
    return bez(y1, y2, s);
}

const QColor kRed(0xF4, 0x43, 0x36);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kGreen(0x4C, 0xAF, 0x50);

QVariantMap masterTexts(MasterPasswordMode mode, const MasterPasswordDialogOptions& o) {
    using M = MasterPasswordMode;
    QVariantMap t;
    switch (mode) {
    case M::create:
        t[QStringLiteral("title")] = dialogText("Set Vault Password (Required)", "设置库密码（必需）");
        t[QStringLiteral("subtitle")] = dialogText("Used to encrypt this vault. Cannot be recovered if forgotten.",
                                            "用于加密此库，忘记无法恢复。");
        t[QStringLiteral("confirm")] = dialogText("Create Vault", "确认并创建库");
        break;
    case M::unlock:
        t[QStringLiteral("title")] = dialogText("Unlock Vault", "解锁笔记库");
        t[QStringLiteral("subtitle")] =
            o.vaultName ? QStringLiteral("「") + *o.vaultName + QStringLiteral("」") : QString();
        t[QStringLiteral("confirm")] = dialogText("Unlock", "解锁");
        break;
    case M::setNotePassword:
        t[QStringLiteral("title")] = dialogText("Lock Note", "锁定笔记");
        t[QStringLiteral("subtitle")] = dialogText(
            "A quick access lock that hides this note while the vault is unlocked. It adds no protection against "
            "someone who already has your vault password.",
            "一道快速访问锁，在库已解锁时隐藏此笔记；对已掌握库密码的人不提供额外保护。");
        t[QStringLiteral("confirm")] = dialogText("Confirm", "确认设置");
        break;
    case M::unlockNote:
        t[QStringLiteral("title")] = dialogText("Unlock Note", "解锁笔记");
        t[QStringLiteral("subtitle")] = dialogText("This note is locked.", "此笔记已锁定。");
        t[QStringLiteral("confirm")] = dialogText("Unlock", "解锁");
        break;
    case M::enterOldMaster:
        t[QStringLiteral("title")] = dialogText("Verify Current Vault Password", "验证当前库密码");
        t[QStringLiteral("subtitle")] = dialogText("Please enter your current vault password.", "请输入当前的库密码。");
        t[QStringLiteral("confirm")] = dialogText("Verify", "验证");
        break;
    case M::setNewMaster:
        t[QStringLiteral("title")] = dialogText("Set New Vault Password", "设置新库密码");
        t[QStringLiteral("subtitle")] =
            dialogText("The new password will be used to encrypt this vault.", "新密码将用于加密此库。");
        t[QStringLiteral("confirm")] = dialogText("Confirm Change", "确认修改");
        break;
    }
    const bool note = MasterPasswordDialogState::isNotePasswordMode(mode);
    t[QStringLiteral("fieldLabel")] = note ? dialogText("Note Password", "笔记密码") : dialogText("Vault Password", "库密码");
    t[QStringLiteral("dismiss")] = mode == M::create ? dialogText("Go Back", "返回上一步") : dialogText("Cancel", "取消");
    t[QStringLiteral("importantHeading")] = dialogText("Important", "重要提示");
    t[QStringLiteral("important")] =
        mode == M::setNotePassword
            ? dialogText("We cannot recover your note password. If forgotten, this note will be inaccessible. Please store "
                  "it safely.",
                  "我们无法恢复笔记密码。如果忘记，已锁定的笔记将无法访问，请妥善保管。")
            : dialogText("We cannot recover your vault password. If forgotten, notes will be permanently inaccessible. "
                  "Please store it safely.",
                  "我们无法恢复库密码。如果忘记，笔记将永久无法访问，请妥善保管。");
    t[QStringLiteral("showPassword")] = dialogText("Show password", "显示密码");
    t[QStringLiteral("hidePassword")] = dialogText("Hide password", "隐藏密码");
    t[QStringLiteral("capsLock")] = CapsLockTracker::warningText();
    t[QStringLiteral("strength")] = dialogText("Strength", "强度") + QStringLiteral(": ");
    t[QStringLiteral("confirmField")] = dialogText("Confirm Password", "确认密码");
    t[QStringLiteral("match")] = dialogText("Match", "匹配");
    t[QStringLiteral("mismatch")] = dialogText("Mismatch", "不匹配");
    t[QStringLiteral("hintField")] = dialogText("Password hint (optional)", "密码提示（可选）");
    t[QStringLiteral("hintPlaceholder")] = dialogText("e.g.: Graduation year + pet name", "例如：大学毕业年份 + 宠物名字");
    t[QStringLiteral("hintPlaintext")] = dialogText("Hint is stored in plaintext. Do not include the password itself.",
                                             "提示以明文保存在库文件中，请勿包含密码本身。");
    t[QStringLiteral("hintSimilar")] = dialogText("Hint is too similar to the password, reducing security.",
                                           "密码提示与密码过于相似，这会降低安全性。");
    t[QStringLiteral("inputHelp")] = dialogText("Please check your input method, Caps Lock, and keyboard layout.",
                                         "请检查输入法、大写锁定和键盘布局。");
    t[QStringLiteral("viewHint")] = dialogText("View password hint", "查看密码提示");
    t[QStringLiteral("hintHeading")] = dialogText("Password Hint", "密码提示");
    t[QStringLiteral("tooManyHeading")] = dialogText("Too many failed attempts", "尝试次数过多");
    t[QStringLiteral("tooMany")] =
        mode == M::unlockNote
            ? dialogText("We cannot recover your note password. If forgotten, this note will be inaccessible. Check if you "
                  "saved the password elsewhere.",
                  "我们无法恢复笔记密码。如果忘记，已锁定的笔记将无法访问。请确认是否在其他地方保存了密码。")
            : dialogText("We cannot recover your password. If forgotten, encrypted data will be inaccessible. Check if you "
                  "saved the password elsewhere.",
                  "我们无法恢复您的密码。如果忘记密码，加密数据将无法访问。请确认是否在其他地方保存了密码。");
    t[QStringLiteral("noRecoveryKey")] =
        dialogText("You have no recovery key. Forgetting your password means permanent data loss. Set one up while you "
            "still remember your password.",
            "你没有恢复密钥，忘记密码将永久无法恢复数据。建议在记得密码时尽快设置。");
    t[QStringLiteral("tip")] = mode == M::setNotePassword
                                   ? dialogText("This password will be required to view this note",
                                         "锁定后需要此密码才能查看笔记内容")
                                   : dialogText("Recommended: 8+ characters with letters and numbers",
                                         "建议使用 8 位以上、包含字母和数字的密码");
    t[QStringLiteral("recoveryKey")] = dialogText("Enter Recovery Key", "输入恢复密钥");
    return t;
}

}  // namespace tessik::detail_master_password

namespace mpd = tessik::detail_master_password;

// ---- pure rules -------------------------------------------------------------

bool MasterPasswordDialogState::needConfirm(MasterPasswordMode mode) {
    return mode == MasterPasswordMode::create || mode == MasterPasswordMode::setNotePassword ||
           mode == MasterPasswordMode::setNewMaster;
}

bool MasterPasswordDialogState::isVerificationMode(MasterPasswordMode mode) { return !needConfirm(mode); }

bool MasterPasswordDialogState::isNotePasswordMode(MasterPasswordMode mode) {
    return mode == MasterPasswordMode::setNotePassword || mode == MasterPasswordMode::unlockNote;
}

PasswordStrength MasterPasswordDialogState::calculateStrength(const QString& password) {
    const qsizetype length = password.size();  // UTF-16 code units
    if (length < 8) return PasswordStrength::weak;
    bool letter = false, digit = false;
    for (QChar c : password) {
        letter = letter || mpd::isAsciiLetter(c);
        digit = digit || mpd::isAsciiDigit(c);
    }
    if (length >= 12 && letter && digit) return PasswordStrength::strong;
    if (letter || digit) return PasswordStrength::medium;
    return PasswordStrength::weak;
}

bool MasterPasswordDialogState::isHintTooSimilar(const QString& password, const QString& rawHint) {
    const QString hint = rawHint.trimmed();
    if (hint.isEmpty()) return false;
    if (hint == password || hint.contains(password)) return true;
    if (hint.size() >= 4 && password.contains(hint)) return true;
    for (const QString& run : mpd::digitRuns(hint)) {
        // Any four consecutive digits of the run count, not only the whole run.
        for (int i = 0; i + 4 <= run.size(); ++i) {
            if (password.contains(run.mid(i, 4))) return true;
        }
    }
    return false;
}

std::optional<QString> MasterPasswordDialogState::validate(MasterPasswordMode mode, const QString& password,
                                                           const QString& confirmation) {
    if (password.isEmpty()) return dialogText("Please enter vault password", "请输入库密码");
    if (needConfirm(mode)) {
        if (confirmation.isEmpty()) return dialogText("Please confirm your password", "请再次输入密码");
        if (confirmation != password) return dialogText("Passwords do not match", "两次输入不一致");
    }
    return std::nullopt;
}

int MasterPasswordDialogState::cooldownSecondsFor(int failures) {
    if (failures >= 10) return 30;
    if (failures >= 5) return 5;
    return 0;
}

double MasterPasswordDialogState::shakeOffset(double t) {
    // 0 → -10 → +10 → -10 → +10 → 0, segments weighted 1, 2, 2, 2, 1.
    static constexpr std::array<double, 6> kStops{0, -10, 10, -10, 10, 0};
    static constexpr std::array<double, 5> kWeights{1, 2, 2, 2, 1};
    const double eased = mpd::easeInOut(std::clamp(t, 0.0, 1.0));
    double at = eased * 8;
    for (int i = 0; i < 5; ++i) {
        if (at <= kWeights[i] || i == 4) {
            const double f = std::clamp(at / kWeights[i], 0.0, 1.0);
            return kStops[i] + (kStops[i + 1] - kStops[i]) * f;
        }
        at -= kWeights[i];
    }
    return 0;
}

// ---- the dialog's state -----------------------------------------------------

DialogColors masterPasswordColors(const std::optional<QString>& paperHex) {
    DialogColors base = DialogTheme::current();
    if (!paperHex) return base;
    const QColor paper = QVcolorFromHex(paperHex);
    return DialogColors::inkTheme(base, paper, QVgetHighContrastInkColor(paper));
}

namespace tessik::detail_master_password {
// Only note passwords may wear the page's paper.
std::optional<QString> paperFor(MasterPasswordMode mode, const std::optional<QString>& hex) {
    return MasterPasswordDialogState::isNotePasswordMode(mode) ? hex : std::nullopt;
}
}  // namespace tessik::detail_master_password

MasterPasswordDialogState::MasterPasswordDialogState(MasterPasswordMode mode, MasterPasswordDialogOptions options,
                                                     QObject* parent)
    : DialogController(masterPasswordColors(mpd::paperFor(mode, options.paperColorHex)), parent),
      mode_(mode),
      options_(std::move(options)),
      timers_(options_.timers ? options_.timers : TimerSource::system()) {
    options_.paperColorHex = mpd::paperFor(mode_, options_.paperColorHex);
    if (options_.paperColorHex) paperColor_ = QVcolorFromHex(options_.paperColorHex);
    texts_ = mpd::masterTexts(mode_, options_);
    if (options_.existingHint && !options_.existingHint->isEmpty()) hint_ = *options_.existingHint;
    if (options_.initialThrottleState) {
        const ThrottleState& s = *options_.initialThrottleState;
        failedAttempts_ = s.failCount;
        showInputHelp_ = failedAttempts_ >= kHelpFrom;
        tooManyAttempts_ = failedAttempts_ >= kTooManyFrom;
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(s.remaining).count();
        if (whole > 0) startCooldown(static_cast<int>(whole));
    }
    connect(&capsLock_, &CapsLockTracker::changed, this, &MasterPasswordDialogState::changed);
}

MasterPasswordDialogState::~MasterPasswordDialogState() {
    cooldownTimer_.reset();
    password_.fill(QChar(0));
    confirmation_.fill(QChar(0));
}

QString MasterPasswordDialogState::iconName() const {
    switch (mode_) {
    case MasterPasswordMode::unlock:
    case MasterPasswordMode::enterOldMaster: return QStringLiteral("lock_open");
    case MasterPasswordMode::unlockNote: return QStringLiteral("description");
    default: return QStringLiteral("lock");
    }
}

bool MasterPasswordDialogState::showRecoveryButton() const {
    return mode_ == MasterPasswordMode::unlock && options_.hasRecoveryKey && bool(options_.onUseRecoveryKey);
}

bool MasterPasswordDialogState::showNoRecoveryKeyNote() const {
    return mode_ != MasterPasswordMode::unlockNote && (!options_.hasRecoveryKey || !options_.onUseRecoveryKey);
}

bool MasterPasswordDialogState::showViewHintButton() const {
    return isVerificationMode() && showInputHelp_ && options_.passwordHint && !options_.passwordHint->isEmpty() &&
           !hintRevealed_;
}

double MasterPasswordDialogState::strengthFraction() const {
    switch (strength()) {
    case PasswordStrength::weak: return 0.33;
    case PasswordStrength::medium: return 0.66;
    case PasswordStrength::strong: return 1.0;
    }
    return 0;
}

QColor MasterPasswordDialogState::strengthColor() const {
    switch (strength()) {
    case PasswordStrength::weak: return mpd::kRed;
    case PasswordStrength::medium: return mpd::kOrange;
    case PasswordStrength::strong: return mpd::kGreen;
    }
    return mpd::kRed;
}

QString MasterPasswordDialogState::strengthLabel() const {
    switch (strength()) {
    case PasswordStrength::weak: return dialogText("Weak", "弱");
    case PasswordStrength::medium: return dialogText("Medium", "中等");
    case PasswordStrength::strong: return dialogText("Strong", "强");
    }
    return {};
}

int MasterPasswordDialogState::matchState() const {
    if (confirmation_.isEmpty()) return 0;
    return confirmation_ == password_ ? 1 : 2;
}

QString MasterPasswordDialogState::confirmLabel() const {
    if (isVerifying_) return dialogText("Verifying...", "验证中...");
    if (cooldownSeconds_ > 0)
        return dialogText("Please wait ", "请等待 ") + QString::number(cooldownSeconds_) + dialogText(" seconds", " 秒");
    return texts_.value(QStringLiteral("confirm")).toString();
}

void MasterPasswordDialogState::setPassword(const QString& text) {
    if (text == password_ || isVerifying_ || !isOpen()) return;
    password_ = text;
    errorText_.reset();
    Q_EMIT changed();
}

void MasterPasswordDialogState::setConfirmation(const QString& text) {
    if (text == confirmation_ || isVerifying_ || !isOpen()) return;
    confirmation_ = text;
    errorText_.reset();
    Q_EMIT changed();
}

void MasterPasswordDialogState::setHint(const QString& text) {
    if (text == hint_ || isVerifying_ || !isOpen()) return;
    hint_ = text.left(kHintMaxLength);
    hintSimilarWarned_ = false;
    Q_EMIT changed();
}

void MasterPasswordDialogState::toggleObscurePassword() {
    if (isVerifying_) return;
    obscurePassword_ = !obscurePassword_;
    Q_EMIT changed();
}

void MasterPasswordDialogState::toggleObscureConfirm() {
    if (isVerifying_) return;
    obscureConfirm_ = !obscureConfirm_;
    Q_EMIT changed();
}

void MasterPasswordDialogState::revealHint() {
    if (!showViewHintButton()) return;
    hintRevealed_ = true;
    Q_EMIT changed();
}

void MasterPasswordDialogState::observeKey(const QKeyEvent& event) {
    // The tracker announces its own changes; the key goes on to the field.
    capsLock_.handleKeyEvent(event);
}

std::optional<QString> MasterPasswordDialogState::trimmedHint() const {
    const QString h = hint_.trimmed();
    return h.isEmpty() ? std::nullopt : std::optional<QString>(h);
}

void MasterPasswordDialogState::setError(std::optional<QString> text) {
    errorText_ = std::move(text);
    Q_EMIT changed();
}

void MasterPasswordDialogState::shake() {
    ++shakeCount_;
    Q_EMIT shakeRequested();
}

void MasterPasswordDialogState::passwordReturnPressed() {
    if (needConfirm()) {
        Q_EMIT confirmFocusRequested();
        return;
    }
    submit();
}

void MasterPasswordDialogState::submit() {
    if (!isOpen() || isVerifying_ || cooldownSeconds_ > 0) return;
    if (std::optional<QString> message = validate(mode_, password_, confirmation_)) {
        setError(std::move(message));
        shake();
        return;
    }
    if (needConfirm()) {
        const bool similar = isHintTooSimilar(password_, hint_);
        if (similar && !hintSimilarWarned_) {
            hintSimilarWarned_ = true;
            Q_EMIT changed();
            return;
        }
        if (!similar && hintSimilarWarned_) {
            hintSimilarWarned_ = false;
            Q_EMIT changed();
        }
    }
    if (!options_.onValidate) {
        closeWith({password_, false, trimmedHint()});
        return;
    }
    isVerifying_ = true;
    errorText_.reset();
    Q_EMIT changed();
    auto running = runValidation(QPointer<MasterPasswordDialogState>(this), options_.onValidate, password_);
}

QCoro::Task<void> MasterPasswordDialogState::runValidation(QPointer<MasterPasswordDialogState> self,
                                                           MasterPasswordValidate validate, QString password) {
    std::optional<QString> refusal;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> check = validate(std::move(password));
        refusal = co_await std::move(check);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed or torn down meanwhile: nothing of it matters any more.
    if (!self || !self->isOpen()) co_return;
    self->validationDone(std::move(refusal), failure);
}

void MasterPasswordDialogState::validationDone(std::optional<QString> refusal, std::exception_ptr failure) {
    if (failure) {
        isVerifying_ = false;
        setError(failureMessage(failure));
        return;
    }
    if (!refusal) {
        closeWith({password_, false, needConfirm() ? trimmedHint() : std::nullopt});
        return;
    }
    ++failedAttempts_;
    showInputHelp_ = failedAttempts_ >= kHelpFrom;
    tooManyAttempts_ = failedAttempts_ >= kTooManyFrom;
    isVerifying_ = false;
    errorText_ = showInputHelp_ ? dialogText("Incorrect password. Check input method and Caps Lock.",
                                      "密码不正确，请检查输入法和大写锁定。")
                                : *refusal;
    password_.clear();
    Q_EMIT changed();
    shake();
    Q_EMIT passwordFocusRequested();
    if (const int seconds = cooldownSecondsFor(failedAttempts_); seconds > 0) startCooldown(seconds);
}

void MasterPasswordDialogState::startCooldown(int seconds) {
    cooldownSeconds_ = seconds;
    cooldownTimer_.reset();
    cooldownTimer_ = timers_->startSingleShot(std::chrono::seconds(1), [this] { tick(); });
    Q_EMIT changed();
}

void MasterPasswordDialogState::tick() {
    cooldownTimer_.reset();
    if (!isOpen()) return;
    --cooldownSeconds_;
    if (cooldownSeconds_ <= 0) {
        cooldownSeconds_ = 0;
    } else {
        cooldownTimer_ = timers_->startSingleShot(std::chrono::seconds(1), [this] { tick(); });
    }
    Q_EMIT changed();
}

void MasterPasswordDialogState::dismiss() {
    if (!isOpen() || isVerifying_) return;
    closeWith(mode_ == MasterPasswordMode::create ? MasterPasswordResult::goBackResult()
                                                  : MasterPasswordResult::cancelled());
}

void MasterPasswordDialogState::escapePressed() { dismiss(); }

void MasterPasswordDialogState::useRecoveryKey() {
    if (!isOpen() || isVerifying_ || !showRecoveryButton()) return;
    std::function<void()> then = options_.onUseRecoveryKey;
    closeWith(MasterPasswordResult::cancelled());
    then();
}

void MasterPasswordDialogState::closeWith(MasterPasswordResult result) {
    result_ = std::move(result);
    cooldownTimer_.reset();
    // The fields go with the dialog; only the result keeps the password.
    password_.fill(QChar(0));
    password_.clear();
    confirmation_.fill(QChar(0));
    confirmation_.clear();
    hint_.clear();
    finish();
    Q_EMIT changed();
}

QCoro::Task<MasterPasswordResult> showMasterPasswordDialog(QQuickItem* context, MasterPasswordMode mode,
                                                           MasterPasswordDialogOptions options) {
    const bool animate = !options.skipAnimation;
    auto* dialog = new MasterPasswordDialogState(mode, std::move(options));
    DialogPresentation how;
    how.animate = animate;
    if (!animate) how.barrier = QColor(0, 0, 0, 138);
    if (dialog->useInk()) how.barrier = QColor(0, 0, 0, 46);
    MasterPasswordResult r = co_await runDialog<MasterPasswordResult>(
        context, dialog, QStringLiteral("widgets/dialogs/MasterPasswordDialog.qml"), how,
        MasterPasswordResult::cancelled());
    co_return r;
}

// ---- removal of a note password ----------------------------------------------

RemoveNotePasswordConfirmState::RemoveNotePasswordConfirmState(const std::optional<QString>& paperColorHex,
                                                               QObject* parent)
    : DialogController(masterPasswordColors(paperColorHex), parent) {
    texts_[QStringLiteral("title")] = dialogText("Remove Note Password", "移除笔记密码");
    texts_[QStringLiteral("body")] =
        dialogText("This note will no longer require a separate password.", "此笔记将不再需要单独密码。");
    texts_[QStringLiteral("noticeHeading")] = dialogText("Please Note", "请注意");
    texts_[QStringLiteral("notice")] =
        dialogText("After removing, this note will only be protected by the vault password. You can re-add a note password "
            "at any time.",
            "移除后，此笔记仅受库密码保护。你可以随时重新设置笔记密码。");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("remove")] = dialogText("Remove Password", "移除密码");
}

void RemoveNotePasswordConfirmState::confirm() {
    if (!isOpen()) return;
    result_ = true;
    finish();
}

void RemoveNotePasswordConfirmState::cancel() {
    if (!isOpen()) return;
    result_ = false;
    finish();
}

QCoro::Task<bool> showRemoveNotePasswordDialog(QQuickItem* context, MasterPasswordValidate verify,
                                               std::optional<QString> hint, std::optional<QString> paperColorHex) {
    QPointer<QQuickItem> caller(context);
    MasterPasswordDialogOptions options;
    options.passwordHint = std::move(hint);
    options.onValidate = std::move(verify);
    options.paperColorHex = paperColorHex;
    MasterPasswordResult proven =
        co_await showMasterPasswordDialog(context, MasterPasswordMode::unlockNote, std::move(options));
    // The asking view went away, or the user cancelled: nothing more is shown.
    if (!proven.isSuccess() || !caller || !caller->window()) co_return false;
    proven.password->fill(QChar(0));

    auto* confirm = new RemoveNotePasswordConfirmState(paperColorHex);
    DialogPresentation how;
    if (paperColorHex) how.barrier = QColor(0, 0, 0, 46);
    const bool removed = co_await runDialog<bool>(
        caller, confirm, QStringLiteral("widgets/dialogs/RemoveNotePasswordDialog.qml"), how, false);
    co_return removed;
}
