#pragma once
// The sidebar's tag tree: its rows, which nodes are open, the hold while a
// row is dragged, and the tags' sort order. The views reach it as the
// layout's `tagTreeView`.
#include "app/home_page/layout/tag_tree_model.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class HomeLayoutContext;

class HomeLayoutTagTree : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home layout")
    Q_PROPERTY(TagTreeModel* tagTree READ tagTree CONSTANT)
    Q_PROPERTY(QString tagSortMode READ tagSortMode NOTIFY tagSortModeChanged)

public:
    explicit HomeLayoutTagTree(HomeLayoutContext& context);

    TagTreeModel* tagTree() { return &tagTree_; }
    // The graph form in the tags dimension, the path form in the tag-tree
    // list mode of the others.
    bool tagTreeGraphForm() const;
    // Node key to expanded, for as long as the page lives.
    QHash<QString, bool>& tagTreeExpanded() { return tagTreeExpanded_; }
    // A tap on a node with content.
    Q_INVOKABLE void toggleTagNode(const QString& key);
    // While a row of the tree is dragged its rows stay as they are: a rebuild
    // would take the dragged row from under the pointer. Let go, the tree
    // catches up.
    Q_INVOKABLE void holdTagTree(bool hold);
    // The expand-level menu's choice: 0, 1..5 or 999.
    Q_INVOKABLE void expandTagTreeToLevel(int level);
    QString tagSortMode() const;
    // The sort button: the page's settings change and are saved at once.
    Q_INVOKABLE void setTagSortMode(const QString& mode);
    // A reorder by drag: the page's settings copy switches to the custom
    // order (the file is written with the next settings save).
    void showCustomTagOrder();

    // The rows of the notes shown, or, while held, a note to catch up.
    void refreshTagTree(const note_tiles::Context& ctx);

Q_SIGNALS:
    void tagSortModeChanged();

private:
    HomeLayoutContext& context_;
    TagTreeModel tagTree_;
    QHash<QString, bool> tagTreeExpanded_;
    bool tagTreeHeld_ = false;
    bool tagTreeStale_ = false;
};
