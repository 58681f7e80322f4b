#include "widgets/decorations/decoration_anchor_resolver.h"

#include "widgets/rich_doc_editor/wys_controller.h"

DecorationAnchorResolver::DecorationAnchorResolver(FindBlock findBlockIdAtViewportY, BlockRect getBlockRect,
                                                   ScrollOffset scrollOffset)
    : findBlock_(std::move(findBlockIdAtViewportY)), blockRect_(std::move(getBlockRect)), scroll_(std::move(scrollOffset)) {}

DecorationAnchorResolver DecorationAnchorResolver::forController(const WysController& c) {
    const WysController* controller = &c;
    return DecorationAnchorResolver([controller](double y) { return controller->findBlockIdAtViewportY(y); },
                                    [controller](const QString& id, bool upstream) { return controller->getBlockRect(id, upstream); },
                                    [controller] { return controller->scrollOffset(); });
}

DecorationAnchor DecorationAnchorResolver::freeAnchor(QPointF p) {
    DecorationAnchor a;
    a.rel = AnchorRelation::free;
    a.dx = p.x();
    a.dy = p.y();
    return a;
}

DecorationAnchor DecorationAnchorResolver::anchorFromViewportPoint(QPointF p) const {
    const std::optional<QString> block = findBlock_ ? findBlock_(p.y()) : std::nullopt;
    const std::optional<QRectF> rect = block && blockRect_ ? blockRect_(*block, false) : std::nullopt;
    if (!block || !rect) return freeAnchor(p);
    DecorationAnchor a;
    a.blockId = *block;
    a.rel = AnchorRelation::after;
    a.dx = p.x() - rect->left();
    a.dy = p.y() - (rect->bottom() - (scroll_ ? scroll_() : 0.0));
    return a;
}

std::optional<QRectF> DecorationAnchorResolver::rectFor(const DecorationAnchor& a) const {
    if (!a.blockId || !blockRect_) return std::nullopt;
    return blockRect_(*a.blockId, a.rel == AnchorRelation::before);
}

std::optional<QPointF> DecorationAnchorResolver::viewportPointFromAnchor(const DecorationAnchor& a) const {
    const std::optional<QRectF> r = rectFor(a);
    if (!r) return std::nullopt;
    const double t = r->top() - (scroll_ ? scroll_() : 0.0);
    switch (a.rel) {
        case AnchorRelation::before: return QPointF(r->left() + a.dx, t + a.dy);
        case AnchorRelation::after: return QPointF(r->left() + a.dx, t + r->height() + a.dy);
        case AnchorRelation::overlay: return QPointF(r->left() + r->width() / 2 + a.dx, t + r->height() / 2 + a.dy);
        case AnchorRelation::free: return QPointF(a.dx, a.dy);
    }
    return std::nullopt;
}

std::optional<QPointF> DecorationAnchorResolver::measureVisualPositionInDocCoords(const Decoration& d) const {
    const DecorationAnchor& a = d.anchor;
    if (a.rel == AnchorRelation::free) return QPointF(a.dx, a.dy + (scroll_ ? scroll_() : 0.0));
    const std::optional<QRectF> r = rectFor(a);
    if (!r) return std::nullopt;
    switch (a.rel) {
        case AnchorRelation::before: return QPointF(r->left() + a.dx, r->top() + a.dy);
        case AnchorRelation::after: return QPointF(r->left() + a.dx, r->bottom() + a.dy);
        default: return QPointF(r->center().x() + a.dx, r->center().y() + a.dy);
    }
}
