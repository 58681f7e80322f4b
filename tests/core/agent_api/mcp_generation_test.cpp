// The MCP tools that have the app's own model draw: the canvas prompt and
// the styling of the model's graph, then generate_canvas and generate_slides
// against the local provider server and a scripted deck generator.
#include "agent_api_rest_fixture.h"

#include "core/agent_api/mcp_canvas_generation.h"
#include "core/ai/ai_service.h"
#include "core/ai/slides/slides_generation_service.h"
#include "core/layout/intent_layout_router.h"
#include "services/enc_store/vault_note_passwords.h"
#include "support/ai_test_server.h"
#include "support/json_text.h"
#include "support/patient_ai_providers.h"

namespace mcp_generation_test {

using namespace agent_api_rest;

TEST(McpCanvasPrompt, RulesFollowTheOptions) {
    mcp_canvas::PromptOptions o;
    o.nodeTypes = {QStringLiteral("text"), QStringLiteral("note_ref")};
    o.emphasis = false;
    o.densityFactor = 1.0;
    o.minEdges = 8;
    o.nodeCount = 8;
    const QString p = mcp_canvas::buildCanvasV2SystemPrompt(o);
    EXPECT_TRUE(p.startsWith(QStringLiteral("You are a canvas content generator.")));
    EXPECT_TRUE(p.contains(QStringLiteral("(allowed set: [\"text\", \"note_ref\"])")));
    EXPECT_FALSE(p.contains(QStringLiteral("- \"group\"")));
    EXPECT_FALSE(p.contains(QStringLiteral("3. Emphasis")));
    EXPECT_TRUE(p.contains(QStringLiteral("don't make all nodes \"text\").\n\n4. Edge density: aim for AT LEAST 8 edges (= ceil(nodeCount * 1.0)).")))
        << p.toStdString();
    EXPECT_TRUE(p.endsWith(QStringLiteral("no isolated subgraphs.")));

    o.nodeTypes = {QStringLiteral("group")};
    o.clusterHint = 0;
    o.emphasis = true;
    o.chinese = true;
    o.densityFactor = 1.2;
    o.noteSection = QStringLiteral("\n\nSECTION");
    const QString zh = mcp_canvas::buildCanvasV2SystemPrompt(o);
    EXPECT_TRUE(zh.startsWith(QStringLiteral("你是画板内容生成器。")));
    EXPECT_TRUE(zh.contains(QStringLiteral("   - \"group\": 0 个分组节点")));
    EXPECT_TRUE(zh.contains(QStringLiteral("\n\n3. emphasis 字段（节点重要性分层）：")));
    EXPECT_TRUE(zh.contains(QStringLiteral("× 1.2）")));
    EXPECT_TRUE(zh.contains(QStringLiteral("\"label\":\"主题\"")));
    EXPECT_TRUE(zh.endsWith(QStringLiteral("不能有孤立子图。\n\nSECTION")));
}

TEST(McpCanvasStyling, NodesAndEdgesTakeTheirShapesSizesAndStrokes) {
    using mcp_canvas::styleCanvasV2Edge;
    using mcp_canvas::styleCanvasV2Node;
    const Json image = styleCanvasV2Node(std::nullopt, QStringLiteral("#D0DEF0"), 0, false,
                                         mcp_canvas::agentApiLowerCaseMapKeys(parseJson(R"({"TYPE":"IMAGE","label":"x"})")),
                                         QStringLiteral("n_1"), std::nullopt);
    EXPECT_EQ(image, parseJson(R"({"id":"n_1","type":"image","x":0.0,"y":0.0,"width":240.0,"height":160.0,"color":"#D0DEF0",
        "shape":"rounded","placeholder_query":"","mime":"image/placeholder"})"));
    const Json hub = styleCanvasV2Node(QStringLiteral("#F0E8D0"), QStringLiteral("#D0DEF0"), 3, true, parseJson(R"({"label":"Hub"})"),
                                       QStringLiteral("n_2"), std::nullopt);
    EXPECT_EQ(hub["shape"], "hexagon");
    EXPECT_EQ(hub["width"], 220.0);
    EXPECT_EQ(hub["color"], "#F0E8D0") << "a cluster colour wins over the palette";
    EXPECT_EQ(hub["text"], "Hub");
    const Json plain = styleCanvasV2Node(std::nullopt, QStringLiteral("#D0DEF0"), 3, false, parseJson(R"({"label":"Hub"})"),
                                         QStringLiteral("n_2"), std::nullopt);
    EXPECT_EQ(plain["shape"], "capsule");
    EXPECT_EQ(plain["height"], 60.0);
    const Json ref = styleCanvasV2Node(std::nullopt, QStringLiteral("#D0DEF0"), 0, false, parseJson(R"({"id":"nr_0"})"),
                                       QStringLiteral("n_3"), parseJson(R"({"noteId":"abc","title":"Mine"})"));
    EXPECT_EQ(ref["type"], "note_ref");
    EXPECT_EQ(ref["target_note_id"], "abc");
    EXPECT_EQ(ref["width"], 220.0);

    struct EdgeCase {
        const char* edge;
        const char* style;
        double width;
        bool dashed;
        bool labelled;
    };
    const EdgeCase cases[] = {
        {R"({"from":"h","weight":"WEAK","kind":"derives","label":"l"})", "short", 1.5, false, true},
        {R"({"from":"h","kind":"related","label":"l"})", "short", 1.0, false, true},
        {R"({"from":"h","kind":"contrast","weight":"strong","label":"l"})", "minimal", 3.0, true, true},
        {R"({"from":"x","label":"l","arrow":"sideways"})", "minimal", 1.5, false, false},
        {R"({"from":"h","label":"l"})", "none", 1.5, false, false},
    };
    for (const EdgeCase& c : cases) {
        const Json edge = mcp_canvas::agentApiLowerCaseMapKeys(parseJson(c.edge));
        const Json out = styleCanvasV2Edge(QStringLiteral("e_1"), QString::fromLatin1(c.style), QStringLiteral("n_a"), QStringLiteral("h"),
                                           edge, QStringLiteral("n_b"));
        EXPECT_EQ(out["stroke_width"], c.width) << c.edge;
        EXPECT_EQ(out.value("dashed", false), c.dashed) << c.edge;
        EXPECT_EQ(out.contains("label"), c.labelled) << c.edge;
        EXPECT_FALSE(out.contains("arrow_mode")) << c.edge;
    }

    Json groups = Json::array();
    for (int i = 0; i < 7; ++i) groups.push_back(Json{{"id", "g" + std::to_string(i)}, {"type", "group"}, {"children", Json::array({"c"})}});
    const QHash<QString, QString> colours = mcp_canvas::assignCanvasV2ClusterColors(groups);
    EXPECT_EQ(colours.value(QStringLiteral("g6")), colours.value(QStringLiteral("g0")));
    EXPECT_EQ(colours.value(QStringLiteral("c")), colours.value(QStringLiteral("g6"))) << "a later group wins";
}

TEST(McpCanvasLayout, IntentsAndTheRouter) {
    using namespace intent_layout_router;
    EXPECT_EQ(parseIntent(QStringLiteral("  Concept - Map ")), CanvasIntent::conceptMap);
    EXPECT_EQ(parseIntent(QStringLiteral("mind map")), CanvasIntent::mindmap);
    EXPECT_EQ(parseIntent(std::nullopt), CanvasIntent::unknown);
    EXPECT_EQ(pick(CanvasIntent::mindmap, LayoutInput()).layoutReason, QStringLiteral("empty graph → auto"));
    LayoutInput cycle;
    cycle.nodes = {LayoutNode{QStringLiteral("a")}, LayoutNode{QStringLiteral("b")}};
    cycle.edges = {LayoutRawEdge{QStringLiteral("a"), QStringLiteral("b")}, LayoutRawEdge{QStringLiteral("b"), QStringLiteral("a")}};
    EXPECT_EQ(pick(CanvasIntent::mindmap, cycle).algorithm, LayoutAlgorithm::forceDirected);
}

// ---- Against the local provider ---------------------------------------------------------

// An OpenAI chat answer holding `content`.
Json openAiReply(const QString& content) {
    return Json{{"id", "c1"},
                {"model", "test-chat"},
                {"choices", Json::array({Json{{"index", 0}, {"message", Json{{"role", "assistant"}, {"content", json::toStd(content)}}},
                                              {"finish_reason", "stop"}}})},
                {"usage", Json{{"prompt_tokens", 3}, {"completion_tokens", 4}}}};
}

class McpGenerationTest : public AgentApiRestTest {
protected:
    void SetUp() override {
        AgentApiRestTest::SetUp();
        ASSERT_TRUE(provider.listen());
        AiConfig config = AiConfig::initial();
        config.providerType = AiProviderType::openaiCompatible;
        config.baseUrl = provider.openAiBase();
        config.apiKey = QStringLiteral("sk-test");
        config.model = QStringLiteral("test-chat");
        config.enabled = true;
        runSync(AiService::instance().init(config));
    }
    void TearDown() override {
        runSync(AiService::instance().init(AiConfig::initial()));
        SlidesGenerationService::setGenerator(nullptr);
        AgentApiRestTest::TearDown();
    }
    Json tool(const char* name, const Json& arguments) {
        const Reply r = call(QStringLiteral("POST"), QStringLiteral("/mcp"),
                             json::dump(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                                             {"params", Json{{"name", name}, {"arguments", arguments}}}}));
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return parseJson(r.json()["result"]["content"][0]["text"].get<std::string>());
    }
    QString systemPromptOf(int request) const {
        const Json messages = provider.requests[request].json()["messages"];
        return json::str(messages[0], "content");
    }
    ScopedPatientAiProviders patient;
    AiTestServer provider;
};

