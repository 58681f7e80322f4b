// The recovery key's block in mk.json: a copy of the master key sealed under
// a key derived from the recovery key's bytes. The recovery key itself is
// shown once and stored nowhere.
#include "foundation/crypto/recovery_key.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"

#include <QtCore/QDebug>

#include <cmath>

namespace {

TypeError badBlock(const char* key) {
    return TypeError(QStringLiteral("The recovery block of mk.json lacks \"%1\"").arg(QLatin1String(key)),
                     QStringLiteral("mk.json 的恢复块缺少“%1”").arg(QLatin1String(key)), enc_errors::kMkJsonInvalid);
}

}  // namespace

QCoro::Task<QString> EncryptedRepo::setupRecoveryKey() {
    auto self = shared_from_this();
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

    MkFile next = currentMkFile();
    next.recovery = std::move(block);
    next.wrapsVersion = 2;
    co_await backupMkToKeyguard();
    co_await writeMkJson(next);
    co_await sealMkIfChanged();
    co_return RecoveryKey::encode(recoveryKey);
}

QCoro::Task<std::optional<SecureBytes>> EncryptedRepo::unwrapMkWithRecoveryKey(QString text) {
    auto self = shared_from_this();
    if (!ctx_->mkState.recovery) co_return std::nullopt;
    const Json block = *ctx_->mkState.recovery;
    std::optional<SecureBytes> recoveryKey = RecoveryKey::decode(text);
    if (!recoveryKey) co_return std::nullopt;

    auto salt = block.find("salt");
    if (salt == block.end() || !salt->is_string()) throw badBlock("salt");
    auto iter = block.find("iter");
    if (iter == block.end() || !iter->is_number()) throw badBlock("iter");
    auto wrapped = block.find("wrapped_mk");
    if (wrapped == block.end() || !wrapped->is_string()) throw badBlock("wrapped_mk");
    const std::optional<int> iterations = MkKdfParams::iterationsOf(*iter);
    if (!iterations) throw badBlock("iter");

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
