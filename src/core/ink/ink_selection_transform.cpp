#include "core/ink/ink_selection_transform.h"

#include <algorithm>
#include <cmath>

QPointF handlePosition(SelectionHandle h, const QRectF& f) {
    const QPointF c = f.center();
    switch (h) {
    case SelectionHandle::scaleTopLeft:
        return f.topLeft();
    case SelectionHandle::scaleTopRight:
        return QPointF(f.right(), f.top());
    case SelectionHandle::scaleBottomRight:
        return f.bottomRight();
    case SelectionHandle::scaleBottomLeft:
        return QPointF(f.left(), f.bottom());
    case SelectionHandle::scaleTopEdge:
        return QPointF(c.x(), f.top());
    case SelectionHandle::scaleRightEdge:
        return QPointF(f.right(), c.y());
    case SelectionHandle::scaleBottomEdge:
        return QPointF(c.x(), f.bottom());
    case SelectionHandle::scaleLeftEdge:
        return QPointF(f.left(), c.y());
    case SelectionHandle::rotate:
        return QPointF(c.x(), f.top() - 24);
    case SelectionHandle::none:
        break;
    }
    return c;
}

SelectionHandle hitHandle(QPointF p, const QRectF& f, double r) {
    for (SelectionHandle h :
         {SelectionHandle::rotate, SelectionHandle::scaleTopLeft, SelectionHandle::scaleTopRight,
          SelectionHandle::scaleBottomRight, SelectionHandle::scaleBottomLeft, SelectionHandle::scaleTopEdge,
          SelectionHandle::scaleRightEdge, SelectionHandle::scaleBottomEdge, SelectionHandle::scaleLeftEdge}) {
        const QPointF d = p - handlePosition(h, f);
        if (d.x() * d.x() + d.y() * d.y() <= r * r) return h;
    }
    return SelectionHandle::none;
}

QPointF pivotForHandle(SelectionHandle h, const QRectF& f) {
    const QPointF c = f.center();
    switch (h) {
    case SelectionHandle::scaleTopLeft:
        return f.bottomRight();
    case SelectionHandle::scaleTopRight:
        return QPointF(f.left(), f.bottom());
    case SelectionHandle::scaleBottomRight:
        return f.topLeft();
    case SelectionHandle::scaleBottomLeft:
        return QPointF(f.right(), f.top());
    case SelectionHandle::scaleTopEdge:
        return QPointF(c.x(), f.bottom());
    case SelectionHandle::scaleRightEdge:
        return QPointF(f.left(), c.y());
    case SelectionHandle::scaleBottomEdge:
        return QPointF(c.x(), f.top());
    case SelectionHandle::scaleLeftEdge:
        return QPointF(f.right(), c.y());
    default:
        return c;
    }
}

namespace tessik::detail_ink_selection_transform {

double factor(double pointer, double pivot, double handle) {
    const double den = handle - pivot;
    return std::abs(den) < 0.000001 ? 1.0 : (pointer - pivot) / den;
}

}  // namespace tessik::detail_ink_selection_transform

QPair<double, double> scaleForHandle(SelectionHandle h, QPointF pivot, QPointF pointer, bool lockAspect,
                                     const QRectF& frame) {
    using tessik::detail_ink_selection_transform::factor;
    const QPointF at = handlePosition(h, frame);
    switch (h) {
    case SelectionHandle::scaleTopLeft:
    case SelectionHandle::scaleTopRight:
    case SelectionHandle::scaleBottomRight:
    case SelectionHandle::scaleBottomLeft: {
        const double sx = factor(pointer.x(), pivot.x(), at.x());
        const double sy = factor(pointer.y(), pivot.y(), at.y());
        return lockAspect ? lockAspectRatio(sx, sy) : qMakePair(sx, sy);
    }
    case SelectionHandle::scaleTopEdge:
    case SelectionHandle::scaleBottomEdge:
        return {1.0, factor(pointer.y(), pivot.y(), at.y())};
    case SelectionHandle::scaleLeftEdge:
    case SelectionHandle::scaleRightEdge:
        return {factor(pointer.x(), pivot.x(), at.x()), 1.0};
    default:
        return {1.0, 1.0};
    }
}

