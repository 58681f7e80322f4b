// generate_canvas: the app's own model draws a knowledge map on a topic,
// around notes of the vault, and the map may go into a note as a canvas.
#include "core/agent_api/agent_api_controller.h"

#include "core/agent_api/agent_api_values.h"
#include "core/agent_api/injected_content_sanitizer.h"
#include "core/agent_api/mcp_canvas_generation.h"
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/derived/derived_service.h"
#include "core/layout/intent_layout_router.h"
#include "core/layout/layout_factory.h"
#include "models/note_model.h"
#include "models/primary_json_inject.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QPair>
#include <QtCore/QPointF>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessik::detail_agent_api_mcp_canvas {

namespace v = agent_api_values;

// A fenced answer is read as if unfenced.
QString unfenced(QString text) {
    text = text.trimmed();
    if (!text.startsWith(QLatin1String("```"))) return text;
    qsizetype at = 3;
    while (at < text.size() && (text[at].isLetterOrNumber() || text[at] == QLatin1Char('_'))) ++at;
    if (at < text.size() && text[at] == QLatin1Char('\r')) ++at;
    if (at < text.size() && text[at] == QLatin1Char('\n')) ++at;
    text = text.mid(at);
    if (text.endsWith(QLatin1String("```"))) {
        text.chop(3);
        if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    }
    return text;
}

// A member's text form; "" when absent or null.
QString textOf(const Json& o, const char* key) {
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return QString();
    return o[key].is_string() ? json::toQ(o[key].get_ref<const std::string&>()) : json::dumpString(o[key]);
}

QString modelIdOf(const Json& node, int index) {
    return node.is_object() && node.contains("id") && !node["id"].is_null() ? textOf(node, "id") : QString::number(index);
}

// The id most edge ends name, the first reached on a tie; none without edges.
std::optional<QString> hubOf(const Json& edges) {
    QHash<QString, int> touches;
    QStringList reached;
    for (const Json& e : edges) {
        for (const char* end : {"from", "to"}) {
            const QString id = textOf(e, end);
            if (!touches.contains(id)) reached << id;
            ++touches[id];
        }
    }
    std::optional<QString> hub;
    int best = 0;
    for (const QString& id : reached) {
        if (touches.value(id) > best) {
            best = touches.value(id);
            hub = id;
        }
    }
    return hub;
}

struct Attempt {
    Json nodes = Json::array();  // the model's, keys lower-cased
    Json edges = Json::array();
    Json canvasNodes = Json::array();
    Json canvasEdges = Json::array();
    std::optional<QString> kind;
};

// One answer turned into canvas nodes and edges.
Attempt readAnswer(const QString& answer, qint64 t, const QHash<QString, Json>& noteRefs) {
    std::optional<Json> parsed = json::parse(unfenced(answer));
    if (!parsed || !parsed->is_object()) throw StateError(QStringLiteral("the model's answer is not a JSON object"));
    const Json top = mcp_canvas::agentApiLowerCaseMapKeys(*parsed);
    Attempt a;
    if (top.contains("kind") && top["kind"].is_string()) a.kind = json::str(top, "kind");
    for (const char* key : {"nodes", "edges"}) {
        auto it = top.find(key);
        if (it == top.end() || !it->is_array()) continue;
        Json& into = std::string(key) == "nodes" ? a.nodes : a.edges;
        for (const Json& item : *it) into.push_back(item.is_object() ? mcp_canvas::agentApiLowerCaseMapKeys(item) : item);
    }
    const std::optional<QString> hub = hubOf(a.edges);
    const QHash<QString, QString> clusters = mcp_canvas::assignCanvasV2ClusterColors(a.nodes);
    QHash<QString, QString> idMap;
    for (int j = 0; j < int(a.nodes.size()); ++j) {
        const Json& node = a.nodes[j];
        const QString modelId = modelIdOf(node, j);
        const QString newId = QStringLiteral("n_%1").arg(t + j);
        idMap.insert(modelId, newId);
        const std::optional<QString> cluster = clusters.contains(modelId) ? std::optional<QString>(clusters.value(modelId)) : std::nullopt;
        const std::optional<Json> ref = noteRefs.contains(modelId) ? std::optional<Json>(noteRefs.value(modelId)) : std::nullopt;
        a.canvasNodes.push_back(mcp_canvas::styleCanvasV2Node(cluster, mcp_canvas::nodePalette()[j % 8], j, hub && *hub == modelId,
                                                              node.is_object() ? node : Json::object(), newId, ref));
    }
    for (Json& node : a.canvasNodes) {
        if (node["type"] != "group") continue;
        Json kept = Json::array();
        for (const Json& c : node["children"]) {
            const QString child = json::toQ(c.get<std::string>());
            if (idMap.contains(child)) kept.push_back(json::toStd(idMap.value(child)));
        }
        node["children"] = std::move(kept);
    }
    return a;
}

