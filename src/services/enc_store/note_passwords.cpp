// Note passwords: a second lock on one note, kept as the wrap "np" of the
// note key under a key derived from the password. The "mk" wrap stays, so
// writes and index upkeep work with the master key alone; reads of a
// protected note need the password (note_files.cpp).
#include "services/crypto_core/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/note_errors.h"

QCoro::Task<Json> EncryptedRepo::notePasswordWrap(SecureBytes dek, QString password) {
    const MkKdfParams params(crypto_core::b64e(crypto_core::randBytes(MkKdfParams::kSaltBytes)),
                             kNotePasswordIterations);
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

QCoro::Task<void> EncryptedRepo::setNotePassword(QString noteId, QString password, std::optional<QString> hint) {
    auto self = shared_from_this();
    if (password.isEmpty()) throw enc_errors::emptyNotePassword();
    co_await ensureUnlocked(enc_errors::reasonLockNote());
    std::shared_ptr<IndexRecord> r = co_await getRecord(noteId);
    if (!r->hasWrap("mk")) throw enc_errors::noMkWrapForNotePassword();
    SecureBytes dek = crypto_core::unwrapDek(requireMk(enc_errors::vaultNotUnlocked), Wrapped::fromJson(r->wraps.at("mk")));
    Json np = co_await notePasswordWrap(std::move(dek), password);

    // The derivation took a while: the records may have been reloaded.
    r = findRecord(noteId);
    if (!r) throw enc_errors::recordMissing(noteId);
    Json wraps = r->wraps.is_object() ? r->wraps : Json::object();
    wraps["np"] = std::move(np);
    r->wraps = std::move(wraps);
    r->hasNp = true;
    const QString trimmed = hint ? hint->trimmed() : QString();
    r->npHint = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    r->updated = nowMs();
    co_await saveIndex();
}

QCoro::Task<void> EncryptedRepo::clearNotePassword(QString noteId) {
    auto self = shared_from_this();
    requireMk(enc_errors::modificationsProhibited);
    std::shared_ptr<IndexRecord> r = co_await getRecord(noteId);
    if (r->wraps.is_object()) r->wraps.erase("np");
    r->hasNp = false;
    r->npHint.reset();
    r->updated = nowMs();
    co_await saveIndex();
}

QCoro::Task<bool> EncryptedRepo::hasNotePassword(QString noteId) {
    auto self = shared_from_this();
    std::shared_ptr<IndexRecord> r = co_await getRecord(noteId);
    co_return r->hasWrap("np");
}

bool EncryptedRepo::noteHasNp(const QString& noteId) const {
    std::shared_ptr<IndexRecord> r = findRecord(noteId);
    return r && r->hasWrap("np");
}

std::optional<QString> EncryptedRepo::getNpHint(const QString& noteId) const {
    std::shared_ptr<IndexRecord> r = findRecord(noteId);
    if (!r) return std::nullopt;
    return r->npHint;
}
