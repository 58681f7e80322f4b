#include "action_fixture.h"
#include "core/actions/selection_prompts.h"
#include "core/ai/ai_service.h"
#include "core/ai/slides/slides_generation_service.h"
#include "support/ai_test_server.h"
#include "support/patient_ai_providers.h"

namespace ai_actions_test {

using namespace action_test;

// The actions against the real OpenAI-compatible provider on a local server.
class AiActionsTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        ASSERT_TRUE(server.listen());
        AiConfig c = AiConfig::initial();
        c.providerType = AiProviderType::openaiCompatible;
        c.baseUrl = server.openAiBase();
        c.apiKey = QStringLiteral("key-main");
        c.model = QStringLiteral("test-chat");
        c.enabled = true;
        runSync(AiService::instance().init(c));
        ASSERT_TRUE(AiService::instance().provider());
    }
    void TearDown() override {
        runSync(AiService::instance().init(AiConfig::initial()));
        ActionFixture::TearDown();
    }
    WorkspaceContext selecting(const QString& text) {
        WorkspaceContext c = openOn("n1", "Plan");
        c.selectedText = text;
        c.callbacks.replaceSelection = [this](QString t) { replaced << t; };
        c.callbacks.saveDocument = [this] { replaced << "<saved>"; };
        return c;
    }
    Json lastBody() { return server.requests.last().json(); }
    QString systemOf(const Json& body) { return json::toQ(body["messages"][0]["content"].get<std::string>()); }
    QString userOf(const Json& body) { return json::toQ(body["messages"].back()["content"].get<std::string>()); }

    ScopedPatientAiProviders patient;
    AiTestServer server;
    QStringList replaced;
};

TEST(SelectionPromptsTest, ScriptDecidesTheLanguage) {
    using selection_prompts::isCjkDominant;
    EXPECT_TRUE(isCjkDominant(QStringLiteral("中文字ab")));
    EXPECT_FALSE(isCjkDominant(QStringLiteral("中文ab")));
    EXPECT_FALSE(isCjkDominant(QStringLiteral("123 !? 🙂")));
    EXPECT_TRUE(isCjkDominant(QStringLiteral("한국어 a")));
    EXPECT_FALSE(isCjkDominant(QString()));
}

TEST_F(AiActionsTest, TransformSendsThePromptOfItsKindAndReplacesTheSelection) {
    server.answer = QStringLiteral("<TARGET>Short.</Target>");
    const QString selection(1500, QLatin1Char('w'));
    const ActionResult r = run("transform_selection", parseJson(R"({"kind":" summarize "})"), selecting(selection));
    ASSERT_TRUE(r.success) << qPrintable(r.message.value_or(QString()));
    EXPECT_EQ(r.message.value_or(QString()), "summarize: 1500 → 6 chars.");
    EXPECT_EQ(replaced, (QStringList{"Short.", "<saved>"}));
    const Json body = lastBody();
    EXPECT_EQ(body["max_tokens"], 3000);
    EXPECT_EQ(body["temperature"], 0.3);
    EXPECT_TRUE(systemOf(body).startsWith("You are a summarization assistant."));
    EXPECT_EQ(userOf(body), "Summarize the text inside <target>:\n\n<target>\n" + selection + "\n</target>");

    run("transform_selection", parseJson(R"({"kind":"explain"})"), selecting(QStringLiteral("这是中文")));
    EXPECT_TRUE(systemOf(lastBody()).startsWith(QStringLiteral("你是一个解释助手。")));
    EXPECT_EQ(lastBody()["max_tokens"], 2048);
    run("transform_selection", parseJson(R"({"kind":"translate","targetLang":"French","targetLangNative":"Français"})"),
        selecting(QString(5000, QLatin1Char('x'))));
    EXPECT_EQ(lastBody()["max_tokens"], 4096);
    EXPECT_TRUE(systemOf(lastBody()).contains("into French (Français).\nRules:"));

    const int asked = server.requests.size();
    EXPECT_EQ(run("transform_selection", parseJson(R"({"kind":"Summarize"})"), selecting("x")).message.value_or(QString()),
              "Unknown transform kind: \"Summarize\".");
    EXPECT_EQ(server.requests.size(), asked);
    server.answer = QStringLiteral(" <target> </target> ");
    replaced.clear();
    EXPECT_EQ(run("transform_selection", parseJson(R"({"kind":"summarize"})"), selecting("x")).message.value_or(QString()),
              "AI returned empty result.");
    EXPECT_TRUE(replaced.isEmpty());
    server.faults << AiServerFault{401, R"({"error":{"message":"bad key"}})"};
    EXPECT_TRUE(run("transform_selection", parseJson(R"({"kind":"summarize"})"), selecting("x"))
                    .message.value_or(QString())
                    .startsWith("Transform failed: "));
    EXPECT_TRUE(replaced.isEmpty());
    EXPECT_EQ(previews("transform_selection", parseJson(R"({"kind":"explain"})"), selecting("abc")),
              qMakePair(QStringLiteral("Transform selected text (3 chars): explain"), QStringLiteral("处理选中文本（3 字符）：explain")));
}

