#pragma once
// The editor document written as the app's Markdown: one pass over the nodes,
// each kind in its own fixed form. Paragraphs that carry the app's block
// kinds are told apart by their metadata. The editor pane keeps the result as
// the note's Markdown, so everything written here must read back through the
// Markdown reader.
#include "core/doc_editor/nodes.h"

namespace doc_codec {

// Reads task reminders from the application-wide map.
QString exportMarkdown(const QList<docedit::NodePtr>& nodes);

// A backtick fence longer than any run of backticks in the text (at least
// three), so code that holds a fence line stays inside its block.
QString codeFenceFor(const QString& text);

}  // namespace doc_codec
