// The MCP endpoint over real HTTP: the JSON-RPC envelope and its errors, the
// gates, the tool list, the permission of each kind of tool, the note tools
// with their audit, and the canvas and deck injection with their limits.
#include "agent_api_rest_fixture.h"

#include "core/actions/action_sets.h"
#include "core/agent_api/injected_content_sanitizer.h"
#include "core/agent_api/mcp_envelope.h"
#include "core/agent_api/mcp_tool_catalogue.h"
#include "markdown/markdown_converter.h"
#include "models/primary_json_inject.h"
#include "support/json_text.h"

namespace agent_api_mcp_test {

using namespace agent_api_rest;

// ---- The envelope, without a server ---------------------------------------------------

TEST(McpEnvelope, RefusesEachMalformedBodyWithItsJsonRpcError) {
    struct Case {
        const char* body;
        int code;  // 0: accepted
        const char* id;
    };
    const Case cases[] = {
        {"{not json", mcp_rpc::kParseError, "null"},
        {"\xff\xfe{}", mcp_rpc::kParseError, "null"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", mcp_rpc::kInvalidRequest, "null"},
        {"42", mcp_rpc::kInvalidRequest, "null"},
        {"", mcp_rpc::kInvalidRequest, "null"},
        {R"({"jsonrpc":"1.0","method":"tools/list","id":7})", mcp_rpc::kInvalidRequest, "7"},
        {R"({"jsonrpc":"2.0","id":"a"})", mcp_rpc::kInvalidRequest, "\"a\""},
        {R"({"jsonrpc":"2.0","id":3,"method":null})", mcp_rpc::kInvalidRequest, "3"},
        {R"({"jsonrpc":"2.0","id":3,"method":5})", mcp_rpc::kInvalidRequest, "3"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/list","params":[1]})", mcp_rpc::kInvalidParams, "4"},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/list","params":"x"})", mcp_rpc::kInvalidParams, "4"},
        {R"({"jsonrpc":"2.0","id":5,"method":"tools/list","params":null})", 0, "5"},
        {R"({"jsonrpc":"2.0","method":"initialize"})", 0, "null"},
    };
    for (const Case& c : cases) {
        const mcp_rpc::Envelope e = mcp_rpc::parseEnvelope(QByteArray(c.body));
        EXPECT_EQ(e.id, parseJson(c.id)) << c.body;
        if (c.code == 0) {
            EXPECT_FALSE(e.error) << c.body;
            EXPECT_EQ(e.params, Json::object()) << c.body;
        } else {
            ASSERT_TRUE(e.error) << c.body;
            EXPECT_EQ((*e.error)["code"], c.code) << c.body;
        }
    }
    EXPECT_EQ((*mcp_rpc::parseEnvelope("[]").error)["message"], "Invalid JSON-RPC 2.0 request");
}

TEST(McpEnvelope, ToolCallParametersOfTheWrongTypeAreInvalidParams) {
    EXPECT_EQ(mcp_rpc::parseToolCall(parseJson(R"({"name":5})")).error.value_or(Json())["code"], mcp_rpc::kInvalidParams);
    EXPECT_EQ(mcp_rpc::parseToolCall(parseJson(R"({"name":"x","arguments":[1]})")).error.value_or(Json())["code"],
              mcp_rpc::kInvalidParams);
    const mcp_rpc::ToolCall bare = mcp_rpc::parseToolCall(parseJson(R"({"arguments":null})"));
    EXPECT_FALSE(bare.error);
    EXPECT_EQ(bare.name, QString());
    EXPECT_EQ(bare.arguments, Json::object());
}

// ---- Injection into a note's document, and the cleaning before it -------------------

TEST(McpInjection, ReplaceModesDropOnlyTheirOwnBlocksAndAppendAtTheEnd) {
    Json document = parseJson(R"({"doc":{"root":["p1","d1","c1","d2"],"blocks":{
        "p1":{"id":"p1","type":"paragraph"},"d1":{"id":"d1","type":"deck"},
        "c1":{"id":"c1","type":"canvas"},"d2":{"id":"d2","type":"deck"}}},"meta":{"updated_at":1}})");
    const InjectResult deck = injectDeckIntoPrimaryJson(QStringLiteral("replace_decks"), parseJson(R"({"slides":[]})"), document, 77, 900);
    EXPECT_EQ(deck.replacedCount, 2);
    EXPECT_EQ(deck.blockId, QStringLiteral("b_deck_77"));
    EXPECT_EQ(document["doc"]["root"], parseJson(R"(["p1","c1","b_deck_77","b_deck_trail_77"])"));
    EXPECT_FALSE(document["doc"]["blocks"].contains("d1"));
    EXPECT_EQ(document["doc"]["blocks"]["b_deck_77"]["content"]["deck_data"], parseJson(R"({"slides":[]})"));
    EXPECT_EQ(document["meta"]["updated_at"], 900);
    EXPECT_EQ(document["meta"]["is_deck"], true);

    const InjectResult canvas = injectCanvasIntoPrimaryJson(QStringLiteral("replace_canvases"), Json::object(), document, 78, 901);
    EXPECT_EQ(canvas.replacedCount, 1);
    EXPECT_EQ(document["doc"]["root"], parseJson(R"(["p1","b_deck_77","b_deck_trail_77","b_canvas_78","b_canvas_trail_78"])"))
        << "the deck and the trailing paragraph of the earlier injection stay";

    // "append" (and an unknown mode) only adds; a document without "doc" gets one.
    Json empty = Json::object();
    EXPECT_EQ(injectCanvasIntoPrimaryJson(QStringLiteral("append"), Json::object(), empty, 5, 6).replacedCount, 0);
    EXPECT_EQ(empty["doc"]["root"], parseJson(R"(["b_canvas_5","b_canvas_trail_5"])"));
    EXPECT_FALSE(empty.contains("meta"));

    Json badRoot = parseJson(R"({"doc":{"root":[1],"blocks":{}}})");
    EXPECT_THROW(injectDeckIntoPrimaryJson(QStringLiteral("append"), Json::object(), badRoot, 1, 1), TypeError);
}

