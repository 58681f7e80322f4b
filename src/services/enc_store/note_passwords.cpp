// Note passwords: a second lock on one note, kept as the wrap "np" of the
// note key under a key derived from the password. The "mk" wrap stays, so
// writes and index upkeep work with the master key alone; reads of a
// protected note need the password (note_files.cpp).
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"
#include "services/enc_store/note_keys.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/vault_note_passwords.h"

#include <QtCore/QDebug>

QCoro::Task<Json> VaultNotePasswords::notePasswordWrap(SecureBytes dek, QString password, int iterations) {
    const MkKdfParams params(crypto_core::b64e(crypto_core::randBytes(MkKdfParams::kSaltBytes)), iterations);
    SecureBytes passwordKey = co_await crypto_core::deriveMk(password, params);
    const Wrapped wrap = crypto_core::wrapDek(passwordKey, dek);
    if (crypto_core::unwrapDek(passwordKey, wrap) != dek) {
        throw CryptoError(QStringLiteral("The new note password wrap does not open"),
                          QStringLiteral("新的笔记密码包裹无法打开"), QStringLiteral("np_wrap_check"));
    }
    Json np = wrap.toJson();
    np["salt"] = json::toStd(params.salt);
    np["iter"] = params.iter;
    co_return np;
}

QCoro::Task<void> VaultNotePasswords::setNotePassword(QString noteId, QString password, std::optional<QString> hint) {
    return set(repo_, std::move(noteId), std::move(password), std::move(hint));
}

QCoro::Task<void> VaultNotePasswords::set(std::shared_ptr<EncryptedRepo> repo, QString noteId, QString password,
                                          std::optional<QString> hint) {
    if (password.isEmpty()) throw enc_errors::emptyNotePassword();
    co_await repo->ensureUnlocked(enc_errors::reasonLockNote());
    std::shared_ptr<IndexRecord> r = co_await repo->getRecord(noteId);
    if (!r->hasWrap("mk")) throw enc_errors::noMkWrapForNotePassword();
    SecureBytes dek =
        crypto_core::unwrapDek(repo->requireMk(enc_errors::vaultNotUnlocked), Wrapped::fromJson(r->wraps.at("mk")));
    Json np = co_await notePasswordWrap(std::move(dek), password, repo->ctx_->options.notePasswordIterations);

    // The derivation took a while: the record is changed as it is now.
    const QString trimmed = hint ? hint->trimmed() : QString();
    const qint64 now = repo->nowMs();
    const bool found = repo->parts_->index_.update(noteId, [&](IndexRecord& rec) {
        Json wraps = rec.wraps.is_object() ? rec.wraps.get() : Json::object();
        wraps["np"] = std::move(np);
        rec.wraps = std::move(wraps);
        rec.hasNp = true;
        rec.npHint = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        rec.updated = now;
    });
    if (!found) throw enc_errors::recordMissing(noteId);
    co_await repo->saveIndex();
    // The picture of the note's top is sealed under the vault key alone: it
    // would show the note to anyone without its own password.
    try {
        co_await repo->parts_->blobs_.remove(VaultBlobs::thumbnailKey(noteId));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EncryptedRepo] could not delete the thumbnail of" << noteId << ":" << e.what();
    }
}

QCoro::Task<void> VaultNotePasswords::clearNotePassword(QString noteId) { return clear(repo_, std::move(noteId)); }

QCoro::Task<void> VaultNotePasswords::clear(std::shared_ptr<EncryptedRepo> repo, QString noteId) {
    repo->requireMk(enc_errors::modificationsProhibited);
    (void)co_await repo->getRecord(noteId);
    const qint64 now = repo->nowMs();
    const bool found = repo->parts_->index_.update(noteId, [now](IndexRecord& rec) {
        if (rec.wraps.is_object()) rec.wraps.erase("np");
        rec.hasNp = false;
        rec.npHint.reset();
        rec.updated = now;
    });
    if (!found) throw enc_errors::recordMissing(noteId);
    co_await repo->saveIndex();
}

QCoro::Task<bool> VaultNotePasswords::hasNotePassword(QString noteId) { return has(repo_, std::move(noteId)); }

QCoro::Task<bool> VaultNotePasswords::has(std::shared_ptr<EncryptedRepo> repo, QString noteId) {
    std::shared_ptr<IndexRecord> r = co_await repo->getRecord(noteId);
    co_return r->hasWrap("np");
}

bool VaultNotePasswords::noteHasNp(const QString& noteId) const {
    const IndexRecord* r = repo_->findRecord(noteId);
    return r && r->hasWrap("np");
}

std::optional<QString> VaultNotePasswords::getNpHint(const QString& noteId) const {
    const IndexRecord* r = repo_->findRecord(noteId);
    if (!r) return std::nullopt;
    return r->npHint;
}

VaultNotePasswords EncryptedRepo::notePasswords() { return VaultNotePasswords(shared_from_this()); }

QCoro::Task<SecureBytes> note_keys::openNpWrap(Json np, QString password) {
    if (!np.is_object()) throw enc_errors::notePasswordParamsMissing();
    auto salt = np.find("salt");
    auto iter = np.find("iter");
    const std::optional<int> rounds = iter == np.end() ? std::nullopt : MkKdfParams::iterationsOf(*iter);
    if (salt == np.end() || !salt->is_string() || !rounds) throw enc_errors::notePasswordParamsMissing();
    const MkKdfParams params(json::toQ(salt->get<std::string>()), *rounds);
    SecureBytes passwordKey = co_await crypto_core::deriveMk(password, params);
    try {
        co_return crypto_core::unwrapDek(passwordKey, Wrapped::fromJson(np));
    } catch (const std::exception&) {
        throw enc_errors::npBadPassword();
    }
}
