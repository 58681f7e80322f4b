#include <chrono>
#include <cstdio>
#include <cstdlib>
#include "ui/graph/graph_painter.h"

#include <QtCore/QCache>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace graph_painter {

QString pillDisplayTitle(const QString& title) {
    return title.size() <= 22 ? title : title.left(21) + QChar(0x2026);
}

namespace {
QFont pillFont(int weight) {
    QFont f;
    f.setPixelSize(11);
    f.setWeight(QFont::Weight(weight));
    return f;
}
}  // namespace

double measurePillWidth(const QString& title, double scale) {
    // Measured on screen at 11 px, then taken back into world units: the pill
    // keeps its screen size at every zoom.
    const QFontMetricsF fm(pillFont(600));
    const QString shown = fm.elidedText(pillDisplayTitle(title), Qt::ElideRight, 130);
    const double text = std::min(130.0, fm.horizontalAdvance(shown));
    return std::clamp(text + 2 * 10 + 3, 24.0, 150.0) / scale;
}

}  // namespace graph_painter

namespace tessik::detail_graph_painter {

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

QColor lightnessShift(const QColor& c, double delta, double lo, double hi) {
    float h, s, l, a;
    c.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(std::max(0.0f, h), s, float(std::clamp(double(l) + delta, lo, hi)), a);
}

QColor adjustBrightness(const QColor& c, double delta) { return lightnessShift(c, delta, 0, 1); }

double luminance(const QColor& c) {
    const auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
}

QPointF cubicAt(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d, double t) {
    const double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

void smoothPolyline(QPainterPath& path, const QList<QPointF>& p) {
    path.moveTo(p.first());
    if (p.size() == 2) {
        path.lineTo(p[1]);
        return;
    }
    const int n = int(p.size());
    const auto at = [&](int i) { return p[std::clamp(i, 0, n - 1)]; };
    for (int i = 0; i + 1 < n; ++i) {
        path.cubicTo(at(i) + (at(i + 1) - at(i - 1)) / 6, at(i + 1) - (at(i + 2) - at(i)) / 6, at(i + 1));
    }
}

// Text with its halo, set once per text, font and colours and kept between
// frames: outlining and stroking the glyphs is most of a large graph's frame,
// and the same titles are drawn frame after frame. Set with the ink opaque
// and the halo at its share of the ink's alpha, so one picture serves every
// fade step through the painter's opacity.
struct HaloSprite {
    QImage image;
    QPointF origin;  // the baseline's start within the picture
};

const HaloSprite& haloSprite(const QString& shown, const QFont& font, QRgb ink, QRgb halo, double haloShare,
                             double haloWidth, qreal dpr) {
    // Per thread: views may paint on their windows' render threads.
    thread_local QCache<QString, HaloSprite> cache(16 * 1024);  // in KiB
    const QString key = shown + QChar(0x1f) + font.key() + QChar(0x1f) +
                        QString::number(ink, 16) + QChar(0x1f) + QString::number(halo, 16) + QChar(0x1f) +
                        QString::number(qRound(haloShare * 255)) + QChar(0x1f) + QString::number(haloWidth) +
                        QChar(0x1f) + QString::number(dpr);
    if (const HaloSprite* hit = cache.object(key)) return *hit;
    const QFontMetricsF fm(font);
    const double pad = std::ceil(haloWidth) + 1;
    const QSizeF size(fm.horizontalAdvance(shown) + 2 * pad, fm.height() + 2 * pad);
    auto sprite = std::make_unique<HaloSprite>();
    sprite->origin = QPointF(pad, pad + fm.ascent());
    sprite->image = QImage(std::max(1, int(std::ceil(size.width() * dpr))), std::max(1, int(std::ceil(size.height() * dpr))),
                           QImage::Format_ARGB32_Premultiplied);
    sprite->image.setDevicePixelRatio(dpr);
    sprite->image.fill(Qt::transparent);
    {
        QPainter sp(&sprite->image);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setRenderHint(QPainter::TextAntialiasing);
        if (haloShare > 0 && haloWidth > 0) {
            QPainterPath path;
            path.addText(sprite->origin, font, shown);
            sp.strokePath(path, QPen(withAlpha(QColor::fromRgb(halo), haloShare), haloWidth, Qt::SolidLine, Qt::RoundCap,
                                     Qt::RoundJoin));
        }
        sp.setFont(font);
        sp.setPen(QColor::fromRgb(ink));
        sp.drawText(sprite->origin, shown);
    }
    const qsizetype kib = sprite->image.sizeInBytes() / 1024 + 1;
    if (kib > cache.maxCost()) {
        // Larger than the whole cache: kept alone until the next one.
        thread_local HaloSprite lone;
        lone = std::move(*sprite);
        return lone;
    }
    const HaloSprite* kept = sprite.get();
    cache.insert(key, sprite.release(), kib);
    return *kept;
}

// A dot and its ring in device pixels, at full emphasis.
struct DotKey {
    QRgb fill;
    QRgb ring;
    double ringShare;  // the ring's alpha at full emphasis
    double radius;
    double ringWidth;
    QPointF centre;
    qreal dpr;
};

struct DotSprite {
    QImage image;
    QPointF topLeft;  // in device pixels
};

QRadialGradient dotGradient(const QPointF& c, double r, const QColor& fill, double e) {
    QRadialGradient g(c - QPointF(0.2 * r, 0.2 * r), r);
    g.setColorAt(0, withAlpha(lightnessShift(fill, 0.12, 0, 0.92), e));
    g.setColorAt(0.5, withAlpha(fill, e));
    g.setColorAt(1, withAlpha(lightnessShift(fill, -0.1, 0.05, 1), e));
    return g;
}

namespace {
// Sizes and the centre's place within its pixel, in quarters of a device pixel.
int quarters(double v) { return int(std::lround(v * 4)); }
}  // namespace

const DotSprite& dotSprite(const DotKey& k) {
    thread_local QCache<QString, DotSprite> cache(8 * 1024);  // in KiB
    const double fx = k.centre.x() - std::floor(k.centre.x()), fy = k.centre.y() - std::floor(k.centre.y());
    const int qx = quarters(fx) % 4, qy = quarters(fy) % 4;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                            .arg(k.fill, 0, 16)
                            .arg(k.ring, 0, 16)
                            .arg(qRound(k.ringShare * 255))
                            .arg(quarters(k.radius))
                            .arg(quarters(k.ringWidth))
                            .arg(qx)
                            .arg(qy)
                            .arg(k.dpr);
    // Where the sprite goes: the pixel holding the centre, less the margin.
    const double R = quarters(k.radius) / 4.0, RW = quarters(k.ringWidth) / 4.0;
    const int half = int(std::ceil(R + RW / 2)) + 2;
    const QPointF cell(std::floor(k.centre.x() + 0.125) - half, std::floor(k.centre.y() + 0.125) - half);
    thread_local DotSprite placed;
    if (const DotSprite* hit = cache.object(key)) {
        placed.image = hit->image;
        placed.topLeft = cell;
        return placed;
    }
    auto sprite = std::make_unique<DotSprite>();
    sprite->image = QImage(2 * half + 1, 2 * half + 1, QImage::Format_ARGB32_Premultiplied);
    sprite->image.fill(Qt::transparent);
    {
        QPainter sp(&sprite->image);
        sp.setRenderHint(QPainter::Antialiasing);
        const QPointF c(half + qx / 4.0, half + qy / 4.0);
        const QColor fill = QColor::fromRgba(k.fill);
        sp.setPen(Qt::NoPen);
        sp.setBrush(dotGradient(c, R, fill, 1));
        sp.drawEllipse(c, R, R);
        QPainterPath band;
        band.setFillRule(Qt::OddEvenFill);
        band.addEllipse(c, R + RW / 2, R + RW / 2);
        if (R > RW / 2) band.addEllipse(c, R - RW / 2, R - RW / 2);
        sp.fillPath(band, withAlpha(QColor::fromRgb(k.ring), k.ringShare));
    }
    sprite->image.setDevicePixelRatio(k.dpr);
    placed.image = sprite->image;
    placed.topLeft = cell;
    const qsizetype kib = sprite->image.sizeInBytes() / 1024 + 1;
    if (kib <= cache.maxCost()) cache.insert(key, sprite.release(), kib);
    return placed;
}

void drawHaloText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& ink,
                  const QColor& halo, double haloWidth) {
    if (ink.alpha() == 0) return;
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, box.width());
    const double x = box.center().x() - fm.horizontalAdvance(shown) / 2;
    const double y = box.top() + fm.ascent();
    const double share = halo.alpha() > 0 && haloWidth > 0 ? std::min(1.0, double(halo.alphaF()) / ink.alphaF()) : 0;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const HaloSprite& sprite = haloSprite(shown, font, ink.rgb(), halo.rgb(), share, haloWidth, dpr);
    const qreal opacity = p.opacity();
    p.setOpacity(opacity * ink.alphaF());
    p.drawImage(QPointF(x, y) - sprite.origin, sprite.image);
    p.setOpacity(opacity);
}

}  // namespace tessik::detail_graph_painter

