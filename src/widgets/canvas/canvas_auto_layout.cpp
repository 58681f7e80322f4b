#include "widgets/canvas/canvas_auto_layout.h"

#include "core/layout/layout_factory.h"
#include "utils/bilingual.h"
#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_node_sizing.h"
#include "widgets/canvas/canvas_path_measure.h"
#include "widgets/canvas/canvas_shape.h"

#include <QtCore/QPair>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessik::detail_canvas_auto_layout {

constexpr double kGroupMargin = 20;

QPointF centreOf(const CanvasNode& n) { return QPointF(n.x + n.width / 2, n.y + n.height / 2); }
QRectF rectOf(const CanvasNode& n) { return QRectF(n.x, n.y, n.width, n.height); }
bool isGroup(const CanvasNode& n) { return n.type == QLatin1String("group"); }

QString styleOf(const CanvasEdge& e, const std::optional<QString>& defaultStyle) {
    if (e.style) return *e.style;
    return defaultStyle.value_or(QStringLiteral("bezier"));
}

ConnectionSide sideOr(const std::optional<QString>& stored, const QRectF& self, const QRectF& other) {
    return connectionSideFromName(stored).value_or(autoSide(self, other));
}

bool sameRect(const QRectF& a, const QRectF& b) {
    return a.left() == b.left() && a.top() == b.top() && a.right() == b.right() && a.bottom() == b.bottom();
}

}  // namespace tessik::detail_canvas_auto_layout

