#include "widgets/editor_pane/editor_pane_find.h"

#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/markdown_source_mode.h"
#include "widgets/rich_doc_editor/rich_doc_editor_find.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

EditorPaneFind::EditorPaneFind(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("find")) {
    using O = PaneOperation;
    pane.registerOperation(O::activateSearchBar, [this] { activateSearchBar(); });
    pane.registerOperation(O::findNext, [this] { findNext(); });
    pane.registerOperation(O::findPrevious, [this] { findPrevious(); });
}

void EditorPaneFind::activateSearchBar() {
    if (!pane().isWysiwyg()) {
        pane().source()->activateSearchBar();
        return;
    }
    WysController* controller = pane().controller();
    if (!controller) return;
    if (RichDocEditorState* state = controller->attachedState()) state->find().openFindPanel(false);
}

void EditorPaneFind::findNext() {
    if (pane().isWysiwyg() && pane().controller()) pane().controller()->findNext();
}

void EditorPaneFind::findPrevious() {
    if (pane().isWysiwyg() && pane().controller()) pane().controller()->findPrev();
}

void EditorPaneFind::buildingEditor(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    p.onActivateSearchBar = [this, alive] {
        if (!alive.expired()) activateSearchBar();
    };
}
