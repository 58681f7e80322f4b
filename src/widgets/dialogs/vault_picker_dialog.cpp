#include "widgets/dialogs/vault_picker_dialog.h"

#include "core/vault/cross_vault_transfer.h"
#include "core/vault/vault_registry.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/quick_folder_picker.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace tessik::detail_vault_picker {

void fillDefaults(VaultPickerDeps& deps) {
    if (!deps.listRecent) deps.listRecent = [] { return VaultRegistry().listRecent(); };
    if (!deps.beginScopedAccess) deps.beginScopedAccess = [](QString p) { return VaultRegistry().beginScopedAccess(std::move(p)); };
    if (!deps.verifyPassword) deps.verifyPassword = &CrossVaultTransfer::verifyTargetVaultPassword;
}

}  // namespace tessik::detail_vault_picker


VaultPickerDialogState::VaultPickerDialogState(QString currentVaultPath, VaultTransferMode mode, int noteCount,
                                               VaultPickerDeps deps, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      currentVaultPath_(std::move(currentVaultPath)),
      mode_(mode),
      noteCount_(noteCount),
      deps_(std::move(deps)) {
    tessik::detail_vault_picker::fillDefaults(deps_);
    texts_[QStringLiteral("browsed")] = dialogText("(browsed)", "（浏览）");
    texts_[QStringLiteral("empty")] = dialogText("No other vaults available", "没有其他可用的笔记库");
    texts_[QStringLiteral("browse")] = dialogText("Browse other location…", "浏览其他位置…");
    texts_[QStringLiteral("passwordLabel")] = dialogText("Enter vault password", "输入笔记库密码");
    texts_[QStringLiteral("preserve")] = dialogText("Preserve original creation date", "保留原始创建日期");
    texts_[QStringLiteral("preserveMove")] =
        dialogText("Move always preserves the original creation date", "移动操作始终保留原始创建日期");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("showPassword")] = dialogText("Show password", "显示密码");
    texts_[QStringLiteral("hidePassword")] = dialogText("Hide password", "隐藏密码");
    auto running = loadVaults(QPointer<VaultPickerDialogState>(this), deps_, compareKey(currentVaultPath_));
}

VaultPickerDialogState::~VaultPickerDialogState() { password_.fill(QChar(0)); }

QString VaultPickerDialogState::compareKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower();
}

QString VaultPickerDialogState::truncatePath(const QString& path) {
    const QChar sep = path.contains(QLatin1Char('/')) || !path.contains(QLatin1Char('\\')) ? QLatin1Char('/')
                                                                                           : QLatin1Char('\\');
    QStringList parts = path.split(sep, Qt::SkipEmptyParts);
    const bool absolute = path.startsWith(sep);
    if (absolute) parts.prepend(QString(sep));
    if (path.size() <= kPathShownWhole || parts.size() <= 3) return path;
    const QString first = parts.first();
    // The root already ends in the separator.
    const QString lead = first.endsWith(sep) ? first : first + sep;
    return lead + QStringLiteral("...") + sep + parts.at(parts.size() - 2) + sep + parts.last();
}

QString VaultPickerDialogState::title() const {
    QString t = isMove() ? dialogText("Move to…", "移动到…") : dialogText("Copy to…", "复制到…");
    if (noteCount_ > 1) t += QStringLiteral(" (%1)").arg(noteCount_);
    return t;
}

QString VaultPickerDialogState::primaryLabel() const {
    if (verifying_) return dialogText("Verifying…", "验证中…");
    return isMove() ? dialogText("Move", "移动") : dialogText("Copy", "复制");
}

QVariantList VaultPickerDialogState::vaultList() const {
    QVariantList out;
    for (const VaultInfo& v : vaults_) {
        out.append(QVariantMap{{QStringLiteral("path"), v.path},
                               {QStringLiteral("label"), v.label},
                               {QStringLiteral("shortPath"), truncatePath(v.path)},
                               {QStringLiteral("isEncrypted"), v.isEncrypted},
                               {QStringLiteral("isBrowsed"), v.isBrowsed}});
    }
    return out;
}

QCoro::Task<void> VaultPickerDialogState::loadVaults(QPointer<VaultPickerDialogState> self, VaultPickerDeps deps,
                                                     QString currentKey) {
    QList<VaultInfo> found;
    try {
        QCoro::Task<QStringList> read = deps.listRecent();
        const QStringList recent = co_await std::move(read);
        for (const QString& p : recent) {
            if (compareKey(p) == currentKey) continue;
            if (!QFileInfo(p).isDir()) continue;
            found.append({p, CrossVaultTransfer::readVaultLabel(p), CrossVaultTransfer::isEncryptedVault(p), false});
        }
    } catch (const std::exception& e) {
        qWarning("[VaultPicker] recent vaults unreadable: %s", e.what());
        found.clear();
    }
    if (!self || !self->isOpen()) co_return;
    // Browsed vaults added meanwhile stay on top.
    QList<VaultInfo> browsed;
    for (const VaultInfo& v : self->vaults_) {
        if (v.isBrowsed) browsed.append(v);
    }
    self->vaults_ = browsed + found;
    self->loading_ = false;
    Q_EMIT self->changed();
}

void VaultPickerDialogState::select(int index) {
    if (!isOpen() || verifying_ || index < 0 || index >= vaults_.size()) return;
    selectedIndex_ = index;
    needsPassword_ = vaults_.at(index).isEncrypted;
    password_.fill(QChar(0));
    password_.clear();
    passwordError_.reset();
    browseError_.reset();
    Q_EMIT changed();
    if (needsPassword_) Q_EMIT passwordFocusRequested();
}

void VaultPickerDialogState::setPassword(const QString& text) {
    if (text == password_ || verifying_ || !isOpen()) return;
    password_ = text;
    Q_EMIT changed();
}

