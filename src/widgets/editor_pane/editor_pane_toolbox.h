#pragma once
// The toolbox beside the note (rich mode only): its controller (open, the
// tab shown, the edge handle's introduction), the open flag the host keeps
// across starts, the command that toggles it, and its Outline tab,
// which follows the pane's outline. The other tabs are made where their
// inputs live (Links: editor_pane_links_tab.h).
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/toolbox/tabs/outline_tab.h"
#include "widgets/toolbox/toolbox_controller.h"

#include <QtCore/QPointer>

class EditorPaneToolbox : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(ToolboxController* controller READ controller CONSTANT)
    // Made on first use; new headings, tasks and caret reach it from then on.
    Q_PROPERTY(OutlineTabState* outlineTab READ outlineTab CONSTANT)

public:
    explicit EditorPaneToolbox(EditorPaneContext& pane);
    ~EditorPaneToolbox() override;

    ToolboxController* controller() const { return controller_; }
    OutlineTabState* outlineTab();
    int tabIndex() const;
    void toggleToolbox();
    // Opens the toolbox on its last tab; nothing when it is open already.
    void openToolbox();
    void openToolboxProperties();

private:
    OutlineTabInputs outlineTabInputs();
    // The outline tab takes the pane's outline again.
    void refreshOutlineTab();

    ToolboxController* controller_ = nullptr;
    bool wasOpen_ = false;
    QPointer<OutlineTabState> outlineTab_;
};
