#pragma once
// The repository of the open vault: every read and write of notes,
// attachments, blobs, trash and the index goes through the one instance
// reached with EncryptedRepo::to(). It is the face of the vault's parts, each
// a class of its own over one shared VaultContext (docs/vault-store.md maps
// which part owns what and which file carries it). Concerns that few callers
// use have a handle with its own header, which only they include (Handles).
//
// Threading: every member runs on the thread that owns the repository (the
// UI thread). File work and key derivation are awaited on background
// workers, which get copies and never touch the repository's state.
#include "foundation/crypto/key_formats.h"
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/encrypted_repo_fwd.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_layout.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "utils/shared_json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct PrimaryJsonWrite;
struct VaultContext;
class VaultAttachments;
class VaultBlobStore;
class VaultFileWrites;
class VaultIndexExchange;
class VaultRotation;
class VaultKeychain;
class VaultSealing;
class VaultRecoveryKey;
class VaultNoteKeys;
class VaultNotePasswords;
class VaultNoteScan;
class VaultTrash;

class EncryptedRepo : public std::enable_shared_from_this<EncryptedRepo> {
    struct Token {};
    friend class VaultAttachments;
    friend class VaultBlobStore;
    friend class VaultFileWrites;
    friend class VaultIndexExchange;
    friend class VaultRotation;
    friend class VaultRecoveryKey;
    friend class VaultNoteKeys;
    friend class VaultNotePasswords;
    friend class VaultNoteScan;
    friend class VaultSealing;
    friend class VaultTrash;

public:
    // Asks the user for the vault password with a reason text; nullopt means
    // cancelled. The dialog behind it checks candidates with
    // verifyVaultPassword and counts failures; the repository trusts only
    // what opens the index.
    using PromptPassword = encrypted_repo::PromptPassword;
    // Replaces a file's content atomically.
    using WriteAtomic = encrypted_repo::WriteAtomic;
    // Changes a record in place.
    using Updater = std::function<void(IndexRecord&)>;

    using Options = EncryptedRepoOptions;

    // Makes a repository and registers it as the one returned by to(). No
    // file is touched. Without a writer, the process's AtomicWriter is used.
    static std::shared_ptr<EncryptedRepo> create(PromptPassword promptPassword, WriteAtomic writeAtomic = {},
                                                 Options options = {});
    EncryptedRepo(Token, PromptPassword promptPassword, WriteAtomic writeAtomic, Options options);
    ~EncryptedRepo();
    EncryptedRepo(const EncryptedRepo&) = delete;
    EncryptedRepo& operator=(const EncryptedRepo&) = delete;

    // The last repository made, while its owner keeps it. StateError
    // (code "no_repository") when there is none.
    static std::shared_ptr<EncryptedRepo> to();
    // Makes `repo` the one returned by to() again (a vault switch that kept
    // the previous vault).
    static void setCurrent(const std::shared_ptr<EncryptedRepo>& repo);
    // The vault in `folder` with its key files read (mk.json, the key guard,
    // an interrupted rotation rolled back) but locked and never made the one
    // returned by to(): what a recovery key works on while another vault
    // stays open. StateError when the folder holds no mk.json.
    static QCoro::Task<std::shared_ptr<EncryptedRepo>> openForRecovery(QString folder, WriteAtomic writeAtomic = {},
                                                                       Options options = {});
    static WriteAtomic defaultWriter();

    // ---- Opening and unlocking ------------------------------------------
    QString rootPath() const;
    const VaultLayout& layout() const;

    // Opens the vault in `folder`, creating what a new vault lacks, and
    // unlocks it through the prompt. Fails with "Password incorrect or
    // cancelled" when the prompt is refused, with code "index_missing" when
    // the index is gone from a folder that still holds notes or snapshots
    // (recoverIndexFromSnapshot can then restore it), and with the error of
    // a damaged mk.json or a file-system failure. Called once.
    QCoro::Task<void> init(QString folder);
    bool isUnlocked() const;
    // The master key while unlocked; the sync index codec seals with it.
    std::optional<SecureBytes> masterKey() const;
    // Wipes the keys and forgets the records; the next use prompts again.
    void lock();
    // Prompts once with `reason` when locked; StateError "Vault password not
    // provided or incorrect" when that does not unlock.
    QCoro::Task<void> ensureUnlocked(QString reason);
    // Whether the password opens this vault; changes nothing.
    QCoro::Task<bool> verifyVaultPassword(QString password);
    // The same check against another vault folder, from its own files.
    static QCoro::Task<bool> verifyPasswordForVault(QString vaultPath, QString password);

