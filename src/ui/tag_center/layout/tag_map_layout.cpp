#include "ui/tag_center/layout/tag_map_layout.h"

#include "core/tags/tag_graph.h"
#include "ui/tag_center/layout/hierarchy_engine.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tag_map {

double chipWidth(const QString& name) {
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return std::clamp(QFontMetricsF(font).horizontalAdvance(name) + 14.0, 40.0, 200.0);
}

QList<LayoutRawEdge> collectEdges(const TagGraph& graph) {
    const QList<TagNodePtr> tags = graph.nodes();
    QSet<QString> live;
    for (const TagNodePtr& t : tags) live.insert(t->tagId);
    QSet<QString> seen;
    QList<LayoutRawEdge> out;
    for (const TagNodePtr& t : tags) {
        for (const QString& p : t->parents) {
            if (!live.contains(p)) continue;
            const QString key = p + QStringLiteral("::") + t->tagId;
            if (seen.contains(key)) continue;
            seen.insert(key);
            out << LayoutRawEdge{p, t->tagId, EdgeKind::manual};
        }
        for (const InferredEdge& e : graph.getInferredEdges(t->tagId)) {
            if (!live.contains(e.parentId) || t->parents.contains(e.parentId)) continue;
            const QString key = e.parentId + QStringLiteral("::") + t->tagId;
            if (seen.contains(key)) continue;
            seen.insert(key);
            if (e.state == InferredEdgeState::pending) out << LayoutRawEdge{e.parentId, t->tagId, EdgeKind::inferredPending};
            else if (e.state == InferredEdgeState::active) out << LayoutRawEdge{e.parentId, t->tagId, EdgeKind::inferredActive};
        }
    }
    return out;
}

QHash<QString, QPointF> isolatedGrid(const QList<LayoutNode>& isolated, const QRectF& h, double maxRowWidth) {
    QHash<QString, QPointF> out;
    if (isolated.isEmpty()) return out;
    const bool none = h == QRectF();
    double top = none ? 60 : h.bottom() + 120;
    double cursor = 0, rowHeight = 0;
    QList<QPair<QString, QPointF>> placed;
    for (const LayoutNode& n : isolated) {
        if (cursor > 0 && cursor + n.width > maxRowWidth) {
            top += rowHeight + 56;
            rowHeight = 0;
            cursor = 0;
        }
        placed << qMakePair(n.id, QPointF(cursor + n.width / 2, top + n.height / 2));
        rowHeight = std::max(rowHeight, n.height);
        cursor += n.width + 36;
    }
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    for (const auto& p : placed) {
        minX = std::min(minX, p.second.x());
        maxX = std::max(maxX, p.second.x());
    }
    const double cx = none ? 0 : h.center().x();
    const double shift = cx - (minX + maxX) / 2;
    for (const auto& p : placed) out.insert(p.first, p.second + QPointF(shift, 0));
    return out;
}

TagMapLayout compute(const TagGraph& graph, std::optional<double> viewWidth) {
    TagMapLayout out;
    const QList<TagNodePtr> tags = graph.nodes();
    if (tags.isEmpty()) return out;
    const QList<LayoutRawEdge> edges = collectEdges(graph);
    QSet<QString> ends;
    for (const LayoutRawEdge& e : edges) {
        ends.insert(e.from);
        ends.insert(e.to);
    }
    LayoutInput connected;
    QList<LayoutNode> isolated;
    for (const TagNodePtr& t : tags) {
        LayoutNode n{t->tagId, t->name, chipWidth(t->name), kChipHeight};
        out.sizes.insert(t->tagId, QSizeF(n.width, n.height));
        out.input.nodes << n;
        if (ends.contains(t->tagId)) connected.nodes << n;
        else isolated << n;
    }
    connected.edges = edges;
    out.input.edges = edges;
    const double maxRow = kRowShare * viewWidth.value_or(kDefaultWidth);
    HierarchyEngineOptions options;
    options.maxRowWidth = maxRow;
    out.layout = HierarchyEngine(options).compute(connected);
    if (!isolated.isEmpty()) {
        const QHash<QString, QPointF> grid = isolatedGrid(isolated, out.layout.bounds, maxRow);
        std::optional<QRectF> bounds;
        if (out.layout.bounds != QRectF()) bounds = out.layout.bounds;
        for (const LayoutNode& n : isolated) {
            const QPointF p = grid.value(n.id);
            out.layout.positions.insert(n.id, p);
            bounds = uniteLayoutBounds(bounds, nodeRectAt(p, n.width, n.height));
        }
        out.layout.bounds = bounds.value_or(QRectF());
    }
    return out;
}