TEST(McpInjection, NoteIdRule) {
    const QString max(128, QLatin1Char('a'));
    EXPECT_TRUE(isValidInjectCanvasNoteId(max));
    EXPECT_TRUE(isValidInjectCanvasNoteId(QStringLiteral("Ab_9-z")));
    for (const QString& bad : {max + QLatin1Char('a'), QString(), QStringLiteral("a.b"), QStringLiteral("a/b"),
                               QStringLiteral("..\\x"), QStringLiteral("é")}) {
        EXPECT_FALSE(isValidInjectCanvasNoteId(bad)) << bad.toStdString();
    }
}

// ---- Over HTTP --------------------------------------------------------------------------

class McpTest : public AgentApiRestTest {
protected:
    // The app's converter, as at start-up: GFM tables and resolved wiki links.
    void SetUp() override {
        AgentApiRestTest::SetUp();
        MarkdownToBlocks::setConverter(&MarkdownConverter::convert);
    }
    void TearDown() override {
        MarkdownToBlocks::setConverter(nullptr);
        AgentApiRestTest::TearDown();
    }
    Reply rpc(const QByteArray& body) { return call(QStringLiteral("POST"), QStringLiteral("/mcp"), body); }
    Reply rpc(const char* body) { return rpc(QByteArray(body)); }
    Reply rpc(const Json& body) { return rpc(json::dump(body)); }
    Reply method(const char* name, const Json& params = Json::object()) {
        return rpc(Json{{"jsonrpc", "2.0"}, {"id", ++nextId}, {"method", name}, {"params", params}});
    }
    // The tool's result object, from the text of the JSON-RPC result.
    Json tool(const char* name, const Json& arguments = Json::object(), bool* isError = nullptr) {
        const Reply r = method("tools/call", Json{{"name", name}, {"arguments", arguments}});
        EXPECT_EQ(r.status, 200) << r.body.constData();
        const Json result = r.json()["result"];
        if (isError) *isError = result.value("isError", false);
        EXPECT_EQ(result["content"][0]["type"], "text");
        return parseJson(result["content"][0]["text"].get<std::string>());
    }
    QStringList auditActions() const {
        QStringList out;
        for (const AuditLogEntry& e : controller->auditLog()) out << e.action.value_or(QString());
        return out;
    }
    QString makeNote(const char* title, const char* content) {
        const Json made = tool("create_note", Json{{"title", title}, {"content", content}});
        EXPECT_TRUE(made.contains("id")) << made;
        return json::str(made, "id");
    }
    int nextId = 0;
};

