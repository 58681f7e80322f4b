#include "core/ai/agent/agent_orchestrator.h"
#include "agent_fixture.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/patient_ai_providers.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace agent_orchestrator_test {

using namespace agent_test;

struct Family {
    AiProviderType type;
    const char* providerId;
};

QString describe(const AgentEvent& e) {
    const QString kind = agentEventKind(e);
    if (const auto* t = std::get_if<TextEvent>(&e)) return kind + ":" + t->text;
    if (const auto* c = std::get_if<ToolCallEvent>(&e)) return kind + ":" + c->call.toolName;
    if (const auto* r = std::get_if<ToolResultEvent>(&e)) return kind + ":" + (r->result.success ? "ok" : "failed");
    if (const auto* r = std::get_if<ToolErrorEvent>(&e)) return kind + ":" + r->result.message.value_or("");
    if (const auto* a = std::get_if<ApprovalEvent>(&e)) return kind + ":" + (a->preview ? a->preview->text : "-");
    if (const auto* p = std::get_if<PlanPreviewEvent>(&e)) return kind + ":" + QString::number(p->calls.size());
    return kind;
}

ParsedToolCall call(const char* id, const char* name, Json params = Json::object()) {
    return ParsedToolCall{id, name, std::move(params)};
}

// The text a family's tool-result message carries back to the model.
QString resultTextSent(AiProviderType family, const Json& body) {
    const Json& messages = body["messages"];
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (family == AiProviderType::anthropic) {
            if ((*it)["role"] == "user" && (*it)["content"].is_array()) return json::str((*it)["content"][0], "content");
        } else if ((*it)["role"] == "tool") {
            return json::str(*it, "content");
        }
    }
    return {};
}

class AgentTurnTest : public ::testing::TestWithParam<Family> {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        AiConfig c = AiConfig::initial();
        c.providerType = GetParam().type;
        c.baseUrl = GetParam().type == AiProviderType::openaiCompatible ? server.openAiBase() : server.base();
        c.apiKey = "key-test";
        c.model = "test-chat";
        c.enabled = true;
        ai.setProviderFactory(&patientProvider);
        runSync(ai.init(c));
        ASSERT_NE(ai.provider(), nullptr);
        ASSERT_EQ(ai.provider()->id(), GetParam().providerId);
        registry->registerAll(standInActions(&ran));
        executor = std::make_shared<ActionExecutor>(registry);
        executor->setNotePasswordProbe([](const QString&) { return false; });
    }

    QStringList turn(int maxRounds, const QString& message = "find it, then rename and delete note n1") {
        AgentOrchestrator agent(
            executor, ai, toolAdapterForProvider(ai.provider()->id()),
            [this](ActionDefPtr def, std::optional<ActionPreview>, ActionSafety safety) -> QCoro::Task<bool> {
                asked << def->name + "/" + QString::number(int(safety));
                approvedDangerous = executor->hasApproval(def->name);
                co_return approve;
            });
        QStringList events;
        runSync(agent.runTurn(registry->aiVisibleActions(), WorkspaceContext{}, {}, maxRounds, message,
                              [&events](const AgentEvent& e) {
                                  events << describe(e);
                                  return true;
                              }));
        return events;
    }

    void script(const QList<ParsedToolCall>& calls, const QString& text = {}) {
        server.replies.append(familyReply(GetParam().type, calls, text));
    }

    AiTestServer server;
    AiService ai;
    std::shared_ptr<ActionRegistry> registry = std::make_shared<ActionRegistry>();
    std::shared_ptr<ActionExecutor> executor;
    QList<RanAction> ran;
    QStringList asked;
    bool approve = true;
    bool approvedDangerous = false;
};

