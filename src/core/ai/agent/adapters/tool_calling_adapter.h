#pragma once
// How one family of model endpoints describes tools and tool calls: the
// definitions of the offered actions, the calls read out of a raw reply,
// and the two messages that carry a tool round back to the model. Stateless.
#include "core/actions/action_model.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

// One tool call the model asked for. Also stored in saved chat sessions.
struct ParsedToolCall {
    QString id;
    QString toolName;
    Json params = Json::object();

    // {"id", "toolName", "params"}.
    Json toJson() const;
    static ParsedToolCall fromJson(const Json& j);
    bool operator==(const ParsedToolCall&) const = default;
};

class ToolCallingAdapter {
public:
    virtual ~ToolCallingAdapter() = default;
    virtual QList<Json> formatTools(const ActionSet& actions) const = 0;
    // `replyMessage` is the reply's own assistant message, when it has one.
    virtual Json formatAssistantToolCallMessage(const QList<ParsedToolCall>& calls,
                                                const std::optional<Json>& replyMessage) const = 0;
    virtual Json formatToolResultMessage(const QString& callId, const ActionResult& result) const = 0;
    // In reply order; empty when the reply asks for no tool.
    virtual QList<ParsedToolCall> parseToolCalls(const Json& reply) const = 0;
    virtual bool anthropicFamily() const { return false; }

    // Both families accept only [A-Za-z0-9_-] in a tool name, and some
    // action names hold dots: the model sees "decoration-list".
    static QString encodeToolName(const QString& actionName);
    static QString decodeToolName(const QString& toolName);
};

class OpenAiToolAdapter : public ToolCallingAdapter {
public:
    QList<Json> formatTools(const ActionSet& actions) const override;
    Json formatAssistantToolCallMessage(const QList<ParsedToolCall>& calls,
                                        const std::optional<Json>& replyMessage) const override;
    Json formatToolResultMessage(const QString& callId, const ActionResult& result) const override;
    QList<ParsedToolCall> parseToolCalls(const Json& reply) const override;
};

// The Ollama provider turns OpenAI shapes into its own wire form and back.
class OllamaToolAdapter : public OpenAiToolAdapter {};

class ClaudeToolAdapter : public ToolCallingAdapter {
public:
    QList<Json> formatTools(const ActionSet& actions) const override;
    Json formatAssistantToolCallMessage(const QList<ParsedToolCall>& calls,
                                        const std::optional<Json>& replyMessage) const override;
    Json formatToolResultMessage(const QString& callId, const ActionResult& result) const override;
    // TypeError when a "tool_use" block has an "input" that is not an object.
    QList<ParsedToolCall> parseToolCalls(const Json& reply) const override;
    bool anthropicFamily() const override { return true; }

    // A result as the model reads it: {success: false, resultType: simple, message: ...}.
    static QString braceText(const Json& value);
};

// "anthropic" and "ollama" get their own adapter; any other id, or none, the OpenAI one.
std::shared_ptr<ToolCallingAdapter> toolAdapterForProvider(const QString& providerId);
