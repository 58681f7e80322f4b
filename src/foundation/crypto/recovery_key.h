#pragma once
// The text form of a recovery key: Base58 of the key bytes and a 4-byte
// checksum, in groups of five joined by "-". The checksum catches typing
// errors before any key derivation runs.
#include "foundation/crypto/secure_bytes.h"

#include <QtCore/QString>

#include <optional>

class RecoveryKey {
public:
    static constexpr int kKeyBytes = 32;

    // 32 random bytes from the secure generator.
    static SecureBytes generate();
    // The grouped text of `key`.
    static QString encode(const SecureBytes& key);
    // The key bytes, or nullopt when the text is empty after removing "-" and
    // white space, holds a character outside the alphabet, decodes to fewer
    // than 5 bytes or fails its checksum.
    static std::optional<SecureBytes> decode(const QString& text);
    static bool isValid(const QString& text) { return decode(text).has_value(); }

    static QString base58Encode(const QByteArray& bytes);
    static std::optional<QByteArray> base58Decode(const QString& text);
};
