#pragma once
// The index file's content: {"version": 1, "items": [records]} as compact
// JSON, sealed under the master key. Pure functions, safe on any thread.
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/record_ids.h"
#include "services/enc_store/vault_layout.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>

#include <deque>
#include <functional>
#include <memory>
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

// One record's compact JSON: the bytes json::dump(record.toJson()) gives.
// `asSaved` writes "has_np" as a save does, from the "np" wrap alone.
QByteArray encodeRecord(const IndexRecord& record, bool asSaved = false);
// {"version":1,"items":[...]} around records already encoded.
QByteArray joinItems(const std::vector<QByteArray>& items);
// The same text as pieces in order, pointing into `items`, for a writer that
// never holds it joined.
std::vector<QByteArrayView> itemParts(const std::vector<QByteArray>& items);
// The records of the plain JSON document with their encoded forms, read by
// the fast reader (the general one decides whenever the fast one cannot).
// TypeError as parseDocument. Without `withEncoded` the encoded forms stay
// empty (an unlock has them made after the library shows).
std::vector<StoredRecord> decodeDocument(const QByteArray& jsonText, bool withEncoded = true);
// As openSealed, with encoded forms unless `withEncoded` is false.
std::optional<std::vector<StoredRecord>> openSealedStored(const SecureBytes& key, const QByteArray& fileBytes,
                                                          bool withEncoded = true);

// The memory an open of a large sealed index writes first (the plain text,
// the parser's buffers), allocated and touched ahead: in a fresh process the
// open would otherwise fault thousands of pages in after the key is derived.
// Made on a worker while the key is derived; null when the index is small
// enough for a worker's kept parser.
struct ReadyOpen;
std::shared_ptr<ReadyOpen> prepareOpen(qsizetype fileBytes);
// Decodes the sealed text of `fileBytes` from its base64 into the memory of
// `ready`, while the key is derived: its open then only decrypts. The
// bytes must stay as they are until the open (it opens other bytes as
// before); forgetAhead lets go of what was decoded.
void decodeAhead(ReadyOpen* ready, const QByteArray& fileBytes);
void forgetAhead(ReadyOpen* ready);
// As openSealedStored, into the memory of `ready` when it has the room.
std::optional<std::vector<StoredRecord>> openSealedStored(const SecureBytes& key, const QByteArray& fileBytes,
                                                          bool withEncoded, ReadyOpen* ready);
// openSealedStored in its two steps: the plain text (padded for the parser,
// in the memory of `ready` when it has the room), nullopt when the key does
// not open it; then its records, the text wiped either way (TypeError as
// decodeDocument). A password check answers after the first.
std::optional<QByteArray> openSealedPlain(const SecureBytes& key, const QByteArray& fileBytes, ReadyOpen* ready);
std::vector<StoredRecord> decodeOpened(QByteArray plain, bool withEncoded, ReadyOpen* ready);
// As openSealedPlain, the plain text handed to `unchecked` (on this thread)
// as soon as it is whole: for a text decoded ahead into `ready`, written on
// several threads while one more checks its tag, before that check answers.
// Whether the key opens the text and nothing of it was changed; when false,
// what `unchecked` was given must not be used (and is wiped by its holder).
// Otherwise the text is given after the check, and only when it opens.
bool openSealedEarly(const SecureBytes& key, const QByteArray& fileBytes, ReadyOpen* ready,
                     const std::function<void(QByteArray)>& unchecked);
// The same, each record made in a place of its own on the reader's threads.
std::vector<std::shared_ptr<StoredRecord>> decodeOpenedShared(QByteArray plain, bool withEncoded, ReadyOpen* ready);
// The same, the text left for the caller to wipe (once the records are
// handed on, so that they do not wait for it), and with `ready` the copy of
// the items its pieces are read around too, taken out by takeOpenCopies.
// With `ready` the text's bytes are changed while they are read and put
// back after.
std::vector<std::shared_ptr<StoredRecord>> decodeShared(QByteArray& plain, bool withEncoded, ReadyOpen* ready);
// The records an unlock keeps (no encoded forms), as decodeShared, in a list
// that keeps each where it is, and `ids` the table of their ids (the first
// record of an id the one found), filled as the records are read.
using SharedOrder = std::deque<std::shared_ptr<StoredRecord>>;
SharedOrder decodeSharedInOrder(QByteArray& plain, ReadyOpen* ready, RecordIds& ids);
QByteArray takeOpenCopies(ReadyOpen* ready);

// An item of the document read against the encoded forms of the records in
// memory: `known` is the position in `known` of the encoded form the item's
// bytes are exactly (no record is built: the one in memory is the same), or
// -1 with the record read. A reload of an index that mostly matches memory
// then costs little more than opening and parsing it (a matched item holds
// no record at all: even an empty one costs an allocation).
struct DecodedItem {
    int known = -1;
    std::optional<StoredRecord> stored;  // set when `known` is -1
};
std::vector<DecodedItem> decodeAgainst(const QByteArray& jsonText, const std::vector<QByteArray>& known);
// As openSealedStored, against the encoded forms of the records in memory.
std::optional<std::vector<DecodedItem>> openSealedAgainst(const SecureBytes& key, const QByteArray& fileBytes,
                                                          const std::vector<QByteArray>& known);

// The key guard's record that this vault has had a sealed index, kept in
// ".keyguard/migrations.json" beside the other one-time steps. After it, an
// unsealed index is damage, not an old vault.
bool readSealedMarker(const VaultLayout& layout);
void writeSealedMarker(const VaultLayout& layout, qint64 nowMs);

}  // namespace index_codec
