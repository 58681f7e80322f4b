#include "core/sync/sync_controller.h"

#include "foundation/io/private_files.h"

#include "core/sync/cloud_registry.h"
#include "core/sync/dropbox_sync_adapter.h"
#include "core/sync/local_folder_sync_adapter.h"
#include "core/sync/sync_files.h"
#include "core/sync/vault_sync_config.h"
#include "core/sync/webdav_sync_adapter.h"
#include "core/vault/vault_identity.h"
#include "foundation/io/atomic_file.h"
#include "foundation/keychain/vault_keychain.h"
#include "platform/app_paths.h"
#include "platform/preferences.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/system_notification_scheduler.h"
#include "services/notifications/reminder_scheduler.h"
#include "services/notifications/reminder_store.h"
#include "utils/bilingual.h"
#include "utils/url_utils.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

namespace tessik::detail_sync_controller {
Q_LOGGING_CATEGORY(lcSyncController, "tessik.sync.controller")

bool isKnownProvider(const QString& p) {
    return p == QLatin1String("webdav") || p == QLatin1String("jianguoyun") || p == QLatin1String("dropbox") ||
           p == QLatin1String("local_folder");
}

QString trimmedText(const std::optional<QString>& s) { return s.value_or(QString()).trimmed(); }

// The trimmed text of a small file; "" when missing or unreadable.
QString readTrimmed(const QString& path) {
    try {
        const std::optional<QByteArray> bytes = atomic_file::readIfExists(path);
        return bytes ? QString::fromUtf8(*bytes).trimmed() : QString();
    } catch (const std::exception&) {
        return QString();
    }
}

std::optional<QDateTime> labelTime(const QString& vaultDir) {
    try {
        const std::optional<QByteArray> bytes = atomic_file::readIfExists(vaultLabelMetaPath(vaultDir));
        if (!bytes) return std::nullopt;
        const std::optional<Json> doc = json::parse(*bytes);
        if (!doc || !doc->is_object() || !doc->contains("displayNameUpdatedAt")) return std::nullopt;
        return registry_time::read((*doc)["displayNameUpdatedAt"]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The three sources of the index codec's password, in order.
QCoro::Task<std::optional<QString>> passwordForSync(SyncControllerConfig config, VaultKeychain* vaultKeychain,
                                                    QString vaultDir) {
    if (config.takeSessionPassword) {
        std::optional<QString> typed = config.takeSessionPassword(vaultDir);
        if (typed && !typed->isEmpty()) co_return typed;
    }
    try {
        QString fingerprint;
        if (config.fingerprintOf) fingerprint = co_await config.fingerprintOf(vaultDir);
        if (!fingerprint.isEmpty()) {
            std::optional<QString> kept = co_await vaultKeychain->readPasswordIfFingerprintMatches(vaultDir, fingerprint);
            if (kept && !kept->isEmpty()) co_return kept;
        }
    } catch (const std::exception& e) {
        qCInfo(lcSyncController) << "[Sync] the keychain gave no vault password:" << e.what();
    }
    if (!config.askMasterPassword) co_return std::nullopt;
    std::optional<QString> asked = co_await config.askMasterPassword(
        bilingual(QStringLiteral("Enter master password for sync"), QStringLiteral("请输入主口令以进行同步")));
    co_return asked;
}

QCoro::Task<void> quietly(QCoro::Task<void> task, const char* what) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCInfo(lcSyncController) << "[Sync]" << what << "failed:" << e.what();
    }
}

QCoro::Task<void> finishWhenDone(QFuture<void> round, std::function<void()> finish) {
    if (!round.isFinished()) co_await round;
    finish();
}

QByteArray sentinelText(const Json& doc) { return json::dump(doc); }

}  // namespace tessik::detail_sync_controller

namespace d = tessik::detail_sync_controller;

const QString SyncController::kJianguoyunUrl = QStringLiteral("https://dav.jianguoyun.com/dav/");

SyncController::SyncController(SyncControllerConfig config) : SyncController(std::move(config), Options()) {}

SyncController::SyncController(SyncControllerConfig config, Options options)
    : config_(std::move(config)), options_(std::move(options)) {
    if (!options_.timers) options_.timers = TimerSource::system();
    if (!options_.clock) options_.clock = Clock::system();
    if (options_.preferencesFile.isEmpty()) options_.preferencesFile = Preferences::defaultFile();
}

SyncController::~SyncController() {
    *alive_ = false;
    dispose();
}

bool SyncController::mounted() const { return !config_.isMounted || config_.isMounted(); }

SyncStatusService& SyncController::status() const {
    return options_.status ? *options_.status : SyncStatusService::instance();
}

SyncKeychain& SyncController::keychain() const {
    return options_.keychain ? *options_.keychain : SyncKeychain::instance();
}

QDateTime SyncController::nowUtc() const { return QDateTime::fromMSecsSinceEpoch(options_.clock->nowMs(), Qt::UTC); }

void SyncController::disposeService() {
    if (!service_) return;
    std::shared_ptr<VaultSyncService> gone = std::move(service_);
    try {
        gone->dispose();
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] disposing the engine:" << e.what();
    }
}

