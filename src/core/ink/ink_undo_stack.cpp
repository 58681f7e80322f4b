#include "core/ink/ink_undo_stack.h"

void InkUndoStack::push(const InkEntityDiff& diff) {
    if (diff.isEmpty()) return;
    undo_.push_back(diff);
    if (undo_.size() > kMaxDepth) undo_.removeFirst();
    redo_.clear();
}

std::optional<InkEntityDiff> InkUndoStack::popForUndo() {
    if (undo_.isEmpty()) return std::nullopt;
    InkEntityDiff d = undo_.takeLast();
    redo_.push_back(d);
    return d;
}

std::optional<InkEntityDiff> InkUndoStack::popForRedo() {
    if (redo_.isEmpty()) return std::nullopt;
    InkEntityDiff d = redo_.takeLast();
    // Not held to the depth: only steps undone before come back.
    undo_.push_back(d);
    return d;
}

void InkUndoStack::clear() {
    undo_.clear();
    redo_.clear();
}
