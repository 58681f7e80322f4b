#pragma once
// The unlock form checks the typed password by deriving the vault key; the
// open that follows would derive the same key again (600,000 rounds, the
// longest step of a launch). The check leaves the key here, once, for a short
// while, and the open takes it when the vault, the key parameters and the
// password are the same.
//
// The check also decrypts the index to know that the key opens it; its
// records travel with the key, beside the exact file bytes they came from, so
// that the open decrypts the index only when the file changed in between.
#include "foundation/crypto/key_formats.h"
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/index_store.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace checked_key_handoff {

inline constexpr qint64 kKeepMs = 60'000;

// The index as the check opened it: the records of exactly `fileBytes`,
// either ready or still being decoded on a worker (the check answers once
// the key opens the file, and the open waits for them after reading the
// file again). The decode's result is null when the text did not decode.
struct OpenedIndex {
    QByteArray fileBytes;
    std::vector<StoredRecord> records;
    QFuture<std::shared_ptr<IndexStore::Prepared>> decoding;
    // The file compared with `fileBytes` while the key opened them: its
    // stamp when it held them throughout, nullopt when it did not. Not set:
    // not compared.
    QFuture<std::optional<VaultContext::FileStamp>> heldOnDisk;

    OpenedIndex() = default;
    // A move leaves the other's futures empty rather than moved from, so
    // that it can still tell whether it holds any.
    OpenedIndex(OpenedIndex&& other) noexcept;
    OpenedIndex& operator=(OpenedIndex&& other) noexcept;
    // Whichever holder lets go of the futures last may free what their
    // workers made, read or not: they are taken over from the workers first
    // (utils/thread_hand_over.h).
    ~OpenedIndex();

private:
    void takeOverFromWorkers();
};

struct Checked {
    SecureBytes key;
    std::optional<OpenedIndex> index;
};

// Keeps the key of a checked password (replacing any earlier one), with the
// index it opened when there is one.
void put(const QString& vaultRoot, const MkKdfParams& params, const QString& password, const SecureBytes& key,
         std::optional<OpenedIndex> index = std::nullopt);
// The kept key (and index) when everything matches and it is fresh; what is
// taken or stale is dropped either way.
std::optional<Checked> take(const QString& vaultRoot, const MkKdfParams& params, const QString& password);
// Wipes what is kept (a lock, a password change).
void clear();
// Tests drive the clock; null restores the monotonic one.
void setClockForTests(std::function<qint64()> nowMs);
// Tests land a save at a known point of a check: once its key is derived and
// its early read of the index is in, before it looks whether the file changed.
void setAfterDerivationForTests(std::function<void()> step);
void afterDerivation();

}  // namespace checked_key_handoff
