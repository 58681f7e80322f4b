// The façade's operations and the handles' that one part carries out. Each
// keeps the repository alive for the whole run: the parts are its members.
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"

#include "services/enc_store/note_errors.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_trash.h"

#include <QtCore/QDebug>

#include <type_traits>

namespace {

// Awaits a part's operation, already started, while holding the repository
// the part is a member of.
template <typename T>
QCoro::Task<T> holding([[maybe_unused]] std::shared_ptr<EncryptedRepo> repo, QCoro::Task<T> work) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(work);
    } else {
        co_return co_await std::move(work);
    }
}

}  // namespace

EncryptedRepo::Parts::Parts(EncryptedRepo& repo, const std::shared_ptr<VaultContext>& ctx)
    : repo_(repo),
      ctx_(ctx),
      index_(ctx),
      keyGuard_(ctx),
      recovery_(ctx, keyGuard_),
      blobs_(ctx),
      migrations_(ctx, blobs_),
      trash_(ctx, indexAccess(repo)),
      attachments_(ctx, indexAccess(repo)),
      unsaved_(ctx) {}

IndexAccess EncryptedRepo::Parts::indexAccess(EncryptedRepo& repo) {
    // The parts are members: the repository outlives every call they make.
    return IndexAccess{
        index_,
        [&repo](QString id) { return repo.getRecord(std::move(id)); },
        [&repo] { return repo.loadIndex(); },
        [&repo] { return repo.saveIndex(); },
    };
}

// ---- State kept in the vault's context ---------------------------------------

QString EncryptedRepo::rootPath() const { return ctx_->layout.root; }

const VaultLayout& EncryptedRepo::layout() const { return ctx_->layout; }

bool EncryptedRepo::isUnlocked() const { return ctx_->mk.has_value(); }

std::optional<SecureBytes> EncryptedRepo::masterKey() const { return ctx_->mk; }

const std::optional<QString>& EncryptedRepo::hint() const { return ctx_->mkState.hint; }

bool EncryptedRepo::hasRecoveryKey() const { return ctx_->mkState.recovery.has_value(); }

bool EncryptedRepo::recoveryKeyConfirmed() const { return VaultRecovery::keyConfirmed(ctx_->mkState); }

const std::optional<MkKdfParams>& EncryptedRepo::params() const { return ctx_->params; }

const QString& EncryptedRepo::vaultId() const { return ctx_->vaultId; }

void EncryptedRepo::setRotationInProgress(bool on) { ctx_->rotationInProgress = on; }

bool EncryptedRepo::rotationInProgress() const { return ctx_->rotationInProgress; }

bool EncryptedRepo::hasVaultDek() const { return ctx_->vaultDek.has_value(); }

const std::optional<SecureBytes>& EncryptedRepo::vaultDek() const { return ctx_->vaultDek; }

const SecureBytes& EncryptedRepo::requireMk(StateError (*error)()) const { return ctx_->requireMk(error); }

qint64 EncryptedRepo::nowMs() const { return ctx_->nowMs(); }

const EncryptedRepo::Options& EncryptedRepo::options() const { return ctx_->options; }

VaultKeychain& EncryptedRepo::keychain() const { return ctx_->keychain(); }

// ---- Key guard and recovery --------------------------------------------------

QCoro::Task<void> EncryptedRepo::setVaultPasswordHint(std::optional<QString> hint) {
    auto self = shared_from_this();
    co_await parts_->keyGuard_.setHint(std::move(hint));
}

// ---- Recovery key ------------------------------------------------------------

VaultRecoveryKey EncryptedRepo::recoveryKey() { return VaultRecoveryKey(shared_from_this()); }

QCoro::Task<QString> VaultRecoveryKey::setupRecoveryKey() { return holding(repo_, repo_->parts_->recovery_.setupKey()); }

QCoro::Task<bool> VaultRecoveryKey::confirmRecoveryKey(QString text) {
    return holding(repo_, repo_->parts_->recovery_.confirmKey(std::move(text)));
}

QCoro::Task<std::optional<SecureBytes>> VaultRecoveryKey::unwrapMkWithRecoveryKey(QString text) {
    return holding(repo_, repo_->parts_->recovery_.unwrapMk(std::move(text)));
}

// ---- Trash -------------------------------------------------------------------

VaultTrash EncryptedRepo::trash() { return VaultTrash(shared_from_this()); }

QCoro::Task<void> VaultTrash::moveToTrash(QString noteId) { return holding(repo_, repo_->parts_->trash_.move(std::move(noteId))); }

