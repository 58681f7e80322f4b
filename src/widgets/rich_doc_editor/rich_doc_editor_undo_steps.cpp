#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"

#include "widgets/rich_doc_editor/editor_command_port.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

EditorUndo::EditorUndo(EditorContext& context, EditorUndoHost& host) : context_(context), host_(host) {}

void EditorUndo::undoWys() {
    host_.ime().breakImeCompositionSoft();
    EditorHistory& history = host_.history();
    // A large note's top or placeholder stands for the note: a snapshot taken
    // meanwhile is of no document the note had, and the whole note comes next.
    if (host_.loading() || history.undoStack().isEmpty()) return;
    // The capture must see the live document, not the last emitted draft.
    host_.drafts().setDraftDirty(true);
    host_.drafts().forgetLastDraftJson();
    history.stepBack();
}

void EditorUndo::redoWys() {
    host_.ime().breakImeCompositionSoft();
    if (host_.loading()) return;
    host_.history().stepForward();
}

bool EditorUndo::canUndo() const {
    const RichDocEditorParams& params = context_.params();
    if (params.externalUndoState) {
        if (auto s = params.externalUndoState()) return s->canUndo;
    }
    return host_.history().historyState().canUndo;
}

bool EditorUndo::canRedo() const {
    const RichDocEditorParams& params = context_.params();
    if (params.externalUndoState) {
        if (auto s = params.externalUndoState()) return s->canRedo;
    }
    return host_.history().historyState().canRedo;
}

void EditorUndo::handlePlatformUndo(UndoDirection direction) {
    if (!context_.mounted()) return;
    const RichDocEditorParams& params = context_.params();
    if (direction == UndoDirection::Undo) {
        if (params.interceptUndo && params.interceptUndo()) return;
        host_.commands().undoWys();
    } else {
        if (params.interceptRedo && params.interceptRedo()) return;
        host_.commands().redoWys();
    }
}

void EditorUndo::handlePlatformUndoFocusChange() {
    if (!context_.mounted()) return;
    PlatformUndoManager& manager = PlatformUndoManager::instance();
    if (host_.focused()) {
        manager.setClient(this);
        manager.setUndoState(canUndo(), canRedo());
    } else if (manager.client() == this) {
        manager.setClient(nullptr);
    }
}

void EditorUndo::historyStateChanged() {
    PlatformUndoManager& manager = PlatformUndoManager::instance();
    // While pen mode is on, the Edit menu follows the page ink's history.
    if (manager.client() == this) manager.setUndoState(canUndo(), canRedo());
}

void EditorUndo::release() {
    if (PlatformUndoManager::instance().client() == this) PlatformUndoManager::instance().setClient(nullptr);
}
