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
// when they ask for none or cannot be used (too few, a window id that is no
// integer, text that is no JSON object, an unknown "type", a required key
// missing or of the wrong type).
std::optional<SubWindowLaunch> parseSubWindow(const QStringList& arguments);

}  // namespace launch_arguments
