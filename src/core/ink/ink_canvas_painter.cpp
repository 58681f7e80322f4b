#include "core/ink/ink_canvas_painter.h"

#include "core/ink/ink_entity_painter.h"

#include <QtGui/QPainter>
#include <QtGui/QPolygonF>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_canvas_painter {

const EntityPaintContext kCommitted{false};

void paintExtra(QPainter* p, const InkEntityPtr& e) {
    if (!e) return;
    if (const EntityPainter* painter = entityPainterFor(e->kind())) painter->paintEntity(p, *e, kCommitted);
}

bool overlapsStrictly(const QRectF& a, const QRectF& b) {
    return a.right() > b.left() && b.right() > a.left() && a.bottom() > b.top() && b.bottom() > a.top();
}

}  // namespace tessik::detail_ink_canvas_painter

qsizetype InkTileCache::indexOf(int col, int row) const {
    for (qsizetype i = 0; i < order_.size(); ++i) {
        if (order_[i].key.col == col && order_[i].key.row == row) return i;
    }
    return -1;
}

void InkTileCache::put(int col, int row, Tile tile) {
    const qsizetype at = indexOf(col, row);
    if (at >= 0) order_.removeAt(at);
    order_.append(Entry{InkTileRef{col, row}, std::move(tile)});
    while (order_.size() > maxTiles) order_.removeFirst();
}

const InkTileCache::Tile* InkTileCache::touch(int col, int row) {
    const qsizetype at = indexOf(col, row);
    if (at < 0) return nullptr;
    if (at != order_.size() - 1) order_.move(at, order_.size() - 1);
    return &order_.last().tile;
}

QList<InkTileRef> InkTileCache::tilesIntersecting(const QRectF& r) {
    QList<InkTileRef> out;
    if (!(r.left() < r.right()) || !(r.top() < r.bottom())) return out;
    // Tile numbers must fit an int; a rectangle beyond that names none.
    constexpr double kLimit = 1e9 * tileSize;
    if (!(std::abs(r.left()) < kLimit && std::abs(r.right()) < kLimit && std::abs(r.top()) < kLimit &&
          std::abs(r.bottom()) < kLimit)) {
        return out;
    }
    const int c0 = int(std::floor(r.left() / tileSize));
    const int c1 = int(std::floor((r.right() - 1e-9) / tileSize));
    const int r0 = int(std::floor(r.top() / tileSize));
    const int r1 = int(std::floor((r.bottom() - 1e-9) / tileSize));
    for (int row = r0; row <= r1; ++row) {
        for (int col = c0; col <= c1; ++col) out.append(InkTileRef{col, row});
    }
    return out;
}

void InkTileCache::invalidateRect(const QRectF& r) {
    // Tested against the held tiles, not by naming every tile of the
    // rectangle: a stroke read from a damaged drawing may reach far out.
    if (!(r.left() < r.right()) || !(r.top() < r.bottom())) return;
    const double c0 = std::floor(r.left() / tileSize), c1 = std::floor((r.right() - 1e-9) / tileSize);
    const double r0 = std::floor(r.top() / tileSize), r1 = std::floor((r.bottom() - 1e-9) / tileSize);
    order_.removeIf([&](const Entry& e) {
        return e.key.col >= c0 && e.key.col <= c1 && e.key.row >= r0 && e.key.row <= r1;
    });
}

void InkTileCache::clear() { order_.clear(); }

QList<InkTileRef> InkTileCache::keys() const {
    QList<InkTileRef> out;
    for (const Entry& e : order_) out.append(e.key);
    return out;
}

