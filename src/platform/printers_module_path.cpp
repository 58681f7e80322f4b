// The build folder's absolute path lives in this file alone, so that only it
// differs between clones for the compiler cache.
#include "platform/printers_module.h"

namespace printers_module {

const char* builtPath() { return TESSIK_PRINTERS_MODULE; }

}  // namespace printers_module
