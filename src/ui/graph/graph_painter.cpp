#include "ui/graph/graph_painter.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>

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

void drawHaloText(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& ink,
                  const QColor& halo, double haloWidth) {
    p.setFont(font);
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, box.width());
    const double x = box.center().x() - fm.horizontalAdvance(shown) / 2;
    const double y = box.top() + fm.ascent();
    if (halo.alpha() > 0 && haloWidth > 0) {
        QPainterPath path;
        path.addText(QPointF(x, y), font, shown);
        p.strokePath(path, QPen(halo, haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    p.setPen(ink);
    p.drawText(QPointF(x, y), shown);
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
    drawEdges(p);
    drawNodes(p);
    p.restore();
    if (in_.nodeShape == GraphNodeShape::dot && in_.scale > 0.5) drawLabels(p);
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
        QRadialGradient g(c - QPointF(0.2 * r, 0.2 * r), r);
        g.setColorAt(0, d::withAlpha(d::lightnessShift(fill, 0.12, 0, 0.92), e));
        g.setColorAt(0.5, d::withAlpha(fill, e));
        g.setColorAt(1, d::withAlpha(d::lightnessShift(fill, -0.1, 0.05, 1), e));
        QColor ring;
        double rw;
        if (active) ring = d::withAlpha(colors_.match, 0.8 * e), rw = 2;
        else if (n.isCurrent) ring = d::withAlpha(colors_.current, 0.8 * e), rw = 2;
        else if (hovered) ring = d::withAlpha(d::adjustBrightness(fill, 0.1), 0.7 * e), rw = 2;
        else ring = d::withAlpha(d::adjustBrightness(fill, -0.2), 0.4 * e), rw = 1;
        p.setPen(QPen(ring, rw));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
        if (in_.pinnedNodeIds.contains(n.id)) drawPinBadge(p, QPointF(n.x + 0.72 * r, n.y - 0.72 * r));
    }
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

QPointF GraphPainter::labelPosition(const GraphNode& node, const QPointF& c, const QList<QRectF>& occupied) {
    const double r = node.radius;
    const QPointF candidates[] = {{0, r + 4},      {0, -r - 14},      {r + 4, r + 4}, {-r - 4, r + 4},
                                  {r + 4, -r - 14}, {-r - 4, -r - 14}, {r + 4, 0},     {-r - 54, 0}};
    for (const QPointF& off : candidates) {
        const QPointF pt = c + off;
        const bool hit = std::any_of(occupied.begin(), occupied.end(), [&](const QRectF& o) {
            return pt.x() + 55 > o.left() && pt.x() - 55 < o.right() && pt.y() + 6.5 > o.top() && pt.y() - 6.5 < o.bottom();
        });
        if (!hit) return off;
    }
    return {0, r + 8};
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
    QList<QRectF> occupied;
    for (const Candidate& cand : candidates) {
        const GraphNode& n = *cand.node;
        const double x = emphasis(n);
        if (x < 0.2) continue;
        const QPointF c(n.x, n.y);
        const QPointF off = labelPosition(n, c, occupied);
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
        const double w = std::max(90.0 + 6, 50.0);
        const double h = lineHeight / s + 4;
        const QPointF mid = c + off + QPointF(0, 4);
        occupied << QRectF(mid.x() - w / 2, mid.y() - h / 2, w, h);
    }
}
