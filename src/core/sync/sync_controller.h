#pragma once
// The least hand-off between the home page and the sync engine: it builds
// the WebDAV backend from the settings and the sync keychain, keeps at most
// one engine for the open vault, starts its heartbeat and first round, and
// answers what the views ask about it. Sync runs only for a vault whose
// ".sync/sync_config.json" is enabled and an account whose password is kept.
#include "core/app_settings/app_settings.h"
#include "core/sync/sync_activity_log.h"
#include "core/sync/sync_keychain.h"
#include "core/sync/vault_sync_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QPromise>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;

// What the open vault lends to its engine.
struct SyncVaultHooks {
    std::shared_ptr<EncryptedRepo> repo;
    // The vault password the index codec derives its key from.
    std::function<std::optional<QString>()> vaultPassword;
    std::function<QCoro::Task<void>()> onAfterSync;
    std::function<QCoro::Task<void>()> preSyncFlush;
};

class SyncController {
public:
    explicit SyncController(SyncKeychain* keychain = nullptr);
    ~SyncController();
    SyncController(const SyncController&) = delete;
    SyncController& operator=(const SyncController&) = delete;

    // Stops any engine, then, when the vault and the settings allow, builds
    // one for `vaultDir` and starts its first round without waiting for it.
    QCoro::Task<void> configureSyncForCurrentVault(QString vaultDir, AppSettings settings, SyncVaultHooks hooks);
    // Ends the engine (a running round stops at its next step).
    void stop();

    VaultSyncService* service() const { return service_.get(); }
    // A round now, its outcome published to the sync status; StateError
    // "closed" without an engine.
    QCoro::Task<void> syncNow();
    // "syncing", "idle", "conflict", "error"; none otherwise or without an engine.
    std::optional<QString> statusString() const;
    std::optional<QDateTime> lastSyncTime() const;
    QList<SyncActivityEntry> activityEntries() const;
    // How many engines were started so far (a configuration change starts one).
    int enginesBuilt() const { return enginesBuilt_; }
    // The first round's run, for callers that wait for it (tests).
    QCoro::Task<void> waitForFirstRound();

    // This installation's device id, made once in the support folder.
    static QString deviceId();

private:
    QCoro::Task<void> firstRound(std::shared_ptr<VaultSyncService> service);
    static QCoro::Task<void> publishedRound(std::shared_ptr<VaultSyncService> service,
                                            std::function<QCoro::Task<void>()> afterSync);

    SyncKeychain* keychain_;
    std::shared_ptr<VaultSyncService> service_;
    std::shared_ptr<SyncActivityLog> log_;
    std::function<QCoro::Task<void>()> afterSync_;
    std::shared_ptr<QPromise<void>> firstRoundDone_;
    int enginesBuilt_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
