#pragma once
// The stored forms of keys: a wrapped key and the master-key derivation
// parameters of "mk.json".
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

// A 32-byte key sealed under another key: base64 "ct", "nonce" and "mac".
struct Wrapped {
    QString ct;
    QString nonce;
    QString mac;

    Json toJson() const;
    // Requires the three members as strings; TypeError otherwise.
    static Wrapped fromJson(const Json& j);
    bool operator==(const Wrapped&) const = default;
};

// A fresh key, its wrap and more random bytes drawn with them
// (crypto_core::newWrappedKey).
struct NewWrappedKey {
    SecureBytes key;
    Wrapped wrap;
    QByteArray extra;
};

class MkKdfParams {
public:
    static constexpr int kDefaultIterations = 600000;
    static constexpr int kSaltBytes = 16;
    static constexpr const char* kKdfName = "pbkdf2-hmac-sha256";

    MkKdfParams() = default;
    MkKdfParams(QString salt, int iter) : salt(std::move(salt)), iter(iter) {}

    // Fresh random salt; the production iteration count unless told otherwise.
    static MkKdfParams newDefault(int iterations = kDefaultIterations);
    // {"salt", "iter", "kdf"} in that order.
    Json toJson() const;
    // Reads "salt" (string) and "iter" (any number, truncated); "kdf" is
    // ignored. TypeError when either is missing, of another type, or "iter"
    // is outside 1..2^31-1.
    static MkKdfParams fromJson(const Json& j);
    // A PBKDF2 iteration count as stored: any JSON number, truncated, from 1
    // to 2^31-1; nullopt for anything else.
    static std::optional<int> iterationsOf(const Json& value);

    QString salt;  // base64 of the salt bytes
    int iter = kDefaultIterations;
};