// ---- Configure runs ------------------------------------------------------------------

QCoro::Task<void> SyncController::configureSyncForCurrentVault() {
    if (configuring_) {
        rerunRequested_ = true;
        co_return;
    }
    configuring_ = true;
    std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        co_await doConfigure();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    configuring_ = false;
    if (rerunRequested_) {
        rerunRequested_ = false;
        if (mounted()) {
            try {
                co_await configureSyncForCurrentVault();
            } catch (const std::exception& e) {
                if (!failure) throw;
                qCInfo(d::lcSyncController) << "[Sync] re-run failed:" << e.what();
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void SyncController::scheduleDeferredRun() {
    std::weak_ptr<bool> alive = alive_;
    auto later = [this, alive] {
        if (alive.expired()) return;
        deferTimer_ = options_.timers->startSingleShot(kDeferDelay, [this, alive] {
            if (alive.expired() || !mounted()) return;
            d::quietly(configureSyncForCurrentVault(), "deferred configure");
        });
    };
    if (options_.afterNextFrame) {
        options_.afterNextFrame(std::move(later));
    } else {
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(later));
    }
}

QCoro::Task<void> SyncController::doConfigure() {
    if (deferNextRun_) {
        deferNextRun_ = false;
        scheduleDeferredRun();
        co_return;
    }
    const std::optional<QString> vaultDir = config_.getVaultDir ? config_.getVaultDir() : std::nullopt;
    if (!vaultDir) co_return;
    const AppSettings settings = config_.getSettings();
    const VaultSyncConfig vaultConfig = VaultSyncConfig::loadSync(*vaultDir);
    // A vault open read-only here (another app has it) is synced by that app.
    if (!d::isKnownProvider(settings.syncProvider) || !vaultConfig.enabled || private_files::isReadOnly(*vaultDir)) {
        disposeService();
        currentVaultPath_.reset();
        currentVaultId_.reset();
        status().setNotConfigured();
        co_return;
    }
    // A run that keeps the running engine gives back the state it covered:
    // "connecting" left standing reads as sync not enabled until the next round.
    const SyncStatusState covered = status().current();
    status().setConnecting();
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<SyncClient> client = co_await buildSyncClientFromSettings();
    if (!*alive) co_return;
    if (!client) {
        status().setNotConfigured();
        co_return;
    }
    QString vaultId = d::readTrimmed(*vaultDir + QStringLiteral("/.sync/active_vault_id"));
    if (vaultId.isEmpty() && config_.fingerprintOf) {
        vaultId = co_await config_.fingerprintOf(*vaultDir);
        if (!*alive) co_return;
    }
    if (vaultId.isEmpty()) {
        status().setNotConfigured();
        co_return;
    }
    if (currentVaultPath_ == canon(*vaultDir) && currentVaultId_ == vaultId && service_) {
        // Unless a round published its own outcome meanwhile.
        if (status().current().status == SyncStatus::connecting) status().update(covered);
        co_return;
    }
    disposeService();
    co_await startSyncForVault(*vaultDir, vaultId, std::move(client));
}

QCoro::Task<void> SyncController::startSyncForVault(QString vaultDir, QString vaultId,
                                                    std::shared_ptr<SyncClient> client) {
    std::shared_ptr<bool> alive = alive_;
    const VaultSyncConfig vaultConfig = VaultSyncConfig::loadSync(vaultDir);
    SyncControllerConfig sources = config_;
    VaultKeychain* vaultKeychain = options_.vaultKeychain ? options_.vaultKeychain : &VaultKeychain::instance();
    auto askPassword = [sources, vaultKeychain, vaultDir] { return d::passwordForSync(sources, vaultKeychain, vaultDir); };
    std::function<std::optional<SecureBytes>()> masterKey = config_.getMasterKey;
    auto currentKey = [masterKey]() -> std::optional<SecureBytes> {
        return masterKey ? masterKey() : std::nullopt;
    };
    std::shared_ptr<EncryptedIndexCodec> codec = EncryptedIndexCodec::withMkJson(askPassword, currentKey, vaultDir);
    const bool hasEncryptedIndex = QFileInfo::exists(vaultDir + QStringLiteral("/index.json.enc"));

    auto log = std::make_shared<SyncActivityLog>(vaultDir);
    activityLog_ = log;
    co_await log->load();
    if (!*alive) co_return;
    const QString deviceId = co_await getOrCreateDeviceId();
    if (!*alive) co_return;

    VaultSyncService::Config c;
    c.client = client;
    c.indexCodec = codec;
    c.deviceId = deviceId;
    c.vaultId = vaultId;
    c.vaultDir = QDir::cleanPath(QDir(vaultDir).absolutePath());
    // An interval of 0 would start rounds back to back.
    c.heartbeatInterval = std::chrono::seconds(std::max(vaultConfig.intervalSeconds, 30));
    c.timedRounds = config_.timedRounds;
    c.syncReminders = vaultConfig.syncReminders;
    c.hasEncryptedIndex = hasEncryptedIndex;
    c.callbacks.onLog = config_.onLog;
    c.callbacks.onError = config_.onError;
    c.callbacks.onProgress = config_.onProgress;
    c.callbacks.onBlockLevelMerge = config_.onBlockLevelMerge;
    c.callbacks.beforeNoteReplaced = config_.beforeNoteReplaced;
    c.callbacks.afterNoteReplaced = config_.afterNoteReplaced;
    c.callbacks.exportIndexItems = config_.exportIndexItems;
    c.callbacks.mergeIndexBack = config_.mergeIndexBack;
    c.callbacks.filterOwnItems = config_.filterOwnItems;
    c.onAfterSync = config_.onAfterSync;
    c.onMkJsonChanged = onMkJsonChanged;
    c.localMkJsonHash = localMkJsonHash;
    // Empty: the engine waits for the note store's barrier and the ink flush.
    c.preSyncFlush = options_.preSyncFlush;
    c.clock = options_.clock;
    c.timers = options_.timers;
    c.status = &status();
    auto service = std::make_shared<VaultSyncService>(std::move(c));

    currentVaultPath_ = canon(vaultDir);
    currentVaultId_ = vaultId;
    client_ = client;
    service->startHeartbeat();
    disposeService();
    service_ = service;
    ++enginesStarted_;
    status().setSyncing();

    try {
        co_await service->syncNow();
    } catch (...) {
        if (*alive && !service->stopRequested()) status().setError(VaultSyncService::friendlyErrorMessage(std::current_exception()));
        co_return;
    }
    if (!*alive || service->stopRequested()) co_return;
    co_await afterFirstRound(service, vaultDir, vaultId, hasEncryptedIndex);
}

QCoro::Task<void> SyncController::afterFirstRound(std::shared_ptr<VaultSyncService> service, QString vaultDir,
                                                  QString vaultId, bool hasEncryptedIndex) {
    std::shared_ptr<bool> alive = alive_;
    try {
        if (config_.onAfterSync) co_await d::quietly(config_.onAfterSync(), "after sync");
        if (!*alive || service->stopRequested()) co_return;
        const int open = co_await service->getUnresolvedConflictCount();
        if (!*alive || service->stopRequested()) co_return;
        if (open > 0) {
            status().setConflict(open);
        } else {
            status().setSynced();
        }
    } catch (...) {
        if (*alive && !service->stopRequested()) status().setError(VaultSyncService::friendlyErrorMessage(std::current_exception()));
        co_return;
    }

    const QString idFile = vaultDir + QStringLiteral("/.sync/active_vault_id");
    co_await d::quietly(sync_files::writeFile(idFile, vaultId.toUtf8()), "writing active_vault_id");

    try {
        // Another device's reminder files arrived with the round.
        if (ReminderStore::instance().loadedForVault()) co_await ReminderStore::instance().loadAll();
        co_await ReminderScheduler::instance().resyncFromIndex();
        d::quietly(SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("post_sync")),
                   "rebuilding notifications");
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] reminders after sync:" << e.what();
    }
    if (!*alive) co_return;

    if (hasEncryptedIndex && QFileInfo::exists(vaultDir + QStringLiteral("/mk.json"))) {
        try {
            bool remoteHas = true;
            if (client_) {
                remoteHas = co_await client_->remoteFileExists(vaultId, QStringLiteral("mk.json"));
            } else if (webDavClient_) {
                remoteHas = co_await webDavClient_->fileExists(vaultId + QStringLiteral("/mk.json"));
            }
            if (*alive && !remoteHas) co_await pushMkJson(vaultDir);
        } catch (const std::exception& e) {
            qCInfo(d::lcSyncController) << "[Sync] mk.json check:" << e.what();
        }
    }
    if (!*alive) co_return;
    const QString provider = config_.getSettings().syncProvider;

    const QString displayName = displayNameFor(vaultDir);
    const std::optional<QDateTime> localTime = d::labelTime(vaultDir);
    try {
        if (provider == QLatin1String("local_folder")) {
            const QString folder = d::trimmedText(config_.getSettings().localFolderPath);
            if (!folder.isEmpty()) co_await updateSentinelRegistry(folder, vaultId, displayName, hasEncryptedIndex);
            co_return;
        }
        co_await registerVaultInCloud(displayName, localTime, vaultId, hasEncryptedIndex);
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] registration:" << e.what();
        co_return;
    }
    if (!*alive || !onCloudNameNewer) co_return;
    try {
        const auto pulled = co_await pullCloudDisplayName(vaultId);
        if (!*alive || !pulled || !pulled->second) co_return;
        if (localTime && !(*pulled->second > *localTime)) co_return;
        co_await onCloudNameNewer(pulled->first, *pulled->second);
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] name pull:" << e.what();
    }
}

