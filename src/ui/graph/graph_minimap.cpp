#include "ui/graph/graph_minimap.h"

#include "ui/graph/graph_page.h"
#include "ui/graph/graph_view_controller.h"
#include "ui/graph/graph_view_item.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace graph_minimap {

QSizeF mapSize(const QSizeF& viewport) {
    const double w = std::clamp(viewport.width() * 0.15, 100.0, 180.0);
    return {w, w * 2 / 3};
}

QRectF boundingBox(const GraphData& data) {
    if (data.isEmpty()) return {};
    double left = data.nodes().front().x, right = left;
    double top = data.nodes().front().y, bottom = top;
    for (const GraphNode& n : data.nodes()) {
        left = std::min(left, n.x);
        right = std::max(right, n.x);
        top = std::min(top, n.y);
        bottom = std::max(bottom, n.y);
    }
    return QRectF(QPointF(left - 40, top - 40), QPointF(right + 40, bottom + 40));
}

namespace {
struct Fit {
    double s;
    double dx;
    double dy;
};
std::optional<Fit> fit(const QRectF& box, const QSizeF& map) {
    if (!(box.left() < box.right()) || !(box.top() < box.bottom())) return std::nullopt;
    const double s = std::min(map.width() / box.width(), map.height() / box.height());
    return Fit{s, (map.width() - box.width() * s) / 2, (map.height() - box.height() * s) / 2};
}
}  // namespace

QPointF toMap(const QPointF& world, const QRectF& box, const QSizeF& map) {
    const std::optional<Fit> f = fit(box, map);
    if (!f) return {};
    return {(world.x() - box.left()) * f->s + f->dx, (world.y() - box.top()) * f->s + f->dy};
}

std::optional<QPointF> toWorld(const QPointF& q, const QRectF& box, const QSizeF& map) {
    const std::optional<Fit> f = fit(box, map);
    if (!f) return std::nullopt;
    return QPointF((q.x() - f->dx) / f->s + box.left(), (q.y() - f->dy) / f->s + box.top());
}

}  // namespace graph_minimap

bool MinimapPaintInput::shouldRepaint(const MinimapPaintInput& old) const {
    return old.data != data || old.scale != scale || old.offset != offset || old.viewportSize != viewportSize ||
           old.viewChanges != viewChanges || old.isDark != isDark;
}

void MinimapPainter::paint(QPainter& p, const QSizeF& size) const {
    namespace gm = graph_minimap;
    if (!in_.data || in_.data->isEmpty()) return;
    const QRectF box = gm::boundingBox(*in_.data);
    if (!(box.width() > 0) || !(box.height() > 0)) return;
    p.setRenderHint(QPainter::Antialiasing);
    const auto withAlpha = [](QColor c, double a) {
        c.setAlphaF(float(c.alphaF() * a));
        return c;
    };
    // The box: rounded, its fill and rim by theme.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(frame, in_.isDark ? QColor(0, 0, 0, 89) : QColor(0, 0, 0, 15));
    p.setPen(QPen(in_.isDark ? QColor(255, 255, 255, 38) : withAlpha(in_.outlineVariantColor, 0.3), 1));
    p.drawPath(frame);
    p.setClipPath(frame);

    QPen hairline(in_.isDark ? QColor(255, 255, 255, 31) : withAlpha(in_.outlineColor, 0.15), 0.5);
    p.setPen(hairline);
    for (const GraphEdge& e : in_.data->edges()) {
        if (!e.source || !e.target) continue;
        p.drawLine(gm::toMap({e.source->x, e.source->y}, box, size), gm::toMap({e.target->x, e.target->y}, box, size));
    }
    p.setPen(Qt::NoPen);
    const QColor plain = in_.isDark ? QColor(255, 255, 255, 128) : withAlpha(in_.outlineColor, 0.6);
    for (const GraphNode& n : in_.data->nodes()) {
        QColor c = plain;
        if (n.color) {
            c = *n.color;
            c.setAlpha(204);
        }
        p.setBrush(c);
        const double r = n.isCurrent ? 2.5 : 1.5;
        p.drawEllipse(gm::toMap({n.x, n.y}, box, size), r, r);
    }
    if (in_.viewportSize.width() > 0 && in_.viewportSize.height() > 0 && in_.scale > 0) {
        const QPointF topLeft(-in_.offset.x() / in_.scale, -in_.offset.y() / in_.scale);
        const QPointF bottomRight = topLeft + QPointF(in_.viewportSize.width() / in_.scale, in_.viewportSize.height() / in_.scale);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(in_.isDark ? QColor(255, 255, 255, 77) : withAlpha(in_.outlineColor, 0.5), 1));
        p.drawRect(QRectF(gm::toMap(topLeft, box, size), gm::toMap(bottomRight, box, size)));
    }
}

