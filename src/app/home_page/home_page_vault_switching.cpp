#include "app/home_page/home_page_vault.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_services.h"
#include "core/app_settings/settings_service.h"
#include "core/backup/backup_scheduler.h"
#include "services/enc_store/vault_trash.h"
#include "services/file_service/image_lru_cache.h"
#include "core/paste/internal_rich_clipboard.h"
#include "core/derived/derived_service.h"
#include "services/diagnostics/diagnostic_log.h"
#include "core/vault/vault_identity.h"
#include "core/vault/vault_registry.h"
#include "models/note_model.h"
#include "platform/url_launcher.h"
#include "services/note_resolver/note_resolver.h"
#include "services/save_manager/save_manager.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "widgets/dialogs/recovery_key_input_dialog.h"
#include "core/sync/sync_controller.h"
#include "widgets/dialogs/recovery_key_setup_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "foundation/io/private_files.h"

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

namespace tessik::detail_home_page_vault_switching {

// What a folder held before a vault was made in it, so that an attempt that
// does not end in an open vault takes away what it made and nothing else.
struct NewVaultFolder {
    QString folder;
    QString madeFrom;         // the outermost folder this attempt made; empty when the folder existed
    QSet<QString> entriesBefore;
};

QSet<QString> entryNames(const QString& folder) {
    QSet<QString> names;
    const QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : list) names.insert(name);
    return names;
}

// Makes the folder with its parents when missing. The error text names the
// folder and the system's reason when it cannot be made.
std::optional<NewVaultFolder> makeVaultFolder(const QString& folder, QString* error) {
    NewVaultFolder made;
    made.folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(made.folder).isDir()) {
        made.entriesBefore = entryNames(made.folder);
        return made;
    }
    QString outermost = made.folder;
    while (true) {
        const QString parent = QFileInfo(outermost).path();
        if (parent == outermost || QFileInfo::exists(parent)) break;
        outermost = parent;
    }
    errno = 0;
    if (!private_files::makeFolders(made.folder)) {
        const int err = errno ? errno : EACCES;
        if (error) *error = made.folder + QStringLiteral(": ") + systemErrorText(err);
        // Parents made before the failing level go again.
        if (QFileInfo(outermost).isDir()) QDir(outermost).removeRecursively();
        return std::nullopt;
    }
    made.madeFrom = outermost;
    return made;
}

// Takes away what a failed attempt made: the folders it created, or in a
// folder that was there, the entries it added.
void unmakeVaultFolder(const NewVaultFolder& made) {
    if (!made.madeFrom.isEmpty()) {
        QDir(made.madeFrom).removeRecursively();
        return;
    }
    const QSet<QString> now = entryNames(made.folder);
    for (const QString& name : now) {
        if (made.entriesBefore.contains(name)) continue;
        const QString path = QDir(made.folder).filePath(name);
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) {
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
    }
}

QString createDirectoryFailed(const QString& error) {
    return bilingual(QStringLiteral("Failed to create directory: "), QStringLiteral("创建目录失败：")) + error;
}

}  // namespace tessik::detail_home_page_vault_switching

namespace dvmake = tessik::detail_home_page_vault_switching;

QCoro::Task<void> HomePageVault::scan() {
    // The library lists the vault's notes and reopens what was open.
    auto scanning = peers_->scanLibrary();
    co_await std::move(scanning);
}

QCoro::Task<void> HomePageVault::recordRecent(QString folder) {
    QPointer<HomePageVault> self = this;
    VaultRegistry& recent = registry();
    try {
        // Putting the vault first among the recent ones is part of this.
        co_await recent.setLastUsed(folder);
        co_await recent.createAndSaveBookmark(folder);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Vault] registry update failed:" << e.what();
    }
    if (!self) co_return;
    co_await refreshRecent();
}

void HomePageVault::setupBackup(const QString& folder, bool opening) {
    std::weak_ptr<bool> alive = alive_;
    auto notify = [this, alive](const QString& message) {
        if (!alive.expired() && context().isMounted()) showSnack(message);
    };
    // The new scheduler is made before the old one goes: a failure leaves
    // automatic backups running as they were.
    std::unique_ptr<BackupScheduler> next;
    try {
        next = deps_.makeBackupScheduler(folder, context().pageSettings(), opening, notify);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Backup] set-up failed:" << e.what();
        // A scheduler of the vault left behind must not go on backing it up.
        if (backupScheduler_ && backupFolder_ != folder) {
            backupScheduler_->dispose();
            backupScheduler_.reset();
            backupFolder_.clear();
        }
        if (context().isMounted()) {
            showSnack(bilingual(QStringLiteral("Backup failed: "), QStringLiteral("备份失败：")) + failureMessage(e));
        }
        return;
    }
    if (backupScheduler_) backupScheduler_->dispose();
    backupScheduler_ = std::move(next);
    backupFolder_ = folder;
}

// ---- Switching and creating ---------------------------------------------------------