namespace canvas_auto_layout {

LayoutAlgorithm algorithmForKey(const QString& key) {
    if (key == QLatin1String("tree") || key == QLatin1String("tree-tb")) return LayoutAlgorithm::tree;
    if (key == QLatin1String("tree-lr")) return LayoutAlgorithm::treeHorizontal;
    if (key == QLatin1String("layered")) return LayoutAlgorithm::layered;
    if (key == QLatin1String("force")) return LayoutAlgorithm::forceDirected;
    if (key == QLatin1String("radial")) return LayoutAlgorithm::radial;
    return LayoutAlgorithm::auto_;
}

QString manyNodesWarning() { return bilingual(QStringLiteral("Many nodes; layout may take a moment"), QStringLiteral("节点较多，布局可能稍慢")); }

QString appliedMessage(LayoutAlgorithm algorithm) {
    switch (algorithm) {
        case LayoutAlgorithm::tree:
        case LayoutAlgorithm::treeHorizontal:
            return bilingual(QStringLiteral("Applied tree layout (Ctrl+Z to undo)"), QStringLiteral("已应用树形布局（按 Ctrl+Z 可撤销）"));
        case LayoutAlgorithm::layered:
            return bilingual(QStringLiteral("Applied layered layout (Ctrl+Z to undo)"), QStringLiteral("已应用分层布局（按 Ctrl+Z 可撤销）"));
        case LayoutAlgorithm::forceDirected:
            return bilingual(QStringLiteral("Applied force-directed layout (Ctrl+Z to undo)"),
                             QStringLiteral("已应用力导向布局（按 Ctrl+Z 可撤销）"));
        case LayoutAlgorithm::radial:
            return bilingual(QStringLiteral("Applied radial layout (Ctrl+Z to undo)"), QStringLiteral("已应用放射布局（按 Ctrl+Z 可撤销）"));
        case LayoutAlgorithm::auto_: break;
    }
    return QString();
}

Outcome run(CanvasData& data, LayoutAlgorithm algorithm, const QString& fontFamily, double fontSize) {
    namespace d = tessik::detail_canvas_auto_layout;
    Outcome outcome;
    if (data.nodes.size() < 2) return outcome;

    // Text measured again, each node resized about its centre.
    const std::optional<double> maxWidth = algorithm == LayoutAlgorithm::treeHorizontal ? std::optional<double>(520) : std::nullopt;
    for (CanvasNode& n : data.nodes) {
        const std::optional<QSizeF> size = estimateCanvasNodeContentSize(n, fontFamily, maxWidth, fontSize);
        if (!size || (std::abs(size->width() - n.width) < 0.5 && std::abs(size->height() - n.height) < 0.5)) continue;
        n.x += (n.width - size->width()) / 2;
        n.y += (n.height - size->height()) / 2;
        n.width = size->width();
        n.height = size->height();
    }

    QHash<QString, QString> memberOf;
    QList<int> groups;
    for (int i = 0; i < int(data.nodes.size()); ++i) {
        const CanvasNode& n = data.nodes[i];
        if (!d::isGroup(n)) continue;
        groups << i;
        for (const QString& c : n.children.value_or(QStringList())) {
            if (!memberOf.contains(c)) memberOf.insert(c, n.id);
        }
    }

    struct Block {
        int group = -1;
        QSizeF size;
        QPointF origin;
        QList<QPair<QString, QPointF>> offsets;
    };
    QHash<QString, Block> blocks;
    LayoutInput input;
    QSet<QString> layoutIds;
    for (int gi : groups) {
        const CanvasNode& g = data.nodes[gi];
        if (!g.children || g.children->isEmpty()) continue;
        double left = 0, top = 0, right = 0, bottom = 0;
        bool any = false;
        // A node that two groups list belongs to the first alone: counted in
        // a later group's block as well, that block would move it off its own.
        const auto belongs = [&memberOf, &g](const QString& c) { return memberOf.value(c) == g.id; };
        for (const QString& c : *g.children) {
            const CanvasNode* child = data.nodeById(c);
            if (!child || d::isGroup(*child) || !belongs(c)) continue;
            left = any ? std::min(left, child->x) : child->x;
            top = any ? std::min(top, child->y) : child->y;
            right = any ? std::max(right, child->x + child->width) : child->x + child->width;
            bottom = any ? std::max(bottom, child->y + child->height) : child->y + child->height;
            any = true;
        }
        if (!any) continue;
        Block b;
        b.group = gi;
        b.size = QSizeF(right - left + 2 * d::kGroupMargin, bottom - top + 2 * d::kGroupMargin);
        b.origin = QPointF(left - d::kGroupMargin, top - d::kGroupMargin);
        for (const QString& c : *g.children) {
            const CanvasNode* child = data.nodeById(c);
            if (child && belongs(c)) b.offsets.push_back({c, QPointF(child->x, child->y) - b.origin});
        }
        LayoutNode ln;
        ln.id = g.id;
        ln.label = g.label.value_or(QString());
        ln.width = b.size.width();
        ln.height = b.size.height();
        input.nodes << ln;
        layoutIds.insert(g.id);
        blocks.insert(g.id, b);
    }
    QList<int> freeNodes;
    for (int i = 0; i < int(data.nodes.size()); ++i) {
        const CanvasNode& n = data.nodes[i];
        if (d::isGroup(n) || memberOf.contains(n.id)) continue;
        freeNodes << i;
        LayoutNode ln;
        ln.id = n.id;
        ln.label = n.text ? *n.text : n.label ? *n.label : n.targetTitle.value_or(QString());
        ln.width = n.width;
        ln.height = n.height;
        ln.pinned = n.pinned;
        if (n.pinned) ln.pinnedPosition = d::centreOf(n);
        input.nodes << ln;
        layoutIds.insert(n.id);
    }
    if (input.nodes.size() < 2) return outcome;
    outcome.layoutNodeCount = int(input.nodes.size());
    outcome.warnManyNodes = outcome.layoutNodeCount > kWarnAboveNodes;

    // Edges folded onto their layout nodes: one raw edge per ordered pair.
    QHash<QPair<QString, QString>, QList<int>> edgeGroups;
    const auto resolveEnd = [&data, &memberOf](const QString& id) -> std::optional<QString> {
        if (const auto m = memberOf.constFind(id); m != memberOf.constEnd()) return *m;
        if (data.nodeById(id)) return id;
        return std::nullopt;
    };
    for (int i = 0; i < int(data.edges.size()); ++i) {
        const std::optional<QString> from = resolveEnd(data.edges[i].fromNode), to = resolveEnd(data.edges[i].toNode);
        if (!from || !to || *from == *to || !layoutIds.contains(*from) || !layoutIds.contains(*to)) continue;
        QList<int>& group = edgeGroups[{*from, *to}];
        if (group.isEmpty()) input.edges << LayoutRawEdge{*from, *to, EdgeKind::manual};
        group << i;
    }

    LayoutResult seeds;
    for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it) {
        seeds.positions.insert(it.key(), it->origin + QPointF(it->size.width() / 2, it->size.height() / 2));
    }
    for (int i : freeNodes) seeds.positions.insert(data.nodes[i].id, d::centreOf(data.nodes[i]));
    const LayoutEngineResolution resolution = LayoutFactory::resolve(algorithm, input, seeds);
    const LayoutResult result = resolution.engine->compute(input);
    outcome.algorithm = resolution.algorithm;