void addEdges(Attempt& a, qint64 t, const QString& labelStyle) {
    QHash<QString, QString> idMap;
    for (int j = 0; j < int(a.nodes.size()); ++j) idMap.insert(modelIdOf(a.nodes[j], j), QStringLiteral("n_%1").arg(t + j));
    const std::optional<QString> hub = hubOf(a.edges);
    for (int j = 0; j < int(a.edges.size()); ++j) {
        const Json& e = a.edges[j];
        const QString from = textOf(e, "from"), to = textOf(e, "to");
        if (!idMap.contains(from) || !idMap.contains(to)) continue;
        a.canvasEdges.push_back(mcp_canvas::styleCanvasV2Edge(QStringLiteral("e_%1").arg(t + j + 1000), labelStyle, idMap.value(from), hub,
                                                              e.is_object() ? e : Json::object(), idMap.value(to)));
    }
}

// Places the nodes by the engine the factory gives for the decision, turns
// a top-down drawing's edges to point down and gives bent edges their
// waypoints; the grid when any step fails. Returns whether the engine's
// result placed them.
bool placeNodes(Attempt& a, const IntentLayoutDecision& decision, const LayoutInput& input) {
    std::optional<LayoutResult> seeds;
    if (decision.algorithm == LayoutAlgorithm::forceDirected) {
        seeds.emplace();
        for (int j = 0; j < int(input.nodes.size()); ++j) seeds->positions.insert(input.nodes[j].id, QPointF((j % 4) * 220, (j / 4) * 160));
    }
    try {
        const LayoutEngineResolution resolution = LayoutFactory::resolve(decision.algorithm, input, seeds);
        const LayoutResult placed = resolution.engine->compute(input);
        if (placed.positions.isEmpty()) throw std::runtime_error("no positions");
        Json nodes = a.canvasNodes;
        for (Json& node : nodes) {
            const QString id = json::str(node, "id");
            const auto c = placed.positions.constFind(id);
            if (c == placed.positions.constEnd()) continue;
            node["x"] = c->x() - node["width"].get<double>() / 2;
            node["y"] = c->y() - node["height"].get<double>() / 2;
        }
        Json edges = a.canvasEdges;
        intent_layout_router::normalizeEdgeOrientation(edges, placed.positions, decision.algorithm);
        QHash<QPair<QString, QString>, QList<QPointF>> bends;
        for (const LayoutRoutedEdge& r : placed.edges) {
            if (!r.points.isEmpty()) bends.insert({r.from, r.to}, r.points);
        }
        for (Json& e : edges) {
            const QString from = json::str(e, "from"), to = json::str(e, "to");
            QList<QPointF> points;
            if (const auto f = bends.constFind({from, to}); f != bends.constEnd()) {
                points = *f;
            } else if (const auto r = bends.constFind({to, from}); r != bends.constEnd()) {
                points = *r;
                std::reverse(points.begin(), points.end());
            } else {
                continue;
            }
            Json list = Json::array();
            for (const QPointF& p : points) list.push_back(Json::array({p.x(), p.y()}));
            e["waypoints"] = std::move(list);
        }
        a.canvasNodes = std::move(nodes);
        a.canvasEdges = std::move(edges);
        return true;
    } catch (const std::exception&) {
        for (int j = 0; j < int(a.canvasNodes.size()); ++j) {
            a.canvasNodes[j]["x"] = double((j % 4) * 200);
            a.canvasNodes[j]["y"] = double((j / 4) * 150);
        }
        return false;
    }
}