TagMapStats calculateStats(const TagGraph& graph, const QHash<QString, int>& noteCounts) {
    TagMapStats s;
    const QList<TagNodePtr> tags = graph.nodes();
    QStringList names;
    QHash<QString, int> byName;
    int sum = 0;
    for (const TagNodePtr& t : tags) {
        const int count = noteCounts.value(t->name, 0);
        if (!byName.contains(t->name)) names << t->name;
        byName.insert(t->name, count);
        if (count == 0) s.orphanTagNames << t->name;
        else if (count >= kOverloaded) s.overloadedTags << qMakePair(t->name, count);
        sum += count;
        if (t->parents.isEmpty()) ++s.rootTags;
        s.maxDepth = std::max(s.maxDepth, int(graph.getEffectiveAncestors(t->tagId).size()));
    }
    s.totalTags = int(tags.size());
    s.avgNotesPerTag = s.totalTags ? double(sum) / s.totalTags : 0;
    for (const QString& n : names) s.topTags << qMakePair(n, byName.value(n));
    std::stable_sort(s.topTags.begin(), s.topTags.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    s.topTags = s.topTags.mid(0, 5);
    return s;
}

QString orphanDetail(const QStringList& names) {
    QString out = names.mid(0, 3).join(QStringLiteral(", "));
    if (names.size() > 3) out += QStringLiteral("...");
    return out;
}

QString overloadedDetail(const QList<QPair<QString, int>>& tags) {
    QStringList names;
    for (int i = 0; i < std::min<qsizetype>(2, tags.size()); ++i) names << tags[i].first;
    return names.join(QStringLiteral(", "));
}

QSet<QString> relatedTags(const TagGraph& graph, const QString& tagId) {
    const TagNodePtr self = graph.getNode(tagId);
    if (!self) return {};
    const QList<TagNodePtr> live = graph.nodes();
    QSet<QString> set{tagId};
    for (const QString& p : self->parents) set.insert(p);
    for (const TagNodePtr& t : live) {
        if (t->parents.contains(tagId)) set.insert(t->tagId);
    }
    for (const InferredEdge& e : graph.getInferredEdges(tagId)) set.insert(e.parentId);
    for (const TagNodePtr& t : live) {
        for (const InferredEdge& e : graph.getInferredEdges(t->tagId)) {
            if (e.parentId == tagId) set.insert(t->tagId);
        }
    }
    const QSet<QString> ring = set;
    for (const QString& id : ring) {
        if (id == tagId) continue;
        const TagNodePtr n = graph.getNode(id);
        if (!n) continue;
        for (const QString& p : n->parents) set.insert(p);
        for (const TagNodePtr& t : live) {
            if (t->parents.contains(id)) set.insert(t->tagId);
        }
    }
    return set;
}

QStringList searchTags(const TagGraph& graph, const QString& query) {
    QStringList out;
    if (query.isEmpty()) return out;
    const QString q = query.toLower();
    for (const TagNodePtr& t : graph.nodes()) {
        if (t->name.toLower().contains(q)) out << t->tagId;
    }
    return out;
}

QList<LayoutRoutedEdge> forceEdgePoints(const QList<LayoutRawEdge>& edges, const QHash<QString, QPointF>& positions) {
    QList<LayoutRoutedEdge> out;
    for (const LayoutRawEdge& e : edges) {
        const auto a = positions.constFind(e.from);
        const auto b = positions.constFind(e.to);
        if (a == positions.constEnd() || b == positions.constEnd()) continue;
        const QPointF p0 = *a, p1 = *b;
        const double d = std::hypot(p1.x() - p0.x(), p1.y() - p0.y());
        if (d < 0.001) continue;
        const double bow = (e.from < e.to ? 1 : -1) * 0.16 * d;
        const QPointF c = (p0 + p1) / 2 + bow * QPointF(-(p1.y() - p0.y()), p1.x() - p0.x()) / d;
        LayoutRoutedEdge r{e.from, e.to, {}, e.kind};
        for (int i = 0; i <= 14; ++i) {
            const double t = i / 14.0;
            r.points << (1 - t) * (1 - t) * p0 + 2 * (1 - t) * t * c + t * t * p1;
        }
        out << r;
    }
    return out;
}

QPointF canvasOffset(const QRectF& bounds) { return QPointF(200 - bounds.left(), 200 - bounds.top()); }

std::optional<QTransform> fitTransform(const QRectF& b, const QSizeF& viewSize) {
    if (b == QRectF()) return std::nullopt;
    const QSizeF size = viewSize.isEmpty() ? QSizeF(800, 600) : viewSize;
    const double s = std::clamp(std::min(size.width() / (b.width() + 80), size.height() / (b.height() + 80)), 0.1, 1.5);
    const QPointF c = b.center();
    return QTransform(s, 0, 0, s, size.width() / 2 - (c.x() + 200 - b.left()) * s,
                      size.height() / 2 - (c.y() + 200 - b.top()) * s);
}

QTransform centreTransform(const QPointF& p, const QRectF& bounds, const QSizeF& viewSize, double s) {
    const QSizeF size = viewSize.isEmpty() ? QSizeF(800, 600) : viewSize;
    const QPointF o = canvasOffset(bounds);
    return QTransform(s, 0, 0, s, size.width() / 2 - (p.x() + o.x()) * s, size.height() / 2 - (p.y() + o.y()) * s);
}

}  // namespace tag_map
