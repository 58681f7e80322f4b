#pragma once
// What happens in one agent turn, in order, as the chat shows it.
#include "core/actions/action_model.h"
#include "core/ai/agent/adapters/tool_calling_adapter.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <variant>

struct ThinkingEvent {};
struct TextEvent {
    QString text;
};
// A reply that asks for two or more calls, before any of them is handled.
struct PlanPreviewEvent {
    QList<ParsedToolCall> calls;
};
struct ToolCallEvent {
    ParsedToolCall call;
};
struct ApprovalEvent {
    ParsedToolCall call;
    std::optional<ActionPreview> preview;
    ActionSafety safety = ActionSafety::confirmation;
};
struct ToolSkippedEvent {
    ParsedToolCall call;
};
struct ToolResultEvent {
    ParsedToolCall call;
    ActionResult result;
};
// The call names an action that is not registered.
struct ToolErrorEvent {
    ParsedToolCall call;
    ActionResult result;
};

using AgentEvent = std::variant<ThinkingEvent, TextEvent, PlanPreviewEvent, ToolCallEvent, ApprovalEvent,
                                ToolSkippedEvent, ToolResultEvent, ToolErrorEvent>;

// "thinking", "text", "plan", "call", "approval", "skipped", "result", "error".
QString agentEventKind(const AgentEvent& event);