    // ---- mk.json state and the key guard (KeyGuard) ----------------------
    const std::optional<QString>& hint() const;
    bool hasRecoveryKey() const;
    // A recovery key the user said was kept (see VaultRecoveryKey).
    bool recoveryKeyConfirmed() const;
    const std::optional<MkKdfParams>& params() const;
    const QString& vaultId() const;
    // Trims; empty or nullopt removes the hint. mk.json is backed up,
    // rewritten and sealed into the key guard at once.
    QCoro::Task<void> setVaultPasswordHint(std::optional<QString> hint);

    // ---- The index (index_access.cpp) ------------------------------------
    // Reads the file and merges it with the records in memory: a record
    // changed (or added, or removed) in memory since the last completed save
    // stays as memory has it; every other record is taken from the file.
    QCoro::Task<void> loadIndex();
    QCoro::Task<void> saveIndexPublic() { return saveIndex(); }
    // Starts, on a worker, what the next index save would otherwise do on
    // the UI thread for the records an unlock opened. The library calls it
    // once its list is filled, so that this work never delays that list.
    void prepareIndexSave();
    // Waits for the index saves under way; when changes are still unsaved
    // after them (a save failed), tries once more. Whatever reads
    // "index.json.enc" from disk, locks or closes the vault calls this first.
    // A failure is reported, not raised: the records stay listed as unsaved.
    QCoro::Task<void> settleIndex();
    // Returns once no index save is running or waiting, failed or not.
    QCoro::Task<void> indexSavesDone();
    // settleIndex() of the open vault when it lives in `folder`.
    static QCoro::Task<void> settleIndexOf(QString folder);
    // Puts the record at the front and protects it from reloads until the
    // next save. ArgumentError when its id cannot name a file.
    void insertIndexRecord(IndexRecord record);
    // The records that are not trashed, in index order (copies).
    QCoro::Task<QList<IndexRecord>> list();
    // list() as each record's id, title and protection alone: a reader of
    // every note needs no more, and copying (then freeing) whole records
    // held up the asking thread for milliseconds in a vault of thousands.
    struct ListedNote {
        QString id;
        QString title;
        bool isProtected = false;
        // Its record's wraps when it opens through the vault's key, and the
        // index's edit mark at the listing: readListedViewsAs reads with
        // them while the index stays as listed, where looking each record
        // up again was most of what a scan of every note cost its thread.
        std::optional<SharedJson> vaultWraps;
        quint64 listedAt = 0;
    };
    // With `everyId`, also every record's id there, trashed ones included,
    // as recordIds() gives them: a caller needing both walks the index once.
    QCoro::Task<std::vector<ListedNote>> listBriefly(QStringList* everyId = nullptr);
    // list() without the copies: `visit` sees each record that is not
    // trashed, in index order, before the task ends. Read it there; do not
    // keep it. The library builds its entries this way at every scan.
    QCoro::Task<void> visitListed(std::function<void(const IndexRecord&)> visit);
    // Every record, trashed ones included (copies).
    QList<IndexRecord> allRecords() const;
    // Their ids alone, in index order.
    QStringList recordIds() const;
    std::optional<IndexRecord> recordCopy(const QString& id) const;
    // A copy of the record, reloading the index once when it is not in
    // memory; "Index missing record for id=" otherwise. Records change only
    // through the operations of this class.
    QCoro::Task<std::shared_ptr<IndexRecord>> getRecord(QString id);
    bool isPendingInsert(const QString& id) const;
    QCoro::Task<void> updateIndexMeta(QString id, Updater updater);
    QCoro::Task<void> batchUpdateMeta(QList<QPair<QString, Updater>> updates, bool preserveUpdatedMs = false);
    QCoro::Task<void> updateCreatedMs(QString id, QDate date);
    // Removes records whose note file is gone; stops when so many look gone
    // that the folder view is more likely wrong than the index.
    QCoro::Task<int> pruneOrphanedRecords();

