#pragma once
// "mk.json": the master key's derivation parameters, the password hint and
// the recovery block. Public by design: nothing in it opens the vault alone.
#include "foundation/crypto/key_formats.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

struct MkFile {
    MkKdfParams params;
    std::optional<QString> hint;
    // The "recovery" block; set means the vault has a recovery key.
    std::optional<Json> recovery;
    int wrapsVersion = 1;

    // salt, iter, kdf, hint (when not empty), then wrapsVersion and recovery
    // (when a recovery block is set). Keys it does not know are dropped.
    Json toJson() const;
    QByteArray toBytes() const { return json::dump(toJson()); }
    // TypeError when a known key has the wrong type or the salt is not base64.
    static MkFile fromJson(const Json& j);
    // Parses the file's bytes; mk_json_invalid errors name what is wrong.
    static MkFile parse(const QByteArray& bytes);
};

// The fingerprint of an mk.json: SHA-256 hex of its text as UTF-8.
QString mkFingerprintOf(const QByteArray& fileBytes);
