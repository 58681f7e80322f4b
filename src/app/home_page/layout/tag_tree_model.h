#pragma once
// Rows of the sidebar's tag tree for a lazy ListView: the node rows and the
// note rows of the expanded nodes, as library::tag_tree flattened them.
#include "app/home_page/library/note_tiles.h"
#include "core/library/tag_tree.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QHash>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class TagTreeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(bool graphForm READ graphForm NOTIFY contentChanged)
    Q_PROPERTY(QVariantList levelItems READ levelItems NOTIFY contentChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TagIdRole,
        NameRole,
        PathRole,
        DepthRole,
        HasContentRole,
        ExpandedRole,
        CountTextRole,
        ExtraParentsRole,
        InGraphRole,
        OwnerNameRole,
        OwnerKeyRole,
        TagStyleRole,
    };
    using QAbstractListModel::QAbstractListModel;

    void setTree(library::tag_tree::Tree tree, bool graphForm, note_tiles::Context context);
    const library::tag_tree::Tree& tree() const { return tree_; }
    bool empty() const { return tree_.empty; }
    bool graphForm() const { return graphForm_; }
    // The expand-level menu: {label, value} items, a divider as value -1.
    QVariantList levelItems() const;
    Q_INVOKABLE int rowOfKey(const QString& key) const;
    // A node's chip style (graph: by tag id, path: by the part's name).
    void setStyleLookup(std::function<QVariantMap(const QString&)> lookup) { styleOf_ = std::move(lookup); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void contentChanged();

private:
    library::tag_tree::Tree tree_;
    bool graphForm_ = true;
    note_tiles::Context ctx_;
    mutable QHash<int, note_tiles::Tile> tiles_;
    std::function<QVariantMap(const QString&)> styleOf_;
};
