#include "core/sync/vault_sync_service.h"

#include "core/sync/sync_files.h"
#include "foundation/io/private_files.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>

#include <atomic>

namespace tessik::detail_vault_sync_service {

std::atomic<int>& generation() {
    static std::atomic<int> g{0};
    return g;
}

// Decides the link state; failures before a decision leave it attached, a
// failed write keeps what was decided.
QCoro::Task<void> loadLinkState(std::shared_ptr<SyncIndexFiles> files, QString vaultDir,
                                std::shared_ptr<bool> bootstrapPending, std::shared_ptr<QPromise<void>> done) {
    try {
        auto look = [files, vaultDir] {
            const bool hasIndex = QFileInfo::exists(vaultDir + QStringLiteral("/index.json.enc")) ||
                                  QFileInfo::exists(vaultDir + QStringLiteral("/index.json"));
            return std::make_pair(hasIndex, hasIndex ? std::nullopt : files->readLinkStateBlocking());
        };
        const std::pair<bool, std::optional<LinkState>> found = co_await sync_files::run(std::move(look));
        if (found.first) {
            *bootstrapPending = false;
            co_await files->writeLinkState(LinkState::attached);
        } else if (found.second) {
            *bootstrapPending = *found.second == LinkState::bootstrap;
        } else {
            *bootstrapPending = true;
            co_await files->writeLinkState(LinkState::bootstrap);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] link state:" << e.what();
    }
    done->finish();
}

}  // namespace tessik::detail_vault_sync_service

namespace sync_generation {
int current() { return tessik::detail_vault_sync_service::generation().load(); }
void advance() { ++tessik::detail_vault_sync_service::generation(); }
}  // namespace sync_generation

VaultSyncService::VaultSyncService(Config config) : deviceId_(std::move(config.deviceId)) {
    namespace d = tessik::detail_vault_sync_service;
    auto ctx = std::make_shared<SyncEngineContext>();
    ctx->client = std::move(config.client);
    ctx->codec = std::move(config.indexCodec);
    ctx->vaultId = std::move(config.vaultId);
    ctx->vaultDir = QDir::cleanPath(QFileInfo(config.vaultDir).absoluteFilePath());
    ctx->syncReminders = config.syncReminders;
    ctx->hasEncryptedIndex = config.hasEncryptedIndex;
    ctx->callbacks = std::move(config.callbacks);
    ctx->clock = config.clock ? config.clock : Clock::system();
    const int generation = sync_generation::current();
    ctx->stopRequested = [disposed = disposed_, generation] {
        return *disposed || generation != sync_generation::current();
    };
    ctx_ = ctx;
    private_files::makeFolders(ctx_->syncDir());

    scans_ = std::make_shared<SyncScans>(ctx_);
    indexFiles_ = std::make_shared<SyncIndexFiles>(ctx_, scans_);
    conflicts_ = std::make_shared<ConflictStore>(ctx_->vaultDir);
    tagFiles_ = std::make_shared<TagFileSync>(ctx_);
    apply_ = std::make_shared<SyncApply>(ctx_, scans_, conflicts_, tagFiles_);
    vaultMeta_ = std::make_shared<VaultMetaSync>(ctx_, indexFiles_);

    auto done = std::make_shared<QPromise<void>>();
    done->start();
    initialized_ = done->future();
    d::loadLinkState(indexFiles_, ctx_->vaultDir, bootstrapPending_, done);
}

VaultSyncService::~VaultSyncService() { *disposed_ = true; }

QCoro::Task<void> VaultSyncService::initialized() const {
    QFuture<void> f = initialized_;
    if (!f.isFinished()) co_await f;
}

void VaultSyncService::dispose() { *disposed_ = true; }

QCoro::Task<void> VaultSyncService::markAttached() {
    *bootstrapPending_ = false;
    try {
        co_await indexFiles_->writeLinkState(LinkState::attached);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Sync] link state not written:" << e.what();
    }
}