QPair<double, double> lockAspectRatio(double sx, double sy) {
    const double m = std::max(std::abs(sx), std::abs(sy));
    return {sx < 0 ? -m : m, sy < 0 ? -m : m};
}

double snapRotation(bool snap, double angle) {
    if (!snap) return angle;
    return std::round(angle / kRotationSnapStep) * kRotationSnapStep;  // halves away from zero
}

QPointF transformPoint(QPointF pivot, QPointF p, double rotation, double sx, double sy) {
    QPointF d((p.x() - pivot.x()) * sx, (p.y() - pivot.y()) * sy);
    if (rotation != 0) {
        const double c = std::cos(rotation), s = std::sin(rotation);
        d = QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
    }
    return pivot + d;
}

QList<InkPoint> transformStrokePoints(QPointF pivot, const QList<InkPoint>& points, double rotation, double sx,
                                      double sy) {
    QList<InkPoint> out;
    out.reserve(points.size());
    for (const InkPoint& p : points) {
        const QPointF q = transformPoint(pivot, QPointF(p.x(), p.y()), rotation, sx, sy);
        out.append(p.movedTo(q.x(), q.y()));
    }
    return out;
}

std::shared_ptr<const ShapeFillEntity> transformShapeFill(const ShapeFillEntity& f, QPointF pivot, double rotation,
                                                          double sx, double sy) {
    QList<InkVertex> v;
    for (const InkVertex& p : f.vertices()) {
        const QPointF q = transformPoint(pivot, QPointF(p.x, p.y), rotation, sx, sy);
        v.append(InkVertex{q.x(), q.y()});
    }
    return std::make_shared<const ShapeFillEntity>(f.id(), f.layerId(), f.color(), v);
}

std::shared_ptr<const TextBoxEntity> transformTextBox(const TextBoxEntity& t, QPointF pivot, double rotation,
                                                      double sx, double sy) {
    const InkRect& b = t.bbox();
    const QPointF c = transformPoint(pivot, QPointF((b.left + b.right) / 2, (b.top + b.bottom) / 2), rotation, sx, sy);
    const double w = b.width() * std::abs(sx), h = b.height() * std::abs(sy);
    TextBoxEntity::Changes ch;
    ch.bbox = InkRect{c.x() - w / 2, c.y() - h / 2, c.x() + w / 2, c.y() + h / 2};
    ch.rotation = t.rotation() + rotation;
    ch.fontSize = std::clamp(t.fontSize() * baseWidthScaleFactor(sx, sy), 2.0, 512.0);
    return t.copyWith(ch);
}

double baseWidthScaleFactor(double sx, double sy) { return std::min(std::abs(sx), std::abs(sy)); }

std::shared_ptr<const ShapeFillEntity> translateShapeFill(const std::shared_ptr<const ShapeFillEntity>& f,
                                                          QPointF offset) {
    if (offset.isNull() || !f) return f;
    QList<InkVertex> v;
    for (const InkVertex& p : f->vertices()) v.append(InkVertex{p.x + offset.x(), p.y + offset.y()});
    return std::make_shared<const ShapeFillEntity>(f->id(), f->layerId(), f->color(), v);
}

std::shared_ptr<const TextBoxEntity> translateTextBox(const std::shared_ptr<const TextBoxEntity>& t, QPointF offset) {
    if (offset.isNull() || !t) return t;
    const InkRect& b = t->bbox();
    TextBoxEntity::Changes ch;
    ch.bbox = InkRect{b.left + offset.x(), b.top + offset.y(), b.right + offset.x(), b.bottom + offset.y()};
    return t->copyWith(ch);
}

QList<InkStroke> remapStrokesForPaste(const std::function<qint64()>& nextId, const QList<InkStroke>& strokes,
                                      int targetLayerId) {
    QList<InkStroke> out;
    for (const InkStroke& s : strokes) {
        InkStroke n;
        n.id = nextId();
        n.layerId = targetLayerId;
        n.tool = s.tool;
        n.color = s.color;
        n.width = s.width;
        n.textured = false;
        for (const InkPoint& p : s.points) n.points.append(p.movedTo(p.x() + 16, p.y() + 16));
        out.append(n);
    }
    return out;
}