TEST_F(McpTest, HandshakePingAndNotifications) {
    const Reply init = rpc(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})");
    ASSERT_EQ(init.status, 200);
    EXPECT_EQ(init.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json; charset=utf-8"));
    EXPECT_EQ(init.json(), parseJson(R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2024-11-05",
        "capabilities":{"tools":{"listChanged":false}},"serverInfo":{"name":"tessik-notes","version":"3.0.0"}}})"));

    // Clients send ping to keep a session alive: an empty result, not "Method not found".
    EXPECT_EQ(rpc(R"({"jsonrpc":"2.0","id":"p","method":"ping"})").json(), parseJson(R"({"jsonrpc":"2.0","id":"p","result":{}})"));
    EXPECT_EQ(rpc(R"({"jsonrpc":"2.0","method":"tools/list"})").json()["id"], nullptr);

    for (const char* note : {"notifications/initialized", "notifications/cancelled"}) {
        const Reply n = rpc(Json{{"jsonrpc", "2.0"}, {"method", note}});
        EXPECT_EQ(n.status, 204) << note;
        EXPECT_TRUE(n.body.isEmpty()) << n.body.constData();
    }
    const Reply unknown = rpc(R"({"jsonrpc":"2.0","id":9,"method":"resources/list"})");
    EXPECT_EQ(unknown.json()["error"], parseJson(R"({"code":-32601,"message":"Method not found: resources/list"})"));

    EXPECT_EQ(auditActions(), (QStringList{QStringLiteral("mcp_initialize"), QStringLiteral("mcp_ping"),
                                           QStringLiteral("mcp_tools/list"), QStringLiteral("mcp_notifications/initialized"),
                                           QStringLiteral("mcp_notifications/cancelled"), QStringLiteral("mcp_resources/list")}));
    EXPECT_EQ(controller->auditLog().first().path, QStringLiteral("/mcp"));
}

TEST_F(McpTest, MalformedBodiesGetJsonRpcErrorsBeforeAnyGateAndAreNotAudited) {
    settings.aiAgentApiConsentGiven = false;
    const Reply invalid = rpc(R"({"jsonrpc":"1.0","method":"tools/list","id":7})");
    EXPECT_EQ(invalid.status, 200);
    EXPECT_EQ(invalid.json(), parseJson(R"({"jsonrpc":"2.0","id":7,"error":{"code":-32600,"message":"Invalid JSON-RPC 2.0 request"}})"));
    EXPECT_EQ(rpc(QByteArray("{\"jsonrpc\":")).json()["error"]["code"], -32700);
    EXPECT_EQ(rpc(QByteArray("[]")).json()["error"]["code"], -32600);
    EXPECT_TRUE(controller->auditLog().isEmpty());

    // A well-formed request meets the closed gate.
    EXPECT_EQ(method("tools/list").json()["error"], parseJson(R"({"code":-32000,"message":"consent_required"})"));
    settings.aiAgentApiConsentGiven = true;
    settings.aiAgentApiPaused = true;
    EXPECT_EQ(method("initialize").json()["error"]["message"], "ai_paused");
    EXPECT_TRUE(controller->auditLog().isEmpty());
    settings.aiAgentApiPaused = false;

    const Reply badName = method("tools/call", Json{{"name", 3}});
    EXPECT_EQ(badName.json()["error"]["code"], -32602) << badName.body.constData();
    const Reply badArgs = method("tools/call", Json{{"name", "list_notes"}, {"arguments", "x"}});
    EXPECT_EQ(badArgs.json()["error"]["code"], -32602);
}

TEST_F(McpTest, ToolListHasTheThirtySixToolsInOrderWhateverThePermissions) {
    settings.aiAgentApiAllowRead = settings.aiAgentApiAllowCreate = settings.aiAgentApiAllowModify =
        settings.aiAgentApiAllowDelete = false;
    const Json tools = method("tools/list").json()["result"]["tools"];
    QStringList names;
    for (const Json& t : tools) names << json::str(t, "name");
    EXPECT_EQ(names, mcpToolOrder());
    EXPECT_EQ(names.size(), 36);
    EXPECT_FALSE(names.contains(QStringLiteral("decoration.generate")));

    // An adapter's entry is its literal; the literals are 27, and their styles one object each.
    QHash<QString, Json> literal;
    for (const Json& t : legacyMcpToolLiterals()) literal.insert(json::str(t, "name"), t);
    EXPECT_EQ(literal.size(), 27);
    for (const Json& t : tools) {
        const QString name = json::str(t, "name");
        if (literal.contains(name)) {
            EXPECT_EQ(t, literal.value(name)) << name.toStdString();
        }
        EXPECT_EQ(t["inputSchema"]["type"], "object") << name.toStdString();
        EXPECT_TRUE(t["inputSchema"]["properties"].is_object()) << name.toStdString();
    }
    const Json& noteStyle = tools[2]["inputSchema"]["properties"]["style"];
    EXPECT_EQ(tools[3]["inputSchema"]["properties"]["style"], noteStyle);
    EXPECT_EQ(noteStyle["properties"].size(), 21u);
    EXPECT_EQ(tools[7]["inputSchema"]["properties"]["tags"]["items"]["properties"]["style"],
              tools[27]["inputSchema"]["properties"]["style"]);
    EXPECT_EQ(tools[0]["inputSchema"], parseJson(R"({"type":"object","properties":{}})"));
    EXPECT_EQ(tools[18]["inputSchema"], parseJson(R"({"type":"object","properties":{}})")) << "get_sync_status";
    EXPECT_EQ(tools[16]["inputSchema"]["required"], parseJson(R"(["noteId"])")) << "get_note_info, from its action";
}

