// "mk.json" is public and travels with the vault: any text must parse or be
// refused, and what parses must write back and parse again.
#include "services/enc_store/mk_file.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QByteArray input = bytesOf(data, size);
    refusalsAllowed([&] {
        const MkFile mk = MkFile::parse(input);
        if (MkFile::parse(mk.toBytes()).toJson() != mk.toJson()) std::abort();
    });
    mkFingerprintOf(input);
    return 0;
}
