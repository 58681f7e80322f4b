#include "app/launch_arguments.h"

#include "core/window_manager/sub_window_args.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

namespace launch_arguments {

std::optional<SubWindowLaunch> parseSubWindow(const QStringList& arguments) {
    std::optional<SubWindowArgs> args;
    try {
        args = sub_window_args::parse(arguments);
    } catch (...) {
        // Anything running as the user can write a command line: arguments
        // that fail the checks start the main window instead.
        qWarning().noquote() << "[main] sub-window arguments refused:" << failureMessage(std::current_exception());
        return std::nullopt;
    }
    if (!args) return std::nullopt;
    SubWindowLaunch launch;
    launch.windowId = args->windowId;
    launch.noteId = args->noteId;
    launch.notePath = args->notePath;
    launch.borderless = args->borderless;
    switch (args->type) {
    case SubWindowArgs::Type::editor: launch.kind = SubWindowLaunch::Kind::editor; break;
    case SubWindowArgs::Type::slides: launch.kind = SubWindowLaunch::Kind::slides; break;
    case SubWindowArgs::Type::userGuide:
        launch.kind = SubWindowLaunch::Kind::userGuide;
        if (!args->locale.isEmpty()) launch.locale = args->locale;
        break;
    }
    return launch;
}

}  // namespace launch_arguments
