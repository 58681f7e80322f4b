#pragma once
// What the view reports of itself and nearly every part reads: whether it
// holds the keyboard, whether another layer took the input (no caret then),
// where the keyboard rests outside the editor, the view's scroll and layout
// ports, and the count of viewport changes the pane's layers follow.
#include "widgets/rich_doc_editor/change_notifier.h"

#include <functional>

class EditorContext;
class EditorLayoutPort;
class EditorScrollPort;

// What a change of focus sets going in the rest of the editor.
class EditorViewPortsHost {
public:
    virtual ~EditorViewPortsHost() = default;
    // The drafts poll at another pace while the editor has the keyboard.
    virtual void focusChanged() = 0;
    // The selection's toolbar and an unpinned formula preview go with the focus.
    virtual void focusLeft() = 0;
    // The view shows the caret again.
    virtual void caretSuppressionChanged() = 0;
    // The view should take the keyboard.
    virtual void requestFocus() = 0;
};

class EditorViewPorts {
public:
    EditorViewPorts(EditorContext& context, EditorViewPortsHost& host);

    bool editorHasFocus() const { return focused_; }
    void setEditorFocused(bool focused);
    // The view's own focus moved: taking it shows the caret again.
    void onFocusChange(bool focused);
    // Another layer (decorations, page ink, an embedded block) takes the input.
    bool suppressEditorCaret_ = false;

    // Answers whether a text field outside the editor holds the keyboard.
    void setTextFieldHasKeyboard(std::function<bool()> query) { textFieldHasKeyboard_ = std::move(query); }
    // Whether a modal dialog is open over the editor's window.
    void setDialogOver(std::function<bool()> query) { dialogOver_ = std::move(query); }
    // The editor asks for the keyboard on its own: not from a field, for one
    // that leaves it there, and never from an open dialog (a note restored
    // from the trash loads under the vault center).
    bool loadingLeavesKeyboard() const;
    // Asks the view for the keyboard unless it has it or it rests elsewhere (a field, a dialog).
    void ensureFocus();

    // None before the view has laid out.
    void setScrollPort(EditorScrollPort* port) { scrollPort_ = port; }
    void setLayoutPort(EditorLayoutPort* port) { layoutPort_ = port; }
    EditorScrollPort* scrollPort() const { return scrollPort_; }
    EditorLayoutPort* layoutPort() const { return layoutPort_; }
    ChangeNotifier* viewportChangeCounter() { return &viewportChangeCounter_; }
    void notifyViewportChanged();

private:
    EditorContext& context_;
    EditorViewPortsHost& host_;
    bool focused_ = false;
    std::function<bool()> textFieldHasKeyboard_;
    std::function<bool()> dialogOver_;
    EditorScrollPort* scrollPort_ = nullptr;
    EditorLayoutPort* layoutPort_ = nullptr;
    ChangeNotifier viewportChangeCounter_;
};