void VaultPickerDialogState::toggleObscurePassword() {
    obscurePassword_ = !obscurePassword_;
    Q_EMIT changed();
}

void VaultPickerDialogState::setPreserveCreationDate(bool on) {
    if (isMove() || on == preserveCreationDate_) return;
    preserveCreationDate_ = on;
    Q_EMIT changed();
}

void VaultPickerDialogState::browse() {
    if (!isOpen() || browsing_) return;
    browsing_ = true;
    browseError_.reset();
    Q_EMIT changed();
    auto running = runBrowse(QPointer<VaultPickerDialogState>(this), deps_);
}

QCoro::Task<void> VaultPickerDialogState::runBrowse(QPointer<VaultPickerDialogState> self, VaultPickerDeps deps) {
    FolderPicker& chooser = deps.picker ? *deps.picker : FolderPicker::instance();
    std::optional<QString> chosen;
    try {
        QCoro::Task<std::optional<QString>> pick = chooser.pickFolder(QString());
        chosen = co_await std::move(pick);
    } catch (const std::exception& e) {
        qWarning("[VaultPicker] folder chooser failed: %s", e.what());
    }
    if (!self || !self->isOpen()) co_return;
    self->browsing_ = false;
    Q_EMIT self->changed();
    if (!chosen || chosen->isEmpty()) co_return;
    const QString folder = *chosen;
    const QString key = compareKey(folder);
    if (key == compareKey(self->currentVaultPath_)) {
        self->browseError_ = dialogText("Target vault cannot be the current vault", "目标库不能是当前库");
        Q_EMIT self->changed();
        co_return;
    }
    for (int i = 0; i < self->vaults_.size(); ++i) {
        if (compareKey(self->vaults_.at(i).path) == key) {
            self->select(i);
            co_return;
        }
    }
    try {
        QCoro::Task<bool> access = deps.beginScopedAccess(folder);
        co_await std::move(access);
    } catch (const std::exception&) {
        if (self && self->isOpen()) {
            self->browseError_ = dialogText("Cannot access this folder, please check permissions", "无法访问该目录，请检查权限");
            Q_EMIT self->changed();
        }
        co_return;
    }
    if (!self || !self->isOpen()) co_return;
    const bool encrypted = CrossVaultTransfer::isEncryptedVault(folder);
    if (!encrypted && !QFileInfo(QDir(folder).filePath(QStringLiteral("notes"))).isDir()) {
        self->browseError_ = dialogText("Selected folder is not a valid vault", "所选目录不是有效的笔记库");
        Q_EMIT self->changed();
        co_return;
    }
    self->vaults_.prepend({folder, CrossVaultTransfer::readVaultLabel(folder), encrypted, true});
    self->browseError_.reset();
    self->selectedIndex_.reset();
    self->select(0);
}

void VaultPickerDialogState::confirm() {
    if (!isOpen() || !selectedIndex_ || verifying_) return;
    const VaultInfo target = vaults_.at(*selectedIndex_);
    if (!target.isEncrypted) {
        closeWith(VaultPickerResult{target.path, target.label, std::nullopt, effectivePreserveCreationDate(),
                                    target.isBrowsed});
        return;
    }
    if (password_.isEmpty()) {
        passwordError_ = dialogText("Enter vault password", "输入笔记库密码");
        Q_EMIT changed();
        return;
    }
    verifying_ = true;
    passwordError_.reset();
    Q_EMIT changed();
    auto running = runVerify(QPointer<VaultPickerDialogState>(this), deps_, target, password_,
                             effectivePreserveCreationDate());
}

QCoro::Task<void> VaultPickerDialogState::runVerify(QPointer<VaultPickerDialogState> self, VaultPickerDeps deps,
                                                    VaultInfo target, QString password, bool preserve) {
    std::optional<SecureBytes> key;
    QString failure;
    try {
        QCoro::Task<SecureBytes> verify = deps.verifyPassword(target.path, password);
        password.fill(QChar(0));
        key = co_await std::move(verify);
    } catch (const std::exception& e) {
        const AppError* app = dynamic_cast<const AppError*>(&e);
        const bool wrong = QString::fromUtf8(e.what()).contains(QLatin1String("wrong_password")) ||
                           (app && app->code().contains(QLatin1String("wrong_password")));
        failure = wrong ? dialogText("Wrong vault password", "笔记库密码错误")
                        : dialogText("Transfer failed: ", "转移失败: ") + failureMessage(e);
    }
    if (!self || !self->isOpen()) co_return;
    self->verifying_ = false;
    if (key) {
        self->closeWith(VaultPickerResult{target.path, target.label, std::move(key), preserve, target.isBrowsed});
        co_return;
    }
    self->passwordError_ = failure;
    Q_EMIT self->changed();
}

void VaultPickerDialogState::cancel() {
    if (!isOpen()) return;
    closeWith(std::nullopt);
}

void VaultPickerDialogState::closeWith(std::optional<VaultPickerResult> r) {
    result_ = std::move(r);
    password_.fill(QChar(0));
    password_.clear();
    finish();
    Q_EMIT changed();
}

QCoro::Task<std::optional<VaultPickerResult>> showVaultPickerDialog(QQuickItem* context, QString currentVaultPath,
                                                                    VaultTransferMode mode, int noteCount,
                                                                    VaultPickerDeps deps) {
    ensureFolderPicker();
    auto* dialog = new VaultPickerDialogState(std::move(currentVaultPath), mode, noteCount, std::move(deps));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    std::optional<VaultPickerResult> r = co_await runDialog<std::optional<VaultPickerResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/VaultPickerDialog.qml"), how, std::nullopt);
    co_return r;
}