TEST_F(McpGenerationTest, FencedCapitalisedAnswerIsReadLaidOutAndWritten) {
    const QString id = create(R"({"title":"Trip","content":"Tents and stoves"})");
    provider.replies = {openAiReply(QStringLiteral("```json\n{\"KIND\":\"mindmap\",\"NODES\":[{\"ID\":\"1\",\"Label\":\"Trip\",\"emphasis\":\"hub\"},"
                                                   "{\"id\":\"2\",\"label\":\"Gear\"},{\"id\":\"3\",\"label\":\"Food\"},"
                                                   "{\"id\":\"w\",\"type\":\"web_embed\",\"url\":\"javascript:alert(1)\"}],"
                                                   "\"EDGES\":[{\"from\":\"1\",\"to\":\"2\",\"label\":\"needs\"},{\"from\":\"1\",\"to\":\"3\"},"
                                                   "{\"from\":\"2\",\"to\":\"3\"},{\"from\":\"1\",\"to\":\"w\"},{\"from\":\"9\",\"to\":\"1\"}]}\n```"))};
    const Json out = tool("generate_canvas", Json{{"topic", " Trip "}, {"nodeCount", 4}, {"densityHint", "sparse"}, {"noteId", json::toStd(id)},
                                                  {"noteIds", Json::array({json::toStd(id)})}});
    ASSERT_EQ(provider.requests.size(), 1) << out;
    EXPECT_EQ(out["nodeCount"], 4) << out;
    EXPECT_EQ(out["edgeCount"], 5) << "an edge to an unknown node still counts";
    EXPECT_EQ(out["topic"], " Trip ");
    EXPECT_EQ(out["layoutIntent"], "mindmap");
    EXPECT_EQ(out["written"], true);
    EXPECT_EQ(out["nodes"][0]["label"], "Trip") << "keys are read lower-cased";
    const Json sent = provider.requests[0].json();
    EXPECT_EQ(json::str(sent["messages"][1], "content"), QStringLiteral("Trip"));
    EXPECT_TRUE(systemPromptOf(0).contains(QStringLiteral("- \"Trip\" (id: \"nr_0\")\n  Content: Tents and stoves")));

    Json canvas;
    const Json doc = stored(id)["doc"];
    for (const Json& b : doc["root"]) {
        const Json& block = doc["blocks"][b.get<std::string>()];
        if (block["type"] == "canvas") canvas = block["content"]["canvas_data"];
    }
    ASSERT_TRUE(canvas.is_object()) << doc;
    EXPECT_EQ(canvas["nodes"].size(), 3u) << "the script-scheme web embed is dropped, not the call";
    EXPECT_EQ(canvas["edges"].size(), 3u);
    // A declared mind map whose node 3 has two parents is no tree: the
    // layered engine draws it top-down, edges pointing down, the long edge
    // 1 → 3 bent through the middle layer, and the view fitted to it.
    EXPECT_EQ(out["layoutApplied"], "layered");
    EXPECT_EQ(out["layoutReason"], "intent=mindmap, topology=dag → layered (topology override: tree engine requires pure tree)");
    const Json& nodes = canvas["nodes"];
    EXPECT_LT(nodes[0]["y"].get<double>(), nodes[1]["y"].get<double>());
    EXPECT_LT(nodes[1]["y"].get<double>(), nodes[2]["y"].get<double>());
    double minX = 1e300, minY = 1e300;
    for (const Json& n : nodes) {
        minX = std::min(minX, n["x"].get<double>());
        minY = std::min(minY, n["y"].get<double>());
    }
    EXPECT_EQ(canvas["viewport"]["x"], 80 - minX);
    EXPECT_EQ(canvas["viewport"]["y"], 80 - minY);
    int bent = 0;
    for (const Json& e : canvas["edges"]) {
        EXPECT_EQ(e["from_side"], "bottom") << e;
        EXPECT_EQ(e["to_side"], "top") << e;
        if (!e.contains("waypoints")) continue;
        ++bent;
        EXPECT_EQ(e["from"], nodes[0]["id"]);
        EXPECT_EQ(e["to"], nodes[2]["id"]);
        ASSERT_EQ(e["waypoints"].size(), 1u) << e;
        EXPECT_EQ(e["waypoints"][0][1], nodes[1]["y"].get<double>() + nodes[1]["height"].get<double>() / 2) << "on the middle layer's line";
    }
    EXPECT_EQ(bent, 1);
    EXPECT_EQ(canvas["nodes"][0]["shape"], "hexagon");
}

