#pragma once
// Resident memory around many small blocks made, freed and handed back with
// returnFreedMemoryToSystemHere(), one block kept past them: with glibc that
// block holds the heap's top, so only the call gives the space back. Shared by
// the test's own process and a helper on the program's allocator.
#include "utils/platform_utils.h"

#include <cstdio>
#include <cstring>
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

inline bool parse(const char* text, Figures& f) {
    return std::sscanf(text, "%d %d %ld %ld %ld %ld", &f.allocator, &f.seesArenas, &f.baseKb, &f.heldKb, &f.freedKb,
                       &f.returnedKb) == 6;
}

}  // namespace heap_release_probe
