#include "core/canvas/canvas_ai_generation.h"

#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <array>

namespace tessik::detail_canvas_ai_generation {

constexpr int kNodeLimit = 200;

const std::array<const char*, 8> kNodeColors{"#D0DEF0", "#D0E8D0", "#F0E8D0", "#E0D0F0",
                                             "#F5D0D0", "#D0F0E8", "#F0DFC0", "#E8E0F0"};
const std::array<const char*, 8> kEdgeColors{"#8AAED0", "#8AC8A0", "#C8B880", "#B0A0D0",
                                             "#D0A0A0", "#80C8B8", "#C8B090", "#B8B0D0"};

// A JSON value as text: strings as they are, other values as JSON writes them.
QString textOf(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return json::toQ(v.get<std::string>());
    return json::dump(v);
}

std::optional<QList<Json>> objectList(const Json& o, const char* key) {
    if (!o.contains(key) || o[key].is_null()) return QList<Json>{};
    if (!o[key].is_array()) return std::nullopt;
    QList<Json> out;
    for (const Json& e : o[key]) {
        if (!e.is_object()) return std::nullopt;
        out << e;
    }
    return out;
}

QString lookup(const canvas_ai_generation::IdMap& ids, const QString& key) {
    for (const auto& [from, to] : ids)
        if (from == key) return to;
    return {};
}

}  // namespace tessik::detail_canvas_ai_generation

