#pragma once
// The application's one owner of synchronisation. The home page creates it
// once with the fifteen callbacks below and asks it to configure sync after
// every vault opens: it builds the backend of the chosen provider from the
// settings and the sync keychain, finds the vault id, keeps at most one
// engine for the open vault, runs its first round, publishes the status,
// keeps the vault's activity log, records the vault in the cloud registry
// (or the sentinel of a local sync folder), pulls a newer name from there
// and uploads "mk.json" when the remote lacks it.
#include "core/app_settings/app_settings.h"
#include "core/sync/conflict_records.h"
#include "core/sync/dropbox_client.h"
#include "core/sync/remote_rotation.h"
#include "core/sync/sync_activity_log.h"
#include "core/sync/sync_keychain.h"
#include "core/sync/vault_metadata.h"
#include "core/sync/vault_sync_service.h"
#include "core/sync/webdav_client.h"
#include "foundation/crypto/secure_bytes.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class VaultKeychain;

// Fixed at construction, in this order.
struct SyncControllerConfig {
    std::function<AppSettings()> getSettings;
    // The service's timed rounds (VaultSyncService::Config::timedRounds).
    bool timedRounds = true;
    std::function<std::optional<QString>()> getVaultDir;
    // The typed master password; nothing when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QString prompt)> askMasterPassword;
    // The password typed to open this vault, once, within 5 minutes.
    std::function<std::optional<QString>(QString vaultPath)> takeSessionPassword;
    std::function<QCoro::Task<QString>(QString vaultDir)> fingerprintOf;
    std::function<bool()> isMounted;
    std::function<QCoro::Task<void>()> onAfterSync;
    std::function<std::optional<SecureBytes>()> getMasterKey;
    std::function<QCoro::Task<std::optional<BlockMergeOutcome>>(QString, QString, QString, std::optional<QString>)>
        onBlockLevelMerge;
    std::function<QCoro::Task<void>(QString)> beforeNoteReplaced;
    std::function<QCoro::Task<void>(QString)> afterNoteReplaced;
    std::function<void(const QString&)> onLog;
    std::function<void(const QString&)> onError;
    std::function<void(int, int, int, int)> onProgress;
    std::function<IndexExport()> exportIndexItems;
    std::function<QCoro::Task<void>(QList<Json>, quint64)> mergeIndexBack;
    std::function<QCoro::Task<QList<Json>>(QList<Json>)> filterOwnItems;
};

class SyncController : public RemoteKeySource {
public:
    // The HTTPS root of the Jianguoyun WebDAV service.
    static const QString kJianguoyunUrl;
    static constexpr const char* kSentinelFile = ".tessik_sync_root.json";
    static constexpr const char* kWriteTestFile = ".tessik_write_test";
    static constexpr const char* kDeviceIdKey = "sync_device_id_v1";
    static constexpr std::chrono::milliseconds kDeferDelay{150};
    static constexpr std::chrono::seconds kStopWait{10};

    struct Options {
        SyncKeychain* keychain = nullptr;         // the shared one when null
        VaultKeychain* vaultKeychain = nullptr;   // the shared one when null
        SyncStatusService* status = nullptr;      // the shared one when null
        std::shared_ptr<TimerSource> timers = TimerSource::system();
        std::shared_ptr<const Clock> clock = Clock::system();
        // Runs the function after the next frame of the window; the next
        // turn of the event loop when not given.
        std::function<void(std::function<void()>)> afterNextFrame;
        // The per-user preferences file; the support folder's when empty.
        QString preferencesFile;
        // The note store's barrier and the ink store's flush when not given.
        std::function<QCoro::Task<void>()> preSyncFlush;
        // Replaces the providers' builders (an in-memory backend in tests).
        std::function<QCoro::Task<std::shared_ptr<SyncClient>>()> buildClient;
        DropboxEndpoints dropbox = DropboxEndpoints::fromBuild();
    };

    explicit SyncController(SyncControllerConfig config);
    SyncController(SyncControllerConfig config, Options options);
    ~SyncController() override;
    SyncController(const SyncController&) = delete;
    SyncController& operator=(const SyncController&) = delete;

    // Set by the home page after construction.
    std::function<QCoro::Task<void>(QString name, QDateTime updatedAt)> onCloudNameNewer;
    std::function<QCoro::Task<bool>(QByteArray mkJson)> onMkJsonChanged;
    std::function<QCoro::Task<QString>()> localMkJsonHash;

    // Starts, keeps or stops the engine for the open vault. Calls made while
    // a run is in progress return at once and fold into one re-run.
    QCoro::Task<void> configureSyncForCurrentVault();
    QCoro::Task<void> startSyncForVault(QString vaultDir, QString vaultId, std::shared_ptr<SyncClient> client);
    QCoro::Task<QString> getOrCreateDeviceId();
    QCoro::Task<std::optional<QByteArray>> fetchCloudVaultMeta();
    void refreshRotationCodec();

