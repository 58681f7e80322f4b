#pragma once
// Opening a sealed payload for a parser that reads past the end of its input
// (simdjson): the result keeps spare capacity, so the parser needs no copy.
#include "foundation/crypto/secure_bytes.h"

#include <QtCore/QByteArray>

namespace crypto_core {

// As decryptBytesWithDek, with `spareCapacity` bytes reserved past the end of
// the result.
QByteArray decryptBytesWithDekPadded(const SecureBytes& key, const QByteArray& sealed, qsizetype spareCapacity);

}  // namespace crypto_core