// ---- Device id, key material, conflicts ----------------------------------------------

QCoro::Task<QString> SyncController::getOrCreateDeviceId() {
    if (deviceId_) {
        const QString cached = *deviceId_;
        co_return cached;
    }
    Preferences prefs(options_.preferencesFile);
    QString id = prefs.value(QString::fromLatin1(kDeviceIdKey)).value_or(QString());
    if (id.isEmpty()) {
        // Earlier builds kept the id in a file of its own.
        id = d::readTrimmed(QDir(AppPaths::supportDir()).filePath(QString::fromLatin1(kDeviceIdKey)));
        if (id.isEmpty()) id = QString::number(options_.clock->nowMs(), 36);
        co_await prefs.setValue(QString::fromLatin1(kDeviceIdKey), id);
    }
    deviceId_ = id;
    co_return id;
}

QCoro::Task<std::optional<QByteArray>> SyncController::fetchCloudVaultMeta() {
    if (!client_ || !currentVaultId_ || currentVaultId_->isEmpty()) co_return std::nullopt;
    try {
        std::shared_ptr<SyncClient> client = client_;
        std::optional<QByteArray> meta = co_await client->readVaultMeta(*currentVaultId_);
        co_return meta;
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] vault meta unreadable:" << e.what();
        co_return std::nullopt;
    }
}

