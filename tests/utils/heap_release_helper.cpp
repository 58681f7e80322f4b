// Linked with the program's allocator as the application is: prints what
// heap_release_probe measures there, or with "fits" the room its kept
// blocks are given.
#include "utils/heap_release_probe.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "fits") == 0) {
        heap_release_probe::printFits(heap_release_probe::fits());
        return 0;
    }
    heap_release_probe::print(heap_release_probe::measure());
    return 0;
}
