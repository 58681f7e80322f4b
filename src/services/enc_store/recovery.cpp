// The recovery key's block in mk.json: a copy of the master key sealed under
// a key derived from the recovery key's bytes. The recovery key itself is
// shown once and stored nowhere.
#include "foundation/crypto/recovery_key.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/keyguard.h"
#include "services/enc_store/recovery.h"

#include <QtCore/QDebug>

#include <cmath>

namespace tessik::detail_recovery {

TypeError badBlock(const char* key) {
    return TypeError(QStringLiteral("The recovery block of mk.json lacks \"%1\"").arg(QLatin1String(key)),
                     QStringLiteral("mk.json 的恢复块缺少“%1”").arg(QLatin1String(key)), enc_errors::kMkJsonInvalid);
}

// In the recovery block while the user has not said the key is kept.
constexpr const char* kUnconfirmed = "unconfirmed";

}  // namespace tessik::detail_recovery


QCoro::Task<QString> VaultRecovery::setupKey() {
    if (!ctx_->mk) throw enc_errors::mkNotUnlocked();
    // Not beside a password change: the block must seal the master key that
    // the vault keeps, and mk.json is rewritten by both.
    SessionLock::Guard session = co_await ctx_->session.shared();
    SecureBytes recoveryKey = RecoveryKey::generate();
    const MkKdfParams rkParams(crypto_core::b64e(crypto_core::randBytes(16)), ctx_->options.recoveryIterations);
    const SecureBytes rkKey = co_await crypto_core::deriveKey(crypto_core::b64eSecure(recoveryKey), rkParams);
    // The vault may have been locked while the key was derived.
    if (!ctx_->mk) throw enc_errors::mkNotUnlocked();

    const QByteArray nonce = crypto_core::randBytes(crypto_core::kNonceBytes);
    QByteArray mkRaw = ctx_->mk->toByteArray();
    const crypto_core::GcmOutput sealed = crypto_core::aesGcmEncrypt(rkKey, nonce, mkRaw);
    wipeBytes(mkRaw);

    Json block = Json::object();
    block["salt"] = json::toStd(rkParams.salt);
    block["iter"] = rkParams.iter;
    block["kdf"] = MkKdfParams::kKdfName;
    block["wrapped_mk"] = json::toStd(crypto_core::b64e(nonce + sealed.ciphertext + sealed.tag));
    // Until the user says the key is kept (confirmKey): shown and put off,
    // or never shown (a crash), it is no key anyone holds.
    block[tessik::detail_recovery::kUnconfirmed] = true;

    MkFile next = keyGuard_.currentMkFile();
    next.recovery = std::move(block);
    next.wrapsVersion = 2;
    co_await keyGuard_.backupMk();
    co_await keyGuard_.writeMkJson(next);
    co_await keyGuard_.sealMkIfChanged();
    co_return RecoveryKey::encode(recoveryKey);
}

bool VaultRecovery::keyConfirmed(const MkFile& mk) {
    if (!mk.recovery) return false;
    const auto mark = mk.recovery->find(tessik::detail_recovery::kUnconfirmed);
    return mark == mk.recovery->end() || !mark->is_boolean() || !mark->get<bool>();
}

QCoro::Task<bool> VaultRecovery::confirmKey(QString text) {
    if (!ctx_->mkState.recovery) co_return false;
    if (keyConfirmed(ctx_->mkState)) co_return true;
    const Json block = *ctx_->mkState.recovery;
    // Only the block this key opens: a newer one is for its own key to confirm.
    std::optional<SecureBytes> mk = co_await unwrapMk(std::move(text));
    if (!mk || !ctx_->mk || !(*mk == *ctx_->mk)) co_return false;
    // Not beside a password change, which rewrites mk.json too.
    SessionLock::Guard session = co_await ctx_->session.shared();
    if (!ctx_->mkState.recovery || *ctx_->mkState.recovery != block) co_return false;
    MkFile next = keyGuard_.currentMkFile();
    next.recovery->erase(tessik::detail_recovery::kUnconfirmed);
    co_await keyGuard_.backupMk();
    co_await keyGuard_.writeMkJson(next);
    co_await keyGuard_.sealMkIfChanged();
    co_return true;
}

QCoro::Task<std::optional<SecureBytes>> VaultRecovery::unwrapMk(QString text) {
    if (!ctx_->mkState.recovery) co_return std::nullopt;
    const Json block = *ctx_->mkState.recovery;
    std::optional<SecureBytes> recoveryKey = RecoveryKey::decode(text);
    if (!recoveryKey) co_return std::nullopt;

    auto salt = block.find("salt");
    if (salt == block.end() || !salt->is_string()) throw tessik::detail_recovery::badBlock("salt");
    auto iter = block.find("iter");
    if (iter == block.end() || !iter->is_number()) throw tessik::detail_recovery::badBlock("iter");
    auto wrapped = block.find("wrapped_mk");
    if (wrapped == block.end() || !wrapped->is_string()) throw tessik::detail_recovery::badBlock("wrapped_mk");
    const std::optional<int> iterations = MkKdfParams::iterationsOf(*iter);
    if (!iterations) throw tessik::detail_recovery::badBlock("iter");

    const MkKdfParams rkParams(json::toQ(salt->get<std::string>()), *iterations);
    const QByteArray blob = crypto_core::b64d(json::toQ(wrapped->get<std::string>()));
    if (blob.size() < crypto_core::kNonceBytes + crypto_core::kTagBytes) co_return std::nullopt;

    const SecureBytes rkKey = co_await crypto_core::deriveKey(crypto_core::b64eSecure(*recoveryKey), rkParams);
    const QByteArray nonce = blob.left(crypto_core::kNonceBytes);
    const QByteArray tag = blob.right(crypto_core::kTagBytes);
    const QByteArray ct = blob.mid(crypto_core::kNonceBytes, blob.size() - crypto_core::kNonceBytes - crypto_core::kTagBytes);
    try {
        QByteArray raw = crypto_core::aesGcmDecrypt(rkKey, nonce, ct, tag);
        if (raw.size() != crypto_core::kKeyBytes) {
            wipeBytes(raw);
            co_return std::nullopt;
        }
        SecureBytes mk = SecureBytes::fromByteArray(raw);
        wipeBytes(raw);
        co_return mk;
    } catch (const CryptoError&) {
        co_return std::nullopt;
    }
}
