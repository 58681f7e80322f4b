#include "app/home_page/layout/date_tree_model.h"

#include "models/note_model.h"

namespace dt = library::date_tree;

void DateTreeModel::setContent(QList<std::shared_ptr<NoteEntry>> pinned, QList<dt::Row> rows,
                               note_tiles::Context context, FlatPinnedCard card) {
    const int before = int(items_.size());
    QList<Item> items;
    if (!pinned.isEmpty()) {
        items.append({QStringLiteral("pinnedHeader"), -1, nullptr});
        const qsizetype shown = card.collapsed ? 0 : (card.expanded || pinned.size() <= 1) ? pinned.size() : 1;
        for (qsizetype i = 0; i < shown; ++i) items.append({QStringLiteral("pinnedNote"), -1, pinned[i]});
        if (pinned.size() > 1 && !card.collapsed) items.append({QStringLiteral("pinnedFooter"), -1, nullptr});
    }
    static const char* const kinds[] = {"year", "month", "day", "note"};
    for (int i = 0; i < rows.size(); ++i) items.append({QString::fromLatin1(kinds[int(rows[i].kind)]), i, rows[i].note});
    // The same rows change in place: a reset makes every row anew, and a
    // press on one (its conflict mark) is lost before its release.
    bool same = items.size() == before;
    for (int i = 0; same && i < before; ++i) {
        const Item& a = items[i];
        const Item& b = items_[i];
        same = a.kind == b.kind && tile_roles::sameNote(a.note, b.note) &&
               (a.tree < 0 ? b.tree < 0 : b.tree >= 0 && rows[a.tree].key == rows_[b.tree].key);
    }
    if (!same) beginResetModel();
    pinned_ = std::move(pinned);
    rows_ = std::move(rows);
    ctx_ = std::move(context);
    card_ = card;
    tiles_.clear();
    items_ = std::move(items);
    if (!same) {
        endResetModel();
        if (before != int(items_.size())) Q_EMIT countChanged();
    } else if (before > 0) {
        Q_EMIT dataChanged(index(0), index(before - 1));
    }
}

int DateTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(items_.size()); }

std::shared_ptr<NoteEntry> DateTreeModel::noteAt(int row) const {
    return row >= 0 && row < items_.size() ? items_[row].note : nullptr;
}

QVariant DateTreeModel::data(const QModelIndex& index, int role) const {
    const int i = index.row();
    if (i < 0 || i >= items_.size()) return {};
    const Item& item = items_[i];
    const dt::Row* row = item.tree >= 0 ? &rows_[item.tree] : nullptr;
    const bool zh = ctx_.chinese;
    switch (role) {
    case KindRole: return item.kind;
    case RowKeyRole: return row ? row->key : QString();
    case LabelRole:
        if (!row) return QString();
        switch (row->kind) {
        case dt::Row::Kind::year: return zh ? QStringLiteral("%1年").arg(row->year) : QString::number(row->year);
        case dt::Row::Kind::month:
            return zh ? QStringLiteral("共 %1 条笔记").arg(row->count) : QStringLiteral("Total %1 notes").arg(row->count);
        case dt::Row::Kind::day: {
            const QString d = QStringLiteral("%1").arg(row->day, 2, 10, QLatin1Char('0'));
            return zh ? d + QStringLiteral("日") : d;
        }
        case dt::Row::Kind::note: return QString();
        }
        return QString();
    case BadgeRole: return row && row->kind == dt::Row::Kind::month ? dt::monthName(row->month, zh) : QString();
    case CountTextRole:
        if (!row || row->kind != dt::Row::Kind::day) return QString();
        return zh ? QStringLiteral("%1条").arg(row->count) : QString::number(row->count);
    case OpenRole: return row && row->expanded;
    case MonthEndRole: return row && row->monthEnd;
    case PinnedCountRole: return int(pinned_.size());
    case CardCollapsedRole: return card_.collapsed;
    case CardExpandedRole: return card_.expanded;
    }
    if (!item.note) return tile_roles::blank(role);
    auto it = tiles_.find(i);
    if (it == tiles_.end()) it = tiles_.insert(i, note_tiles::build(*item.note, ctx_, note_tiles::Kind::note));
    return tile_roles::value(*it, *item.note, role);
}

QHash<int, QByteArray> DateTreeModel::roleNames() const {
    QHash<int, QByteArray> names = tile_roles::names();
    names.insert(KindRole, "kind");
    names.insert(RowKeyRole, "rowKey");
    names.insert(LabelRole, "label");
    names.insert(BadgeRole, "badge");
    names.insert(CountTextRole, "countText");
    names.insert(OpenRole, "open");
    names.insert(MonthEndRole, "monthEnd");
    names.insert(PinnedCountRole, "noteCount");
    names.insert(CardCollapsedRole, "cardCollapsed");
    names.insert(CardExpandedRole, "cardExpanded");
    return names;
}
