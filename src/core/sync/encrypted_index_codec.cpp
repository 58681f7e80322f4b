#include "core/sync/encrypted_index_codec.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/key_formats.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

namespace tessik::detail_encrypted_index_codec {

Json emptyFiles() {
    Json j = Json::object();
    j["files"] = Json::object();
    return j;
}

struct KeyCache {
    std::optional<SecureBytes> key;
    // A supply under way: callers meanwhile wait for it rather than ask again.
    QFuture<void> supplying;
};

struct SupplyDone {
    std::shared_ptr<QPromise<void>> promise;
    ~SupplyDone() { promise->finish(); }
};

QCoro::Task<SecureBytes> supplyKey(std::shared_ptr<KeyCache> cache, EncryptedIndexCodec::AskPassword askPassword,
                                   EncryptedIndexCodec::CurrentMasterKey currentMasterKey, QString vaultDir) {
    // A copy each time: QCoro moves from a co_returned lvalue, which would
    // leave an empty key in the cache for every later caller.
    if (cache->key) {
        SecureBytes cached = *cache->key;
        co_return cached;
    }
    if (!cache->supplying.isFinished()) {
        QFuture<void> running = cache->supplying;
        co_await running;
        if (cache->key) {
            SecureBytes cached = *cache->key;
            co_return cached;
        }
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    cache->supplying = promise->future();
    SupplyDone done{promise};
    if (currentMasterKey) {
        if (std::optional<SecureBytes> mk = currentMasterKey(); mk && !mk->isEmpty()) {
            cache->key = *mk;
            co_return *mk;
        }
    }
    const QString mkPath = QDir(vaultDir).filePath(QStringLiteral("mk.json"));
    auto readMk = [mkPath]() -> std::optional<QByteArray> {
        QFile f(mkPath);
        if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    };
    const std::optional<QByteArray> mkText = co_await coro::inBackground(std::move(readMk));
    if (!mkText) {
        throw StateError(QStringLiteral("mk.json not found, cannot derive master key"),
                         QStringLiteral("mk.json 不存在，无法派生主密钥"), QStringLiteral("sync_no_mk_json"));
    }
    const std::optional<Json> parsed = json::parseObject(*mkText);
    if (!parsed) throw TypeError(QStringLiteral("mk.json is not a JSON object"), QStringLiteral("mk.json 不是 JSON 对象"));
    const MkKdfParams params = MkKdfParams::fromJson(*parsed);
    std::optional<QString> password;
    if (askPassword) password = co_await askPassword();
    if (!password || password->isEmpty()) {
        throw StateError(QStringLiteral("SYNC_NEEDS_PASSWORD"), QStringLiteral("SYNC_NEEDS_PASSWORD"),
                         QStringLiteral("sync_needs_password"));
    }
    SecureBytes key = co_await crypto_core::deriveMk(*password, params);
    cache->key = key;
    co_return key;
}

}  // namespace tessik::detail_encrypted_index_codec

EncryptedIndexCodec::EncryptedIndexCodec(KeyProvider keyProvider, std::function<void()> clearKeyCache)
    : keyProvider_(std::move(keyProvider)), clearKeyCache_(std::move(clearKeyCache)) {}

std::shared_ptr<EncryptedIndexCodec> EncryptedIndexCodec::withMkJson(AskPassword askPassword,
                                                                     CurrentMasterKey currentMasterKey,
                                                                     QString vaultDir) {
    namespace d = tessik::detail_encrypted_index_codec;
    auto cache = std::make_shared<d::KeyCache>();
    KeyProvider provider = [cache, askPassword = std::move(askPassword),
                            currentMasterKey = std::move(currentMasterKey),
                            vaultDir = std::move(vaultDir)]() -> QCoro::Task<SecureBytes> {
        return d::supplyKey(cache, askPassword, currentMasterKey, vaultDir);
    };
    return std::make_shared<EncryptedIndexCodec>(std::move(provider), [cache] { cache->key.reset(); });
}

QCoro::Task<QByteArray> EncryptedIndexCodec::encodeAsync(Json object) {
    SecureBytes key = co_await keyProvider_();
    auto seal = [key = std::move(key), object = std::move(object)] {
        QByteArray plain = json::dump(object);
        QByteArray sealed = crypto_core::encryptBytesWithDek(key, plain);
        wipeBytes(plain);
        return sealed;
    };
    QByteArray sealed = co_await coro::inBackground(std::move(seal));
    co_return sealed;
}

QCoro::Task<QByteArray> EncryptedIndexCodec::encodeTextAsync(QByteArray plain) {
    SecureBytes key;
    try {
        key = co_await keyProvider_();
    } catch (...) {
        wipeBytes(plain);
        throw;
    }
    auto seal = [key = std::move(key), plain = std::move(plain)]() mutable {
        QByteArray sealed = crypto_core::encryptBytesWithDek(key, plain);
        wipeBytes(plain);
        return sealed;
    };
    QByteArray sealed = co_await coro::inBackground(std::move(seal));
    co_return sealed;
}

QCoro::Task<EncryptedIndexCodec::Decoded> EncryptedIndexCodec::decodeDetailed(QByteArray text) {
    namespace d = tessik::detail_encrypted_index_codec;
    Decoded out;
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        out.value = d::emptyFiles();
        co_return out;
    }
    if (crypto_core::looksLikeSecretBoxJson(trimmed)) {
        out.sealed = true;
        try {
            SecureBytes key = co_await keyProvider_();
            auto open = [key = std::move(key), trimmed]() -> std::optional<Json> {
                QByteArray plain = crypto_core::decryptBytesWithDek(key, trimmed);
                std::optional<Json> parsed = json::parse(plain);
                wipeBytes(plain);
                if (!parsed) throw TypeError(QStringLiteral("The opened text is not JSON"));
                return parsed;
            };
            std::optional<Json> opened = co_await coro::inBackground(std::move(open));
            out.opened = true;
            out.value = opened->is_object() ? std::move(*opened) : d::emptyFiles();
            co_return out;
        } catch (const std::exception&) {
            // Not ours to open: the plain reading below yields the sealed object itself.
        }
    }
    std::optional<Json> plain = json::parse(trimmed);
    out.value = plain && plain->is_object() ? std::move(*plain) : d::emptyFiles();
    co_return out;
}

QCoro::Task<Json> EncryptedIndexCodec::decodeAsync(QByteArray text) {
    Decoded decoded = co_await decodeDetailed(std::move(text));
    co_return std::move(decoded.value);
}

void EncryptedIndexCodec::invalidateCache() {
    ++keyGeneration_;
    if (clearKeyCache_) clearKeyCache_();
}
