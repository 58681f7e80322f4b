#pragma once
// The launch arguments of a sub-window: "multi_window", its window id and a
// JSON object naming the kind of window. They arrive on a command line that
// anything running as the user could write, so every part is checked before
// the window uses it.
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct SubWindowArgs {
    enum class Type { editor, userGuide, slides };

    int windowId = 0;
    Type type = Type::editor;
    QString noteId;    // editor, slides
    QString notePath;  // editor, slides
    QString locale;    // user guide; empty for the system's
    bool borderless = false;  // slides

    // The JSON object a main window passes for these arguments.
    Json toJson() const;
    // The command-line arguments after the program name.
    QStringList toArguments() const;

    static QString typeName(Type type);
};

namespace sub_window_args {

inline const QString kMultiWindow = QStringLiteral("multi_window");
// Longest JSON text accepted.
inline constexpr int kMaxJsonBytes = 64 * 1024;

// nullopt when the arguments (after the program name) do not ask for a
// sub-window; ArgumentError (code "bad_window_args") when they do but any
// part is malformed: the id is no positive decimal integer, the text no JSON
// object, the type unknown, a note id not a plain file name, a note path not
// absolute and clean or not the file of that note id, a locale not a
// language tag.
std::optional<SubWindowArgs> parse(const QStringList& arguments);
// The note whose attachments a window started with this JSON object may
// read: a slides window's own note; none for the other kinds.
std::optional<QString> attachmentNoteOf(const std::optional<Json>& windowArguments);

}  // namespace sub_window_args
