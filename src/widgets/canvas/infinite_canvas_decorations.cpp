// The board's decoration layer: where its stickers, tape, stamps and sticky
// notes lie, which one a point takes, and the operations the layer's
// toolbar, handles and sticky-note editor call.
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include "widgets/decorations/decoration_visuals.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_canvas_decorations {

DecorationAnchor freeAt(double x, double y) {
    DecorationAnchor a;
    a.rel = AnchorRelation::free;
    a.dx = x;
    a.dy = y;
    return a;
}

// Lowest z first; equal ones keep list order, so the later one paints on top.
QList<qsizetype> paintOrder(const QList<Decoration>& all) {
    QList<qsizetype> order;
    order.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i) order << i;
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return all[a].transform.zIndex < all[b].transform.zIndex; });
    return order;
}

}  // namespace tessik::detail_canvas_decorations

namespace cdeco_detail = tessik::detail_canvas_decorations;

QRectF InfiniteCanvasWidgetState::decorationCanvasBounds(const Decoration& d) {
    return QRectF(QPointF(d.anchor.dx, d.anchor.dy), decorationBaseSizeForExport(d) * d.transform.scale);
}

const Decoration* InfiniteCanvasWidgetState::decorationById(const QString& id) const {
    for (const Decoration& d : data().decorations)
        if (d.id == id) return &d;
    return nullptr;
}

const Decoration* InfiniteCanvasWidgetState::hitTestDecoration(const QPointF& p) const {
    const QList<Decoration>& all = data().decorations;
    const QList<qsizetype> order = cdeco_detail::paintOrder(all);
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        const Decoration& d = all[*it];
        const QRectF r = decorationCanvasBounds(d);
        QPointF q = p;
        if (const double t = d.transform.rotation; t != 0) {
            // The point turned back about the centre lands in the unturned box.
            const QPointF c = r.center();
            const double dx = p.x() - c.x(), dy = p.y() - c.y();
            q = c + QPointF(dx * std::cos(t) + dy * std::sin(t), -dx * std::sin(t) + dy * std::cos(t));
        }
        if (r.left() <= q.x() && q.x() < r.right() && r.top() <= q.y() && q.y() < r.bottom()) return &d;
    }
    return nullptr;
}

CanvasDecorationLayerBuild InfiniteCanvasWidgetState::buildDecorationLayer() const {
    CanvasDecorationLayerBuild out;
    const QList<Decoration>& all = data().decorations;
    const QRectF visible = visibleRect().normalized().adjusted(-50, -50, 50, 50);
    for (qsizetype i : cdeco_detail::paintOrder(all)) {
        const Decoration& d = all[i];
        const QRectF r = decorationCanvasBounds(d);
        if (!(visible.right() > r.left() && visible.left() < r.right() && visible.bottom() > r.top() &&
              visible.top() < r.bottom()))
            continue;
        const bool editing = editingStickyNoteId_ == d.id && d.kind == DecorationKind::stickyNote;
        out.items << CanvasDecorationPlacement{d, r, QRectF(canvasToScreen(r.topLeft()), r.size() * zoom_), editing};
    }
    if (!showsDecorationChrome()) return out;
    for (const QString& id : selectedDecorationIds_.list())
        if (decorationById(id)) out.handleIds << id;
    if (selectedDecorationIds_.size() == 1 && out.handleIds.size() == 1) out.toolbarId = out.handleIds.first();
    return out;
}

void InfiniteCanvasWidgetState::notifyDecorationsChanged() {
    if (holdDecorationReports_) {
        heldDecorationReport_ = true;
        return;
    }
    notifyCanvasChanged(true);
}

void InfiniteCanvasWidgetState::holdDecorationReports(bool hold) {
    if (hold == holdDecorationReports_) return;
    holdDecorationReports_ = hold;
    if (hold || !heldDecorationReport_) return;
    heldDecorationReport_ = false;
    notifyCanvasChanged(true);
}