TEST(McpPermission, EachDeclaredPermissionAndEachSafetyMapsToItsCheck) {
    AppSettings allowed;
    allowed.aiAgentApiAllowRead = true;
    AgentApiCallbacks callbacks;
    callbacks.getSettings = [&allowed] { return allowed; };
    AgentApiController controller(callbacks);
    struct Case {
        std::optional<ActionMcpPermission> permission;
        ActionSafety safety;
        const char* refusal;  // with only read allowed; null: passes
    };
    const Case cases[] = {
        {ActionMcpPermission::read, ActionSafety::confirmation, nullptr},
        {ActionMcpPermission::create, ActionSafety::safe, "Create permission denied"},
        {ActionMcpPermission::modify, ActionSafety::safe, "Modify permission denied"},
        {ActionMcpPermission::delete_, ActionSafety::safe, "Delete permission denied"},
        {ActionMcpPermission::none, ActionSafety::dangerous, nullptr},
        {std::nullopt, ActionSafety::safe, nullptr},
        {std::nullopt, ActionSafety::confirmation, "Modify permission denied"},
        {std::nullopt, ActionSafety::dangerous, "Action not permitted via MCP"},
    };
    for (const Case& c : cases) {
        ActionDef def;
        def.mcpPermission = c.permission;
        def.safety = c.safety;
        const std::optional<Json> refused = controller.mcpPermissionFor(def);
        if (!c.refusal) {
            EXPECT_FALSE(refused) << *refused;
        } else {
            ASSERT_TRUE(refused) << c.refusal;
            EXPECT_EQ(*refused, Json({{"error", c.refusal}, {"status", 403}}));
        }
    }
    // Dangerous stays refused even with every permission on.
    allowed.aiAgentApiAllowModify = allowed.aiAgentApiAllowCreate = allowed.aiAgentApiAllowDelete = true;
    ActionDef dangerous;
    dangerous.safety = ActionSafety::dangerous;
    EXPECT_TRUE(controller.mcpPermissionFor(dangerous));
}

TEST_F(McpTest, ToolFailuresAreOrdinaryResultsAndOnlyUncaughtErrorsAreIsError) {
    bool isError = true;
    EXPECT_EQ(tool("", Json::object(), &isError), parseJson(R"({"error":"Unknown tool: "})"));
    EXPECT_FALSE(isError);
    EXPECT_EQ(tool("decoration.generate"), parseJson(R"({"error":"Unknown tool: decoration.generate"})"))
        << "registered, but not for outside clients";

    settings.aiAgentApiAllowRead = false;
    EXPECT_EQ(tool("get_note_info", Json{{"noteId", "x"}}, &isError), parseJson(R"({"error":"Read permission denied","status":403})"));
    EXPECT_FALSE(isError);
    EXPECT_EQ(tool("ai_chat", Json{{"userPrompt", "hi"}}), parseJson(R"({"error":"Read permission denied","status":403})"))
        << "the chat tool is no wider a door than its REST route";
    settings.aiAgentApiAllowRead = true;

    // An argument of the wrong type inside an action: the executor's failed action.
    const Json wrong = tool("create_note", Json{{"title", "T"}, {"tags", "a"}}, &isError);
    EXPECT_TRUE(json::str(wrong, "error").startsWith(QStringLiteral("Action failed: "))) << wrong;
    EXPECT_FALSE(isError);
    // The same outside the executor: isError.
    const Json batch = tool("create_notes_batch", Json{{"notes", Json::array({Json{{"title", 5}}})}}, &isError);
    EXPECT_TRUE(isError) << batch;
    EXPECT_TRUE(batch.contains("error"));
    EXPECT_EQ(tool("create_notes_batch", Json{{"notes", Json::array()}}),
              parseJson(R"({"error":"notes array is required and must not be empty","status":400})"));
}

