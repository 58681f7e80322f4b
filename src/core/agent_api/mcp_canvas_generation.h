#pragma once
// The two ends of asking the language model for a canvas: the system prompt
// that states the graph vocabulary and its rules, and the turning of the
// model's nodes and edges into canvas nodes and edges. No side effects.
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace mcp_canvas {

struct PromptOptions {
    QStringList nodeTypes;
    int nodeCount = 8;
    int clusterHint = 4;
    QString edgeLabelStyle = QStringLiteral("minimal");
    bool emphasis = true;
    bool chinese = false;
    double densityFactor = 1.5;
    int minEdges = 12;
    QString noteSection;
};

QString buildCanvasV2SystemPrompt(const PromptOptions& o);

// A copy with every key lower-cased (nested objects keep theirs); of two
// keys that differ only in case the later wins.
Json agentApiLowerCaseMapKeys(const Json& object);

// Model node id to its group's colour; a later group wins.
QHash<QString, QString> assignCanvasV2ClusterColors(const Json& modelNodes);

// `noteRef`: {"noteId", "title"} of the vault note the node stands for.
Json styleCanvasV2Node(const std::optional<QString>& clusterColor, const QString& paletteColor, int index, bool isHub,
                       const Json& modelNode, const QString& newId, const std::optional<Json>& noteRef);

Json styleCanvasV2Edge(const QString& newId, const QString& edgeLabelStyle, const QString& from,
                       const std::optional<QString>& hubId, const Json& modelEdge, const QString& to);

const QStringList& nodePalette();
const QStringList& clusterPalette();

}  // namespace mcp_canvas
