#pragma once
// What the parts of one vault's sync engine share: the backend and codec,
// the vault's ids and folder, the service's fixed inputs and the callbacks
// the controller hands in. Each part (index files, scans, apply, conflicts,
// vault metadata, tag files) is given this and nothing of the others' state.
#include "core/sync/encrypted_index_codec.h"
#include "core/sync/sync_client.h"
#include "utils/clock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

// Which side's version a block-level merge let go of where both changed a
// block differently. The round never takes a merge that lets the remote's go.
enum class MergeLoser { none, local, remote };

// The merged note file, already sealed, and the side that lost a block.
struct BlockMergeOutcome {
    QByteArray merged;
    MergeLoser loser = MergeLoser::none;
    int autoMergedCount = 0;
    int identicalCount = 0;
    int resolvedConflictCount = 0;
};

// The vault index's records as the vault metadata step exchanges them, and
// the repository's change mark at the export: changes made after it survive
// the merge back.
struct IndexExport {
    QList<Json> items;
    quint64 mark = 0;
};

struct SyncCallbacks {
    std::function<void(const QString&)> onLog;
    std::function<void(const QString&)> onError;
    // Uploads planned, downloads planned, uploads done, downloads done.
    std::function<void(int, int, int, int)> onProgress;
    // (relative path, local file, downloaded remote file, base file or none):
    // nothing when the two versions cannot be merged.
    std::function<QCoro::Task<std::optional<BlockMergeOutcome>>(QString, QString, QString, std::optional<QString>)>
        onBlockLevelMerge;
    // Around the round's replacement of a note document (relative path): an
    // open editor first writes what it has typed, so the round reads it,
    // and shows the replaced document at once after, so nothing typed later
    // is saved over it.
    std::function<QCoro::Task<void>(QString)> beforeNoteReplaced;
    std::function<QCoro::Task<void>(QString)> afterNoteReplaced;
    std::function<IndexExport()> exportIndexItems;
    std::function<QCoro::Task<void>(QList<Json>, quint64)> mergeIndexBack;
    std::function<QCoro::Task<QList<Json>>(QList<Json>)> filterOwnItems;
};

struct SyncEngineContext {
    std::shared_ptr<SyncClient> client;
    std::shared_ptr<EncryptedIndexCodec> codec;
    QString vaultId;
    QString vaultDir;  // absolute and normalised
    bool syncReminders = false;
    bool hasEncryptedIndex = false;
    SyncCallbacks callbacks;
    // True once the service is disposed or every sync was stopped.
    std::function<bool()> stopRequested;
    std::shared_ptr<const Clock> clock = Clock::system();

    qint64 nowMs() const { return clock->nowMs(); }
    bool stopped() const { return stopRequested && stopRequested(); }
    void log(const QString& message) const {
        if (callbacks.onLog) callbacks.onLog(message);
    }
    void error(const QString& message) const {
        if (callbacks.onError) callbacks.onError(message);
    }
    // "<vault>/<relative>".
    QString pathOf(const QString& relative) const { return vaultDir + QLatin1Char('/') + relative; }
    QString syncDir() const { return vaultDir + QStringLiteral("/.sync"); }
    QString syncFile(const QString& name) const { return syncDir() + QLatin1Char('/') + name; }
};
