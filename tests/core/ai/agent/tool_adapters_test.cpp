#include "core/actions/action_sets.h"
#include "core/ai/agent/adapters/tool_calling_adapter.h"
#include "core/ai/agent/agent_orchestrator.h"
#include "core/ai/agent/agent_prompts.h"
#include "agent_fixture.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tool_adapters_test {

using namespace agent_test;

Json openAiReply(Json toolCalls, Json reasoning = nullptr) {
    Json message{{"role", "assistant"}, {"content", nullptr}, {"tool_calls", std::move(toolCalls)}};
    if (!reasoning.is_null()) message["reasoning_content"] = reasoning;
    return Json{{"choices", Json::array({Json{{"message", message}}})}};
}

Json fnCall(const char* id, const char* name, Json arguments) {
    Json function{{"name", name}};
    if (!arguments.is_null()) function["arguments"] = arguments;
    return Json{{"id", id}, {"type", "function"}, {"function", function}};
}

TEST(ToolAdapters, OpenAiRepliesGiveTheirWellFormedCalls) {
    const OpenAiToolAdapter a;
    EXPECT_TRUE(a.parseToolCalls(Json{{"choices", Json::array()}}).isEmpty());
    EXPECT_TRUE(a.parseToolCalls(openAiReply(nullptr)).isEmpty());
    EXPECT_TRUE(a.parseToolCalls(Json{{"choices", Json::array({Json{{"message", Json{{"content", "hi"}}}}})}}).isEmpty());
    const QList<ParsedToolCall> calls = a.parseToolCalls(openAiReply(Json::array({
        fnCall("a", "search_notes", "{}"),
        fnCall("b", "get_note_info", nullptr),
        fnCall("c", "x", "[1,2]"),
        fnCall("d", "y", "not json"),
        Json{{"id", "e"}},
        fnCall("f", "decoration-list", "{\"limit\":3}"),
    })));
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0], (ParsedToolCall{"a", "search_notes", Json::object()}));
    EXPECT_EQ(calls[1], (ParsedToolCall{"b", "get_note_info", Json::object()}));
    EXPECT_EQ(calls[2], (ParsedToolCall{"f", "decoration.list", Json{{"limit", 3}}}));
}

TEST(ToolAdapters, OpenAiMessagesCarryTheCallsAndTheWholeResult) {
    const OpenAiToolAdapter a;
    const QList<ParsedToolCall> calls{{"a", "decoration.list", Json{{"n", 1}}}, {"b", "search_notes", Json::object()}};
    const Json plain = a.formatAssistantToolCallMessage(calls, openAiReply(Json::array())["choices"][0]["message"]);
    EXPECT_EQ(jsonText(plain),
              R"({"role":"assistant","content":null,"tool_calls":[{"id":"a","type":"function","function":{"name":"decoration-list","arguments":"{\"n\":1}"}},{"id":"b","type":"function","function":{"name":"search_notes","arguments":"{}"}}]})");
    const Json reasoned = a.formatAssistantToolCallMessage(calls, openAiReply(Json::array(), "thought")["choices"][0]["message"]);
    EXPECT_EQ(reasoned["reasoning_content"], "thought");
    const ActionResult r = ActionResult::ok(ActionResultType::noteList, Json{{"notes", Json::array()}}, "found");
    EXPECT_EQ(jsonText(a.formatToolResultMessage("a", r)),
              R"({"role":"tool","tool_call_id":"a","content":"{\"success\":true,\"resultType\":\"noteList\",\"data\":{\"notes\":[]},\"message\":\"found\"}"})");
}

