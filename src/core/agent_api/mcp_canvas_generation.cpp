#include "core/agent_api/mcp_canvas_generation.h"

namespace tessik::detail_mcp_canvas_generation {

// The value's text form; "" when absent or null.
QString textOf(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return QString();
    if (it->is_string()) return json::toQ(it->get_ref<const std::string&>());
    return json::dumpString(*it);
}

QString lowerText(const Json& object, const char* key) { return textOf(object, key).toLower(); }

const char* const kEnglishHead = R"(You are a canvas content generator. Given a topic, produce a fully connected, visually rich knowledge map.
Return ONLY valid JSON, no extra text:
)";

const char* const kExample = R"({
  "kind": "concept_map",
  "nodes": [
    {"id":"1","label":"%1","emphasis":"hub","type":"text"},
    {"id":"g1","label":"%2","type":"group","children":["2","3"]},
    {"id":"2","label":"%3","emphasis":"pillar","type":"text"},
    {"id":"img1","label":"%4","type":"image","placeholder_query":"system architecture"},
    {"id":"web1","label":"%5","type":"web_embed","url":"https://example.com"}
  ],
  "edges": [
    {"from":"1","to":"2","weight":"strong","kind":"derives","label":"%6"}
  ]
})";

const char* const kEnglishRules = R"(

REQUIREMENTS:

1. Node count: about %1 nodes total.

2. Node types — use the full palette (allowed set: [%2]):
   - "text": ordinary concept (use most often)
   - "note_ref": reference an existing knowledge base note (only when its id is in the provided list)
%3   Mix at least 3 types in the output (don't make all nodes "text").
%4
4. Edge density: aim for AT LEAST %5 edges (= ceil(nodeCount * %6)).
   Cross-cutting connections between pillars are required to avoid pure tree shapes.

5. Edge labels — style is "%7":
   - "none": omit "label" entirely
   - "minimal": ONLY label edges from the hub node, 1-3 words each
   - "short": label every edge, 1-4 words
   - "verbose": detailed phrases (legacy behavior)

6. Edge semantics — assign each edge:
   - "weight": "strong" (defining relations) | "normal" (default) | "weak" (loose associations)
   - "kind": "cause" (A causes B) | "derives" (A is part of/derived from B) | "related" (peers) | "contrast" (opposites)

7. Top-level "kind" — semantic intent for layout:
   - "mindmap" / "hierarchy": tree-shaped
   - "workflow" / "process" / "sequence": step sequence
   - "concept_map" / "network" / "relationships": many-to-many (RECOMMENDED for rich maps)

8. Edge direction: from = parent/upstream/source, to = child/downstream/target.

9. Connectivity: every node MUST be reachable; no isolated subgraphs.)";

const char* const kEnglishEmphasis = R"(3. Emphasis — assign each node:
   - "hub": exactly 1 central node
   - "pillar": 3-5 main sub-pillars connected to hub
   - "normal": most other nodes (default)
   - "detail": leaf-level details)";

const char* const kChineseHead = "你是画板内容生成器。给定一个主题，生成信息丰富、视觉饱满的知识图。\n严格返回 JSON 格式，不要附加其他文字：\n";

const char* const kChineseRules = R"(

要求：

1. 节点总数 ≈ %1。

2. 节点类型 — 充分用上多样性（允许集合：[%2]）：
   - "text": 普通概念（最常用）
   - "note_ref": 引用知识库笔记（仅当 id 在下方提供的列表中时使用）
%3   每次输出至少混合 3 种类型（不要全是 "text"）。
%4
4. 边密度：至少要有 %5 条 edges（≈ 节点数 × %6）。
   pillar 之间需要有横向连接，避免成纯树状。

5. edges 的 "label" 字段啰嗦度（edgeLabelStyle = "%7"）：
   - "none": 完全不写 label
   - "minimal": 仅 hub 节点出去的边带 label，每条 1-3 字
   - "short": 每条边都带 label，1-4 字
   - "verbose": 详细短语（旧风格）

6. 边语义 — 每条边都给：
   - "weight": "strong"（关键关系） / "normal"（默认） / "weak"（弱关联）
   - "kind": "cause"（A 导致 B） / "derives"（A 是 B 的一部分） / "related"（同级关联） / "contrast"（对比）

7. 顶层 "kind" 字段 — 排版意图：
   · "mindmap" / "hierarchy" — 树状
   · "workflow" / "process" / "sequence" — 步骤序列
   · "concept_map" / "network" / "relationships" — 多对多（**信息丰富的图首选**）

8. 边方向：from = 父/上游/起点，to = 子/下游/终点。

9. 连通性：每个节点必须可达，不能有孤立子图。)";

const char* const kChineseEmphasis = R"(3. emphasis 字段（节点重要性分层）：
   - "hub": 恰好 1 个核心节点
   - "pillar": 3-5 个主要支柱节点（连到 hub）
   - "normal": 其余大部分节点（默认）
   - "detail": 叶子层细节)";

QString factorText(double f) {
    QString s = QString::number(f, 'f', 6);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s += QLatin1Char('0');
    return s;
}

}  // namespace tessik::detail_mcp_canvas_generation

