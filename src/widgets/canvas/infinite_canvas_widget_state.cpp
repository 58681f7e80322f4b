#include "widgets/canvas/infinite_canvas_widget_state.h"

#include "widgets/canvas/canvas_menu_specs.h"

#include "core/ai/ai_service.h"
#include "core/layout/layout_factory.h"
#include "platform/url_launcher.h"
#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_node_renderers.h"

#include <QtCore/QLineF>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>

namespace tessik::detail_canvas_state {

double clampZoom(double z) { return std::clamp(z, InfiniteCanvasWidgetState::kMinZoom, InfiniteCanvasWidgetState::kMaxZoom); }

// Halves away from zero, as the grid expects.
double roundToGrid(double v) { return std::round(v / InfiniteCanvasWidgetState::kGrid) * InfiniteCanvasWidgetState::kGrid; }

std::optional<ConnectionSide> nearestSide(const QPointF& p, const QRectF& t) {
    const double d[4] = {std::abs(p.y() - t.top()), std::abs(p.y() - t.bottom()), std::abs(p.x() - t.left()),
                         std::abs(p.x() - t.right())};
    const ConnectionSide sides[4] = {ConnectionSide::top, ConnectionSide::bottom, ConnectionSide::left,
                                     ConnectionSide::right};
    int best = 0;
    // On equal distances the later side wins.
    for (int i = 1; i < 4; ++i)
        if (d[i] <= d[best]) best = i;
    return sides[best];
}

}  // namespace tessik::detail_canvas_state

InfiniteCanvasWidgetState::InfiniteCanvasWidgetState(InfiniteCanvasSettings widget, std::shared_ptr<const Clock> clock,
                                                     QObject* parent)
    : QObject(parent), widget_(std::move(widget)), clock_(std::move(clock)) {
    Q_ASSERT(widget_.data);
    const CanvasViewport vp = widget_.initialViewport ? *widget_.initialViewport : widget_.data->viewport;
    panOffset_ = QPointF(vp.x, vp.y);
    zoom_ = tessik::detail_canvas_state::clampZoom(std::isfinite(vp.zoom) ? vp.zoom : 1);
}

void InfiniteCanvasWidgetState::setWidget(InfiniteCanvasSettings widget) {
    Q_ASSERT(widget.data);
    widget_ = std::move(widget);
    requestRebuild();
}

bool InfiniteCanvasWidgetState::aiAvailable() { return AiService::instance().provider() != nullptr; }

void InfiniteCanvasWidgetState::requestRebuild() {
    if (!shown_) return;
    ++rebuildTick_;
    emit rebuildTickChanged();
}

void InfiniteCanvasWidgetState::notifyCanvasChanged(bool decorationsOnly) {
    // A read-only board (one that did not read whole, among others) never
    // hands back a document: storing it would lose what it left out. A
    // preview still reports what it lets the user do to decorations.
    if (widget_.readOnly && !(widget_.previewMode && decorationsOnly)) return;
    if (widget_.onChanged) widget_.onChanged(*widget_.data);
}

CanvasViewport InfiniteCanvasWidgetState::currentViewport() const {
    CanvasViewport vp = data().viewport;
    vp.x = panOffset_.x();
    vp.y = panOffset_.y();
    vp.zoom = zoom_;
    return vp;
}

void InfiniteCanvasWidgetState::notifyViewportChanged() {
    if (widget_.onViewportChanged) widget_.onViewportChanged(currentViewport());
}

CanvasGestureMode InfiniteCanvasWidgetState::gestureMode() const {
    if (!lastFocalPoint_) return CanvasGestureMode::none;
    if (edgeDragSourceId_ && edgeDragPreview_) return CanvasGestureMode::edgeDrag;
    if (resizeNodeId_ && resizeCorner_) return CanvasGestureMode::resize;
    if (marqueeStart_) return CanvasGestureMode::marquee;
    if (dragDecorationId_) return CanvasGestureMode::decorationDrag;
    if (dragNodeId_) return CanvasGestureMode::nodeDrag;
    return CanvasGestureMode::pan;
}

std::optional<QRectF> InfiniteCanvasWidgetState::marqueeRect() const {
    if (!marqueeStart_ || !marqueeEnd_) return std::nullopt;
    return QRectF(*marqueeStart_, *marqueeEnd_).normalized();
}

// --- viewport --------------------------------------------------------------

QRectF InfiniteCanvasWidgetState::visibleRect() const {
    return QRectF(screenToCanvas(QPointF(0, 0)), screenToCanvas(QPointF(viewSize_.width(), viewSize_.height())));
}

void InfiniteCanvasWidgetState::zoomAbout(const QPointF& focal, double newZoom) {
    const QPointF c = (focal - panOffset_) / zoom_;
    zoom_ = newZoom;
    panOffset_ = focal - c * newZoom;
}

double InfiniteCanvasWidgetState::medianNodeHeight() const {
    if (data().nodes.isEmpty()) return 0;
    QList<double> heights;
    heights.reserve(data().nodes.size());
    for (const CanvasNode& n : data().nodes) heights.append(n.height);
    std::sort(heights.begin(), heights.end());
    return heights[heights.size() / 2];
}

double canvasReadableFloorZoom(double fitZoom, double medianHeight, double maxZoom, double minReadableNodePx) {
    if (!(medianHeight > 0)) return fitZoom;
    const double floor = std::clamp(minReadableNodePx / medianHeight, InfiniteCanvasWidgetState::kMinZoom, maxZoom);
    return std::max(fitZoom, floor);
}

void InfiniteCanvasWidgetState::fitToView(const FitOptions& options) {
    const auto& nodes = data().nodes;
    if (nodes.isEmpty()) return;
    const QSizeF v = options.viewSize.value_or(viewSize_);
    double left = nodes[0].x, top = nodes[0].y, right = nodes[0].x + nodes[0].width,
           bottom = nodes[0].y + nodes[0].height;
    for (const CanvasNode& n : nodes) {
        left = std::min(left, n.x);
        top = std::min(top, n.y);
        right = std::max(right, n.x + n.width);
        bottom = std::max(bottom, n.y + n.height);
    }
    const double bw = right - left, bh = bottom - top;
    if (!(bw > 0) || !(bh > 0)) return;
    const double m = tessik::detail_canvas_state::clampZoom(options.maxZoom);
    const double zx = std::clamp((v.width() - 2 * options.padding) / bw, kMinZoom, m);
    const double zy = std::clamp((v.height() - 2 * options.padding) / bh, kMinZoom, m);
    double z = std::min(zx, zy);
    if (options.minReadableNodePx) z = canvasReadableFloorZoom(z, medianNodeHeight(), m, *options.minReadableNodePx);
    const QPointF c((left + right) / 2, (top + bottom) / 2);
    setState([&] {
        zoom_ = z;
        panOffset_ = QPointF(v.width() / 2 - c.x() * z, v.height() / 2 - c.y() * z);
    });
    notifyViewportChanged();
}

void InfiniteCanvasWidgetState::navigateTo(const QPointF& p) {
    setState([&] { panOffset_ = QPointF(-p.x() * zoom_ + viewSize_.width() / 2, -p.y() * zoom_ + viewSize_.height() / 2); });
    notifyViewportChanged();
}

// --- hit tests -------------------------------------------------------------

const CanvasNode* InfiniteCanvasWidgetState::hitTestNode(const QPointF& p) const {
    const auto& nodes = data().nodes;
    const CanvasNode* best = nullptr;
    // Highest zIndex first; among equals the later node, the one drawn on top.
    for (const CanvasNode& n : nodes) {
        if (best && n.zIndex < best->zIndex) continue;
        if (CanvasShapePath::hitTest(n.shape, n.bounds(), p)) best = &n;
    }
    return best;
}

const CanvasEdge* InfiniteCanvasWidgetState::hitTestEdge(const QPointF& p) const {
    const CanvasData& d = data();
    if (d.edges.isEmpty()) return nullptr;
    // Boards read from elsewhere may hold thousands of edges: one lookup
    // table per test instead of a walk of the node list per edge end.
    QHash<QString, const CanvasNode*> byId;
    byId.reserve(d.nodes.size());
    for (const CanvasNode& n : d.nodes)
        if (!byId.contains(n.id)) byId.insert(n.id, &n);
    const double tolerance = kEdgeHitTolerancePx / zoom_;
    for (const CanvasEdge& e : d.edges) {
        const CanvasNode* from = byId.value(e.fromNode);
        const CanvasNode* to = byId.value(e.toNode);
        if (!from || !to) continue;
        const ConnectionSide fs = connectionSideFromName(e.fromSide).value_or(autoSide(from->bounds(), to->bounds()));
        const ConnectionSide ts = connectionSideFromName(e.toSide).value_or(autoSide(to->bounds(), from->bounds()));
        const QPointF a = CanvasShapePath::connectionPointOnShape(from->shape, from->bounds(), fs);
        const QPointF b = CanvasShapePath::connectionPointOnShape(to->shape, to->bounds(), ts);
        const EdgeCurve curve =
            buildEdgeCurve(a, fs, b, ts, effectiveEdgeStyle(e.style, d.viewport.defaultEdgeStyle), e.waypoints, 0);
        // A curve lies inside the hull of its control points.
        if (!curve.path.controlPointRect().adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p)) continue;
        if (isPointNearEdgePath(curve.path, p, tolerance)) return &e;
    }
    return nullptr;
}

std::optional<std::pair<QString, ResizeCorner>> InfiniteCanvasWidgetState::hitTestResizeHandle(const QPointF& p) const {
    for (const QString& id : selectedNodeIds_.list()) {
        const CanvasNode* n = data().nodeById(id);
        if (!n) continue;
        const QRectF r = n->bounds();
        const std::pair<QPointF, ResizeCorner> corners[4] = {{r.topLeft(), ResizeCorner::topLeft},
                                                             {r.topRight(), ResizeCorner::topRight},
                                                             {r.bottomLeft(), ResizeCorner::bottomLeft},
                                                             {r.bottomRight(), ResizeCorner::bottomRight}};
        for (const auto& [pt, corner] : corners)
            if (QLineF(pt, p).length() <= kHandleHitRadius) return std::make_pair(id, corner);
    }
    return std::nullopt;
}