TEST_F(AiActionsTest, RewriteProposesAStreamWithoutTouchingTheEditor) {
    server.pieces = {"<tar", "get>Bet", "ter</target>"};
    WorkspaceContext ctx = selecting(QStringLiteral("good"));
    ctx.currentNoteContent = QStringLiteral("  The whole note.  ");
    const ActionResult r = run("rewrite_selection", parseJson(R"({"instruction":"  ","mode":"propose"})"), ctx);
    ASSERT_TRUE(r.success);
    EXPECT_EQ(jsonText(*r.data), R"({"action":"rewrite","mode":"propose","instruction":"  "})");
    ASSERT_TRUE(r.proposalStream);
    QString streamed;
    AiPieceSink sink = [&streamed](const QString& piece) { streamed += piece; };
    runSync((*r.proposalStream)(sink, std::make_shared<AiCancel>()));
    EXPECT_EQ(streamed, "Better") << "tags cut across pieces are removed too";
    EXPECT_TRUE(replaced.isEmpty());
    const QString user = userOf(lastBody());
    EXPECT_TRUE(user.startsWith("<note_context title=\"Plan\">\nThe whole note.\n</note_context>\n\nInstruction: Improve the writing"))
        << qPrintable(user);

    server.pieces.clear();
    server.answer = QStringLiteral("更好");
    const ActionResult done = run("rewrite_selection", parseJson(R"({"instruction":"润色"})"), selecting(QStringLiteral("很好的文字")));
    EXPECT_EQ(done.message.value_or(QString()), "Rewritten 5 → 2 chars.");
    EXPECT_TRUE(userOf(lastBody()).startsWith(QStringLiteral("改写要求：润色")));
    EXPECT_EQ(replaced.first(), QStringLiteral("更好"));
}

TEST_F(AiActionsTest, ReadingActionsAskOnceAndReportTheAnswer) {
    server.answer = QStringLiteral("A short summary.");
    WorkspaceContext ctx = selecting(QStringLiteral("only this part"));
    ctx.currentNoteContent = QStringLiteral("the whole note");
    const ActionResult summary = run("summarize_note", Json::object(), ctx);
    EXPECT_EQ(jsonText(*summary.data), R"({"summary":"A short summary."})");
    EXPECT_EQ(userOf(lastBody()), "Note title: Plan\n\nNote content:\nonly this part");
    EXPECT_EQ(lastBody()["max_tokens"], 300);

    server.answer = QStringLiteral("  Bonjour  ");
    const ActionResult t = run("translate_selection", parseJson(R"({"targetLanguage":"Klingon"})"), selecting(QString(100, 'h')));
    EXPECT_EQ(t.message.value_or(QString()), "Translated to Klingon.");
    EXPECT_EQ(lastBody()["max_tokens"], 256);
    EXPECT_EQ(systemOf(lastBody()), "Translate the following text to Klingon. Output ONLY the translation, no explanations.");
    EXPECT_EQ(replaced.first(), "Bonjour");
    EXPECT_EQ(previews("translate_selection", parseJson(R"({"targetLanguage":"German"})"), selecting("abcd")),
              qMakePair(QStringLiteral("Translate 4 characters to German."), QStringLiteral("将 4 个字符翻译为German。")));

    server.answer = QStringLiteral("It means hello.");
    EXPECT_EQ(run("explain_selection", Json::object(), selecting("hola")).message.value_or(QString()), "It means hello.");
    EXPECT_EQ(lastBody()["max_tokens"], 500);

    runSync(tags.createTag("JS", "js"));
    runSync(tags.createTag("JavaScript", "javascript"));
    EXPECT_EQ(run("audit_tag_system", Json::object()).message.value_or(QString()), "Not enough tags to audit (need ≥3).");
    runSync(tags.createTag("Frontend", "frontend"));
    runSync(tags.addParent("js", "frontend"));
    server.answer = QStringLiteral("Merge JS into JavaScript.");
    const ActionResult audited = run("audit_tag_system", Json::object());
    EXPECT_EQ(jsonText(*audited.data), R"({"audit":"Merge JS into JavaScript.","tagCount":3})");
    const QString prompt = userOf(lastBody());
    EXPECT_TRUE(prompt.startsWith("Tags (name and usage count):\nJS (0), JavaScript (0), Frontend (0)\n\nTag hierarchy:\nJS → parent: frontend"))
        << qPrintable(prompt);
    EXPECT_TRUE(prompt.endsWith("\n\nTotal tags: 3\nPlease analyze and suggest improvements."));
    EXPECT_EQ(lastBody()["max_tokens"], 1500);
}

