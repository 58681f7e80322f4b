#pragma once
// The editor's own undo history: snapshots of the whole document taken after
// commands and while typing (one every 2 s at most), the cooldown after undo
// and redo, and the stepping between snapshots. Restoring the document a
// step hands back is the editor's: it installs documents.
#include "core/doc_editor/document_position.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorContext;

// One entry of the history: the document as a draft text with "updated_at"
// 0 (equal documents give equal texts), with the selection and scroll offset
// at the time.
struct DocSnapshot {
    QByteArray json;
    quint64 hash = 0;
    std::optional<docedit::DocumentSelection> selection;
    double scrollOffset = 0;
    bool sameContent(const DocSnapshot& o) const { return hash == o.hash && json == o.json; }
};

enum class UndoPhase { Idle, Restoring, Cooldown };

// What the history needs of the editor beyond its context.
class EditorHistoryHost {
public:
    virtual ~EditorHistoryHost() = default;
    // The live document as a snapshot.
    virtual DocSnapshot currentSnapshot() = 0;
    // Puts a snapshot's document in; `present` is the live document's snapshot text.
    virtual void restoreSnapshot(const DocSnapshot& snapshot, const QByteArray& present) = 0;
    // A step's document is in (the editor tidies its caret).
    virtual void stepRestored() = 0;
    // The live document has changes no draft holds yet.
    virtual bool draftDirty() const = 0;
    // Control or Command is held: what changes is a shortcut's, not typing.
    virtual bool commandKeyDown() const = 0;
    // Whether undo or redo can do something changed (or was asked again).
    virtual void historyStateChanged(const WysUndoState& state) = 0;
};

class EditorHistory {
public:
    EditorHistory(EditorContext& context, EditorHistoryHost& host);
    ~EditorHistory();
    EditorHistory(const EditorHistory&) = delete;
    EditorHistory& operator=(const EditorHistory&) = delete;

    bool canPushSnapshot(const QString& tag, bool force = false) const;
    void pushHistorySnapshot(const QString& tag, bool force = false);
    // The poll drafted typing: a snapshot after the frame, throttled.
    void maybeAutoSnapshotOnTyping();
    // The poll's view: typing after an undo counts only once it is newer than the cooldown.
    void typingDrafted(std::optional<qint64> lastUserInputAt);
    void updateHistoryVN();
    // Undo and redo hold the poll and most snapshots back for 500 ms.
    void startCooldown();
    // A format toggle pushes its own snapshot: typing snapshots wait 1.5 s.
    void noteFormatToggle();
    // One step back (undo) or forward; false when the stack holds nothing else.
    bool stepBack();
    bool stepForward();
    // Moves the newest snapshot of `from` that differs from the document onto it, keeping the present in `to`;
    // false when `from` holds nothing else.
    bool stepHistory(QList<DocSnapshot>& from, QList<DocSnapshot>& to, int toCap, bool undoing);
    // Another document comes: the history goes.
    void clear();
    // Teardown: the cooldown's timer goes, the phase stays.
    void cancelCooldown() { undoCooldownTimer_.reset(); }
    // The document changed outside a restore.
    void noteDocumentChanged();

    QList<DocSnapshot>& undoStack() { return undoStack_; }
    const QList<DocSnapshot>& undoStack() const { return undoStack_; }
    QList<DocSnapshot>& redoStack() { return redoStack_; }
    const QList<DocSnapshot>& redoStack() const { return redoStack_; }
    UndoPhase undoPhase() const { return undoPhase_; }
    void setUndoPhase(UndoPhase phase) { undoPhase_ = phase; }
    bool restoring() const { return undoPhase_ == UndoPhase::Restoring; }
    bool justUndid() const { return justUndid_; }
    void setJustUndid(bool value) { justUndid_ = value; }
    bool changedSinceSnapshot() const { return changedSinceSnapshot_; }
    void setChangedSinceSnapshot(bool value) { changedSinceSnapshot_ = value; }
    WysUndoState historyState() const { return historyVN_; }

private:
    EditorContext& context_;
    EditorHistoryHost& host_;

    QList<DocSnapshot> undoStack_;
    QList<DocSnapshot> redoStack_;
    UndoPhase undoPhase_ = UndoPhase::Idle;
    bool justUndid_ = false;
    // The document changed after the last snapshot was taken: with one snapshot
    // in the history, undo then still has something to put back.
    bool changedSinceSnapshot_ = false;
    qint64 undoCooldownStartedAt_ = 0;
    std::unique_ptr<TimerSource::Handle> undoCooldownTimer_;
    std::optional<qint64> lastSnapshotAt_;
    std::optional<qint64> lastFormatToggleAt_;
    bool typingSnapshotScheduled_ = false;
    std::optional<QString> pendingTypingSnapshotTag_;
    WysUndoState historyVN_;
};