std::optional<std::pair<const CanvasNode*, ConnectionSide>>
InfiniteCanvasWidgetState::hitTestConnectionPoint(const QPointF& p) const {
    QStringList candidates;
    if (hoveredNodeId_) candidates.append(*hoveredNodeId_);
    for (const QString& id : selectedNodeIds_.list())
        if (!candidates.contains(id)) candidates.append(id);
    for (const QString& id : candidates) {
        const CanvasNode* n = data().nodeById(id);
        if (!n) continue;
        for (const auto& [side, pt] : allConnectionPoints(n->bounds(), n->shape))
            if (QLineF(pt, p).length() <= kConnectionHitRadius) return std::make_pair(n, side);
    }
    return std::nullopt;
}

bool InfiniteCanvasWidgetState::isOverExpandedNoteRef(const QPointF& viewPoint) const {
    if (expandedNoteRefIds_.isEmpty()) return false;
    const QPointF p = screenToCanvas(viewPoint);
    for (const QString& id : expandedNoteRefIds_) {
        const CanvasNode* n = data().nodeById(id);
        if (!n) continue;
        if (p.x() >= n->x - 4 && p.x() < n->x + n->width + 4 && p.y() >= n->y - 4 && p.y() < n->y + n->height + 4)
            return true;
    }
    return false;
}

CanvasCursor InfiniteCanvasWidgetState::currentCursor() const {
    const auto diagonal = [](ResizeCorner c) {
        return (c == ResizeCorner::topRight || c == ResizeCorner::bottomLeft) ? CanvasCursor::resizeBDiag
                                                                               : CanvasCursor::resizeFDiag;
    };
    if (spaceHeld_) return CanvasCursor::openHand;
    if (dragNodeId_) return CanvasCursor::closedHand;
    if (resizeNodeId_ && resizeCorner_) return diagonal(*resizeCorner_);
    if (hoveredCorner_) return diagonal(*hoveredCorner_);
    return CanvasCursor::arrow;
}

// --- pointer ---------------------------------------------------------------

void InfiniteCanvasWidgetState::onPointerHover(const QPointF& viewPos) {
    const QPointF p = screenToCanvas(viewPos);
    const auto handle = hitTestResizeHandle(p);
    std::optional<ResizeCorner> corner;
    std::optional<QString> node, edge;
    if (handle) {
        corner = handle->second;
    } else if (const CanvasNode* n = hitTestNode(p)) {
        node = n->id;
    } else if (const CanvasEdge* e = hitTestEdge(p)) {
        edge = e->id;
    }
    if (corner == hoveredCorner_ && node == hoveredNodeId_ && edge == hoveredEdgeId_) return;
    setState([&] {
        hoveredCorner_ = corner;
        hoveredNodeId_ = node;
        hoveredEdgeId_ = edge;
    });
}

void InfiniteCanvasWidgetState::onPointerExit() {
    if (!hoveredCorner_ && !hoveredNodeId_ && !hoveredEdgeId_) return;
    setState([&] {
        hoveredCorner_.reset();
        hoveredNodeId_.reset();
        hoveredEdgeId_.reset();
    });
}

void InfiniteCanvasWidgetState::onPointerSignal(const QPointF& viewPos, double scrollDeltaY) {
    if (widget_.readOnly) return;
    if (isOverExpandedNoteRef(viewPos)) return;
    const double factor = scrollDeltaY > 0 ? 0.92 : 1.08;
    setState([&] { zoomAbout(viewPos, tessik::detail_canvas_state::clampZoom(zoom_ * factor)); });
    notifyViewportChanged();
}

void InfiniteCanvasWidgetState::requestKeyboardFocus() {
    if (focusRequester_) focusRequester_();
}

void InfiniteCanvasWidgetState::onPointerDown(const QPointF& viewPos, Qt::MouseButtons buttons,
                                              CanvasPointerDevice device, std::optional<qint64> pressedAtMs) {
    requestKeyboardFocus();
    if (buttons == Qt::RightButton) return;  // the context menu is the host's
    const bool primary = buttons == Qt::LeftButton || device != CanvasPointerDevice::mouse;
    if (!primary) return;
    if (widget_.readOnly && !widget_.previewMode) return;
    const TapTime now = TapTime::of(pressedAtMs, *clock_);
    const std::optional<qint64> since = lastTap_ ? now.since(*lastTap_) : std::nullopt;
    if (since && *since < kDoubleTapMs && QLineF(viewPos, lastTapPosition_).length() < kDoubleTapDistance) {
        lastTap_.reset();
        handleDoubleTap(viewPos);
        return;
    }
    lastTap_ = now;
    lastTapPosition_ = viewPos;
}

void InfiniteCanvasWidgetState::handleDoubleTap(const QPointF& viewPos) {
    const QPointF p = screenToCanvas(viewPos);
    if (decorationsEditable() && !data().decorations.isEmpty()) {
        if (const Decoration* d = hitTestDecoration(p)) {
            if (d->kind == DecorationKind::stickyNote) enterStickyNoteEdit(*d);
            return;
        }
    }
    if (editable()) {
        const CanvasNode* node = hitTestNode(p);
        if (!node) {
            if (nodeCount() < kNodeLimit) createTextNode(p);
            return;
        }
        const QString id = node->id;
        if (node->type == QLatin1String("text")) {
            setState([&] {
                selectedNodeIds_.clear();
                selectedNodeIds_.insert(id);
                editingNodeId_ = id;
            });
        } else if (node->isNoteRef()) {
            setState([&] {
                if (!expandedNoteRefIds_.remove(id)) expandedNoteRefIds_.insert(id);
            });
        } else if (node->type == QLatin1String("image") && !node->mime.value_or(QString()).startsWith(u"image/") &&
                   node->resourceId) {
            if (widget_.onOpenAttachment) widget_.onOpenAttachment(*node->resourceId);
        }
        return;
    }
    if (widget_.previewMode && widget_.onRequestEdit) widget_.onRequestEdit();
}

qint64 InfiniteCanvasWidgetState::nextIdBase(qint64 count) {
    // The clock counts milliseconds; two creations in one of them must not
    // share an id, so the next base starts after the last one issued.
    const qint64 base = std::max(clock_->nowMs() * 1000, lastIdMicros_ + 1);
    lastIdMicros_ = base + std::max<qint64>(count, 1) - 1;
    return base;
}

void InfiniteCanvasWidgetState::createTextNode(const QPointF& p) {
    const QSizeF size = lastNodeSize_.value_or(CanvasNodeRendererRegistry::instance().get(QStringLiteral("text")).defaultSize());
    CanvasNode n;
    n.id = QStringLiteral("n_") + QString::number(nextIdBase(1));
    n.type = QStringLiteral("text");
    n.x = p.x() - size.width() / 2;
    n.y = p.y() - size.height() / 2;
    n.width = size.width();
    n.height = size.height();
    n.text = QString();
    n.color = lastNodeColor_;
    const QString id = n.id;
    data().nodes.append(n);
    setState([&] {
        selectedNodeIds_.clear();
        selectedNodeIds_.insert(id);
        editingNodeId_ = id;
    });
    notifyCanvasChanged();
}

// --- gestures --------------------------------------------------------------

bool InfiniteCanvasWidgetState::isSnapActive() const {
    return data().viewport.snapToGrid != modifiers_.testFlag(Qt::AltModifier);
}

double InfiniteCanvasWidgetState::snap(double value) const {
    return isSnapActive() ? tessik::detail_canvas_state::roundToGrid(value) : value;
}

void InfiniteCanvasWidgetState::collectGroupDescendants(const QString& groupId, QSet<QString>& into) const {
    QStringList stack{groupId};
    QSet<QString> seen{groupId};
    while (!stack.isEmpty()) {
        const CanvasNode* g = data().nodeById(stack.takeLast());
        if (!g || !g->isGroup() || !g->children) continue;
        for (const QString& child : *g->children) {
            if (seen.contains(child)) continue;  // a cycle ends the walk
            seen.insert(child);
            into.insert(child);
            stack.append(child);
        }
    }
}

QSet<QString> InfiniteCanvasWidgetState::movingSet() const {
    QSet<QString> m = selectedNodeIds_.set();
    for (const QString& id : selectedNodeIds_.list()) collectGroupDescendants(id, m);
    return m;
}

QSizeF InfiniteCanvasWidgetState::minSizeFor(const QString& type) const {
    return CanvasNodeRendererRegistry::instance().get(type).minSize();
}

