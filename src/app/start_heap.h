#pragma once
// The main thread's heap grows by about 5.5 MB from `main` to the welcome's
// first frame (the type loader allocates from it too), and every page of it
// came in through a page fault of its own, 1,300 a start. Reserved at once
// and its pages made present in one call, the start finds them there. The
// heap keeps what the start did not use until the first frame, then the
// allocator trims as before.
#include <cstddef>

namespace start_heap {

// Grows the heap by `bytes` and has the kernel make its pages present. Does
// nothing where the allocator's bounds come from the environment, or under
// another allocator than glibc's.
void reserve(std::size_t bytes);
// The allocator gives unused heap back to the system again, as before reserve().
void release();

}  // namespace start_heap
