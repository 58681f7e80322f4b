#pragma once
// Note passwords: a second wrap "np" of a note's key under a key derived
// from the password. "mk" stays, so writes never need the password. Reached
// with EncryptedRepo::notePasswords(); each operation keeps the repository
// alive until it ends, so the handle itself may go at once.
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EncryptedRepo;

class VaultNotePasswords {
public:
    // Production's count (EncryptedRepoOptions::notePasswordIterations).
    static constexpr int kNotePasswordIterations = 200000;

    explicit VaultNotePasswords(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // The "np" wrap of a note key under a new password (salt and iterations
    // included), as setNotePassword stores it; also for notes written into
    // another vault.
    static QCoro::Task<Json> notePasswordWrap(SecureBytes dek, QString password, int iterations);
    QCoro::Task<void> setNotePassword(QString noteId, QString password, std::optional<QString> hint = std::nullopt);
    QCoro::Task<void> clearNotePassword(QString noteId);
    QCoro::Task<bool> hasNotePassword(QString noteId);
    bool noteHasNp(const QString& noteId) const;
    std::optional<QString> getNpHint(const QString& noteId) const;

private:
    // The coroutines hold the repository, never the handle.
    static QCoro::Task<void> set(std::shared_ptr<EncryptedRepo> repo, QString noteId, QString password,
                                 std::optional<QString> hint);
    static QCoro::Task<void> clear(std::shared_ptr<EncryptedRepo> repo, QString noteId);
    static QCoro::Task<bool> has(std::shared_ptr<EncryptedRepo> repo, QString noteId);

    std::shared_ptr<EncryptedRepo> repo_;
};