void InfiniteCanvasWidgetState::onScaleStart(const QPointF& f) {
    const bool shift = modifiers_.testFlag(Qt::ShiftModifier);
    lastFocalPoint_ = f;
    scaleStartZoom_ = zoom_;
    if (spaceHeld_) return;
    if (widget_.readOnly) {
        // A preview moves decorations only; every other press pans.
        if (!widget_.previewMode) return;
        if (const Decoration* d = hitTestDecoration(screenToCanvas(f))) {
            if (editingStickyNoteId_ == d->id) lastFocalPoint_.reset();
            else startDecorationDrag(*d, shift, false);
            return;
        }
        if (!selectedDecorationIds_.isEmpty()) setState([&] { selectedDecorationIds_.clear(); });
        return;
    }
    const QPointF p = screenToCanvas(f);
    if (const auto cp = hitTestConnectionPoint(p)) {
        const CanvasNode* n = cp->first;
        const QPointF q = CanvasShapePath::connectionPointOnShape(n->shape, n->bounds(), cp->second);
        setState([&] {
            edgeDragSourceId_ = n->id;
            edgeDragSourceSide_ = cp->second;
            edgeDragPreview_ = EdgeDragPreview{cp->second, q, q, std::nullopt, std::nullopt};
        });
        return;
    }
    if (const auto handle = hitTestResizeHandle(p)) {
        resizeNodeId_ = handle->first;
        resizeCorner_ = handle->second;
        const CanvasNode* n = data().nodeById(handle->first);
        resizeStartBounds_ = n ? std::optional<QRectF>(n->bounds()) : std::nullopt;
        return;
    }
    if (const Decoration* d = data().decorations.isEmpty() ? nullptr : hitTestDecoration(p)) {
        // The press that opened a sticky note's editor belongs to the editor.
        if (editingStickyNoteId_ == d->id) lastFocalPoint_.reset();
        else startDecorationDrag(*d, shift, true);
        return;
    }
    if (const CanvasNode* n = hitTestNode(p)) {
        const QString id = n->id;
        setState([&] {
            dragNodeId_ = id;
            dragMoved_ = false;
            if (shift) {
                selectedNodeIds_.insert(id);
            } else if (!selectedNodeIds_.contains(id)) {
                selectedNodeIds_.clear();
                selectedEdgeIds_.clear();
                selectedDecorationIds_.clear();
                selectedNodeIds_.insert(id);
            }
            if (editingNodeId_ != id) editingNodeId_.reset();
        });
        return;
    }
    if (const CanvasEdge* e = hitTestEdge(p)) {
        const QString id = e->id;
        setState([&] {
            if (!shift) {
                selectedNodeIds_.clear();
                selectedEdgeIds_.clear();
                selectedDecorationIds_.clear();
            }
            selectedEdgeIds_.insert(id);
            editingNodeId_.reset();
        });
        return;
    }
    setState([&] {
        if (shift) {
            marqueeStart_ = p;
            marqueeEnd_ = p;
        } else {
            selectedNodeIds_.clear();
            selectedEdgeIds_.clear();
            selectedDecorationIds_.clear();
            editingNodeId_.reset();
        }
    });
}

const CanvasNode* InfiniteCanvasWidgetState::edgeTarget(const QPointF& p, double m) const {
    const CanvasNode* group = nullptr;
    for (const CanvasNode& n : data().nodes) {
        if (edgeDragSourceId_ && n.id == *edgeDragSourceId_) continue;
        const bool inside = n.x - m <= p.x() && p.x() < n.x + n.width + m && n.y - m <= p.y() &&
                            p.y() < n.y + n.height + m;
        if (!inside) continue;
        if (!n.isGroup()) return &n;
        if (!group || n.width * n.height < group->width * group->height) group = &n;
    }
    return group;
}

void InfiniteCanvasWidgetState::onScaleUpdate(const QPointF& f, double scale) {
    if (!lastFocalPoint_) return;
    if (edgeDragSourceId_ && edgeDragPreview_) {
        const QPointF p = screenToCanvas(f);
        EdgeDragPreview next = *edgeDragPreview_;
        if (const CanvasNode* t = edgeTarget(p, 24)) {
            const ConnectionSide s = *tessik::detail_canvas_state::nearestSide(p, t->bounds());
            next.toPoint = CanvasShapePath::connectionPointOnShape(t->shape, t->bounds(), s);
            next.targetNodeId = t->id;
            next.targetSide = s;
        } else {
            next.toPoint = p;
            next.targetNodeId.reset();
            next.targetSide.reset();
        }
        setState([&] { edgeDragPreview_ = next; });
        lastFocalPoint_ = f;
        return;
    }
    if (resizeNodeId_ && resizeCorner_) {
        applyResize(screenToCanvas(f));
        lastFocalPoint_ = f;
        requestRebuild();
        return;
    }
    if (marqueeStart_) {
        setState([&] { marqueeEnd_ = screenToCanvas(f); });
        lastFocalPoint_ = f;
        return;
    }
    if (dragDecorationId_ && decorationsEditable() && !spaceHeld_) {
        const QPointF delta = (f - *lastFocalPoint_) / zoom_;
        lastFocalPoint_ = f;
        const QSet<QString>& moving = selectedDecorationIds_.set();
        for (Decoration& d : data().decorations) {
            if (!moving.contains(d.id)) continue;
            d = d.copyWith({.anchor = d.anchor.copyWith({.dx = d.anchor.dx + delta.x(), .dy = d.anchor.dy + delta.y()})});
        }
        decorationDragMoved_ = true;
        requestRebuild();
        return;
    }
    if (dragNodeId_ && editable() && !spaceHeld_) {
        const QPointF delta = (f - *lastFocalPoint_) / zoom_;
        lastFocalPoint_ = f;
        const QSet<QString> m = movingSet();
        for (CanvasNode& n : data().nodes) {
            if (!m.contains(n.id) || n.pinned) continue;
            n.x += delta.x();
            n.y += delta.y();
        }
        dragMoved_ = true;
        guides_.update(data(), dragNodeId_, m, visibleRect());
        dropTargetGroupId_ = computeGroupDropTarget();
        requestRebuild();
        return;
    }
    setState([&] {
        if (scale != 1 && scaleStartZoom_)
            zoomAbout(f, tessik::detail_canvas_state::clampZoom(*scaleStartZoom_ * scale));
        panOffset_ += f - *lastFocalPoint_;
        lastFocalPoint_ = f;
    });
    notifyViewportChanged();
}

void InfiniteCanvasWidgetState::applyResize(const QPointF& p) {
    if (!resizeNodeId_ || !resizeStartBounds_ || !resizeCorner_) return;
    CanvasNode* n = data().nodeById(*resizeNodeId_);
    if (!n) return;
    const QRectF s = *resizeStartBounds_;
    const QSizeF min = minSizeFor(n->type);
    const auto cw = [&](double v) { return std::clamp(v, min.width(), 2000.0); };
    const auto ch = [&](double v) { return std::clamp(v, min.height(), 2000.0); };
    const ResizeCorner c = *resizeCorner_;
    double w = 0, h = 0;
    switch (c) {
    case ResizeCorner::topLeft: w = cw(s.right() - p.x()); h = ch(s.bottom() - p.y()); break;
    case ResizeCorner::topRight: w = cw(p.x() - s.left()); h = ch(s.bottom() - p.y()); break;
    case ResizeCorner::bottomLeft: w = cw(s.right() - p.x()); h = ch(p.y() - s.top()); break;
    case ResizeCorner::bottomRight: w = cw(p.x() - s.left()); h = ch(p.y() - s.top()); break;
    }
    if (modifiers_.testFlag(Qt::ShiftModifier)) {
        const double side = std::clamp(std::max(w, h), std::max(min.width(), min.height()), 2000.0);
        w = h = side;
    }
    n->width = w;
    n->height = h;
    // The corner opposite the dragged one stays.
    if (c == ResizeCorner::topLeft || c == ResizeCorner::bottomLeft) n->x = s.right() - w;
    if (c == ResizeCorner::topLeft || c == ResizeCorner::topRight) n->y = s.bottom() - h;
}

