#pragma once
// One line of inline Markdown to attributed text for the editor: delimiters
// become invisible sentinel pairs (marked "inline_code_marker") around the
// styled run, "$…$" formulas become inline placeholders, and links are marked.
#include "core/doc_editor/attributed_text.h"

#include <QtCore/QStringList>

namespace doc_codec {

// With inFence the line is code and comes back as plain text.
docedit::AttributedText toDisplayWithStyling(const QString& line, bool inFence = false);

// The text with each "$…$" formula replaced by one U+FFFC; the formulas'
// sources are appended to `latex` in order.
QString replaceInlineMathDollarWithPlaceholder(const QString& text, QStringList& latex);

// Styles the text between pairs of the bold, italics, strikethrough,
// underline, superscript and subscript sentinels and hides the sentinels.
docedit::AttributedText applyVisualStylesFromSentinels(const QString& text);

}  // namespace doc_codec
