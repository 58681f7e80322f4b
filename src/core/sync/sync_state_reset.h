#pragma once
// Removes a vault's local sync bookkeeping from its ".sync" folder, so the
// next round starts from scratch: the stored tag, link state, base index,
// conflict list, base copies and merge leftovers. The sync configuration,
// activity log, vault id, label and lock stay. Callers stop sync first.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct SyncStateResetResult {
    QStringList removed;
    QStringList failed;
};

namespace sync_state_reset {

// Per-entry failures are collected; a failure to look at ".sync" itself
// reaches the caller. Links are removed as links, never followed.
SyncStateResetResult resetBlocking(const QString& vaultDir);

}  // namespace sync_state_reset

QCoro::Task<SyncStateResetResult> resetSyncState(QString vaultDir);