void SyncController::refreshRotationCodec() {
    if (service_ && service_->context().codec) service_->context().codec->invalidateCache();
}

QCoro::Task<std::optional<RemoteKeyMaterial>> SyncController::fetchKeyMaterial() {
    if (!client_ || !currentVaultId_ || currentVaultId_->isEmpty()) co_return std::nullopt;
    std::shared_ptr<SyncClient> client = client_;
    const QString vaultId = *currentVaultId_;
    QTemporaryDir scratch(QDir(AppPaths::tempDir()).filePath(QStringLiteral("tessik-mk-XXXXXX")));
    if (!scratch.isValid()) throw IoError(QStringLiteral("no temporary folder for the remote key file"));
    const QString file = scratch.filePath(QStringLiteral("mk.json"));
    try {
        co_await client->downloadFile(vaultId, QStringLiteral("mk.json"), file);
    } catch (...) {
        if (sync_errors::isNotFound(std::current_exception())) co_return std::nullopt;
        throw;
    }
    RemoteKeyMaterial material;
    material.mkJson = sync_files::readAll(file);
    const RemoteIndexRead index = co_await client->readIndexJsonWithMeta(vaultId);
    material.index = index.text;
    co_return material;
}

QCoro::Task<void> SyncController::uploadMkJson(QByteArray mkJson) {
    if (!client_ || !currentVaultId_ || currentVaultId_->isEmpty()) co_return;
    std::shared_ptr<SyncClient> client = client_;
    QTemporaryDir scratch(QDir(AppPaths::tempDir()).filePath(QStringLiteral("tessik-mk-XXXXXX")));
    if (!scratch.isValid()) throw IoError(QStringLiteral("no temporary folder for the key file"));
    const QString file = scratch.filePath(QStringLiteral("mk.json"));
    co_await sync_files::writeFile(file, mkJson);
    co_await client->uploadFile(*currentVaultId_, QStringLiteral("mk.json"), file);
}