    QCoro::Task<void> refreshConflictPaths();
    bool hasConflict(const QString& path) const;
    QCoro::Task<std::optional<ConflictRecord>> findConflictForNote(QString notePath);
    const QSet<QString>& conflictPaths() const { return conflictPaths_; }

    // Every engine stops at its next checkpoint; the status says disconnected.
    void stopAllSyncsImmediate();
    // At most 10 s for a running round; its failure is ignored.
    QCoro::Task<void> waitForActiveSyncToFinish();
    void setDeferSyncNextRun() { deferNextRun_ = true; }
    // A configure run is in progress.
    bool configuring() const { return configuring_; }
    // The last sync time while the status says synced.
    std::optional<QDateTime> lastSyncTime() const;
    // "syncing", "idle", "conflict", "error"; nothing for the other states.
    std::optional<QString> statusString() const;
    void dispose();

    // A round of the running engine now, its outcome published as the
    // engine's timer rounds publish theirs; StateError "closed" without one.
    QCoro::Task<void> syncNow();

    VaultSyncService* service() const { return service_.get(); }
    // How many engines were started so far.
    int enginesStarted() const { return enginesStarted_; }
    SyncActivityLog* activityLog() const { return activityLog_.get(); }
    QList<SyncActivityEntry> activityEntries() const;
    const std::optional<QString>& currentVaultPath() const { return currentVaultPath_; }
    const std::optional<QString>& currentVaultId() const { return currentVaultId_; }
    SyncClient* client() const { return client_.get(); }
    WebDavClient* webDavClient() const { return webDavClient_.get(); }

    // ---- Backends and registration -------------------------------------------------
    QCoro::Task<std::shared_ptr<SyncClient>> buildSyncClientFromSettings();
    // A fresh client at the vaults folder for registry work (WebDAV and
    // Jianguoyun only); the caller closes it.
    QCoro::Task<std::shared_ptr<WebDavClient>> buildWebDavClient();
    QCoro::Task<void> registerVaultInCloud(QString displayName, std::optional<QDateTime> nameTime, QString vaultId,
                                           bool isEncrypted = true);
    QCoro::Task<std::optional<std::pair<QString, std::optional<QDateTime>>>> pullCloudDisplayName(QString vaultId);
    QCoro::Task<void> pushMkJson(QString vaultDir);
    QCoro::Task<void> ensureSentinelFile(QString folder);
    QCoro::Task<void> updateSentinelRegistry(QString folder, QString vaultId, QString displayName, bool isEncrypted);
    // The vaults a sync folder's sentinel names, in its order, that have a
    // folder of their own there (an id is one plain path segment).
    static QList<VaultMetadata> readSentinelVaults(const QString& folder);

    // Full-width punctuation and backslashes mended, trimmed, one trailing "/".
    static QString normalizeBaseUrl(const QString& url);
    // The vaults folder "TesVaults/" right below the base URL.
    static QString syncRootOf(const QString& baseUrl);

    // RemoteKeySource: the remote key file and index of the vault in sync.
    QCoro::Task<std::optional<RemoteKeyMaterial>> fetchKeyMaterial() override;
    QCoro::Task<void> uploadMkJson(QByteArray mkJson) override;

private:
    QCoro::Task<void> doConfigure();
    QCoro::Task<std::shared_ptr<SyncClient>> buildWebDavAdapter(QString baseUrl, QString user, QString password);
    QCoro::Task<std::shared_ptr<SyncClient>> buildLocalFolderSyncClient(QString folder);
    QCoro::Task<std::shared_ptr<SyncClient>> buildDropboxSyncClient();
    QCoro::Task<void> afterFirstRound(std::shared_ptr<VaultSyncService> service, QString vaultDir, QString vaultId,
                                      bool hasEncryptedIndex);
    void disposeService();
    void scheduleDeferredRun();
    bool mounted() const;
    SyncStatusService& status() const;
    SyncKeychain& keychain() const;
    QDateTime nowUtc() const;

    SyncControllerConfig config_;
    Options options_;
    std::shared_ptr<VaultSyncService> service_;
    bool deferNextRun_ = false;
    bool configuring_ = false;
    bool rerunRequested_ = false;
    std::optional<QString> currentVaultPath_;
    std::optional<QString> currentVaultId_;
    std::shared_ptr<WebDavClient> webDavClient_;
    std::shared_ptr<SyncClient> client_;
    std::shared_ptr<SyncActivityLog> activityLog_;
    std::optional<QString> deviceId_;
    QSet<QString> conflictPaths_;
    int enginesStarted_ = 0;
    std::unique_ptr<TimerSource::Handle> deferTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
