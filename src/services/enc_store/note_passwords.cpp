// Note passwords: a second lock on one note, kept as the wrap "np" of the
// note key under a key derived from the password. The "mk" wrap stays, so
// writes and index upkeep work with the master key alone; reads of a
// protected note need the password (note_files.cpp).
#include "foundation/crypto/crypto_core.h"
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

    // The derivation took a while: the record is changed as it is now.
    const QString trimmed = hint ? hint->trimmed() : QString();
    const qint64 now = nowMs();
    const bool found = index_.update(noteId, [&](IndexRecord& rec) {
        Json wraps = rec.wraps.is_object() ? rec.wraps : Json::object();
        wraps["np"] = std::move(np);
        rec.wraps = std::move(wraps);
        rec.hasNp = true;
        rec.npHint = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        rec.updated = now;
    });
    if (!found) throw enc_errors::recordMissing(noteId);
    co_await saveIndex();
}

QCoro::Task<void> EncryptedRepo::clearNotePassword(QString noteId) {
    auto self = shared_from_this();
    requireMk(enc_errors::modificationsProhibited);
    (void)co_await getRecord(noteId);
    const qint64 now = nowMs();
    const bool found = index_.update(noteId, [now](IndexRecord& rec) {
        if (rec.wraps.is_object()) rec.wraps.erase("np");
        rec.hasNp = false;
        rec.npHint.reset();
        rec.updated = now;
    });
    if (!found) throw enc_errors::recordMissing(noteId);
    co_await saveIndex();
}

QCoro::Task<bool> EncryptedRepo::hasNotePassword(QString noteId) {
    auto self = shared_from_this();
    std::shared_ptr<IndexRecord> r = co_await getRecord(noteId);
    co_return r->hasWrap("np");
}

bool EncryptedRepo::noteHasNp(const QString& noteId) const {
    const IndexRecord* r = findRecord(noteId);
    return r && r->hasWrap("np");
}

std::optional<QString> EncryptedRepo::getNpHint(const QString& noteId) const {
    const IndexRecord* r = findRecord(noteId);
    if (!r) return std::nullopt;
    return r->npHint;
}
