#pragma once
// The undo and redo history of one open note's decorations.
#include "models/decoration.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// Add: only after; remove: only before; modify: both.
struct DecorationChange {
    std::optional<Decoration> before;
    std::optional<Decoration> after;
    QString id() const { return after ? after->id : before ? before->id : QString(); }
    QString toString() const;
    bool operator==(const DecorationChange&) const = default;
};

class DecorationUndoStack {
public:
    static constexpr int kLimit = 100;
    // Drops the oldest beyond the limit and empties the redo list.
    void push(DecorationChange change);
    std::optional<DecorationChange> popForUndo();
    std::optional<DecorationChange> popForRedo();
    void clear();
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    qsizetype undoCount() const { return undo_.size(); }

private:
    QList<DecorationChange> undo_;
    QList<DecorationChange> redo_;
};

// The entry applied to a list: undo reverses it, redo repeats it.
QList<Decoration> applyDecorationUndo(QList<Decoration> list, const DecorationChange& change);
QList<Decoration> applyDecorationRedo(QList<Decoration> list, const DecorationChange& change);