namespace mcp_canvas {

const QStringList& nodePalette() {
    static const QStringList p = {QStringLiteral("#D0DEF0"), QStringLiteral("#D0E8D0"), QStringLiteral("#F0E8D0"),
                                  QStringLiteral("#E0D0F0"), QStringLiteral("#F5D0D0"), QStringLiteral("#D0F0E8"),
                                  QStringLiteral("#F0DFC0"), QStringLiteral("#E8E0F0")};
    return p;
}

const QStringList& clusterPalette() {
    static const QStringList p = nodePalette().mid(0, 6);
    return p;
}

QString buildCanvasV2SystemPrompt(const PromptOptions& o) {
    namespace d = tessik::detail_mcp_canvas_generation;
    QStringList quoted;
    for (const QString& t : o.nodeTypes) quoted << QLatin1Char('"') + t + QLatin1Char('"');
    QString lines;
    const QString cluster = QString::number(o.clusterHint);
    if (o.chinese) {
        if (o.nodeTypes.contains(QLatin1String("group"))) {
            lines += QStringLiteral("   - \"group\": %1 个分组节点，每组用 \"children\" 数组列出 2-5 个相关子节点的 id\n").arg(cluster);
        }
        if (o.nodeTypes.contains(QLatin1String("image"))) {
            lines += QStringLiteral("   - \"image\": 图/截图占位，\"placeholder_query\" 给 3-5 个搜索关键词\n");
        }
        if (o.nodeTypes.contains(QLatin1String("web_embed"))) {
            lines += QStringLiteral("   - \"web_embed\": 外部网页引用，\"url\" 给一个真实可信的 URL\n");
        }
    } else {
        if (o.nodeTypes.contains(QLatin1String("group"))) {
            lines += QStringLiteral("   - \"group\": cluster %1 groups, each grouping 2-5 related children via \"children\" array\n").arg(cluster);
        }
        if (o.nodeTypes.contains(QLatin1String("image"))) {
            lines += QStringLiteral("   - \"image\": placeholder for a diagram/screenshot, set \"placeholder_query\" to 3-5 search terms\n");
        }
        if (o.nodeTypes.contains(QLatin1String("web_embed"))) {
            lines += QStringLiteral("   - \"web_embed\": external reference, set \"url\" to a real reputable source URL\n");
        }
    }
    const QString emphasis =
        o.emphasis ? QLatin1Char('\n') + QString::fromUtf8(o.chinese ? d::kChineseEmphasis : d::kEnglishEmphasis) + QLatin1Char('\n')
                   : QString();
    const QString example =
        o.chinese ? QString::fromUtf8(d::kExample).arg(QStringLiteral("主题"), QStringLiteral("分组 A"), QStringLiteral("想法"),
                                                       QStringLiteral("系统架构图"), QStringLiteral("参考资料"), QStringLiteral("包含"))
                  : QString::fromUtf8(d::kExample).arg(QStringLiteral("Topic"), QStringLiteral("Cluster A"), QStringLiteral("Idea"),
                                                       QStringLiteral("Architecture diagram"), QStringLiteral("Reference"),
                                                       QStringLiteral("includes"));
    // Filled one by one: a value must never be read as a later placeholder.
    QString rules = QString::fromUtf8(o.chinese ? d::kChineseRules : d::kEnglishRules);
    rules = rules.arg(QString::number(o.nodeCount), quoted.join(QStringLiteral(", ")), lines, emphasis,
                      QString::number(o.minEdges), d::factorText(o.densityFactor), o.edgeLabelStyle);
    return QString::fromUtf8(o.chinese ? d::kChineseHead : d::kEnglishHead) + example + rules + o.noteSection;
}

Json agentApiLowerCaseMapKeys(const Json& object) {
    Json out = Json::object();
    if (!object.is_object()) return out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string key = json::toStd(json::toQ(it.key()).toLower());
        out.erase(key);
        out[key] = it.value();
    }
    return out;
}

QHash<QString, QString> assignCanvasV2ClusterColors(const Json& modelNodes) {
    namespace d = tessik::detail_mcp_canvas_generation;
    QHash<QString, QString> colors;
    int group = 0;
    for (const Json& node : modelNodes) {
        if (!node.is_object() || d::lowerText(node, "type") != QLatin1String("group")) continue;
        const QString color = clusterPalette()[group % clusterPalette().size()];
        ++group;
        if (node.contains("id") && !node["id"].is_null()) colors.insert(d::textOf(node, "id"), color);
        auto children = node.find("children");
        if (children != node.end() && children->is_array()) {
            for (const Json& c : *children) colors.insert(c.is_string() ? json::toQ(c.get_ref<const std::string&>()) : json::dumpString(c), color);
        }
    }
    return colors;
}

