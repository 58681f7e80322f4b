#pragma once
// The plain text of the live document, for the footer's word count and for
// owners that want the note's text without waiting for a draft.
#include "core/doc_editor/nodes.h"

namespace doc_codec {

// The title (when not empty) on its own line, then the text of every
// paragraph, list item and task, table cell, collapsible title and body, and
// the node texts and edge labels of whiteboards. Images and the virtual
// header and footer add nothing.
QString computeLivePlainText(const QString& noteTitle, const QList<docedit::NodePtr>& nodes);

}  // namespace doc_codec
