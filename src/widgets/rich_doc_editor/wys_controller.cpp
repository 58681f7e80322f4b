#include "widgets/rich_doc_editor/wys_controller.h"

#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include <QtCore/QDebug>

void WysController::attach(RichDocEditorState* state) {
    state_ = state;
    if (!state) return;
    QPointer<RichDocEditorState> attached(state);
    state->postTask([this, attached, guard = QPointer<WysController>(this)] {
        if (!guard || !attached || attached != state_ || !attached->mounted()) return;
        const WysUndoState s = attached->historyState();
        syncHistoryState(s.canUndo, s.canRedo);
    });
}

RichDocEditorState* WysController::attachedState() const { return state_; }

void WysController::detach(RichDocEditorState* state) {
    if (state_ == state) state_ = nullptr;
}

void WysController::syncHistoryState(bool canUndo, bool canRedo) {
    if (undoState_.canUndo == canUndo && undoState_.canRedo == canRedo) return;
    undoState_ = WysUndoState{canUndo, canRedo};
    Q_EMIT undoStateChanged();
}

bool WysController::mountedEditor() const { return state_ && state_->mounted(); }

void WysController::safeExecute(const std::function<void(RichDocEditorState&)>& command) {
    if (!mountedEditor()) {
        qDebug() << "[WysController] Command ignored: State is null or unmounted.";
        return;
    }
    RichDocEditorState& s = *state_;
    if (auto sel = s.getCurrentSelection()) lastKnownSelection_ = sel;
    if (!s.getCurrentSelection() || !s.editorHasFocus()) {
        if (!s.editorHasFocus()) s.ensureFocus();
        if (lastKnownSelection_ && s.document() && s.document()->contains(lastKnownSelection_->base.nodeId)) {
            s.setSelection(lastKnownSelection_);
        }
    }
    s.noteUserInput();
    command(s);
}

bool WysController::flushDraftNow(const QString& reason) {
    if (!mountedEditor() || state_->isLoading_ || !state_->draftDirty_) return false;
    state_->emitDraftNowFromDoc(reason);
    return true;
}

bool WysController::forceEmitDraft() {
    if (!mountedEditor() || state_->isLoading_) return false;
    state_->emitDraftNowFromDoc(QStringLiteral("force_cache_refresh"));
    return true;
}

std::optional<Json> WysController::getCurrentDraftJson() {
    if (!mountedEditor() || state_->isLoading_) return std::nullopt;
    if (!state_->lastDraftJson_.isEmpty()) return json::parseObject(state_->lastDraftJson_);
    if (auto payload = state_->assembleIncrementalDraftJson(true)) return payload->map();
    return std::nullopt;
}

QString WysController::exportMarkdownNow(bool allowCached) {
    if (!mountedEditor()) return {};
    RichDocEditorState& s = *state_;
    if (s.isLoading_) return s.loadingMarkdown_.isEmpty() ? s.lastExportedMarkdown_ : s.loadingMarkdown_;
    if (allowCached && !s.draftDirty_ && !s.markdownExportDirty_ && !s.lastExportedMarkdown_.isEmpty()) {
        s.markPendingExternalMdEcho(s.lastExportedMarkdown_);
        return s.lastExportedMarkdown_;
    }
    const QString md = s.exportMarkdown();
    s.lastExportedMarkdown_ = md;
    s.markdownExportDirty_ = false;
    // The pane hands this text back as the note's Markdown; the editor must
    // not take it for a change from outside.
    s.markPendingExternalMdEcho(md);
    return md;
}

void WysController::replaceAllMarkdown(const QString& markdown) {
    safeExecute([&markdown](RichDocEditorState& s) {
        try {
            s.replaceAllMarkdownFromOutside(markdown);
        } catch (const std::exception& e) {
            qDebug() << "[WysController] replaceAllMarkdown failed:" << e.what();
        }
    });
}

void WysController::undo() {
    if (state_) state_->undoWys();
}

void WysController::redo() {
    if (state_) state_->redoWys();
}
