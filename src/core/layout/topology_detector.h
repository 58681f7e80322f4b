#pragma once
// Classifies a graph as empty, a single tree, directed and acyclic, or
// cyclic; the factory and the intent router choose engines by it.
#include "core/layout/layout_types.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct TopologyEdge {
    QString from;
    QString to;
};

struct TopologyAnalysis {
    TopologyKind kind = TopologyKind::empty;
    // Ids without an incoming edge, in node order.
    QStringList roots;
    // Weakly connected components.
    int componentCount = 0;
    bool hasCycle = false;

    bool operator==(const TopologyAnalysis&) const = default;
};

class TopologyDetector {
public:
    // Edges naming no node are skipped; a self-loop is a cycle; a repeated
    // edge counts again towards its target's in-degree.
    static TopologyAnalysis analyze(const QStringList& nodeIds, const QList<TopologyEdge>& edges);
    // The nodes' ids and one edge per raw edge, in order.
    static TopologyAnalysis analyze(const LayoutInput& input);
};
