#pragma once
// The rules of the header's four text fields that do not depend on a view:
// what a commit sends, how a paste or cut changes a field, and which titles
// count as the automatic date titles of new notes.
#include <QtCore/QString>

#include <optional>

enum class NoteHeaderField { title, subtitle, authorLine, abstractText };

namespace note_header_fields {

// ECMAScript source of the automatic date title pattern; matched case-insensitively.
const QString& defaultDateTitlePattern();
// Whether the trimmed title is such an automatic date title.
bool looksLikeDefaultDateTitle(const QString& title);

// What a commit of the title sends: the trimmed text when it differs from the
// note's title (it may be empty; the pane refuses an empty title), else nothing.
std::optional<QString> titleToCommit(const QString& fieldText, const QString& currentTitle);

// What a commit of subtitle, author line or abstract sends. `send` is false
// when the trimmed text equals the note's value (absent counts as empty);
// `value` is none when the field was emptied, which clears it.
struct OptionalFieldCommit {
    bool send = false;
    std::optional<QString> value;
};
OptionalFieldCommit optionalFieldToCommit(const QString& fieldText, const std::optional<QString>& currentValue);

// A field's text and caret after an edit.
struct FieldEdit {
    QString text;
    int caret = 0;
};

// Pasted text as a field takes it: single-line fields turn every run of line
// breaks into one space; the abstract keeps them.
QString pastedTextForField(const QString& pasted, bool multiline);
// Inserting at the selection; an invalid selection (either end below zero)
// appends at the end. Ends are clamped to the text the field holds now.
FieldEdit pasteIntoField(const QString& text, int selectionStart, int selectionEnd, const QString& pasted,
                         bool multiline);
// A valid, non-empty selection of the text.
bool hasRangeSelection(int selectionStart, int selectionEnd);
// The text without the selection, caret at its start; none for an empty or
// invalid selection.
std::optional<FieldEdit> cutFromField(const QString& text, int selectionStart, int selectionEnd);
// The selected text, none for an empty or invalid selection.
std::optional<QString> selectedText(const QString& text, int selectionStart, int selectionEnd);

// Arrow Down leaves the title for the body unless a line feed follows the
// caret (a wrapped title has none) or the selection is not a caret.
bool arrowDownLeavesTitle(const QString& text, int selectionStart, int selectionEnd);

}  // namespace note_header_fields