TEST(ToolAdapters, ClaudeToolsMessagesAndCalls) {
    const ClaudeToolAdapter a;
    QList<RanAction> ran;
    const Json tools = Json(a.formatTools(standInActions(&ran)));
    EXPECT_EQ(jsonText(tools[0]),
              R"({"name":"search_notes","description":"Stand-in search_notes","input_schema":{"type":"object","properties":{"noteId":{"type":"string","description":"The note"}}}})");
    EXPECT_EQ(tools[3]["input_schema"]["required"], Json::array({"noteId"}));

    const Json failed = a.formatToolResultMessage("t1", ActionResult::failure("Unknown action: foo"));
    EXPECT_EQ(jsonText(failed),
              R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"{success: false, resultType: simple, message: Unknown action: foo}","is_error":true}]})");
    const Json ok = a.formatToolResultMessage("t2", ActionResult::ok(ActionResultType::simple,
                                                                      Json{{"ids", Json::array({"a", "b"})}, {"n", 2}, {"x", nullptr}}, std::nullopt));
    EXPECT_EQ(json::str(ok["content"][0], "content"), "{success: true, resultType: simple, data: {ids: [a, b], n: 2, x: null}}");
    EXPECT_FALSE(ok["content"][0].contains("is_error"));

    const Json reply{{"content", Json::array({Json{{"type", "text"}, {"text", "Sure"}},
                                              Json{{"type", "tool_use"}, {"id", "u1"}, {"name", "decoration-add"}},
                                              Json{{"type", "tool_use"}, {"id", "u2"}, {"name", "search_notes"}, {"input", Json{{"q", "x"}}}}})}};
    const QList<ParsedToolCall> calls = a.parseToolCalls(reply);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], (ParsedToolCall{"u1", "decoration.add", Json::object()}));
    EXPECT_EQ(jsonText(a.formatAssistantToolCallMessage(calls, std::nullopt)),
              R"({"role":"assistant","content":[{"type":"tool_use","id":"u1","name":"decoration-add","input":{}},{"type":"tool_use","id":"u2","name":"search_notes","input":{"q":"x"}}]})");
    EXPECT_TRUE(a.parseToolCalls(Json{{"content", "text"}}).isEmpty());
    const Json bad{{"content", Json::array({Json{{"type", "tool_use"}, {"id", "u"}, {"name", "n"}, {"input", "str"}}})}};
    EXPECT_THROW(a.parseToolCalls(bad), TypeError);
}

TEST(ToolAdapters, ParsedToolCallJsonAndTheAdapterPerProvider) {
    const ParsedToolCall empty = ParsedToolCall::fromJson(Json::object());
    EXPECT_EQ(jsonText(empty.toJson()), R"({"id":"","toolName":"","params":{}})");
    EXPECT_EQ(ParsedToolCall::fromJson(Json{{"id", "1"}, {"toolName", "t"}, {"params", nullptr}}).params, Json::object());
    EXPECT_TRUE(toolAdapterForProvider("anthropic")->anthropicFamily());
    EXPECT_NE(dynamic_cast<OllamaToolAdapter*>(toolAdapterForProvider("ollama").get()), nullptr);
    for (const char* id : {"openai-compatible", "", "other"}) {
        auto a = toolAdapterForProvider(id);
        EXPECT_FALSE(a->anthropicFamily());
        EXPECT_EQ(dynamic_cast<OllamaToolAdapter*>(a.get()), nullptr);
    }
}

TEST(ToolAdapters, ExtractTextReadsEveryFamily) {
    EXPECT_EQ(AgentOrchestrator::extractText(Json{{"text", "AI provider not available."}, {"content", Json::array()}}),
              "AI provider not available.");
    EXPECT_EQ(AgentOrchestrator::extractText(Json{{"text", nullptr}}), "");
    EXPECT_EQ(AgentOrchestrator::extractText(Json{{"content", Json::array({Json{{"type", "text"}, {"text", "a"}},
                                                                           Json{{"type", "tool_use"}},
                                                                           Json{{"type", "text"}, {"text", "b"}}})}}),
              "ab");
    EXPECT_EQ(AgentOrchestrator::extractText(openAiReply(Json::array())), "");
    EXPECT_EQ(AgentOrchestrator::extractText(Json{{"choices", Json::array({Json{{"message", Json{{"content", "hi"}}}}})}}), "hi");
}

TEST(ToolAdapters, ContextBlockCutsAtTheLimit) {
    WorkspaceContext c;
    EXPECT_EQ(AgentOrchestrator::buildContextBlock(c), "");
    c.contextCharLimit = 5;
    c.currentNoteContent = "12345";
    c.selectedText = "选中";
    EXPECT_EQ(AgentOrchestrator::buildContextBlock(c),
              "\nCURRENT CONTEXT:\n--- Current Note Content ---\n12345\n--- Selected Text (2 chars) ---\n选中");
    c.currentNoteContent = "123456";
    EXPECT_TRUE(AgentOrchestrator::buildContextBlock(c).contains("\n12345...(truncated)\n"));
}

