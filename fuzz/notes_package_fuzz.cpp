// A notes package as the user picks it: read whole before any note is made,
// refused or failed with a reason, never with anything else.
#include "import/notes_package_reader.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const notes_package_reader::Inspection i = notes_package_reader::inspect(bytesOf(data, size));
    // One reason at most, and a refused package yields no notes to make.
    if (!i.refusal.isEmpty() && !i.error.isEmpty()) std::abort();
    if (!i.refusal.isEmpty() && (i.items > 0 || i.noteEntries > 0)) std::abort();
    return 0;
}