TEST_F(McpTest, CreateNoteFromRichMarkdownIsListedSearchableAndAuditedThreeTimes) {
    const char* content = "| A | B |\n|---|---|\n| 1 | 2 |\n\nSee [[Target]] and https://example.com/a... then a/b";
    const QString target = makeNote("Target", "the linked note");
    const int auditBefore = int(controller->auditLog().size());
    const int rescansBefore = rescans;
    const Json made = tool("create_note", Json{{"title", "Rich"}, {"content", content}, {"tags", Json::array({"a", "b"})}});
    ASSERT_TRUE(made.contains("id")) << made << " text with \"..\" and \"/\" is not a path";
    EXPECT_EQ(made["kind"], "journal");
    EXPECT_EQ(made["tags"].size(), 2u);
    const QString id = json::str(made, "id");
    EXPECT_EQ(rescans - rescansBefore, 2) << "the tool's own rescan and the executor's";

    QStringList actions = auditActions().mid(auditBefore);
    EXPECT_EQ(actions, (QStringList{QStringLiteral("mcp_create_note"), QStringLiteral("mcp_create_note"),
                                    QStringLiteral("mcp_tools/call")}));

    const Json doc = stored(id)["doc"];
    bool table = false, wiki = false;
    for (const auto& [key, block] : doc["blocks"].items()) {
        if (block["type"] == "table") table = true;
        for (const Json& span : block["content"].value("spans", Json::array())) {
            if (span["kind"] == "wiki" && span["data"].value("targetNoteId", std::string()) == target.toStdString()) wiki = true;
        }
    }
    EXPECT_TRUE(table) << doc;
    EXPECT_TRUE(wiki) << "the wiki link resolves to the listed note: " << doc;
    EXPECT_TRUE(json::dumpString(doc).contains(QStringLiteral("https://example.com/a... then a/b")));

    const Json found = tool("search_notes", Json{{"q", "example"}});
    ASSERT_EQ(found["count"], 1) << found;
    EXPECT_EQ(found["results"][0]["noteId"], id.toStdString());
    EXPECT_EQ(tool("search_notes"), parseJson(R"({"error":"q is required","status":400})"));
    EXPECT_EQ(tool("list_notes")["count"], 2);
    EXPECT_EQ(tool("get_note", Json{{"id", json::toStd(id)}})["title"], "Rich");
}

TEST_F(McpTest, UpdateNoteAppendsReloadsTheEditorAndRefusesMixedContent) {
    const QString id = makeNote("Log", "first line");
    reloaded.clear();
    const Json appended = tool("update_note", Json{{"id", json::toStd(id)}, {"append", "second line"}});
    EXPECT_EQ(appended["ok"], true) << appended;
    EXPECT_EQ(texts(id).last(), QStringLiteral("second line"));
    EXPECT_TRUE(reloaded.contains(id)) << "an open editor's next save keeps the appended text";

    EXPECT_EQ(tool("update_note", Json{{"id", json::toStd(id)}, {"content", "x"}, {"append", "y"}}),
              parseJson(R"({"error":"content, append, prepend are mutually exclusive","status":400})"));
    EXPECT_EQ(texts(id).last(), QStringLiteral("second line"));
    settings.aiAgentApiAllowModify = false;
    EXPECT_EQ(tool("update_note", Json{{"id", json::toStd(id)}, {"append", "z"}}), parseJson(R"({"error":"Modify permission denied","status":403})"));

    // A safe tool neither rescans nor reloads.
    const int before = rescans;
    reloaded.clear();
    const Json info = tool("get_note_info", Json{{"noteId", json::toStd(id)}});
    EXPECT_FALSE(info.contains("error")) << info;
    EXPECT_EQ(rescans, before);
    EXPECT_TRUE(reloaded.isEmpty());
}

