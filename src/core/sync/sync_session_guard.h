#pragma once
// The per-folder operating-system lock a sync round holds, so that two
// processes never run a round (or a sync-state reset) on one vault at once.
// The lock is taken without waiting: a folder locked by another process
// fails at once. Within this process taking it again is a no-op, and one
// release frees it.
#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

class SyncSessionGuard {
public:
    static SyncSessionGuard& instance();

    SyncSessionGuard() = default;
    ~SyncSessionGuard();
    SyncSessionGuard(const SyncSessionGuard&) = delete;
    SyncSessionGuard& operator=(const SyncSessionGuard&) = delete;

    // IoError ("sync_locked") when another process holds the folder's lock.
    QCoro::Task<void> acquire(QString folder);
    QCoro::Task<void> release(QString folder);
    bool holds(const QString& folder) const;

    // The absolute path with every backslash as "/".
    static QString keyOf(const QString& folder);
    static QString lockFileOf(const QString& folder);

private:
    mutable QMutex mutex_;
    QHash<QString, int> held_;  // key -> open, locked descriptor
};