TEST_F(McpGenerationTest, SparseGraphAsksOnceMoreAndFailuresAreResults) {
    const QString sparse = QStringLiteral(R"({"nodes":[{"id":"a"},{"id":"b"}],"edges":[{"from":"a","to":"b"}]})");
    provider.replies = {openAiReply(sparse), openAiReply(sparse)};
    const Json out = tool("generate_canvas", Json{{"topic", "x"}});
    ASSERT_EQ(provider.requests.size(), 2) << out;
    EXPECT_TRUE(systemPromptOf(1).endsWith(
        QStringLiteral("\n\nIMPORTANT: your previous attempt produced only 1 edges, but the target is at least 12. Add more cross-cutting "
                       "connections between pillars and detail nodes — the graph should look richly interconnected, not a tree.")));
    EXPECT_FALSE(out.contains("noteId"));

    provider.faults = {AiServerFault{429, R"({"error":{"message":"slow down"}})"}};
    const Json limited = tool("generate_canvas", Json{{"topic", "x"}});
    EXPECT_EQ(limited["status"], 429) << limited << provider.requests.size();

    provider.replies = {openAiReply(sparse), openAiReply(sparse)};
    const Json missing = tool("generate_canvas", Json{{"topic", "x"}, {"noteId", "not_a_note"}});
    EXPECT_EQ(missing["written"], false) << missing;
    EXPECT_EQ(missing["writeError"], "Could not read Primary JSON for note not_a_note");

    // The permissions come before any request to the provider.
    const qsizetype asked = provider.requests.size();
    settings.aiAgentApiAllowModify = false;
    EXPECT_EQ(tool("generate_canvas", Json{{"topic", "x"}, {"noteId", "n1"}})["error"], "Modify permission denied");
    settings.aiAgentApiAllowRead = false;
    EXPECT_EQ(tool("generate_canvas", Json{{"topic", "x"}})["error"], "Read permission denied");
    EXPECT_EQ(tool("generate_canvas", Json{{"topic", "   "}})["error"], "Read permission denied");
    settings.aiAgentApiAllowRead = true;
    EXPECT_EQ(tool("generate_canvas", Json{{"topic", "   "}})["error"], "topic is required");
    EXPECT_EQ(provider.requests.size(), asked);
}

