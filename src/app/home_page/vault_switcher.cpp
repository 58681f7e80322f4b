#include "app/home_page/vault_switcher.h"

namespace tessik::detail_vault_switcher {

QVariantMap menuItem(const QString& value, const QString& text) {
    return QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), text}};
}

}  // namespace tessik::detail_vault_switcher

namespace dvs = tessik::detail_vault_switcher;

VaultSwitcherDialogState::VaultSwitcherDialogState(VaultSwitcherInputs inputs, QObject* parent)
    : DialogController(DialogTheme::current(), parent), inputs_(std::move(inputs)) {
    texts_[QStringLiteral("title")] = dialogText("Switch Vault", "切换笔记库");
    // The badge reads the same in both languages.
    texts_[QStringLiteral("current")] = QStringLiteral("当前");
    texts_[QStringLiteral("moreActions")] = dialogText("More Actions", "更多操作");
    texts_[QStringLiteral("more")] = dialogText("More", "更多");
    texts_[QStringLiteral("switchTo")] = dialogText("Switch to another vault", "切换到其他笔记库");
    texts_[QStringLiteral("fingerprint")] = dialogText("Fingerprint Unlock", "指纹解锁");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("openOther")] = dialogText("Open Other", "打开其他");
    texts_[QStringLiteral("newVault")] = dialogText("New Vault", "新建笔记库");
}

QVariantList VaultSwitcherDialogState::rowList() const {
    QVariantList out;
    for (const VaultSwitchRow& r : inputs_.rows) {
        out << QVariantMap{{QStringLiteral("path"), r.path},
                           {QStringLiteral("label"), r.label},
                           {QStringLiteral("biometric"), r.biometric}};
    }
    return out;
}

const VaultSwitchRow* VaultSwitcherDialogState::row(const QString& path) const {
    for (const VaultSwitchRow& r : inputs_.rows) {
        if (r.path == path) return &r;
    }
    return nullptr;
}

QVariantList VaultSwitcherDialogState::rowMenu(const QString& path) const {
    QVariantList items;
    const VaultSwitchRow* r = row(path);
    if (!r) return items;
    if (r->biometric) items << dvs::menuItem(QStringLiteral("fingerprint"), texts_.value(QStringLiteral("fingerprint")).toString());
    items << dvs::menuItem(QStringLiteral("rename"), dialogText("Rename", "重命名"));
    items << dvs::menuItem(QStringLiteral("open_dir"), dialogText("Open Folder", "打开文件夹"));
    items << dvs::menuItem(QStringLiteral("remove"), dialogText("Remove from List", "从列表移除"));
    return items;
}

QVariantList VaultSwitcherDialogState::currentMenu() const {
    if (!hasCurrent()) return {};
    return {dvs::menuItem(QStringLiteral("rename"), dialogText("Rename", "重命名")),
            dvs::menuItem(QStringLiteral("open_dir"), dialogText("Open Folder", "打开文件夹"))};
}

void VaultSwitcherDialogState::menuChosen(const QString& path, const QString& value) {
    // An empty path is the open vault's card, which offers two items only.
    const bool current = path.isEmpty();
    if (current && !hasCurrent()) return;
    if (!current && !row(path)) return;
    const QString target = current ? currentPath() : path;
    if (value == QLatin1String("rename")) choose(VaultSwitchAction::rename, target);
    else if (value == QLatin1String("open_dir")) choose(VaultSwitchAction::openFolder, target);
    else if (!current && value == QLatin1String("remove")) choose(VaultSwitchAction::remove, target);
    else if (!current && value == QLatin1String("fingerprint") && row(path)->biometric)
        choose(VaultSwitchAction::fingerprint, target);
}

void VaultSwitcherDialogState::choose(VaultSwitchAction action, const QString& path) {
    if (!isOpen()) return;
    choice_ = {action, path};
    finish();
}

RenameVaultDialogState::RenameVaultDialogState(QString vaultPath, QString currentLabel, QObject* parent)
    : DialogController(DialogTheme::current(), parent), vaultPath_(std::move(vaultPath)) {
    name_ = currentLabel.left(kMaxLength);
    texts_[QStringLiteral("title")] = dialogText("Rename Vault Display Name", "重命名笔记库显示名称");
    texts_[QStringLiteral("label")] = dialogText("Display Name", "显示名称");
    texts_[QStringLiteral("hint")] = dialogText("e.g., Work Journal / Life Notes", "例如：工作日志 / 生活笔记");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    texts_[QStringLiteral("ok")] = dialogText("OK", "确定");
}

void RenameVaultDialogState::setName(const QString& name) {
    const QString capped = name.left(kMaxLength);
    if (capped == name_) return;
    name_ = capped;
    Q_EMIT changed();
}

void RenameVaultDialogState::accept() {
    if (!isOpen()) return;
    result_ = name_.trimmed();
    finish();
}

void RenameVaultDialogState::cancel() {
    if (!isOpen()) return;
    result_.reset();
    finish();
}

QCoro::Task<VaultSwitchChoice> showVaultSwitcherDialog(QQuickItem* context, VaultSwitcherInputs inputs) {
    auto* dialog = new VaultSwitcherDialogState(std::move(inputs));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 77);  // 30 %
    how.dismissOnOutsideTap = true;
    const VaultSwitchChoice nothing;
    const VaultSwitchChoice choice = co_await runDialog<VaultSwitchChoice>(
        context, dialog, QStringLiteral("app/home_page/VaultSwitcherDialog.qml"), how, nothing);
    co_return choice;
}

QCoro::Task<std::optional<QString>> showRenameVaultDialog(QQuickItem* context, QString vaultPath, QString currentLabel) {
    auto* dialog = new RenameVaultDialogState(std::move(vaultPath), std::move(currentLabel));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    const std::optional<QString> name = co_await runDialog<std::optional<QString>>(
        context, dialog, QStringLiteral("app/home_page/RenameVaultDialog.qml"), how, std::nullopt);
    co_return name;
}