TEST_F(McpTest, InjectCanvasLimitsModesAndRefusals) {
    const QString id = makeNote("Board", "text");
    const auto nodes = [](int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) list.push_back(Json{{"id", "n" + std::to_string(i)}, {"type", "text"}, {"x", 0}, {"y", 0}});
        return list;
    };
    const auto edges = [](int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) list.push_back(Json{{"id", "e" + std::to_string(i)}, {"from", "n0"}, {"to", "n1"}});
        return list;
    };
    const auto canvas = [](Json n, Json e) { return Json{{"version", 1}, {"nodes", std::move(n)}, {"edges", std::move(e)}}; };
    struct Case {
        Json arguments;
        const char* error;  // null: written
    };
    const Case cases[] = {
        {Json{{"noteId", "a/b"}, {"canvasData", canvas(nodes(1), edges(0))}}, "Invalid noteId format"},
        {Json{{"noteId", 12}, {"canvasData", canvas(nodes(1), edges(0))}}, "Invalid noteId format"},
        {Json{{"noteId", json::toStd(id)}, {"canvasData", "x"}}, "canvasData must be an object"},
        {Json{{"noteId", json::toStd(id)}, {"canvasData", Json{{"nodes", nodes(1)}}}}, "canvasData.edges must be an array"},
        {Json{{"noteId", json::toStd(id)}, {"canvasData", canvas(nodes(201), edges(501))}}, "Too many nodes: 201 (max 200)"},
        {Json{{"noteId", json::toStd(id)}, {"canvasData", canvas(nodes(200), edges(501))}}, "Too many edges: 501 (max 500)"},
        {Json{{"noteId", json::toStd(id)}, {"canvasData", canvas(nodes(1), edges(0))}, {"appendMode", "Append"}}, "Invalid appendMode"},
        {Json{{"noteId", json::toStd(id)}, {"canvasData", canvas(nodes(1), edges(0))}, {"appendMode", "replace_decks"}}, "Invalid appendMode"},
        {Json{{"noteId", json::toStd(id)},
              {"canvasData", canvas(Json::array({Json{{"id", "w"}, {"type", "web_embed"}, {"url", "javascript:alert(1)"}}}), edges(0))}},
         "canvasData failed security validation: StateError"},
        {Json{{"noteId", json::toStd(id)}, {"canvasData", canvas(Json::array({Json{{"id", 5}}}), edges(0))}},
         "canvasData failed schema validation: TypeError"},
        {Json{{"noteId", "unknown_note"}, {"canvasData", canvas(nodes(1), edges(0))}}, "Note not found"},
        {Json{{"noteId", " " + id.toStdString() + " "}, {"canvasData", canvas(nodes(200), edges(500))}}, nullptr},
    };
    for (const Case& c : cases) {
        const Json out = tool("inject_canvas", c.arguments);
        if (c.error) {
            EXPECT_EQ(out.value("error", std::string()), c.error) << jsonText(c.arguments).substr(0, 200);
        } else {
            EXPECT_EQ(out["nodeCount"], 200) << out;
            EXPECT_EQ(out["replacedCount"], 0);
            EXPECT_EQ(out["noteId"], id.toStdString());
        }
    }
    const Json labelled = canvas(Json::array({Json{{"id", "a"}, {"type", "text"}, {"x", 1}, {"y", 2},
                                                   {"text", "<iframe src=x>bad</iframe>Hello"}}}),
                                 Json::array({Json{{"id", "e"}, {"from", "a"}, {"to", "a"}, {"label", "<b onclick='x()'>l</b>"}}}));
    const Json replaced = tool("inject_canvas", Json{{"noteId", json::toStd(id)}, {"canvasData", labelled}, {"appendMode", "replace_canvases"}});
    EXPECT_EQ(replaced["replacedCount"], 1) << replaced;
    const Json doc = stored(id)["doc"];
    int canvases = 0;
    for (const Json& b : doc["root"]) {
        const Json& block = doc["blocks"][b.get<std::string>()];
        if (block["type"] != "canvas") continue;
        ++canvases;
        EXPECT_EQ(block["content"]["canvas_data"]["nodes"][0]["text"], "Hello");
        EXPECT_EQ(block["content"]["canvas_data"]["edges"][0]["label"], "<b >l</b>");
    }
    EXPECT_EQ(canvases, 1);
    EXPECT_EQ(auditActions().count(QStringLiteral("inject_canvas")), 2);
}

TEST_F(McpTest, InjectSlidesLimitsModesAndValidation) {
    const QString id = makeNote("Deck", "text");
    const auto slides = [](int n) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) list.push_back(Json{{"title", "Slide " + std::to_string(i)}, {"speaker_notes", "n"}});
        return list;
    };
    EXPECT_EQ(tool("inject_slides", Json{{"noteId", json::toStd(id)}, {"deckData", Json{{"slides", slides(201)}}}})["error"],
              "Too many slides: 201 (max 200)");
    EXPECT_EQ(tool("inject_slides", Json{{"noteId", json::toStd(id)}, {"deckData", Json{{"slides", "x"}}}})["error"],
              "deckData.slides must be an array");
    EXPECT_EQ(tool("inject_slides", Json{{"noteId", json::toStd(id)}, {"deckData", Json::array()}})["error"], "deckData must be an object");
    EXPECT_EQ(tool("inject_slides", Json{{"noteId", json::toStd(id)}, {"deckData", Json{{"slides", slides(1)}}}, {"appendMode", "replace_canvases"}})["error"],
              "Invalid appendMode");
    EXPECT_EQ(tool("inject_slides", Json{{"noteId", json::toStd(id)}, {"deckData", parseJson(R"({"slides":[{"title":"ok","speaker_notes":"n"},{"body":"b","speaker_notes":"n"}]})")}})["error"],
              "deckData failed validation: slides[1].title: title is required (single-claim headline)");

    const Json first = tool("inject_slides", Json{{"noteId", json::toStd(id)}, {"deckData", Json{{"slides", slides(200)}}}, {"appendMode", 3}});
    EXPECT_EQ(first["slideCount"], 200) << first;
    const Json second = tool("inject_slides", Json{{"noteId", json::toStd(id)},
                                                   {"deckData", parseJson(R"({"title":"<script>x</script>Q3","slides":[{"title":"Only","speaker_notes":"n"}]})")},
                                                   {"appendMode", "replace_decks"}});
    EXPECT_EQ(second["replacedCount"], 1) << second;
    EXPECT_TRUE(repo->recordCopy(id)->isDeck);
    const Json doc = stored(id)["doc"];
    const Json& deck = doc["blocks"][second["blockId"].get<std::string>()];
    EXPECT_EQ(deck["content"]["deck_data"]["title"], "Q3");
    EXPECT_EQ(texts(id).first(), QStringLiteral("text")) << "the note's own blocks stay first";
}

}  // namespace agent_api_mcp_test

