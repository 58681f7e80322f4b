// The editor's reaction to focus.
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "core/blocks/virtual_nodes.h"
#include "widgets/rich_doc_editor/rich_doc_editor_parts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_latex_preview.h"
#include "widgets/rich_doc_editor/rich_doc_editor_selection_report.h"
#include "widgets/rich_doc_editor/wys_controller.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"

#include <QtCore/QDebug>

void RichDocEditorState::onFocusChange(bool focused) {
    if (focused) {
        if (suppressEditorCaret_) {
            suppressEditorCaret_ = false;
            Q_EMIT suppressEditorCaretChanged();
        }
        return;
    }
    if (parts_->selectionReport_->lastReportedSelectionRect()) layers().updateSelectionToolbarWys(std::nullopt);
    if (!parts_->latexPreview_->latexPreviewPinned()) parts_->latexPreview_->dismissLatexPreview();
}
