#pragma once
// The unlock form checks the typed password by deriving the vault key; the
// open that follows would derive the same key again (600,000 rounds, the
// longest step of a launch). The check leaves the key here, once, for a short
// while, and the open takes it when the vault, the key parameters and the
// password are the same.
#include "foundation/crypto/key_formats.h"
#include "foundation/crypto/secure_bytes.h"

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace checked_key_handoff {

inline constexpr qint64 kKeepMs = 60'000;

// Keeps the key of a checked password (replacing any earlier one).
void put(const QString& vaultRoot, const MkKdfParams& params, const QString& password, const SecureBytes& key);
// The kept key when everything matches and it is fresh; a taken or stale key
// is wiped either way.
std::optional<SecureBytes> take(const QString& vaultRoot, const MkKdfParams& params, const QString& password);
// Wipes what is kept (a lock, a password change).
void clear();
// Tests drive the clock; null restores the monotonic one.
void setClockForTests(std::function<qint64()> nowMs);

}  // namespace checked_key_handoff
