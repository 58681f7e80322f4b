#pragma once
// What a generated canvas asks of the canvas layout: the intent a model
// names, the algorithm that intent and the graph's shape call for, and the
// engines that place the nodes. No engine is installed yet, so a caller
// gets no layout and places the nodes itself.
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <optional>

enum class CanvasIntent {
    mindmap,
    hierarchy,
    orgChart,
    workflow,
    process,
    sequence,
    flowchart,
    timeline,
    network,
    relationships,
    conceptMap,
    diagram,
    unknown
};

enum class LayoutAlgorithm { auto_, tree, layered, forceDirected };

struct LayoutNode {
    QString id;
    QString label{};
    double width = 0;
    double height = 0;
    bool pinned = false;
};

struct LayoutRawEdge {
    QString from;
    QString to;
};

struct LayoutInput {
    QList<LayoutNode> nodes;
    QList<LayoutRawEdge> edges;
};

struct LayoutRoutedEdge {
    QString from;
    QString to;
    QList<QPointF> points;
};

struct LayoutResult {
    // Node id to the node's centre.
    QHash<QString, QPointF> positions;
    QList<LayoutRoutedEdge> routedEdges;
};

struct IntentLayoutDecision {
    LayoutAlgorithm algorithm = LayoutAlgorithm::auto_;
    QString reason;
};

namespace intent_layout_router {

// Trimmed, lower-cased, runs of blanks and dashes as "_"; none or an
// unknown word gives unknown.
CanvasIntent parseIntent(const std::optional<QString>& text);
QString intentName(CanvasIntent intent);
QString algorithmName(LayoutAlgorithm algorithm);
IntentLayoutDecision pick(CanvasIntent intent, const LayoutInput& input);

}  // namespace intent_layout_router

namespace layout_factory {

// The engine's placement; none while no engine serves the algorithm.
std::optional<LayoutResult> compute(LayoutAlgorithm algorithm, const LayoutInput& input, const LayoutResult& seeds);

}  // namespace layout_factory