void HomePageVault::openVault(const QString& folder) { QCoro::connect(openVaultAt(folder), this, [](bool) {}); }
void HomePageVault::openRecentVault(const QString& folder) {
    QCoro::connect(openRecent(folder), this, [](bool) {});
}

QCoro::Task<bool> HomePageVault::openRecent(QString folder) {
    QPointer<HomePageVault> self = this;
    auto opening = reinitForVault(folder);
    const bool ok = co_await std::move(opening);
    if (self && context().isMounted()) context().requestRebuild();
    co_return ok;
}

void HomePageVault::switchVault() { QCoro::connect(switchOrCreateVault(false), this, [] {}); }
void HomePageVault::createVault() { QCoro::connect(switchOrCreateVault(true), this, [] {}); }
void HomePageVault::createVaultAt(const QString& name, const QString& path) {
    QCoro::connect(createVaultIn(name, path), this, [](bool) {});
}

QCoro::Task<void> HomePageVault::switchOrCreateVault(bool newVault) {
    QPointer<HomePageVault> self = this;
    const QString root = vaultsRoot();
    if (newVault) {
        QCoro::Task<std::optional<CreateVaultResult>> asked = deps_.createDialog(root);
        const std::optional<CreateVaultResult> chosen = co_await asked;
        if (!self || !chosen) co_return;
        co_await createVaultIn(chosen->name, chosen->path);
        co_return;
    }
    if (vaultSwitching_) co_return;
    QStringList recent = co_await registry().listRecent();
    if (!self) co_return;
    QCoro::Task<std::optional<QString>> asked = deps_.openDialog(root, recent);
    const std::optional<QString> chosen = co_await asked;
    if (!self || !chosen || chosen->isEmpty()) co_return;
    co_await openVaultAt(*chosen);
}

QCoro::Task<bool> HomePageVault::openVaultAt(QString folder) {
    QPointer<HomePageVault> self = this;
    if (vaultSwitching_) co_return false;
    QString target = folder;
    const QDir dir(folder);
    if (dir.exists()) {
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (entries.size() == 1 && entries.front().isDir() && !entries.front().isSymLink() &&
            QDir(entries.front().absoluteFilePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            target = entries.front().absoluteFilePath();
        }
    }
    // A folder that becomes a vault here is taken back to what it held when
    // that does not end in an open vault.
    std::optional<dvmake::NewVaultFolder> made;
    if (!dir.exists()) {
        QString error;
        made = dvmake::makeVaultFolder(folder, &error);
        if (!made) {
            showSnack(dvmake::createDirectoryFailed(error));
            co_return false;
        }
    } else if (isBrandNew(target)) {
        made = dvmake::makeVaultFolder(target, nullptr);
    }
    showBrandCanvas(target);
    const bool ok = co_await reinitForVault(target, true);
    if (!self) co_return false;
    if (!ok && made) dvmake::unmakeVaultFolder(*made);
    if (!ok) {
        // A failure that was not a refused or cancelled password keeps its own message.
        if (!openFailure_) {
            showSnack(bilingual(QStringLiteral("Not switched (cancelled or password incorrect)"),
                                QStringLiteral("未切换（已取消或密码错误）")));
        }
        co_return false;
    }
    if (!context().vaultFolder() || !sameVault(*context().vaultFolder(), target)) {
        showSnack(bilingual(QStringLiteral("Vault switch error: Current vault doesn't match target"),
                            QStringLiteral("切换库出错：当前库与目标不符")));
        co_return false;
    }
    QFile label(vaultLabelPath(target));
    const bool hasLabel = label.open(QIODevice::ReadOnly) && !QString::fromUtf8(label.readAll()).trimmed().isEmpty();
    label.close();
    if (!hasLabel) {
        try {
            writeVaultLabelAsTyped(target, QFileInfo(QDir::cleanPath(target)).fileName());
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Vault] the label was not written:" << e.what();
        }
    }
    showSnack(bilingual(QStringLiteral("Switched to vault: "), QStringLiteral("已切换到库：")) +
              QFileInfo(QDir::cleanPath(target)).fileName());
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> HomePageVault::createVaultIn(QString name, QString path) {
    QPointer<HomePageVault> self = this;
    QString error;
    const std::optional<dvmake::NewVaultFolder> made = dvmake::makeVaultFolder(path, &error);
    if (!made) {
        showSnack(dvmake::createDirectoryFailed(error));
        co_return false;
    }
    const bool brandNew = isBrandNew(path);
    const bool ok = co_await reinitForVault(path, true);
    if (!self) co_return false;
    if (!ok) {
        // Nothing half-made stays behind; a folder that held a vault is left alone.
        if (brandNew) dvmake::unmakeVaultFolder(*made);
        co_return false;
    }
    try {
        writeVaultLabelAsTyped(path, name);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Vault] the new vault's label was not written:" << e.what();
    }
    showSnack(bilingual(QStringLiteral("Created and opened: "), QStringLiteral("已创建并打开：")) + name);
    Q_EMIT changed();
    co_return true;
}
