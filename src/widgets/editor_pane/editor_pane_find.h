#pragma once
// Find in the open note: the search bar of the rich editor, or of the source
// field in source mode, and the next and previous match. The commands and
// the toolbar reach it through the pane's operations.
#include "widgets/editor_pane/editor_pane_part.h"

class EditorPaneFind : public EditorPanePart {
    Q_OBJECT

public:
    explicit EditorPaneFind(EditorPaneContext& pane);

    // An empty find in the search bar of the mode shown.
    void activateSearchBar();
    // Rich mode only; the source field's bar has its own buttons.
    void findNext();
    void findPrevious();

    void buildingEditor(RichDocEditorParams& params) override;
};