namespace canvas_ai_generation {

QStringList listedLabels(const CanvasData& data) {
    QStringList out;
    for (const CanvasNode& n : data.nodes)
        if (n.text && !n.text->trimmed().isEmpty()) out << n.text->trimmed();
    return out;
}

QString systemPrompt(bool chinese, const QStringList& labels) {
    QStringList lines;
    if (chinese) {
        lines << QStringLiteral("你是画板内容生成器。根据用户提供的主题，生成一个完整连通的结构图。")
              << QStringLiteral("严格返回 JSON 格式，不要附加其他文字：")
              << QStringLiteral(R"({"nodes":[{"id":"1","label":"节点名称"}],"edges":[{"from":"1","to":"2","label":"关系描述"}]})")
              << QStringLiteral("要求：") << QStringLiteral("- 节点 6-12 个，label 简短（2-8字）")
              << QStringLiteral("- 所有节点必须通过 edges 连成一个整体，不能有孤立的子图")
              << QStringLiteral("- edges 的 label 描述两个节点之间的具体关系");
    } else {
        lines << QStringLiteral("You are a canvas content generator. Given a topic, produce a fully connected structure diagram.")
              << QStringLiteral("Return ONLY valid JSON, no extra text:")
              << QStringLiteral(R"({"nodes":[{"id":"1","label":"Node name"}],"edges":[{"from":"1","to":"2","label":"relationship"}]})")
              << QStringLiteral("Requirements:") << QStringLiteral("- 6-12 nodes with short labels (2-8 words)")
              << QStringLiteral("- All nodes MUST be connected as one graph — no isolated subgraphs")
              << QStringLiteral("- Edge labels describe the specific relationship between two nodes");
    }
    QString prompt = lines.join(u'\n');
    if (labels.isEmpty()) return prompt;
    if (chinese) {
        prompt += QStringLiteral("\n\n画板上已有以下节点：") + labels.join(QStringLiteral("、")) + QStringLiteral("。") +
                  QStringLiteral("\n请生成与这些已有节点相关的新节点，并用 edges 将新节点与已有节点连接起来。") +
                  QStringLiteral("\n已有节点的 id 使用 \"e_\" 前缀（如 \"e_0\", \"e_1\" ...，按上面列出的顺序）。") +
                  QStringLiteral("\n新节点的 id 使用数字（如 \"1\", \"2\" ...）。");
    } else {
        prompt += QStringLiteral("\n\nThe canvas already has these nodes: ") + labels.join(QStringLiteral(", ")) + QStringLiteral(".") +
                  QStringLiteral("\nGenerate new nodes related to these existing ones and create edges connecting them.") +
                  QStringLiteral("\nUse \"e_0\", \"e_1\", ... as IDs for existing nodes (in the order listed above).") +
                  QStringLiteral("\nUse \"1\", \"2\", ... as IDs for new nodes.");
    }
    return prompt;
}

std::optional<AiCanvasResult> parseResponse(const QString& text) {
    using namespace tessik::detail_canvas_ai_generation;
    QString body = text.trimmed();
    if (body.startsWith(QLatin1String("```"))) {
        static const QRegularExpression opening(QStringLiteral(R"(^```\w*\n?)"));
        body.remove(opening);
        if (body.endsWith(QLatin1String("```"))) {
            body.chop(3);
            if (body.endsWith(u'\n')) body.chop(1);
        }
    }
    const std::optional<Json> parsed = json::parse(body.toUtf8());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const std::optional<QList<Json>> nodes = objectList(*parsed, "nodes");
    const std::optional<QList<Json>> edges = objectList(*parsed, "edges");
    if (!nodes || !edges) return std::nullopt;
    AiCanvasResult out;
    for (const Json& n : *nodes) {
        AiCanvasNode node{textOf(n.value("id", Json())), textOf(n.value("label", Json()))};
        if (!node.id.isEmpty() && !node.label.isEmpty()) out.nodes << node;
    }
    for (const Json& e : *edges) {
        AiCanvasEdge edge{textOf(e.value("from", Json())), textOf(e.value("to", Json())), std::nullopt};
        if (e.contains("label") && !e["label"].is_null()) edge.label = textOf(e["label"]);
        if (!edge.from.isEmpty() && !edge.to.isEmpty()) out.edges << edge;
    }
    if (out.nodes.isEmpty()) return std::nullopt;
    return out;
}

IdMap apply(CanvasData& data, const AiCanvasResult& result, const QPointF& at, const QStringList& labels, qint64 ts) {
    using namespace tessik::detail_canvas_ai_generation;
    // The hub: the id at most edge ends, the first seen among equals.
    QHash<QString, int> degree;
    QStringList seen;
    for (const AiCanvasEdge& e : result.edges) {
        for (const QString& id : {e.from, e.to}) {
            if (!degree.contains(id)) seen << id;
            ++degree[id];
        }
    }
    std::optional<QString> hub;
    int best = 0;
    for (const QString& id : seen) {
        if (degree.value(id) > best) {
            best = degree.value(id);
            hub = id;
        }
    }

    IdMap ids;
    for (qsizetype k = 0; k < labels.size(); ++k) {
        QString target;
        for (const CanvasNode& n : data.nodes) {
            if (n.text && n.text->trimmed() == labels[k]) {
                target = n.id;
                break;
            }
        }
        // The board changed while the model answered: its first card stands in.
        if (target.isEmpty() && !data.nodes.isEmpty()) target = data.nodes.first().id;
        if (!target.isEmpty()) ids.append({QStringLiteral("e_") + QString::number(k), target});
    }

    for (qsizetype i = 0; i < result.nodes.size(); ++i) {
        if (data.nodes.size() >= kNodeLimit) break;
        const AiCanvasNode& a = result.nodes[i];
        if (!lookup(ids, a.id).isEmpty()) continue;
        CanvasNode n;
        n.id = QStringLiteral("n_") + QString::number(ts + i);
        n.type = QStringLiteral("text");
        n.text = a.label;
        n.x = at.x() + double(i % 4) * 200;
        n.y = at.y() + double(i / 4) * 150;
        n.color = QString::fromLatin1(kNodeColors[std::size_t(i % 8)]);
        if (hub && a.id == *hub) {
            n.shape = QStringLiteral("hexagon");
            n.width = 180;
            n.height = 70;
        } else {
            n.shape = i % 2 ? QStringLiteral("capsule") : QStringLiteral("rounded");
            n.width = 160;
            n.height = 56;
        }
        ids.append({a.id, n.id});
        data.nodes << n;
    }

    QSet<QPair<QString, QString>> known;
    for (const CanvasEdge& e : data.edges) {
        known.insert({e.fromNode, e.toNode});
        known.insert({e.toNode, e.fromNode});
    }
    for (qsizetype i = 0; i < result.edges.size(); ++i) {
        const AiCanvasEdge& a = result.edges[i];
        const QString from = lookup(ids, a.from);
        const QString to = lookup(ids, a.to);
        if (from.isEmpty() || to.isEmpty() || known.contains({from, to})) continue;
        known.insert({from, to});
        known.insert({to, from});
        CanvasEdge e;
        e.id = QStringLiteral("e_") + QString::number(ts + i + 1000);
        e.fromNode = from;
        e.toNode = to;
        e.label = a.label;
        for (qsizetype j = 0; j < result.nodes.size(); ++j) {
            if (result.nodes[j].id == a.from) {
                e.color = QString::fromLatin1(kEdgeColors[std::size_t(j % 8)]);
                break;
            }
        }
        data.edges << e;
    }
    connectDisconnectedComponents(data, ids, ts + 2000);
    return ids;
}

void connectDisconnectedComponents(CanvasData& data, const IdMap& ids, qint64 firstEdgeNumber) {
    QStringList members;
    for (const auto& [from, to] : ids)
        if (!members.contains(to)) members << to;
    if (members.size() < 2) return;
    QHash<QString, QString> parent;
    for (const QString& id : members) parent[id] = id;
    const std::function<QString(const QString&)> find = [&](const QString& id) -> QString {
        const QString up = parent.value(id);
        if (up == id) return id;
        const QString root = find(up);
        parent[id] = root;
        return root;
    };
    for (const CanvasEdge& e : data.edges) {
        if (!parent.contains(e.fromNode) || !parent.contains(e.toNode)) continue;
        const QString a = find(e.fromNode);
        const QString b = find(e.toNode);
        if (a != b) parent[a] = b;
    }
    QList<QStringList> groups;
    QHash<QString, int> groupOf;
    for (const QString& id : members) {
        const QString root = find(id);
        if (!groupOf.contains(root)) {
            groupOf[root] = int(groups.size());
            groups.append(QStringList());
        }
        groups[groupOf[root]] << id;
    }
    for (qsizetype g = 1; g < groups.size(); ++g) {
        CanvasEdge e;
        e.id = QStringLiteral("e_") + QString::number(firstEdgeNumber + g - 1);
        e.fromNode = groups[0].first();
        e.toNode = groups[g].first();
        data.edges << e;
    }
}

}  // namespace canvas_ai_generation
