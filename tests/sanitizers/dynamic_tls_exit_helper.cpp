// Loads a library with a thread-local, has the C library allocate that
// thread-local's block 16 bytes into a page, and ends: the leak check at exit
// must run through. clang 14's checker takes the 16 bytes before such a block
// for a header of the C library's, reads where the block starts from it, and
// its tracer crashed scanning from there (scripts/sanitize.sh turns that guess
// off). Exit status 2: the block could not be put there, which tests nothing.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// 8-byte blocks held while looking for one at the page offset; each of the
// allocator's pages of them holds 128.
constexpr int kMaxHeld = 4096;
void* held[kMaxHeld];
}  // namespace

// Freed blocks go back to the thread's cache at once, so the next allocation
// of their size gets the one just freed.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    if (!module) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        return 2;
    }
    auto slot = reinterpret_cast<long* (*)()>(dlsym(module, "tessik_dynamic_tls_slot"));
    if (!slot) {
        std::fprintf(stderr, "dlsym: %s\n", dlerror());
        return 2;
    }
    int count = 0;
    void* block = nullptr;
    while (count < kMaxHeld) {
        block = std::malloc(sizeof(long));
        if ((reinterpret_cast<std::uintptr_t>(block) & 4095) == 16) break;
        held[count++] = block;
        block = nullptr;
    }
    if (block) std::free(block);
    long* value = slot();
    *value = 1;
    const bool placed = block && value == block;
    for (int i = 0; i < count; ++i) std::free(held[i]);
    if (!placed) {
        std::fprintf(stderr, "the thread-local's block is at %p, not at the freed %p\n", static_cast<void*>(value), block);
        return 2;
    }
    std::printf("thread-local block at %p\n", static_cast<void*>(value));
    return 0;
}
