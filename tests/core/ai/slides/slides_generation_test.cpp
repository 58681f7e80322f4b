#include "slides_fixture.h"

#include "core/ai/slides/slides_generation_service.h"
#include "services/enc_store/vault_note_passwords.h"

namespace slides_generation_test {

using namespace slides_test;

const char* const kOutline = R"({"title":"Outline title","slides":[
    {"id":"s1","layout":"cover","title":"Open","source_note_ids":["nr_0"],"has_media":false},
    {"id":"s2","layout":"bullets","title":"Point","source_note_ids":["nr_1"],"has_media":false},
    {"id":"s3","layout":"closing","title":"End","source_note_ids":[],"has_media":false}]})";

// A deck whose middle slide is `middle`.
QString deckWith(const char* middle, const char* title = R"("Deck")") {
    return QStringLiteral(R"({"title":%1,"subtitle":"Sub","slides":[
        {"id":"s1","layout":"cover","title":"Open","source_note_ids":["nr_0"]},
        %2,
        {"id":"s3","layout":"closing","title":"End"}]})")
        .arg(QString::fromUtf8(title), QString::fromUtf8(middle));
}
const char* const kFilled = R"({"id":"s2","layout":"bullets","title":"Point","bullets":[{"text":"one"}],
    "speaker_notes":"Say one.","source_note_ids":["nr_1","nr_1","elsewhere"]})";
const char* const kTitleOnly = R"({"id":"s2","layout":"bullets","title":"Point","speaker_notes":"Say it.","body":"  "})";
const char* const kNoNotes = R"({"id":"s2","layout":"bullets","title":"Point","bullets":["one"]})";

class SlidesGenerationTest : public SlidesTest {};

TEST_F(SlidesGenerationTest, AnOutlineThenTheFilledSlidesMakeTheDeck) {
    const QString roadmap = makeNote("Roadmap", "Q1 goals and more");
    const QString budget = makeNote("Budget", "Spend less");
    indexNotes();
    script({QStringLiteral("```json\n") + kOutline + QStringLiteral("\n```"), deckWith(kFilled)});
    SlidesGenerationRequest request = about("  Q3 review ", {roadmap, budget, "not-indexed", roadmap});
    request.audience = QStringLiteral("  Board ");
    request.theme = QStringLiteral("paper-classic");
    request.aspectRatio = QStringLiteral("4:3");
    const SlidesGenerationResult r = generate(request);
    ASSERT_FALSE(r.error) << qPrintable(*r.error);
    ASSERT_EQ(server.requests.size(), 2);

    const QString digest = QStringLiteral(
        "\n\nSource notes (reference them in source_note_ids by id):\n"
        "- \"Roadmap\" (id: nr_0)\n  Content: Q1 goals and more\n"
        "- \"Budget\" (id: nr_1)\n  Content: Spend less");
    EXPECT_EQ(systemOf(0), SlidesGenerationService::buildStepASystemPrompt(false, std::nullopt, 2));
    EXPECT_TRUE(systemOf(0).contains("Rules:\n- 8-15 slides; open with cover, end with closing.\n")) << qPrintable(systemOf(0));
    EXPECT_EQ(userOf(0), "Topic: Q3 review\nAudience: Board" + digest);
    EXPECT_EQ(body(0)["max_tokens"], 1500);
    EXPECT_EQ(body(0)["temperature"], 0.7);
    EXPECT_EQ(body(0)["response_format"]["type"], "json_object");

    EXPECT_TRUE(systemOf(1).startsWith("You are a professional presentation writer. Step two fills each slide"));
    EXPECT_TRUE(systemOf(1).endsWith("- Keep the skeleton's slide order, layout and source_note_ids.\n- Output JSON ONLY."));
    const Json outline = parseJson(kOutline);
    EXPECT_EQ(userOf(1), "Topic: Q3 review\n\nApproved outline (keep order, layout and source_note_ids; fill each slide's content):\n" +
                             json::dumpString(outline["slides"]) + digest);
    EXPECT_EQ(body(1)["max_tokens"], 4000);

    const Json& deck = *r.deckJson;
    EXPECT_EQ(deck["version"], 1);
    EXPECT_EQ(deck["theme"], "paper-classic");
    EXPECT_EQ(deck["aspect_ratio"], "4:3");
    EXPECT_EQ(deck["title"], "Deck");
    EXPECT_EQ(deck["slides"][0]["source_note_ids"], Json::array({roadmap.toStdString()}));
    EXPECT_EQ(deck["slides"][1]["source_note_ids"], Json::array({budget.toStdString()}));
    EXPECT_EQ(deck["slides"][2]["source_note_ids"], Json::array());
    EXPECT_EQ(r.slideCount, 3);
    EXPECT_TRUE(r.warnings.isEmpty());
    EXPECT_TRUE(r.mediaSourceNoteIds.isEmpty());
}