QCoro::Task<void> SyncController::refreshConflictPaths() {
    if (!service_) {
        conflictPaths_.clear();
        co_return;
    }
    std::shared_ptr<VaultSyncService> service = service_;
    std::shared_ptr<bool> alive = alive_;
    try {
        const QList<ConflictRecord> records = co_await service->loadConflicts();
        if (!*alive) co_return;
        QSet<QString> open;
        for (const ConflictRecord& r : records) {
            if (!r.resolved) open.insert(r.originalPath);
        }
        conflictPaths_ = std::move(open);
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] conflicts unreadable:" << e.what();
    }
}

bool SyncController::hasConflict(const QString& path) const {
    for (const QString& p : conflictPaths_) {
        if (path.contains(p)) return true;
    }
    return false;
}

QCoro::Task<std::optional<ConflictRecord>> SyncController::findConflictForNote(QString notePath) {
    if (!service_) co_return std::nullopt;
    std::shared_ptr<VaultSyncService> service = service_;
    try {
        const QList<ConflictRecord> records = co_await service->loadConflicts();
        for (const ConflictRecord& r : records) {
            if (!r.resolved && notePath.contains(r.originalPath)) co_return r;
        }
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] conflicts unreadable:" << e.what();
    }
    co_return std::nullopt;
}

// ---- Stopping ---------------------------------------------------------------------------

void SyncController::stopAllSyncsImmediate() {
    sync_generation::advance();
    disposeService();
    deferNextRun_ = false;
    if (webDavClient_) webDavClient_->close();
    webDavClient_.reset();
    client_.reset();
    status().setDisconnected();
}

QCoro::Task<void> SyncController::waitForActiveSyncToFinish() {
    if (!service_) co_return;
    const std::optional<QFuture<void>> round = service_->runningRound();
    if (!round) co_return;
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    auto opened = std::make_shared<bool>(false);
    std::function<void()> open = [gate, opened] {
        if (*opened) return;
        *opened = true;
        gate->finish();
    };
    std::unique_ptr<TimerSource::Handle> limit = options_.timers->startSingleShot(kStopWait, open);
    d::finishWhenDone(*round, open);
    QFuture<void> passed = gate->future();
    co_await passed;
}

QCoro::Task<void> SyncController::syncNow() {
    if (!service_) throw StateError(QStringLiteral("closed"));
    std::shared_ptr<VaultSyncService> service = service_;
    std::shared_ptr<bool> alive = alive_;
    status().setSyncing();
    std::exception_ptr failure;
    try {
        co_await service->syncNow();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || service->stopRequested()) co_return;
    if (failure) {
        status().setError(VaultSyncService::friendlyErrorMessage(failure));
        std::rethrow_exception(failure);
    }
    if (config_.onAfterSync) co_await d::quietly(config_.onAfterSync(), "after sync");
    if (!*alive || service->stopRequested()) co_return;
    int open = 0;
    try {
        open = co_await service->getUnresolvedConflictCount();
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] conflict count:" << e.what();
    }
    if (open > 0) {
        status().setConflict(open);
    } else {
        status().setSynced();
    }
}

std::optional<QDateTime> SyncController::lastSyncTime() const {
    const SyncStatusState& s = status().current();
    if (s.status != SyncStatus::synced) return std::nullopt;
    return s.lastSyncAt;
}

