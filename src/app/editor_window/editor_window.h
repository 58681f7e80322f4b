#pragma once
// The run of an editor window: a process the main window started for one
// note, reaching the vault only through the main window's channel.
#include "app/launch_arguments.h"

namespace editor_window {

// Runs the window to its end; the process's exit code.
int run(const SubWindowLaunch& launch);

}  // namespace editor_window
