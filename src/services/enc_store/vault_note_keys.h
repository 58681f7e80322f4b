#pragma once
// What a note's own data key opens and seals besides its primary document:
// the legacy text, copies of the document (conflicts, merges), drafts and
// history, and the key itself for attachments. Reached with
// EncryptedRepo::noteKeys(); each operation keeps the repository alive until
// it ends, so the handle itself may go at once.
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EncryptedRepo;

class VaultNoteKeys {
public:
    explicit VaultNoteKeys(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // The legacy Markdown text of a note.
    QCoro::Task<QString> readPlain(QString noteId, std::optional<QString> npPassword = std::nullopt);
    // The document sealed with the note key; nullopt instead of any failure.
    QCoro::Task<std::optional<QByteArray>> encryptPrimaryJsonContent(QString noteId, Json document);
    // The document in `file` opened with the note key; nullopt instead of any
    // failure. A protected note opens only with its password or key.
    QCoro::Task<std::optional<Json>> decryptPrimaryJsonFile(QString noteId, QString file,
                                                            std::optional<QString> npPassword = std::nullopt,
                                                            std::optional<QString> npKeyB64 = std::nullopt);
    // Drafts and history files, sealed with the note key.
    QCoro::Task<QByteArray> encryptDraftPayloadWithNoteDek(QString payload, QString noteId);
    // The same for a payload already in UTF-8.
    QCoro::Task<QByteArray> encryptDraftBytesWithNoteDek(QByteArray utf8, QString noteId);
    QCoro::Task<QString> decryptDraftPayloadWithNoteDek(QString noteId, QByteArray sealed,
                                                        std::optional<QString> npPassword = std::nullopt);
    // The key those two seal with, for a caller that seals a large payload
    // on a worker of its own (crypto_core::encryptBytesWithDek, same bytes).
    QCoro::Task<SecureBytes> draftKey(QString noteId);
    // The note's data key through its "mk" wrap, for sealing what belongs to
    // the note (attachments). Never use it to open what a note password
    // guards: readers go through noteDataKeyForRead.
    QCoro::Task<SecureBytes> noteDataKey(QString noteId);
    // The note's data key for reading: through "mk" for an unprotected note,
    // through "np" with the note password (or its derived key) for a
    // protected one. A password given for an unprotected note fails with
    // "This note is not locked"; ask noteHasNp() first when that is not wanted.
    QCoro::Task<SecureBytes> noteDataKeyForRead(QString noteId, std::optional<QString> npPassword = std::nullopt,
                                                std::optional<QString> npKeyB64 = std::nullopt);

private:
    // The coroutines hold the repository, never the handle.
    static QCoro::Task<QString> plain(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                      std::optional<QString> npPassword);
    static QCoro::Task<std::optional<QByteArray>> sealDocument(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                                               Json document);
    static QCoro::Task<std::optional<Json>> openDocumentFile(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                                             QString file, std::optional<QString> npPassword,
                                                             std::optional<QString> npKeyB64);
    static QCoro::Task<QByteArray> sealDraft(std::shared_ptr<EncryptedRepo> repo, QByteArray utf8, QString noteId);
    static QCoro::Task<SecureBytes> sealDraftKey(std::shared_ptr<EncryptedRepo> repo, QString noteId);
    static QCoro::Task<QString> openDraft(std::shared_ptr<EncryptedRepo> repo, QString noteId, QByteArray sealed,
                                          std::optional<QString> npPassword);
    static QCoro::Task<SecureBytes> writeKey(std::shared_ptr<EncryptedRepo> repo, QString noteId);
    static QCoro::Task<SecureBytes> readKey(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                            std::optional<QString> npPassword, std::optional<QString> npKeyB64);

    std::shared_ptr<EncryptedRepo> repo_;
};
