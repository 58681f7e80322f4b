#pragma once
// The tag center's tree: every live tag once, under its effective parent,
// roots collapsed at first; a flat list while a search runs; the review of
// inferred parents (banner, review mode, percentage badges, confirm and
// reject); the memberships of a tag with several parents and the choice of
// its primary one; drops of tags on rows and on the root bar. The rows are
// worked out from the store on every build and only for opened tags, and
// reach the view as the difference from the rows it shows.
#include "ui/tag_center/views/tag_tree_rows.h"
#include "ui/tag_center/widgets/tag_action_context.h"

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtQml/qqml.h>

#include <functional>
#include <optional>
#include <memory>

class TagCenterPage;
class TagServiceV2;
struct InferredEdge;

class TagTreeViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TagCenterPage* page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QAbstractItemModel* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(bool reviewMode READ reviewMode NOTIFY rowsChanged)
    Q_PROPERTY(QString layout READ layout NOTIFY rowsChanged)
    Q_PROPERTY(QString reviewCountText READ reviewCountText NOTIFY rowsChanged)
public:
    explicit TagTreeViewState(QObject* parent = nullptr);
    ~TagTreeViewState() override;

    TagCenterPage* page() const;
    void setPage(TagCenterPage* page);

    // "search", "empty" or "tree".
    QString layout() const;
    // One map per row, top to bottom. Kinds: "banner", "reviewHeader",
    // "rootZone", "tag", "create".
    QVariantList rows() const;
    // The same rows as a list model for the view.
    QAbstractItemModel* rowModel() const { return model_; }
    bool reviewMode() const { return reviewMode_; }
    QString reviewCountText() const;
    const QSet<QString>& expandedTagIds() const { return expanded_; }

    Q_INVOKABLE void toggleExpanded(const QString& tagId);
    Q_INVOKABLE void setReviewMode(bool on);
    Q_INVOKABLE void selectTag(const QString& tagId);
    Q_INVOKABLE void createTag();

    // Drops: the mode is the keys held when the tag is let go.
    Q_INVOKABLE void drop(const QString& draggedId, const QString& targetId, bool appendMode);
    Q_INVOKABLE void dropToRoot(const QString& draggedId);
    Q_INVOKABLE bool accepts(const QString& draggedId, const QString& rowTagId, bool ctrlHeld) const;

    // `view` hosts the menu and its questions: the pane, not the row.
    Q_INVOKABLE void showContextMenu(const QString& tagId, QQuickItem* view, QPointF globalPosition);
    Q_INVOKABLE void confirm(const QString& tagId, const QString& parentId);
    Q_INVOKABLE void reject(const QString& tagId, const QString& parentId);
    Q_INVOKABLE void showEvidence(const QString& tagId, const QString& parentId, QQuickItem* view);
    // The memberships dialog: one map per manual parent, in order.
    Q_INVOKABLE QVariantList memberships(const QString& tagId) const;
    Q_INVOKABLE QString membershipsTitle(const QString& tagId) const;
    Q_INVOKABLE void setPrimaryParent(const QString& tagId, const QString& parentId);

    // The tasks behind the invokables, awaited by tests.
    QCoro::Task<void> dropTask(QString draggedId, std::optional<QString> targetId, bool appendMode);
    QCoro::Task<void> confirmTask(QString tagId, QString parentId);
    QCoro::Task<void> rejectTask(QString tagId, QString parentId);
    QCoro::Task<void> setPrimaryTask(QString tagId, QString parentId);
    QCoro::Task<void> evidenceTask(QPointer<QQuickItem> view, QString tagId, QString parentId);

    void setStoreForTests(TagServiceV2* store) { store_ = store; }
    // Work started by the invokables and still running.
    bool busy() const { return running_ > 0; }

Q_SIGNALS:
    void pageChanged();
    void rowsChanged();

private:
    TagServiceV2& store() const;
    tag_center::TagActionContext context() const;
    void refresh();
    void pageRowsChanged();
    void track(QCoro::Task<void> task);
    QVariantList buildRows() const;
    void appendNode(QVariantList& out, const QString& tagId, int depth, const std::optional<QString>& treeParentId) const;
    // A TagTreeRow: maps are made only for the rows the view shows.
    QVariant tagRow(const QString& tagId, int depth, bool hasChildren, bool expanded,
                    const std::optional<QString>& treeParentId) const;
    const QVariantList& builtRows() const;

    QPointer<TagCenterPage> page_;
    TagTreeRows* model_ = nullptr;
    TagServiceV2* store_ = nullptr;
    QSet<QString> expanded_;
    bool reviewMode_ = false;
    int running_ = 0;
    // The rows of the current build; a page change may come several times
    // per edit (statistics, rows, the store's event), and is told once.
    mutable std::optional<QVariantList> rows_;
    bool changePending_ = false;
    QMetaObject::Connection pageRows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
