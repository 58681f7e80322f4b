// Versions of the note for its history: when one is worth keeping, and a
// version loaded back into the editor.
#include "widgets/editor_pane/editor_pane_state.h"

#include "core/history/note_history_service.h"
#include "widgets/dialogs/history_viewer_dialog.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"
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

QString EditorPaneState::vaultRootOf(const QString& notePath) {
    // Notes lie in the vault's notes folder.
    QString folder = notePath.section(QLatin1Char('/'), 0, -2);
    return folder.section(QLatin1Char('/'), 0, -2);
}

void EditorPaneState::armCheckpointTimer() {
    const qint64 minutes = args_.settings.historyCheckpointIntervalMinutes > 0 ? args_.settings.historyCheckpointIntervalMinutes : 5;
    std::weak_ptr<bool> alive = alive_;
    checkpointTimer_ = timers_->startSingleShot(std::chrono::minutes(minutes), [this, alive] {
        if (alive.expired() || !mounted_) return;
        // The running handle is replaced; it stays alive until this returns.
        std::unique_ptr<TimerSource::Handle> running = std::move(checkpointTimer_);
        if (dirtySinceSnapshot_ && isWysiwyg()) {
            auto saving = saveHistorySnapshot(QStringLiteral("periodic"));
            Q_UNUSED(saving)
        }
        armCheckpointTimer();
    });
}

QCoro::Task<void> EditorPaneState::saveHistorySnapshot(QString trigger, bool isManualSave,
                                                       std::optional<QString> overrideNotePath) {
    NoteHistoryService* history = NoteHistoryService::current();
    if (!history || !args_.settings.historyEnabled || !lastDraftMap_) co_return;
    const QString path = overrideNotePath.value_or(args_.note ? args_.note->file() : QString());
    if (path.isEmpty()) co_return;
    // Everything the write needs is taken now: the pane may show another
    // note, or be gone, when it completes.
    Json doc = *lastDraftMap_;
    const QString id = noteIdFromPath(path);
    const QString root = vaultRootOf(path);
    const qint64 generation = editorGeneration_;
    std::weak_ptr<bool> alive = alive_;
    bool written = false;
    try {
        written = co_await history->saveHistorySnapshot(std::move(doc), id, trigger, root, isManualSave);
    } catch (...) {
        // The dirty mark stays: the next trigger tries again.
        qWarning().noquote() << "[EditorPane] history snapshot failed:" << failureMessage(std::current_exception());
        co_return;
    }
    // A version of the old note says nothing of the note shown since.
    if (written && !alive.expired() && generation == editorGeneration_) dirtySinceSnapshot_ = false;
}

QCoro::Task<void> EditorPaneState::restoreFromHistorySnapshot(Json draftMap) {
    // What the editor shows is kept as a version before the restore replaces
    // it; when that fails the restore does not happen (the failure reaches
    // the caller).
    if (controller_) controller_->flushDraftNow(QStringLiteral("manual_flush"));
    NoteHistoryService* history = NoteHistoryService::current();
    // A note opened and restored at once has no draft of this session; what
    // the editor shows is kept all the same (it may never have reached this
    // device's history: synced in, or saved between two versions).
    std::optional<Json> shown;
    if (lastDraftMap_) shown = *lastDraftMap_;
    if (!shown && controller_) shown = controller_->getCurrentDraftJson();
    if (history && args_.settings.historyEnabled && shown && args_.note) {
        const QString path = args_.note->file();
        Json current = std::move(*shown);
        const QString id = noteIdFromPath(path);
        const QString root = vaultRootOf(path);
        std::weak_ptr<bool> alive = alive_;
        const bool kept = co_await history->saveHistorySnapshot(std::move(current), id,
                                                                QString::fromLatin1(NoteHistoryService::kBeforeRestore),
                                                                root, false);
        Q_UNUSED(kept)
        if (alive.expired() || !mounted_ || !args_.note || args_.note->file() != path) co_return;
    }
    restoredDraftJson_ = json::dumpString(draftMap);
    restoredDraftMap_.reset();
    bumpWysReload();
    dirtySinceSnapshot_ = true;
    if (!mounted_ || !args_.note) co_return;
    const QString path = args_.note->file();
    std::weak_ptr<bool> alive = alive_;
    auto stillHere = [this, alive, path] { return !alive.expired() && mounted_ && args_.note && args_.note->file() == path; };
    // The version becomes the note's content at once, as an edit.
    auto emitAndFlush = [this, path] {
        const bool emitted = controller_->forceEmitDraft();
        if (emitted && isPrimaryJsonPath(path)) {
            auto flush = tessik::detail_editor_pane_history::flushAfterRestore(noteIdFromPath(path));
            Q_UNUSED(flush)
        }
        return emitted;
    };
    afterFrame([this, stillHere, emitAndFlush, path] {
        if (!stillHere() || emitAndFlush()) return;
        // The new editor was not ready yet.
        historyRetry_ = timers_->startSingleShot(std::chrono::milliseconds(kHistoryRestoreRetryMs),
                                                 [this, stillHere, emitAndFlush, path] {
                                                     if (!stillHere()) return;
                                                     std::unique_ptr<TimerSource::Handle> running = std::move(historyRetry_);
                                                     if (!emitAndFlush() && isPrimaryJsonPath(path)) {
                                                         auto flush = tessik::detail_editor_pane_history::flushAfterRestore(
                                                             noteIdFromPath(path));
                                                         Q_UNUSED(flush)
                                                     }
                                                 });
    });
}

void EditorPaneState::showHistoryDialog() { QCoro::connect(openHistoryDialog(), this, [] {}); }

QCoro::Task<void> EditorPaneState::openHistoryDialog() {
    if (!args_.note || args_.note->isMasked() || !item_ || !NoteHistoryService::current()) co_return;
    const QString path = args_.note->file();
    std::weak_ptr<bool> alive = alive_;
    // The comparison is with the stored content: what was typed is stored first.
    co_await flushSaveChainAsync();
    if (alive.expired() || !mounted_ || !args_.note || args_.note->file() != path || !item_) co_return;
    HistoryViewerInputs in;
    in.vaultPath = vaultRootOf(path);
    in.noteId = noteIdFromPath(path);
    in.noteTitle = title();
    in.onRestore = [this, alive, path](Json doc) -> QCoro::Task<void> {
        if (alive.expired() || !mounted_ || !args_.note || args_.note->file() != path) {
            return tessik::detail_editor_pane_history::noRestore();
        }
        return restoreFromHistorySnapshot(std::move(doc));
    };
    HistoryViewerDeps deps;
    deps.showMessage = args_.showSnack;
    co_await HistoryViewerDialog::show(item_.data(), std::move(in), std::move(deps));
    // The dialog is opened from a menu, which is gone by now: the keyboard
    // would be left with nothing. It goes back to the note (after the frame,
    // as a restore builds the editor again).
    if (alive.expired() || !mounted_ || !args_.note || args_.note->file() != path) co_return;
    afterFrame([this, path] {
        if (args_.note && args_.note->file() == path) focusEditor();
    });
}
