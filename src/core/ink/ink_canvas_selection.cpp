#include "core/ink/ink_canvas_selection.h"

#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_canvas_surface.h"
#include "core/ink/ink_stroke_clipboard.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_canvas_selection {

bool overlaps(const QRectF& b, const QRectF& r) {
    return b.right() > r.left() && b.left() < r.right() && b.bottom() > r.top() && b.top() < r.bottom();
}

QRectF unite(const std::optional<QRectF>& a, const QRectF& b) { return a ? a->united(b) : b; }

}  // namespace tessik::detail_ink_canvas_selection

namespace sel_detail = tessik::detail_ink_canvas_selection;

void InkCanvasSelection::changed() { s_.requestRebuild(); }

bool InkCanvasSelection::hasState() const {
    return hasSelection() || marqueeStart_ || !lasso_.isEmpty() || moveStart_ || handle_ != SelectionHandle::none;
}

void InkCanvasSelection::toggleMode() {
    mode_ = mode_ == InkSelectMode::rect ? InkSelectMode::lasso : InkSelectMode::rect;
    marqueeStart_.reset();
    marqueeEnd_.reset();
    lasso_.clear();
    changed();
}

void InkCanvasSelection::clear() {
    if (!hasSelection()) return;
    strokeIds_.clear();
    entityIds_.clear();
    changed();
}

void InkCanvasSelection::clearAll() {
    strokeIds_.clear();
    entityIds_.clear();
    marqueeStart_.reset();
    marqueeEnd_.reset();
    lasso_.clear();
    moveStart_.reset();
    moveDelta_ = {};
    resetTransform();
    changed();
}

std::optional<QRectF> InkCanvasSelection::entityBounds(const InkEntity& e) {
    QRectF r;
    if (e.kind() == InkEntityKind::textBox) {
        const InkRect& b = static_cast<const TextBoxEntity&>(e).bbox();
        r = QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
    } else if (e.kind() == InkEntityKind::shapeFill) {
        QList<QPointF> pts;
        for (const InkVertex& v : static_cast<const ShapeFillEntity&>(e).vertices()) pts << QPointF(v.x, v.y);
        r = polygonBounds(pts);
    } else {
        return std::nullopt;
    }
    // A zero box is no box.
    if (r == QRectF()) return std::nullopt;
    return r;
}

bool InkCanvasSelection::entityEditable(const InkEntity& e) const { return s_.isLayerEditable(e.layerId()); }

std::optional<QRectF> InkCanvasSelection::unionBounds() const {
    if (!hasSelection()) return std::nullopt;
    std::optional<QRectF> out;
    for (const InkStroke& s : s_.strokes())
        if (strokeIds_.contains(s.id)) out = sel_detail::unite(out, InkCanvasPainter::strokeBoundsOf(s));
    for (const InkEntityPtr& e : s_.extraEntities()) {
        if (!e || !entityIds_.contains(e->id())) continue;
        if (auto b = entityBounds(*e)) out = sel_detail::unite(out, *b);
    }
    return out;
}

bool InkCanvasSelection::pointInSelectedBounds(const QPointF& p) const {
    const auto b = unionBounds();
    return b && b->adjusted(-kMoveMargin, -kMoveMargin, kMoveMargin, kMoveMargin).contains(p);
}