QCoro::Task<TrashBatchResult> VaultTrash::batchMoveToTrash(QStringList noteIds) {
    return holding(repo_, repo_->parts_->trash_.moveBatch(std::move(noteIds)));
}

QCoro::Task<void> VaultTrash::restoreFromTrash(QString noteId) {
    return holding(repo_, repo_->parts_->trash_.restore(std::move(noteId)));
}

QCoro::Task<void> VaultTrash::deleteForever(QString noteId) {
    return holding(repo_, repo_->parts_->trash_.deleteForever(std::move(noteId)));
}

QCoro::Task<int> VaultTrash::deleteAllTrashed() { return holding(repo_, repo_->parts_->trash_.deleteAll()); }

QCoro::Task<QList<IndexRecord>> VaultTrash::listTrash() { return list(repo_); }

QCoro::Task<QList<IndexRecord>> VaultTrash::list(std::shared_ptr<EncryptedRepo> repo) {
    if (!repo->isUnlocked()) {
        try {
            co_await repo->ensureUnlocked(enc_errors::reasonViewTrash());
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] listTrash while locked:" << e.what();
        }
    }
    co_return repo->parts_->trash_.list();
}

// ---- Attachments -------------------------------------------------------------

VaultAttachments EncryptedRepo::attachments() { return VaultAttachments(shared_from_this()); }

QCoro::Task<QString> VaultAttachments::saveAttachment(QByteArray bytes, QString noteId, QString name) {
    return holding(repo_, repo_->parts_->attachments_.save(std::move(bytes), std::move(noteId), std::move(name)));
}

QCoro::Task<QByteArray> VaultAttachments::readAttachment(QString noteId, QString name,
                                                         std::optional<QString> npPassword) {
    return holding(repo_, repo_->parts_->attachments_.read(std::move(noteId), std::move(name), std::move(npPassword)));
}

QCoro::Task<QStringList> VaultAttachments::listAttachmentNames(QString noteId) {
    return holding(repo_, repo_->parts_->attachments_.listNames(std::move(noteId)));
}

QCoro::Task<QSet<QString>> VaultAttachments::attachmentFilesReachedFrom(QString noteId, QSet<QString> names) {
    return holding(repo_, repo_->parts_->attachments_.filesReachedFrom(std::move(noteId), std::move(names)));
}

QString VaultAttachments::attachmentPath(const QString& noteId, const QString& name) const {
    return repo_->parts_->attachments_.pathOf(noteId, name);
}

const std::shared_ptr<ResourceRegistryV1>& VaultAttachments::resourceRegistry() const {
    return repo_->parts_->attachments_.registry();
}

// ---- Vault blobs ---------------------------------------------------------------

VaultBlobStore EncryptedRepo::blobs() { return VaultBlobStore(shared_from_this()); }

QCoro::Task<void> VaultBlobStore::writeVaultBlob(QString key, QByteArray bytes) {
    return holding(repo_, repo_->parts_->blobs_.write(std::move(key), std::move(bytes)));
}

QCoro::Task<void> VaultBlobStore::writeVaultBlobParts(QString key, std::vector<QByteArray> parts) {
    return holding(repo_, repo_->parts_->blobs_.writeParts(std::move(key), std::move(parts)));
}

QCoro::Task<void> VaultBlobStore::writeVaultBlobStreamed(QString key, std::function<std::optional<QByteArray>()> parts) {
    return holding(repo_, repo_->parts_->blobs_.writeStreamed(std::move(key), std::move(parts)));
}

QCoro::Task<std::optional<QByteArray>> VaultBlobStore::readVaultBlob(QString key) {
    return holding(repo_, repo_->parts_->blobs_.read(std::move(key)));
}

QCoro::Task<void> VaultBlobStore::removeVaultBlob(QString key) {
    return holding(repo_, repo_->parts_->blobs_.remove(std::move(key)));
}

QCoro::Task<void> VaultBlobStore::writeDecorationBlob(QString sha256Hex, QByteArray bytes) {
    return holding(repo_, repo_->parts_->blobs_.writeDecoration(std::move(sha256Hex), std::move(bytes)));
}

QCoro::Task<std::optional<QByteArray>> VaultBlobStore::readDecorationBlob(QString sha256Hex) {
    return holding(repo_, repo_->parts_->blobs_.readDecoration(std::move(sha256Hex)));
}

QString VaultBlobStore::vaultBlobPath(const QString& key) const { return repo_->parts_->blobs_.pathOf(key); }
