// Cards from the language model: the prompt with the board's labelled
// cards, the answer read (fenced, numeric ids, malformed ones refused), put
// on the board (rows of four, the hub a hexagon, no repeated edges, the node
// limit) and its loose parts linked; then the whole flow against a fake
// provider: the request, the layout, the failure message.
#include "support/ai_fakes.h"
#include "support/coro.h"
#include "utils/bilingual.h"
#include "core/canvas/canvas_ai_generation.h"
#include "widgets/canvas/canvas_node_renderers.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <gtest/gtest.h>

namespace tessik::test_canvas_ai_generation {

using namespace canvas_ai_generation;

CanvasNode card(const QString& id, const std::optional<QString>& text) {
    CanvasNode n;
    n.id = id;
    n.text = text;
    return n;
}

TEST(CanvasAiPrompt, TheBaseAloneOrWithTheListedCards) {
    const QString base = systemPrompt(false, {});
    EXPECT_TRUE(base.startsWith(QStringLiteral("You are a canvas content generator.")));
    EXPECT_TRUE(base.endsWith(QStringLiteral("- Edge labels describe the specific relationship between two nodes")));
    EXPECT_EQ(base.count(u'\n'), 6);
    EXPECT_EQ(systemPrompt(false, {QStringLiteral("Sun"), QStringLiteral("Moon")}),
              base + QStringLiteral("\n\nThe canvas already has these nodes: Sun, Moon.\nGenerate new nodes related to these "
                                    "existing ones and create edges connecting them.\nUse \"e_0\", \"e_1\", ... as IDs for "
                                    "existing nodes (in the order listed above).\nUse \"1\", \"2\", ... as IDs for new nodes."));
    EXPECT_TRUE(systemPrompt(true, {QStringLiteral("太阳"), QStringLiteral("月亮")}).contains(QStringLiteral("画板上已有以下节点：太阳、月亮。")));
    CanvasData d;
    d.nodes << card("a", QStringLiteral("  Sun ")) << card("b", QStringLiteral("   ")) << card("c", std::nullopt)
            << card("d", QStringLiteral("Moon"));
    EXPECT_EQ(listedLabels(d), (QStringList{"Sun", "Moon"}));
}

TEST(CanvasAiAnswer, ReadOrRefused) {
    const QString plain = QStringLiteral(R"({"nodes":[{"id":1,"label":"Sun"},{"id":"2","label":"Earth"}],"edges":[{"from":1,"to":2,"label":"pulls"}]})");
    const std::optional<AiCanvasResult> bare = parseResponse(plain);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->nodes, (QList<AiCanvasNode>{{"1", "Sun"}, {"2", "Earth"}})) << "numeric ids become their text";
    EXPECT_EQ(bare->edges, (QList<AiCanvasEdge>{{"1", "2", QStringLiteral("pulls")}}));
    for (const QString& fenced : {QStringLiteral("```json\n") + plain + QStringLiteral("\n```"),
                                  QStringLiteral("  ```") + plain + QStringLiteral("```  ")}) {
        const std::optional<AiCanvasResult> r = parseResponse(fenced);
        ASSERT_TRUE(r) << fenced.toStdString();
        EXPECT_EQ(r->nodes, bare->nodes);
    }
    const std::optional<AiCanvasResult> trimmed =
        parseResponse(QStringLiteral(R"({"nodes":[{"id":"1","label":""},{"id":"","label":"x"},{"id":"3","label":"Moon"}],"edges":null,"extra":1})"));
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->nodes, (QList<AiCanvasNode>{{"3", "Moon"}})) << "nodes without an id or label are dropped";
    EXPECT_TRUE(trimmed->edges.isEmpty()) << "null edges are none";
    const std::optional<AiCanvasResult> noLabel = parseResponse(QStringLiteral(R"({"nodes":[{"id":"1","label":"a"}],"edges":[{"from":"1","to":"2"},{"from":"","to":"1"}]})"));
    ASSERT_TRUE(noLabel);
    EXPECT_EQ(noLabel->edges, (QList<AiCanvasEdge>{{"1", "2", std::nullopt}}));

    for (const char* bad : {"Here you go: {\"nodes\":[{\"id\":\"1\",\"label\":\"a\"}]}", "not json", "[1,2]", "{\"nodes\":{}}",
                            "{\"nodes\":[1]}", "{\"nodes\":[{\"id\":\"1\",\"label\":\"a\"}],\"edges\":[\"x\"]}",
                            "{\"nodes\":[{\"id\":\"1\",\"label\":\"\"}]}", "{}", ""})
        EXPECT_FALSE(parseResponse(QString::fromUtf8(bad))) << bad;
}

