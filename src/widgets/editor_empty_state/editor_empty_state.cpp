#include "widgets/editor_empty_state/editor_empty_state.h"

#include "core/sync/sync_status_service.h"

EditorEmptyStateModel::EditorEmptyStateModel(QObject* parent) : QObject(parent) {
    SyncStatusService& sync = SyncStatusService::instance();
    syncing_ = countsAsSyncing(sync.current().status);
    // The connection ends with this object: a state after the view went is not seen.
    connect(&sync, &SyncStatusService::stateChanged, this, [this](const SyncStatusState& state) {
        const bool syncing = countsAsSyncing(state.status);
        if (syncing == syncing_) return;
        syncing_ = syncing;
        Q_EMIT changed();
    });
}

bool EditorEmptyStateModel::countsAsSyncing(SyncStatus status) {
    return status == SyncStatus::connecting || status == SyncStatus::syncing;
}

QString EditorEmptyStateModel::chooseView(bool hasVault, bool isVaultEmpty, bool syncing) {
    if (!hasVault) return QStringLiteral("welcome");
    if (!isVaultEmpty) return QStringLiteral("selectNote");
    return syncing ? QStringLiteral("syncing") : QStringLiteral("firstNote");
}

void EditorEmptyStateModel::setHasVault(bool v) {
    if (v == hasVault_) return;
    hasVault_ = v;
    Q_EMIT changed();
}

void EditorEmptyStateModel::setVaultEmpty(bool v) {
    if (v == vaultEmpty_) return;
    vaultEmpty_ = v;
    Q_EMIT changed();
}
