#include "core/sync/sync_controller.h"

#include "core/sync/note_block_merge.h"
#include "core/sync/vault_sync_config.h"
#include "core/sync/webdav_sync_adapter.h"
#include "core/vault/vault_identity.h"
#include "foundation/io/private_files.h"
#include "platform/app_paths.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

namespace tessik::detail_sync_controller {
Q_LOGGING_CATEGORY(lcSyncController, "tessik.sync.controller")

QCoro::Task<SecureBytes> noKey() {
    throw StateError(QStringLiteral("SYNC_NEEDS_PASSWORD"));
    co_return SecureBytes();
}

QCoro::Task<std::optional<QString>> givePassword(std::optional<QString> password) { co_return password; }

QCoro::Task<void> nothingToDo() { co_return; }
}  // namespace tessik::detail_sync_controller

namespace d = tessik::detail_sync_controller;

SyncController::SyncController(SyncKeychain* keychain) : keychain_(keychain ? keychain : &SyncKeychain::instance()) {}

SyncController::~SyncController() { stop(); }

QString SyncController::deviceId() {
    const QString file = QDir(AppPaths::supportDir()).filePath(QStringLiteral("sync_device_id_v1"));
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromUtf8(in.readAll()).trimmed();
        if (!id.isEmpty()) return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    private_files::makeFolders(AppPaths::supportDir());
    QFile out(file);
    if (private_files::openForWriting(out, QIODevice::WriteOnly | QIODevice::Truncate)) out.write(id.toUtf8());
    return id;
}

void SyncController::stop() {
    if (service_) service_->dispose();
    service_.reset();
}

QCoro::Task<void> SyncController::configureSyncForCurrentVault(QString vaultDir, AppSettings settings,
                                                               SyncVaultHooks hooks) {
    stop();
    log_ = std::make_shared<SyncActivityLog>(vaultDir);
    co_await log_->load();
    const VaultSyncConfig config = VaultSyncConfig::loadSync(vaultDir);
    const QString url = settings.webdavUrl.value_or(QString()).trimmed();
    const QString user = settings.webdavUser.value_or(QString()).trimmed();
    if (!config.enabled || settings.syncProvider != QLatin1String("webdav") || url.isEmpty() || !hooks.repo) {
        SyncStatusService::instance().setNotConfigured();
        co_return;
    }
    std::optional<QString> password;
    try {
        password = co_await keychain_->readPassword(SyncKeychain::webdavKey(url, user));
    } catch (const std::exception& e) {
        qCWarning(d::lcSyncController) << "[Sync] the sync keychain cannot be read:" << e.what();
    }
    if (!password || password->isEmpty()) {
        SyncStatusService::instance().setNotConfigured();
        co_return;
    }
    QString base = url;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    auto client = std::make_shared<WebDavClient>(base + QStringLiteral("TesVaults/"), user, *password, settings.webdavPinFor(url));

    VaultSyncService::Config c;
    c.client = std::make_shared<WebDavSyncAdapter>(client);
    auto vaultPassword = hooks.vaultPassword;
    c.indexCodec = EncryptedIndexCodec::withMkJson(
        [vaultPassword] { return d::givePassword(vaultPassword ? vaultPassword() : std::nullopt); },
        [] { return std::optional<SecureBytes>(); }, vaultDir);
    c.deviceId = deviceId();
    c.vaultId = fingerprintOf(vaultDir);
    c.vaultDir = QDir(vaultDir).absolutePath();
    c.heartbeatInterval = std::chrono::seconds(std::max(config.intervalSeconds, 30));
    c.syncReminders = config.syncReminders;
    c.hasEncryptedIndex = true;
    c.onAfterSync = hooks.onAfterSync;
    afterSync_ = hooks.onAfterSync;
    c.preSyncFlush = hooks.preSyncFlush ? hooks.preSyncFlush : [] { return d::nothingToDo(); };
    std::weak_ptr<SyncActivityLog> log = log_;
    c.callbacks.onLog = [log](const QString& message) {
        if (auto l = log.lock()) {
            auto adding = l->add({QDateTime::currentDateTime(), sync_activity::classifyMessage(message), message, std::nullopt});
            Q_UNUSED(adding)
        }
    };
    c.callbacks.onError = [log](const QString& message) {
        if (auto l = log.lock()) {
            auto adding = l->add({QDateTime::currentDateTime(), SyncActivityType::error, message, std::nullopt});
            Q_UNUSED(adding)
        }
    };
    std::weak_ptr<EncryptedRepo> weakRepo = hooks.repo;
    c.callbacks.exportIndexItems = [weakRepo] {
        auto r = weakRepo.lock();
        return r ? IndexExport{r->exportIndexItemsForSync(), r->indexChangeMark()} : IndexExport{};
    };
    c.callbacks.filterOwnItems = [weakRepo](QList<Json> items) { return weakRepo.lock()->filterOwnVaultItems(std::move(items)); };
    c.callbacks.mergeIndexBack = [weakRepo](QList<Json> items, quint64 mark) {
        return weakRepo.lock()->mergeIndexFromSync(std::move(items), mark);
    };
    c.callbacks.onBlockLevelMerge = [weakRepo](QString rel, QString local, QString remote, std::optional<QString> base) {
        return note_block_merge::mergeNoteFiles(weakRepo.lock(), rel, local, remote, base,
                                                QDateTime::currentMSecsSinceEpoch());
    };
    service_ = std::make_shared<VaultSyncService>(std::move(c));
    ++enginesBuilt_;
    firstRoundDone_ = std::make_shared<QPromise<void>>();
    firstRoundDone_->start();
    firstRound(service_);
}

