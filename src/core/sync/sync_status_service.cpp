#include "core/sync/sync_status_service.h"
#include "utils/instance_slot.h"

SyncStatusService& SyncStatusService::instance() {
    if (SyncStatusService* replaced = InstanceOverride<SyncStatusService>::current()) return *replaced;
    static SyncStatusService shared;
    return shared;
}

void SyncStatusService::setInstanceForTesting(SyncStatusService* service) {
    InstanceOverride<SyncStatusService>::exchange(service);
}

void SyncStatusService::publish(SyncStatusState state) {
    // The last successful sync outlives the states that follow it.
    if (!state.lastSyncTime) state.lastSyncTime = state_.lastSyncTime;
    state_ = std::move(state);
    Q_EMIT stateChanged(state_);
}

namespace {
SyncStatusState stateOf(SyncStatus status) {
    SyncStatusState s;
    s.status = status;
    return s;
}
}  // namespace

void SyncStatusService::setNotConfigured() { publish(stateOf(SyncStatus::notConfigured)); }
void SyncStatusService::setDisconnected() { publish(stateOf(SyncStatus::disconnected)); }
void SyncStatusService::setConnecting() { publish(stateOf(SyncStatus::connecting)); }

void SyncStatusService::setSyncing(int pendingUploads, int pendingDownloads) {
    SyncStatusState s = stateOf(SyncStatus::syncing);
    s.pendingUploads = pendingUploads;
    s.pendingDownloads = pendingDownloads;
    publish(s);
}

void SyncStatusService::setSynced() {
    SyncStatusState s = stateOf(SyncStatus::synced);
    s.lastSyncTime = QDateTime::currentDateTime();
    publish(s);
}

void SyncStatusService::setConflict(int count) {
    SyncStatusState s = stateOf(SyncStatus::conflict);
    s.conflictCount = count;
    publish(s);
}

void SyncStatusService::setError(const std::optional<QString>& message) {
    SyncStatusState s = stateOf(SyncStatus::error);
    s.errorMessage = message;
    publish(s);
}
