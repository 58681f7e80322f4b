#include "widgets/editor_pane/editor_pane_history.h"

#include "core/history/note_history_service.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"
#include "widgets/dialogs/history_viewer_dialog.h"
#include "widgets/editor_pane/editor_pane_binding.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_save_chain.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

namespace tessik::detail_editor_pane_history {

QCoro::Task<void> flushAfterRestore(QString noteId) {
    try {
        co_await NoteService::instance().flushPrimaryJson(noteId);
    } catch (...) {
        qWarning().noquote() << "[EditorPane] flush after history restore failed:"
                             << failureMessage(std::current_exception());
    }
}

QCoro::Task<void> noRestore() { co_return; }

}  // namespace tessik::detail_editor_pane_history

EditorPaneHistory::EditorPaneHistory(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("history")) {
    pane.registerOperation(PaneOperation::showHistoryDialog, [this] { showHistoryDialog(); });
    armCheckpointTimer();
}

EditorPaneHistory::~EditorPaneHistory() = default;

void EditorPaneHistory::leavingNote(const QString& notePath) {
    if (!dirtySinceSnapshot_) return;
    auto version = saveHistorySnapshot(QStringLiteral("beforeSwitch"), false, notePath);
    Q_UNUSED(version)
}

void EditorPaneHistory::buildingEditor(RichDocEditorParams& p) {
    EditorPaneContext* pane = &this->pane();
    std::weak_ptr<bool> alive = pane->aliveToken();
    const qint64 generation = pane->editorGeneration();
    const QString path = pane->note() ? pane->note()->file() : QString();
    p.onShowHistory = [this, pane, alive, generation, path] {
        if (!alive.expired() && pane->isMounted() && generation == pane->editorGeneration() && pane->note() &&
            pane->note()->isFile(path)) {
            showHistoryDialog();
        }
    };
}

void EditorPaneHistory::disposing() {
    checkpointTimer_.reset();
    historyRetry_.reset();
}

QString EditorPaneHistory::vaultRootOf(const QString& notePath) {
    // Notes lie in the vault's notes folder.
    QString folder = notePath.section(QLatin1Char('/'), 0, -2);
    return folder.section(QLatin1Char('/'), 0, -2);
}

void EditorPaneHistory::armCheckpointTimer() {
    const AppSettings& settings = pane().args().settings;
    const qint64 minutes = settings.historyCheckpointIntervalMinutes > 0 ? settings.historyCheckpointIntervalMinutes : 5;
    std::weak_ptr<bool> alive = pane().aliveToken();
    checkpointTimer_ = pane().timers()->startSingleShot(std::chrono::minutes(minutes), [this, alive] {
        if (alive.expired() || !pane().isMounted()) return;
        // The running handle is replaced; it stays alive until this returns.
        std::unique_ptr<TimerSource::Handle> running = std::move(checkpointTimer_);
        if (dirtySinceSnapshot_ && pane().isWysiwyg()) {
            auto saving = saveHistorySnapshot(QStringLiteral("periodic"));
            Q_UNUSED(saving)
        }
        armCheckpointTimer();
    });
}

QCoro::Task<void> EditorPaneHistory::saveHistorySnapshot(QString trigger, bool isManualSave,
                                                       std::optional<QString> overrideNotePath) {
    NoteHistoryService* history = NoteHistoryService::current();
    const std::shared_ptr<const Json>& lastDraftMap = pane().part<EditorPaneSaveChain>()->lastDraftMap();
    if (!history || !pane().args().settings.historyEnabled || !lastDraftMap || pane().isQuarantined()) co_return;
    const QString path = overrideNotePath.value_or(pane().note() ? pane().note()->file() : QString());
    if (path.isEmpty()) co_return;
    // Everything the write needs is taken now: the pane may show another
    // note, or be gone, when it completes.
    Json doc = *lastDraftMap;
    const QString id = EditorPaneContext::noteIdFromPath(path);
    const QString root = vaultRootOf(path);
    const qint64 generation = pane().editorGeneration();
    std::weak_ptr<bool> alive = pane().aliveToken();
    bool written = false;
    try {
        written = co_await history->saveHistorySnapshot(std::move(doc), id, trigger, root, isManualSave);
    } catch (...) {
        // The dirty mark stays: the next trigger tries again.
        qWarning().noquote() << "[EditorPane] history snapshot failed:" << failureMessage(std::current_exception());
        co_return;
    }
    // A version of the old note says nothing of the note shown since.
    if (written && !alive.expired() && generation == pane().editorGeneration()) dirtySinceSnapshot_ = false;
}

