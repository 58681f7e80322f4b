#include "core/layout/intent_layout_router.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <functional>

namespace tessik::detail_intent_layout_router {

bool hasCycle(const LayoutInput& input) {
    QHash<QString, QStringList> next;
    for (const LayoutRawEdge& e : input.edges) next[e.from] << e.to;
    // 0 unseen, 1 on the path, 2 done.
    QHash<QString, int> state;
    std::function<bool(const QString&)> visit = [&](const QString& id) {
        state[id] = 1;
        for (const QString& to : next.value(id)) {
            const int s = state.value(to, 0);
            if (s == 1) return true;
            if (s == 0 && visit(to)) return true;
        }
        state[id] = 2;
        return false;
    };
    for (const LayoutNode& n : input.nodes) {
        if (state.value(n.id, 0) == 0 && visit(n.id)) return true;
    }
    return false;
}

}  // namespace tessik::detail_intent_layout_router

namespace intent_layout_router {

CanvasIntent parseIntent(const std::optional<QString>& text) {
    if (!text) return CanvasIntent::unknown;
    static const QRegularExpression separators(QStringLiteral("[\\s-]+"));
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

QString intentName(CanvasIntent intent) {
    switch (intent) {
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
        case CanvasIntent::unknown: break;
    }
    return QStringLiteral("unknown");
}

QString algorithmName(LayoutAlgorithm algorithm) {
    switch (algorithm) {
        case LayoutAlgorithm::tree: return QStringLiteral("tree");
        case LayoutAlgorithm::layered: return QStringLiteral("layered");
        case LayoutAlgorithm::forceDirected: return QStringLiteral("forceDirected");
        case LayoutAlgorithm::auto_: break;
    }
    return QStringLiteral("auto");
}

IntentLayoutDecision pick(CanvasIntent intent, const LayoutInput& input) {
    if (input.nodes.isEmpty()) return {LayoutAlgorithm::auto_, QStringLiteral("empty graph → auto")};
    if (tessik::detail_intent_layout_router::hasCycle(input)) {
        return {LayoutAlgorithm::forceDirected, QStringLiteral("cycle → forceDirected")};
    }
    switch (intent) {
        case CanvasIntent::mindmap:
        case CanvasIntent::hierarchy:
        case CanvasIntent::orgChart: return {LayoutAlgorithm::tree, intentName(intent) + QStringLiteral(" → tree")};
        case CanvasIntent::workflow:
        case CanvasIntent::process:
        case CanvasIntent::sequence:
        case CanvasIntent::flowchart:
        case CanvasIntent::timeline: return {LayoutAlgorithm::layered, intentName(intent) + QStringLiteral(" → layered")};
        case CanvasIntent::network:
        case CanvasIntent::relationships:
        case CanvasIntent::conceptMap:
            return {LayoutAlgorithm::forceDirected, intentName(intent) + QStringLiteral(" → forceDirected")};
        case CanvasIntent::diagram:
        case CanvasIntent::unknown: break;
    }
    return {LayoutAlgorithm::auto_, intentName(intent) + QStringLiteral(" → auto")};
}

}  // namespace intent_layout_router

namespace layout_factory {

std::optional<LayoutResult> compute(LayoutAlgorithm, const LayoutInput&, const LayoutResult&) { return std::nullopt; }

}  // namespace layout_factory