std::optional<QString> InfiniteCanvasWidgetState::addCanvasDecoration(const Decoration& d) {
    if (!decorationsEditable()) return std::nullopt;
    const QPointF c = viewportCenterInCanvas();
    const QSizeF size = decorationBaseSizeForExport(d) * d.transform.scale;
    QString id = d.id;
    if (id.isEmpty()) id = QStringLiteral("cdeco-") + QString::number(clock_->nowMs() * 1000);
    // Two added within one clock step must not share an id.
    while (decorationById(id)) id = QStringLiteral("cdeco-") + QString::number(nextIdBase(1));
    data().decorations << d.copyWith(
        {.id = id, .anchor = cdeco_detail::freeAt(c.x() - size.width() / 2, c.y() - size.height() / 2)});
    setState([&] {
        selectedNodeIds_.clear();
        selectedEdgeIds_.clear();
        selectedDecorationIds_.clear();
        selectedDecorationIds_.insert(id);
        editingNodeId_.reset();
    });
    notifyDecorationsChanged();
    return id;
}

void InfiniteCanvasWidgetState::updateDecoration(const Decoration& d) {
    if (!decorationsEditable()) return;
    for (Decoration& e : data().decorations) {
        if (e.id != d.id) continue;
        if (e == d) return;
        e = d;
        requestRebuild();
        notifyDecorationsChanged();
        return;
    }
}

void InfiniteCanvasWidgetState::changeDecorationLayer(const QString& id, DecorationZOrderOp op) {
    const Decoration* d = decorationById(id);
    if (!d) return;
    const std::optional<int> z = resolveLayerZIndex(data().decorations, op, *d);
    if (!z) return;
    updateDecoration(d->copyWith({.transform = d->transform.copyWith({.zIndex = *z})}));
}

void InfiniteCanvasWidgetState::onCanvasDecoColorPicked(const Decoration& d, const QString& hex,
                                                        DecorationColorPurpose purpose) {
    Json extras = d.extras && d.extras->is_object() ? *d.extras : Json::object();
    const std::string key = json::toStd(extrasKeyFor(purpose));
    if (hex.isEmpty()) extras.erase(key);
    else extras[key] = json::toStd(hex);
    updateDecoration(extras.empty() ? d.copyWith({.clearExtras = true}) : d.copyWith({.extras = extras}));
}

void InfiniteCanvasWidgetState::enterStickyNoteEdit(const Decoration& d) {
    if (!decorationsEditable() || d.kind != DecorationKind::stickyNote || d.locked) return;
    setState([&] {
        editingStickyNoteId_ = d.id;
        selectedDecorationIds_.clear();
    });
}

void InfiniteCanvasWidgetState::commitStickyNoteEdit(const Decoration& d, const QString& text) {
    Json extras = d.extras && d.extras->is_object() ? *d.extras : Json::object();
    extras["text"] = json::toStd(text);
    // Left before the store: its redraw must show the note, not the editor.
    if (shown_) editingStickyNoteId_.reset();
    updateDecoration(d.copyWith({.extras = extras}));
    requestRebuild();
}

void InfiniteCanvasWidgetState::cancelStickyNoteEdit() {
    if (shown_) setState([&] { editingStickyNoteId_.reset(); });
}

void InfiniteCanvasWidgetState::startDecorationDrag(const Decoration& d, bool shift, bool clearOthers) {
    const QString id = d.id;
    setState([&] {
        dragDecorationId_ = id;
        decorationDragMoved_ = false;
        if (shift) {
            selectedDecorationIds_.insert(id);
        } else if (!selectedDecorationIds_.contains(id)) {
            if (clearOthers) {
                selectedNodeIds_.clear();
                selectedEdgeIds_.clear();
            }
            selectedDecorationIds_.clear();
            selectedDecorationIds_.insert(id);
        }
        if (clearOthers) editingNodeId_.reset();
    });
}
