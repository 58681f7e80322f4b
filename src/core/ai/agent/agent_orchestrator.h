#pragma once
// One user turn of the tool-calling chat agent: offers a selection of the
// actions as tools, asks the model, runs the calls it asks for (each one
// that is not safe only after the user approved it), feeds the results back
// and repeats until the model answers in text or the round limit is reached.
#include "core/actions/action_executor.h"
#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "core/ai/agent/agent_events.h"
#include "core/ai/ai_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class AgentOrchestrator {
public:
    // True: approved.
    using ApprovalFn =
        std::function<QCoro::Task<bool>(ActionDefPtr action, std::optional<ActionPreview> preview, ActionSafety safety)>;
    using SelectionPolicy =
        std::function<ActionSet(const ActionSet& offered, const WorkspaceContext& context, const QString& message)>;
    // Receives the events in order; false means the caller stopped
    // listening, and the turn ends there without further requests or runs.
    using EventSink = std::function<bool(const AgentEvent& event)>;

    static inline const QString kMaxRoundsText = QStringLiteral("[Max tool rounds reached]");
    static inline const QString kDeclinedText = QStringLiteral("User declined this action.");

    AgentOrchestrator(std::shared_ptr<ActionExecutor> executor, AiService& aiService,
                      std::shared_ptr<ToolCallingAdapter> adapter, ApprovalFn onApprovalRequired,
                      SelectionPolicy toolSelectionPolicy = {});

    // Errors of the model call, of reading its calls, of a preview or of the
    // approval end the turn with that error. Approvals end with the turn.
    QCoro::Task<void> runTurn(ActionSet actions, WorkspaceContext context, QList<Json> history, int maxRounds,
                              QString userMessage, EventSink sink);

    // The context text appended to the system prompt; empty without context.
    static QString buildContextBlock(const WorkspaceContext& context);
    // The model's text of one raw reply, in any family's shape.
    static QString extractText(const Json& reply);

private:
    QCoro::Task<bool> runRounds(ActionSet tools, WorkspaceContext context, QList<Json> conversation, int maxRounds,
                                QString systemPrompt, EventSink sink);

    std::shared_ptr<ActionExecutor> executor_;
    AiService& aiService_;
    std::shared_ptr<ToolCallingAdapter> adapter_;
    ApprovalFn onApprovalRequired_;
    SelectionPolicy toolSelectionPolicy_;
};
