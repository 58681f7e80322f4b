#pragma once
// The index file's content: {"version": 1, "items": [records]} as compact
// JSON, sealed under the master key. Pure functions, safe on any thread.
#include "services/crypto_core/secure_bytes.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_layout.h"

#include <QtCore/QByteArray>

#include <optional>
#include <vector>

namespace index_codec {

// Sealed text in its JSON form or base64-encoded once more.
bool isSealed(const QByteArray& fileBytes);
// The records of a sealed index; nullopt when `key` does not open it.
// TypeError when the opened document is malformed.
std::optional<IndexRecordList> openSealed(const SecureBytes& key, const QByteArray& fileBytes);
// The records of the plain JSON document, made on the calling thread (a
// worker) so that the UI thread only swaps the list in.
IndexRecordList parseDocument(const QByteArray& jsonText);
// An older unsealed index: base64 of the JSON text, or the JSON text itself.
IndexRecordList parseLegacy(const QByteArray& fileBytes);
QByteArray encodeDocument(const std::vector<IndexRecord>& records);

// The key guard's record that this vault has had a sealed index, kept in
// ".keyguard/migrations.json" beside the other one-time steps. After it, an
// unsealed index is damage, not an old vault.
bool readSealedMarker(const VaultLayout& layout);
void writeSealedMarker(const VaultLayout& layout, qint64 nowMs);

}  // namespace index_codec
