#pragma once
// Where the build put the formula engine's module.

namespace formula_engine_module {

// The module's absolute path in the build folder.
const char* builtPath();

}  // namespace formula_engine_module
