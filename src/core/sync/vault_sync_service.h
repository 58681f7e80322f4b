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
// The service itself runs the rounds: the credential probe, the key-file
// check, the flush, the local and remote locks, merge, safety valve, apply,
// the conditional index write, and the heartbeat and push timers that start
// rounds and publish their outcome to the sync status.
#include "core/sync/conflict_records.h"
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_status_service.h"
#include "utils/errors.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// One number for the whole process: stopping every sync moves it on, and
// every engine built before that stops at its next checkpoint.
namespace sync_generation {
int current();
void advance();
}  // namespace sync_generation

namespace sync_safety_valve {
// Whether a merge that deletes `deletions` paths, with `localFiles` files
// here and `remoteLive` live remote entries, looks like a wrong remote
// rather than real deletions.
bool trips(int deletions, int localFiles, int remoteLive);
}  // namespace sync_safety_valve

// A round that stopped itself before changing anything because going on
// could lose data: the safety valve against mass deletion ("sync_safety_valve")
// or a cloud key file this vault has not adopted ("sync_key_mismatch"). The
// caller sees a failure, so the status never says synced after one.
class SyncRoundRefused : public AppError {
public:
    using AppError::AppError;
};

class VaultSyncService {
public:
    struct Config {
        std::shared_ptr<SyncClient> client;
        std::shared_ptr<EncryptedIndexCodec> indexCodec;
        QString deviceId;
        QString vaultId;
        QString vaultDir;
        std::chrono::milliseconds heartbeatInterval{std::chrono::minutes(5)};
        // Rounds a timer starts (the heartbeat, the push after an edit);
        // without them only Sync Now runs one.
        bool timedRounds = true;
        bool syncReminders = false;
        bool hasEncryptedIndex = false;
        SyncCallbacks callbacks;
        // After every round a timer started (heartbeat or push) that
        // succeeded: the home page reloads.
        std::function<QCoro::Task<void>()> onAfterSync;
        // The cloud "mk.json" differs from the local one; true when the vault
        // adopted it. The key-file check runs only when both are given.
        std::function<QCoro::Task<bool>(QByteArray)> onMkJsonChanged;
        // Lower-case hex SHA-256 of the local "mk.json", "" when there is none.
        std::function<QCoro::Task<QString>()> localMkJsonHash;
        // Waits for pending note and ink writes; the note store's barrier and
        // the ink store's flush when not given.
        std::function<QCoro::Task<void>()> preSyncFlush;
        std::shared_ptr<const Clock> clock = Clock::system();
        std::shared_ptr<TimerSource> timers = TimerSource::system();
        // The shared status when null.
        SyncStatusService* status = nullptr;
    };

    static constexpr std::chrono::milliseconds kPushDelay{8000};

    // Creates the vault's ".sync" folder and starts loading the link state.
    explicit VaultSyncService(Config config);
    ~VaultSyncService();
    VaultSyncService(const VaultSyncService&) = delete;
    VaultSyncService& operator=(const VaultSyncService&) = delete;

    // Completes once the link state is known.
    QCoro::Task<void> initialized() const;
    bool bootstrapPending() const;

    // Runs a round. During one, waits for it to end, then runs a round of its
    // own (which flushes first) or waits for one a later caller started after
    // it. Fails with that round's error.
    QCoro::Task<void> syncNow();
    // Resets the failure count and schedules the next heartbeat (no round).
    void startHeartbeat();
    // One round 8 s after the last call, unless a round that starts after
    // the call sends what was saved first.
    void schedulePushSoon();

    // Ends the service: timers go, a running round stops at its next step.
    void dispose();
    // Disposed, or every sync was stopped since this service was built.
    bool stopRequested() const;
    int consecutiveFailures() const;
    // The end of the round running now; nothing when none runs.
    std::optional<QFuture<void>> runningRound() const;

    QCoro::Task<QList<ConflictRecord>> loadConflicts() const;
    QCoro::Task<int> getUnresolvedConflictCount() const;
    QCoro::Task<void> resolveConflict(QString conflictPath);
    QCoro::Task<void> useConflictVersion(QString conflictPath);

    // Ends the pull-only first round: the vault is attached from now on (a
    // failed write of the link state is ignored).
    QCoro::Task<void> markAttached();

    // The flush a round starts with unless its config gives one: the note
    // store's barrier, then the ink store.
    static QCoro::Task<void> flushNotesAndInk();

    // A short text for the status line, in the interface's language.
    static QString friendlyErrorMessage(const std::exception_ptr& failure);
    static QString friendlyErrorMessage(const std::exception& failure);

    const QString& deviceId() const;
    const SyncEngineContext& context() const;

    struct Engine;

private:
    std::shared_ptr<Engine> engine_;
};
