#include "core/ai/agent/adapters/tool_calling_adapter.h"

#include "utils/errors.h"
#include "utils/json_read.h"

namespace tessik::detail_tool_adapter {

Json objectOr(const Json& obj, const char* key) {
    const Json* v = json_read::lenientObject(obj, key);
    return v ? *v : Json::object();
}

}  // namespace tessik::detail_tool_adapter

Json ParsedToolCall::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["toolName"] = toolName.toStdString();
    j["params"] = params.is_object() ? params : Json::object();
    return j;
}

ParsedToolCall ParsedToolCall::fromJson(const Json& j) {
    using namespace tessik::detail_tool_adapter;
    ParsedToolCall c;
    if (!j.is_object()) return c;
    c.id = json_read::lenientString(j, "id");
    c.toolName = json_read::lenientString(j, "toolName");
    c.params = objectOr(j, "params");
    return c;
}

QString ToolCallingAdapter::encodeToolName(const QString& actionName) {
    QString out = actionName;
    return out.replace(QLatin1Char('.'), QLatin1Char('-'));
}

QString ToolCallingAdapter::decodeToolName(const QString& toolName) {
    QString out = toolName;
    return out.replace(QLatin1Char('-'), QLatin1Char('.'));
}

// ---- OpenAI family ---------------------------------------------------------

QList<Json> OpenAiToolAdapter::formatTools(const ActionSet& actions) const {
    QList<Json> out;
    for (const ActionDefPtr& a : actions) {
        Json tool = a->toJsonSchema();
        tool["function"]["name"] = encodeToolName(a->name).toStdString();
        out.append(std::move(tool));
    }
    return out;
}

Json OpenAiToolAdapter::formatAssistantToolCallMessage(const QList<ParsedToolCall>& calls,
                                                       const std::optional<Json>& replyMessage) const {
    Json list = Json::array();
    for (const ParsedToolCall& c : calls) {
        Json function = Json::object();
        function["name"] = encodeToolName(c.toolName).toStdString();
        function["arguments"] = json::dumpString(c.params).toStdString();
        Json call = Json::object();
        call["id"] = c.id.toStdString();
        call["type"] = "function";
        call["function"] = function;
        list.push_back(call);
    }
    Json m = Json::object();
    m["role"] = "assistant";
    m["content"] = nullptr;
    m["tool_calls"] = list;
    if (replyMessage && replyMessage->is_object()) {
        const Json* reasoning = json_read::member(*replyMessage, "reasoning_content");
        if (reasoning && !reasoning->is_null()) m["reasoning_content"] = *reasoning;
    }
    return m;
}

Json OpenAiToolAdapter::formatToolResultMessage(const QString& callId, const ActionResult& result) const {
    Json m = Json::object();
    m["role"] = "tool";
    m["tool_call_id"] = callId.toStdString();
    m["content"] = json::dumpString(result.toJson()).toStdString();
    return m;
}

QList<ParsedToolCall> OpenAiToolAdapter::parseToolCalls(const Json& reply) const {
    using namespace tessik::detail_tool_adapter;
    QList<ParsedToolCall> out;
    const Json* choices = reply.is_object() ? json_read::lenientArray(reply, "choices") : nullptr;
    if (!choices || choices->empty() || !(*choices)[0].is_object()) return out;
    const Json* message = json_read::lenientObject((*choices)[0], "message");
    const Json* calls = message ? json_read::lenientArray(*message, "tool_calls") : nullptr;
    if (!calls) return out;
    for (const Json& c : *calls) {
        if (!c.is_object()) continue;
        const Json* function = json_read::lenientObject(c, "function");
        if (!function) continue;
        const Json* args = json_read::member(*function, "arguments");
        const QString text = args && args->is_string() ? json::toQ(args->get<std::string>()) : QStringLiteral("{}");
        const std::optional<Json> params = json::parse(text);
        if (!params || !params->is_object()) continue;  // that call only
        ParsedToolCall call;
        call.id = json_read::lenientString(c, "id");
        call.toolName = decodeToolName(json_read::lenientString(*function, "name"));
        call.params = *params;
        out.append(std::move(call));
    }
    return out;
}

