#pragma once
#include "core/doc_editor/attributed_text.h"
#include "core/doc_editor/nodes.h"

#include <QtCore/QString>

// [start, end) of the text replaced by `inserted`; spans carried over as
// typing would (text right after a styled word is not styled).
docedit::AttributedText replaceKeepingAttributions(const docedit::AttributedText& text, int start, int end,
                                                   const QString& inserted);

// The text node with another text: list items and tasks keep their kind,
// anything else becomes a paragraph with the node's metadata.
docedit::NodePtr cloneTextNodeWithNewText(const docedit::NodePtr& node, const docedit::AttributedText& text);