    // Pinned nodes anchor the drawing: it moves so that their centres, on
    // average, stay where they were.
    QPointF sum(0, 0);
    int anchors = 0;
    for (int i : freeNodes) {
        const CanvasNode& n = data.nodes[i];
        const auto p = result.positions.constFind(n.id);
        if (!n.pinned || p == result.positions.constEnd()) continue;
        sum += d::centreOf(n) - *p;
        ++anchors;
    }
    for (int gi : groups) {
        const CanvasNode& g = data.nodes[gi];
        const auto p = result.positions.constFind(g.id);
        if (!g.pinned || p == result.positions.constEnd()) continue;
        sum += d::centreOf(g) - *p;
        ++anchors;
    }
    const QPointF shift = anchors > 0 ? sum / anchors : QPointF(0, 0);

    // The document's nodes by id, a later one replacing an earlier.
    QHash<QString, int> nodeIndex;
    for (int i = 0; i < int(data.nodes.size()); ++i) nodeIndex.insert(data.nodes[i].id, i);
    for (int i : freeNodes) {
        CanvasNode& n = data.nodes[i];
        const auto p = result.positions.constFind(n.id);
        if (p == result.positions.constEnd()) continue;
        n.x = p->x() + shift.x() - n.width / 2;
        n.y = p->y() + shift.y() - n.height / 2;
    }
    for (int gi : groups) {
        const auto b = blocks.constFind(data.nodes[gi].id);
        const auto p = result.positions.constFind(data.nodes[gi].id);
        if (b == blocks.constEnd() || b->group != gi || p == result.positions.constEnd()) continue;
        CanvasNode& g = data.nodes[gi];
        const QPointF c = *p + shift;
        g.x = c.x() - b->size.width() / 2;
        g.y = c.y() - b->size.height() / 2;
        g.width = b->size.width();
        g.height = b->size.height();
        const double gx = g.x, gy = g.y;
        for (const auto& [child, offset] : b->offsets) {
            const auto at = nodeIndex.constFind(child);
            if (at == nodeIndex.constEnd()) continue;
            data.nodes[*at].x = gx + offset.x();
            data.nodes[*at].y = gy + offset.y();
        }
    }

    for (CanvasEdge& e : data.edges) e.waypoints.reset();
    for (const LayoutRoutedEdge& r : result.edges) {
        if (r.points.isEmpty()) continue;
        QList<QPointF> moved;
        for (const QPointF& p : r.points) moved << p + shift;
        for (int i : edgeGroups.value({r.from, r.to})) data.edges[i].waypoints = moved;
    }

    if (resolution.algorithm == LayoutAlgorithm::radial) {
        for (CanvasEdge& e : data.edges) {
            e.fromSide.reset();
            e.toSide.reset();
        }
    } else {
        NodeMap nodes;
        for (const CanvasNode& n : data.nodes) nodes.insert(n.id, n);
        assignEdgeSides(data.edges, nodes, resolution.algorithm);
        if (outcome.layoutNodeCount <= kRoutingUpTo) {
            routeOrRefineEdges(data.edges, nodes, data.viewport.defaultEdgeStyle,
                               outcome.layoutNodeCount <= kDefaultRoutingUpTo ? std::nullopt : std::optional<EdgeRouterOptions>(kCoarseRouterOptions));
            separateParallelEdges(data.edges, nodes, data.viewport.defaultEdgeStyle);
        }
    }
    outcome.applied = true;
    return outcome;
}

QString facingSide(const CanvasNode& node, const CanvasNode& other) {
    namespace d = tessik::detail_canvas_auto_layout;
    const QPointF delta = d::centreOf(other) - d::centreOf(node);
    const double dx = delta.x() / (node.width / 2), dy = delta.y() / (node.height / 2);
    if (std::abs(dx) > std::abs(dy)) return dx > 0 ? QStringLiteral("right") : QStringLiteral("left");
    return dy > 0 ? QStringLiteral("bottom") : QStringLiteral("top");
}

QString secondBestSide(const CanvasNode& node, const CanvasNode& other, const QString& excluded) {
    namespace d = tessik::detail_canvas_auto_layout;
    const QPointF delta = d::centreOf(other) - d::centreOf(node);
    const double dx = delta.x() / (node.width / 2), dy = delta.y() / (node.height / 2);
    std::vector<std::pair<QString, double>> sides = {{QStringLiteral("right"), dx}, {QStringLiteral("left"), -dx},
                                                     {QStringLiteral("bottom"), dy}, {QStringLiteral("top"), -dy}};
    std::stable_sort(sides.begin(), sides.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& s : sides) {
        if (s.first != excluded) return s.first;
    }
    return sides.front().first;
}

double perpCoord(const QString& side, const CanvasNode& node) {
    const QPointF c = tessik::detail_canvas_auto_layout::centreOf(node);
    return side == QLatin1String("left") || side == QLatin1String("right") ? c.y() : c.x();
}

