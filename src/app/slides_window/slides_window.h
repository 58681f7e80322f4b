#pragma once
// The run of a slides window: a process the main window started to present
// one note's deck, reaching the main window only through its channel.
#include "app/launch_arguments.h"

namespace slides_window {

// Runs the window to its end; the process's exit code.
int run(const SubWindowLaunch& launch);

}  // namespace slides_window