    // ---- Snapshots (index_snapshots.cpp) ---------------------------------
    // Puts the newest snapshot that opens and parses in place of the index.
    // Each candidate is tested in memory first; the index it replaces is kept
    // in the key guard. When the vault is locked (a failed open), asks for
    // the password and, on success, finishes the unlock; an index that opens
    // with that password is then kept as it is. Never throws.
    QCoro::Task<bool> recoverIndexFromSnapshot();

    // ---- Notes' files (note_files.cpp) -----------------------------------

    // Note documents up to this many characters are sealed and opened on the
    // calling thread; longer ones on a worker.
    static constexpr int kInlineSealLimit = 5120;

    // A new note with a fresh id and data key: its first primary document
    // (or, with non-empty `initialPlain`, its legacy text) is written and
    // its record put first in the index, which is saved. Named apart from
    // the factory create().
    QCoro::Task<IndexRecord> createNote(QString kind, QStringList tags, QString title,
                                        std::optional<QString> initialPlain = std::nullopt);
    // The note's primary document, from "notes" or ".trash"; nullopt when
    // the note has no primary file. A protected note needs its note password
    // or the key derived from it (base64); NP_BAD_PASSWORD when neither opens it.
    QCoro::Task<std::optional<Json>> readPrimaryJson(QString noteId, std::optional<QString> npKeyB64 = std::nullopt,
                                                     std::optional<QString> npPassword = std::nullopt);
    using PrimaryWrite = PrimaryJsonWrite;  // primary_json_write.h
    // Seals the document with the note key (through "mk"; no note password
    // needed) and writes it where the note lives: "notes", or ".trash" while
    // the record is trashed.
    QCoro::Task<void> writePrimaryJson(QString noteId, Json document, PrimaryWrite options);
    QCoro::Task<void> writePrimaryJson(QString noteId, Json document);
    // The key writePrimaryJson seals the note with, as its record's "mk"
    // wrap opens now, for a caller that seals the text on a worker first.
    // None while locked, or for a note not listed or without that wrap (the
    // write then fails as it would anyway).
    std::optional<SecureBytes> noteKeyForSealing(const QString& noteId) const;
    // Where writePrimaryJson would write the note now, for a caller that
    // starts writing its sealed text early (PrimaryWrite::earlyWrite). None
    // when the vault writes through a writer of a caller's, or the note is
    // not listed or is in the trash.
    std::optional<QString> earlyWritePath(const QString& noteId) const;
    // Whether notes/<id>.json.enc exists (the trash is not looked at).
    bool primaryJsonExists(const QString& noteId) const;

    // ---- Handles, each in its own header ---------------------------------
    VaultIndexExchange indexExchange();     // index_exchange.h
    VaultRotation rotation();               // rotation.h
    VaultTrash trash();                     // vault_trash.h
    VaultAttachments attachments();         // vault_attachments.h
    VaultBlobStore blobs();                 // vault_blob_store.h
    VaultNotePasswords notePasswords();     // vault_note_passwords.h
    VaultRecoveryKey recoveryKey();         // vault_recovery_key.h
    VaultNoteKeys noteKeys();               // vault_note_keys.h
    VaultFileWrites fileWrites();           // vault_file_writes.h
    VaultNoteScan scan();                   // vault_note_scan.h
    VaultSealing sealing();                 // vault_sealing.h

    // Set by a master-key rotation while it re-seals wraps; sync filtering
    // passes everything through meanwhile.
    void setRotationInProgress(bool on);
    bool rotationInProgress() const;

    // ---- State for colleagues and tests ----------------------------------
    bool hasVaultDek() const;
    const std::optional<SecureBytes>& vaultDek() const;
    int recordCount() const;

protected:
    // The master key; throws `error` when locked.
    const SecureBytes& requireMk(StateError (*error)()) const;
    // The stored record, or null. Read it at once: it is not to be kept
    // across an await.
    const IndexRecord* findRecord(const QString& id) const;
    // `afterThisTurn`: see IndexStore::save.
    QCoro::Task<void> saveIndex(bool afterThisTurn = false);
    QCoro::Task<void> writeAtomic(QString path, QByteArray data);
    qint64 nowMs() const;
    const Options& options() const;
    VaultKeychain& keychain() const;

private:
    // The index, the key guard, the trash and the other parts, and the
    // steps of opening and of keeping the index saved (encrypted_repo_parts.h).
    struct Parts;

    PromptPassword promptPassword_;
    std::shared_ptr<VaultContext> ctx_;
    std::unique_ptr<Parts> parts_;
};

