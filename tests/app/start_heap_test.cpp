#include <gtest/gtest.h>

#include "app/start_heap.h"

#include <cstdio>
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

// Runs in a process that has only started, as the application's has when it
// reserves; ends it with the checks' outcome.
[[noreturn]] void reserveAndReleaseInAFreshHeap() {
    constexpr std::size_t kReserve = 4 * 1024 * 1024;
    bool held = true;
    start_heap::reserve(kReserve);
    freeIntoTheTop();
    if (const std::size_t top = heldAtTop(); top < kReserve - 256 * 1024) {
        std::fprintf(stderr, "reserved, the heap's top holds %zu bytes\n", top);
        held = false;
    }
    start_heap::release();
    freeIntoTheTop();
    if (const std::size_t top = heldAtTop(); top >= std::size_t(1024 * 1024)) {
        std::fprintf(stderr, "released, the heap's top still holds %zu bytes\n", top);
        held = false;
    }
    std::fflush(stderr);
    std::_Exit(held ? 0 : 1);
}
#endif

// In a process of its own: after the tests before it in this one, the heap had
// megabytes free at its top (glibc had raised its trim threshold on its own
// after a large block came and went) and more in holes, and the reserve's
// blocks freed on that much crossed the trimming bound the reserve sets, so
// the top was trimmed while it was made. The application's heap at its start
// holds none of that.
TEST(StartHeap, ReserveKeepsTheHeapGrownUntilReleasedThenTrimmingReturns) {
#if !defined(TESSIK_TEST_START_HEAP)
    GTEST_SKIP() << "glibc's allocator only";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(reserveAndReleaseInAFreshHeap(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
