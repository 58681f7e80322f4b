#pragma once
// Carries a round's merge result out against the vault folder and the
// remote: downloads, uploads, deletions (local files go to the backup
// folder), and for files both sides changed the block-level merge, the tag
// merge or a conflict copy. A vault file is replaced only while it still is
// what the round's scan saw, so a save that lands during a round survives
// (as a conflict copy when the remote version must take its place).
#include "core/sync/conflict_records.h"
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_files.h"
#include "core/sync/sync_merge.h"
#include "core/sync/sync_scans.h"
#include "core/sync/tag_file_sync.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <optional>

class SyncApply {
public:
    SyncApply(std::shared_ptr<const SyncEngineContext> ctx, std::shared_ptr<const SyncScans> scans,
              std::shared_ptr<ConflictStore> conflicts, std::shared_ptr<TagFileSync> tagFiles);

    // Works through `result` in order. `remote` tells whether a remote file
    // still exists before it is deleted; `local` is the scan the merge saw.
    // Entries change where the outcome differs from the plan: an upload whose
    // file vanished keeps the remote's entry, a merged file gets its own.
    // Fails with the first error not handled per path; a stop between paths
    // ends it early without error.
    // `base` is the last round's record: a note's base copy is its merge's
    // ancestor only while it holds the version recorded there.
    // `readyFolder`, when given, is a remote folder the round readied for its
    // uploads meanwhile: an upload of a file directly in it waits for that
    // answer and, when the folder was readied, does not check it again.
    struct ReadyFolder {
        QString folder;
        // Finished once the check has answered, into `ready`.
        QFuture<void> answered;
        std::shared_ptr<const bool> ready;
    };
    // `read`: the bytes of files as the round's scan hashed them; an upload
    // of one sends those. Any other upload reads its file again and sends
    // what it read, its entry in the result becoming that version's when the
    // file changed since the scan (or the remote's, as for a vanished file,
    // while the file is still being written).
    QCoro::Task<void> applyActions(MergeResult& result, const IdxMap& remote, const IdxMap& local,
                                   const IdxMap& base, std::optional<ReadyFolder> readyFolder = std::nullopt,
                                   const QHash<QString, QByteArray>* read = nullptr);
    // Base copies of the note documents in the result, for the next round's
    // block-level merge; failures are ignored. `scanned` is the round's local
    // scan: a note it saw as the copy's source, untouched by the apply,
    // needs no look at the disk while the base folder is as this object
    // left it.
    // `staged`, when given, holds the copies of stageBaseNotes for this
    // result: those whose note the apply left as it was are put in place.
    struct StagedBaseNotes;
    QCoro::Task<void> saveBaseNotes(const MergeResult& result, const IdxMap& scanned = {},
                                    std::shared_ptr<StagedBaseNotes> staged = {});
    // The base copies of the notes the apply leaves alone (no action, or an
    // upload), looked at, written and synced under temporary names while the
    // apply runs, so that their syncs are not waited for after it. Nothing
    // replaces a base copy here; a round that ends without saveBaseNotes
    // drops them with discardBaseNotes.
    QCoro::Task<std::shared_ptr<StagedBaseNotes>> stageBaseNotes(const MergeResult& result, const IdxMap& scanned);
    static void discardBaseNotes(const std::shared_ptr<StagedBaseNotes>& staged);

    // "notes/abc.json.enc" at 17 -> "notes_abc.json.17.enc".
    static QString conflictCopyName(const QString& path, qint64 nowMs);
    QString baseNotesFolder() const { return ctx_->syncFile(QStringLiteral("base_notes")); }

private:
    struct Progress;
    QCoro::Task<void> download(const QString& path, MergeEntry& entry, std::optional<Idx> scanned, Progress& p);
    QCoro::Task<void> upload(const QString& path, const IdxMap& remote, Progress& p, QStringList& dropped,
                             MergeResult& result, const std::optional<ReadyFolder>& readyFolder,
                             const QHash<QString, QByteArray>* read, std::optional<Idx> scanned);
    QCoro::Task<void> deletePath(const QString& path, const MergeEntry& entry, const IdxMap& remote,
                                 std::optional<Idx> scanned);
    QCoro::Task<void> conflict(const QString& path, MergeEntry& entry, Progress& p, std::optional<QString> agreedHash);
    QCoro::Task<bool> tryBlockMerge(const QString& path, MergeEntry& entry, std::optional<QString> agreedHash);
    // The open editor's half of replacing a note document (nothing for other files).
    QCoro::Task<void> beforeReplacing(const QString& path);
    QCoro::Task<void> afterReplacing(const QString& path);
    // Copies the file's current bytes into "conflicts" with a record;
    // returns the hash of what was copied ("" when there was no file).
    QCoro::Task<QString> keepLocalCopy(const QString& path);
    // The remote version's bytes, through a temporary file that is gone
    // again after; nullopt when the backend reports it missing.
    QCoro::Task<std::optional<QByteArray>> fetchRemote(const QString& path);
    QString tempFileFor(const QString& path) const;

    // The base copies known to have been made from a file of this size and
    // time (ms), and the base folder's version then.
    struct KeptCopies {
        std::optional<sync_files::FileVersion> folder;
        QHash<QString, QPair<qint64, qint64>> sources;
    };
    std::shared_ptr<const KeptCopies> keptCopies_;

    std::shared_ptr<const SyncEngineContext> ctx_;
    std::shared_ptr<const SyncScans> scans_;
    std::shared_ptr<ConflictStore> conflicts_;
    std::shared_ptr<TagFileSync> tagFiles_;
};
