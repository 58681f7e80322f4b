#pragma once
// The application-wide sync state that the status dot shows. The sync engine
// drives it through the setters; views read the latest state and listen to
// stateChanged for the ones after it. Every state is a whole snapshot: no
// setter carries a field over from the state before.
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

enum class SyncStatus { notConfigured, disconnected, connecting, syncing, synced, conflict, error, offline };

struct SyncStatusState {
    SyncStatus status = SyncStatus::notConfigured;
    int pendingUploads = 0;
    int pendingDownloads = 0;
    int conflictCount = 0;
    std::optional<QString> errorMessage;
    // Local time of publication; only in `synced`.
    std::optional<QDateTime> lastSyncAt;
};

class SyncStatusService : public QObject {
    Q_OBJECT
public:
    static SyncStatusService& instance();
    // Tests put a fresh service in place; nullptr restores the shared one.
    static void setInstanceForTesting(SyncStatusService* service);

    SyncStatusService() = default;

    const SyncStatusState& current() const { return state_; }

    // Stores the state as current, then announces it.
    void update(SyncStatusState state);

    void setNotConfigured();
    void setDisconnected();
    void setConnecting();
    void setSyncing(int pendingUploads = 0, int pendingDownloads = 0);
    void setSynced();
    void setConflict(int count);
    void setError(const std::optional<QString>& message);

Q_SIGNALS:
    // Every new state, in order; a listener sees only those published after
    // it connected.
    void stateChanged(const SyncStatusState& state);

private:
    SyncStatusState state_;
};

Q_DECLARE_METATYPE(SyncStatusState)
