// What the menus and the selection toolbar read of the editor itself: whether
// the in-editor AI actions may show, and the paper and ink colours they are
// drawn in. What they reflect of the selection and apply is the formatting
// part's (rich_doc_editor_formatting.h).
#include "core/ai/ai_service.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"

bool RichDocEditorState::aiWritingAvailable() const {
    return parts_->ai_->backend().providerConfigured() && !params_.noteHasPassword;
}

QColor RichDocEditorState::menuPaperColor() const {
    return params_.paperColorHex.isEmpty() ? QColor(Qt::white) : colorFromHex(params_.paperColorHex, Qt::white);
}

QColor RichDocEditorState::menuInkColor() const { return inkColorFor(params_.paperColorHex, params_.fontColorHex); }
