// The vault index once opened: the general and the fast record readers, the
// older unsealed forms, and a reload against records already in memory.
#include "services/enc_store/index_codec.h"
#include "services/enc_store/index_record.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QByteArray input = bytesOf(data, size);
    index_codec::isSealed(input);
    refusalsAllowed([&] {
        const IndexRecordList records = index_codec::parseDocument(input);
        // Whatever the general reader accepts, the fast one reads alike.
        const std::vector<StoredRecord> stored = index_codec::decodeDocument(input);
        if (stored.size() != records.size()) std::abort();
        std::vector<QByteArray> known;
        for (const StoredRecord& s : stored) {
            known.push_back(index_codec::encodeRecord(s.record));
            if (IndexRecord::fromJson(s.record.toJson()) != s.record) std::abort();
        }
        if (index_codec::decodeAgainst(input, known).size() != stored.size()) std::abort();
    });
    refusalsAllowed([&] { index_codec::decodeDocument(input); });
    refusalsAllowed([&] { index_codec::parseLegacy(input); });
    return 0;
}
