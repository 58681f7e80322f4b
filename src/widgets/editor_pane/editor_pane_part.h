#pragma once
// One feature of the editor pane (pen mode, the page and its zoom, the save
// chain, ...) in files of its own, owning the state only it uses. The pane
// makes every part once, in the order of the parts list
// (editor_pane_parts.cpp), and calls each at the steps below in that order; a
// part sees the pane through EditorPaneContext and reaches the QML views as
// `paneState.part("<name>")`.
#include <QtCore/QObject>
#include <QtCore/QString>

class EditorPaneContext;
struct RichDocEditorParams;

class EditorPanePart : public QObject {
    Q_OBJECT

public:
    EditorPanePart(EditorPaneContext& pane, const QString& name);
    ~EditorPanePart() override;

    EditorPaneContext& pane() const { return pane_; }

    // The pane and every part exist: wiring that needs the others goes here.
    virtual void paneBuilt() {}
    // A rich editor is being built for the note: the part sets what it owns
    // of the editor's parameters (callbacks, paddings, undo hooks).
    virtual void buildingEditor(RichDocEditorParams& params) {}
    // The new editor is in place (pane().editorItem() answers it).
    virtual void editorBuilt() {}
    // Another note is about to be shown, or the pane goes: what is typed
    // but not taken yet goes to the note still shown.
    virtual void takePendingEdits() {}
    // The pane goes, the editor still there: timers stop, and what is not
    // saved yet is handed on.
    virtual void disposing() {}
    // After disposing: the pane no longer answers callbacks (its alive token
    // has expired), its editor is still there.
    virtual void unmounted() {}

private:
    EditorPaneContext& pane_;
};
