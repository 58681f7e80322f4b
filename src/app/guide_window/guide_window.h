#pragma once
// The user guide in a window of its own: a run of the program started by
// the main window, showing the guide page in the settings' theme and
// language, and closing itself once the main window stops answering.
#include "app/launch_arguments.h"
#include "core/window_manager/main_window_liveness.h"
#include "utils/json.h"

#include <QtCore/QRect>
#include <QtCore/QSize>

#include <optional>

namespace guide_window {

// Three quarters of the main window's width held to 1100 .. 1600, four
// fifths of its height held to 700 .. 1000.
QSize sizeFor(const QSize& mainWindow);
// The frame beside the main window: 60 right and 40 down of its corner,
// (150, 100) when that corner is unknown.
QRect frameFor(std::optional<QPoint> mainCorner, const QSize& mainWindow);
// The launch arguments the main window starts it with.
Json launchArguments(const QString& locale);

// How it watches the main window: a ping every 2 s, each given 2 s, three
// missed in a row close it.
MainWindowLiveness::Options livenessOptions();
// Only a hidden or suspended application stops the watch; an inactive
// window (the user in another window) does not.
bool stopsLiveness(Qt::ApplicationState state);

// Runs the window to its end; the process's exit code.
int run(const SubWindowLaunch& launch);

}  // namespace guide_window
