// The rich editor's own snapshot history: pushes and their throttles, the
// cooldown, and the steps of undo and redo.
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"

#include "core/doc_editor/composer.h"
#include "core/editor/editor_scroll_port.h"
#include "widgets/rich_doc_editor/editor_context.h"

#include <QtCore/QDebug>

namespace detail_rich_doc_editor_history {

constexpr int kUndoCap = 100;
constexpr int kRedoCap = 50;
constexpr qint64 kAutoSnapshotSpacingMs = 2000;
constexpr qint64 kFormatToggleQuietMs = 1500;
constexpr std::chrono::milliseconds kCooldown{500};

const QString kAutoSnapshot = QStringLiteral("autoSnapshot");
const QString kTypingEdit = QStringLiteral("typingEdit");

}  // namespace detail_rich_doc_editor_history

EditorHistory::EditorHistory(EditorContext& context, EditorHistoryHost& host) : context_(context), host_(host) {}

EditorHistory::~EditorHistory() = default;

bool EditorHistory::canPushSnapshot(const QString& tag, bool force) const {
    using namespace detail_rich_doc_editor_history;
    if (undoPhase_ == UndoPhase::Restoring) return false;
    if (force) return true;
    if (undoPhase_ == UndoPhase::Cooldown && tag != kTypingEdit) return false;
    if (tag != kAutoSnapshot) return true;
    return !justUndid_ && !host_.commandKeyDown();
}

void EditorHistory::pushHistorySnapshot(const QString& tag, bool force) {
    using namespace detail_rich_doc_editor_history;
    if (justUndid_ && tag == kAutoSnapshot) return;
    if (justUndid_) {
        redoStack_.clear();
        justUndid_ = false;
    }
    if (!canPushSnapshot(tag, force)) return;
    const qint64 now = context_.nowMs();
    if (force || tag != kAutoSnapshot || !lastSnapshotAt_ || now - *lastSnapshotAt_ >= kAutoSnapshotSpacingMs) {
        DocSnapshot snap = host_.currentSnapshot();
        changedSinceSnapshot_ = false;
        if (force || undoStack_.isEmpty() || !undoStack_.last().sameContent(snap)) {
            undoStack_.append(std::move(snap));
            while (undoStack_.size() > kUndoCap) undoStack_.removeFirst();
            if (tag != kAutoSnapshot) {
                redoStack_.clear();
                justUndid_ = false;
            }
            lastSnapshotAt_ = now;
        }
    }
    // A forced push lets the next typing snapshot through at once.
    if (force) lastSnapshotAt_ = 0;
    updateHistoryVN();
}

void EditorHistory::typingDrafted(std::optional<qint64> lastUserInputAt) {
    if (justUndid_) {
        // After an undo only what the user typed since counts as an edit.
        if (lastUserInputAt && *lastUserInputAt > undoCooldownStartedAt_) maybeAutoSnapshotOnTyping();
    } else if (undoPhase_ == UndoPhase::Idle && !host_.commandKeyDown()) {
        maybeAutoSnapshotOnTyping();
    }
}

void EditorHistory::maybeAutoSnapshotOnTyping() {
    using namespace detail_rich_doc_editor_history;
    if (undoPhase_ == UndoPhase::Restoring) return;
    // Format toggles push their own snapshot.
    if (!justUndid_ && lastFormatToggleAt_ && context_.nowMs() - *lastFormatToggleAt_ < kFormatToggleQuietMs) return;
    const QString tag = justUndid_ ? kTypingEdit : kAutoSnapshot;
    if (!canPushSnapshot(tag)) {
        qDebug() << "[WYS] typing snapshot SKIP: phase=" << int(undoPhase_) << ", tag=" << tag;
        return;
    }
    if (!pendingTypingSnapshotTag_ || tag == kTypingEdit) pendingTypingSnapshotTag_ = tag;
    if (typingSnapshotScheduled_) return;
    typingSnapshotScheduled_ = true;
    context_.addPostFrameCallback([this] {
        typingSnapshotScheduled_ = false;
        if (!context_.mounted() || undoPhase_ == UndoPhase::Restoring) return;
        const std::optional<QString> pending = std::exchange(pendingTypingSnapshotTag_, std::nullopt);
        if (pending) pushHistorySnapshot(*pending);
    });
}

void EditorHistory::updateHistoryVN() {
    WysUndoState own;
    // With one snapshot, a draft emitted since (the poll's) must not hide an undo that Ctrl+Z performs.
    own.canUndo =
        undoStack_.size() >= 2 || (undoStack_.size() == 1 && (host_.draftDirty() || changedSinceSnapshot_));
    own.canRedo = !redoStack_.isEmpty();
    historyVN_ = own;
    host_.historyStateChanged(own);
}

void EditorHistory::startCooldown() {
    using namespace detail_rich_doc_editor_history;
    undoPhase_ = UndoPhase::Cooldown;
    undoCooldownStartedAt_ = context_.nowMs();
    undoCooldownTimer_ = context_.timers().startSingleShot(kCooldown, [this] {
        if (context_.mounted()) undoPhase_ = UndoPhase::Idle;
    });
}

void EditorHistory::noteFormatToggle() { lastFormatToggleAt_ = context_.nowMs(); }

bool EditorHistory::stepBack() {
    using namespace detail_rich_doc_editor_history;
    return stepHistory(undoStack_, redoStack_, kRedoCap, true);
}

bool EditorHistory::stepForward() {
    using namespace detail_rich_doc_editor_history;
    if (redoStack_.isEmpty() || !stepHistory(redoStack_, undoStack_, kUndoCap, false)) {
        justUndid_ = false;
        return false;
    }
    return true;
}

bool EditorHistory::stepHistory(QList<DocSnapshot>& from, QList<DocSnapshot>& to, int toCap, bool undoing) {
    const DocSnapshot present = host_.currentSnapshot();
    while (!from.isEmpty() && from.last().sameContent(present)) from.removeLast();
    if (from.isEmpty()) return false;
    try {
        undoPhase_ = UndoPhase::Restoring;
        if (to.isEmpty() || !to.last().sameContent(present)) {
            to.append(present);
            while (to.size() > toCap) to.removeFirst();
        }
        const DocSnapshot target = from.takeLast();
        host_.restoreSnapshot(target, present.json);
        host_.stepRestored();
    } catch (...) {
        startCooldown();
        updateHistoryVN();
        throw;
    }
    justUndid_ = undoing;
    changedSinceSnapshot_ = false;
    startCooldown();
    updateHistoryVN();
    return true;
}

void EditorHistory::clear() {
    undoStack_.clear();
    redoStack_.clear();
    justUndid_ = false;
    undoPhase_ = UndoPhase::Idle;
    undoCooldownTimer_.reset();
}

void EditorHistory::noteDocumentChanged() {
    if (undoPhase_ == UndoPhase::Restoring) return;
    changedSinceSnapshot_ = true;
    if (undoStack_.size() == 1 && !historyVN_.canUndo) updateHistoryVN();
}
