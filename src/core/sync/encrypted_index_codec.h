#pragma once
// Seals and opens the remote index and "vault_meta.enc" under the vault's
// master key, in the vault's sealed-text form. The key comes from a supplier
// that prefers the open vault's master key and otherwise derives it once from
// a password and the vault's "mk.json", then keeps it until invalidated.
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class IndexCodec {
public:
    virtual ~IndexCodec() = default;
};

class EncryptedIndexCodec : public IndexCodec {
public:
    using KeyProvider = std::function<QCoro::Task<SecureBytes>()>;
    using AskPassword = std::function<QCoro::Task<std::optional<QString>>()>;
    using CurrentMasterKey = std::function<std::optional<SecureBytes>()>;

    EncryptedIndexCodec(KeyProvider keyProvider, std::function<void()> clearKeyCache);

    // The supplier: a cached key, else `currentMasterKey`, else a key derived
    // from `askPassword` with the parameters of "<vaultDir>/mk.json".
    // StateError "SYNC_NEEDS_PASSWORD" when no password is given.
    static std::shared_ptr<EncryptedIndexCodec> withMkJson(AskPassword askPassword, CurrentMasterKey currentMasterKey,
                                                           QString vaultDir);

    // The sealed text of the object's compact JSON. Fails when no key can be had.
    QCoro::Task<QByteArray> encodeAsync(Json object);
    // The same for JSON text already written; `plain` is wiped once sealed.
    QCoro::Task<QByteArray> encodeTextAsync(QByteArray plain);

    struct Decoded {
        Json value;
        bool sealed = false;  // the text had the sealed-text form
        bool opened = false;  // and it opened under the key
    };
    // Never fails: blank text gives {"files":{}}; sealed text that opens gives
    // its object (a non-object gives {"files":{}}); anything else that parses
    // as an object is that object (so a sealed text that does not open comes
    // back as itself, without "files"); the rest gives {"files":{}}.
    QCoro::Task<Decoded> decodeDetailed(QByteArray text);
    QCoro::Task<Json> decodeAsync(QByteArray text);

    void invalidateCache();
    // Moves on at every invalidateCache: a text opened before may not open
    // under the key had after it.
    quint64 keyGeneration() const { return keyGeneration_.load(); }

private:
    KeyProvider keyProvider_;
    std::function<void()> clearKeyCache_;
    std::atomic<quint64> keyGeneration_{0};
};