TEST(AgentPrompts, LanguageCodes) {
    const QString en = getAgentSystemPrompt("en");
    EXPECT_TRUE(en.startsWith("You are an AI assistant for Tessik Notes."));
    EXPECT_EQ(en.count('\n'), 33);
    EXPECT_TRUE(en.endsWith("use empty string instead.\n"));
    EXPECT_EQ(getAgentSystemPrompt(""), en);
    EXPECT_EQ(getAgentSystemPrompt("zh-CN"), en);
    const QString zh = getAgentSystemPrompt("zh");
    EXPECT_TRUE(zh.startsWith("你是 Tessik Notes 的 AI 助手。"));
    EXPECT_EQ(zh.count('\n'), 33);
}

TEST(AgentPrompts, SelectionPolicyKeywordTable) {
    QList<RanAction> ran;
    const ActionSet offered = standInActions(&ran);
    auto pick = [&](const QString& message, bool selection = false) {
        WorkspaceContext c;
        if (selection) c.selectedText = "some words";
        QStringList names;
        for (const ActionDefPtr& a : defaultToolSelectionPolicy(offered, c, message)) names << a->name;
        return names.mid(2).join(' ');  // after the two safe ones
    };
    struct Case {
        const char* message;
        bool selection;
        const char* added;
    };
    const QList<Case> cases{
        {"hello there", false, ""},
        {"hello there", true, "rewrite_selection"},
        {"renew my notebook", false, "delete_note create_note"},
        {"Export this note to PDF", false, "export_pdf"},
        {"导入 these", false, "import_notes"},
        {"change the tag color", false, "add_tag_to_note"},
        {"sync now", false, "sync_now"},
        {"rename it", false, "rename_note"},
        {"generate a mind map", false, "generate_canvas"},
        {"generate a canvas note", false, "delete_note create_note generate_canvas"},
        {"做一个幻灯片", false, "generate_slides"},
        {"DELETE the old ones", false, "delete_note"},
        {"批量 整理", false, "delete_note"},
    };
    for (const Case& c : cases) EXPECT_EQ(pick(c.message, c.selection), c.added) << c.message;
    // Safe actions are always first and never offered twice; nothing unoffered appears.
    const ActionSet all = defaultToolSelectionPolicy(offered, {}, "search notes, delete, export, tag, sync, rename");
    QStringList names;
    for (const ActionDefPtr& a : all) names << a->name;
    EXPECT_EQ(names.mid(0, 2), (QStringList{"search_notes", "decoration.list"}));
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_TRUE(defaultToolSelectionPolicy({}, {}, "delete everything").isEmpty());
    EXPECT_TRUE(matchesAnyKeyword("renew", {"new"}));
    EXPECT_FALSE(matchesAnyKeyword("NEW", {"new"}));
}

TEST(ToolAdapters, EveryChatActionIsAValidToolInBothFamilies) {
    ASSERT_TRUE(QFileInfo::exists(testSourcePath("../node_modules/ajv/package.json")))
        << "the npm packages are missing: scripts/install-deps.sh installs them";
    ActionRegistry registry;
    registerChatActions(registry);
    const Json families{{"openai", Json(OpenAiToolAdapter().formatTools(registry.aiVisibleActions()))},
                        {"anthropic", Json(ClaudeToolAdapter().formatTools(registry.aiVisibleActions()))}};
    QTemporaryDir dir;
    const QString file = dir.filePath("tools.json");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(families));
    }
    QProcess node;
    node.start("node", {testSourcePath("core/ai/agent/adapter_tools_check.mjs"), file});
    ASSERT_TRUE(node.waitForFinished(30000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const Json out = json::parse(node.readAllStandardOutput()).value_or(Json());
    EXPECT_EQ(out["errors"], Json::array()) << jsonText(out);
    EXPECT_EQ(out["checked"], 62);
}

}  // namespace tool_adapters_test
