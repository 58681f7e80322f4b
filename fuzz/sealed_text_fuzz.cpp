// Sealed text as sync brings it from another device: the envelope must be
// refused cleanly, whatever its shape.
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/secure_bytes.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    static const SecureBytes key(QByteArray(crypto_core::kKeyBytes, '\x5a').constData(), crypto_core::kKeyBytes);
    const QByteArray input = bytesOf(data, size);
    refusalsAllowed([&] { crypto_core::decryptBytesWithDek(key, input); });
    refusalsAllowed([&] { crypto_core::decryptTextWithDek(key, input); });
    return 0;
}
