#include "app/home_page/editor_slots_model.h"

#include <QtCore/QSet>

int EditorSlotsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant EditorSlotsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    switch (role) {
    case KindRole: return r.kind;
    case PaneRole: return QVariant::fromValue(r.pane.data());
    case TitleRole: return r.title;
    default: return {};
    }
}

QHash<int, QByteArray> EditorSlotsModel::roleNames() const {
    return {{KindRole, "kind"}, {PaneRole, "pane"}, {TitleRole, "title"}};
}

void EditorSlotsModel::sync(const QList<Row>& next) {
    QSet<QString> wanted;
    for (const Row& r : next) wanted.insert(r.key);
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (wanted.contains(rows_[i].key)) continue;
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < next.size(); ++i) {
        const Row& want = next[i];
        if (i >= rows_.size() || rows_[i].key != want.key) {
            int from = -1;
            for (int j = i + 1; j < rows_.size(); ++j) {
                if (rows_[j].key == want.key) {
                    from = j;
                    break;
                }
            }
            if (from >= 0) {
                beginMoveRows({}, from, from, {}, i);
                rows_.move(from, i);
                endMoveRows();
            } else {
                beginInsertRows({}, i, i);
                rows_.insert(i, want);
                endInsertRows();
                continue;
            }
        }
        Row& have = rows_[i];
        QList<int> changed;
        if (have.kind != want.kind) changed << KindRole;
        if (have.pane != want.pane) changed << PaneRole;
        if (have.title != want.title) changed << TitleRole;
        if (changed.isEmpty()) continue;
        have = want;
        Q_EMIT dataChanged(index(i), index(i), changed);
    }
}