void InfiniteCanvasWidgetState::completeEdgeDrag(const QPointF& p) {
    if (!edgeDragSourceId_ || !edgeDragSourceSide_) return;
    const QString sourceId = *edgeDragSourceId_;
    const ConnectionSide sourceSide = *edgeDragSourceSide_;
    const auto defaultStyle = data().viewport.defaultEdgeStyle;
    if (const CanvasNode* t = edgeTarget(p, 16)) {
        const ConnectionSide s = *tessik::detail_canvas_state::nearestSide(p, t->bounds());
        CanvasEdge e;
        e.id = QStringLiteral("e_") + QString::number(nextIdBase(1));
        e.fromNode = sourceId;
        e.toNode = t->id;
        e.fromSide = connectionSideName(sourceSide);
        e.toSide = connectionSideName(s);
        e.style = defaultStyle;
        data().edges.append(e);
        notifyCanvasChanged();
        return;
    }
    if (nodeCount() >= kNodeLimit) return;
    const CanvasNode* source = data().nodeById(sourceId);
    if (!source) return;
    if (QLineF(p, connectionPoint(source->bounds(), sourceSide)).length() <= 30) return;
    const QRectF sourceRect = source->bounds();
    const QSizeF size = lastNodeSize_.value_or(CanvasNodeRendererRegistry::instance().get(QStringLiteral("text")).defaultSize());
    const double w = size.width(), h = size.height();
    QPointF at;
    switch (sourceSide) {
    case ConnectionSide::top: at = QPointF(p.x() - w / 2, p.y() - h - 12); break;
    case ConnectionSide::right: at = QPointF(p.x() + 12, p.y() - h / 2); break;
    case ConnectionSide::bottom: at = QPointF(p.x() - w / 2, p.y() + 12); break;
    case ConnectionSide::left: at = QPointF(p.x() - w - 12, p.y() - h / 2); break;
    }
    const qint64 base = nextIdBase(2);
    CanvasNode n;
    n.id = QStringLiteral("n_") + QString::number(base);
    n.type = QStringLiteral("text");
    n.x = at.x();
    n.y = at.y();
    n.width = w;
    n.height = h;
    n.text = QString();
    n.color = lastNodeColor_;
    CanvasEdge e;
    e.id = QStringLiteral("e_") + QString::number(base + 1);
    e.fromNode = sourceId;
    e.toNode = n.id;
    e.fromSide = connectionSideName(sourceSide);
    e.toSide = connectionSideName(autoSide(n.bounds(), sourceRect));
    e.style = defaultStyle;
    const QString newId = n.id;
    data().nodes.append(n);
    data().edges.append(e);
    setState([&] {
        selectedNodeIds_.clear();
        selectedNodeIds_.insert(newId);
        editingNodeId_ = newId;
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::onNodeTap(const QString& nodeId) {
    if (widget_.readOnly) return;
    CanvasNode* n = data().nodeById(nodeId);
    if (n && n->isNoteRef()) {
        setState([&] {
            if (expandedNoteRefIds_.remove(nodeId)) {
                n->height = n->expandedHeight.value_or(80);
                n->expandedHeight.reset();
            } else {
                expandedNoteRefIds_.insert(nodeId);
                n->expandedHeight = n->height;
                n->height = std::clamp(2.5 * n->height, 200.0, 400.0);
            }
        });
        notifyCanvasChanged();
    }
    setState([&] {
        if (!modifiers_.testFlag(Qt::ShiftModifier)) {
            selectedNodeIds_.clear();
            selectedEdgeIds_.clear();
        }
        selectedNodeIds_.insert(nodeId);
        editingNodeId_.reset();
    });
}

void InfiniteCanvasWidgetState::onScaleEnd() {
    if (resizeNodeId_) {
        if (CanvasNode* n = data().nodeById(*resizeNodeId_)) {
            if (isSnapActive()) {
                const double x = snap(n->x), y = snap(n->y);
                n->width = snap(n->x + n->width) - x;
                n->height = snap(n->y + n->height) - y;
                n->x = x;
                n->y = y;
            }
            lastNodeSize_ = QSizeF(n->width, n->height);
        }
        notifyCanvasChanged();
        resizeNodeId_.reset();
        resizeCorner_.reset();
        resizeStartBounds_.reset();
        lastFocalPoint_.reset();
        return;
    }
    if (marqueeStart_ && marqueeEnd_) {
        const QRectF r = QRectF(*marqueeStart_, *marqueeEnd_).normalized();
        setState([&] {
            if (r.width() > 5 || r.height() > 5) {
                for (const CanvasNode& n : data().nodes)
                    if (r.right() > n.x && r.left() < n.x + n.width && r.bottom() > n.y && r.top() < n.y + n.height)
                        selectedNodeIds_.insert(n.id);
            }
            marqueeStart_.reset();
            marqueeEnd_.reset();
        });
        lastFocalPoint_.reset();
        return;
    }
    if (edgeDragSourceId_ && edgeDragPreview_) {
        completeEdgeDrag(edgeDragPreview_->toPoint);
        setState([&] {
            edgeDragSourceId_.reset();
            edgeDragSourceSide_.reset();
            edgeDragPreview_.reset();
        });
        lastFocalPoint_.reset();
        return;
    }
    if (dragDecorationId_) {
        // One report for the whole move: one undo step.
        if (decorationDragMoved_) notifyDecorationsChanged();
        dragDecorationId_.reset();
        decorationDragMoved_ = false;
        lastFocalPoint_.reset();
        scaleStartZoom_.reset();
        requestRebuild();
        return;
    }
    if (dragNodeId_ && !dragMoved_ && !editingNodeId_) onNodeTap(*dragNodeId_);
    if (dragNodeId_ && dragMoved_) {
        const QSet<QString> m = movingSet();
        const auto [gx, gy] = guides_.snapOnRelease(data(), dragNodeId_, m, visibleRect());
        const bool grid = isSnapActive();
        if (const CanvasNode* dragged = data().nodeById(*dragNodeId_); grid && dragged) {
            const double dx = gx ? 0 : snap(dragged->x) - dragged->x;
            const double dy = gy ? 0 : snap(dragged->y) - dragged->y;
            for (CanvasNode& n : data().nodes) {
                if (!m.contains(n.id) || n.pinned) continue;
                n.x += dx;
                n.y += dy;
            }
        }
        applyGroupMembershipOnDrop();
        if (gx || gy || grid) requestRebuild();
        notifyCanvasChanged();
    }
    guides_.clear();
    dropTargetGroupId_.reset();
    dragNodeId_.reset();
    dragMoved_ = false;
    lastFocalPoint_.reset();
    scaleStartZoom_.reset();
    requestRebuild();
}

// --- keyboard, selection and clipboard -------------------------------------

bool InfiniteCanvasWidgetState::onKeyEvent(CanvasKeyPhase phase, int key) {
    if (key == Qt::Key_Space) {
        const bool held = phase != CanvasKeyPhase::up;
        if (held != spaceHeld_) setState([&] { spaceHeld_ = held; });
        return false;
    }
    if (widget_.readOnly && !widget_.previewMode) return false;
    if (phase != CanvasKeyPhase::down) return false;
    const bool control = modifiers_.testFlag(Qt::ControlModifier);
    const bool shift = modifiers_.testFlag(Qt::ShiftModifier);
    const bool editingText = editingNodeId_.has_value();
    // A preview shows decorations only as editable; the board stays as it is.
    const bool boardEditable = editable();
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (editingText) return false;
        if (!selectedDecorationIds_.isEmpty()) {
            // One key press, one report: every selected decoration at once.
            const QSet<QString> gone = selectedDecorationIds_.set();
            data().decorations.removeIf([&](const Decoration& d) { return gone.contains(d.id); });
            setState([&] { selectedDecorationIds_.clear(); });
            notifyDecorationsChanged();
            return true;
        }
        if (boardEditable && (!selectedNodeIds_.isEmpty() || !selectedEdgeIds_.isEmpty())) {
            deleteSelected();
            return true;
        }
        return false;
    }
    if (control && key == Qt::Key_Z && !shift) {
        if (!widget_.onUndo) return false;
        widget_.onUndo();
        return true;
    }
    if (control && (key == Qt::Key_Y || (key == Qt::Key_Z && shift))) {
        if (!widget_.onRedo) return false;
        widget_.onRedo();
        return true;
    }
    if (control && !editingText && boardEditable) {
        if (key == Qt::Key_C && !selectedNodeIds_.isEmpty()) {
            copySelected();
            return true;
        }
        if (key == Qt::Key_V && hasClipboard()) {
            pasteFromClipboard();
            return true;
        }
        if (key == Qt::Key_X && !selectedNodeIds_.isEmpty()) {
            cutSelected();
            return true;
        }
        if (key == Qt::Key_D && !selectedNodeIds_.isEmpty()) {
            duplicateSelected();
            return true;
        }
    }
    if (key == Qt::Key_Escape) {
        if (editingText) {
            setState([&] { editingNodeId_.reset(); });
        } else if (!selectedDecorationIds_.isEmpty()) {
            setState([&] { selectedDecorationIds_.clear(); });
        } else if (hasSelection()) {
            clearSelection();
        } else if (widget_.onExit) {
            widget_.onExit();
        }
        return true;
    }
    return false;
}

void InfiniteCanvasWidgetState::onNodeTextChanged(const QString& nodeId, const QString& text) {
    if (!editable()) return;
    CanvasNode* n = data().nodeById(nodeId);
    if (!n) return;
    n->text = text;
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::clearSelection() {
    setState([&] {
        toolbarExpanded_ = false;
        selectedNodeIds_.clear();
        selectedEdgeIds_.clear();
        selectedDecorationIds_.clear();
        editingNodeId_.reset();
    });
}

void InfiniteCanvasWidgetState::selectNodes(const QStringList& ids) {
    setState([&] {
        selectedNodeIds_.clear();
        for (const QString& id : ids) selectedNodeIds_.insert(id);
        selectedEdgeIds_.clear();
    });
}

void InfiniteCanvasWidgetState::selectAll() {
    setState([&] {
        selectedNodeIds_.clear();
        for (const CanvasNode& n : data().nodes) selectedNodeIds_.insert(n.id);
        selectedEdgeIds_.clear();
        editingNodeId_.reset();
    });
}

void InfiniteCanvasWidgetState::deleteDecoration(const QString& id) {
    if (!editable() && !widget_.previewMode) return;
    auto& decos = data().decorations;
    decos.removeIf([&](const Decoration& d) { return d.id == id; });
    setState([&] {
        selectedDecorationIds_.remove(id);
        if (editingStickyNoteId_ == id) editingStickyNoteId_.reset();
    });
    notifyDecorationsChanged();
}

void InfiniteCanvasWidgetState::deleteSelected() {
    if (!editable()) return;
    CanvasData& d = data();
    const QSet<QString>& nodes = selectedNodeIds_.set();
    const QSet<QString>& edges = selectedEdgeIds_.set();
    d.edges.removeIf([&](const CanvasEdge& e) { return edges.contains(e.id); });
    d.edges.removeIf([&](const CanvasEdge& e) { return nodes.contains(e.fromNode) || nodes.contains(e.toNode); });
    d.nodes.removeIf([&](const CanvasNode& n) { return nodes.contains(n.id); });
    for (CanvasNode& n : d.nodes)
        if (n.children) n.children->removeIf([&](const QString& id) { return nodes.contains(id); });
    const QSet<QString>& decos = selectedDecorationIds_.set();
    d.decorations.removeIf([&](const Decoration& dec) { return decos.contains(dec.id); });
    for (const QString& id : nodes) expandedNoteRefIds_.remove(id);
    clearSelection();
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::copySelected() {
    if (selectedNodeIds_.isEmpty()) return;
    QList<CanvasNode> nodes;
    for (const QString& id : selectedNodeIds_.list())
        if (const CanvasNode* n = data().nodeById(id)) nodes.append(*n);
    QList<CanvasEdge> edges;
    for (const CanvasEdge& e : data().edges)
        if (selectedNodeIds_.contains(e.fromNode) && selectedNodeIds_.contains(e.toNode)) edges.append(e);
    clipboardNodes_ = nodes;
    clipboardEdges_ = edges;
}

void InfiniteCanvasWidgetState::cutSelected() {
    if (!editable()) return;
    copySelected();
    deleteSelected();
}

void InfiniteCanvasWidgetState::pasteFromClipboard() {
    if (!editable()) return;
    if (!clipboardNodes_ || clipboardNodes_->isEmpty()) return;
    if (nodeCount() >= kNodeLimit) return;
    const QList<CanvasNode>& clipNodes = *clipboardNodes_;
    const QList<CanvasEdge> clipEdges = clipboardEdges_.value_or(QList<CanvasEdge>());
    const qint64 base = nextIdBase(clipNodes.size() + clipEdges.size());
    QHash<QString, QString> idMap;
    QList<CanvasNode> fresh;
    for (qsizetype i = 0; i < clipNodes.size(); ++i) {
        CanvasNode n = clipNodes[i];
        n.id = QStringLiteral("n_") + QString::number(base + i);
        n.x += 30;
        n.y += 30;
        idMap.insert(clipNodes[i].id, n.id);
        fresh.append(n);
    }
    for (CanvasNode& n : fresh)
        if (n.children)
            for (QString& child : *n.children) child = idMap.value(child, child);
    const qsizetype room = kNodeLimit - nodeCount();
    if (fresh.size() > room) fresh.resize(room);
    QSet<QString> appended;
    for (const CanvasNode& n : fresh) appended.insert(n.id);
    QList<CanvasEdge> freshEdges;
    for (qsizetype j = 0; j < clipEdges.size(); ++j) {
        const CanvasEdge& e = clipEdges[j];
        if (!idMap.contains(e.fromNode) || !idMap.contains(e.toNode)) continue;
        CanvasEdge ne = e;
        ne.id = QStringLiteral("e_") + QString::number(base + clipNodes.size() + j);
        ne.fromNode = idMap.value(e.fromNode);
        ne.toNode = idMap.value(e.toNode);
        if (appended.contains(ne.fromNode) && appended.contains(ne.toNode)) freshEdges.append(ne);
    }
    data().nodes.append(fresh);
    data().edges.append(freshEdges);
    setState([&] {
        selectedNodeIds_.clear();
        for (const CanvasNode& n : fresh) selectedNodeIds_.insert(n.id);
        selectedEdgeIds_.clear();
        editingNodeId_.reset();
    });
    clipboardNodes_ = fresh;
    clipboardEdges_ = freshEdges;
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::duplicateSelected() {
    if (!editable()) return;
    copySelected();
    pasteFromClipboard();
}

void InfiniteCanvasWidgetState::toggleSnapToGrid() {
    if (!editable()) return;
    setState([&] { data().viewport.snapToGrid = !data().viewport.snapToGrid; });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::alignSelected(const QString& key) {
    static const QStringList keys{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"), QStringLiteral("bottom"), QStringLiteral("center-h"), QStringLiteral("center-v")};
    if (!editable() || !keys.contains(key)) return;
    QList<CanvasNode*> nodes;
    for (const QString& id : selectedNodeIds_.list())
        if (CanvasNode* n = data().nodeById(id)) nodes.append(n);
    if (nodes.size() < 2) return;
    double minX = nodes[0]->x, minY = nodes[0]->y, maxR = nodes[0]->x + nodes[0]->width,
           maxB = nodes[0]->y + nodes[0]->height, sumCx = 0, sumCy = 0;
    for (const CanvasNode* n : nodes) {
        minX = std::min(minX, n->x);
        minY = std::min(minY, n->y);
        maxR = std::max(maxR, n->x + n->width);
        maxB = std::max(maxB, n->y + n->height);
        sumCx += n->x + n->width / 2;
        sumCy += n->y + n->height / 2;
    }
    const double cx = sumCx / nodes.size(), cy = sumCy / nodes.size();
    setState([&] {
        for (CanvasNode* n : nodes) {
            if (key == u"left") n->x = minX;
            else if (key == u"right") n->x = maxR - n->width;
            else if (key == u"top") n->y = minY;
            else if (key == u"bottom") n->y = maxB - n->height;
            else if (key == u"center-h") n->x = cx - n->width / 2;
            else n->y = cy - n->height / 2;
        }
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::createTextNodeAtCenter() {
    if (!editable() || nodeCount() >= kNodeLimit) return;
    createTextNode(viewportCenterInCanvas());
}

void InfiniteCanvasWidgetState::createNoteRefFromDrop(const QPointF& viewPos, const QString& noteId, const QString& title) {
    if (!editable() || nodeCount() >= kNodeLimit || noteId.isEmpty()) return;
    registerBuiltInCanvasRenderers();
    const QSizeF size = CanvasNodeRendererRegistry::instance().get(QStringLiteral("note_ref")).defaultSize();
    const QPointF p = screenToCanvas(viewPos);
    CanvasNode n;
    n.id = QStringLiteral("n_") + QString::number(nextIdBase(1));
    n.type = QStringLiteral("note_ref");
    n.x = p.x() - size.width() / 2;
    n.y = p.y() - size.height() / 2;
    n.width = size.width();
    n.height = size.height();
    n.targetNoteId = noteId;
    n.targetTitle = title;
    const QString id = n.id;
    data().nodes.append(n);
    setState([&] {
        selectedNodeIds_.clear();
        selectedEdgeIds_.clear();
        selectedNodeIds_.insert(id);
        editingNodeId_.reset();
    });
    notifyCanvasChanged();
}

bool InfiniteCanvasWidgetState::shouldShowToolbar() const {
    if (selectedNodeIds_.isEmpty() || editingNodeId_) return false;
    return editable() && !popupOpen_ && !isExporting_ && !(dragNodeId_ && dragMoved_) && !resizeNodeId_ &&
           !edgeDragSourceId_ && !marqueeStart_;
}

std::optional<QRectF> InfiniteCanvasWidgetState::selectionScreenBounds() const {
    std::optional<QRectF> out;
    for (const QString& id : selectedNodeIds_.list()) {
        const CanvasNode* n = data().nodeById(id);
        if (!n) continue;
        const QRectF r(canvasToScreen(QPointF(n->x, n->y)), canvasToScreen(QPointF(n->x + n->width, n->y + n->height)));
        out = out ? out->united(r) : r;
    }
    return out;
}

std::optional<QRectF> InfiniteCanvasWidgetState::selectionToolbarRect() const {
    const std::optional<QRectF> b = selectionScreenBounds();
    if (!b) return std::nullopt;
    const double vw = viewSize_.width(), vh = viewSize_.height();
    const int buttons = !toolbarExpanded_ ? 9 : selectedNodeIds_.size() < 2 ? 11 : 15;
    const double w = std::clamp(buttons * 32.0 + 40, 0.0, std::max(0.0, vw - 16));
    const double left = std::clamp(b->center().x() - w / 2, 8.0, std::max(8.0, vw - w - 8));
    double top = b->top() - 36 - 8;
    if (top < 8) top = b->bottom() + 8;
    top = std::clamp(top, 8.0, std::max(8.0, vh - 36 - 8));
    return QRectF(left, top, w, 36);
}

void InfiniteCanvasWidgetState::toggleToolbarExpanded() {
    setState([&] { toolbarExpanded_ = !toolbarExpanded_; });
}

bool InfiniteCanvasWidgetState::selectionAllPinned() const {
    bool any = false;
    for (const QString& id : selectedNodeIds_.list()) {
        const CanvasNode* n = data().nodeById(id);
        if (!n) continue;
        if (!n->pinned) return false;
        any = true;
    }
    return any;
}

bool InfiniteCanvasWidgetState::anySelectedCollapsed() const {
    for (const QString& id : selectedNodeIds_.list())
        if (const CanvasNode* n = data().nodeById(id); n && n->collapsed) return true;
    return false;
}

void InfiniteCanvasWidgetState::togglePinSelection() {
    if (!editable()) return;
    QList<CanvasNode*> nodes;
    for (const QString& id : selectedNodeIds_.list())
        if (CanvasNode* n = data().nodeById(id)) nodes.append(n);
    if (nodes.isEmpty()) return;
    const bool pin = !selectionAllPinned();
    setState([&] {
        for (CanvasNode* n : nodes) n->pinned = pin;
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::toggleCollapseSelection() {
    if (!editable() || selectedNodeIds_.isEmpty()) return;
    const bool expand = anySelectedCollapsed();
    setState([&] {
        for (const QString& id : selectedNodeIds_.list()) {
            CanvasNode* n = data().nodeById(id);
            if (!n || n->isGroup()) continue;
            if (!expand && !n->collapsed) {
                n->expandedHeight = n->height;
                n->collapsed = true;
                n->height = CanvasNode::kCollapsedHeight;
            } else if (expand && n->collapsed) {
                n->collapsed = false;
                n->height = n->expandedHeight.value_or(CanvasNode::kExpandedFallbackHeight);
                n->expandedHeight.reset();
            }
        }
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::distributeSelected(const QString& key) {
    static const QStringList keys{QStringLiteral("horizontal"), QStringLiteral("vertical"), QStringLiteral("space-h"),
                                  QStringLiteral("space-v")};
    if (!editable() || !keys.contains(key)) return;
    QList<CanvasNode*> nodes;
    for (const QString& id : selectedNodeIds_.list())
        if (CanvasNode* n = data().nodeById(id)) nodes.append(n);
    const qsizetype count = nodes.size();
    if (count < 3) return;
    const bool horizontal = key == u"horizontal" || key == u"space-h";
    const auto pos = [&](CanvasNode* n) -> double& { return horizontal ? n->x : n->y; };
    const auto extent = [&](const CanvasNode* n) { return horizontal ? n->width : n->height; };
    const bool centres = key == u"horizontal" || key == u"vertical";
    std::stable_sort(nodes.begin(), nodes.end(), [&](CanvasNode* a, CanvasNode* b) {
        return centres ? pos(a) + extent(a) / 2 < pos(b) + extent(b) / 2 : pos(a) < pos(b);
    });
    setState([&] {
        if (centres) {
            const double c0 = pos(nodes.first()) + extent(nodes.first()) / 2;
            const double cl = pos(nodes.last()) + extent(nodes.last()) / 2;
            for (qsizetype i = 1; i + 1 < count; ++i)
                pos(nodes[i]) = c0 + (cl - c0) * double(i) / double(count - 1) - extent(nodes[i]) / 2;
        } else {
            double sum = 0;
            for (const CanvasNode* n : nodes) sum += extent(n);
            const double gap = (pos(nodes.last()) + extent(nodes.last()) - pos(nodes.first()) - sum) / double(count - 1);
            for (qsizetype i = 1; i + 1 < count; ++i) pos(nodes[i]) = pos(nodes[i - 1]) + extent(nodes[i - 1]) + gap;
        }
    });
    notifyCanvasChanged();
}

QStringList InfiniteCanvasWidgetState::batchTargets(const QString& nodeId) const {
    QStringList ids = selectedNodeIds_.contains(nodeId) && selectedNodeIds_.size() > 1 ? selectedNodeIds_.list()
                                                                                        : QStringList{nodeId};
    ids.removeIf([&](const QString& id) { return !data().nodeById(id); });
    return ids;
}

void InfiniteCanvasWidgetState::applyBorder(const QString& nodeId, const QString& style) {
    static const QStringList styles{QStringLiteral("solid"), QStringLiteral("dashed"), QStringLiteral("none")};
    if (!editable() || !styles.contains(style)) return;
    const QStringList ids = batchTargets(nodeId);
    if (ids.isEmpty()) return;
    setState([&] {
        for (const QString& id : ids) data().nodeById(id)->borderStyle = style;
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::applyShape(const QString& nodeId, const QString& shape) {
    static const QStringList shapes{QStringLiteral("rect"),    QStringLiteral("rounded"), QStringLiteral("circle"),
                                    QStringLiteral("diamond"), QStringLiteral("capsule"), QStringLiteral("hexagon")};
    if (!editable() || !shapes.contains(shape)) return;
    const QStringList ids = batchTargets(nodeId);
    if (ids.isEmpty()) return;
    setState([&] {
        for (const QString& id : ids) data().nodeById(id)->shape = shape;
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::applyStylePreset(const QString& nodeId, int presetIndex) {
    const QList<CanvasStylePreset>& presets = canvasStylePresets();
    if (!editable() || presetIndex < 0 || presetIndex >= presets.size()) return;
    const CanvasStylePreset& p = presets[presetIndex];
    const QStringList ids = batchTargets(nodeId);
    if (ids.isEmpty()) return;
    setState([&] {
        for (const QString& id : ids) {
            CanvasNode* n = data().nodeById(id);
            n->color = p.color;
            n->shape = p.shape;
            n->borderStyle = p.borderStyle;
        }
        if (p.color) lastNodeColor_ = p.color;
    });
    notifyCanvasChanged();
}

const QStringList& InfiniteCanvasWidgetState::nodePalette() {
    static const QStringList palette{
        QStringLiteral("#FFFFFF"), QStringLiteral("#F5F5F5"), QStringLiteral("#FFCDD2"), QStringLiteral("#FFE0B2"),
        QStringLiteral("#FFF9C4"), QStringLiteral("#C8E6C9"), QStringLiteral("#BBDEFB"), QStringLiteral("#E1BEE7"),
        QStringLiteral("#757575"), QStringLiteral("#EF9A9A"), QStringLiteral("#FFAB91"), QStringLiteral("#FFE082"),
        QStringLiteral("#A5D6A7"), QStringLiteral("#90CAF9"), QStringLiteral("#9FA8DA"), QStringLiteral("#CE93D8")};
    return palette;
}

void InfiniteCanvasWidgetState::applyNodeColor(const QString& nodeId, const QString& color) {
    const bool clear = color == u"__clear__";
    if (!editable() || (!clear && !nodePalette().contains(color))) return;
    const QStringList ids = batchTargets(nodeId);
    if (ids.isEmpty()) return;
    const std::optional<QString> value = clear ? std::nullopt : std::optional<QString>(color);
    setState([&] {
        for (const QString& id : ids) data().nodeById(id)->color = value;
        lastNodeColor_ = value;
    });
    notifyCanvasChanged();
}

CanvasEdge* InfiniteCanvasWidgetState::edgeById(const QString& id) const {
    for (CanvasEdge& e : data().edges)
        if (e.id == id) return &e;
    return nullptr;
}

std::optional<QString> InfiniteCanvasWidgetState::edgePanelEdgeId() const {
    if (!editable() || isExporting_ || selectedEdgeIds_.size() != 1 || !selectedNodeIds_.isEmpty()) return std::nullopt;
    const QString id = selectedEdgeIds_.list().first();
    return edgeById(id) ? std::optional<QString>(id) : std::nullopt;
}

void InfiniteCanvasWidgetState::setEdgeStrokeWidth(const QString& edgeId, double width) {
    if (width != 1.0 && width != 1.5 && width != 3.0) return;
    changeEdge(edgeId, [&](CanvasEdge& e) { e.strokeWidth = width; });
}

void InfiniteCanvasWidgetState::setEdgeArrowMode(const QString& edgeId, const QString& mode) {
    static const QStringList modes{QStringLiteral("forward"), QStringLiteral("backward"), QStringLiteral("both"), QStringLiteral("none")};
    if (!modes.contains(mode)) return;
    changeEdge(edgeId, [&](CanvasEdge& e) { e.arrowMode = mode; });
}

void InfiniteCanvasWidgetState::setEdgeStyle(const QString& edgeId, const QString& style) {
    if (!canvasSpecByKey(kCanvasEdgeStyleSpecs(), style)) return;
    changeEdge(edgeId, [&](CanvasEdge& e) { e.style = style; });
}

void InfiniteCanvasWidgetState::toggleEdgeDashed(const QString& edgeId) {
    changeEdge(edgeId, [&](CanvasEdge& e) {
        if (e.dashed.value_or(false)) e.dashed.reset();
        else e.dashed = true;
    });
}

void InfiniteCanvasWidgetState::setEdgeColor(const QString& edgeId, const QString& color) {
    const bool clear = color == u"__clear__";
    if (!clear && !nodePalette().contains(color)) return;
    changeEdge(edgeId, [&](CanvasEdge& e) { e.color = clear ? std::nullopt : std::optional<QString>(color); });
}

void InfiniteCanvasWidgetState::reverseEdgeDirection(const QString& edgeId) {
    changeEdge(edgeId, [&](CanvasEdge& e) {
        std::swap(e.fromNode, e.toNode);
        std::swap(e.fromSide, e.toSide);
        if (e.waypoints) std::reverse(e.waypoints->begin(), e.waypoints->end());
    });
}

QString InfiniteCanvasWidgetState::defaultEdgeStyle() const {
    return data().viewport.defaultEdgeStyle.value_or(QStringLiteral("bezier"));
}

void InfiniteCanvasWidgetState::setDefaultEdgeStyle(const QString& style) {
    static const QStringList styles{QStringLiteral("bezier"), QStringLiteral("straight"), QStringLiteral("orthogonal"),
                                    QStringLiteral("bracket")};
    if (!editable() || !styles.contains(style)) return;
    setState([&] { data().viewport.defaultEdgeStyle = style; });
    notifyCanvasChanged();
}

bool InfiniteCanvasWidgetState::openWebEmbedUrl(const std::optional<QString>& url) {
    if (!url || url->trimmed().isEmpty()) return false;
    const QUrl parsed(url->trimmed(), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    // Boards arrive by import, paste, sync and outside clients: a stored
    // "file:" or custom-scheme link must not start a local handler.
    const QString scheme = parsed.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return false;
    if (parsed.host().isEmpty()) return false;
    try {
        return UrlLauncher::instance().open(parsed);
    } catch (...) {
        return false;
    }
}

// --- groups -----------------------------------------------------------------

void InfiniteCanvasWidgetState::createGroupNode(const QPointF& p) {
    if (!editable()) return;
    const QSizeF size = CanvasNodeRendererRegistry::instance().get(QStringLiteral("group")).defaultSize();
    CanvasNode n;
    n.id = QStringLiteral("n_") + QString::number(nextIdBase(1));
    n.type = QStringLiteral("group");
    n.x = p.x() - size.width() / 2;
    n.y = p.y() - size.height() / 2;
    n.width = size.width();
    n.height = size.height();
    n.label = QString();
    const QString id = n.id;
    data().nodes.append(n);
    setState([&] {
        selectedNodeIds_.clear();
        selectedNodeIds_.insert(id);
        editingNodeId_.reset();
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::createGroupNodeAtCenter() {
    if (!editable() || nodeCount() >= kNodeLimit) return;
    createGroupNode(viewportCenterInCanvas());
}

void InfiniteCanvasWidgetState::groupSelectedNodes() {
    if (!editable() || selectedNodeIds_.size() < 2) return;
    std::optional<QRectF> box;
    for (const QString& id : selectedNodeIds_.list())
        if (const CanvasNode* n = data().nodeById(id)) box = box ? box->united(n->bounds()) : n->bounds();
    if (!box) return;
    CanvasNode g;
    g.id = QStringLiteral("n_") + QString::number(nextIdBase(1));
    g.type = QStringLiteral("group");
    g.x = box->left() - 20;
    g.y = box->top() - 20;
    g.width = box->width() + 40;
    g.height = box->height() + 40;
    g.zIndex = -1;
    g.label = QString();
    g.children = selectedNodeIds_.list();
    const QString id = g.id;
    data().nodes.append(g);
    setState([&] {
        selectedNodeIds_.clear();
        selectedEdgeIds_.clear();
        selectedNodeIds_.insert(id);
        editingNodeId_.reset();
    });
    notifyCanvasChanged();
}

std::optional<QString> InfiniteCanvasWidgetState::findParentGroupId(const QString& nodeId) const {
    for (const CanvasNode& n : data().nodes)
        if (n.isGroup() && n.children && n.children->contains(nodeId)) return n.id;
    return std::nullopt;
}

void InfiniteCanvasWidgetState::removeNodesFromGroup(const QStringList& ids) {
    if (!editable()) return;
    bool any = false;
    for (const QString& id : ids) {
        const std::optional<QString> parent = findParentGroupId(id);
        if (!parent) continue;
        data().nodeById(*parent)->children->removeOne(id);
        any = true;
    }
    if (!any) return;
    requestRebuild();
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::addNodesToGroup(const QString& groupId, const QStringList& ids) {
    if (!editable()) return;
    CanvasNode* target = data().nodeById(groupId);
    if (!target || !target->isGroup()) return;
    bool changed = false;
    for (const QString& id : ids) {
        if (id == groupId) continue;
        const std::optional<QString> parent = findParentGroupId(id);
        if (parent == groupId) continue;
        if (parent) {
            data().nodeById(*parent)->children->removeOne(id);
            changed = true;
        }
        // The lookup again: the list may have moved while a parent changed.
        target = data().nodeById(groupId);
        if (!target->children) target->children = QStringList();
        if (!target->children->contains(id)) {
            target->children->append(id);
            changed = true;
        }
    }
    if (!changed) return;
    requestRebuild();
    notifyCanvasChanged();
}

QList<CanvasGroupTarget> InfiniteCanvasWidgetState::computeEligibleGroupTargets(const CanvasNode& node) const {
    QSet<QString> excluded{node.id};
    if (const auto parent = findParentGroupId(node.id)) excluded.insert(*parent);
    if (node.isGroup()) collectGroupDescendants(node.id, excluded);
    QList<CanvasGroupTarget> out;
    for (const CanvasNode& n : data().nodes)
        if (n.isGroup() && !excluded.contains(n.id)) out.append({n.id, n.label.value_or(n.id)});
    std::stable_sort(out.begin(), out.end(), [](const CanvasGroupTarget& a, const CanvasGroupTarget& b) {
        return a.label.toLower() < b.label.toLower();
    });
    return out;
}

const CanvasNode* InfiniteCanvasWidgetState::smallestGroupAt(const QPointF& c,
                                                           const std::function<bool(const CanvasNode&)>& skip) const {
    const CanvasNode* best = nullptr;
    for (const CanvasNode& g : data().nodes) {
        if (!g.isGroup() || skip(g)) continue;
        if (!(g.x <= c.x() && c.x() < g.x + g.width && g.y <= c.y() && c.y() < g.y + g.height)) continue;
        if (!best || g.width * g.height < best->width * best->height) best = &g;
    }
    return best;
}

std::optional<QString> InfiniteCanvasWidgetState::computeGroupDropTarget() const {
    if (!dragNodeId_) return std::nullopt;
    const CanvasNode* dragged = data().nodeById(*dragNodeId_);
    if (!dragged) return std::nullopt;
    const CanvasNode* winner = smallestGroupAt(dragged->bounds().center(), [&](const CanvasNode& g) {
        return selectedNodeIds_.contains(g.id);
    });
    const std::optional<QString> target = winner ? std::optional<QString>(winner->id) : std::nullopt;
    if (target == findParentGroupId(dragged->id)) return std::nullopt;
    return target;
}

void InfiniteCanvasWidgetState::applyGroupMembershipOnDrop() {
    // A node that moved with its selected group keeps its place in it.
    QSet<QString> carried;
    for (const QString& id : selectedNodeIds_.list()) {
        const CanvasNode* g = data().nodeById(id);
        if (g && g->isGroup() && g->children)
            for (const QString& child : *g->children)
                if (selectedNodeIds_.contains(child)) carried.insert(child);
    }
    for (const QString& id : selectedNodeIds_.list()) {
        if (carried.contains(id)) continue;
        const CanvasNode* n = data().nodeById(id);
        if (!n) continue;
        const CanvasNode* t = smallestGroupAt(n->bounds().center(), [&](const CanvasNode& g) {
            return g.id == id || selectedNodeIds_.contains(g.id);
        });
        const std::optional<QString> target = t ? std::optional<QString>(t->id) : std::nullopt;
        const std::optional<QString> old = findParentGroupId(id);
        if (old == target) continue;
        if (old) data().nodeById(*old)->children->removeOne(id);
        if (target) {
            CanvasNode* g = data().nodeById(*target);
            if (!g->children) g->children = QStringList();
            if (!g->children->contains(id)) g->children->append(id);
        }
    }
}

void InfiniteCanvasWidgetState::setGroupLabel(const QString& groupId, const QString& label) {
    CanvasNode* g = editable() ? data().nodeById(groupId) : nullptr;
    if (!g) return;
    setState([&] { g->label = label; });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::setEdgeLabel(const QString& edgeId, const QString& label) {
    changeEdge(edgeId, [&](CanvasEdge& e) { e.label = label.isEmpty() ? std::nullopt : std::optional<QString>(label); });
}

void InfiniteCanvasWidgetState::toggleCollapse(const QString& nodeId) {
    const CanvasNode* clicked = editable() ? data().nodeById(nodeId) : nullptr;
    if (!clicked) return;
    const bool collapse = !clicked->collapsed;
    const QStringList ids = batchTargets(nodeId);
    setState([&] {
        for (const QString& id : ids) {
            CanvasNode* n = data().nodeById(id);
            if (!n || n->isGroup()) continue;
            if (collapse && !n->collapsed) {
                n->expandedHeight = n->height;
                n->collapsed = true;
                n->height = CanvasNode::kCollapsedHeight;
            } else if (!collapse && n->collapsed) {
                n->collapsed = false;
                n->height = n->expandedHeight.value_or(CanvasNode::kExpandedFallbackHeight);
                n->expandedHeight.reset();
            }
        }
    });
    notifyCanvasChanged();
}

void InfiniteCanvasWidgetState::toggleFrame(const QString& groupId) {
    CanvasNode* g = editable() ? data().nodeById(groupId) : nullptr;
    if (!g || !g->isGroup()) return;
    setState([&] { g->isFrame = !g->isFrame; });
    notifyCanvasChanged();
}

int InfiniteCanvasWidgetState::edgesWithCustomStyleCount() const {
    return int(std::count_if(data().edges.begin(), data().edges.end(), [](const CanvasEdge& e) { return e.style.has_value(); }));
}

void InfiniteCanvasWidgetState::applyDefaultEdgeStyleToAll() {
    if (!editable() || edgesWithCustomStyleCount() == 0) return;
    setState([&] {
        for (CanvasEdge& e : data().edges) e.style.reset();
    });
    notifyCanvasChanged();
}

QStringList InfiniteCanvasWidgetState::selectionOr(const QString& nodeId) const {
    return selectedNodeIds_.isEmpty() ? QStringList{nodeId} : selectedNodeIds_.list();
}

// --- context menu -------------------------------------------------------------

CanvasMenuHit InfiniteCanvasWidgetState::menuHitAt(const QPointF& viewPos) const {
    CanvasMenuHit hit;
    hit.canvasPoint = screenToCanvas(viewPos);
    if (const CanvasNode* n = hitTestNode(hit.canvasPoint)) hit.nodeId = n->id;
    else if (const CanvasEdge* e = hitTestEdge(hit.canvasPoint)) hit.edgeId = e->id;
    return hit;
}

CanvasContextMenuInputs InfiniteCanvasWidgetState::contextMenuInputs(const CanvasMenuHit& hit) {
    CanvasContextMenuInputs in;
    in.aiAvailable = canGenerateWithAi();
    in.data = &data();
    in.canPaste = hasClipboard();
    in.edgeId = hit.edgeId;
    in.selectedIds = selectedNodeIds_.list();
    in.snapToGrid = snapToGrid();
    const CanvasNode* node = hit.nodeId ? data().nodeById(*hit.nodeId) : nullptr;
    if (!node) return in;
    in.node = *node;
    if (const auto parent = findParentGroupId(node->id)) {
        const CanvasNode* g = data().nodeById(*parent);
        in.parentGroupLabel = g->label.value_or(g->id);
    }
    const QStringList ids = selectionOr(node->id);
    in.nodeInGroup = std::any_of(ids.begin(), ids.end(), [&](const QString& id) { return findParentGroupId(id).has_value(); });
    const CanvasNode copy = *node;
    in.groupTargets = [this, copy] { return computeEligibleGroupTargets(copy); };
    // The selection is read as the menu closes, not as it opens.
    in.onAddToGroup = [this, id = copy.id](const QString& groupId) { addNodesToGroup(groupId, selectionOr(id)); };
    in.onRemoveFromGroup = [this, id = copy.id] { removeNodesFromGroup(selectionOr(id)); };
    return in;
}

bool InfiniteCanvasWidgetState::carriesOut(CanvasMenuAction action) {
    using A = CanvasMenuAction;
    switch (action) {
    case A::addTextNode:
    case A::addGroup:
    case A::editNode:
    case A::collapseToggle:
    case A::togglePin:
    case A::copy:
    case A::cut:
    case A::duplicate:
    case A::paste:
    case A::deleteSelected:
    case A::groupSelected:
    case A::tidySelection:
    case A::alignLeft:
    case A::alignRight:
    case A::alignTop:
    case A::alignBottom:
    case A::alignCenterH:
    case A::alignCenterV:
    case A::distributeH:
    case A::distributeV:
    case A::distributeSpaceH:
    case A::distributeSpaceV:
    case A::defaultEdgeStyleBezier:
    case A::defaultEdgeStyleStraight:
    case A::defaultEdgeStyleOrthogonal:
    case A::defaultEdgeStyleBracket:
    case A::snapToGrid:
    case A::fitToView:
    case A::fitReadable:
    case A::arrowForward:
    case A::arrowBackward:
    case A::arrowBoth:
    case A::arrowNone:
    case A::edgeStyleBezier:
    case A::edgeStyleStraight:
    case A::edgeStyleOrthogonal:
    case A::edgeStyleBracket:
    case A::edgeWidthThin:
    case A::edgeWidthMedium:
    case A::edgeWidthThick:
    case A::edgeDashedToggle:
    case A::reverseEdgeDirection:
    case A::shapeRect:
    case A::shapeRounded:
    case A::shapeCircle:
    case A::shapeDiamond:
    case A::shapeCapsule:
    case A::shapeHexagon:
    case A::borderSolid:
    case A::borderDashed:
    case A::borderNone:
    case A::toggleFrame:
    case A::autoLayoutAuto:
    case A::autoLayoutPresetFlowchart:
    case A::autoLayoutPresetMindmap:
    case A::autoLayoutPresetNetwork:
    case A::autoLayoutPresetOrgChart:
    case A::autoLayoutPresetLogicTree:
        return true;
    default:
        return presetIndexFromAction(action).has_value();
    }
}

void InfiniteCanvasWidgetState::runMenuAction(CanvasMenuAction action, const CanvasMenuHit& hit) {
    using A = CanvasMenuAction;
    if (!editable()) return;
    const QString node = hit.nodeId.value_or(QString());
    const QString edge = hit.edgeId.value_or(QString());
    const auto style = [](A a, A first) {
        static const QStringList keys{QStringLiteral("bezier"), QStringLiteral("straight"), QStringLiteral("orthogonal"),
                                      QStringLiteral("bracket")};
        return keys.value(int(a) - int(first));
    };
    if (const auto preset = presetIndexFromAction(action)) {
        if (!node.isEmpty()) applyStylePreset(node, *preset);
        return;
    }
    switch (action) {
    case A::addTextNode:
        if (nodeCount() < kNodeLimit) createTextNode(hit.canvasPoint);
        return;
    case A::addGroup:
        if (nodeCount() < kNodeLimit) createGroupNode(hit.canvasPoint);
        return;
    case A::addNoteRefNode:
        if (nodeCount() < kNodeLimit) createNoteRefNode(hit.canvasPoint);
        return;
    case A::addImageNode:
        if (nodeCount() < kNodeLimit) auto picking = createImageNode(hit.canvasPoint);
        return;
    case A::addFileNode:
        if (nodeCount() < kNodeLimit) auto picking = createFileNode(hit.canvasPoint);
        return;
    case A::openNote: openNoteOf(node); return;
    case A::editNode:
        if (const CanvasNode* n = data().nodeById(node); n && n->type == u"text")
            setState([&] {
                selectedNodeIds_.clear();
                selectedNodeIds_.insert(node);
                editingNodeId_ = node;
            });
        return;
    case A::collapseToggle: toggleCollapse(node); return;
    case A::togglePin: {
        // With nothing selected the pin row named the node alone.
        if (!selectedNodeIds_.isEmpty()) return togglePinSelection();
        if (CanvasNode* n = data().nodeById(node)) {
            setState([&] { n->pinned = !n->pinned; });
            notifyCanvasChanged();
        }
        return;
    }
    case A::copy: copySelected(); return;
    case A::cut: cutSelected(); return;
    case A::duplicate: duplicateSelected(); return;
    case A::paste: pasteFromClipboard(); return;
    case A::deleteSelected:
        if (!node.isEmpty()) selectedNodeIds_.insert(node);
        if (!edge.isEmpty()) selectedEdgeIds_.insert(edge);
        deleteSelected();
        return;
    case A::groupSelected: groupSelectedNodes(); return;
    case A::tidySelection: tidySelection(); return;
    case A::autoLayoutAuto: runAutoLayout(LayoutAlgorithm::auto_); return;
    case A::autoLayoutPresetFlowchart: applyLayoutPresetById(QStringLiteral("flowchart")); return;
    case A::autoLayoutPresetMindmap: applyLayoutPresetById(QStringLiteral("mindmap")); return;
    case A::autoLayoutPresetNetwork: applyLayoutPresetById(QStringLiteral("network")); return;
    case A::autoLayoutPresetOrgChart: applyLayoutPresetById(QStringLiteral("org_chart")); return;
    case A::autoLayoutPresetLogicTree: applyLayoutPresetById(QStringLiteral("logic_tree")); return;
    case A::alignLeft: alignSelected(QStringLiteral("left")); return;
    case A::alignRight: alignSelected(QStringLiteral("right")); return;
    case A::alignTop: alignSelected(QStringLiteral("top")); return;
    case A::alignBottom: alignSelected(QStringLiteral("bottom")); return;
    case A::alignCenterH: alignSelected(QStringLiteral("center-h")); return;
    case A::alignCenterV: alignSelected(QStringLiteral("center-v")); return;
    case A::distributeH: distributeSelected(QStringLiteral("horizontal")); return;
    case A::distributeV: distributeSelected(QStringLiteral("vertical")); return;
    case A::distributeSpaceH: distributeSelected(QStringLiteral("space-h")); return;
    case A::distributeSpaceV: distributeSelected(QStringLiteral("space-v")); return;
    case A::defaultEdgeStyleBezier:
    case A::defaultEdgeStyleStraight:
    case A::defaultEdgeStyleOrthogonal:
    case A::defaultEdgeStyleBracket: setDefaultEdgeStyle(style(action, A::defaultEdgeStyleBezier)); return;
    case A::snapToGrid: toggleSnapToGrid(); return;
    case A::fitToView: fitToView(); return;
    case A::fitReadable: {
        FitOptions f;
        f.minReadableNodePx = 30;
        fitToView(f);
        return;
    }
    case A::arrowForward: setEdgeArrowMode(edge, QStringLiteral("forward")); return;
    case A::arrowBackward: setEdgeArrowMode(edge, QStringLiteral("backward")); return;
    case A::arrowBoth: setEdgeArrowMode(edge, QStringLiteral("both")); return;
    case A::arrowNone: setEdgeArrowMode(edge, QStringLiteral("none")); return;
    case A::edgeStyleBezier:
    case A::edgeStyleStraight:
    case A::edgeStyleOrthogonal:
    case A::edgeStyleBracket: setEdgeStyle(edge, style(action, A::edgeStyleBezier)); return;
    case A::edgeWidthThin: setEdgeStrokeWidth(edge, 1); return;
    case A::edgeWidthMedium: setEdgeStrokeWidth(edge, 1.5); return;
    case A::edgeWidthThick: setEdgeStrokeWidth(edge, 3); return;
    case A::edgeDashedToggle: toggleEdgeDashed(edge); return;
    case A::reverseEdgeDirection: reverseEdgeDirection(edge); return;
    case A::shapeRect: applyShape(node, QStringLiteral("rect")); return;
    case A::shapeRounded: applyShape(node, QStringLiteral("rounded")); return;
    case A::shapeCircle: applyShape(node, QStringLiteral("circle")); return;
    case A::shapeDiamond: applyShape(node, QStringLiteral("diamond")); return;
    case A::shapeCapsule: applyShape(node, QStringLiteral("capsule")); return;
    case A::shapeHexagon: applyShape(node, QStringLiteral("hexagon")); return;
    case A::borderSolid: applyBorder(node, QStringLiteral("solid")); return;
    case A::borderDashed: applyBorder(node, QStringLiteral("dashed")); return;
    case A::borderNone: applyBorder(node, QStringLiteral("none")); return;
    case A::toggleFrame: toggleFrame(node); return;
    case A::aiGenerate: {
        auto generating = aiGenerateCanvas(hit.canvasPoint);
        return;
    }
    default: return;
    }
}

void InfiniteCanvasWidgetState::tidySelection() {
    if (!editable()) return;
    const QSet<QString> chosen = selectedNodeIds_.set();
    QList<CanvasNode*> targets;
    for (const QString& id : selectedNodeIds_.list())
        if (CanvasNode* n = data().nodeById(id); n && !n->isGroup()) targets.append(n);
    if (targets.size() < 2) return;
    // Nodes with an edge to the rest of the board hold the selection in place.
    QSet<QString> anchors;
    for (const CanvasEdge& e : data().edges) {
        const bool from = chosen.contains(e.fromNode), to = chosen.contains(e.toNode);
        if (from != to) anchors.insert(from ? e.fromNode : e.toNode);
    }
    LayoutInput input;
    LayoutResult seeds;
    for (const CanvasNode* n : targets) {
        const QPointF centre = n->bounds().center();
        const bool held = n->pinned || anchors.contains(n->id);
        input.nodes.append({n->id, n->text.value_or(n->label.value_or(n->targetTitle.value_or(QString()))), n->width, n->height,
                            std::nullopt, held, held ? std::optional<QPointF>(centre) : std::nullopt});
        seeds.positions.insert(n->id, centre);
    }
    for (const CanvasEdge& e : data().edges)
        if (chosen.contains(e.fromNode) && chosen.contains(e.toNode)) input.edges.append({e.fromNode, e.toNode, EdgeKind::manual});
    const LayoutEngineResolution engine = LayoutFactory::resolve(LayoutAlgorithm::auto_, input, seeds);
    const LayoutResult result = engine.engine->compute(input);
    QPointF offset;
    int held = 0;
    for (const CanvasNode* n : targets) {
        if (!(n->pinned || anchors.contains(n->id)) || !result.positions.contains(n->id)) continue;
        offset += n->bounds().center() - result.positions.value(n->id);
        ++held;
    }
    if (held > 0) offset /= held;
    setState([&] {
        for (CanvasNode* n : targets) {
            if (n->pinned || anchors.contains(n->id) || !result.positions.contains(n->id)) continue;
            const QPointF c = result.positions.value(n->id) + offset;
            n->x = c.x() - n->width / 2;
            n->y = c.y() - n->height / 2;
        }
        for (CanvasEdge& e : data().edges)
            if (chosen.contains(e.fromNode) || chosen.contains(e.toNode)) e.waypoints.reset();
    });
    notifyCanvasChanged();
}

const QStringList& InfiniteCanvasWidgetState::badgeEmojis() {
    static const QStringList emojis = QString::fromUtf8(
        "🏷️ ⭐ ❤️ 🔥 💡 📌 🎯 ✅ 📚 💻 🎨 🎵 📝 🔔 ⚡ 🌟 ✈️ 🏠 💰 🎮 📷 🧪 🌿 ☕ 🎓 💎 🚀 🔒 🎂 🐾 🧘 🌈").split(u' ');
    return emojis;
}

void InfiniteCanvasWidgetState::applyEmojiBadge(const QString& nodeId, const QString& badge) {
    if (!editable() || badge.isEmpty()) return;
    const QStringList ids = batchTargets(nodeId);
    if (ids.isEmpty()) return;
    const std::optional<QString> value = badge == u"__clear__" ? std::nullopt : std::optional<QString>(badge);
    setState([&] {
        for (const QString& id : ids) data().nodeById(id)->emojiBadge = value;
    });
    notifyCanvasChanged();
}