TEST_F(SlidesGenerationTest, TheRequestShapesTheOutlineStepAndAnOutlineWithoutSlidesEndsIt) {
    struct Case {
        const char* name;
        std::optional<int> slideCount;
        const char* locale;
        const char* answer;
        const char* countPhrase;
        const char* error;
    };
    const QList<Case> cases{
        {"two slides asked", 2, "en", R"([{"id":"s1","layout":"cover"}])", "- target about 4 slides (±2);", "AI returned an empty outline"},
        {"fifty slides asked", 50, "en", R"({"title":"T","slides":[]})", "- target about 30 slides (±2);", "AI returned an empty outline"},
        {"chinese", 12, "zh", "no JSON here", "- 目标 12 页左右（±2），首页用 cover", "AI 未能规划出幻灯片骨架"},
        {"a region is not chinese", std::nullopt, "zh-CN", R"({"slides":"s1"})", "- 8-15 slides;", "AI returned an empty outline"},
        {"a fence with an unclosed body", std::nullopt, "en", "```json\n{\"slides\":[]", "- 8-15 slides;", "AI returned an empty outline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script({QString::fromUtf8(c.answer)});
        SlidesGenerationRequest request = about(QStringLiteral("Launch"));
        request.slideCount = c.slideCount;
        request.locale = QString::fromLatin1(c.locale);
        const SlidesGenerationResult r = generate(request);
        EXPECT_EQ(r.error.value_or(QString()), QString::fromUtf8(c.error));
        EXPECT_FALSE(r.deckJson);
        const int last = int(server.requests.size()) - 1;
        EXPECT_TRUE(systemOf(last).contains(QString::fromUtf8(c.countPhrase))) << qPrintable(systemOf(last));
        EXPECT_EQ(userOf(last), QString::fromLatin1(c.locale) == QLatin1String("zh") ? QStringLiteral("主题：Launch") : QStringLiteral("Topic: Launch"));
    }
    EXPECT_EQ(server.requests.size(), cases.size()) << "each ends after its outline step";

    EXPECT_EQ(generate(about(" \n ")).error.value_or(QString()), "topic is required");
    runSync(ai.init(AiConfig::initial()));
    EXPECT_EQ(generate(about("Launch")).error.value_or(QString()), "AI provider is not configured");
    EXPECT_EQ(server.requests.size(), cases.size());
}

TEST_F(SlidesGenerationTest, ADeckThatFailsTheRulesOrSaysNothingIsWrittenOnceMore) {
    const QString ruleFeedback = QStringLiteral(
        "\n\nYour previous output violated hard constraints, fix them: slides[1].speaker_notes: speaker_notes is required for "
        "content layouts. Every slide needs a non-empty title (single claim); content layouts MUST have speaker_notes; bullets "
        "are <=5 per slide and <=80 chars each.");
    const QString contentFeedback = QStringLiteral(
        "\n\nYour previous output left most slides title-only. You MUST fill bullets (2-5 key phrases) and speaker_notes for "
        "every content slide, drawn from the provided source notes — no title-only slides.");
    struct Case {
        const char* name;
        QStringList decks;  // the answers of the filling step
        const char* locale;
        const char* error;  // "": the deck is accepted
        QString lastFeedback;
        const char* title;
    };
    const QList<Case> cases{
        {"title-only slides are filled on the second try", {deckWith(kTitleOnly), deckWith(kFilled)}, "en", "", contentFeedback, "Deck"},
        {"a second title-only deck is accepted", {deckWith(kTitleOnly), deckWith(kTitleOnly)}, "en", "", contentFeedback, "Deck"},
        {"rules broken once", {deckWith(kNoNotes), deckWith(kFilled, R"("  ")")}, "en", "", ruleFeedback, "Outline title"},
        {"rules broken twice", {deckWith(kNoNotes), deckWith(kNoNotes)}, "en", "Generated deck failed quality gates (retried once)",
         ruleFeedback, nullptr},
        {"rules broken twice, in chinese", {deckWith(kNoNotes), deckWith(kNoNotes)}, "zh", "生成的幻灯片不符合质量约束（已重试一次）",
         QStringLiteral("\n\n上一次生成违反了硬约束，请修正：slides[1].speaker_notes: speaker_notes is required for content "
                        "layouts。每页 title 必填且是单一断言句；内容型版式必须有 speaker_notes；bullets 每页 ≤5 条、每条 ≤80 字符。"),
         nullptr},
        {"no JSON from the filling step", {"Here you go!"}, "en", "AI returned no slide content", QString(), nullptr},
        {"no JSON, in chinese", {"[]"}, "zh", "AI 未能生成幻灯片内容", QString(), nullptr},
        {"a key of the wrong type", {deckWith(R"({"id":"s2","layout":"bullets","title":7})")}, "en", "generation failed: TypeError",
         QString(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = int(server.requests.size());
        script(QStringList{kOutline} + c.decks);
        SlidesGenerationRequest request = about(QStringLiteral("Launch"));
        request.locale = QString::fromLatin1(c.locale);
        request.theme = QStringLiteral("neon");
        request.aspectRatio = QStringLiteral("4:3 ");
        const SlidesGenerationResult r = generate(request);
        EXPECT_EQ(server.requests.size(), before + 1 + c.decks.size());
        const int last = int(server.requests.size()) - 1;
        if (!c.lastFeedback.isEmpty()) {
            EXPECT_TRUE(systemOf(last).endsWith(c.lastFeedback)) << qPrintable(systemOf(last));
        }
        EXPECT_EQ(systemOf(before + 1).contains("\n\nYour previous"), false) << "the first attempt has no feedback";
        if (*c.error) {
            EXPECT_EQ(r.error.value_or(QString()), QString::fromUtf8(c.error));
            EXPECT_FALSE(r.deckJson);
            EXPECT_EQ(r.slideCount, 0);
            continue;
        }
        ASSERT_FALSE(r.error) << qPrintable(*r.error);
        EXPECT_EQ((*r.deckJson)["title"], c.title);
        EXPECT_EQ((*r.deckJson)["theme"], "editorial");
        EXPECT_EQ((*r.deckJson)["aspect_ratio"], "16:9");
        EXPECT_EQ(r.slideCount, 3);
    }

    script({QString::fromUtf8(kOutline).replace("Outline title", " "), deckWith(kFilled, "null")});
    EXPECT_EQ((*generate(about(" Launch ")).deckJson)["title"], "Launch") << "neither deck nor outline has a title";

    AiServerFault tooLong;
    tooLong.status = 400;
    tooLong.body = R"({"error":{"message":"context too long"}})";
    server.faults = {AiServerFault(), tooLong};
    script({kOutline});
    const SlidesGenerationResult failed = generate(about("Launch"));
    EXPECT_TRUE(failed.error.value_or(QString()).contains("context too long")) << qPrintable(failed.error.value_or("-"));
    EXPECT_FALSE(failed.error.value_or(QString()).startsWith("generation failed"));
}

TEST_F(SlidesGenerationTest, SourcesComeFromIdsTagsAndSearchButNeverANoteWithItsOwnPassword) {
    QStringList ids;
    for (int i = 0; i < 11; ++i) {
        ids << makeNote(QStringLiteral("Note %1").arg(i), QStringLiteral("alpha note number %1 with enough words").arg(i), {"t"});
    }
    const QString preferred = makeNote("Preferred", "Only this one");
    const QString locked = makeNote("Locked alpha", "alpha secret that must stay in the vault");
    runSync(repo->notePasswords().setNotePassword(locked, QStringLiteral("np")));
    indexNotes();

    auto stepA = [this](SlidesGenerationRequest request, int summariesFirst = 0) {
        QStringList answers;
        for (int i = 0; i < summariesFirst; ++i) answers << QStringLiteral("Summary %1.").arg(i);
        script(answers << QStringLiteral("[]"));
        const int before = int(server.requests.size());
        generate(request);
        EXPECT_EQ(server.requests.size(), before + summariesFirst + 1);
        const int last = int(server.requests.size()) - 1;
        return std::make_pair(systemOf(last), userOf(last));
    };

    const auto [tenSystem, ten] = stepA(about("alpha", ids + QStringList{locked}));
    EXPECT_TRUE(ten.contains("- \"Note 9\" (id: nr_9)\n  Content: alpha note number 9 with enough words")) << qPrintable(ten);
    EXPECT_FALSE(ten.contains("nr_10"));
    EXPECT_TRUE(tenSystem.contains("- 10-20 slides;"));

    SlidesGenerationRequest tagged = about("alpha");
    tagged.tags = QStringList{" t ", "  "};
    const auto tagSources = stepA(tagged, 11);
    EXPECT_TRUE(tagSources.second.contains(" (id: nr_10)\n  Content: Summary ")) << "with a tag, up to 20 and summarised";
    EXPECT_TRUE(tagSources.second.contains("\n  Content: Summary 10."));
    EXPECT_TRUE(userOf(int(server.requests.size()) - 12).startsWith("Summarize this note:\n\nTitle: Note "));

    SlidesGenerationRequest searched = about("alpha");
    searched.searchQuery = QStringLiteral(" alpha ");
    const QString found = stepA(searched).second;
    EXPECT_TRUE(found.contains("(id: nr_4)"));
    EXPECT_FALSE(found.contains("nr_6")) << "at most the first 6 keyword matches";
    EXPECT_FALSE(found.contains("secret")) << "the locked note matches the query yet is left out";

    SlidesGenerationRequest withPreferred = about("Plan");
    withPreferred.preferredNoteId = preferred;
    EXPECT_EQ(stepA(withPreferred).second, "Topic: Plan\n\nSource notes (reference them in source_note_ids by id):\n"
                                           "- \"Preferred\" (id: nr_0)\n  Content: Only this one");
    withPreferred.preferredNoteId = locked;
    EXPECT_EQ(stepA(withPreferred).second, "Topic: Plan");
    withPreferred.preferredNoteId = QStringLiteral("gone");
    EXPECT_EQ(stepA(withPreferred).second, "Topic: Plan") << "a preferred note the index lacks gives no sources";
    withPreferred.groundFromTopicIfEmpty = true;
    withPreferred.topic = QStringLiteral("number 3 with");
    EXPECT_TRUE(stepA(withPreferred).second.contains("- \"Note 3\" (id: nr_0)")) << "the topic is searched";
}

TEST_F(SlidesGenerationTest, LongSourcesAreSummarisedOrCut) {
    struct Case {
        const char* name;
        QList<int> lengths;
        bool summaryFails;
        QStringList contents;  // as the digest gives them
        int summaryCalls;
    };
    const QList<Case> cases{
        {"one long source is summarised", {9000}, false, {"Short."}, 1},
        {"a failed summary cuts at 8000", {9000}, true, {QString(8000, QLatin1Char('x')) + "..."}, 1},
        {"two of 5000 are both summarised", {5000, 5000}, false, {"Short.", "Short."}, 2},
        {"two of 3000 are cut at 1500", {3000, 3000}, false, {QString(1500, QLatin1Char('x')) + "...", QString(1500, QLatin1Char('x')) + "..."}, 0},
    };
    AiServerFault refused;
    refused.status = 400;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList ids;
        QString expected = QStringLiteral("Topic: Long\n\nSource notes (reference them in source_note_ids by id):");
        for (qsizetype i = 0; i < c.lengths.size(); ++i) {
            const QString title = QStringLiteral("Long %1").arg(n++);
            ids << makeNote(title, QString(c.lengths[i], QLatin1Char('x')));
            expected += QStringLiteral("\n- \"%1\" (id: nr_%2)\n  Content: ").arg(title).arg(i) + c.contents[i];
        }
        indexNotes();
        QStringList answers;
        if (c.summaryFails) server.faults = {refused};
        else for (int i = 0; i < c.summaryCalls; ++i) answers << QStringLiteral("Short.");
        script(answers << QStringLiteral("[]"));
        const int before = int(server.requests.size());
        generate(about("Long", ids));
        ASSERT_EQ(server.requests.size(), before + c.summaryCalls + 1);
        EXPECT_EQ(userOf(int(server.requests.size()) - 1), expected);
    }
}

}  // namespace slides_generation_test