bool pathCrossesAnyRect(const QPainterPath& path, const QList<QRectF>& rects) {
    if (rects.isEmpty()) return false;
    QList<QPointF> samples;
    for (const PathContour& contour : PathContour::measure(path)) {
        const double length = contour.length();
        if (!(length >= 1)) continue;
        const int n = std::clamp(int(std::ceil(length / 8)), 8, 200);
        for (int i = 0; i <= n; ++i) {
            if (const std::optional<QPointF> p = contour.pointAt(i * length / n)) samples << *p;
        }
    }
    return polylineHitsAnyRect(samples, rects);
}

QPointF polylineArcMidpoint(const QList<QPointF>& points) {
    if (points.isEmpty()) return QPointF(0, 0);
    if (points.size() == 1) return points.first();
    double total = 0;
    for (qsizetype i = 1; i < points.size(); ++i) total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    double walked = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF p = points[i - 1], q = points[i];
        const double d = std::hypot(q.x() - p.x(), q.y() - p.y());
        if (walked + d >= total / 2) {
            const double t = d < 0.001 ? 0 : (total / 2 - walked) / d;
            return p + (q - p) * t;
        }
        walked += d;
    }
    return points.last();
}

void assignEdgeSides(QList<CanvasEdge>& edges, const NodeMap& nodes, LayoutAlgorithm algorithm) {
    namespace d = tessik::detail_canvas_auto_layout;
    if (algorithm == LayoutAlgorithm::tree || algorithm == LayoutAlgorithm::layered) {
        for (CanvasEdge& e : edges) {
            const auto from = nodes.constFind(e.fromNode), to = nodes.constFind(e.toNode);
            if (from == nodes.constEnd() || to == nodes.constEnd()) continue;
            const double yf = d::centreOf(*from).y(), yt = d::centreOf(*to).y();
            if (yf == yt) {
                e.fromSide = facingSide(*from, *to);
                e.toSide = facingSide(*to, *from);
            } else if (yf > yt) {
                e.fromSide = QStringLiteral("top");
                e.toSide = QStringLiteral("bottom");
            } else {
                e.fromSide = QStringLiteral("bottom");
                e.toSide = QStringLiteral("top");
            }
        }
        return;
    }
    struct End {
        int edge;
        bool isFrom;
    };
    QHash<QPair<QString, QString>, QList<End>> ends;
    QList<QPair<QString, QString>> order;
    for (int i = 0; i < int(edges.size()); ++i) {
        CanvasEdge& e = edges[i];
        const auto from = nodes.constFind(e.fromNode), to = nodes.constFind(e.toNode);
        if (from == nodes.constEnd() || to == nodes.constEnd()) continue;
        e.fromSide = facingSide(*from, *to);
        e.toSide = facingSide(*to, *from);
    }
    for (int i = 0; i < int(edges.size()); ++i) {
        const CanvasEdge& e = edges[i];
        if (!nodes.contains(e.fromNode) || !nodes.contains(e.toNode)) continue;
        for (const bool isFrom : {true, false}) {
            const QPair<QString, QString> key(isFrom ? e.fromNode : e.toNode, isFrom ? *e.fromSide : *e.toSide);
            if (!ends.contains(key)) order << key;
            ends[key] << End{i, isFrom};
        }
    }
    for (const QPair<QString, QString>& key : order) {
        QList<End> list = ends.value(key);
        if (list.size() < 3) continue;
        const CanvasNode& node = *nodes.constFind(key.first);
        const auto far = [&](const End& end) -> const CanvasNode& {
            return *nodes.constFind(end.isFrom ? edges[end.edge].toNode : edges[end.edge].fromNode);
        };
        std::stable_sort(list.begin(), list.end(), [&](const End& a, const End& b) {
            return perpCoord(key.second, far(a)) < perpCoord(key.second, far(b));
        });
        for (qsizetype j = 2; j < list.size(); ++j) {
            const QString side = secondBestSide(node, far(list[j]), key.second);
            if (list[j].isFrom) edges[list[j].edge].fromSide = side;
            else edges[list[j].edge].toSide = side;
        }
    }
}

