#pragma once
// The editor's slash menu and Insert menu: blocks through the editor's own
// commands, marks through the formatting part, tables and files through the
// inserts part. Only blocks the editor can show get an action.
#include "core/editor/insert_menu.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <functional>

class EditorPaneInsertMenu : public EditorPanePart {
    Q_OBJECT

public:
    // `openMathPanel` opens the symbol and formula panel on its LaTeX tab.
    EditorPaneInsertMenu(EditorPaneContext& pane, std::function<void()> openMathPanel);

    // The actions of both menus, for the editor shown now.
    InsertMenuActions actions();
    void buildingEditor(RichDocEditorParams& params) override;

private:
    std::function<void()> openMathPanel_;
};