GraphPainter::GraphPainter(GraphPaintInput input) : in_(std::move(input)) {
    colors_ = in_.dark ? Colors{QColor(0x78909C), QColor(0x4FC3F7), QColor(0xFB923C), QColor(0x475569), QColor(0x64748B)}
                       : Colors{QColor(0x3D4B5C), QColor(0x3949AB), QColor(0xF59E0B), QColor(0x94A3B8), QColor(0x64748B)};
}

bool GraphPainter::shouldRepaint(const GraphPainter& old) const {
    const GraphPaintInput& o = old.in_;
    if (in_.data != o.data || in_.scale != o.scale || in_.offset != o.offset || in_.hoveredNodeId != o.hoveredNodeId ||
        in_.labelMode != o.labelMode || in_.labelMinLinks != o.labelMinLinks || in_.nodeColorMode != o.nodeColorMode ||
        in_.nodeShape != o.nodeShape || in_.edgeStyle != o.edgeStyle || in_.bundleRoutes != o.bundleRoutes ||
        in_.hoverNeighborIds != o.hoverNeighborIds || in_.hoverProgress != o.hoverProgress ||
        in_.searchQuery != o.searchQuery || in_.searchMatchIds != o.searchMatchIds ||
        in_.activeMatchId != o.activeMatchId || in_.dimmedNodeIds != o.dimmedNodeIds) {
        return true;
    }
    return in_.pinnedNodeIds != o.pinnedNodeIds;
}

