#pragma once
// The applications a sub-window run can start: the editor, user-guide and
// slides windows.
#include "app/launch_arguments.h"

#include <functional>

namespace sub_window_apps {

// Runs the sub-window's application to its end and returns its exit code.
using Runner = std::function<int(const SubWindowLaunch&)>;

// The application for a kind of sub-window; empty when it is not built.
Runner runnerFor(SubWindowLaunch::Kind kind);

}  // namespace sub_window_apps
