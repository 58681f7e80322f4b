#include "widgets/canvas/canvas_shape.h"

#include "widgets/canvas/canvas_path_measure.h"

#include <QtGui/QPolygonF>

#include <cmath>
#include <numbers>

namespace tessik::detail_canvas_shape {

enum class Outline { rect, rounded, circle, diamond, capsule, hexagon };

Outline outlineOf(const std::optional<QString>& shape) {
    if (!shape) return Outline::rounded;
    if (*shape == u"rect") return Outline::rect;
    if (*shape == u"circle") return Outline::circle;
    if (*shape == u"diamond") return Outline::diamond;
    if (*shape == u"capsule") return Outline::capsule;
    if (*shape == u"hexagon") return Outline::hexagon;
    return Outline::rounded;
}

QPolygonF diamond(const QRectF& r) {
    const QPointF c = r.center();
    return QPolygonF({QPointF(c.x(), r.top()), QPointF(r.right(), c.y()), QPointF(c.x(), r.bottom()), QPointF(r.left(), c.y())});
}

QPolygonF hexagon(const QRectF& r) {
    const QPointF c = r.center();
    const double rx = r.width() / 2;
    const double ry = r.height() / 2;
    QPolygonF p;
    for (int k = 0; k < 6; ++k) {
        const double a = (k * 60.0 - 30.0) * std::numbers::pi / 180.0;
        p << QPointF(c.x() + rx * std::cos(a), c.y() + ry * std::sin(a));
    }
    return p;
}

QPainterPath closedPolygon(const QPolygonF& p) {
    QPainterPath path;
    path.moveTo(p.first());
    for (qsizetype i = 1; i < p.size(); ++i) path.lineTo(p[i]);
    path.closeSubpath();
    return path;
}

const double kCos30 = std::cos(std::numbers::pi / 6);

}  // namespace tessik::detail_canvas_shape

QPainterPath CanvasShapePath::getPath(const std::optional<QString>& shape, const QRectF& rect) {
    using namespace tessik::detail_canvas_shape;
    QPainterPath path;
    switch (outlineOf(shape)) {
        case Outline::rect:
            path.addRoundedRect(rect, 2, 2);
            break;
        case Outline::circle:
            path.addEllipse(rect);
            break;
        case Outline::diamond:
            return closedPolygon(diamond(rect));
        case Outline::capsule:
            path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
            break;
        case Outline::hexagon:
            return closedPolygon(hexagon(rect));
        case Outline::rounded:
            path.addRoundedRect(rect, 12, 12);
            break;
    }
    return path;
}

QPointF CanvasShapePath::connectionPointOnShape(const std::optional<QString>& shape, const QRectF& r, ConnectionSide side) {
    using namespace tessik::detail_canvas_shape;
    const QPointF c = r.center();
    // The hexagon's sides stand inside the rectangle; every other outline
    // meets the middle of each side of it.
    const double half = outlineOf(shape) == Outline::hexagon ? r.width() / 2 * kCos30 : r.width() / 2;
    switch (side) {
        case ConnectionSide::top:
            return QPointF(c.x(), r.top());
        case ConnectionSide::right:
            return QPointF(c.x() + half, c.y());
        case ConnectionSide::bottom:
            return QPointF(c.x(), r.bottom());
        case ConnectionSide::left:
            return QPointF(c.x() - half, c.y());
    }
    return c;
}

bool CanvasShapePath::hitTest(const std::optional<QString>& shape, const QRectF& r, const QPointF& p) {
    using namespace tessik::detail_canvas_shape;
    if (!(p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom())) return false;
    switch (outlineOf(shape)) {
        case Outline::circle: {
            const double rx = r.width() / 2;
            const double ry = r.height() / 2;
            const double dx = (p.x() - r.center().x()) / rx;
            const double dy = (p.y() - r.center().y()) / ry;
            return dx * dx + dy * dy <= 1;
        }
        case Outline::diamond:
            return diamond(r).containsPoint(p, Qt::OddEvenFill);
        case Outline::hexagon:
            return hexagon(r).containsPoint(p, Qt::OddEvenFill);
        default:
            return true;
    }
}

QMarginsF CanvasShapePath::shapeInset(const std::optional<QString>& shape) {
    using namespace tessik::detail_canvas_shape;
    switch (outlineOf(shape)) {
        case Outline::diamond:
            return QMarginsF(54, 32.4, 54, 32.4);
        case Outline::hexagon:
            return QMarginsF(24, 7.2, 24, 7.2);
        case Outline::circle:
            return QMarginsF(24, 14.4, 24, 14.4);
        case Outline::capsule:
            return QMarginsF(24, 0, 24, 0);
        default:
            return QMarginsF();
    }
}

QPainterPath dashPath(const QPainterPath& path) {
    QPainterPath out;
    for (const PathContour& contour : PathContour::measure(path)) {
        const double length = contour.length();
        double d = 0;
        bool dash = true;
        while (d < length) {
            const double step = dash ? 6 : 4;
            if (dash) out.addPath(contour.extract(d, std::min(d + step, length)));
            d += step;
            dash = !dash;
        }
    }
    return out;
}
