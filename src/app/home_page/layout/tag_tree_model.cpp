#include "app/home_page/layout/tag_tree_model.h"

#include "app/home_page/layout/explorer_list_models.h"
#include "models/note_model.h"

namespace tt = library::tag_tree;

void TagTreeModel::setTree(tt::Tree tree, bool graphForm, note_tiles::Context context) {
    const int before = int(tree_.rows.size());
    beginResetModel();
    tree_ = std::move(tree);
    graphForm_ = graphForm;
    ctx_ = std::move(context);
    tiles_.clear();
    endResetModel();
    if (before != int(tree_.rows.size())) Q_EMIT countChanged();
    Q_EMIT contentChanged();
}

QVariantList TagTreeModel::levelItems() const {
    const bool zh = ctx_.chinese;
    QVariantList out;
    const auto item = [](const QString& label, int value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    out << item(zh ? QStringLiteral("折叠全部") : QStringLiteral("Collapse All"), 0) << item(QString(), -1);
    for (int n : tt::expandLevels(tree_.maxDepth)) {
        out << item(zh ? QStringLiteral("展开 %1 层").arg(n) : QStringLiteral("Expand %1 levels").arg(n), n);
    }
    if (tt::offersExpandAll(tree_.maxDepth)) out << item(zh ? QStringLiteral("展开全部") : QStringLiteral("Expand All"), 999);
    return out;
}

int TagTreeModel::rowOfKey(const QString& key) const {
    for (int i = 0; i < tree_.rows.size(); ++i) {
        if (tree_.rows[i].kind == tt::Row::Kind::node && tree_.rows[i].key == key) return i;
    }
    return -1;
}

int TagTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(tree_.rows.size()); }

QVariant TagTreeModel::data(const QModelIndex& index, int role) const {
    const int i = index.row();
    if (i < 0 || i >= tree_.rows.size()) return {};
    const tt::Row& row = tree_.rows[i];
    switch (role) {
    case KindRole: return row.kind == tt::Row::Kind::node ? QStringLiteral("node") : QStringLiteral("note");
    case KeyRole: return row.key;
    case TagIdRole: return row.tagId;
    case NameRole: return row.name;
    case PathRole: return row.path;
    case DepthRole: return row.depth;
    case HasContentRole: return row.hasContent;
    case ExpandedRole: return row.expanded;
    case CountTextRole: return row.kind == tt::Row::Kind::node ? tt::countBadge(row, graphForm_) : QString();
    case ExtraParentsRole: return row.extraParents;
    case InGraphRole: return row.inGraph;
    case OwnerNameRole: return row.ownerName;
    case OwnerKeyRole: return row.ownerKey;
    case TagStyleRole:
        return row.kind == tt::Row::Kind::node && styleOf_ ? styleOf_(graphForm_ ? row.tagId : row.name) : QVariantMap();
    }
    if (!row.note) return tile_roles::blank(role);
    // The tree already says which tags a note carries.
    if (role == tile_roles::TagsRole) return QStringList();
    if (role == tile_roles::TagChipsRole) return QVariantList();
    if (role == tile_roles::TagOverflowRole) return 0;
    auto it = tiles_.find(i);
    if (it == tiles_.end()) it = tiles_.insert(i, note_tiles::build(*row.note, ctx_, note_tiles::Kind::note));
    return tile_roles::value(*it, *row.note, role);
}

QHash<int, QByteArray> TagTreeModel::roleNames() const {
    QHash<int, QByteArray> names = tile_roles::names();
    names.insert(KindRole, "kind");
    names.insert(KeyRole, "nodeKey");
    names.insert(TagIdRole, "tagId");
    names.insert(NameRole, "name");
    names.insert(PathRole, "path");
    names.insert(DepthRole, "depth");
    names.insert(HasContentRole, "hasContent");
    names.insert(ExpandedRole, "expanded");
    names.insert(CountTextRole, "countText");
    names.insert(ExtraParentsRole, "extraParents");
    names.insert(InGraphRole, "inGraph");
    names.insert(OwnerNameRole, "ownerName");
    names.insert(OwnerKeyRole, "ownerKey");
    names.insert(TagStyleRole, "tagStyle");
    return names;
}
