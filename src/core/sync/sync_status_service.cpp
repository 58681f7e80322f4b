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

void SyncStatusService::update(SyncStatusState state) {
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

void SyncStatusService::setNotConfigured() { update(stateOf(SyncStatus::notConfigured)); }
void SyncStatusService::setDisconnected() { update(stateOf(SyncStatus::disconnected)); }
void SyncStatusService::setConnecting() { update(stateOf(SyncStatus::connecting)); }

void SyncStatusService::setSyncing(int pendingUploads, int pendingDownloads) {
    SyncStatusState s = stateOf(SyncStatus::syncing);
    s.pendingUploads = pendingUploads;
    s.pendingDownloads = pendingDownloads;
    update(s);
}

void SyncStatusService::setSynced() {
    SyncStatusState s = stateOf(SyncStatus::synced);
    s.lastSyncAt = QDateTime::currentDateTime();
    update(s);
}

void SyncStatusService::setConflict(int count) {
    SyncStatusState s = stateOf(SyncStatus::conflict);
    s.conflictCount = count;
    update(s);
}

void SyncStatusService::setError(const std::optional<QString>& message) {
    SyncStatusState s = stateOf(SyncStatus::error);
    s.errorMessage = message;
    update(s);
}
