#include "widgets/rich_doc_editor/rich_doc_editor_view_ports.h"

#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

EditorViewPorts::EditorViewPorts(EditorContext& context, EditorViewPortsHost& host) : context_(context), host_(host) {}

void EditorViewPorts::setEditorFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    host_.focusChanged();
}

void EditorViewPorts::onFocusChange(bool focused) {
    if (focused) {
        if (suppressEditorCaret_) {
            suppressEditorCaret_ = false;
            host_.caretSuppressionChanged();
        }
        return;
    }
    host_.focusLeft();
}

bool EditorViewPorts::loadingLeavesKeyboard() const {
    if (dialogOver_ && dialogOver_()) return true;
    return context_.params().leavesKeyboardToAField && textFieldHasKeyboard_ && textFieldHasKeyboard_();
}

void EditorViewPorts::ensureFocus() {
    if (context_.mounted() && !focused_ && !loadingLeavesKeyboard()) host_.requestFocus();
}

void EditorViewPorts::notifyViewportChanged() {
    if (context_.mounted()) viewportChangeCounter_.notify();
}
