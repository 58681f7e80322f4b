// The editor's reaction to focus, and the controller's calls that end here.
#include "widgets/rich_doc_editor/rich_doc_editor_ai.h"
#include "core/blocks/virtual_nodes.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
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
    if (selectionReport_->lastReportedSelectionRect()) layers().updateSelectionToolbarWys(std::nullopt);
    if (!latexPreview_->latexPreviewPinned()) latexPreview_->dismissLatexPreview();
}

// ---- Operations of the editing-behaviour and paste layers -------------------
// They land with those layers; until then the controller's calls end here.

void RichDocEditorState::insertLink() { insertUniversalLink(); }
void RichDocEditorState::insertUniversalLink() { auto running = links_->insertUniversalLinkAsync(); }
QStringList RichDocEditorState::getCanvasLabelsFromOutside() const { return ai_->canvasLabels(); }
bool RichDocEditorState::addAiCanvasDataFromOutside(const QVariantMap& data) { return ai_->addAiCanvasData(data); }