TEST_F(AiActionsTest, CanvasReadsFencedRepliesAndRefusesMalformedOnes) {
    derivedVault.put("n1", noteJson("Roadmap", {paragraph("b1", QStringLiteral("Q1 goals"))}));
    runSync(derivedVault.init(derived));
    runSync(derived.rebuildAll());
    server.answer = QStringLiteral(
        "```json\n{\"nodes\":[{\"id\":\"1\",\"label\":\"Plan<script>x</script>\"},{\"id\":\"2\",\"type\":\"web_embed\",\"url\":\"file:///etc\"},"
        "{\"id\":\"nr_0\",\"label\":\"Roadmap\"}],\"edges\":[{\"from\":\"1\",\"to\":\"nr_0\",\"label\":\"uses\"}]}\n```");
    Json inserted;
    WorkspaceContext ctx = openOn("n1");
    ctx.aiLanguageCode = QStringLiteral("zh");
    ctx.callbacks.getCanvasLabels = [] { return std::optional<QStringList>(QStringList{"Old"}); };
    ctx.callbacks.insertCanvas = [&inserted](Json canvas) -> QCoro::Task<std::optional<bool>> {
        inserted = canvas;
        co_return true;
    };
    const ActionResult r = run("generate_canvas", parseJson(R"({"topic":" Roadmap ","noteIds":["n1"],"nodeCount":50})"), ctx);
    ASSERT_TRUE(r.success) << qPrintable(r.message.value_or(QString()));
    EXPECT_EQ(r.message.value_or(QString()), QStringLiteral("已生成 2 个节点和 1 条连线的画板（已渲染到画板）"));
    EXPECT_EQ(inserted["nodes"][0]["label"], "Plan") << "markup is stripped and the file embed dropped";
    EXPECT_EQ(inserted["noteRefs"]["nr_0"], parseJson(R"({"noteId":"n1","title":"Roadmap"})"));
    const Json body = lastBody();
    EXPECT_EQ(body["response_format"]["type"], "json_object");
    EXPECT_TRUE(systemOf(body).contains(QStringLiteral("- 节点 20 个左右")));
    EXPECT_TRUE(systemOf(body).contains(QStringLiteral("画板上已有以下节点：Old。")));
    EXPECT_TRUE(userOf(body).startsWith("Roadmap\n\n"));
    EXPECT_TRUE(userOf(body).contains("- \"Roadmap\" (id: \"nr_0\")\n  Content: Q1 goals"));

    server.answer = QStringLiteral("{\"nodes\":[],\"edges\":[{\"from\":\"1\",\"to\":\"2\"}]}");
    EXPECT_EQ(run("generate_canvas", parseJson(R"({"topic":"x"})")).message.value_or(QString()), "AI returned empty graph.");
    server.answer = QStringLiteral("Sure! Here is your canvas.");
    EXPECT_EQ(run("generate_canvas", parseJson(R"({"topic":"x"})")).message.value_or(QString()),
              "AI generation failed: the reply is not a JSON object");
    server.answer = QStringLiteral("{\"nodes\":[{\"id\":\"1\",\"label\":\"a\"}],\"edges\":[]}");
    const ActionResult plain = run("generate_canvas", parseJson(R"({"topic":"x","nodeCount":2})"));
    EXPECT_EQ(plain.message.value_or(QString()), "Generated canvas with 1 nodes and 0 edges (no active canvas, data returned)");
    EXPECT_TRUE(systemOf(lastBody()).contains("- About 4 nodes"));
    EXPECT_EQ(previews("generate_canvas", parseJson(R"({"topic":"T","noteIds":["a","b"],"searchQuery":"q"})")),
              qMakePair(QStringLiteral("Generate a canvas about \"T\" including 2 note(s) + search knowledge base for \"q\"."),
                        QStringLiteral("生成关于「T」的画板，包含 2 个笔记引用，搜索知识库「q」。")));
}

