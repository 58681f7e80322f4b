#pragma once
// The sync engine of one vault. It owns the parts a round stands on, each a
// class of its own over the shared SyncEngineContext:
//   SyncScans       the path filter, the local scan, tombstones, remote listings
//   SyncIndexFiles  the remote index, the base index and the ".sync" state files
//   sync_merge      the three-way merge (pure)
//   SyncApply       carrying a merge result out, base copies of notes
//   TagFileSync     the tag graph and tag styles merges
//   ConflictStore   ".sync/conflicts.json" and resolving conflicts
//   VaultMetaSync   the index records exchanged through "vault_meta.enc"
// The service itself keeps the link state (whether the next round is the
// pull-only first round of a vault cloned from the cloud) and the stop state
// that every part checks between steps.
#include "core/sync/conflict_records.h"
#include "core/sync/sync_apply.h"
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_index_files.h"
#include "core/sync/sync_scans.h"
#include "core/sync/tag_file_sync.h"
#include "core/sync/vault_meta_sync.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

// One number for the whole process: stopping every sync moves it on, and
// every engine built before that stops at its next checkpoint.
namespace sync_generation {
int current();
void advance();
}  // namespace sync_generation

class VaultSyncService {
public:
    struct Config {
        std::shared_ptr<SyncClient> client;
        std::shared_ptr<EncryptedIndexCodec> indexCodec;
        QString deviceId;
        QString vaultId;
        QString vaultDir;
        bool syncReminders = false;
        bool hasEncryptedIndex = false;
        SyncCallbacks callbacks;
        std::shared_ptr<const Clock> clock = Clock::system();
    };

    // Creates the vault's ".sync" folder and starts loading the link state.
    explicit VaultSyncService(Config config);
    ~VaultSyncService();
    VaultSyncService(const VaultSyncService&) = delete;
    VaultSyncService& operator=(const VaultSyncService&) = delete;

    // Completes once the link state is known.
    QCoro::Task<void> initialized() const;
    bool bootstrapPending() const { return *bootstrapPending_; }

    void dispose();
    // Disposed, or every sync was stopped since this service was built.
    bool stopRequested() const { return ctx_->stopped(); }

    QCoro::Task<QList<ConflictRecord>> loadConflicts() const { return conflicts_->loadConflicts(); }
    QCoro::Task<int> getUnresolvedConflictCount() const { return conflicts_->getUnresolvedConflictCount(); }
    QCoro::Task<void> resolveConflict(QString conflictPath) { return conflicts_->resolveConflict(conflictPath); }
    QCoro::Task<void> useConflictVersion(QString conflictPath) { return conflicts_->useConflictVersion(conflictPath); }

    // Ends the pull-only first round: the vault is attached from now on (a
    // failed write of the link state is ignored).
    QCoro::Task<void> markAttached();

    const QString& deviceId() const { return deviceId_; }
    const SyncEngineContext& context() const { return *ctx_; }

private:

    std::shared_ptr<SyncEngineContext> ctx_;
    QString deviceId_;
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
    std::shared_ptr<bool> bootstrapPending_ = std::make_shared<bool>(false);
    QFuture<void> initialized_;

    std::shared_ptr<SyncScans> scans_;
    std::shared_ptr<SyncIndexFiles> indexFiles_;
    std::shared_ptr<ConflictStore> conflicts_;
    std::shared_ptr<TagFileSync> tagFiles_;
    std::shared_ptr<SyncApply> apply_;
    std::shared_ptr<VaultMetaSync> vaultMeta_;
};
