#pragma once
// Resident memory around many small blocks made, freed and handed back with
// returnFreedMemoryToSystemHere(), one block kept past them: with glibc that
// block holds the heap's top, so only the call gives the space back. Shared by
// the test's own process and a helper on the program's allocator. And the
// room the allocator gives the blocks kept by the hundred thousand.
#include "services/enc_store/index_codec.h"
#include "services/enc_store/index_record.h"
#include "utils/heap_block.h"
#include "utils/platform_utils.h"
#include "utils/text_block.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace heap_release_probe {

constexpr std::size_t kBlock = 200;
constexpr std::size_t kBlocks = 320'000;  // about 64 MB
constexpr long kMadeKb = long(kBlock * kBlocks / 1024);

inline long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

struct Figures {
    int allocator = -1;  // HeapAllocator
    int seesArenas = -1;
    long baseKb = 0, heldKb = 0, freedKb = 0, returnedKb = 0;
};

inline Figures measure() {
    Figures f;
    f.allocator = int(heapAllocator());
    f.seesArenas = onMainArena().has_value() ? 1 : 0;
    // Whatever ran before in this process may have left freed space resident
    // that the blocks would reuse unseen: glibc's own trim clears it, not the
    // call measured.
    ::malloc_trim(0);
    f.baseKb = residentKb();
    std::vector<char*> blocks(kBlocks);
    for (char*& b : blocks) {
        b = new char[kBlock];
        std::memset(b, 1, kBlock);
    }
    char* const kept = new char[kBlock];
    std::memset(kept, 1, kBlock);
    f.heldKb = residentKb();
    for (char* b : blocks) delete[] b;
    std::vector<char*>().swap(blocks);
    f.freedKb = residentKb();
    returnFreedMemoryToSystemHere();
    f.returnedKb = residentKb();
    delete[] kept;
    return f;
}

inline void print(const Figures& f) {
    std::printf("%d %d %ld %ld %ld %ld\n", f.allocator, f.seesArenas, f.baseKb, f.heldKb, f.freedKb, f.returnedKb);
}

// The room the allocator serving malloc gave a kept block (Qt's header, its
// text and terminator), and the most it should give: blocks of shared texts
// are sized to fit 8 KiB, and a saved form is copied out at its length.
struct Fit {
    std::string what;
    long most = 0, given = 0;
};

inline long givenFor(const QArrayData* d) { return long(::malloc_usable_size(const_cast<QArrayData*>(d))); }

inline std::vector<Fit> fits() {
    std::vector<Fit> out;
    // A record's saved form, as every record of an opened vault keeps one.
    Json wraps = Json::object();
    wraps["mk"] = Json{{"ct", "c2VhbGVkIGtleSBvZiB0aGUgbm90ZQ=="}, {"nonce", "bm9uY2Ugb2YgaXQ="}, {"mac", "bWFjIG9mIGl0"}};
    const IndexRecord record = IndexRecord::make(QStringLiteral("3f2a9c1e-5b7d-4e8f-a6c2-9d1b0e4f7a35"),
                                                 QStringLiteral("note"), QStringLiteral("A title of some words"),
                                                 {QStringLiteral("tag-one"), QStringLiteral("tag-two")}, false, false,
                                                 false, 1700000000000, 1700000000001, wraps);
    QByteArray form = index_codec::encodeRecord(record, true);
    const long formNeeds = long(2 * sizeof(QArrayData)) + long(form.size());
    out.push_back({"record form", formNeeds * 3 / 2, givenFor(form.data_ptr().d_ptr())});
    constexpr long kBlock = 8 * 1024;
    QString text(sharedBlockUnits(kBlock, sizeof(QChar)), Qt::Uninitialized);
    out.push_back({"shared text block", kBlock, givenFor(text.data_ptr().d_ptr())});
    QByteArray bytes(sharedBlockUnits(kBlock, 1), Qt::Uninitialized);
    out.push_back({"shared byte block", kBlock, givenFor(bytes.data_ptr().d_ptr())});
    TextBlock block;
    QString title = block.fromUtf8("a title");
    out.push_back({"text block", kBlock, givenFor(title.data_ptr().d_ptr())});
    return out;
}

inline void printFits(const std::vector<Fit>& all) {
    for (const Fit& f : all) std::printf("%ld %ld %s\n", f.most, f.given, f.what.c_str());
}

inline std::vector<Fit> parseFits(const char* text) {
    std::vector<Fit> out;
    long most = 0, given = 0;
    int used = 0;
    char what[64];
    while (std::sscanf(text, "%ld %ld %63[^\n]\n%n", &most, &given, what, &used) == 3) {
        out.push_back({what, most, given});
        text += used;
    }
    return out;
}

inline bool parse(const char* text, Figures& f) {
    return std::sscanf(text, "%d %d %ld %ld %ld %ld", &f.allocator, &f.seesArenas, &f.baseKb, &f.heldKb, &f.freedKb,
                       &f.returnedKb) == 6;
}

}  // namespace heap_release_probe
