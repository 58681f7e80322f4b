// The parts of the editor pane, in the order the pane calls them at each
// step. A new feature of the pane is a part of its own, added here.
#include "widgets/editor_pane/editor_pane_state.h"

#include "widgets/editor_pane/editor_pane_decorations.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"

void EditorPaneState::addParts() {
    parts_.push_back(new EditorPanePage(*this));
    parts_.push_back(new EditorPanePen(*this));
    parts_.push_back(new EditorPaneDecorations(*this));
}
