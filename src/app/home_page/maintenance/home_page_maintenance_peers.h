#pragma once
// What the vault center asks of the other parts of the page: the open vault
// (its repository, keys and folders), the sync part around the controller the
// center owns, the library's scan, the tabs' flush, the note passwords and the
// settings center. The page answers (home_page_parts.cpp); each call on a
// missing part is a no-op.
#include "core/sync/sync_engine_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class EncryptedRepo;
class QQuickItem;
class SyncController;
class VaultKeychain;

class HomePageMaintenancePeers {
public:
    virtual ~HomePageMaintenancePeers() = default;

    // ---- Vault ------------------------------------------------------------------
    virtual bool hasVault() const = 0;
    // Where the center's dialogs open; null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    // The open vault's repository; null without one.
    virtual std::shared_ptr<EncryptedRepo> repo() const = 0;
    virtual QString vaultsRoot() const = 0;
    // The vaults the page knows of (the recent ones); empty without the vault part.
    virtual QStringList recentVaults() const = 0;
    virtual void openVaultSwitcher() = 0;
    virtual QCoro::Task<void> promptRenameVaultLabel(QString vaultPath) = 0;
    // False without the vault part.
    virtual QCoro::Task<bool> openVaultAt(QString path) = 0;
    virtual bool vaultHasRecoveryKey() const = 0;
    // Only with the vault part (ask hasVault()).
    virtual QCoro::Task<void> changeMasterPassword(QString current, QString next) = 0;
    virtual VaultKeychain& vaultKeychain() = 0;
    virtual std::optional<QString> heldPasswordFor(const QString& folder) const = 0;
    virtual std::optional<QString> takeSessionPasswordFor(const QString& folder) = 0;

    // ---- Sync -------------------------------------------------------------------
    virtual bool hasSync() const = 0;
    // The rest only with the sync part (ask hasSync()), wire excepted.
    virtual void wireSync(SyncController& controller) = 0;
    virtual QCoro::Task<void> openCloudSyncWizard(QString parentDir, bool skipCredentials) = 0;
    virtual QCoro::Task<void> openConflictManagerFromSignalsBar() = 0;
    virtual QCoro::Task<void> afterSync() = 0;
    virtual QCoro::Task<std::optional<BlockMergeOutcome>> handleBlockLevelMerge(QString relativePath, QString localFile,
                                                                                QString remoteFile,
                                                                                std::optional<QString> baseFile) = 0;
    virtual QCoro::Task<void> beforeNoteReplaced(QString relativePath) = 0;
    virtual QCoro::Task<void> afterNoteReplaced(QString relativePath) = 0;
    virtual void noteSyncMessage(const QString& message) = 0;
    virtual QCoro::Task<void> refreshConflictPaths() = 0;

    // ---- Library, tabs, note passwords, settings ------------------------------------
    virtual QCoro::Task<void> scanLibrary() = 0;
    // Whether the page can append a notes package, and doing it.
    virtual bool canImportNotesPackage() const = 0;
    virtual QCoro::Task<void> importNotesPackage() = 0;
    virtual QCoro::Task<void> flushAllPanes() = 0;
    // The note's legacy text with the vault's key or its cached password;
    // none without the note passwords part.
    virtual QCoro::Task<std::optional<QString>> readPlainWithMkOrNp(QString noteId) = 0;
    // The settings center at one of its sections ("sync").
    virtual void openSettings(const QString& section) = 0;
};
