#include "widgets/editor_pane/editor_pane_pen.h"

#include "core/editor/editor_scroll_port.h"
#include "core/page_geometry/page_geometry.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/color_utils.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <algorithm>

EditorPanePen::EditorPanePen(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("pen")) {
    connect(&pane, &EditorPaneContext::noteSwitched, this, &EditorPanePen::availabilityChanged);
    pane.registerOperation(PaneOperation::togglePenMode, [this] { togglePenMode(); }, [this] { return isPenAvailable(); });
    // None on the desktop: the page draws with its own strokes.
    pageInkNative_.attachChannel(PageInkNativeChannel::attach());
}

bool EditorPanePen::isPenAvailable() const {
    const EditorPaneArgs& args = pane().args();
    if (!args.settings.pageInkEnabled || !args.note || !args.note->file().endsWith(QStringLiteral(".md.enc"))) return false;
    try {
        return EncryptedRepo::to() != nullptr;
    } catch (...) {
        return false;
    }
}

void EditorPanePen::togglePenMode() {
    if (isPenAvailable()) setPenMode(!penMode_);
}

void EditorPanePen::setPenMode(bool on) {
    if (penMode_ == on) return;
    penMode_ = on;
    if (WysController* controller = pane().controller()) controller->suppressCaret(on);
    recomputeInkTailPad();
    // The editor's undo state becomes the ink's, or its own again.
    onPageInkUndoStateChanged();
    Q_EMIT penModeChanged();
    // Out of pen mode the keys go back to the text, once the gate is gone.
    if (!on) {
        pane().afterFrame([this] {
            RichDocEditor* item = pane().editorItem();
            if (!penMode_ && item && !item->surface()->hasActiveFocus()) pane().focusEditor();
        });
    }
}

void EditorPanePen::leaveIfUnavailable() {
    if (penMode_ && !isPenAvailable()) setPenMode(false);
}

void EditorPanePen::onPageInkBottomChanged(double bottom) {
    pageInkBottom_ = bottom;
    recomputeInkTailPad();
}

void EditorPanePen::recomputeInkTailPad() {
    RichDocEditor* item = pane().editorItem();
    if (!pane().isMounted() || !item || !item->editorContext()) return;
    const double viewport = item->height();
    const double content = pane().controller()->contentHeight();
    const double pad = page_geometry::inkTailPad(pageInkBottom_, content, inkTailPad_, viewport, penMode_);
    if (pad == inkTailPad_) return;
    inkTailPad_ = pad;
    RichDocEditorParams p = item->editorContext()->params();
    p.pageInkBottomPadding = pad;
    item->setParams(std::move(p));
}

std::optional<QString> EditorPanePen::pageInkBlobId() const {
    const std::shared_ptr<NoteEntry> note = pane().note();
    return note ? note->meta().pageInkBlobId : std::nullopt;
}

PageInkAnchors EditorPanePen::pageInkAnchors() const {
    const std::shared_ptr<NoteEntry> note = pane().note();
    return note ? note->meta().pageInkAnchors.value_or(PageInkAnchors()) : PageInkAnchors();
}

void EditorPanePen::onPageInkBlobIdAssigned(const QString& blobId) {
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note || note->meta().pageInkBlobId == blobId) return;
    note->meta().pageInkBlobId = blobId;
    pane().flushMetaChange();
}

void EditorPanePen::onPageInkAnchorsChanged(const PageInkAnchors& anchors) {
    const std::shared_ptr<NoteEntry> note = pane().note();
    if (!note) return;
    note->meta().pageInkAnchors = anchors;
    // Every save of the strokes re-saves the note; the note store debounces it.
    pane().saveMetaDebounced();
}

void EditorPanePen::onPageInkUndoStateChanged() {
    if (pane().isMounted() && pane().controller()) pane().controller()->refreshPlatformUndoState();
}

void EditorPanePen::persistPageInkToolbarOffset(QPointF offset) {
    const EditorPaneArgs& args = pane().args();
    if (!pane().isMounted()) return;
    if (offset.x() == args.settings.pageInkToolbarDx && offset.y() == args.settings.pageInkToolbarDy) return;
    AppSettings next = args.appSettings;
    next.pageInkToolbarDx = offset.x();
    next.pageInkToolbarDy = offset.y();
    QCoro::connect(pane().handleSettingsChanged(std::move(next)), this, [] {});
}

void EditorPanePen::persistPageInkToolbarVertical(bool vertical) {
    const EditorPaneArgs& args = pane().args();
    if (!pane().isMounted() || vertical == args.settings.pageInkToolbarVertical) return;
    AppSettings next = args.appSettings;
    next.pageInkToolbarVertical = vertical;
    QCoro::connect(pane().handleSettingsChanged(std::move(next)), this, [] {});
}

QString EditorPanePen::inkNoteId() const {
    const std::shared_ptr<NoteEntry> note = pane().note();
    return note ? note->id() : QString();
}

QColor EditorPanePen::inkPaper() const {
    const EditorPaneArgs& args = pane().args();
    return QVcolorWithFallback(args.paperColorHex.isEmpty() ? args.settings.editorPaperColorHex : args.paperColorHex,
                               Qt::white);
}

bool EditorPanePen::nativePencilKit() const { return pane().args().settings.pageInkNativePencilKit; }

bool EditorPanePen::stylusAutoEnter() const { return pane().args().settings.pageInkStylusAutoEnter; }

QPointF EditorPanePen::storedToolbarOffset() const {
    const AppSettings& s = pane().args().settings;
    return {s.pageInkToolbarDx, s.pageInkToolbarDy};
}

bool EditorPanePen::storedToolbarVertical() const { return pane().args().settings.pageInkToolbarVertical; }

void EditorPanePen::scrollEditorBy(double dy) {
    RichDocEditor* editor = pane().editorItem();
    EditorScrollPort* port = editor && editor->editorContext() ? editor->editorContext()->scrollPort() : nullptr;
    if (!port || !port->hasPosition()) return;
    port->jumpTo(std::clamp(port->offset() + dy, 0.0, port->maxExtent()));
}

std::optional<std::pair<bool, bool>> EditorPanePen::pageInkUndoState() const {
    if (!penMode_) return std::nullopt;
    return std::make_pair(pageInkUndo_.canUndo(), pageInkUndo_.canRedo());
}

void EditorPanePen::buildingEditor(RichDocEditorParams& p) {
    std::weak_ptr<bool> alive = pane().aliveToken();
    p.pageInkBottomPadding = inkTailPad_;
    p.onTogglePenMode = [this, alive] {
        if (!alive.expired()) togglePenMode();
    };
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
