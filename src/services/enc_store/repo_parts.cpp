// The façade's operations that one part carries out. Each keeps the
// repository alive for the whole run: the parts are its members.
#include "services/enc_store/encrypted_repo.h"

#include "services/enc_store/note_errors.h"

#include <QtCore/QDebug>

IndexAccess EncryptedRepo::indexAccess() {
    // The parts are members: `this` outlives every call they make.
    return IndexAccess{
        index_,
        [this](QString id) { return getRecord(std::move(id)); },
        [this] { return loadIndex(); },
        [this] { return saveIndex(); },
    };
}

// ---- Key guard and recovery --------------------------------------------------

QCoro::Task<void> EncryptedRepo::setVaultPasswordHint(std::optional<QString> hint) {
    auto self = shared_from_this();
    co_await keyGuard_.setHint(std::move(hint));
}

QCoro::Task<QString> EncryptedRepo::setupRecoveryKey() {
    auto self = shared_from_this();
    QString text = co_await recovery_.setupKey();
    co_return text;
}

QCoro::Task<std::optional<SecureBytes>> EncryptedRepo::unwrapMkWithRecoveryKey(QString text) {
    auto self = shared_from_this();
    std::optional<SecureBytes> key = co_await recovery_.unwrapMk(std::move(text));
    co_return key;
}

// ---- Trash -------------------------------------------------------------------

QCoro::Task<void> EncryptedRepo::moveToTrash(QString noteId) {
    auto self = shared_from_this();
    co_await trash_.move(std::move(noteId));
}

QCoro::Task<EncryptedRepo::TrashBatchResult> EncryptedRepo::batchMoveToTrash(QStringList noteIds) {
    auto self = shared_from_this();
    TrashBatchResult result = co_await trash_.moveBatch(std::move(noteIds));
    co_return result;
}

QCoro::Task<void> EncryptedRepo::restoreFromTrash(QString noteId) {
    auto self = shared_from_this();
    co_await trash_.restore(std::move(noteId));
}

QCoro::Task<void> EncryptedRepo::deleteForever(QString noteId) {
    auto self = shared_from_this();
    co_await trash_.deleteForever(std::move(noteId));
}

QCoro::Task<int> EncryptedRepo::deleteAllTrashed() {
    auto self = shared_from_this();
    const int deleted = co_await trash_.deleteAll();
    co_return deleted;
}

QCoro::Task<QList<IndexRecord>> EncryptedRepo::listTrash() {
    auto self = shared_from_this();
    if (!ctx_->mk) {
        try {
            co_await ensureUnlocked(enc_errors::reasonViewTrash());
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] listTrash while locked:" << e.what();
        }
    }
    co_return trash_.list();
}

// ---- Attachments -------------------------------------------------------------

QCoro::Task<QString> EncryptedRepo::saveAttachment(QByteArray bytes, QString noteId, QString name) {
    auto self = shared_from_this();
    QString path = co_await attachments_.save(std::move(bytes), std::move(noteId), std::move(name));
    co_return path;
}

QCoro::Task<QByteArray> EncryptedRepo::readAttachment(QString noteId, QString name, std::optional<QString> npPassword) {
    auto self = shared_from_this();
    QByteArray bytes = co_await attachments_.read(std::move(noteId), std::move(name), std::move(npPassword));
    co_return bytes;
}

QCoro::Task<QStringList> EncryptedRepo::listAttachmentNames(QString noteId) {
    auto self = shared_from_this();
    QStringList names = co_await attachments_.listNames(std::move(noteId));
    co_return names;
}

QCoro::Task<QSet<QString>> EncryptedRepo::attachmentFilesReachedFrom(QString noteId, QSet<QString> names) {
    auto self = shared_from_this();
    QSet<QString> reached = co_await attachments_.filesReachedFrom(std::move(noteId), std::move(names));
    co_return reached;
}

QString EncryptedRepo::attachmentPath(const QString& noteId, const QString& name) const {
    return attachments_.pathOf(noteId, name);
}

// ---- Vault blobs ---------------------------------------------------------------

QCoro::Task<void> EncryptedRepo::writeVaultBlob(QString key, QByteArray bytes) {
    auto self = shared_from_this();
    co_await blobs_.write(std::move(key), std::move(bytes));
}

QCoro::Task<std::optional<QByteArray>> EncryptedRepo::readVaultBlob(QString key) {
    auto self = shared_from_this();
    std::optional<QByteArray> bytes = co_await blobs_.read(std::move(key));
    co_return bytes;
}

QCoro::Task<void> EncryptedRepo::writeDecorationBlob(QString sha256Hex, QByteArray bytes) {
    auto self = shared_from_this();
    co_await blobs_.writeDecoration(std::move(sha256Hex), std::move(bytes));
}

QCoro::Task<std::optional<QByteArray>> EncryptedRepo::readDecorationBlob(QString sha256Hex) {
    auto self = shared_from_this();
    std::optional<QByteArray> bytes = co_await blobs_.readDecoration(std::move(sha256Hex));
    co_return bytes;
}
