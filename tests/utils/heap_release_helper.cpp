// Linked with the program's allocator as the application is: prints what
// heap_release_probe measures there.
#include "utils/heap_release_probe.h"

int main() {
    heap_release_probe::print(heap_release_probe::measure());
    return 0;
}
