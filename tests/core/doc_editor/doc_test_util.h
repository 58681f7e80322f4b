#pragma once
// Shared by the editor tests.
#include "core/doc_editor/document_position.h"

// A caret position inside the text of block `id`.
inline docedit::DocumentPosition at(const QString& id, int offset) {
    return docedit::DocumentPosition::text(id, offset);
}