std::optional<QString> SyncController::statusString() const {
    switch (status().current().status) {
    case SyncStatus::syncing: return QStringLiteral("syncing");
    case SyncStatus::synced: return QStringLiteral("idle");
    case SyncStatus::conflict: return QStringLiteral("conflict");
    case SyncStatus::error: return QStringLiteral("error");
    default: return std::nullopt;
    }
}

void SyncController::dispose() {
    disposeService();
    currentVaultPath_.reset();
    currentVaultId_.reset();
    if (webDavClient_) webDavClient_->close();
    webDavClient_.reset();
    client_.reset();
    deferTimer_.reset();
}

QList<SyncActivityEntry> SyncController::activityEntries() const {
    return activityLog_ ? activityLog_->entries() : QList<SyncActivityEntry>();
}

// ---- Backends -----------------------------------------------------------------------------

QString SyncController::normalizeBaseUrl(const QString& url) {
    QString base = sanitizeFullwidthUrl(url).text;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.trimmed();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base;
}

QString SyncController::syncRootOf(const QString& baseUrl) {
    return QUrl(normalizeBaseUrl(baseUrl)).resolved(QUrl(QStringLiteral("TesVaults/"))).toString();
}

QCoro::Task<std::shared_ptr<SyncClient>> SyncController::buildSyncClientFromSettings() {
    if (options_.buildClient) {
        std::shared_ptr<SyncClient> given = co_await options_.buildClient();
        co_return given;
    }
    const AppSettings settings = config_.getSettings();
    const QString provider = settings.syncProvider;
    if (provider == QLatin1String("webdav")) {
        const QString url = d::trimmedText(settings.webdavUrl);
        const QString user = d::trimmedText(settings.webdavUser);
        if (url.isEmpty() || user.isEmpty()) co_return {};
        const std::optional<QString> password = co_await keychain().readPassword(SyncKeychain::webdavKey(url, user));
        if (!password || password->isEmpty()) co_return {};
        std::shared_ptr<SyncClient> built = co_await buildWebDavAdapter(url, user, *password);
        co_return built;
    }
    if (provider == QLatin1String("jianguoyun")) {
        const QString user = d::trimmedText(settings.jianguoyunUser);
        if (user.isEmpty()) co_return {};
        const std::optional<QString> password = co_await keychain().readPassword(SyncKeychain::jianguoyunKey(user));
        if (!password || password->isEmpty()) co_return {};
        std::shared_ptr<SyncClient> built = co_await buildWebDavAdapter(kJianguoyunUrl, user, *password);
        co_return built;
    }
    if (provider == QLatin1String("dropbox")) {
        std::shared_ptr<SyncClient> built = co_await buildDropboxSyncClient();
        co_return built;
    }
    if (provider == QLatin1String("local_folder")) {
        std::shared_ptr<SyncClient> built = co_await buildLocalFolderSyncClient(d::trimmedText(settings.localFolderPath));
        co_return built;
    }
    co_return {};
}

QCoro::Task<std::shared_ptr<SyncClient>> SyncController::buildWebDavAdapter(QString baseUrl, QString user,
                                                                             QString password) {
    std::shared_ptr<bool> alive = alive_;
    const QString base = normalizeBaseUrl(baseUrl);
    const QByteArray pin = config_.getSettings().webdavPinFor(base);
    {
        WebDavClient probe(base, user, password, pin);
        try {
            co_await probe.ensureDir(QStringLiteral("TesVaults"));
        } catch (const std::exception& e) {
            qCInfo(d::lcSyncController) << "[Sync] making TesVaults:" << e.what();
        }
        probe.close();
    }
    if (!*alive) co_return {};
    auto client = std::make_shared<WebDavClient>(syncRootOf(base), user, password, pin);
    if (webDavClient_) {
        webDavClient_->close();
        disposeService();
    }
    webDavClient_ = client;
    co_return std::make_shared<WebDavSyncAdapter>(client);
}

QCoro::Task<std::shared_ptr<SyncClient>> SyncController::buildLocalFolderSyncClient(QString folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) co_return {};
    const QString probe = QDir(folder).filePath(QString::fromLatin1(kWriteTestFile));
    auto writeTest = [probe] {
        QFile f(probe);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const bool written = f.write("test") == 4 && f.flush();
        f.close();
        return QFile::remove(probe) && written;
    };
    const bool writable = co_await sync_files::run(std::move(writeTest));
    if (!writable) co_return {};
    co_await ensureSentinelFile(folder);
    auto adapter = std::make_shared<LocalFolderSyncAdapter>(folder);
    client_ = adapter;
    co_return adapter;
}

