#include "widgets/editor_pane/editor_pane_decorations.h"

#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

EditorPaneDecorations::EditorPaneDecorations(EditorPaneContext& pane)
    : EditorPanePart(pane, QStringLiteral("decorations")) {
    connect(&pane, &EditorPaneContext::metaChanged, this, &EditorPaneDecorations::decorationLayerChanged);
    connect(&pane, &EditorPaneContext::paperChanged, this, &EditorPaneDecorations::decorationLayerChanged);
    connect(&pane, &EditorPaneContext::loadedChanged, this, &EditorPaneDecorations::decorationLayerChanged);
}

bool EditorPaneDecorations::showsDecorations() const {
    if (disposed_) return false;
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

std::optional<DecorationAnchorResolver> EditorPaneDecorations::decorationAnchorResolver() const {
    if (disposed_) return std::nullopt;
    const WysController* c = pane().controller();
    if (!c || !c->attachedState()) return std::nullopt;
    return DecorationAnchorResolver::forController(*c);
}

QQuickItem* EditorPaneDecorations::decorationViewport() const {
    if (disposed_) return nullptr;
    RichDocEditor* editor = pane().editorItem();
    return editor ? static_cast<QQuickItem*>(editor->surface()) : nullptr;
}

void EditorPaneDecorations::editorBuilt() {
    disconnect(viewport_);
    // The editor's own notifier: the controller attaches to it only once the
    // document has loaded.
    if (RichDocEditor* editor = pane().editorItem(); editor && editor->state()) {
        viewport_ = connect(editor->state()->viewportChangeCounter(), &ChangeNotifier::changed, this,
                            &EditorPaneDecorations::decorationLayerChanged);
    }
    emit decorationLayerChanged();
}

void EditorPaneDecorations::disposing() {
    disposed_ = true;
    disconnect(viewport_);
    disconnect(&pane(), nullptr, this, nullptr);
    emit decorationLayerChanged();
}
