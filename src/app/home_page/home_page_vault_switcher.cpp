#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_vault_session.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_services.h"
#include "core/backup/backup_service.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/image_lru_cache.h"
#include "core/vault/vault_identity.h"
#include "core/vault/vault_registry.h"
#include "foundation/keychain/vault_keychain.h"
#include "models/note_model.h"
#include "services/local_auth_service/local_auth_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"
#include "core/sync/sync_controller.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>

#include <cerrno>
#include <exception>
#include <utility>

// ---- Labels and lists ------------------------------------------------------------------

bool HomePageVault::renameVault(const QString& vaultPath, const QString& name) {
    return renameVaultAt(vaultPath, name, QDateTime::fromMSecsSinceEpoch(context().services().clock->nowMs(), Qt::UTC));
}

bool HomePageVault::renameVaultAt(const QString& vaultPath, const QString& name, const QDateTime& when) {
    const QString typed = name.trimmed();
    if (typed.isEmpty()) return false;
    try {
        writeVaultLabel(vaultPath, typed);
        writeVaultLabelMeta(vaultPath, when);
    } catch (const std::exception& e) {
        showSnack(failureMessage(e));
        return false;
    }
    Q_EMIT changed();
    showSnack(bilingual(QStringLiteral("Renamed to \"%1\""), QStringLiteral("已重命名为“%1”")).arg(typed));
    return true;
}

QCoro::Task<void> HomePageVault::promptRenameVaultLabel(QString vaultPath) {
    QPointer<HomePageVault> self = this;
    QCoro::Task<std::optional<QString>> asked = deps_.renameDialog(vaultPath, displayNameFor(vaultPath));
    const std::optional<QString> name = co_await asked;
    if (!self || !name || name->trimmed().isEmpty()) co_return;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(context().services().clock->nowMs(), Qt::UTC);
    if (!renameVaultAt(vaultPath, *name, when)) co_return;
    // The cloud registry carries the name to the other devices; the rename
    // stands locally whatever happens there.
    const QString id = fingerprintOf(vaultPath);
    SyncController* sync = peers_->syncController();
    if (id.isEmpty() || !sync) co_return;
    try {
        co_await sync->registerVaultInCloud(sanitizeVaultDisplayName(*name), when, id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] registering the new name in the cloud failed:" << e.what();
    }
}

void HomePageVault::openSwitcher() { QCoro::connect(showExplorerVaultSwitcherSheet(), this, [] {}); }

QCoro::Task<void> HomePageVault::showExplorerVaultSwitcherSheet() {
    QPointer<HomePageVault> self = this;
    QStringList recent;
    try {
        QCoro::Task<QStringList> listing = registry().listRecent();
        recent = co_await std::move(listing);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] listing recent vaults failed:" << e.what();
    }
    if (!self || !context().isMounted()) co_return;
    const std::optional<QString> open = context().vaultFolder();
    VaultSwitcherInputs in;
    for (const QString& path : std::as_const(recent)) {
        if (!QFileInfo(path).isDir()) continue;
        // Only the very same text is the open vault here.
        if (open && path == *open) continue;
        in.rows << VaultSwitchRow{path, displayNameFor(path), context().pageSettings().requireBiometricFor(path)};
    }
    if (open) {
        in.currentPath = *open;
        in.currentLabel = displayNameFor(*open);
    }
    QCoro::Task<VaultSwitchChoice> shown = deps_.switcherDialog(std::move(in));
    const VaultSwitchChoice choice = co_await shown;
    if (!self || !context().isMounted()) co_return;
    switch (choice.action) {
    case VaultSwitchAction::none:
        break;
    case VaultSwitchAction::open:
        co_await explorerUnlockVault(choice.path);
        break;
    case VaultSwitchAction::fingerprint:
        co_await explorerUnlockVaultWithBiometric(choice.path);
        break;
    case VaultSwitchAction::rename:
        co_await promptRenameVaultLabel(choice.path);
        if (self) context().requestRebuild();
        break;
    case VaultSwitchAction::openFolder:
        deps_.revealFolder(choice.path);
        break;
    case VaultSwitchAction::remove:
        try {
            co_await registry().removeRecent(choice.path);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Vault] removing a recent vault failed:" << e.what();
        }
        if (!self || !context().isMounted()) co_return;
        co_await refreshRecent();
        if (!self || !context().isMounted()) co_return;
        // Shown again so the list reflects the removal.
        co_await showExplorerVaultSwitcherSheet();
        break;
    case VaultSwitchAction::openOther:
        co_await switchOrCreateVault(false);
        break;
    case VaultSwitchAction::newVault:
        co_await switchOrCreateVault(true);
        break;
    }
}

QCoro::Task<void> HomePageVault::refreshOtherVaults() {
    QPointer<HomePageVault> self = this;
    QStringList recent;
    try {
        recent = co_await registry().listRecent();
    } catch (const std::exception&) {
    }
    if (!self || !context().isMounted()) co_return;
    otherVaults_ = otherVaultPaths(recent, context().vaultFolder());
    Q_EMIT changed();
}

QCoro::Task<bool> HomePageVault::explorerUnlockVault(QString vaultPath) {
    if (!QFileInfo(vaultPath).isDir()) {
        showSnack(bilingual(QStringLiteral("Vault directory does not exist"), QStringLiteral("库文件夹不存在")));
        co_return false;
    }
    const bool ok = co_await reinitForVault(vaultPath);
    co_return ok;
}

QCoro::Task<bool> HomePageVault::explorerUnlockVaultWithBiometric(QString vaultPath) {
    QPointer<HomePageVault> self = this;
    if (!QFileInfo(vaultPath).isDir()) {
        showSnack(bilingual(QStringLiteral("Vault directory does not exist"), QStringLiteral("库文件夹不存在")));
        co_return false;
    }
    if (!LocalAuthService::isSupported()) {
        showSnack(bilingual(QStringLiteral("Biometric not supported on this device"), QStringLiteral("此设备不支持生物识别")));
        const bool ok = co_await explorerUnlockVault(vaultPath);
        co_return ok;
    }
    const bool confirmed = co_await LocalAuthService::authenticate(QStringLiteral("Unlock \"%1\"").arg(displayNameFor(vaultPath)));
    if (!self) co_return false;
    if (!confirmed) {
        showSnack(bilingual(QStringLiteral("Biometric authentication failed"), QStringLiteral("生物识别验证失败")));
        co_return false;
    }
    try {
        const std::optional<QString> stored =
            co_await keychain().readPasswordIfFingerprintMatches(vaultPath, fingerprintOf(vaultPath));
        if (self && stored && !stored->isEmpty()) session_->setSessionPassword(vaultPath, *stored);
    } catch (const std::exception&) {
    }
    if (!self) co_return false;
    const bool ok = co_await reinitForVault(vaultPath);
    co_return ok;
}
