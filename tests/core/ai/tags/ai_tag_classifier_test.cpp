#include "core/ai/tags/ai_tag_classifier.h"

#include "core/ai/ai_service.h"
#include "core/tags/tag_service.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/patient_ai_providers.h"
#include "support/qt_printers.h"

#include "../../tags/memory_tag_files.h"

#include <gtest/gtest.h>

namespace {

using CoCounts = AiTagClassifier::CoCounts;

Json cache(const std::vector<std::pair<const char*, int>>& tagCounts, const std::vector<std::pair<const char*, int>>& co) {
    Json tc = Json::object();
    for (const auto& [k, v] : tagCounts) tc[k] = v;
    Json cc = Json::object();
    for (const auto& [k, v] : co) cc[k] = v;
    return Json{{"cache_version", 1}, {"tag_counts", tc}, {"co_counts", cc}};
}

QStringList names(const char* spaced) { return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QList<QStringList> tagLists(const QList<TagDomain>& domains) {
    QList<QStringList> out;
    for (const TagDomain& d : domains) out << d.tagIds;
    return out;
}

}  // namespace

TEST(AiTagClassifierRules, ClustersFollowTheCountsOfTwoOrMoreAndLooseTagsJoinTheirClosest) {
    struct Case {
        const char* name;
        QStringList tags;
        Json cache;
        QList<QStringList> clusters;
        QStringList labels;
    };
    const QList<Case> cases{
        {"no pair of two: the first tag becomes the cluster and the others join it",
         names("alpha beta gamma"), cache({{"alpha", 1}, {"beta", 5}, {"gamma", 2}}, {{"alpha::beta", 1}}),
         {names("alpha beta gamma")}, {"beta"}},
        {"two linked groups; a loose tag joins the one it shares most notes with",
         names("code api gym run loose"),
         cache({{"code", 4}, {"api", 6}, {"gym", 3}, {"run", 1}},
               {{"code::api", 3}, {"gym::run", 2}, {"loose::run", 1}, {"code::loose", 0}}),
         {names("code api"), names("gym run loose")}, {"api", "gym"}},
        {"a loose tag sharing nothing goes to the first cluster",
         names("a b c d solo"), cache({}, {{"a::b", 2}, {"c::d", 2}}), {names("a b solo"), names("c d")}, {"a", "c"}},
        {"pairs whose key names an unknown tag or more than two parts link nothing",
         names("x y z"), cache({}, {{"x::ghost", 9}, {"x::y::z", 9}, {"y::z", 2}}), {names("y z x")}, {"y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TagDomain> got = AiTagClassifier::classifyWithRules(c.tags, c.cache);
        EXPECT_EQ(tagLists(got), c.clusters);
        QStringList labels;
        for (const TagDomain& d : got) labels << d.label;
        EXPECT_EQ(labels, c.labels);
    }
}

TEST(AiTagClassifierRules, ARuleDomainCarriesItsPositionPaletteIconAndSource) {
    const QList<TagDomain> got = AiTagClassifier::classifyWithRules(
        names("journal python react gym"), cache({{"python", 3}}, {{"python::react", 2}, {"journal::gym", 2}}));
    ASSERT_EQ(got.size(), 2);
    // Groups come in the order of their first tag; members keep the tag order.
    EXPECT_EQ(got[0].tagIds, names("journal gym"));
    EXPECT_EQ(got[0].iconName, QStringLiteral("fitness")) << "journal matches no icon row, gym does";
    EXPECT_EQ(got[1].tagIds, names("python react"));
    EXPECT_EQ(got[1].label, QStringLiteral("python"));
    EXPECT_EQ(got[1].labelEn, QStringLiteral("python"));
    EXPECT_EQ(got[1].iconName, QStringLiteral("code"));
    for (int n = 0; n < 2; ++n) {
        EXPECT_TRUE(got[n].id.startsWith(QStringLiteral("rule_%1_").arg(n))) << got[n].id.toStdString();
        EXPECT_EQ(got[n].source, DomainSource::rule);
        EXPECT_DOUBLE_EQ(got[n].confidence, 0.6);
        EXPECT_EQ(got[n].sortOrder, n);
        EXPECT_EQ(got[n].colorLight, TagDomain::paletteAt(n).light.rgba());
        EXPECT_EQ(got[n].colorDark, TagDomain::paletteAt(n).dark.rgba());
    }
    EXPECT_EQ(AiTagClassifier::inferIcon(names("xyz qrs")), QStringLiteral("label"));
}

TEST(AiTagClassifierRules, AGroupOfSixteenSplitsByKeywordCategoryOnlyWhenTwoOccur) {
    auto chain = [](const QStringList& tags) {
        CoCounts co;
        for (qsizetype i = 1; i < tags.size(); ++i) co.insert(tags[i - 1] + "::" + tags[i], 2);
        return co;
    };
    QStringList mixed;
    for (int i = 0; i < 8; ++i) mixed << QStringLiteral("dev%1").arg(i) << QStringLiteral("meeting%1").arg(i);
    const QList<QStringList> split = AiTagClassifier::findClusters(mixed, chain(mixed));
    ASSERT_EQ(split.size(), 2);
    EXPECT_TRUE(split[0].first().startsWith("dev") && split[0].size() == 8);
    EXPECT_TRUE(split[1].first().startsWith("meeting") && split[1].size() == 8);

    for (const char* stem : {"code", "zz"}) {
        SCOPED_TRACE(stem);
        QStringList same;
        for (int i = 0; i < 16; ++i) same << QString::fromLatin1(stem) + QString::number(i);
        const QList<QStringList> one = AiTagClassifier::findClusters(same, chain(same));
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one[0].size(), 16);
    }
    QStringList fifteen = mixed.mid(0, 15);
    EXPECT_EQ(AiTagClassifier::findClusters(fifteen, chain(fifteen)).size(), 1) << "15 tags are never split";
}

TEST(AiTagClassifierAnswer, TheAnswerIsReadFromItsFenceMatchedLooselyAndTheRestDistributed) {
    const QStringList tags = names("React Python Meeting Budget Tax Gym");
    struct Case {
        const char* name;
        QString answer;
        CoCounts co;
        QList<QStringList> domains;
        QStringList labels;
    };
    const QList<Case> cases{
        {"a fenced block inside prose",
         "Here you go:\n```json\n[{\"label\":\"开发\",\"labelEn\":\"Development\",\"icon\":\"code\",\"tags\":[\"react\",\"PYTHON\"]},"
         "{\"name\":\"Money\",\"tags\":[\"budget\",\"tax\"]}]\n```\nHope it helps.",
         {{"Meeting::React", 3}, {"Gym::Tax", 1}},
         {names("React Python Meeting"), names("Budget Tax Gym")}, {"开发", "Money"}},
        {"a tag named twice stays in the first domain",
         R"([{"label":"A","tags":["React","Budget"]},{"label":"B","tags":["react","Tax"]}])", {},
         {names("React Budget Python Meeting Gym"), names("Tax")}, {"A", "B"}},
        {"a name inside a tag or holding one matches it; with no shared notes the largest domain takes the rest",
         R"([{"label":"A","tags":["tax"]},{"label":"B","tags":["ax","gymnastics"]}])", {},
         {names("Tax React Python Meeting Budget"), names("Gym")}, {"A", "B"}},
        {"tags that match nothing give no domain", R"([{"label":"A","tags":["cooking","travel"]}])", {}, {}, {}},
        {"a label of the wrong type fails the whole answer", R"([{"label":"A","tags":["React"]},{"label":7,"tags":["Tax"]}])",
         {}, {}, {}},
        {"not a list", R"({"label":"A","tags":["React"]})", {}, {}, {}},
        {"no JSON at all", "I cannot help with that.", {}, {}, {}},
        {"objects without tags and other elements are skipped",
         R"([1, "x", {"label":"Empty"}, {"label":"全部","tags":["React","Python","Meeting","Budget","Tax","Gym"]}])", {},
         {names("React Python Meeting Budget Tax Gym")}, {"全部"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TagDomain> got = AiTagClassifier::parseAiResponse(c.answer, tags, c.co);
        EXPECT_EQ(tagLists(got), c.domains);
        QStringList labels;
        for (const TagDomain& d : got) labels << d.label;
        EXPECT_EQ(labels, c.labels);
        for (qsizetype n = 0; n < got.size(); ++n) {
            EXPECT_TRUE(got[n].id.startsWith(QStringLiteral("domain_%1_").arg(n)));
            EXPECT_EQ(got[n].source, DomainSource::ai);
            EXPECT_DOUBLE_EQ(got[n].confidence, 0.85);
        }
    }
    const QList<TagDomain> first = AiTagClassifier::parseAiResponse(cases[0].answer, tags, cases[0].co);
    EXPECT_EQ(first[0].labelEn, QStringLiteral("Development"));
    EXPECT_EQ(first[0].iconName, QStringLiteral("code"));
    EXPECT_EQ(first[1].labelEn, QStringLiteral("Money")) << "no English label: the label";
    EXPECT_EQ(first[1].iconName, std::nullopt);

    const QStringList books = names("Notebook note");
    EXPECT_EQ(AiTagClassifier::fuzzyMatch(QStringLiteral(" NOTE "), books), QStringLiteral("note")) << "exact beats earlier containment";
    EXPECT_EQ(AiTagClassifier::fuzzyMatch(QStringLiteral("book"), books), QStringLiteral("Notebook"));
    EXPECT_EQ(AiTagClassifier::fuzzyMatch(QStringLiteral("notebooks"), names("note Notebook")), QStringLiteral("note"));
    EXPECT_EQ(AiTagClassifier::fuzzyMatch(QStringLiteral("  "), books), std::nullopt);
}

TEST(AiTagClassifierAnswer, ThePromptListsEightyTagsAndTheThirtyStrongestPairs) {
    QStringList tags;
    for (int i = 0; i < 100; ++i) tags << QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
    CoCounts co;
    for (int i = 0; i < 40; ++i) co.insert(tags[i] + "::" + tags[i + 1], i + 1);
    co.insert(QStringLiteral("t000::nobody"), 99);
    const QString context = AiTagClassifier::buildCoOccurrenceContext(tags, co);
    const QStringList lines = context.split('\n');
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines.first(), QStringLiteral("t039 ↔ t040 (40)"));
    EXPECT_EQ(lines.last(), QStringLiteral("t010 ↔ t011 (11)"));

    const QString en = AiTagClassifier::buildUserPrompt(tags, context, false);
    EXPECT_TRUE(en.startsWith(QStringLiteral("Tags to classify (80 total):\nt000, t001, ")));
    EXPECT_TRUE(en.contains(QStringLiteral("t079\n\nTag co-occurrence pairs (frequently appear together):\nt039 ↔ t040 (40)\n")));
    EXPECT_FALSE(en.contains(QStringLiteral("t080")));
    EXPECT_EQ(AiTagClassifier::buildUserPrompt(names("工作 学习"), QString(), true),
              QStringLiteral("需要分类的标签（共 2 个）：\n工作、学习\n"));
    EXPECT_TRUE(AiTagClassifier::isCjkDominant(names("工作 学习 ab")));
    EXPECT_FALSE(AiTagClassifier::isCjkDominant(names("工作 abcdefgh")));
    EXPECT_FALSE(AiTagClassifier::isCjkDominant({}));
}

class AiTagClassifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen());
        runSync(store.loadWithFiles(files.functions()));
        ai.setProviderFactory(&patientProvider);
    }
    void TearDown() override {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void useProvider() { runSync(ai.switchProvider(server.openAiConfig())); }
    void tags(const QStringList& names) {
        for (const QString& n : names) store.graph().addTag(TagNode(n, n));
    }

    AiTestServer server;
    AiService ai;
    TagServiceV2 store;
    MemoryTagFiles files;
    AiTagClassifier classifier{store, ai};
};

TEST_F(AiTagClassifierTest, TheModelsDomainsComeFirstAndTheRulesAnswerWhenItCannot) {
    tags(names("React Python Budget"));
    store.graph().importInferenceCache(cache({{"Budget", 4}}, {{"React::Python", 3}}));
    useProvider();
    server.answer = R"([{"label":"Dev","tags":["React","Python"]},{"label":"Money","tags":["Budget"]}])";
    ClassificationResult r = runSync(classifier.classify());
    EXPECT_EQ(r.source, ClassificationSource::ai);
    EXPECT_EQ(tagLists(r.domains), (QList<QStringList>{names("React Python"), names("Budget")}));
    ASSERT_EQ(server.requests.size(), 1);
    const Json body = server.requests.last().json();
    EXPECT_TRUE(json::str(body["messages"][0], "content").startsWith(QStringLiteral("You are a knowledge management expert.")));
    EXPECT_EQ(json::str(body["messages"][1], "content"),
              QStringLiteral("Tags to classify (3 total):\nReact, Python, Budget\n\n"
                             "Tag co-occurrence pairs (frequently appear together):\nReact ↔ Python (3)\n"));
    EXPECT_EQ(body["temperature"], 0.3);
    EXPECT_EQ(body["max_tokens"], 2000);

    for (const char* why : {"an answer naming no tag", "a refused call"}) {
        SCOPED_TRACE(why);
        server.answer = R"([{"label":"X","tags":["cooking"]}])";
        if (std::string(why) == "a refused call") server.faults << AiServerFault{500, "down"};
        r = runSync(classifier.classify());
        EXPECT_EQ(r.source, ClassificationSource::rule);
        EXPECT_EQ(r.message, std::nullopt);
        EXPECT_EQ(tagLists(r.domains), (QList<QStringList>{names("React Python Budget")}));
        EXPECT_EQ(r.domains.value(0).label, QStringLiteral("Budget")) << "the most used tag names the rule cluster";
    }
}

TEST_F(AiTagClassifierTest, FewerThanThreeLiveTagsAskNobody) {
    tags(names("one two"));
    useProvider();
    const ClassificationResult r = runSync(classifier.classify());
    EXPECT_TRUE(r.domains.isEmpty());
    EXPECT_EQ(r.source, ClassificationSource::rule);
    EXPECT_EQ(r.message, QStringLiteral("Not enough tags (need ≥3)"));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(AiTagClassifierTest, WithoutAModelTheRulesAnswerInChineseTagsToo) {
    tags(names("工作 会议 健身"));
    store.graph().importInferenceCache(cache({{"会议", 2}}, {{"工作::会议", 2}}));
    const ClassificationResult r = runSync(classifier.classify());
    EXPECT_EQ(r.source, ClassificationSource::rule);
    EXPECT_EQ(tagLists(r.domains), (QList<QStringList>{names("工作 会议 健身")}));
    EXPECT_EQ(r.domains.value(0).label, QStringLiteral("会议"));
    EXPECT_EQ(r.domains.value(0).iconName, QStringLiteral("work"));
    EXPECT_TRUE(server.requests.isEmpty());
}
