#pragma once
// The code editors' own edits: Tab and Shift+Tab indent and outdent by two
// spaces (a whole selection of lines at once), Enter keeps the line's
// indentation. Each answers the new text and selection in one step.
#include <QtCore/QString>

#include <optional>

namespace mermaid_code_edits {

struct Edit {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool operator==(const Edit&) const = default;
};

// `start` and `end` in any order; none when the selection is invalid (below 0).
std::optional<Edit> indent(const QString& text, int start, int end);
// A line without two leading spaces before the caret changes nothing (the key is still taken).
std::optional<Edit> outdent(const QString& text, int start, int end);
std::optional<Edit> newline(const QString& text, int start, int end);

}  // namespace mermaid_code_edits
