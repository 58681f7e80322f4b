// The editor's input method: its client and filter, the composing query and
// break, and the overlays of other layers that take the keyboard, counted so
// that nested ones give it back only when the last one closes.
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"

#include "widgets/rich_doc_editor/editor_context.h"

EditorIme::EditorIme(EditorContext& context, EditorImeHost& host) : context_(context), host_(host) {}

EditorIme::~EditorIme() = default;

void EditorIme::attachEditor(docedit::Editor* editor) {
    client_.reset();
    if (!editor) return;
    client_ = std::make_unique<docedit::ImeInputClient>(editor);
    client_->setDeltaInterceptor(imeInterceptor_.asInterceptor());
}

bool EditorIme::isMacOSImeComposingActive() const { return client_ && client_->isComposing(); }

void EditorIme::breakImeCompositionSoft() {
    if (!isMacOSImeComposingActive()) return;
    // The platform's input method commits what it holds; what is already in
    // the text stays there either way.
    host_.requestPlatformCommit();
    if (isMacOSImeComposingActive()) client_->finishComposing();
}

void EditorIme::finishComposing() {
    if (isMacOSImeComposingActive()) client_->finishComposing();
}

void EditorIme::suspendImeForOverlay() {
    ++imeOverlaySuspendCount_;
    if (!host_.editorCaretSuppressed()) host_.setEditorCaretSuppressed(true);
    if (host_.editorFocused()) host_.releaseFocus();
}

void EditorIme::resumeImeAfterOverlay() {
    if (imeOverlaySuspendCount_ > 0) --imeOverlaySuspendCount_;
    if (imeOverlaySuspendCount_ > 0) return;
    // Also without a counted suspension: the table ends its overlays this way.
    if (host_.editorCaretSuppressed()) host_.setEditorCaretSuppressed(false);
    // A cell committed because the user clicked another field must not pull
    // the keyboard back from that field.
    context_.addPostFrameCallback([this] {
        if (context_.mounted() && !host_.editorFocused() && !(focusHeldElsewhere_ && focusHeldElsewhere_())) host_.requestFocus();
    });
}
