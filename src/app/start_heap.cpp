#include "app/start_heap.h"

#include <QtCore/QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "utils/platform_utils.h"
#include "utils/sanitizer_runtime.h"

#if defined(__GLIBC__) && !defined(TESSIK_SANITIZER_RUNTIME)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define TESSIK_START_HEAP 1
#endif

namespace start_heap {

namespace {
bool reserved = false;
// glibc's own, which nothing else in the program changes.
constexpr int kDefaultTrimThreshold = 128 * 1024;
}  // namespace

void reserve(std::size_t bytes) {
#if defined(TESSIK_START_HEAP)
    // Another allocator does not grow the break, which the loop below waits for.
    if (reserved || heapAllocator() != HeapAllocator::glibc || qEnvironmentVariableIsSet("MALLOC_TRIM_THRESHOLD_") ||
        qEnvironmentVariableIsSet("MALLOC_MMAP_THRESHOLD_"))
        return;
    // Freed, the blocks stay at the heap's top while trimming waits for more
    // than this.
    if (::mallopt(M_TRIM_THRESHOLD, int(bytes) * 2) != 1) return;
    reserved = true;
    char* const before = static_cast<char*>(::sbrk(0));
    // Blocks under the bound for blocks of pages of their own (128 KiB),
    // each growing the heap's top; held through a volatile array, since the
    // compiler may drop a block freed unused.
    constexpr std::size_t kBlock = 96 * 1024;
    constexpr std::size_t kMaxBlocks = 256;
    void* volatile blocks[kMaxBlocks] = {};
    std::size_t n = 0;
    while (n < kMaxBlocks && static_cast<char*>(::sbrk(0)) - before < std::ptrdiff_t(bytes)) blocks[n++] = std::malloc(kBlock);
    char* const after = static_cast<char*>(::sbrk(0));
    while (n > 0) std::free(blocks[--n]);
    if (before != reinterpret_cast<char*>(-1) && after > before) {
        const long page = ::sysconf(_SC_PAGESIZE);
        const auto from = reinterpret_cast<std::uintptr_t>(before) & ~std::uintptr_t(page - 1);
        (void)::madvise(reinterpret_cast<void*>(from), std::size_t(reinterpret_cast<std::uintptr_t>(after) - from), MADV_POPULATE_WRITE);
    }
#else
    (void)bytes;
#endif
}

void release() {
#if defined(TESSIK_START_HEAP)
    if (!std::exchange(reserved, false)) return;
    (void)::mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
#endif
}

}  // namespace start_heap
