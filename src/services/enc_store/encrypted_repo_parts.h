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

#include <functional>
#include <memory>
#include <optional>

namespace crypto_core {
class DekUnwrapper;
}

struct EncryptedRepo::Parts {
    // `repo` owns the parts and outlives every call they make.
    Parts(EncryptedRepo& repo, const std::shared_ptr<VaultContext>& ctx);

    // The lookup, reload and save that parts over the index are given.
    IndexAccess indexAccess(EncryptedRepo& repo);

    // A batched read's work on the worker: the file, its key and document
    // (NoteReadBatcher reads note files on the workers many at a time).
    static void openReadOnWorker(const NoteReadBatcher::Request& request, NoteReadBatcher::Outcome& out,
                                 crypto_core::DekUnwrapper& keys, NoteReadBatcher::Scratch& scratch);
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
    NoteReadBatcher reads_{&Parts::openReadOnWorker};
};