namespace agent_api_mcp_test {

// The official TypeScript client against the running endpoint.
class McpSdkTest : public McpTest {
protected:
    Json runClient(const char* mode) {
        int exitCode = -1;
        QByteArray errors;
        const QByteArray printed = agent_api_wire::runServed(
            QStringLiteral("node"),
            {testSourcePath("core/agent_api/mcp_sdk_client.mjs"), QStringLiteral("http://127.0.0.1:%1/api/v1/mcp").arg(port), kToken,
             QString::fromLatin1(mode)},
            &exitCode, &errors);
        settle();
        EXPECT_EQ(exitCode, 0) << errors.constData();
        return parseJson(printed.trimmed().toStdString());
    }
};

TEST_F(McpSdkTest, ClientRunsTheNoteRoundTripAndEveryToolAndMeetsTheErrors) {
    const Json r = runClient("full");
    ASSERT_FALSE(r.contains("failure")) << r["failure"];
    EXPECT_EQ(r["protocolVersion"], "2024-11-05");
    EXPECT_EQ(r["serverInfo"], parseJson(R"({"name":"tessik-notes","version":"3.0.0"})"));
    EXPECT_EQ(r["ping"], Json::object());
    QStringList names;
    for (const Json& n : r["toolNames"]) names << json::toQ(n.get<std::string>());
    EXPECT_EQ(names, mcpToolOrder());
    EXPECT_EQ(r["schemaErrors"], Json::array()) << "every input schema compiles under ajv's strict mode";

    const std::string id = r["created"]["result"].value("id", std::string());
    ASSERT_FALSE(id.empty()) << r["created"];
    bool found = false;
    for (const Json& hit : r["found"]["result"]["results"]) found = found || hit["noteId"] == id;
    EXPECT_TRUE(found) << r["found"];
    EXPECT_EQ(r["appended"]["result"]["ok"], true) << r["appended"];
    const QString markdown = json::toQ(r["read"]["result"].value("markdown", std::string()));
    EXPECT_TRUE(markdown.contains(QStringLiteral("Appended through MCP."))) << markdown.toStdString();
    EXPECT_TRUE(markdown.contains(QStringLiteral("(https://example.com/path)... then a/b."))) << markdown.toStdString();
    EXPECT_TRUE(markdown.contains(QStringLiteral("| Tent"))) << markdown.toStdString();
    EXPECT_EQ(r["uploaded"]["result"]["resourceId"], "pixel.png") << r["uploaded"];
    EXPECT_EQ(r["readBack"]["result"]["data"], r["uploadedBase64"]) << r["readBack"];
    EXPECT_EQ(r["readBack"]["result"]["mime"], "image/png");

    ASSERT_EQ(r["each"].size(), 36u);
    for (const auto& [name, outcome] : r["each"].items()) {
        EXPECT_FALSE(outcome["isError"].get<bool>()) << name << ": " << outcome;
        const QString error = json::toQ(outcome["result"].value("error", std::string()));
        EXPECT_FALSE(error.startsWith(QStringLiteral("Unknown tool"))) << name;
        EXPECT_FALSE(error.startsWith(QStringLiteral("Action failed"))) << name << ": " << outcome;
    }
    // Without a provider the AI tools say so; the rest did their work.
    EXPECT_EQ(r["each"]["ai_chat"]["result"], parseJson(R"({"error":"AI provider is not configured","status":503})"));
    EXPECT_EQ(r["each"]["generate_slides"]["result"]["status"], 503);
    EXPECT_EQ(r["each"]["generate_canvas"]["result"]["status"], 503);
    EXPECT_EQ(r["each"]["delete_note"]["result"], parseJson(R"({"ok":true,"trashed":true})"));
    EXPECT_EQ(r["each"]["create_notes_batch"]["result"]["successCount"], 2);
    EXPECT_EQ(r["each"]["inject_slides"]["result"]["slideCount"], 1);
    EXPECT_EQ(r["each"]["get_graph"]["result"]["nodeCount"], r["each"]["get_graph"]["result"]["nodes"].size());
    EXPECT_GE(r["each"]["get_graph"]["result"]["nodeCount"].get<int>(), r["each"]["list_notes"]["result"]["count"].get<int>());
    EXPECT_EQ(r["each"]["delete_reminder"]["result"], parseJson(R"({"ok":true})"));

    EXPECT_EQ(r["unknown"]["result"], parseJson(R"({"error":"Unknown tool: no_such_tool"})"));
    EXPECT_FALSE(r["unknown"]["isError"].get<bool>());
    EXPECT_EQ(r["malformed"]["status"], 200);
    EXPECT_EQ(r["malformed"]["body"]["error"]["code"], -32700);
    EXPECT_EQ(r["wrongToken"]["code"], 401) << r["wrongToken"];
    EXPECT_EQ(r["noToken"]["code"], 401) << r["noToken"];
}

TEST_F(McpSdkTest, ClosedGateRefusesTheHandshakeAndPermissionOffRefusesTheTool) {
    settings.aiAgentApiPaused = true;
    const Json closed = runClient("closed");
    EXPECT_EQ(closed["refused"]["code"], -32000) << closed;
    EXPECT_TRUE(json::toQ(closed["refused"].value("message", std::string())).contains(QStringLiteral("ai_paused"))) << closed;

    settings.aiAgentApiPaused = false;
    settings.aiAgentApiAllowRead = false;
    const Json denied = runClient("denied");
    EXPECT_EQ(denied["listed"], 36) << denied;
    EXPECT_EQ(denied["read"]["result"], parseJson(R"({"error":"Read permission denied","status":403})"));
    EXPECT_FALSE(denied["read"]["isError"].get<bool>());
}

}  // namespace agent_api_mcp_test

