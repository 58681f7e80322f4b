#include <gtest/gtest.h>

#include "app/start_heap.h"

#include <cstdlib>

#include "utils/sanitizer_runtime.h"

#if defined(__GLIBC__) && !defined(TESSIK_SANITIZER_RUNTIME)
#include <malloc.h>
#define TESSIK_TEST_START_HEAP 1
#endif

namespace {

#if defined(TESSIK_TEST_START_HEAP)
// Free space at the heap's top that trimming could give back.
std::size_t heldAtTop() { return mallinfo2().keepcost; }

// A block that is freed into the heap's top, where a trim happens.
void freeIntoTheTop() {
    void* volatile block = std::malloc(64 * 1024);
    std::free(block);
}
#endif

TEST(StartHeap, ReserveKeepsTheHeapGrownUntilReleasedThenTrimmingReturns) {
#if !defined(TESSIK_TEST_START_HEAP)
    GTEST_SKIP() << "glibc's allocator only";
#else
    constexpr std::size_t kReserve = 4 * 1024 * 1024;
    start_heap::reserve(kReserve);
    freeIntoTheTop();
    EXPECT_GE(heldAtTop(), kReserve - 256 * 1024);

    start_heap::release();
    freeIntoTheTop();
    EXPECT_LT(heldAtTop(), std::size_t(1024 * 1024));
#endif
}

}  // namespace