TEST_F(McpGenerationTest, NoteWithANotePasswordGivesNoTextToTheProvider) {
    const QString open = create(R"({"title":"Open note","content":"visible words"})");
    const QString locked = create(R"({"title":"Locked note","content":"secret words"})");
    runSync(repo->notePasswords().setNotePassword(locked, QStringLiteral("np")));
    provider.replies = {openAiReply(QStringLiteral(R"({"nodes":[],"edges":[]})")), openAiReply(QStringLiteral(R"({"nodes":[],"edges":[]})"))};
    const Json drawn = tool("generate_canvas", Json{{"topic", "x"}, {"noteIds", Json::array({json::toStd(open), json::toStd(locked)})}});
    ASSERT_FALSE(provider.requests.isEmpty()) << drawn;
    const QString prompt = systemPromptOf(0);
    EXPECT_TRUE(prompt.contains(QStringLiteral("visible words")));
    EXPECT_FALSE(prompt.contains(QStringLiteral("secret words")));

    // The deck generator is not even told of the locked note.
    struct Recorder : SlidesGenerator {
        QStringList seen;
        QCoro::Task<SlidesGenerationResult> generate(SlidesGenerationRequest request) override {
            seen = request.noteIds;
            SlidesGenerationResult r;
            r.deckJson = parseJson(R"({"title":"  ","slides":[{"title":"One"}]})");
            r.slideCount = 1;
            co_return r;
        }
        QCoro::Task<Json> materializeDeckMedia(Json deck, QString, QMap<QString, QString>) override { co_return deck; }
    };
    auto recorder = std::make_shared<Recorder>();
    SlidesGenerationService::setGenerator(recorder);
    const Json made = tool("generate_slides", Json{{"topic", " Camping "}, {"noteId", "  "},
                                                   {"noteIds", Json::array({json::toStd(open), json::toStd(locked)})}});
    EXPECT_EQ(recorder->seen, QStringList{open});
    EXPECT_EQ(made["created"], true) << made;
    EXPECT_EQ(made["title"], "Camping") << "a blank deck title gives the topic";
    EXPECT_FALSE(made.contains("blockId"));
    EXPECT_FALSE(made.contains("warnings"));
    EXPECT_TRUE(repo->recordCopy(json::toQ(made["noteId"].get<std::string>()))->isDeck);

    EXPECT_EQ(tool("generate_slides", Json{{"topic", "x"}, {"noteId", "a/b"}})["error"], "Invalid noteId format");
    const Json into = tool("generate_slides", Json{{"topic", "x"}, {"noteId", json::toStd(open)}});
    EXPECT_TRUE(into.contains("blockId")) << into;
    // The app's own generator, on a provider that answers no deck: its failure text comes through as 502.
    SlidesGenerationService::setGenerator(nullptr);
    const Json failed = tool("generate_slides", Json{{"topic", "x"}});
    EXPECT_EQ(failed["status"], 502) << failed;
    EXPECT_FALSE(json::str(failed, "error").isEmpty());
}

}  // namespace mcp_generation_test

