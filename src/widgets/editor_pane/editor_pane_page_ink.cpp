// The note's side of page ink: the blob id and anchors the ink layer
// reports, its toolbar preferences, undo in pen mode, and where an export
// places ink on the page; what the decoration overlay is given.
#include "widgets/editor_pane/editor_pane_state.h"

#include "models/note_model.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

std::optional<QString> EditorPaneState::pageInkBlobId() const {
    return args_.note ? args_.note->meta().pageInkBlobId : std::nullopt;
}

PageInkAnchors EditorPaneState::pageInkAnchors() const {
    return args_.note ? args_.note->meta().pageInkAnchors.value_or(PageInkAnchors()) : PageInkAnchors();
}

void EditorPaneState::onPageInkBlobIdAssigned(const QString& blobId) {
    if (!args_.note || args_.note->meta().pageInkBlobId == blobId) return;
    args_.note->meta().pageInkBlobId = blobId;
    flushMetaChange();
}

void EditorPaneState::onPageInkAnchorsChanged(const PageInkAnchors& anchors) {
    if (!args_.note) return;
    args_.note->meta().pageInkAnchors = anchors;
    // Every save of the strokes re-saves the note; the note store debounces it.
    triggerSettingsSave();
}

void EditorPaneState::onPageInkUndoStateChanged() {
    if (mounted_ && controller_) controller_->refreshPlatformUndoState();
}

void EditorPaneState::persistPageInkToolbarOffset(QPointF offset) {
    if (!mounted_) return;
    if (offset.x() == args_.settings.pageInkToolbarDx && offset.y() == args_.settings.pageInkToolbarDy) return;
    AppSettings next = args_.appSettings;
    next.pageInkToolbarDx = offset.x();
    next.pageInkToolbarDy = offset.y();
    QCoro::connect(handleSettingsChanged(std::move(next)), this, [] {});
}

void EditorPaneState::persistPageInkToolbarVertical(bool vertical) {
    if (!mounted_ || vertical == args_.settings.pageInkToolbarVertical) return;
    AppSettings next = args_.appSettings;
    next.pageInkToolbarVertical = vertical;
    QCoro::connect(handleSettingsChanged(std::move(next)), this, [] {});
}

std::optional<std::pair<bool, bool>> EditorPaneState::pageInkUndoState() const {
    if (!penMode_) return std::nullopt;
    return std::make_pair(pageInkUndo_.canUndo(), pageInkUndo_.canRedo());
}

void EditorPaneState::wirePageInk(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = alive_;
    p.externalUndoState = [this, alive]() -> std::optional<WysUndoState> {
        if (alive.expired()) return std::nullopt;
        const std::optional<std::pair<bool, bool>> ink = pageInkUndoState();
        if (!ink) return std::nullopt;
        return WysUndoState{ink->first, ink->second};
    };
    // In pen mode the text's own history is left alone.
    p.interceptUndo = [this, alive] {
        if (alive.expired() || !penMode_) return false;
        pageInkUndo_.undo();
        return true;
    };
    p.interceptRedo = [this, alive] {
        if (alive.expired() || !penMode_) return false;
        pageInkUndo_.redo();
        return true;
    };
}

Json EditorPaneState::exportEditorMetadata() const {
    Json meta = Json::object();
    meta["_export_editor_margin_left_px"] = getEditorMarginLeftPx();
    meta["_export_editor_margin_top_px"] = getEditorMarginTopPx();
    if (const std::optional<QSizeF> page = getEditorPageSizePx()) {
        meta["_export_editor_page_w_px"] = page->width();
        meta["_export_editor_page_h_px"] = page->height();
    }
    return meta;
}

bool EditorPaneState::showsDecorations() const {
    if (!args_.note || !args_.note->meta().styleOverride) return true;
    return args_.note->meta().styleOverride->showDecorations.value_or(true);
}

DecorationLayerInputs EditorPaneState::decorationLayerInputs() const {
    DecorationLayerInputs in;
    if (args_.note) in.decorations = args_.note->meta().decorations.value_or(QList<Decoration>());
    in.paperColorHex = args_.paperColorHex.isEmpty() ? args_.settings.editorPaperColorHex : args_.paperColorHex;
    in.scale = args_.settings.editorFontSize / 16.5;
    in.noteId = isPrimaryJsonNote() ? noteId() : QString();
    return in;
}