// ---- Anthropic family ------------------------------------------------------

QList<Json> ClaudeToolAdapter::formatTools(const ActionSet& actions) const {
    QList<Json> out;
    for (const ActionDefPtr& a : actions) {
        Json properties = Json::object();
        Json required = Json::array();
        for (const ActionParam& p : a->params) {
            properties[p.name.toStdString()] = p.toJsonSchema();
            if (p.required) required.push_back(p.name.toStdString());
        }
        Json schema = Json::object();
        schema["type"] = "object";
        schema["properties"] = properties;
        if (!required.empty()) schema["required"] = required;
        Json tool = Json::object();
        tool["name"] = encodeToolName(a->name).toStdString();
        tool["description"] = a->description.toStdString();
        tool["input_schema"] = schema;
        out.append(std::move(tool));
    }
    return out;
}

Json ClaudeToolAdapter::formatAssistantToolCallMessage(const QList<ParsedToolCall>& calls,
                                                       const std::optional<Json>&) const {
    Json blocks = Json::array();
    for (const ParsedToolCall& c : calls) {
        Json b = Json::object();
        b["type"] = "tool_use";
        b["id"] = c.id.toStdString();
        b["name"] = encodeToolName(c.toolName).toStdString();
        b["input"] = c.params.is_object() ? c.params : Json::object();
        blocks.push_back(b);
    }
    Json m = Json::object();
    m["role"] = "assistant";
    m["content"] = blocks;
    return m;
}

QString ClaudeToolAdapter::braceText(const Json& value) {
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_string()) return json::toQ(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_array()) {
        QStringList items;
        for (const Json& v : value) items << braceText(v);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (value.is_object()) {
        QStringList entries;
        for (auto it = value.begin(); it != value.end(); ++it) {
            entries << json::toQ(it.key()) + QStringLiteral(": ") + braceText(it.value());
        }
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    return json::dumpString(value);  // numbers
}

Json ClaudeToolAdapter::formatToolResultMessage(const QString& callId, const ActionResult& result) const {
    Json block = Json::object();
    block["type"] = "tool_result";
    block["tool_use_id"] = callId.toStdString();
    block["content"] = braceText(result.toJson()).toStdString();
    if (!result.success) block["is_error"] = true;
    Json m = Json::object();
    m["role"] = "user";
    m["content"] = Json::array({block});
    return m;
}

QList<ParsedToolCall> ClaudeToolAdapter::parseToolCalls(const Json& reply) const {
    using namespace tessik::detail_tool_adapter;
    QList<ParsedToolCall> out;
    const Json* content = reply.is_object() ? json_read::lenientArray(reply, "content") : nullptr;
    if (!content) return out;
    for (const Json& b : *content) {
        if (!b.is_object() || json_read::lenientString(b, "type") != QLatin1String("tool_use")) continue;
        const Json* input = json_read::member(b, "input");
        if (input && !input->is_object()) {
            throw TypeError(QStringLiteral("The model's tool call has arguments that are not an object"),
                            QStringLiteral("模型的工具调用参数不是对象"), QStringLiteral("tool_input_not_object"));
        }
        ParsedToolCall call;
        call.id = json_read::lenientString(b, "id");
        call.toolName = decodeToolName(json_read::lenientString(b, "name"));
        call.params = input ? *input : Json::object();
        out.append(std::move(call));
    }
    return out;
}

std::shared_ptr<ToolCallingAdapter> toolAdapterForProvider(const QString& providerId) {
    if (providerId == QLatin1String("anthropic")) return std::make_shared<ClaudeToolAdapter>();
    if (providerId == QLatin1String("ollama")) return std::make_shared<OllamaToolAdapter>();
    return std::make_shared<OpenAiToolAdapter>();
}