TEST(CanvasAiPlacement, RowsOfFourTheHubRepeatsAndLooseParts) {
    CanvasData d;
    AiCanvasResult r;
    for (int i = 1; i <= 6; ++i) r.nodes << AiCanvasNode{QString::number(i), QStringLiteral("N%1").arg(i)};
    r.nodes << AiCanvasNode{QStringLiteral("3"), QStringLiteral("again")};
    r.edges << AiCanvasEdge{"1", "2", QStringLiteral("a")} << AiCanvasEdge{"2", "3", std::nullopt} << AiCanvasEdge{"3", "2", std::nullopt}
            << AiCanvasEdge{"2", "1", std::nullopt} << AiCanvasEdge{"2", "9", std::nullopt} << AiCanvasEdge{"5", "6", std::nullopt};
    const qint64 ts = 1'000'000;
    const IdMap ids = apply(d, r, QPointF(10, 20), {}, ts);
    ASSERT_EQ(d.nodes.size(), 6) << "a repeated id makes one card";
    EXPECT_EQ(ids.size(), 6);
    const CanvasNode& first = d.nodes[0];
    EXPECT_EQ(first.id, u"n_1000000");
    EXPECT_EQ(first.text, QStringLiteral("N1"));
    EXPECT_EQ(first.color, QStringLiteral("#D0DEF0"));
    EXPECT_EQ(first.shape, QStringLiteral("rounded"));
    EXPECT_DOUBLE_EQ(first.width, 160);
    const CanvasNode& hub = d.nodes[1];
    EXPECT_EQ(hub.shape, QStringLiteral("hexagon")) << "the id at most edge ends";
    EXPECT_DOUBLE_EQ(hub.width, 180);
    EXPECT_DOUBLE_EQ(hub.height, 70);
    EXPECT_EQ(d.nodes[3].shape, QStringLiteral("capsule"));
    EXPECT_DOUBLE_EQ(d.nodes[3].x, 10 + 3 * 200);
    EXPECT_DOUBLE_EQ(d.nodes[4].x, 10);
    EXPECT_DOUBLE_EQ(d.nodes[4].y, 20 + 150) << "the fifth starts the second row";

    QStringList edges;
    for (const CanvasEdge& e : d.edges) edges << e.id + QLatin1Char(':') + e.fromNode + QStringLiteral(">") + e.toNode;
    EXPECT_EQ(edges, (QStringList{"e_1001000:n_1000000>n_1000001", "e_1001001:n_1000001>n_1000002", "e_1001005:n_1000004>n_1000005",
                                  "e_1002000:n_1000000>n_1000003", "e_1002001:n_1000000>n_1000004"}))
        << "one edge a pair either way, none to an unknown id, and a link from the first part to each loose one";
    EXPECT_EQ(d.edges[0].label, QStringLiteral("a"));
    EXPECT_EQ(d.edges[0].color, QStringLiteral("#8AAED0"));
    EXPECT_EQ(d.edges[2].color, QStringLiteral("#D0A0A0")) << "the colour of the edge's start, the fifth card";
    EXPECT_FALSE(d.edges[3].color) << "a link has no colour";
}

TEST(CanvasAiPlacement, ListedCardsTheLimitAndAnExistingHub) {
    CanvasData d;
    d.nodes << card("sun", QStringLiteral("Sun"));
    for (int i = 0; i < 197; ++i) d.nodes << card(QStringLiteral("x%1").arg(i), std::nullopt);
    AiCanvasResult r;
    r.nodes << AiCanvasNode{"1", "Mercury"} << AiCanvasNode{"2", "Venus"} << AiCanvasNode{"3", "Earth"};
    r.edges << AiCanvasEdge{"e_0", "1", std::nullopt} << AiCanvasEdge{"e_0", "2", std::nullopt} << AiCanvasEdge{"e_0", "3", std::nullopt};
    const IdMap ids = apply(d, r, QPointF(), {QStringLiteral("Sun")}, 5000);
    EXPECT_EQ(d.nodes.size(), 200) << "two new cards at 198";
    EXPECT_EQ(ids.first(), (std::pair<QString, QString>{"e_0", "sun"}));
    for (qsizetype i = 198; i < 200; ++i) EXPECT_NE(d.nodes[i].shape, QStringLiteral("hexagon")) << "the hub is the listed card";
    ASSERT_EQ(d.edges.size(), 2) << "no edge to the card that did not fit";
    EXPECT_EQ(d.edges[0].fromNode, u"sun");
    EXPECT_FALSE(d.edges[0].color) << "an edge from a listed card has no colour";

    CanvasData gone;
    gone.nodes << card("first", QStringLiteral("Other"));
    AiCanvasResult one;
    one.nodes << AiCanvasNode{"1", "Moon"};
    one.edges << AiCanvasEdge{"e_0", "1", std::nullopt};
    apply(gone, one, QPointF(), {QStringLiteral("Sun")}, 9000);
    ASSERT_EQ(gone.edges.size(), 1);
    EXPECT_EQ(gone.edges[0].fromNode, u"first") << "a listed card gone meanwhile: the board's first stands in";
}