namespace agent_api_mcp_test {

TEST(McpReadResource, MimeByTheLastExtensionInAnyCase) {
    struct Case {
        const char* name;
        const char* mime;  // null: none
    };
    const Case cases[] = {{"a.PNG", "image/png"}, {"notes.md", "text/markdown"}, {"x.tar.jpeg", "image/jpeg"},
                          {"archive.tar.gz", nullptr}, {"README", nullptr}, {"file.", nullptr}};
    for (const Case& c : cases) {
        const std::optional<QString> mime = AgentApiController::mimeFromName(QString::fromLatin1(c.name));
        if (c.mime) EXPECT_EQ(mime, QString::fromLatin1(c.mime)) << c.name;
        else EXPECT_FALSE(mime) << c.name;
    }
}

TEST_F(McpTest, ReadingToolsRefuseWhatTheyCannotServe) {
    EXPECT_EQ(tool("find_related"), parseJson(R"({"error":"noteId is required","status":400})"));
    EXPECT_EQ(tool("find_related", Json{{"noteId", "x"}}), parseJson(R"({"notes":[],"count":0})")) << "no embeddings here";
    EXPECT_EQ(tool("read_resource", Json{{"noteId", "x"}}), parseJson(R"({"error":"noteId and resourceId are required","status":400})"));
    const QString id = makeNote("Pictures", "one");
    const Json uploaded = tool("upload_resource", Json{{"noteId", json::toStd(id)}, {"data", "aGk="}, {"filename", "two words.txt"}});
    EXPECT_EQ(uploaded["url"], "att://two%20words.txt") << uploaded;
    const Json back = tool("read_resource", Json{{"noteId", json::toStd(id)}, {"resourceId", "att://two%20words.txt"}});
    EXPECT_EQ(back, parseJson(R"({"resourceId":"two words.txt","mime":"text/plain","sizeBytes":2,"data":"aGk="})"));
    for (const char* name : {"missing.png", "../other/x.png"}) {
        EXPECT_EQ(tool("read_resource", Json{{"noteId", json::toStd(id)}, {"resourceId", name}})["status"], 404) << name;
    }
    makeNote("Second", "two");
    const Json graph = tool("get_graph", Json{{"maxNodes", 1}});
    EXPECT_EQ(graph["nodeCount"], 2) << "the whole-vault graph has no cap: " << graph;
    EXPECT_EQ(tool("get_graph", Json{{"centerId", json::toStd(id)}})["centerId"], json::toStd(id));
}

}  // namespace agent_api_mcp_test
