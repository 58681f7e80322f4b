#include "core/tags/tag_domains.h"
#include "core/tags/tag_insights.h"
#include "core/tags/tag_service.h"
#include "support/coro.h"
#include "utils/bilingual.h"

#include "memory_tag_files.h"
#include "tag_test_util.h"

#include <gtest/gtest.h>

namespace {

class InsightTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.setDomainService(&domains);
        runSync(store.loadWithFiles(files.functions()));
    }
    // Notes 1..total; each tag is put on the listed note numbers.
    void tagNotes(int total, const QList<std::pair<QString, QList<int>>>& tags) {
        QList<QStringList> perNote(total);
        for (const auto& [tag, on] : tags) {
            for (int i : on) perNote[i - 1].append(tag);
        }
        notes.clear();
        counts.clear();
        for (int i = 0; i < total; ++i) {
            const QStringList t = perNote[i];
            notes.append({QStringLiteral("note%1.md").arg(i + 1), [t] { return t; }});
            for (const QString& tag : t) counts[tag] += 1;
        }
    }
    QList<TagInsight> analyze() const { return TagInsightEngine::analyze(notes, counts, store); }
    static QList<TagInsight> ofType(const QList<TagInsight>& all, TagInsightType type) {
        QList<TagInsight> out;
        for (const auto& i : all) {
            if (i.type == type) out.append(i);
        }
        return out;
    }

    TagDomainService domains;
    TagServiceV2 store;
    MemoryTagFiles files;
    QList<TaggedNote> notes;
    OrderedMap<QString, int> counts;
};

QList<int> range(int from, int to) {
    QList<int> out;
    for (int i = from; i <= to; ++i) out << i;
    return out;
}

}  // namespace

TEST_F(InsightTest, UntaggedNotesAndTheirText) {
    tagNotes(3, {{"a", {1}}});
    const QList<TagInsight> all = analyze();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().type, TagInsightType::untaggedNotes);
    EXPECT_EQ(all.first().data.value("count").toInt(), 2);
    EXPECT_EQ(all.first().text(), "2 notes have no tags");
    setInterfaceChinese(true);
    EXPECT_EQ(all.first().text(), "2 篇笔记未打标签");
    setInterfaceChinese(false);

    tagNotes(2, {{"a", {1, 2}}});
    EXPECT_TRUE(ofType(analyze(), TagInsightType::untaggedNotes).isEmpty());
    notes.clear();
    counts.clear();
    EXPECT_TRUE(analyze().isEmpty());
}

TEST_F(InsightTest, DormantTagsSkipRecentAndRareOnesAndStopAtThree) {
    tagNotes(10, {{"recent", range(1, 10)},
                  {"rare", {1, 2}},
                  {"d1", range(1, 3)},
                  {"d2", range(1, 4)},
                  {"d3", range(1, 5)},
                  {"d4", range(1, 6)}});
    store.recordTagUsage("recent");
    const QList<TagInsight> dormant = ofType(analyze(), TagInsightType::dormantTag);
    ASSERT_EQ(dormant.size(), 3);
    EXPECT_EQ(dormant[0].data.value("tag").toString(), "d1");
    EXPECT_EQ(dormant[2].data.value("tag").toString(), "d3");
    EXPECT_EQ(dormant[0].text(), "\"d1\" has 3 notes but hasn't been used recently");
}

TEST_F(InsightTest, OverlapsAboveEightyPercent) {
    tagNotes(10, {{"A", range(1, 5)}, {"B", range(1, 4)}});
    EXPECT_TRUE(ofType(analyze(), TagInsightType::overlappingTags).isEmpty()) << "4/5 is not above 0.8";

    tagNotes(10, {{"A", range(1, 10)}, {"B", range(1, 9)}});
    const QList<TagInsight> o = ofType(analyze(), TagInsightType::overlappingTags);
    ASSERT_EQ(o.size(), 1);
    EXPECT_EQ(o[0].data.value("similarity").toInt(), 90);
    EXPECT_EQ(o[0].text(), "\"A\" and \"B\" overlap by 90%");

    tagNotes(3, {{"X", {1, 2, 3}}, {"Y", {1, 2, 3}}, {"small", {1, 2}}});
    const QList<TagInsight> same = ofType(analyze(), TagInsightType::overlappingTags);
    ASSERT_EQ(same.size(), 1);
    EXPECT_EQ(same[0].data.value("similarity").toInt(), 100);
}

TEST_F(InsightTest, PairScanStopsPastIndexFifty) {
    // Eight qualifying tags; only the 7th and 8th overlap (pair index 6 * 8 + 7 = 55).
    QList<std::pair<QString, QList<int>>> tags;
    for (int t = 0; t < 6; ++t) tags.append({QStringLiteral("t%1").arg(t), range(t * 3 + 1, t * 3 + 3)});
    tags.append({"u", range(30, 33)});
    tags.append({"v", range(30, 33)});
    tagNotes(40, tags);
    EXPECT_TRUE(ofType(analyze(), TagInsightType::overlappingTags).isEmpty());
}
