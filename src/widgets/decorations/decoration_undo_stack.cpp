#include "widgets/decorations/decoration_undo_stack.h"

namespace tessik::detail_decoration_undo {

void replaceById(QList<Decoration>& list, const QString& id, const Decoration& with) {
    for (Decoration& d : list) {
        if (d.id == id) d = with;
    }
}

void removeById(QList<Decoration>& list, const QString& id) {
    list.removeIf([&](const Decoration& d) { return d.id == id; });
}

}  // namespace tessik::detail_decoration_undo

namespace du = tessik::detail_decoration_undo;

QString DecorationChange::toString() const {
    if (!before) return QStringLiteral("DecorationChange(add ") + id() + QLatin1Char(')');
    if (!after) return QStringLiteral("DecorationChange(remove ") + before->id + QLatin1Char(')');
    return QStringLiteral("DecorationChange(modify ") + before->id + QLatin1Char(')');
}

void DecorationUndoStack::push(DecorationChange change) {
    undo_.append(std::move(change));
    while (undo_.size() > kLimit) undo_.removeFirst();
    redo_.clear();
}

std::optional<DecorationChange> DecorationUndoStack::popForUndo() {
    if (undo_.isEmpty()) return std::nullopt;
    DecorationChange c = undo_.takeLast();
    redo_.append(c);
    return c;
}

std::optional<DecorationChange> DecorationUndoStack::popForRedo() {
    if (redo_.isEmpty()) return std::nullopt;
    DecorationChange c = redo_.takeLast();
    undo_.append(c);
    return c;
}

void DecorationUndoStack::clear() {
    undo_.clear();
    redo_.clear();
}

QList<Decoration> applyDecorationUndo(QList<Decoration> list, const DecorationChange& c) {
    if (!c.before && c.after) du::removeById(list, c.id());
    else if (c.before && c.after) du::replaceById(list, c.id(), *c.before);
    else if (c.before) list.append(*c.before);  // paint order follows zIndex first
    return list;
}

QList<Decoration> applyDecorationRedo(QList<Decoration> list, const DecorationChange& c) {
    if (!c.before && c.after) list.append(*c.after);
    else if (c.before && c.after) du::replaceById(list, c.id(), *c.after);
    else if (c.before) du::removeById(list, c.before->id);
    return list;
}