Json viewportOf(const Attempt& a, bool placed) {
    Json vp = Json{{"x", 0.0}, {"y", 0.0}, {"zoom", 1.0}};
    if (!placed || a.canvasNodes.empty()) return vp;
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const Json& n : a.canvasNodes) {
        const double x = n["x"].get<double>(), y = n["y"].get<double>();
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x + n["width"].get<double>());
        maxY = std::max(maxY, y + n["height"].get<double>());
    }
    const double w = maxX - minX, h = maxY - minY;
    if (!std::isfinite(minX) || !std::isfinite(maxX) || w <= 0 || h <= 0) return vp;
    vp["x"] = 80 - minX;
    vp["y"] = 80 - minY;
    vp["zoom"] = std::clamp(std::min(1200 / (w + 160), 800 / (h + 160)), 0.5, 1.5);
    return vp;
}

}  // namespace tessik::detail_agent_api_mcp_canvas

QCoro::Task<Json> AgentApiController::mcpGenerateCanvas(Json arguments) {
    namespace d = tessik::detail_agent_api_mcp_canvas;
    namespace v = agent_api_values;
    const auto noteIdArg = arguments.find("noteId");
    const bool writes = noteIdArg != arguments.end() && noteIdArg->is_string() && !noteIdArg->get_ref<const std::string&>().empty();
    // The tool reads notes whenever it runs, and changes one when asked to.
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    if (writes) {
        if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    }
    if (!AiService::instance().provider()) co_return v::error(QStringLiteral("AI provider is not configured"), 503);
    const QString topicArg = v::text(arguments, "topic").value_or(QString());
    const QString topic = topicArg.trimmed();
    if (topic.isEmpty()) co_return v::error(QStringLiteral("topic is required"), 400);
    const QString noteId = writes ? json::toQ(noteIdArg->get<std::string>()) : QString();
    if (writes && !isValidInjectCanvasNoteId(noteId)) co_return v::error(QStringLiteral("Invalid noteId format"), 400);

    if (arguments.contains("nodeCount") && !arguments["nodeCount"].is_null() && !arguments["nodeCount"].is_number_integer()) {
        throw TypeError(QStringLiteral("\"nodeCount\" must be an integer"), QStringLiteral("“nodeCount”必须是整数"));
    }
    const Json wanted = arguments.value("nodeCount", Json(8));
    const int nodeCount = std::clamp(wanted.is_number_integer() ? wanted.get<int>() : 8, 4, 20);
    const bool chinese = v::text(arguments, "locale").value_or(QStringLiteral("en")) == QLatin1String("zh");
    QString labelStyle = v::text(arguments, "edgeLabelStyle").value_or(QStringLiteral("minimal")).toLower();
    if (!QStringList{QStringLiteral("none"), QStringLiteral("minimal"), QStringLiteral("short"), QStringLiteral("verbose")}.contains(labelStyle)) {
        labelStyle = QStringLiteral("minimal");
    }
    const QString density = v::text(arguments, "densityHint").value_or(QStringLiteral("dense")).toLower();
    const double factor = density == QLatin1String("sparse") ? 1.0 : density == QLatin1String("normal") ? 1.2 : 1.5;
    const int minEdges = int(std::ceil(nodeCount * factor - 1e-9));
    int clusterHint = 4;
    if (auto c = arguments.find("clusterHint"); c != arguments.end() && c->is_number()) {
        clusterHint = std::clamp(int(std::trunc(c->get<double>())), 0, 10);
    }
    const bool emphasis = v::boolean(arguments, "enableEmphasis").value_or(true);
    const QStringList allTypes = {QStringLiteral("text"), QStringLiteral("note_ref"), QStringLiteral("group"), QStringLiteral("image"),
                                  QStringLiteral("web_embed")};
    QStringList nodeTypes;
    for (const QString& t : v::textList(arguments, "nodeTypes").value_or(QStringList())) {
        const QString lower = t.toLower();
        if (allTypes.contains(lower) && !nodeTypes.contains(lower)) nodeTypes << lower;
    }
    if (nodeTypes.isEmpty()) nodeTypes = allTypes;

    QStringList ids = v::textList(arguments, "noteIds").value_or(QStringList());
    const QString query = v::text(arguments, "searchQuery").value_or(QString()).trimmed();
    if (!query.isEmpty()) {
        ids.removeDuplicates();
        for (const SearchResult& hit : DerivedService::instance().searchNotes(query, 6)) {
            if (!ids.contains(hit.noteId)) ids << hit.noteId;
        }
        EmbeddingService& embeddings = EmbeddingService::instance();
        if (embeddings.isAvailable()) {
            try {
                const QList<EmbeddingHit> hits = co_await embeddings.search(query, 6, 0.3);
                for (const EmbeddingHit& h : hits) {
                    if (!ids.contains(h.noteId)) ids << h.noteId;
                }
            } catch (...) {
            }
        }
        if (ids.size() > 10) ids = ids.mid(0, 10);
    }
    // A note with a note password gives its title only: an outside client is
    // not the user asking, so none of its text goes to the provider.
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    QHash<QString, Json> noteRefs;
    QStringList entries;
    for (int i = 0; i < int(ids.size()); ++i) {
        const std::shared_ptr<NoteEntry> listed = listedNote(ids[i]);
        const QString title = listed ? listed->title() : ids[i];
        const QString ref = QStringLiteral("nr_%1").arg(i);
        noteRefs.insert(ref, Json{{"noteId", json::toStd(ids[i])}, {"title", json::toStd(title)}});
        QString text;
        if (!repo->notePasswords().noteHasNp(ids[i])) {
            if (std::optional<SearchIndexEntry> entry = DerivedService::instance().getSearchEntry(ids[i])) text = entry->plainText;
        }
        if (text.size() > 500) text = text.left(500) + QStringLiteral("...");
        QString entryText = QStringLiteral("- \"%1\" (id: \"%2\")").arg(title, ref);
        if (!text.isEmpty()) entryText += QStringLiteral("\n  Content: ") + text;
        entries << entryText;
    }
    QString section;
    if (!entries.isEmpty()) {
        section = chinese ? QStringLiteral("\n\n请将以下笔记作为关键节点纳入画板（使用指定 id）。根据每篇笔记的实际内容判断它们之间的关系：\n") +
                                entries.join(QLatin1Char('\n')) + QStringLiteral("\n这些笔记节点的 label 就用它们的标题。")
                          : QStringLiteral("\n\nInclude these notes as key nodes (use the specified ids). Analyze each note's content to "
                                           "determine real relationships:\n") +
                                entries.join(QLatin1Char('\n')) + QStringLiteral("\nUse their titles as node labels.");
    }
    mcp_canvas::PromptOptions prompt;
    prompt.nodeTypes = nodeTypes;
    prompt.nodeCount = nodeCount;
    prompt.clusterHint = clusterHint;
    prompt.edgeLabelStyle = labelStyle;
    prompt.emphasis = emphasis;
    prompt.chinese = chinese;
    prompt.densityFactor = factor;
    prompt.minEdges = minEdges;
    prompt.noteSection = section;
    const QString system = mcp_canvas::buildCanvasV2SystemPrompt(prompt);

    const qint64 t = QDateTime::currentMSecsSinceEpoch() * 1000;
    d::Attempt kept;
    try {
        for (int attempt = 0; attempt < 2; ++attempt) {
            AiRequest ai;
            ai.systemPrompt = system;
            if (attempt == 1) {
                ai.systemPrompt += QStringLiteral("\n\nIMPORTANT: your previous attempt produced only %1 edges, but the target is at least %2. "
                                                  "Add more cross-cutting connections between pillars and detail nodes — the graph should "
                                                  "look richly interconnected, not a tree.")
                                       .arg(kept.canvasEdges.size())
                                       .arg(minEdges);
            }
            ai.userPrompt = topic;
            ai.temperature = 0.7;
            ai.maxTokens = 2000;
            ai.jsonMode = true;
            const AiResult answer = co_await AiService::instance().complete(ai, QStringLiteral("agent_api"));
            kept = d::readAnswer(answer.text, t, noteRefs);
            d::addEdges(kept, t, labelStyle);
            if (int(kept.canvasEdges.size()) >= minEdges) break;
        }
    } catch (const AiProviderException& e) {
        co_return v::error(AiService::sanitizeError(e.message()), e.statusCode().value_or(500));
    } catch (const std::exception& e) {
        co_return v::error(QStringLiteral("Canvas generation failed: ") + json::str(v::failure(e), "error"), 500);
    }

    const CanvasIntent intent = intent_layout_router::parseIntent(kept.kind);
    LayoutInput input;
    for (const Json& n : kept.canvasNodes) {
        LayoutNode ln;
        ln.id = json::str(n, "id");
        ln.label = n.contains("text") ? json::str(n, "text") : n.contains("target_title") ? json::str(n, "target_title") : QString();
        ln.width = n["width"].get<double>();
        ln.height = n["height"].get<double>();
        input.nodes << ln;
    }
    for (const Json& e : kept.canvasEdges) input.edges << LayoutRawEdge{json::str(e, "from"), json::str(e, "to")};
    const IntentLayoutDecision decision = intent_layout_router::pick(intent, input);
    const bool placed = d::placeNodes(kept, decision, input);

    Json canvas = Json::object();
    canvas["version"] = 1;
    canvas["nodes"] = kept.canvasNodes;
    canvas["edges"] = kept.canvasEdges;
    canvas["viewport"] = d::viewportOf(kept, placed);
    // A web embed the model pointed at a script or foreign scheme is dropped,
    // with its edges, rather than failing the whole map.
    QSet<QString> dropped;
    Json safeNodes = Json::array();
    for (const Json& n : canvas["nodes"]) {
        if (isAllowedCanvasNode(n)) safeNodes.push_back(n);
        else dropped.insert(json::str(n, "id"));
    }
    Json safeEdges = Json::array();
    for (const Json& e : canvas["edges"]) {
        if (!dropped.contains(json::str(e, "from")) && !dropped.contains(json::str(e, "to"))) safeEdges.push_back(e);
    }
    canvas["nodes"] = std::move(safeNodes);
    canvas["edges"] = std::move(safeEdges);
    sanitizeInjectedCanvasInPlace(canvas);

    Json out = Json::object();
    out["nodes"] = kept.nodes;
    out["edges"] = kept.edges;
    out["topic"] = json::toStd(topicArg);
    out["nodeCount"] = kept.nodes.size();
    out["edgeCount"] = kept.edges.size();
    out["layoutIntent"] = json::toStd(intent_layout_router::intentName(intent));
    out["layoutApplied"] = json::toStd(intent_layout_router::algorithmName(decision.algorithm));
    out["layoutReason"] = json::toStd(decision.layoutReason);
    if (noteIdArg != arguments.end() && noteIdArg->is_string()) {
        out["noteId"] = *noteIdArg;
        out["written"] = false;
    }
    if (!writes) co_return out;
    try {
        std::optional<Json> document;
        if (listedNote(noteId) || repo->recordCopy(noteId)) {
            std::optional<Json> read = co_await NoteService::instance().beginOutsideEdit(noteId);
            document = std::move(read);
        }
        if (!document) {
            out["writeError"] = json::toStd(QStringLiteral("Could not read Primary JSON for note ") + noteId);
            co_return out;
        }
        injectCanvasIntoPrimaryJson(QStringLiteral("append"), canvas, *document, t, QDateTime::currentMSecsSinceEpoch());
        co_await NoteService::instance().finishOutsideEdit(noteId, std::move(*document), nullptr);
        out["written"] = true;
    } catch (const std::exception& e) {
        co_return v::error(QStringLiteral("Canvas generation failed: ") + json::str(v::failure(e), "error"), 500);
    }
    co_return out;
}
