#pragma once
// The tag map: every live tag as a styled chip with its note count, every
// parent relation as an arrow by kind, laid out as a tree (the layered
// engine) or freely (a constrained force simulation on a 16 ms timer until
// it settles). TagGraphState holds it and works without a window; the item
// paints it and turns the pointer into its calls.
#include "core/layout/force_simulation.h"
#include "ui/tag_center/layout/tag_map_layout.h"
#include "utils/timer_source.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QTransform>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

#include <functional>
#include <memory>
#include <optional>

class TagGraph;
class TagServiceV2;

class TagGraphState : public QObject {
    Q_OBJECT
public:
    enum class Mode { hierarchy, force };
    static constexpr int kFrameMs = 16;

    TagGraphState(const TagServiceV2* store, QHash<QString, int> noteCounts, std::shared_ptr<TimerSource> timers,
                  QObject* parent = nullptr);
    ~TagGraphState() override;

    Mode mode() const { return mode_; }
    bool isHierarchy() const { return mode_ == Mode::hierarchy; }
    void switchTo(Mode mode);
    // Lays the tags out again (a new simulation in the free layout: pins drop).
    void refreshLayout();
    // The window width; more than 100 away from the last lays out again.
    void setViewWidth(double width);

    const LayoutResult& layout() const { return layout_; }
    const QHash<QString, QSizeF>& sizes() const { return sizes_; }
    // Routed edges in the tree, bowed curves in the free layout.
    QList<LayoutRoutedEdge> edgesForPaint() const;
    int nodeCount() const { return int(layout_.positions.size()); }
    int noteCount(const QString& tagName) const { return noteCounts_.value(tagName); }
    const TagMapStats& stats() const { return stats_; }
    const TagGraph* graph() const;
    const TagServiceV2* store() const { return store_; }

    // A tag's chip rectangle in layout coordinates.
    QRectF chipRect(const QString& tagId) const;
    std::optional<QString> tagAt(const QPointF& layoutPoint) const;
    bool hasPinnedNodes() const { return sim_ && !sim_->pinnedNodeIds().isEmpty(); }
    bool isPinned(const QString& tagId) const;
    bool physicsRunning() const { return bool(frame_); }

    std::optional<QString> focusedTagId() const { return focused_; }
    QSet<QString> relatedTags() const;
    void focus(const std::optional<QString>& tagId);
    // A node's opacity on its way to `target` (0.3 dimmed, 1 shown): a
    // change of the focus fades every node over 200 ms from where it was.
    double nodeOpacity(const QString& tagId, double target) const;
    static constexpr int kFadeMs = 200;
    std::optional<QString> hoveredTagId() const { return hovered_; }
    void setHovered(const std::optional<QString>& tagId);

    // Free layout: a drag pins the tag where it is dropped.
    void startDrag(const QString& tagId);
    void dragTo(const QString& tagId, const QPointF& layoutPoint);
    void endDrag();
    void togglePin(const QString& tagId);
    void resetPins();

    // The search of the tag map.
    const QStringList& searchMatches() const { return matches_; }
    int searchIndex() const { return matchIndex_; }
    void search(const QString& query);
    void nextMatch();
    void previousMatch();

    // The view transform that shows the whole map at `viewSize`.
    std::optional<QTransform> fitTransform(const QSizeF& viewSize) const;

    // One frame of the free layout's physics.
    void frame();

Q_SIGNALS:
    void changed();
    // The search stepped to a tag: the view centres on it.
    void centreRequested(const QString& tagId);
    // The first pin of this map, by a drag or from the menu: the page tells
    // once how to undo it.
    void firstPinned();

private:
    void computeLayout();
    void startPhysics();
    void ensurePhysics();
    void pinned();

    const TagServiceV2* store_;
    QHash<QString, int> noteCounts_;
    std::shared_ptr<TimerSource> timers_;
    Mode mode_ = Mode::hierarchy;
    std::optional<double> viewWidth_;
    LayoutResult layout_;
    LayoutInput input_;
    QHash<QString, QSizeF> sizes_;
    TagMapStats stats_;
    std::unique_ptr<ForceSimulation> sim_;
    std::unique_ptr<TimerSource::Handle> frame_;
    std::optional<QString> focused_;
    std::optional<QString> hovered_;
    QStringList matches_;
    int matchIndex_ = 0;
    bool pinHintShown_ = false;
    QHash<QString, double> fadeFrom_;
    int fadeElapsed_ = kFadeMs;
    std::unique_ptr<TimerSource::Handle> fadeTimer_;
    void fadeStep();
    // The tag a drag moves, pinned where it is dropped.
    std::optional<QString> dragged_;
};

// Paints a TagGraphState under a pan and zoom of its own.
class TagGraphViewItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* state READ stateObject WRITE setStateObject NOTIFY stateChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY darkChanged)
public:
    explicit TagGraphViewItem(QQuickItem* parent = nullptr);

    QObject* stateObject() const { return state_; }
    void setStateObject(QObject* state);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    QColor ink() const { return ink_; }
    void setInk(const QColor& c);

    void paint(QPainter* painter) override;
    // Where a tag's chip centre is on the item, for the journeys' item map.
    Q_INVOKABLE QPointF tagPoint(const QString& tagId) const;
    Q_INVOKABLE void fit();
    // The chips for the journeys' item map: "tagMapNode_<name>", the kind
    // "pinned", "focused" or "tag".
    Q_INVOKABLE QVariantList itemMapParts() const;
    QTransform transform() const { return view_; }

Q_SIGNALS:
    void stateChanged();
    void darkChanged();
    void tagActivated(const QString& tagId);
    void tagMenuRequested(const QString& tagId, QPointF globalPosition);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void hoverMoveEvent(QHoverEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    TagGraphState* tags() const { return qobject_cast<TagGraphState*>(state_.data()); }
    QPointF toLayout(const QPointF& itemPoint) const;
    void centreOn(const QString& tagId);

    QPointer<QObject> state_;
    bool dark_ = false;
    QColor ink_ = Qt::black;
    // Layout coordinates to the item's.
    QTransform view_;
    bool fitted_ = false;
    std::optional<QPointF> pressAt_;
    std::optional<QString> pressedTag_;
    double travel_ = 0;
    bool dragging_ = false;
};