QCoro::Task<void> EditorPaneHistory::restoreFromHistorySnapshot(Json draftMap) {
    // What the editor shows is kept as a version before the restore replaces
    // it; when that fails the restore does not happen (the failure reaches
    // the caller).
    EditorPaneContext& pane = this->pane();
    if (pane.controller()) pane.controller()->flushDraftNow(QStringLiteral("manual_flush"));
    NoteHistoryService* history = NoteHistoryService::current();
    // A note opened and restored at once has no draft of this session; what
    // the editor shows is kept all the same (it may never have reached this
    // device's history: synced in, or saved between two versions).
    std::optional<Json> shown;
    if (const std::shared_ptr<const Json>& last = pane.part<EditorPaneSaveChain>()->lastDraftMap()) shown = *last;
    if (!shown && pane.controller()) shown = pane.controller()->getCurrentDraftJson();
    if (history && pane.args().settings.historyEnabled && shown && pane.note()) {
        const QString path = pane.note()->file();
        Json current = std::move(*shown);
        const QString id = EditorPaneContext::noteIdFromPath(path);
        const QString root = vaultRootOf(path);
        std::weak_ptr<bool> alive = pane.aliveToken();
        const bool kept = co_await history->saveHistorySnapshot(std::move(current), id,
                                                                QString::fromLatin1(NoteHistoryService::kBeforeRestore),
                                                                root, false);
        Q_UNUSED(kept)
        if (alive.expired() || !pane.isMounted() || !pane.note() || !pane.note()->isFile(path)) co_return;
    }
    pane.part<EditorPaneBinding>()->rebuildFromDraft(json::dumpString(draftMap), std::nullopt);
    dirtySinceSnapshot_ = true;
    if (!pane.isMounted() || !pane.note()) co_return;
    const QString path = pane.note()->file();
    std::weak_ptr<bool> alive = pane.aliveToken();
    EditorPaneContext* context = &pane;
    auto stillHere = [context, alive, path] {
        return !alive.expired() && context->isMounted() && context->note() && context->note()->isFile(path);
    };
    // The version becomes the note's content at once, as an edit.
    auto emitAndFlush = [context, path] {
        const bool emitted = context->controller()->forceEmitDraft();
        if (emitted && EditorPaneContext::isPrimaryJsonPath(path)) {
            auto flush = tessik::detail_editor_pane_history::flushAfterRestore(EditorPaneContext::noteIdFromPath(path));
            Q_UNUSED(flush)
        }
        return emitted;
    };
    pane.afterFrame([this, stillHere, emitAndFlush, path] {
        if (!stillHere() || emitAndFlush()) return;
        // The new editor was not ready yet.
        historyRetry_ = this->pane().timers()->startSingleShot(
            std::chrono::milliseconds(kHistoryRestoreRetryMs), [this, stillHere, emitAndFlush, path] {
                if (!stillHere()) return;
                std::unique_ptr<TimerSource::Handle> running = std::move(historyRetry_);
                if (!emitAndFlush() && EditorPaneContext::isPrimaryJsonPath(path)) {
                    auto flush =
                        tessik::detail_editor_pane_history::flushAfterRestore(EditorPaneContext::noteIdFromPath(path));
                    Q_UNUSED(flush)
                }
            });
    });
}

void EditorPaneHistory::showHistoryDialog() { QCoro::connect(openHistoryDialog(), this, [] {}); }

QCoro::Task<void> EditorPaneHistory::openHistoryDialog() {
    EditorPaneContext& pane = this->pane();
    if (!pane.note() || pane.note()->isMasked() || !pane.editorItem() || !NoteHistoryService::current()) co_return;
    const QString path = pane.note()->file();
    std::weak_ptr<bool> alive = pane.aliveToken();
    auto shows = [&pane, alive, path] {
        return !alive.expired() && pane.isMounted() && pane.note() && pane.note()->isFile(path);
    };
    // The comparison is with the stored content: what was typed is stored first.
    co_await pane.part<EditorPaneSaveChain>()->flushSaveChainAsync();
    if (!shows() || !pane.editorItem()) co_return;
    HistoryViewerInputs in;
    in.vaultPath = vaultRootOf(path);
    in.noteId = EditorPaneContext::noteIdFromPath(path);
    in.noteTitle = pane.title();
    in.onRestore = [this, shows](Json doc) -> QCoro::Task<void> {
        if (!shows()) return tessik::detail_editor_pane_history::noRestore();
        return restoreFromHistorySnapshot(std::move(doc));
    };
    HistoryViewerDeps deps;
    deps.showMessage = pane.args().showSnack;
    co_await HistoryViewerDialog::show(pane.editorItem(), std::move(in), std::move(deps));
    // The dialog is opened from a menu, which is gone by now: the keyboard
    // would be left with nothing. It goes back to the note (after the frame,
    // as a restore builds the editor again).
    if (!shows()) co_return;
    pane.afterFrame([&pane, path] {
        if (pane.note() && pane.note()->isFile(path)) pane.focusEditor();
    });
}