double GraphPainter::emphasis(const GraphNode& n) const {
    const double t = in_.hoverProgress;
    if (t <= 0 || !in_.hoveredNodeId) return 1;
    if (n.id == *in_.hoveredNodeId || in_.hoverNeighborIds.contains(n.id)) return 1;
    if (n.isCurrent || in_.searchMatchIds.contains(n.id)) return 1 - 0.6 * t;
    return 1 - 0.85 * t;
}

double GraphPainter::boundaryDist(const GraphNode& n, double dx, double dy) const {
    const auto it = pillRects_.constFind(n.id);
    if (in_.nodeShape != GraphNodeShape::pill || it == pillRects_.constEnd()) return n.radius;
    const double inf = std::numeric_limits<double>::infinity();
    const double ax = std::abs(dx) < 1e-6 ? inf : it->width() / 2 / std::abs(dx);
    const double ay = std::abs(dy) < 1e-6 ? inf : it->height() / 2 / std::abs(dy);
    const double d = std::min(ax, ay);
    return std::isfinite(d) ? d : n.radius;
}

void GraphPainter::paint(QPainter& p) const {
    if (!in_.data || in_.data->isEmpty()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(in_.offset);
    p.scale(in_.scale, in_.scale);
    pillRects_.clear();
    if (in_.nodeShape == GraphNodeShape::pill) {
        const double h = 24 / in_.scale;
        for (const GraphNode& n : in_.data->nodes()) {
            const double w = graph_painter::measurePillWidth(n.title, in_.scale);
            pillRects_.insert(n.id, QRectF(n.x - w / 2, n.y - h / 2, w, h));
        }
    }
    auto t0 = std::chrono::steady_clock::now();
    drawEdges(p);
    auto t1 = std::chrono::steady_clock::now();
    drawNodes(p);
    auto t2 = std::chrono::steady_clock::now();
    p.restore();
    if (in_.nodeShape == GraphNodeShape::dot && in_.scale > 0.5) drawLabels(p);
    auto t3 = std::chrono::steady_clock::now();
    auto ms=[](auto a, auto b){return std::chrono::duration<double,std::milli>(b-a).count();};
    if (getenv("PT")) fprintf(stderr, "edges %.1f nodes %.1f labels %.1f\n", ms(t0,t1), ms(t1,t2), ms(t2,t3));
}

void GraphPainter::drawEdges(QPainter& p) const {
    namespace d = tessik::detail_graph_painter;
    const GraphData& g = *in_.data;
    QSet<QString> keys;
    for (const GraphEdge& e : g.edges()) keys.insert(e.key());
    const double t = in_.hoverProgress;
    const bool highlight = t > 0 && in_.hoveredNodeId;
    const bool curvedShape = in_.edgeStyle == GraphEdgeStyle::curved ||
                             (in_.edgeStyle == GraphEdgeStyle::followShape && in_.nodeShape == GraphNodeShape::pill);
    for (const GraphEdge& e : g.edges()) {
        if (!e.source || !e.target) continue;
        const QPointF s(e.source->x, e.source->y), tg(e.target->x, e.target->y);
        const double dist = std::hypot(tg.x() - s.x(), tg.y() - s.y());
        if (dist < 0.001) continue;
        const QPointF u = (tg - s) / dist;
        const QPointF start = s + u * boundaryDist(*e.source, u.x(), u.y());
        const QPointF end = tg - u * boundaryDist(*e.target, u.x(), u.y());
        const bool srcMatch = in_.searchMatchIds.contains(e.sourceId), tgtMatch = in_.searchMatchIds.contains(e.targetId);
        const double L = searching() && !srcMatch && !tgtMatch ? 0.2 : 1;

        QColor color;
        double width, opacity;
        if (e.source->isCurrent || e.target->isCurrent) {
            color = colors_.edgeCurrent, width = 1.2, opacity = L;
        } else if (searching() && (srcMatch || tgtMatch)) {
            color = colors_.match, width = 1.2, opacity = 0.6;
        } else if (in_.nodeColorMode == NodeColorMode::uniform) {
            color = colors_.node, width = 0.7, opacity = 0.5 * L;
        } else if (e.sameGroup) {
            color = e.source->color.value_or(colors_.edgeCurrent), width = 0.8, opacity = 0.5 * L;
        } else {
            color = colors_.edge, width = 0.4, opacity = 0.25 * L;
        }
        if (highlight) {
            const QString& h = *in_.hoveredNodeId;
            const bool touchesHover = e.sourceId == h || e.targetId == h;
            const bool otherEndNeighbour = (e.sourceId == h && in_.hoverNeighborIds.contains(e.targetId)) ||
                                           (e.targetId == h && in_.hoverNeighborIds.contains(e.sourceId));
            if (touchesHover && otherEndNeighbour) {
                color = colors_.current;
                opacity += (0.9 - opacity) * t;
                width += (1.8 - width) * t;
            } else if (!touchesHover && !in_.hoverNeighborIds.contains(e.sourceId) &&
                       !in_.hoverNeighborIds.contains(e.targetId)) {
                opacity += (0.06 - opacity) * t;
            }
        }
        if (!in_.dimmedNodeIds.isEmpty() && in_.dimmedNodeIds.contains(e.sourceId) &&
            in_.dimmedNodeIds.contains(e.targetId)) {
            opacity = 0.03;
        }

        const bool reverse = keys.contains(e.targetId + QStringLiteral("->") + e.sourceId);
        const QPointF n(-u.y(), u.x());
        const double w = e.sourceId < e.targetId ? 1 : -1;
        QPointF c1, c2;
        if (curvedShape) {
            const double k = std::clamp((dist - 80) / 400, 0.0, 1.0);
            const double bow = 0.13 + 0.05 * k + (reverse ? 0.06 : 0);
            const double h = dist * bow / 0.75;
            c1 = start + (end - start) / 3 + n * h * w;
            c2 = start + 2 * (end - start) / 3 + n * h * w;
        } else {
            const double k = std::clamp((dist - 100) / 200, 0.0, 1.0);
            const double bow = 0.03 + 0.05 * k + (reverse ? 0.05 : 0);
            const QPointF q = (start + end) / 2 + n * (dist * bow * w);
            c1 = start + 2.0 / 3 * (q - start);
            c2 = end + 2.0 / 3 * (q - end);
        }
        QPainterPath path;
        const QList<QPointF>* route = nullptr;
        if (in_.bundleRoutes) {
            const auto it = in_.bundleRoutes->constFind(e.key());
            if (it != in_.bundleRoutes->constEnd() && it->size() >= 3) route = &*it;
        }
        if (route) {
            const QList<QPointF>& r = *route;
            const int N = int(r.size());
            QList<QPointF> pts{start};
            for (int j = 1; j <= N - 2; ++j) {
                const double sj = double(j) / (N - 1);
                const QPointF dev = r[j] - (r.first() * (1 - sj) + r.last() * sj);
                const double weight = std::min(std::clamp(sj / 0.35, 0.0, 1.0), std::clamp((1 - sj) / 0.35, 0.0, 1.0));
                pts << d::cubicAt(start, c1, c2, end, sj) + dev * weight;
            }
            pts << end;
            d::smoothPolyline(path, pts);
        } else {
            path.moveTo(start);
            path.cubicTo(c1, c2, end);
        }
        QLinearGradient grad(start, end);
        grad.setColorAt(0, d::withAlpha(color, std::round(opacity * 255) / 255));
        grad.setColorAt(1, d::withAlpha(color, std::round(opacity * 0.35 * 255) / 255));
        p.setPen(QPen(QBrush(grad), width, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

void GraphPainter::drawNodes(QPainter& p) const {
    namespace d = tessik::detail_graph_painter;
    std::vector<const GraphNode*> order;
    for (const GraphNode& n : in_.data->nodes()) order.push_back(&n);
    const auto rank = [&](const GraphNode* n) {
        if (n->isCurrent) return 2;
        return in_.hoveredNodeId && n->id == *in_.hoveredNodeId ? 1 : 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return rank(a) < rank(b); });
    // Sprites need the world to map to the device by a uniform scale and a shift.
    const QTransform world = p.worldTransform();
    const QTransform full = p.combinedTransform();
    const bool sprites = full == world && full.type() <= QTransform::TxScale && qFuzzyCompare(full.m11(), full.m22()) &&
                         full.m11() > 0;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double deviceScale = full.m11() * dpr;
    const qreal opacity = p.opacity();
    bool atDevice = false;
    for (const GraphNode* np : order) {
        const GraphNode& n = *np;
        const bool hovered = in_.hoveredNodeId && n.id == *in_.hoveredNodeId;
        const bool active = in_.activeMatchId && n.id == *in_.activeMatchId;
        const bool match = in_.searchMatchIds.contains(n.id);
        const double size = hovered || active ? 1.1 : 1;
        const double searchF = searching() && !match ? 0.3 : 1;
        const double dimF = in_.dimmedNodeIds.contains(n.id) ? 0.08 : 1;
        const double em = emphasis(n);
        const double e = n.isCurrent || match ? em : em * searchF * dimF;
        QColor fill;
        if (n.isCurrent) fill = colors_.current;
        else if (active || match) fill = colors_.match;
        else if (in_.nodeColorMode == NodeColorMode::uniform) fill = colors_.node;
        else fill = n.color.value_or(colors_.node);

        if (in_.nodeShape == GraphNodeShape::pill) {
            const auto it = pillRects_.constFind(n.id);
            if (it == pillRects_.constEnd()) continue;
            const QRectF r = *it;
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, d::withAlpha(d::lightnessShift(fill, 0.06, 0, 0.95), e));
            g.setColorAt(1, d::withAlpha(d::lightnessShift(fill, -0.04, 0.05, 1), e));
            QColor border;
            double bw;
            if (active || match) border = d::withAlpha(colors_.match, 0.95 * e), bw = 2;
            else if (n.isCurrent) border = d::withAlpha(colors_.current, 0.95 * e), bw = 2;
            else if (hovered) border = d::withAlpha(d::adjustBrightness(fill, 0.12), 0.85 * e), bw = 2;
            else border = d::withAlpha(d::adjustBrightness(fill, -0.2), 0.45 * e), bw = 1;
            p.setPen(QPen(border, bw / in_.scale));
            p.setBrush(g);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            // The title is set on screen at 11 px.
            p.save();
            const QTransform world = p.transform();
            p.resetTransform();
            const QRectF sr = world.mapRect(r);
            const auto [ink, halo] = labelInk(fill, e);
            d::drawHaloText(p, QRectF(sr.left() + 10, sr.center().y() - 7, sr.width() - 20, 14),
                            graph_painter::pillDisplayTitle(n.title),
                            graph_painter::pillFont(n.isCurrent || active ? 600 : 500), ink, halo, 1.2);
            p.restore();
            if (in_.pinnedNodeIds.contains(n.id)) {
                drawPinBadge(p, QPointF(r.right() - 3.6 / in_.scale, r.top() + 3.6 / in_.scale));
            }
            continue;
        }
        const double r = n.radius * size;
        const QPointF c(n.x, n.y);
        QColor ring;
        double rw;
        if (active) ring = d::withAlpha(colors_.match, 0.8 * e), rw = 2;
        else if (n.isCurrent) ring = d::withAlpha(colors_.current, 0.8 * e), rw = 2;
        else if (hovered) ring = d::withAlpha(d::adjustBrightness(fill, 0.1), 0.7 * e), rw = 2;
        else ring = d::withAlpha(d::adjustBrightness(fill, -0.2), 0.4 * e), rw = 1;
        if (sprites) {
            // The dot is the same picture for every node of a colour and size:
            // drawn once into a sprite at full emphasis and placed through
            // the painter's opacity.
            const QPointF dc = full.map(c) * dpr;
            const double R = r * deviceScale, RW = rw * deviceScale;
            const d::DotKey key{fill.rgba(), ring.rgb(), e > 0 ? ring.alphaF() / e : 0, R, RW, dc, dpr};
            const d::DotSprite& dot = d::dotSprite(key);
            if (!atDevice) {
                p.setWorldTransform(QTransform());
                atDevice = true;
            }
            p.setOpacity(opacity * std::clamp(e, 0.0, 1.0));
            p.drawImage(dot.topLeft / dpr, dot.image);
            p.setOpacity(opacity);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(d::dotGradient(c, r, fill, e));
            p.drawEllipse(c, r, r);
            // The ring as a filled band centred on the rim: what a pen of that
            // width draws, without offsetting curves for thousands of dots.
            QPainterPath band;
            band.setFillRule(Qt::OddEvenFill);
            band.addEllipse(c, r + rw / 2, r + rw / 2);
            if (r > rw / 2) band.addEllipse(c, r - rw / 2, r - rw / 2);
            p.fillPath(band, ring);
        }
        if (atDevice && in_.pinnedNodeIds.contains(n.id)) {
            p.setWorldTransform(world);
            atDevice = false;
        }
        if (in_.pinnedNodeIds.contains(n.id)) drawPinBadge(p, QPointF(n.x + 0.72 * r, n.y - 0.72 * r));
    }
    if (atDevice) p.setWorldTransform(world);
}

void GraphPainter::drawPinBadge(QPainter& p, const QPointF& c) const {
    const double s = in_.scale;
    p.setPen(Qt::NoPen);
    QColor outer(0xF5F5F5);
    outer.setAlphaF(0.92f);
    p.setBrush(outer);
    p.drawEllipse(c, 1 / s + 3.6 / s, 1 / s + 3.6 / s);
    p.setBrush(QColor(0x5B7553));
    p.drawEllipse(c, 3.6 / s, 3.6 / s);
    QColor ring(0x2C2C2C);
    ring.setAlphaF(0.55f);
    p.setPen(QPen(ring, 0.8 / s));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 3.6 / s, 3.6 / s);
}

std::pair<QColor, QColor> GraphPainter::labelInk(const QColor& background, double alpha) {
    namespace d = tessik::detail_graph_painter;
    const double a = std::clamp(alpha, 0.0, 1.0);
    const bool light = d::luminance(background) > 0.5;
    return {d::withAlpha(light ? QColor(0x1A1A1A) : QColor(0xF5F5F5), a),
            d::withAlpha(light ? QColor(Qt::white) : QColor(Qt::black), 0.6 * a)};
}

namespace {

// The eight places a label may take around a node, in the order tried.
template <typename Hit>
QPointF firstFreeLabelPlace(const GraphNode& node, const QPointF& c, Hit&& hit) {
    const double r = node.radius;
    const QPointF candidates[] = {{0, r + 4},      {0, -r - 14},      {r + 4, r + 4}, {-r - 4, r + 4},
                                  {r + 4, -r - 14}, {-r - 4, -r - 14}, {r + 4, 0},     {-r - 54, 0}};
    for (const QPointF& off : candidates) {
        if (!hit(c + off)) return off;
    }
    return {0, r + 8};
}

bool labelBoxHits(const QPointF& pt, const QRectF& o) {
    return pt.x() + 55 > o.left() && pt.x() - 55 < o.right() && pt.y() + 6.5 > o.top() && pt.y() - 6.5 < o.bottom();
}

// The rectangles labels took so far, bucketed by area so a candidate is
// tested against its neighbours only: the same answer as testing the whole
// list, which grows with every label of a large graph.
class LabelOccupancy {
public:
    void add(const QRectF& r) {
        forCells(r, [&](quint64 key) { cells_[key].push_back(rects_.size()); });
        rects_.push_back(r);
    }
    bool hits(const QPointF& pt) const {
        bool hit = false;
        forCells(QRectF(pt.x() - 55, pt.y() - 6.5, 110, 13), [&](quint64 key) {
            if (hit) return;
            const auto at = cells_.constFind(key);
            if (at == cells_.constEnd()) return;
            for (const qsizetype i : *at) {
                if (labelBoxHits(pt, rects_[i])) {
                    hit = true;
                    return;
                }
            }
        });
        return hit;
    }

private:
    static constexpr double kCell = 128;
    template <typename F>
    static void forCells(const QRectF& r, F&& f) {
        const auto cell = [](double v) { return qint64(std::floor(std::clamp(v, -1e12, 1e12) / kCell)); };
        const qint64 x0 = cell(r.left()), x1 = cell(r.right()), y0 = cell(r.top()), y1 = cell(r.bottom());
        for (qint64 x = x0; x <= x1; ++x) {
            for (qint64 y = y0; y <= y1; ++y) f(quint64(x) << 32 ^ quint64(quint32(y)));
        }
    }
    QHash<quint64, QList<qsizetype>> cells_;
    QList<QRectF> rects_;
};

}  // namespace

QPointF GraphPainter::labelPosition(const GraphNode& node, const QPointF& c, const QList<QRectF>& occupied) {
    return firstFreeLabelPlace(node, c, [&](const QPointF& pt) {
        return std::any_of(occupied.begin(), occupied.end(), [&](const QRectF& o) { return labelBoxHits(pt, o); });
    });
}

void GraphPainter::drawLabels(QPainter& p) const {
    namespace d = tessik::detail_graph_painter;
    if (in_.labelMode == LabelMode::none && in_.searchQuery.isEmpty()) return;
    const double t = in_.hoverProgress;
    const bool highlight = t > 0 && in_.hoveredNodeId;
    struct Candidate {
        const GraphNode* node;
        int priority;
    };
    QList<Candidate> candidates;
    for (const GraphNode& n : in_.data->nodes()) {
        const bool hovered = in_.hoveredNodeId && n.id == *in_.hoveredNodeId;
        const bool match = searching() && in_.searchMatchIds.contains(n.id);
        const bool neighbour = highlight && in_.hoverNeighborIds.contains(n.id);
        bool take = match;
        if (!take) {
            switch (in_.labelMode) {
            case LabelMode::all: take = true; break;
            case LabelMode::none: break;
            case LabelMode::important:
                take = n.isCurrent || hovered || n.degree() >= in_.labelMinLinks || neighbour;
                break;
            }
        }
        if (!take) continue;
        int priority = n.degree();
        if (hovered) priority = 100;
        else if (n.isCurrent) priority = 90;
        else if (in_.activeMatchId && n.id == *in_.activeMatchId) priority = 85;
        else if (in_.searchMatchIds.contains(n.id)) priority = 80;
        else if (neighbour) priority = 70;
        candidates << Candidate{&n, priority};
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.priority > b.priority; });

    QFont font;
    font.setPixelSize(12);
    QFont strong = font;
    strong.setWeight(QFont::Medium);
    const double lineHeight = QFontMetricsF(font).height();
    const double s = in_.scale;
    LabelOccupancy occupied;
    // Every label takes its place, so the ones on screen sit where they
    // would; only those on screen are drawn.
    const QRectF screen = QRectF(p.window()).adjusted(-120, -40, 120, 40);
    for (const Candidate& cand : candidates) {
        const GraphNode& n = *cand.node;
        const double x = emphasis(n);
        if (x < 0.2) continue;
        const QPointF c(n.x, n.y);
        const QPointF off = firstFreeLabelPlace(n, c, [&](const QPointF& pt) { return occupied.hits(pt); });
        const bool hovered = in_.hoveredNodeId && n.id == *in_.hoveredNodeId;
        const bool active = in_.activeMatchId && n.id == *in_.activeMatchId;
        const bool match = in_.searchMatchIds.contains(n.id);
        const bool neighbour = in_.hoverNeighborIds.contains(n.id);
        double alpha;
        if (active || match) alpha = 1;
        else if (searching()) alpha = 0.25 * x;
        else if (n.isCurrent || hovered || neighbour) alpha = x;
        else alpha = 0.85 * x;
        const QString text = graph_painter::pillDisplayTitle(n.title);
        // Positions are in world units; the text itself is set on screen.
        const QPointF anchor = (c + off) * s + in_.offset;
        const double boxWidth = 90 * s;
        const double w = std::max(90.0 + 6, 50.0);
        const double h = lineHeight / s + 4;
        const QPointF mid = c + off + QPointF(0, 4);
        occupied.add(QRectF(mid.x() - w / 2, mid.y() - h / 2, w, h));
        if (!screen.intersects(QRectF(anchor.x() - boxWidth / 2 - 3 * s, anchor.y() - 1, boxWidth + 6 * s, lineHeight + 2))) continue;
        if (active || match) {
            QColor back = colors_.match;
            back.setAlphaF(float(0.2 * x));
            p.setPen(Qt::NoPen);
            p.setBrush(back);
            p.drawRoundedRect(QRectF(anchor.x() - (boxWidth + 6 * s) / 2, anchor.y() - 1, boxWidth + 6 * s, lineHeight + 2), 2, 2);
        }
        const auto [ink, halo] = labelInk(in_.surface, alpha);
        d::drawHaloText(p, QRectF(anchor.x() - boxWidth / 2, anchor.y(), boxWidth, lineHeight), text,
                        n.isCurrent || hovered || active || match ? strong : font, ink, halo, 1.2);
    }
}
