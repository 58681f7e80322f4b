#pragma once
// The undo and redo history of one drawing surface: at most 100 steps back.
#include "models/ink/ink_entity.h"

#include <QtCore/QList>

#include <optional>

class InkUndoStack {
public:
    static constexpr int kMaxDepth = 100;

    // An empty step changes nothing; any other drops the redo history.
    void push(const InkEntityDiff& diff);
    // The newest step, moved to the redo list; none when there is nothing to undo.
    std::optional<InkEntityDiff> popForUndo();
    // The most recently undone step, moved back; none when there is nothing to redo.
    std::optional<InkEntityDiff> popForRedo();
    void clear();

    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    // Oldest first; the most recently undone last.
    const QList<InkEntityDiff>& undoSteps() const { return undo_; }
    const QList<InkEntityDiff>& redoSteps() const { return redo_; }

private:
    QList<InkEntityDiff> undo_;
    QList<InkEntityDiff> redo_;
};
