#pragma once
// A small registry of stand-in actions (one of each safety, one with a dot
// in its name) and replies in each provider family's own shape.
#include "core/actions/action_executor.h"
#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "core/ai/ai_types.h"

#include <QtCore/QStringList>

namespace agent_test {

struct RanAction {
    QString name;
    Json params;
};

inline ActionDefPtr standIn(const char* name, ActionCategory category, ActionSafety safety, QList<RanAction>* ran,
                            QStringList requiredContext = {}) {
    auto d = std::make_shared<ActionDef>();
    d->name = QString::fromLatin1(name);
    d->description = QStringLiteral("Stand-in ") + d->name;
    d->category = category;
    d->safety = safety;
    d->requiredContext = std::move(requiredContext);
    ActionParam id;
    id.name = QStringLiteral("noteId");
    id.description = QStringLiteral("The note");
    id.required = safety != ActionSafety::safe;
    d->params = {id};
    const QString n = d->name;
    d->execute = [n, ran](Json params, WorkspaceContext) -> QCoro::Task<ActionResult> {
        if (ran) ran->append({n, params});
        co_return ActionResult::ok(ActionResultType::simple, Json{{"ran", n.toStdString()}}, QStringLiteral("done"));
    };
    if (safety != ActionSafety::safe) {
        d->preview = [n](Json params, WorkspaceContext) -> QCoro::Task<ActionPreview> {
            co_return ActionPreview{n + QStringLiteral(" on ") + QString::fromStdString(params.value("noteId", std::string()))};
        };
    }
    return d;
}

inline ActionSet standInActions(QList<RanAction>* ran) {
    return {standIn("search_notes", ActionCategory::search, ActionSafety::safe, ran),
            standIn("decoration.list", ActionCategory::general, ActionSafety::safe, ran),
            standIn("rename_note", ActionCategory::editor, ActionSafety::confirmation, ran),
            standIn("rewrite_selection", ActionCategory::general, ActionSafety::confirmation, ran, {"selectedText"}),
            standIn("delete_note", ActionCategory::note, ActionSafety::dangerous, ran),
            standIn("export_pdf", ActionCategory::export_, ActionSafety::confirmation, ran),
            standIn("add_tag_to_note", ActionCategory::tag, ActionSafety::confirmation, ran),
            standIn("create_note", ActionCategory::note, ActionSafety::confirmation, ran),
            standIn("generate_canvas", ActionCategory::note, ActionSafety::confirmation, ran),
            standIn("generate_slides", ActionCategory::note, ActionSafety::confirmation, ran),
            standIn("import_notes", ActionCategory::general, ActionSafety::confirmation, ran),
            standIn("sync_now", ActionCategory::sync, ActionSafety::confirmation, ran)};
}

// A raw reply as the provider's completeWithTools hands it on: the model's
// tool names as it saw them (dots encoded).
inline Json familyReply(AiProviderType family, const QList<ParsedToolCall>& calls, const QString& text) {
    if (family == AiProviderType::anthropic) {
        Json content = Json::array();
        if (!text.isEmpty()) content.push_back(Json{{"type", "text"}, {"text", text.toStdString()}});
        for (const ParsedToolCall& c : calls) {
            content.push_back(Json{{"type", "tool_use"},
                                   {"id", c.id.toStdString()},
                                   {"name", ToolCallingAdapter::encodeToolName(c.toolName).toStdString()},
                                   {"input", c.params}});
        }
        return Json{{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"}, {"content", content},
                    {"stop_reason", calls.isEmpty() ? "end_turn" : "tool_use"}};
    }
    Json toolCalls = Json::array();
    for (const ParsedToolCall& c : calls) {
        Json function{{"name", ToolCallingAdapter::encodeToolName(c.toolName).toStdString()},
                      {"arguments", json::dumpString(c.params).toStdString()}};
        if (family == AiProviderType::ollama) function["arguments"] = c.params;  // Ollama sends an object
        toolCalls.push_back(Json{{"id", c.id.toStdString()}, {"type", "function"}, {"function", function}});
    }
    Json message{{"role", "assistant"}, {"content", text.toStdString()}};
    if (!calls.isEmpty()) message["tool_calls"] = toolCalls;
    if (family == AiProviderType::ollama) {
        return Json{{"model", "test-chat"}, {"message", message}, {"done", true}};
    }
    return Json{{"id", "chatcmpl-1"},
                {"object", "chat.completion"},
                {"choices", Json::array({Json{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}})}};
}

}  // namespace agent_test
