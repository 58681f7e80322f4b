#pragma once
// Which window a run of the program is: every window is its own process, and
// a sub-window is started with "multi_window", its window id and a JSON object
// saying what it shows. Anything else starts the main window.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct SubWindowLaunch {
    enum class Kind { editor, userGuide, slides };
    Kind kind = Kind::editor;
    qint64 windowId = 0;
    QString noteId;
    QString notePath;
    // The guide's language; none follows the settings.
    std::optional<QString> locale;
    // Only the JSON literal true counts.
    bool borderless = false;
};

namespace launch_arguments {

// The sub-window these arguments (without the program name) ask for; none
// when they ask for none or fail the checks of sub_window_args::parse (a
// window id that is no positive integer, text that is no JSON object, an
// unknown "type", a note id that is no plain name or a note path that is not
// that note's file).
std::optional<SubWindowLaunch> parseSubWindow(const QStringList& arguments);

}  // namespace launch_arguments
