#include "ui/graph/graph_view_item.h"

#include "ui/graph/graph_edge_layer.h"
#include "ui/graph/graph_page.h"
#include "ui/graph/graph_painter.h"
#include "ui/graph/graph_sprite_layer.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

#include <cmath>

GraphViewItem::GraphViewItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), edges_(new GraphEdgeLayer(this)), sprites_(new GraphSpriteLayer(this)) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setAntialiasing(true);
    // Beneath the painted dots and labels.
    edges_->setZ(-1);
    // Bands of edges that run off the view end at its sides.
    edges_->setClip(true);
    edges_->setSource([this]() -> std::optional<GraphPaintInput> {
        if (!page_) return std::nullopt;
        return page_->paintInput();
    });
    // Over the picture, as the painter draws dots over edges; labels that
    // run off the view end at its sides.
    sprites_->setClip(true);
    sprites_->setSource([this]() -> std::optional<GraphPaintInput> {
        if (!page_) return std::nullopt;
        return page_->paintInput();
    });
}

void GraphViewItem::redraw() {
    // A picture with nothing in it is not painted again and again.
    const bool paints = !edges_->drawsEdges() || !sprites_->drawsSprites() ||
                        (page_ && page_->paintInput().nodeShape == GraphNodeShape::pill);
    if (paints || painted_) update();
    edges_->update();
    sprites_->update();
}

GraphViewItem::~GraphViewItem() {
    if (!page_) return;
    page_->graph().onChanged = nullptr;
    // The card belongs to this view: it goes with it.
    page_->graph().dismissInfoCard();
}

void GraphViewItem::setPage(GraphPage* page) {
    if (page_ == page) return;
    if (page_) page_->graph().onChanged = nullptr;
    page_ = page;
    if (page_) {
        page_->graph().onChanged = [this] {
            redraw();
            Q_EMIT viewChanged();
            if (const QVariantMap card = infoCard(); card != shownCard_) {
                shownCard_ = card;
                Q_EMIT infoCardChanged();
            }
        };
        connect(page_, &GraphPage::changed, this, [this] { redraw(); });
        page_->graph().setViewportSize(size());
    }
    redraw();
    // The page's graph may be built already: its count is news.
    Q_EMIT viewChanged();
    Q_EMIT pageChanged();
}

int GraphViewItem::nodeCount() const {
    const auto data = page_ ? page_->graph().graphData() : nullptr;
    return data ? int(data->nodes().size()) : 0;
}

bool GraphViewItem::animating() const { return page_ && page_->graph().isAnimating(); }

int GraphViewItem::pinnedCount() const { return page_ ? int(page_->graph().pinnedNodeIds().size()) : 0; }

void GraphViewItem::paint(QPainter* painter) {
    if (!page_) return;
    // This may run on the render thread while the GUI thread waits: it only reads.
    GraphPaintInput in = page_->paintInput();
    in.withEdges = !edges_->drawsEdges();
    in.withSprites = !sprites_->drawsSprites();
    painted_ = in.withEdges || in.withSprites || in.nodeShape == GraphNodeShape::pill;
    GraphPainter(in).paint(*painter);
}

QVariantMap GraphViewItem::infoCard() const {
    if (!page_ || !page_->graph().infoCard()) return {};
    const GraphInfoCard& c = *page_->graph().infoCard();
    return {{QStringLiteral("noteId"), c.noteId},
            {QStringLiteral("title"), c.title},
            {QStringLiteral("authorLine"), c.authorLine},
            {QStringLiteral("date"), c.date},
            {QStringLiteral("outCount"), c.outCount},
            {QStringLiteral("inCount"), c.inCount},
            {QStringLiteral("tags"), c.tags.join(QStringLiteral("  ·  "))},
            {QStringLiteral("accent"), c.accent ? QVariant(*c.accent) : QVariant()},
            {QStringLiteral("x"), c.topLeft.x()},
            {QStringLiteral("y"), c.topLeft.y()}};
}

QPointF GraphViewItem::nodePoint(const QString& noteId) const {
    const auto data = page_ ? page_->graph().graphData() : nullptr;
    const GraphNode* n = data ? data->getNode(noteId) : nullptr;
    if (!n) return {-1, -1};
    return QPointF(n->x, n->y) * page_->graph().scale() + page_->graph().offset();
}

QPointF GraphViewItem::titlePoint(const QString& title) const {
    const auto data = page_ ? page_->graph().graphData() : nullptr;
    if (!data) return {-1, -1};
    for (const GraphNode& n : data->nodes()) {
        if (n.title == title) return nodePoint(n.id);
    }
    return {-1, -1};
}

