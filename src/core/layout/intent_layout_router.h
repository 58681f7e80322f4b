#pragma once
// What a generated canvas asks of the layout: the kind of diagram a model
// names, read as an intent; the algorithm that intent and the graph's own
// shape call for; and, after a top-down layout, edges turned to point down.
#include "core/layout/layout_types.h"
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QString>

#include <optional>

struct IntentLayoutDecision {
    // auto lets the factory decide.
    LayoutAlgorithm algorithm = LayoutAlgorithm::auto_;
    // One line for the logs.
    QString layoutReason;
};

namespace intent_layout_router {

// Trimmed, lower-cased, runs of blanks and dashes as "_"; none or an
// unknown word gives unknown.
CanvasIntent parseIntent(const std::optional<QString>& text);
QString intentName(CanvasIntent intent);
QString algorithmName(LayoutAlgorithm algorithm);
// The graph's shape overrules the intent where the engine cannot draw it: a
// cycle always goes to the force layout, a non-tree never to the tree.
IntentLayoutDecision pick(CanvasIntent intent, const LayoutInput& input);
// After a tree or layered layout: an edge whose source lies below its target
// is turned round, and every edge whose ends differ in y leaves at "bottom"
// and arrives at "top". Other algorithms change nothing. `edges` is a JSON
// array of edge objects with "from" and "to"; returns how many were turned.
int normalizeEdgeOrientation(Json& edges, const QHash<QString, QPointF>& positions, LayoutAlgorithm algorithm);

}  // namespace intent_layout_router