GraphMinimapItem::GraphMinimapItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

void GraphMinimapItem::setView(GraphViewItem* view) {
    if (view_ == view) return;
    if (view_) disconnect(view_, nullptr, this, nullptr);
    view_ = view;
    if (view_) {
        connect(view_, &GraphViewItem::viewChanged, this, &GraphMinimapItem::viewMoved);
        connect(view_, &GraphViewItem::pageChanged, this, &GraphMinimapItem::viewMoved);
        connect(view_, &QQuickItem::widthChanged, this, &GraphMinimapItem::viewMoved);
    }
    painted_.reset();
    viewMoved();
    Q_EMIT viewChanged();
}

void GraphMinimapItem::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
    Q_EMIT styleChanged();
}

void GraphMinimapItem::setOutline(const QColor& c) {
    if (outline_ == c) return;
    outline_ = c;
    update();
    Q_EMIT styleChanged();
}

void GraphMinimapItem::setOutlineVariant(const QColor& c) {
    if (outlineVariant_ == c) return;
    outlineVariant_ = c;
    update();
    Q_EMIT styleChanged();
}

MinimapPaintInput GraphMinimapItem::input() const {
    MinimapPaintInput in;
    in.isDark = dark_;
    in.outlineColor = outline_;
    in.outlineVariantColor = outlineVariant_;
    GraphPage* page = view_ ? view_->page() : nullptr;
    if (!page) return in;
    const GraphViewController& g = page->graph();
    in.data = g.graphData();
    in.scale = g.scale();
    in.offset = g.offset();
    in.viewportSize = g.viewportSize();
    in.viewChanges = g.viewChangeCount();
    return in;
}

QSizeF GraphMinimapItem::mapSize() const {
    GraphPage* page = view_ ? view_->page() : nullptr;
    return graph_minimap::mapSize(page ? page->graph().viewportSize() : QSizeF());
}

bool GraphMinimapItem::hasMap() const {
    GraphPage* page = view_ ? view_->page() : nullptr;
    const auto data = page ? page->graph().graphData() : nullptr;
    return data && !data->isEmpty();
}

void GraphMinimapItem::viewMoved() {
    const QSizeF map = mapSize();
    const bool has = hasMap();
    if (map != lastMap_ || has != lastHasMap_) {
        lastMap_ = map;
        lastHasMap_ = has;
        Q_EMIT mapChanged();
    }
    const MinimapPaintInput now = input();
    if (!painted_ || now.shouldRepaint(*painted_)) update();
}

void GraphMinimapItem::paint(QPainter* painter) {
    const MinimapPaintInput in = input();
    painted_ = in;
    MinimapPainter(in).paint(*painter, size());
}

void GraphMinimapItem::navigateFrom(const QPointF& onMap) {
    GraphPage* page = view_ ? view_->page() : nullptr;
    const auto data = page ? page->graph().graphData() : nullptr;
    if (!data || data->isEmpty()) return;
    const std::optional<QPointF> world = graph_minimap::toWorld(onMap, graph_minimap::boundingBox(*data), size());
    if (world) page->graph().flyToPoint(*world);
}

void GraphMinimapItem::mousePressEvent(QMouseEvent* e) {
    navigateFrom(e->position());
    e->accept();
}

void GraphMinimapItem::mouseMoveEvent(QMouseEvent* e) {
    navigateFrom(e->position());
    e->accept();
}
