#pragma once
// An AI-made graph (labelled nodes and edges, optional note references)
// merged into a whiteboard's canvas JSON: new nodes on a grid of four per
// row with fill colours and shapes, the busiest node as a hexagon hub, edges
// translated to canvas ids ("e_<k>" names the existing node with the k-th
// non-empty label), repeats in either direction dropped, and the canvas
// flagged for an automatic layout.
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace ai_graph_merge {

// The non-empty "text" of the canvas's node maps, in order.
QStringList canvasLabels(const Json& canvas);

// Whether the graph can be merged: its "nodes" a non-empty list of maps, its
// "edges" (when present) a list of maps, its "noteRefs" (when present) a map
// of maps. An empty graph answers false; a malformed one throws TypeError.
bool hasMergeableNodes(const Json& graph);

// The canvas with the graph merged; `nowMicros` seeds the new ids. None when
// the graph has no nodes; throws TypeError for values of the wrong type.
std::optional<Json> merge(const Json& canvas, const Json& graph, qint64 nowMicros);

// A JSON value as the text an id stands for: a string as it is, a number as
// written, none as "".
QString idText(const Json& value);

}  // namespace ai_graph_merge