// A round the controller starts publishes its outcome, as the engine's own
// timer rounds do.
QCoro::Task<void> SyncController::publishedRound(std::shared_ptr<VaultSyncService> service,
                                                 std::function<QCoro::Task<void>()> afterSync) {
    SyncStatusService& status = SyncStatusService::instance();
    status.setSyncing();
    std::exception_ptr failure;
    try {
        co_await service->initialized();
        co_await service->syncNow();
    } catch (...) {
        failure = std::current_exception();
    }
    if (service->stopRequested()) co_return;
    if (failure) {
        status.setError(VaultSyncService::friendlyErrorMessage(failure));
        std::rethrow_exception(failure);
    }
    if (afterSync) {
        try {
            co_await afterSync();
        } catch (const std::exception& e) {
            qCInfo(d::lcSyncController) << "[Sync] after sync:" << e.what();
        }
    }
    int open = 0;
    try {
        open = co_await service->getUnresolvedConflictCount();
    } catch (const std::exception& e) {
        qCInfo(d::lcSyncController) << "[Sync] conflict count:" << e.what();
    }
    if (open < 1) {
        status.setSynced();
    } else {
        status.setConflict(open);
    }
}

QCoro::Task<void> SyncController::syncNow() {
    if (!service_) throw StateError(QStringLiteral("closed"));
    std::shared_ptr<VaultSyncService> service = service_;
    co_await publishedRound(service, afterSync_);
}

QCoro::Task<void> SyncController::firstRound(std::shared_ptr<VaultSyncService> service) {
    std::shared_ptr<QPromise<void>> done = firstRoundDone_;
    std::function<QCoro::Task<void>()> afterSync = afterSync_;
    try {
        co_await publishedRound(service, afterSync);
    } catch (const std::exception& e) {
        // The status and the activity log say what failed.
        qCInfo(d::lcSyncController) << "[Sync] first round failed:" << e.what();
    }
    if (!service->stopRequested()) service->startHeartbeat();
    done->finish();
}

QCoro::Task<void> SyncController::waitForFirstRound() {
    if (!firstRoundDone_) co_return;
    QFuture<void> finished = firstRoundDone_->future();
    co_await finished;
}

std::optional<QString> SyncController::statusString() const {
    if (!service_) return std::nullopt;
    switch (SyncStatusService::instance().current().status) {
    case SyncStatus::syncing: return QStringLiteral("syncing");
    case SyncStatus::synced: return QStringLiteral("idle");
    case SyncStatus::conflict: return QStringLiteral("conflict");
    case SyncStatus::error: return QStringLiteral("error");
    default: return std::nullopt;
    }
}

std::optional<QDateTime> SyncController::lastSyncTime() const {
    if (!service_) return std::nullopt;
    return SyncStatusService::instance().current().lastSyncAt;
}

QList<SyncActivityEntry> SyncController::activityEntries() const {
    return log_ ? log_->entries() : QList<SyncActivityEntry>();
}
