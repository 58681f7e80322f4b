// The build folder's absolute path lives in this file alone: in the engine's
// own file it made that file differ in every clone, so the compiler cache
// never reused it.
#include "core/math/formula_engine_module_path.h"

namespace formula_engine_module {

const char* builtPath() { return TESSIK_FORMULA_ENGINE_MODULE; }

}  // namespace formula_engine_module