namespace mcp_generation_test {

// The app's own deck generator on the scripted provider: an outline, then the
// filled slides, written into the note the client names.
TEST_F(McpGenerationTest, GenerateSlidesWritesTheModelsDeckIntoTheNote) {
    const QString id = create(R"({"title":"Review","content":"Q3 went well"})");
    const QString outline = QStringLiteral(R"({"title":"Q3","slides":[
        {"id":"s1","layout":"cover","title":"Open","source_note_ids":[],"has_media":false},
        {"id":"s2","layout":"bullets","title":"Point","source_note_ids":[],"has_media":false},
        {"id":"s3","layout":"closing","title":"End","source_note_ids":[],"has_media":false}]})");
    const QString filled = QStringLiteral(R"({"title":"Q3 review","slides":[
        {"id":"s1","layout":"cover","title":"Open"},
        {"id":"s2","layout":"bullets","title":"Point","bullets":[{"text":"one"}],"speaker_notes":"Say one."},
        {"id":"s3","layout":"closing","title":"End"}]})");
    provider.replies = {openAiReply(QStringLiteral("```json\n") + outline + QStringLiteral("\n```")), openAiReply(filled)};
    const Json made = tool("generate_slides", Json{{"topic", "Q3"}, {"noteId", json::toStd(id)}, {"slideCount", 2.7}});
    EXPECT_EQ(made["noteId"], json::toStd(id)) << made;
    EXPECT_EQ(made["slideCount"], 3);
    EXPECT_EQ(made["title"], "Q3 review");
    const Json doc = stored(id)["doc"];
    const Json& block = doc["blocks"][made.value("blockId", std::string())];
    EXPECT_EQ(block["type"], "deck") << doc;
    EXPECT_EQ(block["content"]["deck_data"]["slides"].size(), 3u);
    EXPECT_TRUE(repo->recordCopy(id)->isDeck);

    provider.faults = {AiServerFault{429, R"({"error":{"message":"slow down"}})"}};
    const Json limited = tool("generate_slides", Json{{"topic", "Q3"}});
    EXPECT_EQ(limited["status"], 502) << "the service turns a provider refusal into its own failure: " << limited;
}

}  // namespace mcp_generation_test