QCoro::Task<std::shared_ptr<SyncClient>> SyncController::buildDropboxSyncClient() {
    const std::optional<QString> token = co_await keychain().readPassword(QString::fromLatin1(SyncKeychain::kDropboxRefreshToken));
    if (!token || token->isEmpty()) co_return {};
    const DropboxEndpoints endpoints = options_.dropbox;
    std::shared_ptr<HttpClient> http = createPlatformHttpClient();
    QString access;
    try {
        access = co_await dropbox_auth::refreshAccessToken(*token, endpoints, http);
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] Dropbox token refresh failed:" << e.what();
        co_return {};
    }
    const QString refreshToken = *token;
    auto refresher = [refreshToken, endpoints, http] { return dropbox_auth::refreshAccessToken(refreshToken, endpoints, http); };
    DropboxClient::Options o;
    o.endpoints = endpoints;
    o.http = http;
    auto client = std::make_shared<DropboxClient>(access, refresher, o);
    co_return std::make_shared<DropboxSyncAdapter>(client);
}

QCoro::Task<void> SyncController::ensureSentinelFile(QString folder) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(kSentinelFile));
    if (QFileInfo::exists(file)) co_return;
    const QString deviceId = co_await getOrCreateDeviceId();
    const std::string now = registry_time::write(nowUtc());
    Json doc = Json::object();
    doc["formatVersion"] = 1;
    doc["app"] = "TessikNotes";
    doc["createdAt"] = now;
    doc["lastAccessDeviceId"] = json::toStd(deviceId);
    doc["lastAccessAt"] = now;
    doc["vaults"] = Json::object();
    co_await sync_files::writeFile(file, d::sentinelText(doc));
}

QCoro::Task<void> SyncController::updateSentinelRegistry(QString folder, QString vaultId, QString displayName,
                                                         bool isEncrypted) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(kSentinelFile));
    Json doc = Json::object();
    if (const std::optional<QByteArray> bytes = atomic_file::readIfExists(file)) {
        if (std::optional<Json> read = json::parse(*bytes); read && read->is_object()) doc = std::move(*read);
    }
    Json vaults = doc.contains("vaults") && doc["vaults"].is_object() ? doc["vaults"] : Json::object();
    const std::string now = registry_time::write(nowUtc());
    Json entry = Json::object();
    entry["displayName"] = json::toStd(displayName);
    entry["isEncrypted"] = isEncrypted;
    entry["lastSyncAt"] = now;
    vaults[json::toStd(vaultId)] = std::move(entry);
    const QString deviceId = co_await getOrCreateDeviceId();
    doc["formatVersion"] = 1;
    doc["app"] = "TessikNotes";
    doc["lastAccessDeviceId"] = json::toStd(deviceId);
    doc["lastAccessAt"] = now;
    doc["vaults"] = std::move(vaults);
    co_await sync_files::writeFile(file, d::sentinelText(doc));
}

QList<VaultMetadata> SyncController::readSentinelVaults(const QString& folder) {
    QList<VaultMetadata> out;
    const QDir root(folder);
    const std::optional<QByteArray> bytes = atomic_file::readIfExists(root.filePath(QString::fromLatin1(kSentinelFile)));
    const std::optional<Json> doc = bytes ? json::parse(*bytes) : std::nullopt;
    if (!doc || !doc->is_object() || !doc->contains("vaults") || !(*doc)["vaults"].is_object()) return out;
    for (const auto& [key, entry] : (*doc)["vaults"].items()) {
        const QString id = json::toQ(key);
        // The id names a folder: never a path out of the sync folder.
        if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(QLatin1Char('/')) ||
            id.contains(QLatin1Char('\\')) || !QFileInfo(root.filePath(id)).isDir()) {
            continue;
        }
        VaultMetadata v;
        v.vaultId = id;
        v.displayName = entry.is_object() ? json::str(entry, "displayName") : QString();
        if (v.displayName.trimmed().isEmpty()) v.displayName = id;
        v.isEncrypted = !(entry.is_object() && entry.contains("isEncrypted") && entry["isEncrypted"].is_boolean() &&
                          !entry["isEncrypted"].get<bool>());
        if (entry.is_object() && entry.contains("lastSyncAt")) v.lastSyncAt = registry_time::read(entry["lastSyncAt"]);
        out << v;
    }
    return out;
}

