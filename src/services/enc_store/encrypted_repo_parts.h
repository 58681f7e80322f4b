#pragma once
// The repository's own parts, held by pointer so that their headers stay out
// of encrypted_repo.h: only the files of the repository and of its handles
// include this one. Each part sees the vault through the shared VaultContext.
#include "services/enc_store/attachments.h"
#include "services/enc_store/checked_key_handoff.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_access.h"
#include "services/enc_store/index_store.h"
#include "services/enc_store/keyguard.h"
#include "services/enc_store/migrations.h"
#include "services/enc_store/note_reads.h"
#include "services/enc_store/recovery.h"
#include "services/enc_store/trash.h"
#include "services/enc_store/unsaved_records.h"
#include "services/enc_store/vault_blobs.h"
#include "services/enc_store/vault_context.h"
#include "utils/json.h"
#include "utils/json_view.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace crypto_core {
class DekUnwrapper;
}

struct EncryptedRepo::Parts {
    // `repo` owns the parts and outlives every call they make.
    Parts(EncryptedRepo& repo, const std::shared_ptr<VaultContext>& ctx);

    // ---- Opening (encrypted_repo.cpp) ----------------------------------------
    // The key guard, the rotation journal and the integrity check of mk.json:
    // the part of opening that needs no password.
    QCoro::Task<void> openKeyFiles(bool migrateOldBackups);
    QCoro::Task<bool> tryUnlockOnce(QString reason);
    // `opened`: the index the password check decoded, used only when the file
    // still holds its bytes. `unsavedIds`, when given, takes the list of
    // unsaved notes as read beside the index (the repair that follows then
    // has no trip of its own to make).
    QCoro::Task<bool> unlockWithKey(SecureBytes key, std::optional<checked_key_handoff::OpenedIndex> opened,
                                    std::optional<QStringList>* unsavedIds);
    QCoro::Task<void> finishUnlock();
    QCoro::Task<void> initOrUnwrapVaultDek();
    // Whether `key` opens the vault laid out at `layout` (its index, or its
    // legacy index when it never had a sealed one); a missing index passes
    // only when the folder holds no notes or snapshots.
    static QCoro::Task<bool> keyOpensVault(VaultLayout layout, SecureBytes key);

    // ---- Notes' keys (note_files.cpp) ------------------------------------------
    // Opens the note key from a record copy: "np" with a password or key,
    // else "mk". `hasNpFlagProtects` also treats a set hasNp as protected.
    QCoro::Task<SecureBytes> openNoteKey(IndexRecord record, std::optional<QString> npPassword,
                                         std::optional<QString> npKeyB64, bool hasNpFlagProtects);
    // A copy of the record; one reload when missing; recordMissing without a log line.
    QCoro::Task<std::shared_ptr<IndexRecord>> getRecordQuiet(QString id);

    // ---- Keeping the index saved (index_access.cpp) ---------------------------
    void scheduleSave();
    // The records of notes left listed as unsaved by an earlier run, put
    // right from their documents (note_files.cpp); `read` is that list when
    // it was read already.
    QCoro::Task<void> repairUnsavedRecords(std::optional<QStringList> read = std::nullopt);
    // Saves the index when asked to, then empties the list of unsaved notes,
    // every record being on disk. A failed save is told and tried again, and
    // the notes stay listed.
    QCoro::Task<void> saveIndexAndClearUnsaved(bool save);
    // An index save nobody awaits: a failure reaches the user and the save
    // is tried again later.
    void keepSaving(QCoro::Task<void> saving);
    void indexSaveFailed(const QString& why);
    void retryIndexSave();
    QCoro::Task<void> markIndexSealed();
    QCoro::Task<bool> indexWasSealedBefore();
    // Copies the index a save replaces into the snapshots (index_snapshots.cpp).
    QCoro::Task<void> snapshotIndex();

    // The lookup, reload and save that parts over the index are given.
    IndexAccess indexAccess(EncryptedRepo& repo);

    // A batched read's work on the worker: the file, its key and document
    // (NoteReadBatcher reads note files on the workers many at a time).
    static void openReadsOnWorker(std::span<const NoteReadBatcher::Request* const> requests,
                                  std::span<NoteReadBatcher::Outcome* const> outcomes);
    // Opens a note's sealed file with its key: to `see` when a view reads it,
    // else to `keep` or `out.document`; the plain text in `scratch`'s memory
    // when given.
    static void openSealedOnWorker(const SecureBytes& dek, const QByteArray& sealed,
                                   const std::function<void(JsonView)>& see, const std::function<void(const Json&)>& keep,
                                   NoteReadBatcher::Outcome& out, NoteReadBatcher::Scratch* scratch = nullptr);
    // The read through the batcher when it may serve it: the vault's key, a
    // listed record, no note password, the repository's thread. `keep` and
    // `see` are taken only then; otherwise the caller still has them.
    std::optional<NoteReadBatcher::Reading> batchedRead(const VaultContext& ctx, const QString& noteId,
                                                        const std::optional<QString>& npKeyB64,
                                                        const std::optional<QString>& npPassword,
                                                        std::function<void(const Json&)>&& keep,
                                                        std::function<void(JsonView)>&& see);

    EncryptedRepo& repo_;
    std::shared_ptr<VaultContext> ctx_;
    // Delay of the next retry of a failed index save; 0 while none failed.
    int indexRetryMs_ = 0;
    bool indexRetryArmed_ = false;
    bool initStarted_ = false;

    IndexStore index_;
    KeyGuard keyGuard_;
    VaultRecovery recovery_;
    VaultBlobs blobs_;
    VaultMigrations migrations_;
    TrashBin trash_;
    NoteAttachments attachments_;
    UnsavedRecords unsaved_;
    // Writes of one note land in the order their contents were handed over.
    QHash<QString, std::shared_ptr<QPromise<void>>> noteWrites_;
    NoteReadBatcher reads_{&Parts::openReadsOnWorker};
    // What the batched reads in flight share (NoteReadBatcher::Place).
    std::weak_ptr<const NoteReadBatcher::Place> readPlace_;
};