// Recommends the names it is given, one call at a time.
class ListedTags : public TagRecommendationProvider {
public:
    QList<QStringList> answers;
    QString providerId() const override { return QStringLiteral("listed"); }
    QCoro::Task<QList<TagRecommendation>> suggest(QString, QStringList, QString) override {
        QList<TagRecommendation> out;
        const QStringList names = answers.isEmpty() ? QStringList() : answers.takeFirst();
        for (const QString& n : names) {
            TagRecommendation r;
            r.tagId = n;
            r.suggestedName = n;
            out << r;
        }
        co_return out;
    }
};

TEST_F(AiActionsTest, SuggestTagsAddsExactlyWhatThePreviewShowed) {
    auto listed = std::make_shared<ListedTags>();
    tags.setRecommendProviders({listed});
    const QString id = makeNote("Garden", {"tomatoes"});
    WorkspaceContext ctx = openOn(id, "Garden");
    ctx.callbacks.getNoteContent = [] { return QStringLiteral("tomatoes and basil"); };
    listed->answers = {{"garden", "food", "plants"}, {"other"}};
    EXPECT_EQ(preview("suggest_tags", parseJson(R"({"maxTags":2})"), ctx),
              "Add 2 AI-suggested tag(s) to this note: #garden, #food.");
    const ActionResult added = run("suggest_tags", parseJson(R"({"maxTags":2})"), ctx);
    ASSERT_TRUE(added.success) << qPrintable(added.message.value_or(QString()));
    EXPECT_EQ(added.message.value_or(QString()), "Added 2 AI-suggested tag(s): #garden, #food") << "the previewed tags, not a new ask";
    EXPECT_EQ(stored(id)["tags"]["assignments"].size(), 2u);
    listed->answers = {{}};
    EXPECT_EQ(run("suggest_tags", Json::object(), ctx).message.value_or(QString()), "No tags to add.")
        << "without a preview the run asks afresh";
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(stored(id)["tags"]["assignments"].size(), 0u);
}

// A deck generator that answers with a fixed deck.
class FixedDeck : public SlidesGenerator {
public:
    SlidesGenerationRequest asked;
    QCoro::Task<SlidesGenerationResult> generate(SlidesGenerationRequest request) override {
        asked = request;
        SlidesGenerationResult r;
        r.deckJson = parseJson(R"({"title":"  ","slides":[{"id":"s1","layout":"bullets","title":"One"}]})");
        r.slideCount = 1;
        co_return r;
    }
    QCoro::Task<Json> materializeDeckMedia(Json deck, QString, QMap<QString, QString>) override { co_return deck; }
};

TEST_F(AiActionsTest, SlidesAreStoredInANewDeckNoteAndOpened) {
    EXPECT_EQ(run("generate_slides", parseJson(R"({"topic":"Q3"})")).message.value_or(QString()),
              "Failed to generate slides: AI returned an empty outline")
        << "the model's answer is no outline";
    auto deck = std::make_shared<FixedDeck>();
    SlidesGenerationService::setGenerator(deck);
    QStringList opened;
    WorkspaceContext ctx;
    ctx.callbacks.openNote = [&opened](QString id) { opened << id; };
    const ActionResult r = run("generate_slides", parseJson(R"({"topic":" Q3 review ","locale":"zh","slideCount":12})"), ctx);
    SlidesGenerationService::setGenerator(nullptr);
    ASSERT_TRUE(r.success) << qPrintable(r.message.value_or(QString()));
    EXPECT_EQ(r.message.value_or(QString()), QStringLiteral("已生成 1 页演示文稿「 Q3 review 」并打开"));
    EXPECT_TRUE(deck->asked.groundFromTopicIfEmpty);
    EXPECT_EQ(deck->asked.slideCount, 12);
    const QString id = json::str(*r.data, "noteId");
    EXPECT_EQ(opened, QStringList{id});
    EXPECT_EQ(stored(id)["meta"]["title"], "Q3 review") << "the note store trims what a caller names";
}

}  // namespace ai_actions_test