QRectF InkCanvasSelection::polygonBounds(const QList<QPointF>& points) {
    if (points.isEmpty()) return {};
    double l = points[0].x(), r = l, t = points[0].y(), b = t;
    for (const QPointF& p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

bool InkCanvasSelection::pointInPolygon(const QPointF& p, const QList<QPointF>& poly) {
    if (poly.size() < 3) return false;
    bool inside = false;
    for (qsizetype i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const QPointF& a = poly[i];
        const QPointF& b = poly[j];
        if ((a.y() > p.y()) != (b.y() > p.y())) {
            const double x = (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y() + 1e-12) + a.x();
            if (p.x() < x) inside = !inside;
        }
    }
    return inside;
}

QList<QLineF> InkCanvasSelection::dashes(const QPointF& a, const QPointF& b) {
    QList<QLineF> out;
    const QLineF line(a, b);
    const double len = line.length();
    if (len <= 0) return out;
    for (double g = 0; g < len; g += 10) out << QLineF(line.pointAt(g / len), line.pointAt(std::min(g + 6, len) / len));
    return out;
}

std::optional<QRectF> InkCanvasSelection::marqueeRect() const {
    if (mode_ != InkSelectMode::rect || !marqueeStart_ || !marqueeEnd_) return std::nullopt;
    return QRectF(*marqueeStart_, *marqueeEnd_).normalized();
}

void InkCanvasSelection::updateMarquee() {
    const auto r = marqueeRect();
    if (!r) return;
    QSet<qint64> strokes, entities;
    for (const InkStroke& s : s_.strokes())
        if (s_.isLayerEditable(s.layerId) && sel_detail::overlaps(InkCanvasPainter::strokeBoundsOf(s), *r)) strokes.insert(s.id);
    for (const InkEntityPtr& e : s_.extraEntities()) {
        if (!e || !entityEditable(*e)) continue;
        if (auto b = entityBounds(*e); b && sel_detail::overlaps(*b, *r)) entities.insert(e->id());
    }
    strokeIds_ = strokes;
    entityIds_ = entities;
    changed();
}

void InkCanvasSelection::updateLasso() {
    if (lasso_.size() < 3) {
        if (hasSelection()) clear();
        return;
    }
    QSet<qint64> strokes, entities;
    for (const InkStroke& s : s_.strokes())
        if (s_.isLayerEditable(s.layerId) && pointInPolygon(InkCanvasPainter::strokeBoundsOf(s).center(), lasso_))
            strokes.insert(s.id);
    for (const InkEntityPtr& e : s_.extraEntities()) {
        if (!e || !entityEditable(*e)) continue;
        if (auto b = entityBounds(*e); b && pointInPolygon(b->center(), lasso_)) entities.insert(e->id());
    }
    strokeIds_ = strokes;
    entityIds_ = entities;
    changed();
}

void InkCanvasSelection::press(const QPointF& p) {
    const auto b = unionBounds();
    if (b && hasSelection()) {
        if (const SelectionHandle h = hitHandle(p, *b, kHandleRadius); h != SelectionHandle::none) {
            transformStrokes_.clear();
            transformEntities_.clear();
            for (const InkStroke& s : s_.strokes())
                if (strokeIds_.contains(s.id)) transformStrokes_ << s;
            for (const InkEntityPtr& e : s_.extraEntities())
                if (e && entityIds_.contains(e->id())) transformEntities_ << e;
            handle_ = h;
            startBounds_ = *b;
            pivot_ = pivotForHandle(h, *b);
            sx_ = sy_ = 1;
            rotation_ = 0;
            rotateStartAngle_ = h == SelectionHandle::rotate ? std::atan2(p.y() - pivot_.y(), p.x() - pivot_.x()) : 0;
            marqueeStart_.reset();
            marqueeEnd_.reset();
            lasso_.clear();
            moveStart_.reset();
            moveDelta_ = {};
            changed();
            return;
        }
        if (pointInSelectedBounds(p)) {
            moveStart_ = p;
            moveDelta_ = {};
            stillStrokes_.clear();
            movingStrokes_.clear();
            stillExtras_.clear();
            movingExtras_.clear();
            for (const InkStroke& s : s_.visibleStrokes()) (strokeIds_.contains(s.id) ? movingStrokes_ : stillStrokes_) << s;
            for (const InkEntityPtr& e : s_.visibleExtras())
                (e && entityIds_.contains(e->id()) ? movingExtras_ : stillExtras_) << e;
            marqueeStart_.reset();
            marqueeEnd_.reset();
            lasso_.clear();
            changed();
            return;
        }
    }
    strokeIds_.clear();
    entityIds_.clear();
    if (mode_ == InkSelectMode::lasso) {
        lasso_ = {p};
        marqueeStart_.reset();
        marqueeEnd_.reset();
    } else {
        marqueeStart_ = p;
        marqueeEnd_ = p;
    }
    changed();
}

void InkCanvasSelection::move(const QPointF& p, bool shift) {
    if (handle_ != SelectionHandle::none) {
        if (!startBounds_) return;
        if (handle_ == SelectionHandle::rotate) {
            rotation_ = snapRotation(shift, std::atan2(p.y() - pivot_.y(), p.x() - pivot_.x()) - rotateStartAngle_);
            sx_ = sy_ = 1;
        } else {
            const auto [sx, sy] = scaleForHandle(handle_, pivot_, p, shift, *startBounds_);
            sx_ = sx;
            sy_ = sy;
            rotation_ = 0;
        }
        changed();
        return;
    }
    if (moveStart_) {
        moveDelta_ = p - *moveStart_;
        changed();
    } else if (mode_ == InkSelectMode::lasso && !lasso_.isEmpty()) {
        const QPointF d = p - lasso_.last();
        if (d.x() * d.x() + d.y() * d.y() < 4) return;
        lasso_ << p;
        updateLasso();
    } else if (mode_ == InkSelectMode::rect && marqueeStart_) {
        marqueeEnd_ = p;
        updateMarquee();
    }
}

void InkCanvasSelection::release() {
    if (handle_ != SelectionHandle::none) {
        commitTransform();
    } else if (moveStart_) {
        commitMove();
    } else if (mode_ == InkSelectMode::lasso && !lasso_.isEmpty()) {
        updateLasso();
        lasso_.clear();
        changed();
    } else if (mode_ == InkSelectMode::rect && marqueeStart_) {
        marqueeStart_.reset();
        marqueeEnd_.reset();
        changed();
    }
}

void InkCanvasSelection::cancel() {
    marqueeStart_.reset();
    marqueeEnd_.reset();
    lasso_.clear();
    moveStart_.reset();
    moveDelta_ = {};
    resetTransform();
    changed();
}

void InkCanvasSelection::resetTransform() {
    handle_ = SelectionHandle::none;
    startBounds_.reset();
    transformStrokes_.clear();
    transformEntities_.clear();
    pivot_ = {};
    sx_ = sy_ = 1;
    rotation_ = 0;
    rotateStartAngle_ = 0;
}

void InkCanvasSelection::commitMove() {
    const QPointF d = moveDelta_;
    moveStart_.reset();
    moveDelta_ = {};
    if (d.isNull() || !hasSelection()) {
        changed();
        return;
    }
    QList<InkStroke> strokes;
    InkEntityList extras, removed, added;
    QList<QRectF> tiles;
    for (const InkStroke& s : s_.strokes()) {
        if (!strokeIds_.contains(s.id)) {
            strokes << s;
            continue;
        }
        InkStroke moved = s;
        for (InkPoint& p : moved.points) p = p.movedTo(p.x() + d.x(), p.y() + d.y());
        removed << StrokeEntity::fromStroke(s);
        added << StrokeEntity::fromStroke(moved);
        tiles << InkCanvasPainter::strokeBoundsOf(s) << InkCanvasPainter::strokeBoundsOf(moved);
        strokes << moved;
    }
    InkEntityList removedOthers, addedOthers;
    for (const InkEntityPtr& e : s_.extraEntities()) {
        InkEntityPtr next = e;
        if (e && entityIds_.contains(e->id())) {
            if (e->kind() == InkEntityKind::textBox)
                next = translateTextBox(std::static_pointer_cast<const TextBoxEntity>(e), d);
            else if (e->kind() == InkEntityKind::shapeFill)
                next = translateShapeFill(std::static_pointer_cast<const ShapeFillEntity>(e), d);
            if (next != e) {
                removedOthers << e;
                addedOthers << next;
            }
        }
        extras << next;
    }
    if (removed.isEmpty() && removedOthers.isEmpty()) {
        changed();
        return;
    }
    s_.commitDrawingChange(strokes, extras, removed + removedOthers, added + addedOthers, tiles);
}

bool InkCanvasSelection::transformChanged() const {
    return handle_ != SelectionHandle::none && (sx_ != 1 || sy_ != 1 || rotation_ != 0);
}

QList<QPointF> InkCanvasSelection::transformedOutline() const {
    if (!startBounds_) return {};
    const QRectF& b = *startBounds_;
    QList<QPointF> out;
    for (const QPointF& c : {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()})
        out << transformPoint(pivot_, c, rotation_, sx_, sy_);
    return out;
}

void InkCanvasSelection::commitTransform() {
    if (!startBounds_ || (sx_ == 1 && sy_ == 1 && rotation_ == 0) ||
        (transformStrokes_.isEmpty() && transformEntities_.isEmpty())) {
        resetTransform();
        changed();
        return;
    }
    const double widthFactor = baseWidthScaleFactor(sx_, sy_);
    QSet<qint64> strokeIds, entityIds;
    for (const InkStroke& s : transformStrokes_) strokeIds.insert(s.id);
    for (const InkEntityPtr& e : transformEntities_) entityIds.insert(e->id());
    QList<InkStroke> strokes;
    InkEntityList extras, removed, added, removedOthers, addedOthers;
    QList<QRectF> tiles;
    for (const InkStroke& s : s_.strokes()) {
        if (!strokeIds.contains(s.id)) {
            strokes << s;
            continue;
        }
        InkStroke next = s;
        next.points = transformStrokePoints(pivot_, s.points, rotation_, sx_, sy_);
        next.width = std::clamp(s.width * widthFactor, 0.25, 64.0);
        removed << StrokeEntity::fromStroke(s);
        added << StrokeEntity::fromStroke(next);
        tiles << InkCanvasPainter::strokeBoundsOf(s) << InkCanvasPainter::strokeBoundsOf(next);
        strokes << next;
    }
    for (const InkEntityPtr& e : s_.extraEntities()) {
        InkEntityPtr next = e;
        if (e && entityIds.contains(e->id())) {
            if (e->kind() == InkEntityKind::textBox)
                next = transformTextBox(static_cast<const TextBoxEntity&>(*e), pivot_, rotation_, sx_, sy_);
            else if (e->kind() == InkEntityKind::shapeFill)
                next = transformShapeFill(static_cast<const ShapeFillEntity&>(*e), pivot_, rotation_, sx_, sy_);
            if (next != e) {
                removedOthers << e;
                addedOthers << next;
            }
        }
        extras << next;
    }
    resetTransform();
    if (removed.isEmpty() && removedOthers.isEmpty()) {
        changed();
        return;
    }
    s_.commitDrawingChange(strokes, extras, removed + removedOthers, added + addedOthers, tiles);
}

std::optional<QRectF> InkCanvasSelection::box() const {
    if (handle_ != SelectionHandle::none) return startBounds_;
    auto b = unionBounds();
    if (b) b->translate(moveDelta_);
    return b;
}

std::optional<QRectF> InkCanvasSelection::actionBarRect(const QSizeF& canvas) const {
    if (!hasSelection() || handle_ != SelectionHandle::none) return std::nullopt;
    const auto s = box();
    if (!s) return std::nullopt;
    const double left = std::clamp(s->center().x() - kBarWidth / 2, 0.0, std::max(0.0, canvas.width() - kBarWidth));
    const double top = std::clamp(s->top() - 76, 0.0, std::max(0.0, canvas.height() - kBarHeight));
    return QRectF(left, top, kBarWidth, kBarHeight);
}

int InkCanvasSelection::copy() {
    if (!hasSelection()) return 0;
    QList<InkStroke> strokes;
    InkEntityList entities;
    for (const InkStroke& s : s_.strokes())
        if (strokeIds_.contains(s.id)) strokes << s;
    for (const InkEntityPtr& e : s_.extraEntities())
        if (e && entityIds_.contains(e->id())) entities << e;
    if (strokes.isEmpty() && entities.isEmpty()) return 0;
    InkStrokeClipboard::setMixed(strokes, entities);
    return int(strokes.size() + entities.size());
}

int InkCanvasSelection::paste() {
    if (!InkStrokeClipboard::hasContent()) return 0;
    const int layer = s_.effectiveActiveLayerId();
    const QList<InkStroke> strokes =
        remapStrokesForPaste([this] { return s_.allocateStrokeId(); }, InkStrokeClipboard::strokes(), layer);
    InkEntityList entities;
    const QPointF offset(16, 16);
    for (const InkEntityPtr& e : InkStrokeClipboard::entities()) {
        if (!e) continue;
        if (e->kind() == InkEntityKind::textBox) {
            const auto moved = translateTextBox(std::static_pointer_cast<const TextBoxEntity>(e), offset);
            TextBoxEntity::Changes fresh;
            fresh.id = s_.allocateStrokeId();
            fresh.layerId = layer;
            entities << moved->copyWith(fresh);
        } else if (e->kind() == InkEntityKind::shapeFill) {
            const auto& f = static_cast<const ShapeFillEntity&>(*e);
            QList<InkVertex> vs;
            for (const InkVertex& v : f.vertices()) vs << InkVertex{v.x + 16, v.y + 16};
            entities << std::make_shared<const ShapeFillEntity>(s_.allocateStrokeId(), layer, f.color(), vs);
        }
    }
    if (strokes.isEmpty() && entities.isEmpty()) return 0;
    InkEntityList added;
    QList<QRectF> tiles;
    QSet<qint64> strokeIds, entityIds;
    for (const InkStroke& s : strokes) {
        added << StrokeEntity::fromStroke(s);
        tiles << InkCanvasPainter::strokeBoundsOf(s);
        strokeIds.insert(s.id);
    }
    for (const InkEntityPtr& e : entities) entityIds.insert(e->id());
    added << entities;
    strokeIds_ = strokeIds;
    entityIds_ = entityIds;
    s_.commitDrawingChange(s_.strokes() + strokes, s_.extraEntities() + entities, {}, added, tiles);
    return int(strokes.size() + entities.size());
}

int InkCanvasSelection::deleteSelected() {
    if (!hasSelection()) return 0;
    const QSet<qint64> strokeIds = strokeIds_, entityIds = entityIds_;
    QList<InkStroke> kept;
    InkEntityList keptOthers, removed, removedOthers;
    QList<QRectF> tiles;
    for (const InkStroke& s : s_.strokes()) {
        if (!strokeIds.contains(s.id)) {
            kept << s;
            continue;
        }
        removed << StrokeEntity::fromStroke(s);
        tiles << InkCanvasPainter::strokeBoundsOf(s);
    }
    for (const InkEntityPtr& e : s_.extraEntities()) {
        if (e && entityIds.contains(e->id())) removedOthers << e;
        else keptOthers << e;
    }
    const int n = int(removed.size() + removedOthers.size());
    if (n == 0) return 0;
    strokeIds_.clear();
    entityIds_.clear();
    marqueeStart_.reset();
    marqueeEnd_.reset();
    s_.commitDrawingChange(kept, keptOthers, removed + removedOthers, {}, tiles);
    return n;
}

int InkCanvasSelection::cut() {
    if (copy() <= 0) return 0;
    return deleteSelected();
}