class CanvasAiFlow : public ::testing::Test {
protected:
    void SetUp() override { registerBuiltInCanvasRenderers(); }
    InfiniteCanvasWidgetState& make() {
        InfiniteCanvasSettings w;
        w.data = &data;
        w.onChanged = [this](CanvasData&) { ++changes; };
        w.askAiTopic = [this]() -> QCoro::Task<std::optional<QString>> {
            ++asked;
            // A copy: QCoro moves what it is handed to return.
            std::optional<QString> typed = topic;
            co_return typed;
        };
        w.onAiBusy = [this](bool on) { busy << on; };
        w.onMessage = [this](const QString& m) { messages << m; };
        state = std::make_unique<InfiniteCanvasWidgetState>(std::move(w));
        state->setViewSize(QSizeF(800, 600));
        return *state;
    }

    std::shared_ptr<FakeAiProvider> provider = std::make_shared<FakeAiProvider>();
    CanvasData data;
    std::unique_ptr<InfiniteCanvasWidgetState> state;
    std::optional<QString> topic;
    int asked = 0;
    int changes = 0;
    QList<bool> busy;
    QStringList messages;
};

TEST_F(CanvasAiFlow, ATopicBecomesLaidOutCardsInOneChange) {
    ScopedFakeAiProvider scoped(provider);
    data.nodes << card("old", QStringLiteral("Planets"));
    make();
    provider->result.text = QStringLiteral(R"(```json
{"nodes":[{"id":"1","label":"Mercury"},{"id":"2","label":"Venus"}],"edges":[{"from":"e_0","to":"1","label":"has"},{"from":"e_0","to":"2"}]}
```)");
    topic = QStringLiteral("  The solar system ");
    ASSERT_TRUE(state->canGenerateWithAi());
    runSync(state->aiGenerate());
    ASSERT_EQ(provider->requests.size(), 1);
    const AiRequest& sent = provider->requests.first();
    EXPECT_EQ(sent.userPrompt, QStringLiteral("The solar system"));
    EXPECT_EQ(sent.systemPrompt, systemPrompt(interfaceIsChinese(), {QStringLiteral("Planets")}));
    EXPECT_EQ(sent.temperature, 0.7);
    EXPECT_EQ(sent.maxTokens, 2000);
    EXPECT_TRUE(sent.jsonMode);
    EXPECT_FALSE(sent.disableThinking);
    ASSERT_EQ(data.nodes.size(), 3);
    EXPECT_EQ(data.edges.size(), 2);
    EXPECT_EQ(changes, 1) << "one change for the whole answer";
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(messages.size(), 1) << "the layout's message: " << messages.join(u'|').toStdString();
    EXPECT_FALSE(state->popupOpen());
}

TEST_F(CanvasAiFlow, NothingWithoutATopicAndAMessageForAnAnswerThatDoesNotRead) {
    ScopedFakeAiProvider scoped(provider);
    make();
    for (const std::optional<QString>& t : {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
        topic = t;
        runSync(state->aiGenerate());
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(provider->calls, 0) << "no request without a topic";
    EXPECT_TRUE(busy.isEmpty());

    topic = QStringLiteral("Rivers");
    for (const QString& answer : {QStringLiteral("Sorry, I cannot."), QStringLiteral(R"({"nodes":[]})")}) {
        provider->result.text = answer;
        runSync(state->aiGenerate());
    }
    provider->failure = std::make_exception_ptr(std::runtime_error("HTTP 500"));
    runSync(state->aiGenerate());
    const QString failed = bilingual(QStringLiteral("AI generation failed. Please check your AI service settings."),
                                     QStringLiteral("AI 生成失败，请检查 AI 服务配置"));
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(provider->calls, 3);
    EXPECT_EQ(messages, (QStringList{failed, failed, failed}));
    EXPECT_EQ(busy, (QList<bool>{true, false, true, false, true, false})) << "the card always goes again";
    EXPECT_TRUE(data.nodes.isEmpty());
    EXPECT_EQ(changes, 0);
}

TEST_F(CanvasAiFlow, NoProviderNoDialog) {
    make();
    EXPECT_FALSE(state->canGenerateWithAi());
    runSync(state->aiGenerate());
    EXPECT_EQ(asked, 0);
}

}  // namespace tessik::test_canvas_ai_generation
