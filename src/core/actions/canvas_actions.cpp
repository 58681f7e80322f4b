// generate_canvas: the model proposes a graph as JSON, existing notes join as
// note-reference nodes, and the cleaned graph goes to the open canvas.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/agent_api/injected_content_sanitizer.h"
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/derived/derived_service.h"
#include "utils/bilingual.h"

#include <QtCore/QRegularExpression>

namespace tessik::detail_canvas_actions {

using action_defs::param;

QString previewText(const Json& params, const WorkspaceContext&) {
    const QString topic = action_params::textOr(params, "topic");
    const qsizetype notes = action_params::textList(params, "noteIds").value_or(QStringList()).size();
    const QString query = action_params::textOr(params, "searchQuery").trimmed();
    QString en = QStringLiteral("Generate a canvas about \"%1\"").arg(topic);
    QString zh = QStringLiteral("生成关于「%1」的画板").arg(topic);
    if (notes > 0) {
        en += QStringLiteral(" including %1 note(s)").arg(notes);
        zh += QStringLiteral("，包含 %1 个笔记引用").arg(notes);
    }
    if (!query.isEmpty()) {
        en += QStringLiteral(" + search knowledge base for \"%1\"").arg(query);
        zh += QStringLiteral("，搜索知识库「%1」").arg(query);
    }
    return bilingual(en + QLatin1Char('.'), zh + QStringLiteral("。"));
}

QString systemPrompt(bool zh, int nodeCount, const QStringList& labels) {
    QStringList lines;
    if (zh) {
        lines << QStringLiteral("你是画板内容生成器。根据用户提供的主题，生成一个完整连通的结构图。") << QStringLiteral("严格返回 JSON 格式，不要附加其他文字：")
              << QStringLiteral(R"({"nodes":[{"id":"1","label":"节点名称"}],"edges":[{"from":"1","to":"2","label":"关系描述"}]})")
              << QStringLiteral("要求：") << QStringLiteral("- 节点 %1 个左右，label 简短（2-8字）").arg(nodeCount)
              << QStringLiteral("- 所有节点必须通过 edges 连成一个整体，不能有孤立的子图") << QStringLiteral("- edges 的 label 描述两个节点之间的具体关系");
        if (!labels.isEmpty()) {
            lines << QString() << QStringLiteral("画板上已有以下节点：") + labels.join(QStringLiteral("、")) + QStringLiteral("。")
                  << QStringLiteral("请生成与这些已有节点相关的新节点，并用 edges 将新节点与已有节点连接起来。")
                  << QStringLiteral(R"(已有节点的 id 使用 "e_" 前缀（如 "e_0", "e_1" ...，按上面列出的顺序）。)")
                  << QStringLiteral(R"(新节点的 id 使用数字（如 "1", "2" ...）。)");
        }
    } else {
        lines << QStringLiteral("You are a canvas content generator. Given a topic, produce a fully connected structure diagram.")
              << QStringLiteral("Return ONLY valid JSON, no extra text:")
              << QStringLiteral(R"({"nodes":[{"id":"1","label":"Node name"}],"edges":[{"from":"1","to":"2","label":"relationship"}]})")
              << QStringLiteral("Requirements:") << QStringLiteral("- About %1 nodes with short labels (2-8 words)").arg(nodeCount)
              << QStringLiteral("- All nodes MUST be connected as one graph — no isolated subgraphs")
              << QStringLiteral("- Edge labels describe the specific relationship between two nodes");
        if (!labels.isEmpty()) {
            lines << QString() << QStringLiteral("The canvas already has these nodes: ") + labels.join(QStringLiteral(", ")) + QLatin1Char('.')
                  << QStringLiteral("Generate new nodes related to these existing ones and create edges connecting them.")
                  << QStringLiteral(R"(Use "e_0", "e_1", ... as IDs for existing nodes (in the order listed above).)")
                  << QStringLiteral(R"(Use "1", "2", ... as IDs for new nodes.)");
        }
    }
    return lines.join(QLatin1Char('\n'));
}

struct NoteSource {
    QString id;
    QString title;
    QString text;
};

NoteSource sourceOf(const QString& id) {
    const std::optional<SearchIndexEntry> entry = DerivedService::instance().getSearchEntry(id);
    if (!entry) return {id, id, QString()};
    return {id, entry->title, entry->plainText};
}

QString userPrompt(bool zh, const QString& topic, const QList<NoteSource>& notes) {
    QString out = topic;
    if (notes.isEmpty()) return out;
    QStringList lines;
    for (int i = 0; i < notes.size(); ++i) {
        QString text = notes[i].text;
        if (text.size() > 500) text = text.left(500) + QStringLiteral("...");
        QString line = QStringLiteral("- \"%1\" (id: \"nr_%2\")").arg(notes[i].title).arg(i);
        if (!text.isEmpty()) line += QStringLiteral("\n  Content: ") + text;
        lines << line;
    }
    if (zh) {
        out += QStringLiteral("\n\n请将以下笔记作为关键节点纳入画板（使用指定 id）。根据每篇笔记的实际内容判断它们之间的关系，用 edges 的 label 描述具体关系：\n") +
               lines.join(QLatin1Char('\n')) + QStringLiteral("\n这些笔记节点的 label 就用它们的标题。AI 可以补充相关概念作为 text 节点。");
    } else {
        out += QStringLiteral("\n\nInclude these notes as key nodes (use the specified ids). Analyze each note's content to determine real "
                              "relationships between them. Use edge labels to describe specific relationships:\n") +
               lines.join(QLatin1Char('\n')) + QStringLiteral("\nUse their titles as node labels. You may add supplementary concept nodes.");
    }
    return out;
}

// The model's JSON object, with a surrounding code fence removed.
Json decodeReply(const QString& reply) {
    QString text = reply.trimmed();
    if (text.startsWith(QLatin1String("```"))) {
        static const QRegularExpression opening(QStringLiteral("^```[A-Za-z0-9_-]*\\n?"));
        static const QRegularExpression closing(QStringLiteral("\\n?```$"));
        text.remove(opening);
        text.remove(closing);
    }
    std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) throw TypeError(QStringLiteral("the reply is not a JSON object"));
    return *parsed;
}

