#pragma once
// The print system's side of SystemPrinters lives in a module of its own,
// loaded when the printers are first asked for: Qt's print support brings Qt
// Widgets, and linked into the program the two cost every start about 4 ms
// of loading and relocating before main, printing or not.
class Printers;

namespace printers_module {

// The module's absolute path in the build folder.
const char* builtPath();

// The module's one entry, found by this name: new printers of the print system.
using MakePrintSystem = Printers* (*)();
inline constexpr const char* kMakePrintSystemSymbol = "tessik_make_print_system";

}  // namespace printers_module
