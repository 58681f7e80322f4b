#include "core/ai/writing/ai_graph_merge.h"

#include "utils/errors.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace ai_graph_merge {

namespace {
// Distinct names: this folder's files share a unity batch.
const char* const kGraphFills[] = {"#D0DEF0", "#D0E8D0", "#F0E8D0", "#E0D0F0",
                                   "#F5D0D0", "#D0F0E8", "#F0DFC0", "#E8E0F0"};
const char* const kGraphEdgeColors[] = {"#8AAED0", "#8AC8A0", "#C8B880", "#B0A0D0",
                                        "#D0A0A0", "#80C8B8", "#C8B090", "#B8B0D0"};

QString graphText(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it == object.end() ? QString() : idText(*it);
}

const Json& graphList(const Json& graph, const char* key) {
    static const Json empty = Json::array();
    if (!graph.is_object()) return empty;
    auto it = graph.find(key);
    if (it == graph.end() || it->is_null()) return empty;
    if (!it->is_array()) throw TypeError(QStringLiteral("\"%1\" is not a list").arg(QLatin1String(key)));
    for (const Json& entry : *it) {
        if (!entry.is_object()) throw TypeError(QStringLiteral("an entry of \"%1\" is not a map").arg(QLatin1String(key)));
    }
    return *it;
}

QHash<QString, std::pair<QString, QString>> graphNoteRefs(const Json& graph) {
    QHash<QString, std::pair<QString, QString>> out;
    if (!graph.is_object()) return out;
    auto it = graph.find("noteRefs");
    if (it == graph.end() || it->is_null()) return out;
    if (!it->is_object()) throw TypeError(QStringLiteral("\"noteRefs\" is not a map"));
    for (auto ref = it->begin(); ref != it->end(); ++ref) {
        if (!ref.value().is_object()) throw TypeError(QStringLiteral("a note reference is not a map"));
        out.insert(QString::fromStdString(ref.key()),
                   {graphText(ref.value(), "noteId"), graphText(ref.value(), "title")});
    }
    return out;
}

const Json& canvasList(const Json& canvas, const char* key) {
    static const Json empty = Json::array();
    if (!canvas.is_object()) return empty;
    auto it = canvas.find(key);
    return it != canvas.end() && it->is_array() ? *it : empty;
}

QString pairKey(const QString& a, const QString& b) { return a + QChar(0x2192) + b; }
}  // namespace

QString idText(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return {};
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
    if (value.is_number_float()) return QString::number(value.get<double>());
    return QString::fromUtf8(json::dump(value));
}

QStringList canvasLabels(const Json& canvas) {
    QStringList out;
    for (const Json& node : canvasList(canvas, "nodes")) {
        const QString text = graphText(node, "text");
        if (!text.isEmpty()) out << text;
    }
    return out;
}

bool hasMergeableNodes(const Json& graph) {
    if (!graph.is_object()) throw TypeError(QStringLiteral("the graph is not a map"));
    const bool any = !graphList(graph, "nodes").empty();
    graphList(graph, "edges");
    graphNoteRefs(graph);
    return any;
}

std::optional<Json> merge(const Json& canvas, const Json& graph, qint64 t) {
    const Json& incomingNodes = graphList(graph, "nodes");
    const Json& incomingEdges = graphList(graph, "edges");
    if (incomingNodes.empty()) return std::nullopt;
    const auto noteRefs = graphNoteRefs(graph);

    Json nodes = canvasList(canvas, "nodes");
    Json edges = canvasList(canvas, "edges");

    // The hub: the id most edges touch, the first reached winning a tie.
    QHash<QString, int> counts;
    QStringList order;
    for (const Json& e : incomingEdges) {
        for (const char* end : {"from", "to"}) {
            const QString id = graphText(e, end);
            if (!counts.contains(id)) order << id;
            ++counts[id];
        }
    }
    std::optional<QString> hub;
    int best = 0;
    for (const QString& id : order) {
        if (counts.value(id) > best) {
            best = counts.value(id);
            hub = id;
        }
    }

    QHash<QString, QString> mapped;
    int k = 0;
    for (const QString& label : canvasLabels(canvas)) {
        const QString key = QStringLiteral("e_") + QString::number(k++);
        for (const Json& node : nodes) {
            if (graphText(node, "text") == label) {
                mapped.insert(key, graphText(node, "id"));
                break;
            }
        }
    }

    QHash<QString, int> indexOfKey;
    for (int i = 0; i < int(incomingNodes.size()); ++i) {
        const Json& in = incomingNodes[size_t(i)];
        const QString key = in.contains("id") && !in["id"].is_null() ? idText(in["id"]) : QString::number(i);
        if (mapped.contains(key)) continue;
        const QString id = QStringLiteral("n_") + QString::number(t + i);
        mapped.insert(key, id);
        indexOfKey.insert(key, i);
        const double x = (i % 4) * 200.0;
        const double y = (i / 4) * 150.0;
        const std::string fill = kGraphFills[i % 8];
        Json node = Json::object();
        if (noteRefs.contains(key)) {
            const auto& ref = noteRefs.value(key);
            node["id"] = id.toStdString();
            node["type"] = "note_ref";
            node["x"] = x;
            node["y"] = y;
            node["width"] = 180.0;
            node["height"] = 80.0;
            node["target_note_id"] = ref.first.toStdString();
            node["target_title"] = ref.second.toStdString();
            node["color"] = fill;
            node["shape"] = "rounded";
        } else {
            const bool isHub = hub && *hub == key;
            node["id"] = id.toStdString();
            node["type"] = "text";
            node["x"] = x;
            node["y"] = y;
            node["width"] = isHub ? 180.0 : 160.0;
            node["height"] = isHub ? 70.0 : 56.0;
            node["text"] = graphText(in, "label").toStdString();
            node["color"] = fill;
            node["shape"] = isHub ? "hexagon" : (i % 2 == 1 ? "capsule" : "rounded");
        }
        nodes.push_back(std::move(node));
    }

    QSet<QString> seen;
    for (const Json& e : edges) {
        if (!e.is_object()) continue;
        const QString from = e.contains("from") ? graphText(e, "from") : graphText(e, "from_node");
        const QString to = e.contains("to") ? graphText(e, "to") : graphText(e, "to_node");
        seen << pairKey(from, to) << pairKey(to, from);
    }
    for (int j = 0; j < int(incomingEdges.size()); ++j) {
        const Json& in = incomingEdges[size_t(j)];
        const QString fromKey = graphText(in, "from");
        const QString toKey = graphText(in, "to");
        if (!mapped.contains(fromKey) || !mapped.contains(toKey)) continue;
        const QString from = mapped.value(fromKey);
        const QString to = mapped.value(toKey);
        if (seen.contains(pairKey(from, to))) continue;
        seen << pairKey(from, to) << pairKey(to, from);
        Json edge = Json::object();
        edge["id"] = (QStringLiteral("e_") + QString::number(t + j + 1000)).toStdString();
        edge["from"] = from.toStdString();
        edge["to"] = to.toStdString();
        auto label = in.find("label");
        if (label == in.end() || label->is_null()) edge["label"] = nullptr;
        else edge["label"] = idText(*label).toStdString();
        if (indexOfKey.contains(fromKey)) edge["color"] = kGraphEdgeColors[indexOfKey.value(fromKey) % 8];
        edges.push_back(std::move(edge));
    }

    Json out = canvas.is_object() ? canvas : Json::object();
    out["nodes"] = std::move(nodes);
    out["edges"] = std::move(edges);
    out["pending_auto_layout"] = true;
    return out;
}

}  // namespace ai_graph_merge
