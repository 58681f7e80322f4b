#include "core/layout/layout_types.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

QString layoutValueName(EdgeKind v) {
    switch (v) {
        case EdgeKind::manual: return QStringLiteral("manual");
        case EdgeKind::inferredActive: return QStringLiteral("inferredActive");
        case EdgeKind::inferredPending: return QStringLiteral("inferredPending");
    }
    return QString();
}

QString layoutValueName(LayoutAlgorithm v) {
    switch (v) {
        case LayoutAlgorithm::auto_: return QStringLiteral("auto");
        case LayoutAlgorithm::tree: return QStringLiteral("tree");
        case LayoutAlgorithm::treeHorizontal: return QStringLiteral("treeHorizontal");
        case LayoutAlgorithm::layered: return QStringLiteral("layered");
        case LayoutAlgorithm::forceDirected: return QStringLiteral("forceDirected");
        case LayoutAlgorithm::radial: return QStringLiteral("radial");
    }
    return QString();
}

QString layoutValueName(TreeDirection v) {
    return v == TreeDirection::vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal");
}

QString layoutValueName(TopologyKind v) {
    switch (v) {
        case TopologyKind::empty: return QStringLiteral("empty");
        case TopologyKind::tree: return QStringLiteral("tree");
        case TopologyKind::dag: return QStringLiteral("dag");
        case TopologyKind::cyclic: return QStringLiteral("cyclic");
    }
    return QString();
}

QString layoutValueName(CanvasIntent v) {
    switch (v) {
        case CanvasIntent::mindmap: return QStringLiteral("mindmap");
        case CanvasIntent::hierarchy: return QStringLiteral("hierarchy");
        case CanvasIntent::orgChart: return QStringLiteral("orgChart");
        case CanvasIntent::workflow: return QStringLiteral("workflow");
        case CanvasIntent::process: return QStringLiteral("process");
        case CanvasIntent::sequence: return QStringLiteral("sequence");
        case CanvasIntent::flowchart: return QStringLiteral("flowchart");
        case CanvasIntent::timeline: return QStringLiteral("timeline");
        case CanvasIntent::network: return QStringLiteral("network");
        case CanvasIntent::relationships: return QStringLiteral("relationships");
        case CanvasIntent::conceptMap: return QStringLiteral("conceptMap");
        case CanvasIntent::diagram: return QStringLiteral("diagram");
        case CanvasIntent::unknown: return QStringLiteral("unknown");
    }
    return QString();
}

QString layoutValueName(LayeredCoordinateStrategy) { return QStringLiteral("uniformColumn"); }

QString layoutTextForm(EdgeKind v) { return QStringLiteral("EdgeKind.") + layoutValueName(v); }
QString layoutTextForm(LayoutAlgorithm v) { return QStringLiteral("LayoutAlgorithm.") + layoutValueName(v); }
QString layoutTextForm(TreeDirection v) { return QStringLiteral("TreeDirection.") + layoutValueName(v); }
QString layoutTextForm(TopologyKind v) { return QStringLiteral("TopologyKind.") + layoutValueName(v); }
QString layoutTextForm(CanvasIntent v) { return QStringLiteral("CanvasIntent.") + layoutValueName(v); }
QString layoutTextForm(LayeredCoordinateStrategy v) {
    return QStringLiteral("LayeredCoordinateStrategy.") + layoutValueName(v);
}

QRectF uniteLayoutBounds(const std::optional<QRectF>& bounds, const QRectF& rect) {
    if (!bounds) return rect;
    return layoutRect(std::min(bounds->left(), rect.left()), std::min(bounds->top(), rect.top()),
                      std::max(bounds->right(), rect.right()), std::max(bounds->bottom(), rect.bottom()));
}

double boundedLayoutExtent(double v) {
    if (!(v > 0)) return 0;  // negative and NaN
    return std::min(v, kLayoutExtentLimit);
}

QPointF boundedLayoutPoint(const QPointF& p) {
    const auto coord = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kLayoutCoordinateLimit, kLayoutCoordinateLimit); };
    return QPointF(coord(p.x()), coord(p.y()));
}

LayoutInput boundedLayoutInput(const LayoutInput& input) {
    LayoutInput out = input;
    for (LayoutNode& n : out.nodes) {
        n.width = boundedLayoutExtent(n.width);
        n.height = boundedLayoutExtent(n.height);
        if (n.pinnedPosition) n.pinnedPosition = boundedLayoutPoint(*n.pinnedPosition);
    }
    return out;
}

FirstParentForest FirstParentForest::of(const LayoutInput& input) {
    FirstParentForest f;
    QSet<QString> known;
    for (const LayoutNode& n : input.nodes) {
        if (known.contains(n.id)) continue;
        known.insert(n.id);
        f.ids << n.id;
    }
    for (const LayoutRawEdge& e : input.edges) {
        if (e.from == e.to || !known.contains(e.from) || !known.contains(e.to)) continue;
        if (f.parent.contains(e.to)) continue;
        f.parent.insert(e.to, e.from);
        f.children[e.from] << e.to;
    }
    for (const QString& id : f.ids) {
        if (!f.parent.contains(id)) f.roots << id;
    }
    return f;
}
