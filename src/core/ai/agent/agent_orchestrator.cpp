#include "core/ai/agent/agent_orchestrator.h"

#include "core/ai/agent/agent_prompts.h"
#include "utils/json_read.h"

QString agentEventKind(const AgentEvent& event) {
    static const char* const kinds[] = {"thinking", "text", "plan", "call", "approval", "skipped", "result", "error"};
    return QString::fromLatin1(kinds[event.index()]);
}

AgentOrchestrator::AgentOrchestrator(std::shared_ptr<ActionExecutor> executor, AiService& aiService,
                                     std::shared_ptr<ToolCallingAdapter> adapter, ApprovalFn onApprovalRequired,
                                     SelectionPolicy toolSelectionPolicy)
    : executor_(std::move(executor)),
      aiService_(aiService),
      adapter_(adapter ? std::move(adapter) : std::make_shared<OpenAiToolAdapter>()),
      onApprovalRequired_(std::move(onApprovalRequired)),
      toolSelectionPolicy_(toolSelectionPolicy ? std::move(toolSelectionPolicy) : SelectionPolicy(defaultToolSelectionPolicy)) {}

QString AgentOrchestrator::buildContextBlock(const WorkspaceContext& context) {
    QStringList lines;
    if (context.currentNoteTitle && !context.currentNoteTitle->isEmpty()) {
        lines << QStringLiteral("Current note: \"") + *context.currentNoteTitle + QLatin1Char('"');
    }
    if (context.currentNoteContent && !context.currentNoteContent->isEmpty()) {
        QString content = *context.currentNoteContent;
        if (content.size() > context.contextCharLimit) {
            content = content.left(context.contextCharLimit) + QStringLiteral("...(truncated)");
        }
        lines << QStringLiteral("--- Current Note Content ---") << content;
    }
    if (context.selectedText && !context.selectedText->isEmpty()) {
        lines << QStringLiteral("--- Selected Text (%1 chars) ---").arg(context.selectedText->size()) << *context.selectedText;
    }
    if (lines.isEmpty()) return {};
    return QStringLiteral("\nCURRENT CONTEXT:\n") + lines.join(QLatin1Char('\n'));
}

QString AgentOrchestrator::extractText(const Json& reply) {
    if (!reply.is_object()) return {};
    if (const Json* text = json_read::member(reply, "text")) {
        return text->is_string() ? json::toQ(text->get<std::string>()) : QString();
    }
    if (const Json* content = json_read::lenientArray(reply, "content")) {
        QString joined;
        for (const Json& b : *content) {
            if (b.is_object() && json_read::lenientString(b, "type") == QLatin1String("text")) joined += json_read::lenientString(b, "text");
        }
        if (!joined.isEmpty()) return joined;
    }
    const Json* choices = json_read::lenientArray(reply, "choices");
    if (!choices || choices->empty() || !(*choices)[0].is_object()) return {};
    const Json* message = json_read::lenientObject((*choices)[0], "message");
    return message ? json_read::lenientString(*message, "content") : QString();
}

QCoro::Task<void> AgentOrchestrator::runTurn(ActionSet actions, WorkspaceContext context, QList<Json> history,
                                             int maxRounds, QString userMessage, EventSink sink) {
    const ActionSet tools = toolSelectionPolicy_(actions, context, userMessage);
    QString systemPrompt = getAgentSystemPrompt(context.aiLanguageCode.value_or(QString()));
    const QString block = buildContextBlock(context);
    if (!block.isEmpty()) systemPrompt += QLatin1Char('\n') + block;
    QList<Json> conversation = history;
    conversation.append(Json{{"role", "user"}, {"content", userMessage.toStdString()}});

    std::exception_ptr failure;
    try {
        QCoro::Task<bool> rounds =
            runRounds(tools, std::move(context), std::move(conversation), maxRounds, systemPrompt, sink);
        co_await std::move(rounds);
    } catch (...) {
        failure = std::current_exception();
    }
    // An approval whose call never came must not allow one in a later turn.
    executor_->endTurn();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<bool> AgentOrchestrator::runRounds(ActionSet tools, WorkspaceContext context, QList<Json> conversation,
                                               int maxRounds, QString systemPrompt, EventSink sink) {
    const QList<Json> toolDefs = adapter_->formatTools(tools);
    for (int round = 0; round < maxRounds; ++round) {
        if (!sink(ThinkingEvent{})) co_return false;
        QCoro::Task<Json> asking = aiService_.completeWithTools(conversation, systemPrompt, toolDefs);
        const Json reply = co_await std::move(asking);
        const QList<ParsedToolCall> calls = adapter_->parseToolCalls(reply);
        const QString text = extractText(reply);
        if (calls.isEmpty()) {
            if (!text.isEmpty()) sink(TextEvent{text});
            co_return true;
        }
        if (calls.size() >= 2 && !sink(PlanPreviewEvent{calls})) co_return false;

        std::optional<Json> replyMessage;
        if (!adapter_->anthropicFamily()) {
            const Json* choices = json_read::lenientArray(reply, "choices");
            if (choices && !choices->empty() && (*choices)[0].is_object()) {
                if (const Json* m = json_read::lenientObject((*choices)[0], "message")) replyMessage = *m;
            }
        }
        conversation.append(adapter_->formatAssistantToolCallMessage(calls, replyMessage));

        for (const ParsedToolCall& call : calls) {
            if (!sink(ToolCallEvent{call})) co_return false;
            ActionResult result;
            const ActionDefPtr def = executor_->registry()->get(call.toolName);
            if (!def) {
                result = ActionResult::failure(QStringLiteral("Unknown action: ") + call.toolName);
                if (!sink(ToolErrorEvent{call, result})) co_return false;
            } else {
                const ActionSafety safety = executor_->evaluateRisk(call.toolName, call.params, context);
                bool approved = true;
                if (safety != ActionSafety::safe) {
                    QCoro::Task<std::optional<ActionPreview>> previewing =
                        executor_->dryRun(call.toolName, call.params, context);
                    const std::optional<ActionPreview> preview = co_await std::move(previewing);
                    if (!sink(ApprovalEvent{call, preview, safety})) co_return false;
                    approved = false;
                    if (onApprovalRequired_) {
                        QCoro::Task<bool> asked = onApprovalRequired_(def, preview, safety);
                        approved = co_await std::move(asked);
                    }
                    if (!approved) {
                        result = ActionResult::failure(kDeclinedText);
                        if (!sink(ToolSkippedEvent{call})) co_return false;
                    } else if (safety == ActionSafety::dangerous) {
                        executor_->approve(call.toolName, call.params);
                    }
                }
                if (approved) {
                    QCoro::Task<ActionResult> running = executor_->execute(call.toolName, call.params, context);
                    result = co_await std::move(running);
                    if (!sink(ToolResultEvent{call, result})) co_return false;
                }
            }
            conversation.append(adapter_->formatToolResultMessage(call.id, result));
        }
        if (!text.isEmpty() && !sink(TextEvent{text})) co_return false;
    }
    sink(TextEvent{kMaxRoundsText});
    co_return true;
}