QCoro::Task<std::shared_ptr<WebDavClient>> SyncController::buildWebDavClient() {
    const AppSettings settings = config_.getSettings();
    QString url;
    QString user;
    QString key;
    if (settings.syncProvider == QLatin1String("webdav")) {
        url = d::trimmedText(settings.webdavUrl);
        user = d::trimmedText(settings.webdavUser);
        key = SyncKeychain::webdavKey(url, user);
    } else if (settings.syncProvider == QLatin1String("jianguoyun")) {
        url = kJianguoyunUrl;
        user = d::trimmedText(settings.jianguoyunUser);
        key = SyncKeychain::jianguoyunKey(user);
    } else {
        co_return {};
    }
    if (url.isEmpty() || user.isEmpty()) co_return {};
    const std::optional<QString> password = co_await keychain().readPassword(key);
    if (!password || password->isEmpty()) co_return {};
    const QString base = normalizeBaseUrl(url);
    co_return std::make_shared<WebDavClient>(syncRootOf(base), user, *password, settings.webdavPinFor(base));
}

QCoro::Task<void> SyncController::registerVaultInCloud(QString displayName, std::optional<QDateTime> nameTime,
                                                       QString vaultId, bool isEncrypted) {
    std::shared_ptr<WebDavClient> client = co_await buildWebDavClient();
    if (!client) co_return;
    std::exception_ptr failure;
    try {
        CloudRegistry registry(client, options_.clock);
        const QString deviceId = co_await getOrCreateDeviceId();
        const QString deviceName = DeviceInfo::generateDeviceName();
        const std::optional<VaultMetadata> known = co_await registry.getVault(vaultId);
        if (!known) {
            VaultMetadata v;
            v.vaultId = vaultId;
            v.displayName = displayName;
            v.createdAt = nowUtc();
            v.lastSyncAt = nowUtc();
            v.lastSyncDeviceId = deviceId;
            v.lastSyncDeviceName = deviceName;
            v.isEncrypted = isEncrypted;
            v.displayNameUpdatedAt = nameTime;
            co_await registry.registerVault(v);
        } else {
            std::optional<QString> id = deviceId;
            std::optional<QString> name = deviceName;
            std::optional<QString> label = displayName;
            co_await registry.updateVaultSyncInfo(vaultId, id, name, label, nameTime);
        }
        co_await registry.registerDevice(deviceId);
    } catch (...) {
        failure = std::current_exception();
    }
    client->close();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<std::pair<QString, std::optional<QDateTime>>>> SyncController::pullCloudDisplayName(
    QString vaultId) {
    std::optional<std::pair<QString, std::optional<QDateTime>>> out;
    std::shared_ptr<WebDavClient> client;
    try {
        client = co_await buildWebDavClient();
        if (!client) co_return out;
        CloudRegistry registry(client, options_.clock);
        const std::optional<VaultMetadata> known = co_await registry.getVault(vaultId);
        if (known) out = std::make_pair(known->displayName, known->displayNameUpdatedAt);
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] cloud name unreadable:" << e.what();
        out.reset();
    }
    if (client) client->close();
    co_return out;
}

QCoro::Task<void> SyncController::pushMkJson(QString vaultDir) {
    if (!currentVaultId_ || currentVaultId_->isEmpty()) co_return;
    const QString vaultId = *currentVaultId_;
    const QString file = vaultDir + QStringLiteral("/mk.json");
    if (!QFileInfo::exists(file)) co_return;
    if (client_) {
        std::shared_ptr<SyncClient> client = client_;
        co_await client->uploadFile(vaultId, QStringLiteral("mk.json"), file);
        co_return;
    }
    if (!webDavClient_) co_return;
    std::shared_ptr<WebDavClient> dav = webDavClient_;
    const QString tmp = vaultId + QStringLiteral("/mk.json.tmp");
    const QString target = vaultId + QStringLiteral("/mk.json");
    co_await dav->uploadFile(tmp, file);
    bool moved = true;
    try {
        co_await dav->move(tmp, target);
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] moving mk.json into place:" << e.what();
        moved = false;
    }
    if (moved) co_return;
    co_await dav->uploadFile(target, file);
    co_await d::quietly(dav->deleteRemote(tmp), "removing mk.json.tmp");
}