TEST_P(AgentTurnTest, EventSequences) {
    struct Case {
        const char* name;
        QList<QList<ParsedToolCall>> rounds;  // the scripted replies with calls, then one of text
        QStringList roundTexts;
        bool approve;
        QStringList events;
        QStringList ran;
    };
    const QList<Case> cases{
        {"one call", {{call("c1", "search_notes", {{"query", "x"}})}}, {""}, true,
         {"thinking", "call:search_notes", "result:ok", "thinking", "text:All done."}, {"search_notes"}},
        {"two calls with the plan", {{call("c1", "search_notes"), call("c2", "decoration.list")}}, {""}, true,
         {"thinking", "plan:2", "call:search_notes", "result:ok", "call:decoration.list", "result:ok", "thinking",
          "text:All done."},
         {"search_notes", "decoration.list"}},
        {"text with calls", {{call("c1", "search_notes")}}, {"Looking first."}, true,
         {"thinking", "call:search_notes", "result:ok", "text:Looking first.", "thinking", "text:All done."},
         {"search_notes"}},
        {"unknown action", {{call("c1", "no_such_action")}}, {""}, true,
         {"thinking", "call:no_such_action", "error:Unknown action: no_such_action", "thinking", "text:All done."}, {}},
        {"declined", {{call("c1", "rename_note", {{"noteId", "n1"}})}}, {""}, false,
         {"thinking", "call:rename_note", "approval:rename_note on n1", "skipped", "thinking", "text:All done."}, {}},
        {"confirmation", {{call("c1", "rename_note", {{"noteId", "n1"}})}}, {""}, true,
         {"thinking", "call:rename_note", "approval:rename_note on n1", "result:ok", "thinking", "text:All done."},
         {"rename_note"}},
        {"dangerous approved", {{call("c1", "delete_note", {{"noteId", "n1"}})}}, {""}, true,
         {"thinking", "call:delete_note", "approval:delete_note on n1", "result:ok", "thinking", "text:All done."},
         {"delete_note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.requests.clear();
        ran.clear();
        asked.clear();
        approve = c.approve;
        for (int i = 0; i < c.rounds.size(); ++i) script(c.rounds[i], c.roundTexts[i]);
        script({}, "All done.");
        EXPECT_EQ(turn(10), c.events);
        QStringList ranNames;
        for (const RanAction& r : ran) ranNames << r.name;
        EXPECT_EQ(ranNames, c.ran);
        ASSERT_EQ(server.requests.size(), 2);
        const QString sent = resultTextSent(GetParam().type, server.requests[1].json());
        if (QString(c.name) == "unknown action") {
            EXPECT_TRUE(sent.contains("Unknown action: no_such_action")) << qPrintable(sent);
        }
        if (QString(c.name) == "declined") {
            EXPECT_TRUE(sent.contains("User declined this action.")) << qPrintable(sent);
        }
        EXPECT_FALSE(executor->hasApproval("delete_note")) << "approvals end with the turn";
    }
}

TEST_P(AgentTurnTest, ApprovalsAreAskedOnlyForUnsafeCallsAndOnlyDangerousOnesAreRecorded) {
    script({call("c1", "search_notes"), call("c2", "rename_note", {{"noteId", "n1"}})});
    script({call("c3", "delete_note", {{"noteId", "n1"}})});
    script({}, "ok");
    turn(10);
    EXPECT_EQ(asked, (QStringList{"rename_note/1", "delete_note/2"}));
    ASSERT_EQ(ran.size(), 3);
    EXPECT_EQ(ran[2].params, (Json{{"noteId", "n1"}})) << "the dangerous call runs with the approved parameters";
    EXPECT_FALSE(executor->hasApproval("rename_note"));

    // Declined, the dangerous call never reaches the executor.
    ran.clear();
    approve = false;
    script({call("c4", "delete_note", {{"noteId", "n1"}})});
    script({}, "ok");
    EXPECT_EQ(turn(10).filter("skipped").size(), 1);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_P(AgentTurnTest, RoundLimitsAndEmptyReplies) {
    EXPECT_EQ(turn(0), QStringList{"text:[Max tool rounds reached]"});
    EXPECT_TRUE(server.requests.isEmpty());

    script({call("c1", "search_notes")});
    EXPECT_EQ(turn(1), (QStringList{"thinking", "call:search_notes", "result:ok", "text:[Max tool rounds reached]"}));
    EXPECT_EQ(server.requests.size(), 1) << "the last round's results are not sent";

    script({}, "");
    EXPECT_EQ(turn(10), QStringList{"thinking"});

    // A stale approval of an earlier turn is gone once a turn ends.
    executor->approve("delete_note", Json{{"noteId", "n9"}});
    script({}, "fine");
    turn(10);
    EXPECT_FALSE(executor->hasApproval("delete_note"));
}

TEST_P(AgentTurnTest, TheModelSeesEncodedToolNamesAndTheContext) {
    script({}, "ok");
    AgentOrchestrator agent(executor, ai, toolAdapterForProvider(ai.provider()->id()), {});
    WorkspaceContext context;
    context.currentNoteTitle = "Plans";
    context.currentNoteContent = QString(10, QLatin1Char('x'));
    context.contextCharLimit = 4;
    context.aiLanguageCode = "zh";
    runSync(agent.runTurn(registry->aiVisibleActions(), context, {Json{{"role", "user"}, {"content", "earlier"}}}, 3,
                          "hello", [](const AgentEvent&) { return true; }));
    ASSERT_EQ(server.requests.size(), 1);
    const Json body = server.requests[0].json();
    QStringList names;
    for (const Json& t : body["tools"]) names << json::str(t.contains("function") ? t["function"] : t, "name");
    EXPECT_TRUE(names.contains("decoration-list")) << qPrintable(names.join(","));
    EXPECT_FALSE(names.contains("decoration.list"));
    const QString system = GetParam().type == AiProviderType::anthropic ? json::str(body, "system")
                                                                         : json::str(body["messages"][0], "content");
    EXPECT_TRUE(system.startsWith("你是 Tessik Notes 的 AI 助手。"));
    EXPECT_TRUE(system.endsWith("\n\nCURRENT CONTEXT:\nCurrent note: \"Plans\"\n--- Current Note Content ---\nxxxx...(truncated)"))
        << qPrintable(system);
    const Json& messages = body["messages"];
    EXPECT_EQ(messages[messages.size() - 1]["content"], "hello");
    EXPECT_EQ(messages[messages.size() - 2]["content"], "earlier");
}

TEST_P(AgentTurnTest, WhenTheListenerStopsNothingMoreRuns) {
    script({call("c1", "search_notes"), call("c2", "decoration.list")});
    script({}, "never");
    AgentOrchestrator agent(executor, ai, toolAdapterForProvider(ai.provider()->id()), {});
    QStringList events;
    runSync(agent.runTurn(registry->aiVisibleActions(), {}, {}, 10, "x", [&events](const AgentEvent& e) {
        events << describe(e);
        return !std::holds_alternative<ToolCallEvent>(e);
    }));
    EXPECT_EQ(events, (QStringList{"thinking", "plan:2", "call:search_notes"}));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(server.requests.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Families, AgentTurnTest,
                         ::testing::Values(Family{AiProviderType::openaiCompatible, "openai-compatible"},
                                           Family{AiProviderType::ollama, "ollama"},
                                           Family{AiProviderType::anthropic, "anthropic"}),
                         [](const auto& info) { return std::string(info.param.providerId) == "openai-compatible"
                                                           ? std::string("OpenAi")
                                                           : std::string(info.param.providerId) == "ollama" ? "Ollama" : "Anthropic"; });

TEST(AgentTurn, WithoutAProviderTheTurnSaysSo) {
    AiService ai;
    auto registry = std::make_shared<ActionRegistry>();
    AgentOrchestrator agent(std::make_shared<ActionExecutor>(registry), ai, nullptr, {});
    QStringList events;
    runSync(agent.runTurn({}, {}, {}, 10, "hi", [&events](const AgentEvent& e) {
        events << describe(e);
        return true;
    }));
    EXPECT_EQ(events, (QStringList{"thinking", "text:AI provider not available."}));
}

}  // namespace agent_orchestrator_test
