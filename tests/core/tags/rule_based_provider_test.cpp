#include "core/tags/rule_based_provider.h"
#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "models/tag_clock.h"
#include "support/coro.h"

#include "memory_tag_files.h"
#include "tag_test_util.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class RuleProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.setDomainService(&domains);
        runSync(store.loadWithFiles(files.functions()));
    }
    void addTag(const QString& id, const QString& name, QStringList parents = {}, QStringList aliases = {}) {
        TagNode n(id, name);
        n.parents = std::move(parents);
        n.aliases = std::move(aliases);
        store.graph().addTag(n);
    }
    QList<TagRecommendation> suggest(const QString& content, const QStringList& existing = {},
                                     const QString& title = {}) {
        return provider.recommend(content, existing, title);
    }
    // A copy, not a pointer: `find(suggest(...))` must not point into a list
    // destroyed at the end of the statement.
    std::optional<TagRecommendation> find(const QList<TagRecommendation>& recs, const QString& id) {
        for (const auto& r : recs) {
            if (r.tagId == id) return r;
        }
        return std::nullopt;
    }
    // Counts on `total` notes: each entry names the notes of one tag.
    void counts(int total, const QList<std::pair<QString, QList<int>>>& tags) {
        OrderedMap<QString, QStringList> notes;
        for (int i = 1; i <= total; ++i) notes.insert(QString::number(i), {});
        for (const auto& [tag, on] : tags) {
            for (int i : on) (*notes.find(QString::number(i))).append(tag);
        }
        store.graph().rebuildCounts(notes);
    }

    tag_clock::ManualClock clock{1000 * kDay};
    TagDomainService domains;
    TagServiceV2 store;
    MemoryTagFiles files;
    RuleBasedProvider provider{store};
};

}  // namespace

TEST(RuleWordMatching, WholeWordsLiteralTextAndCjkSubstrings) {
    struct Case {
        const char* text;
        const char* word;
        bool match;
    };
    const Case cases[] = {
        {"a debug session", "bug", false}, {"a bug, again", "bug", true},
        {"BUG report", "bug", true},       {"工作日", "工作", true},
        {"c++ tips", "c++", false},        {"a.b rules", "a.b", true},
        {"axb rules", "a.b", false},       {"(x) marks", "(x)", false},
        {"see (x) here", "x", true},       {"python3", "python", false},
        {"my_tag here", "tag", false},     {"naïve", "na", true} /* ASCII word boundaries */,
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleBasedProvider::matchesWord(QString::fromUtf8(c.text), QString::fromUtf8(c.word)), c.match)
            << c.text << " / " << c.word;
    }
}

TEST_F(RuleProviderTest, EmptyNoteGivesOnlyWhatExistingTagsImply) {
    addTag("Qt", "Qt");
    addTag("parent", "parent");
    addTag("child", "child", {"parent"});
    EXPECT_TRUE(suggest("").isEmpty());
    const QList<TagRecommendation> recs = suggest("", {"Qt", "child"});
    EXPECT_TRUE(find(recs, "Cpp"));
    EXPECT_TRUE(find(recs, "parent"));
}

TEST_F(RuleProviderTest, KeywordConfidenceGrowsWithDistinctKeywords) {
    const QList<TagRecommendation> recs = suggest("a task for the client, then a review", {}, "Report");
    const std::optional<TagRecommendation> work = find(recs, "Work");
    ASSERT_TRUE(work);
    EXPECT_DOUBLE_EQ(work->confidence, 0.9);
    EXPECT_EQ(work->reasons.first(), "Contains keyword \"task\"");
    EXPECT_EQ(work->source, "rule");
    EXPECT_EQ(work->metadata["keywords"], parseJson(R"(["task","client","review","report"])"));

    EXPECT_DOUBLE_EQ(find(suggest("qt and cpp and sql"), "Tech")->confidence, 0.8);
    EXPECT_FALSE(find(suggest("a task", {"Work"}), "Work"));
    EXPECT_DOUBLE_EQ(find(suggest("urgent important priority 重要 紧急 deadline"), "Important")->confidence, 0.95);
}

TEST_F(RuleProviderTest, TagLibraryMatchesNamesAndAliases) {
    addTag("a", "a");
    addTag("cpp", "C++", {}, {"x", "cplusplus"});
    addTag("ml", "Machine learning");
    EXPECT_FALSE(find(suggest("a is a letter"), "a"));
    EXPECT_TRUE(find(suggest("notes on cplusplus"), "cpp"));
    const std::optional<TagRecommendation> ml = find(suggest("intro to machine learning"), "ml");
    ASSERT_TRUE(ml);
    EXPECT_EQ(ml->reasons, QStringList{"Tag name \"Machine learning\" found in content"});
    EXPECT_DOUBLE_EQ(ml->confidence, 0.65);
    EXPECT_FALSE(find(suggest("x marks"), "cpp")) << "one-letter aliases are never tried";
}