Json objectsOf(const Json& reply, const char* key) {
    Json out = Json::array();
    auto it = reply.find(key);
    if (it == reply.end() || !it->is_array()) return out;
    for (const Json& e : *it) {
        if (e.is_object()) out.push_back(e);
    }
    return out;
}

QCoro::Task<ActionResult> generateCanvas(Json params, WorkspaceContext context) {
    if (!AiService::instance().provider()) co_return ActionResult::failure(QStringLiteral("AI service is not configured."));
    const QString topic = action_params::textOr(params, "topic");
    if (topic.trimmed().isEmpty()) co_return ActionResult::failure(QStringLiteral("Topic is required."));
    QStringList noteIds = action_params::textList(params, "noteIds").value_or(QStringList());
    const int nodeCount = static_cast<int>(std::clamp<qint64>(action_params::integer(params, "nodeCount").value_or(8), 4, 20));
    const QString language = action_params::text(params, "locale").value_or(context.aiLanguageCode.value_or(QStringLiteral("en")));
    const bool zh = language == QLatin1String("zh");
    const QString query = action_params::textOr(params, "searchQuery").trimmed();
    if (!query.isEmpty()) {
        QStringList set = noteIds;
        set.removeDuplicates();
        for (const SearchResult& r : DerivedService::instance().searchNotes(query, 6)) {
            if (!set.contains(r.noteId)) set << r.noteId;
        }
        if (EmbeddingService::instance().isAvailable()) {
            try {
                const QList<EmbeddingHit> hits = co_await EmbeddingService::instance().search(query, 6, 0.3);
                for (const EmbeddingHit& h : hits) {
                    if (!set.contains(h.noteId)) set << h.noteId;
                }
            } catch (...) {
                // Semantic matches are extra; the keyword ones stand alone.
            }
        }
        noteIds = set.mid(0, 10);
    }

    QList<NoteSource> notes;
    for (const QString& id : noteIds) notes << sourceOf(id);
    std::exception_ptr failure;
    Json nodes;
    Json edges;
    bool rendered = false;
    try {
        const QStringList labels =
            context.callbacks.getCanvasLabels ? context.callbacks.getCanvasLabels().value_or(QStringList()) : QStringList();
        AiRequest request;
        request.systemPrompt = systemPrompt(zh, nodeCount, labels);
        request.userPrompt = userPrompt(zh, topic.trimmed(), notes);
        request.temperature = 0.7;
        request.maxTokens = 2000;
        request.jsonMode = true;
        const AiResult result = co_await AiService::instance().complete(std::move(request));
        const Json reply = decodeReply(result.text);
        nodes = objectsOf(reply, "nodes");
        edges = objectsOf(reply, "edges");
        if (!nodes.empty()) {
            // A web embed of another scheme is dropped, the rest kept.
            Json kept = Json::array();
            for (const Json& n : nodes) {
                if (isAllowedCanvasNode(n)) kept.push_back(n);
            }
            Json graph = Json{{"nodes", std::move(kept)}, {"edges", edges}};
            sanitizeInjectedCanvasInPlace(graph);
            nodes = graph["nodes"];
            edges = graph["edges"];
        }
        if (!nodes.empty() && context.callbacks.insertCanvas) {
            Json canvas = Json{{"nodes", nodes}, {"edges", edges}};
            if (!notes.isEmpty()) {
                Json refs = Json::object();
                for (int i = 0; i < notes.size(); ++i) {
                    refs[json::toStd(QStringLiteral("nr_%1").arg(i))] =
                        Json{{"noteId", json::toStd(notes[i].id)},
                             {"title", json::toStd(notes[i].title.isEmpty() ? notes[i].id : notes[i].title)}};
                }
                canvas["noteRefs"] = std::move(refs);
            }
            const std::optional<bool> answer = co_await context.callbacks.insertCanvas(std::move(canvas));
            rendered = answer.value_or(false);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return ActionResult::failure(QStringLiteral("AI generation failed: ") + actionErrorText(failure).left(100));
    if (nodes.empty()) co_return ActionResult::failure(QStringLiteral("AI returned empty graph."));
    const qsizetype nodeTotal = nodes.size();
    const qsizetype edgeTotal = edges.size();
    Json data = Json::object();
    data["nodes"] = std::move(nodes);
    data["edges"] = std::move(edges);
    data["topic"] = json::toStd(topic);
    data["rendered"] = rendered;
    const QString message =
        zh ? QStringLiteral("已生成 %1 个节点和 %2 条连线的画板").arg(nodeTotal).arg(edgeTotal) +
                 (rendered ? QStringLiteral("（已渲染到画板）") : QStringLiteral("（当前无活跃画板，数据已返回）"))
           : QStringLiteral("Generated canvas with %1 nodes and %2 edges").arg(nodeTotal).arg(edgeTotal) +
                 (rendered ? QStringLiteral(" (rendered to canvas)") : QStringLiteral(" (no active canvas, data returned)"));
    co_return ActionResult::ok(ActionResultType::simple, std::move(data), message);
}

}  // namespace tessik::detail_canvas_actions

const ActionSet& canvasActions() {
    using namespace tessik::detail_canvas_actions;
    static const ActionSet set = [] {
        auto d = std::make_shared<ActionDef>();
        d->name = QStringLiteral("generate_canvas");
        d->description = QStringLiteral(
            "Generate an infinite canvas (whiteboard) with nodes and edges from a topic. Use this when the user asks to create a canvas, "
            "whiteboard, or mind map. Optionally pass noteIds to include existing notes as note-reference nodes (displayed by title, not "
            "ID). Nodes without a matching noteId are created as text cards with AI-generated labels.");
        d->category = ActionCategory::note;
        d->params = {
            param(QStringLiteral("topic"), ActionParamType::string, true, QStringLiteral("The topic or theme for the canvas")),
            param(QStringLiteral("noteIds"), ActionParamType::stringArray, false,
                  QStringLiteral("Optional list of note IDs to include as note-reference nodes. Each note is displayed by its title. AI "
                                 "will generate relationships between these notes and add supplementary text nodes.")),
            param(QStringLiteral("searchQuery"), ActionParamType::string, false,
                  QStringLiteral("Optional search query to find related notes in the knowledge base. Matched notes become "
                                 "note-reference nodes (displayed by title). AI supplements with text nodes. Use this for hybrid mode "
                                 "(knowledge base + AI generation).")),
            param(QStringLiteral("nodeCount"), ActionParamType::int_, false, QStringLiteral("Target number of nodes (6-20, default 8)")),
            param(QStringLiteral("locale"), ActionParamType::string, false,
                  QStringLiteral("Output language: \"zh\" for Chinese, \"en\" for English (default: \"en\")")),
        };
        d->execute = generateCanvas;
        d->safety = ActionSafety::confirmation;
        d->preview = action_defs::previewOf(previewText);
        return ActionSet{d};
    }();
    return set;
}
