#pragma once
// Opening a sealed payload for a parser that reads past the end of its input
// (simdjson): the result keeps spare capacity, so the parser needs no copy.
#include "foundation/crypto/secure_bytes.h"

#include <QtCore/QByteArray>

namespace crypto_core {

// As decryptBytesWithDek, with `spareCapacity` bytes reserved past the end of
// the result.
QByteArray decryptBytesWithDekPadded(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity);
// The same into `buffer`'s memory when it has the room (memory touched
// beforehand, so that the decryption does not fault its pages in).
QByteArray decryptBytesWithDekPadded(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity,
                                     QByteArray buffer);

}  // namespace crypto_core
