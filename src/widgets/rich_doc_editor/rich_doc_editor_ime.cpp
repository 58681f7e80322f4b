// Overlays of other layers that take the keyboard from the editor, counted
// so that nested ones give it back only when the last one closes.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

void RichDocEditorState::suspendImeForOverlay() {
    ++imeOverlaySuspendCount_;
    if (!suppressEditorCaret_) {
        suppressEditorCaret_ = true;
        Q_EMIT suppressEditorCaretChanged();
    }
    if (focused_) Q_EMIT focusReleaseRequested();
}

void RichDocEditorState::resumeImeAfterOverlay() {
    if (imeOverlaySuspendCount_ > 0) --imeOverlaySuspendCount_;
    if (imeOverlaySuspendCount_ > 0) return;
    // Also without a counted suspension: the table ends its overlays this way.
    if (suppressEditorCaret_) {
        suppressEditorCaret_ = false;
        Q_EMIT suppressEditorCaretChanged();
    }
    // A cell committed because the user clicked another field must not pull
    // the keyboard back from that field.
    addPostFrameCallback([this] {
        if (mounted_ && !focused_ && !(focusHeldElsewhere_ && focusHeldElsewhere_())) Q_EMIT focusRequested();
    });
}