TEST_F(RuleProviderTest, TagLibraryConfidenceFollowsUseAndRecency) {
    addTag("alpha", "alpha");
    counts(10, {{"alpha", {1, 2, 3, 4, 5, 6}}});
    EXPECT_DOUBLE_EQ(find(suggest("alpha"), "alpha")->confidence, 0.65) << "10 notes are too few to judge";
    counts(11, {{"alpha", {1, 2, 3, 4}}});
    EXPECT_DOUBLE_EQ(find(suggest("alpha"), "alpha")->confidence, 0.45);
    TagNode used = *store.getTag("alpha");
    used.lastUsedAt = clock.ms() - 7 * kDay - 1000;
    store.graph().updateNode("alpha", used);
    EXPECT_DOUBLE_EQ(find(suggest("alpha"), "alpha")->confidence, 0.5);
    used.lastUsedAt = clock.ms() - 8 * kDay;
    store.graph().updateNode("alpha", used);
    EXPECT_DOUBLE_EQ(find(suggest("alpha"), "alpha")->confidence, 0.45);
}

TEST_F(RuleProviderTest, TagLibraryStopsAfterFiveMatches) {
    for (int i = 0; i < 7; ++i) addTag(QStringLiteral("word%1").arg(i), QStringLiteral("word%1").arg(i));
    const QList<TagRecommendation> recs = suggest("word0 word1 word2 word3 word4 word5 word6");
    EXPECT_TRUE(find(recs, "word4"));
    EXPECT_FALSE(find(recs, "word5"));
}

TEST_F(RuleProviderTest, HierarchyProposesAncestorsAndSiblings) {
    addTag("root", "root");
    addTag("mid", "mid", {"root"});
    addTag("leaf", "leaf", {"mid"});
    addTag("sibling", "sibling", {"mid"});
    const QList<TagRecommendation> recs = suggest("", {"leaf"});
    EXPECT_DOUBLE_EQ(find(recs, "mid")->confidence, 0.6);
    EXPECT_DOUBLE_EQ(find(recs, "root")->confidence, 0.6);
    const std::optional<TagRecommendation> sib = find(recs, "sibling");
    ASSERT_TRUE(sib);
    EXPECT_DOUBLE_EQ(sib->confidence, 0.4);
    EXPECT_EQ(sib->reasons, QStringList{"Sibling of \"leaf\" (under \"mid\")"});
}

TEST_F(RuleProviderTest, StructurePatternsCountEveryMatch) {
    const QString content = QStringLiteral("```python\nprint(1)\n```\n\n```py\nx = 2\n```\n- [x] done\n");
    const QList<TagRecommendation> recs = suggest(content);
    EXPECT_EQ(find(recs, "Python")->metadata["match_count"], 2);
    EXPECT_DOUBLE_EQ(find(recs, "Python")->confidence, 0.6);
    EXPECT_EQ(find(recs, "Tech")->metadata["match_count"], 6) << "the bare fence also counts closing fences";
    EXPECT_DOUBLE_EQ(find(recs, "Tech")->confidence, 0.8);
    EXPECT_TRUE(find(recs, "Done"));
    EXPECT_TRUE(find(recs, "Tasks"));

    const QList<TagRecommendation> qt = suggest("```cpp\nint main() {}\n```\n## Summary\nsee [[Other note]]");
    EXPECT_TRUE(find(qt, "Qt"));
    EXPECT_TRUE(find(qt, "Summary"));
    EXPECT_TRUE(find(qt, "Reference"));
}

TEST_F(RuleProviderTest, DataDrivenCoOccurrence) {
    addTag("A", "A");
    for (const char* t : {"B", "C", "D"}) addTag(t, t);
    store.graph().softDeleteTag("D");
    // A on notes 1-10; B with it on 7, C on 2, D (recycled) on 5, E (no tag) on 5.
    counts(12, {{"A", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                {"B", {1, 2, 3, 4, 5, 6, 7}},
                {"C", {1, 2}},
                {"D", {1, 2, 3, 4, 5}},
                {"E", {1, 2, 3, 4, 5}}});
    const QList<TagRecommendation> recs = suggest("", {"A"});
    const std::optional<TagRecommendation> b = find(recs, "B");
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->confidence, 0.56, 1e-9);
    EXPECT_TRUE(b->reasons.first().endsWith("(70% co-occurrence)")) << b->reasons.first().toStdString();
    EXPECT_DOUBLE_EQ(find(recs, "C")->confidence, 0.3);
    EXPECT_TRUE(find(recs, "D")) << "a recycled tag is still a tag";
    EXPECT_FALSE(find(recs, "E"));

    counts(4, {{"A", {1, 2, 3, 4}}, {"B", {1, 2, 3, 4}}});
    EXPECT_FALSE(find(suggest("", {"A"}), "B")) << "fewer than 5 notes counted";
}

TEST_F(RuleProviderTest, OneEntryPerTagWithTheBestConfidence) {
    addTag("Work", "Work");
    const QList<TagRecommendation> recs = suggest("meeting project task", {"Meeting"});
    QStringList seen;
    for (const auto& r : recs) {
        EXPECT_FALSE(seen.contains(r.tagId)) << r.tagId.toStdString();
        seen << r.tagId;
    }
    EXPECT_DOUBLE_EQ(find(recs, "Work")->confidence, 0.8) << "keywords beat the library and the static table";
    for (qsizetype i = 1; i < recs.size(); ++i) EXPECT_GE(recs[i - 1].confidence, recs[i].confidence);
}