Json styleCanvasV2Node(const std::optional<QString>& clusterColor, const QString& paletteColor, int index, bool isHub,
                       const Json& modelNode, const QString& newId, const std::optional<Json>& noteRef) {
    namespace d = tessik::detail_mcp_canvas_generation;
    QString kind = d::lowerText(modelNode, "type");
    if (kind.isEmpty() && noteRef) kind = QStringLiteral("note_ref");
    else if (kind != QLatin1String("note_ref") && kind != QLatin1String("image") && kind != QLatin1String("web_embed") &&
             kind != QLatin1String("group")) {
        kind = QStringLiteral("text");
    }
    const QString emphasis = d::lowerText(modelNode, "emphasis");
    QString shape;
    double width = 200, height = 60;
    if (emphasis == QLatin1String("hub") || (emphasis.isEmpty() && isHub)) {
        shape = QStringLiteral("hexagon");
        width = 220;
        height = 72;
    } else if (emphasis == QLatin1String("pillar")) {
        shape = QStringLiteral("capsule");
        height = 64;
    } else if (emphasis == QLatin1String("detail")) {
        shape = QStringLiteral("rect");
        width = 160;
        height = 48;
    } else {
        shape = index % 2 == 0 ? QStringLiteral("rounded") : QStringLiteral("capsule");
    }
    Json extra = Json::object();
    if (kind == QLatin1String("note_ref")) {
        if (noteRef) {
            extra["target_note_id"] = (*noteRef)["noteId"];
            extra["target_title"] = (*noteRef)["title"];
        }
        width = 220, height = 80, shape = QStringLiteral("rounded");
    } else if (kind == QLatin1String("image")) {
        extra["placeholder_query"] = json::toStd(d::textOf(modelNode, "placeholder_query"));
        const QString mime = d::textOf(modelNode, "mime_hint");
        extra["mime"] = json::toStd(modelNode.contains("mime_hint") && !modelNode["mime_hint"].is_null() ? mime : QStringLiteral("image/placeholder"));
        width = 240, height = 160, shape = QStringLiteral("rounded");
    } else if (kind == QLatin1String("web_embed")) {
        extra["url"] = json::toStd(d::textOf(modelNode, "url"));
        extra["embed_title"] = json::toStd(d::textOf(modelNode, "label"));
        width = 260, height = 100, shape = QStringLiteral("rounded");
    } else if (kind == QLatin1String("group")) {
        extra["label"] = json::toStd(d::textOf(modelNode, "label"));
        Json children = Json::array();
        if (auto c = modelNode.find("children"); c != modelNode.end() && c->is_array()) {
            for (const Json& child : *c) children.push_back(child.is_string() ? child : Json(json::toStd(json::dumpString(child))));
        }
        extra["children"] = std::move(children);
        width = 320, height = 240, shape = QStringLiteral("rect");
    } else {
        extra["text"] = json::toStd(d::textOf(modelNode, "label"));
    }
    Json out = Json::object();
    out["id"] = json::toStd(newId);
    out["type"] = json::toStd(kind);
    out["x"] = 0.0;
    out["y"] = 0.0;
    out["width"] = width;
    out["height"] = height;
    out["color"] = json::toStd(clusterColor.value_or(paletteColor));
    out["shape"] = json::toStd(shape);
    for (auto it = extra.begin(); it != extra.end(); ++it) out[it.key()] = it.value();
    return out;
}

Json styleCanvasV2Edge(const QString& newId, const QString& edgeLabelStyle, const QString& from,
                       const std::optional<QString>& hubId, const Json& modelEdge, const QString& to) {
    namespace d = tessik::detail_mcp_canvas_generation;
    const bool hasWeight = modelEdge.contains("weight") && !modelEdge["weight"].is_null();
    const QString weight = hasWeight ? d::lowerText(modelEdge, "weight") : QStringLiteral("normal");
    const QString kind = d::lowerText(modelEdge, "kind");
    const QString arrow = d::lowerText(modelEdge, "arrow");
    double width = weight == QLatin1String("strong") ? 3.0 : weight == QLatin1String("weak") ? 1.0 : 1.5;
    bool dashed = modelEdge.contains("dashed") && modelEdge["dashed"].is_boolean() && modelEdge["dashed"].get<bool>();
    if (kind == QLatin1String("contrast")) dashed = true;
    else if (kind == QLatin1String("derives") && width < 1.5) width = 1.5;
    else if (kind == QLatin1String("related") && (weight == QLatin1String("normal") || weight.isEmpty())) width = 1.0;
    QString label = d::textOf(modelEdge, "label");
    if (edgeLabelStyle == QLatin1String("none")) label.clear();
    if (edgeLabelStyle == QLatin1String("minimal") && (!hubId || d::textOf(modelEdge, "from") != *hubId)) label.clear();
    Json out = Json::object();
    out["id"] = json::toStd(newId);
    out["from"] = json::toStd(from);
    out["to"] = json::toStd(to);
    if (!label.isEmpty()) out["label"] = json::toStd(label);
    out["stroke_width"] = width;
    if (dashed) out["dashed"] = true;
    if (arrow == QLatin1String("forward") || arrow == QLatin1String("backward") || arrow == QLatin1String("both") ||
        arrow == QLatin1String("none")) {
        out["arrow_mode"] = json::toStd(arrow);
    }
    return out;
}

}  // namespace mcp_canvas
