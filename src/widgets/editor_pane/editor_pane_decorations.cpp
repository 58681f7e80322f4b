#include "widgets/editor_pane/editor_pane_decorations.h"

#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_context.h"

EditorPaneDecorations::EditorPaneDecorations(EditorPaneContext& pane)
    : EditorPanePart(pane, QStringLiteral("decorations")) {}

bool EditorPaneDecorations::showsDecorations() const {
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note || !note->meta().styleOverride) return true;
    return note->meta().styleOverride->showDecorations.value_or(true);
}

DecorationLayerInputs EditorPaneDecorations::decorationLayerInputs() const {
    const EditorPaneArgs& args = pane().args();
    DecorationLayerInputs in;
    if (args.note) in.decorations = args.note->meta().decorations.value_or(QList<Decoration>());
    in.paperColorHex = args.paperColorHex.isEmpty() ? args.settings.editorPaperColorHex : args.paperColorHex;
    in.scale = args.settings.editorFontSize / 16.5;
    in.noteId = pane().isPrimaryJsonNote() ? pane().noteId() : QString();
    return in;
}