QVariantList GraphViewItem::itemMapParts() const {
    QVariantList out;
    const auto data = page_ ? page_->graph().graphData() : nullptr;
    if (!data) return out;
    const QSet<QString> pinned = page_->graph().pinnedNodeIds();
    const QSet<QString> matches = page_->search().matchIds();
    const std::optional<QString> active = page_->search().activeMatch();
    const double s = page_->graph().scale();
    const QRectF bounds(0, 0, width(), height());
    // Whether the layout still moves, and the view still flies.
    out << QVariantMap{{QStringLiteral("name"), QStringLiteral("graphLayout")},
                       {QStringLiteral("x"), 0}, {QStringLiteral("y"), 0}, {QStringLiteral("width"), 1}, {QStringLiteral("height"), 1},
                       {QStringLiteral("text"), page_->graph().isMoving() ? QStringLiteral("moving") : QStringLiteral("still")}};
    for (const GraphNode& n : data->nodes()) {
        const QPointF c = QPointF(n.x, n.y) * s + page_->graph().offset();
        const double r = std::max(3.0, n.radius * s);
        const QRectF rect(c.x() - r, c.y() - r, 2 * r, 2 * r);
        if (!bounds.intersects(rect)) continue;
        const QString kind = pinned.contains(n.id) ? QStringLiteral("pinned")
                             : active == n.id       ? QStringLiteral("active")
                             : matches.contains(n.id) ? QStringLiteral("match")
                                                      : QStringLiteral("node");
        out << QVariantMap{{QStringLiteral("name"), QStringLiteral("graphNode_") + n.title},
                           {QStringLiteral("x"), rect.x()}, {QStringLiteral("y"), rect.y()},
                           {QStringLiteral("width"), rect.width()}, {QStringLiteral("height"), rect.height()},
                           {QStringLiteral("text"), n.title}, {QStringLiteral("kind"), kind}};
    }
    return out;
}

void GraphViewItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    edges_->setSize(newGeometry.size());
    sprites_->setSize(newGeometry.size());
    if (page_) page_->graph().setViewportSize(newGeometry.size());
}

void GraphViewItem::mousePressEvent(QMouseEvent* e) {
    forceActiveFocus();
    if (!page_) return;
    secondary_ = e->button() == Qt::RightButton;
    if (secondary_) return;
    pressOrigin_ = pressAt_ = e->position();
    travel_ = 0;
    gesture_ = false;
    const QSizeF windowSize = window() ? QSizeF(window()->size()) : size();
    page_->graph().pressStarted(e->position(), mapToScene(e->position()), windowSize, qint64(e->timestamp()));
}

void GraphViewItem::mouseMoveEvent(QMouseEvent* e) {
    if (!page_ || !pressAt_ || secondary_) return;
    const QPointF d = e->position() - *pressAt_;
    travel_ += std::hypot(d.x(), d.y());
    pressAt_ = e->position();
    // A pan or a drag starts once the press has moved past the slop, from
    // where it went down; a press that stays is a tap and pins nothing.
    if (!gesture_ && travel_ >= kSlop) {
        gesture_ = true;
        page_->graph().pressMoved();
        page_->graph().gestureStart(*pressOrigin_);
    }
    if (gesture_) page_->graph().gestureUpdate(e->position());
}

void GraphViewItem::mouseReleaseEvent(QMouseEvent* e) {
    if (!page_) return;
    if (secondary_) {
        secondary_ = false;
        if (e->button() != Qt::RightButton) return;
        const QSizeF windowSize = window() ? QSizeF(window()->size()) : size();
        page_->graph().secondaryTap(e->position(), mapToScene(e->position()), windowSize);
        return;
    }
    const bool longPress = page_->graph().pressEnded(qint64(e->timestamp()));
    if (gesture_) page_->graph().gestureEnd();
    else if (pressAt_ && !longPress) page_->graph().tap(e->position());
    pressAt_.reset();
    pressOrigin_.reset();
    gesture_ = false;
}

void GraphViewItem::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!page_ || e->button() != Qt::LeftButton) return;
    page_->graph().doubleTap(e->position());
    // Its second press is no long press, and its release no tap.
    page_->graph().pressMoved();
    pressAt_.reset();
}

void GraphViewItem::hoverMoveEvent(QHoverEvent* e) {
    if (!page_) return;
    page_->graph().hover(e->position());
    setCursor(page_->graph().hoveredNodeId() ? Qt::PointingHandCursor : Qt::OpenHandCursor);
}

void GraphViewItem::hoverLeaveEvent(QHoverEvent* e) {
    Q_UNUSED(e)
    if (page_ && page_->graph().hoveredNodeId()) page_->graph().hoverLeave();
}

void GraphViewItem::wheelEvent(QWheelEvent* e) {
    if (page_) page_->graph().wheel(e->position(), -e->angleDelta().y());
}