void routeOrRefineEdges(QList<CanvasEdge>& edges, const NodeMap& nodes, const std::optional<QString>& defaultEdgeStyle,
                        const std::optional<EdgeRouterOptions>& coarseOptions) {
    namespace d = tessik::detail_canvas_auto_layout;
    QList<QRectF> obstacles;
    QList<QPair<QString, QRectF>> named;
    for (const CanvasNode& n : nodes) {
        if (d::isGroup(n)) continue;
        obstacles << d::rectOf(n);
        named.push_back({n.id, d::rectOf(n)});
    }
    const EdgeRouter router(coarseOptions.value_or(kDefaultRouterOptions));
    const EdgeRouter detour(kBezierDetourOptions);
    for (CanvasEdge& e : edges) {
        const auto from = nodes.constFind(e.fromNode), to = nodes.constFind(e.toNode);
        if (from == nodes.constEnd() || to == nodes.constEnd()) continue;
        const QRectF fr = d::rectOf(*from), tr = d::rectOf(*to);
        const ConnectionSide fs = d::sideOr(e.fromSide, fr, tr), ts = d::sideOr(e.toSide, tr, fr);
        const QPointF fp = CanvasShapePath::connectionPointOnShape(from->shape, fr, fs);
        const QPointF tp = CanvasShapePath::connectionPointOnShape(to->shape, tr, ts);
        const QString style = d::styleOf(e, defaultEdgeStyle);
        if (style == QLatin1String("bracket")) {
            e.waypoints.reset();
            continue;
        }
        if (style == QLatin1String("bezier")) {
            e.waypoints.reset();
            QList<QRectF> test;
            for (const auto& [id, rect] : named) {
                if (id != e.fromNode && id != e.toNode) test << QRectF(rect.x() - 8, rect.y() - 8, rect.width() + 16, rect.height() + 16);
            }
            if (!pathCrossesAnyRect(buildEdgeCurve(fp, fs, tp, ts, QStringLiteral("bezier"), std::nullopt, 0).path, test)) continue;
            const QList<QPointF> waypoints = detour.route(tp, obstacles, fr, fp, tr);
            if (!waypoints.isEmpty()) e.waypoints = QList<QPointF>{polylineArcMidpoint(waypoints)};
            continue;
        }
        QList<QRectF> test;
        for (const QRectF& r : obstacles) {
            if (!d::sameRect(r, fr) && !d::sameRect(r, tr)) test << r;
        }
        if (!pathCrossesAnyRect(buildEdgeCurve(fp, fs, tp, ts, style, e.waypoints, 0).path, test)) continue;
        const QList<QPointF> waypoints = router.route(tp, obstacles, fr, fp, tr);
        if (waypoints.isEmpty()) e.waypoints.reset();
        else e.waypoints = waypoints;
    }
}

void separateParallelEdges(QList<CanvasEdge>& edges, const NodeMap& nodes, const std::optional<QString>& defaultEdgeStyle) {
    namespace d = tessik::detail_canvas_auto_layout;
    QHash<QPair<QString, QString>, QList<int>> buckets;
    QList<QPair<QString, QString>> order;
    for (int i = 0; i < int(edges.size()); ++i) {
        const CanvasEdge& e = edges[i];
        if (d::styleOf(e, defaultEdgeStyle) == QLatin1String("bracket") || !nodes.contains(e.fromNode) || !nodes.contains(e.toNode)) continue;
        const QPair<QString, QString> key = e.fromNode < e.toNode ? qMakePair(e.fromNode, e.toNode) : qMakePair(e.toNode, e.fromNode);
        if (!buckets.contains(key)) order << key;
        buckets[key] << i;
    }
    for (const QPair<QString, QString>& key : order) {
        QList<int> bucket = buckets.value(key);
        if (bucket.size() < 2) continue;
        std::stable_sort(bucket.begin(), bucket.end(), [&edges](int a, int b) {
            if (edges[a].fromNode != edges[b].fromNode) return edges[a].fromNode < edges[b].fromNode;
            return edges[a].toNode < edges[b].toNode;
        });
        const QPointF a = d::centreOf(nodes[edges[bucket[0]].fromNode]), b = d::centreOf(nodes[edges[bucket[0]].toNode]);
        const QPointF delta = b - a;
        const double length = std::hypot(delta.x(), delta.y());
        if (length < 1) continue;
        const QPointF normal(-delta.y() / length, delta.x() / length);
        const int k = int(bucket.size());
        for (int j = 0; j < k; ++j) {
            CanvasEdge& e = edges[bucket[j]];
            const QPointF shift = normal * ((j - (k - 1) / 2.0) * 18);
            if (e.waypoints && !e.waypoints->isEmpty()) {
                for (QPointF& p : *e.waypoints) p += shift;
                continue;
            }
            const QString style = d::styleOf(e, defaultEdgeStyle);
            if (style != QLatin1String("bezier") && style != QLatin1String("straight")) continue;
            const QPointF ca = d::centreOf(nodes[e.fromNode]), cb = d::centreOf(nodes[e.toNode]);
            e.waypoints = QList<QPointF>{(ca + cb) / 2 + shift};
        }
    }
}

}  // namespace canvas_auto_layout