QRectF InkCanvasPainter::strokeBoundsOf(const InkStroke& s) {
    if (s.points.isEmpty()) return QRectF();
    double minX = s.points.first().x(), maxX = minX, minY = s.points.first().y(), maxY = minY;
    for (const InkPoint& p : s.points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double g = s.width + 2;
    return QRectF(QPointF(minX - g, minY - g), QPointF(maxX + g, maxY + g));
}

bool InkCanvasPainter::hasAnyTransparency() const {
    if (layerOrder.isEmpty() || layerOpacity.isEmpty()) return false;
    for (int id : layerOrder) {
        const auto it = layerOpacity.constFind(id);
        if (it != layerOpacity.constEnd() && *it < 1.0) return true;
    }
    return false;
}

void InkCanvasPainter::paint(QPainter* p, const QSizeF& size) const {
    using namespace tessik::detail_ink_canvas_painter;
    p->save();
    p->setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    if (!originOffset.isNull()) p->translate(originOffset);
    if (hasAnyTransparency()) {
        paintLayered(p);
    } else {
        for (const InkEntityPtr& e : extraEntities) paintExtra(p, e);
        if (tileCache) {
            paintTiled(p);
        } else if (visibleRect) {
            // Only what can show: a long page's strokes cost those in view.
            for (const InkStroke& s : strokes)
                if (overlapsStrictly(strokeBoundsOf(s), *visibleRect)) paintInkStroke(p, s, false);
        } else {
            for (const InkStroke& s : strokes) paintInkStroke(p, s, false);
        }
    }
    p->restore();
}

void InkCanvasPainter::paintLayered(QPainter* p) const {
    using namespace tessik::detail_ink_canvas_painter;
    // Strokes and entities of an unlisted layer count as the default layer, layer 0 or else the first listed
    // one: they were drawn before layers existed or their layer was lost,
    // and a drawing must not lose ink for that.
    const QList<int>& listed = layerOrder;
    const int fallback = listed.contains(0) ? 0 : listed.first();
    auto layerOf = [&](int id) { return listed.contains(id) ? id : fallback; };
    for (int id : layerOrder) {
        InkEntityList extras;
        for (const InkEntityPtr& e : extraEntities) {
            if (e && layerOf(e->layerId()) == id) extras.append(e);
        }
        QList<const InkStroke*> mine;
        for (const InkStroke& s : strokes) {
            if (layerOf(s.layerId) == id) mine.append(&s);
        }
        if (extras.isEmpty() && mine.isEmpty()) continue;
        const double opacity = std::clamp(layerOpacity.value(id, 1.0), 0.0, 1.0);
        if (opacity < 1.0) {
            // An offscreen layer, composed once, so overlapping strokes of
            // one layer do not darken each other.
            const QRect device = p->clipBoundingRect().isEmpty()
                                     ? QRect(QPoint(0, 0), QSize(p->device()->width(), p->device()->height()))
                                     : p->transform().mapRect(p->clipBoundingRect()).toAlignedRect().intersected(
                                           QRect(QPoint(0, 0), QSize(p->device()->width(), p->device()->height())));
            if (device.isEmpty()) continue;
            QImage layer(device.size(), QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            {
                QPainter lp(&layer);
                lp.translate(-device.topLeft());
                lp.setTransform(p->transform(), true);
                for (const InkEntityPtr& e : extras) paintExtra(&lp, e);
                for (const InkStroke* s : mine) paintInkStroke(&lp, *s, false);
            }
            drawInkLayer(p, std::move(layer), device.topLeft(), int(std::clamp(std::round(opacity * 255.0), 0.0, 255.0)));
        } else {
            for (const InkEntityPtr& e : extras) paintExtra(p, e);
            for (const InkStroke* s : mine) paintInkStroke(p, *s, false);
        }
    }
}

void InkCanvasPainter::paintTiled(QPainter* p) const {
    using namespace tessik::detail_ink_canvas_painter;
    QRectF area = visibleRect.value_or(QRectF(QPointF(0, 0), canvasSize));
    if (!(area.left() < area.right()) || !(area.top() < area.bottom())) return;
    // Only tiles that can show are painted: a drawing far larger than the
    // view (or a damaged size) costs the view's tiles, not the drawing's.
    if (p->hasClipping()) area = area.intersected(p->clipBoundingRect());
    if (area.isEmpty()) return;
    const QList<InkTileRef> tiles = InkTileCache::tilesIntersecting(area);
    QList<QRectF> bounds;
    bool boundsDone = false;
    const double ts = InkTileCache::tileSize;
    // Tiles are painted at the device's scale (a zoomed or high-density
    // view); a rotated or sheared view paints the strokes directly.
    const QTransform device = p->transform();
    if (device.isRotating() || std::abs(device.m11() - device.m22()) > 1e-9 || device.m11() <= 0) {
        for (const InkStroke& s : strokes) {
            if (overlapsStrictly(strokeBoundsOf(s), area)) paintInkStroke(p, s, false);
        }
        return;
    }
    const double scale = device.m11();
    const int pixels = int(std::ceil(ts * scale));
    for (const InkTileRef& t : tiles) {
        const QRectF tile(t.col * ts, t.row * ts, ts, ts);
        const InkTileCache::Tile* cached = tileCache->touch(t.col, t.row);
        if (!cached || cached->scale != scale || cached->image.width() != pixels) {
            if (!boundsDone) {
                bounds.reserve(strokes.size());
                for (const InkStroke& s : strokes) bounds.append(strokeBoundsOf(s));
                boundsDone = true;
            }
            InkTileCache::Tile rec;
            rec.scale = scale;
            rec.image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            if (rec.image.isNull()) continue;  // out of memory: leave the tile blank rather than fail the frame
            rec.image.fill(Qt::transparent);
            {
                QPainter rp(&rec.image);
                rp.scale(scale, scale);
                rp.translate(-tile.left(), -tile.top());
                for (qsizetype i = 0; i < strokes.size(); ++i) {
                    if (overlapsStrictly(bounds[i], tile)) paintInkStroke(&rp, strokes[i], false);
                }
            }
            tileCache->put(t.col, t.row, std::move(rec));
            cached = tileCache->touch(t.col, t.row);
        }
        p->save();
        p->setClipRect(tile, Qt::IntersectClip);
        // Drawn 1:1 at its device position.
        const QPointF at = device.map(tile.topLeft());
        p->resetTransform();
        p->drawImage(QPointF(std::round(at.x()), std::round(at.y())), cached->image);
        p->restore();
    }
}

bool InkCanvasPainter::shouldRepaint(const InkCanvasPainter& old) const {
    if (!strokes.isSharedWith(old.strokes) || !extraEntities.isSharedWith(old.extraEntities)) return true;
    if (backgroundColor != old.backgroundColor || canvasSize != old.canvasSize) return true;
    if (visibleRect != old.visibleRect || originOffset != old.originOffset || tileCache != old.tileCache) return true;
    if (!layerOrder.isSharedWith(old.layerOrder) && layerOrder != old.layerOrder) return true;
    if (layerOpacity.size() != old.layerOpacity.size()) return true;
    for (auto it = old.layerOpacity.constBegin(); it != old.layerOpacity.constEnd(); ++it) {
        const auto found = layerOpacity.constFind(it.key());
        if (found == layerOpacity.constEnd() || *found != it.value()) return true;
    }
    return false;
}

void ActiveStrokePainter::paint(QPainter* p, const QSizeF& size) const {
    if (!liveStroke || !*liveStroke || (*liveStroke)->points.isEmpty()) return;
    p->save();
    p->setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    if (!originOffset.isNull()) p->translate(originOffset);
    paintInkStroke(p, **liveStroke, true);
    p->restore();
}

bool ActiveStrokePainter::shouldRepaint(const ActiveStrokePainter& old) const {
    return liveStroke != old.liveStroke || originOffset != old.originOffset;
}

// ---- A moving selection ---------------------------------------------------------------------

void InkMovingItemsPainter::clear() {
    image_ = QImage();
    strokesKey_ = extrasKey_ = nullptr;
    count_ = -1;
    scale_ = 0;
}

void InkMovingItemsPainter::paint(QPainter* p, const QList<InkStroke>& strokes, const InkEntityList& extras, QPointF offset) {
    auto direct = [&] {
        p->save();
        p->translate(offset);
        for (const InkEntityPtr& e : extras)
            if (const EntityPainter* ep = e ? entityPainterFor(e->kind()) : nullptr) ep->paintEntity(p, *e, {});
        for (const InkStroke& s : strokes) paintInkStroke(p, s, false);
        p->restore();
    };
    const double scale = std::abs(p->deviceTransform().m11());
    const bool same = strokes.constData() == strokesKey_ && extras.constData() == extrasKey_ &&
                      strokes.size() + extras.size() == count_ && scale == scale_;
    if (!same) {
        clear();
        QRectF bounds;
        for (const InkStroke& s : strokes) bounds = bounds.united(InkCanvasPainter::strokeBoundsOf(s));
        for (const InkEntityPtr& e : extras) {
            if (auto t = std::dynamic_pointer_cast<const TextBoxEntity>(e)) {
                const InkRect& b = t->bbox();
                // Turned boxes reach out to their diagonal.
                const double r = std::hypot(b.width(), b.height()) / 2;
                const QPointF c((b.left + b.right) / 2, (b.top + b.bottom) / 2);
                bounds = bounds.united(QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)));
            } else if (auto f = std::dynamic_pointer_cast<const ShapeFillEntity>(e)) {
                QPolygonF poly;
                for (const InkVertex& v : f->vertices()) poly << QPointF(v.x, v.y);
                bounds = bounds.united(poly.boundingRect());
            }
        }
        const QSize px((bounds.size() * scale).toSize() + QSize(2, 2));
        strokesKey_ = strokes.constData();
        extrasKey_ = extras.constData();
        count_ = strokes.size() + extras.size();
        scale_ = scale;
        if (bounds.isEmpty() || scale <= 0 || qint64(px.width()) * px.height() > 4096LL * 4096) {
            direct();
            return;
        }
        bounds_ = QRectF(bounds.topLeft(), QSizeF(px) / scale);
        image_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
        QPainter ip(&image_);
        ip.scale(scale, scale);
        ip.translate(-bounds.topLeft());
        for (const InkEntityPtr& e : extras)
            if (const EntityPainter* ep = e ? entityPainterFor(e->kind()) : nullptr) ep->paintEntity(&ip, *e, {});
        for (const InkStroke& s : strokes) paintInkStroke(&ip, s, false);
    }
    if (image_.isNull()) {
        direct();
        return;
    }
    p->drawImage(bounds_.translated(offset), image_);
}
