// The rich editor's own snapshot history: pushes and their throttles.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

namespace detail_rich_doc_editor_history {

constexpr int kUndoCap = 100;
constexpr qint64 kAutoSnapshotSpacingMs = 2000;
constexpr qint64 kFormatToggleQuietMs = 1500;
constexpr std::chrono::milliseconds kCooldown{500};

const QString kAutoSnapshot = QStringLiteral("autoSnapshot");
const QString kTypingEdit = QStringLiteral("typingEdit");

}  // namespace detail_rich_doc_editor_history

bool RichDocEditorState::canPushSnapshot(const QString& tag, bool force) const {
    using namespace detail_rich_doc_editor_history;
    if (undoPhase_ == UndoPhase::Restoring) return false;
    if (force) return true;
    if (undoPhase_ == UndoPhase::Cooldown && tag != kTypingEdit) return false;
    if (tag != kAutoSnapshot) return true;
    return !justUndid_ && !controlKeyDown_ && !metaKeyDown_;
}

void RichDocEditorState::pushHistorySnapshot(const QString& tag, bool force) {
    using namespace detail_rich_doc_editor_history;
    if (justUndid_ && tag == kAutoSnapshot) return;
    if (justUndid_) {
        redoStack_.clear();
        justUndid_ = false;
    }
    if (!canPushSnapshot(tag, force)) return;
    const qint64 now = nowMs();
    if (force || tag != kAutoSnapshot || !lastSnapshotAt_ || now - *lastSnapshotAt_ >= kAutoSnapshotSpacingMs) {
        DocSnapshot snap;
        snap.json = drafts_->captureDraftJsonForSnapshot();
        snap.hash = quint64(qHash(snap.json));
        if (composer_) snap.selection = composer_->selection();
        snap.scrollOffset = scrollPort_ && scrollPort_->hasPosition() ? scrollPort_->offset() : 0.0;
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

void RichDocEditorState::maybeAutoSnapshotOnTyping() {
    using namespace detail_rich_doc_editor_history;
    if (undoPhase_ == UndoPhase::Restoring) return;
    // Format toggles push their own snapshot.
    if (!justUndid_ && lastFormatToggleAt_ && nowMs() - *lastFormatToggleAt_ < kFormatToggleQuietMs) return;
    const QString tag = justUndid_ ? kTypingEdit : kAutoSnapshot;
    if (!canPushSnapshot(tag)) {
        qDebug() << "[WYS] typing snapshot SKIP: phase=" << int(undoPhase_) << ", tag=" << tag;
        return;
    }
    if (!pendingTypingSnapshotTag_ || tag == kTypingEdit) pendingTypingSnapshotTag_ = tag;
    if (typingSnapshotScheduled_) return;
    typingSnapshotScheduled_ = true;
    addPostFrameCallback([this] {
        typingSnapshotScheduled_ = false;
        if (!mounted_ || undoPhase_ == UndoPhase::Restoring) return;
        const std::optional<QString> pending = std::exchange(pendingTypingSnapshotTag_, std::nullopt);
        if (pending) pushHistorySnapshot(*pending);
    });
}

void RichDocEditorState::updateHistoryVN() {
    WysUndoState own;
    // With one snapshot, a draft emitted since (the poll's) must not hide an undo that Ctrl+Z performs.
    own.canUndo =
        undoStack_.size() >= 2 || (undoStack_.size() == 1 && (drafts_->draftDirty() || changedSinceSnapshot_));
    own.canRedo = !redoStack_.isEmpty();
    historyVN_ = own;
    Q_EMIT historyChanged(own);
    if (params_.controller) params_.controller->syncHistoryState(own.canUndo, own.canRedo);
    PlatformUndoManager& manager = PlatformUndoManager::instance();
    // While pen mode is on, the Edit menu follows the page ink's history.
    if (manager.client() == this) manager.setUndoState(canUndo(), canRedo());
}

void RichDocEditorState::startCooldown() {
    using namespace detail_rich_doc_editor_history;
    undoPhase_ = UndoPhase::Cooldown;
    undoCooldownStartedAt_ = nowMs();
    undoCooldownTimer_ = timers_->startSingleShot(kCooldown, [this] {
        if (mounted_) undoPhase_ = UndoPhase::Idle;
    });
}
