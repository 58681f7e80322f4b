#pragma once
// Sealing a text handed over a part at a time: a writer that makes the parts
// as it is asked for them never holds the whole text.
#include "foundation/crypto/crypto_core.h"

#include <functional>
#include <optional>

namespace crypto_core {

// Parts asked for one at a time, in order, none once they are all given.
using PartSource = std::function<std::optional<QByteArray>()>;
// The sealed text of the parts joined, as encryptPartsWithDekInto gives for
// them side by side; each part is let go once it is sealed.
void encryptPartsWithDekInto(const SecureBytes& key, const PartSource& parts, const SealSink& sink);
void encryptPartsWithDekInto(const SecureBytes& key, const QByteArray& nonce, const PartSource& parts,
                             const SealSink& sink);

}  // namespace crypto_core
