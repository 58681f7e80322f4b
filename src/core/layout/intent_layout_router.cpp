#include "core/layout/intent_layout_router.h"

#include "core/layout/topology_detector.h"

#include <QtCore/QRegularExpression>

namespace intent_layout_router {

CanvasIntent parseIntent(const std::optional<QString>& text) {
    if (!text) return CanvasIntent::unknown;
    static const QRegularExpression separators(QStringLiteral("[\\s\\-]+"));
    const QString key = text->trimmed().toLower().replace(separators, QStringLiteral("_"));
    static const QHash<QString, CanvasIntent> words = {
        {QStringLiteral("mindmap"), CanvasIntent::mindmap},       {QStringLiteral("mind_map"), CanvasIntent::mindmap},
        {QStringLiteral("hierarchy"), CanvasIntent::hierarchy},   {QStringLiteral("orgchart"), CanvasIntent::orgChart},
        {QStringLiteral("org_chart"), CanvasIntent::orgChart},    {QStringLiteral("workflow"), CanvasIntent::workflow},
        {QStringLiteral("process"), CanvasIntent::process},       {QStringLiteral("sequence"), CanvasIntent::sequence},
        {QStringLiteral("flowchart"), CanvasIntent::flowchart},   {QStringLiteral("flow_chart"), CanvasIntent::flowchart},
        {QStringLiteral("timeline"), CanvasIntent::timeline},     {QStringLiteral("network"), CanvasIntent::network},
        {QStringLiteral("relationships"), CanvasIntent::relationships},
        {QStringLiteral("relationship"), CanvasIntent::relationships},
        {QStringLiteral("conceptmap"), CanvasIntent::conceptMap}, {QStringLiteral("concept_map"), CanvasIntent::conceptMap},
        {QStringLiteral("diagram"), CanvasIntent::diagram}};
    return words.value(key, CanvasIntent::unknown);
}

QString intentName(CanvasIntent intent) { return layoutValueName(intent); }

QString algorithmName(LayoutAlgorithm algorithm) { return layoutValueName(algorithm); }

IntentLayoutDecision pick(CanvasIntent intent, const LayoutInput& input) {
    const TopologyAnalysis topology = TopologyDetector::analyze(input);
    if (topology.kind == TopologyKind::empty) return {LayoutAlgorithm::auto_, QStringLiteral("empty graph → auto")};
    const QString head = QStringLiteral("intent=") + intentName(intent) + QStringLiteral(", topology=");
    if (topology.kind == TopologyKind::cyclic) {
        return {LayoutAlgorithm::forceDirected, head + QStringLiteral("cyclic → forceDirected (topology override)")};
    }
    const bool tree = topology.kind == TopologyKind::tree;
    LayoutAlgorithm algorithm = LayoutAlgorithm::auto_;
    bool override = false;
    switch (intent) {
        case CanvasIntent::mindmap:
        case CanvasIntent::hierarchy:
        case CanvasIntent::orgChart:
            algorithm = tree ? LayoutAlgorithm::tree : LayoutAlgorithm::layered;
            override = !tree;
            break;
        case CanvasIntent::workflow:
        case CanvasIntent::process:
        case CanvasIntent::sequence:
        case CanvasIntent::flowchart:
        case CanvasIntent::timeline: algorithm = LayoutAlgorithm::layered; break;
        case CanvasIntent::network:
        case CanvasIntent::relationships:
        case CanvasIntent::conceptMap: algorithm = LayoutAlgorithm::forceDirected; break;
        case CanvasIntent::diagram:
        case CanvasIntent::unknown: break;
    }
    QString reason = head + layoutValueName(topology.kind) + QStringLiteral(" → ") + algorithmName(algorithm);
    if (override) reason += QStringLiteral(" (topology override: tree engine requires pure tree)");
    return {algorithm, reason};
}

int normalizeEdgeOrientation(Json& edges, const QHash<QString, QPointF>& positions, LayoutAlgorithm algorithm) {
    if (algorithm != LayoutAlgorithm::tree && algorithm != LayoutAlgorithm::layered) return 0;
    if (!edges.is_array()) return 0;
    int reversed = 0;
    for (Json& edge : edges) {
        if (!edge.is_object()) continue;
        const auto from = edge.find("from"), to = edge.find("to");
        if (from == edge.end() || to == edge.end() || !from->is_string() || !to->is_string()) continue;
        const auto a = positions.constFind(json::toQ(from->get_ref<const std::string&>()));
        const auto b = positions.constFind(json::toQ(to->get_ref<const std::string&>()));
        if (a == positions.constEnd() || b == positions.constEnd()) continue;
        if (a->y() == b->y()) continue;
        if (a->y() > b->y()) {
            std::swap(*from, *to);
            ++reversed;
        }
        edge["from_side"] = "bottom";
        edge["to_side"] = "top";
    }
    return reversed;
}

}  // namespace intent_layout_router
