// Search, backlinks and graph slices over one small vault of mixed Latin and
// Chinese notes, linked by wiki links and a whiteboard.
#include "core/derived/derived_service.h"
#include "support/coro.h"

#include "memory_vault.h"

#include <gtest/gtest.h>

namespace {

MemoryVault fixtureVault() {
    MemoryVault v;
    Json plan = noteJson("Plan", {paragraph("p1", "Weekly plan for the garden: water the 番茄 every morning.")});
    addRef(plan, "ref_plan_0", "garden", QString("Weekly plan for the [[Garden]]"));
    addRef(plan, "ref_plan_1", "Missing Note");
    addTag(plan, "work");
    v.put("plan", plan);

    Json garden = noteJson(
        "Garden", {heading("h1", "Beds"), paragraph("p1", "Tomatoes (番茄) and basil grow in the raised beds.")});
    addRef(garden, "ref_garden_0", "plan");
    addTag(garden, "home");
    addTag(garden, "work");
    v.put("garden", garden);

    Json diary = noteJson("日记 2024", {paragraph("p1", "今天在花园里种了番茄和罗勒。Garden work is calming.")});
    addRef(diary, "ref_diary_0", "garden");
    addRef(diary, "ref_diary_1", "garden");
    addTag(diary, "home");
    v.put("diary", diary);

    v.put("board", noteJson("Board", {canvasBlock("c1", {{"n1", "plan", "Plan"}, {"n2", "diary", "日记 2024"}},
                                                  {{"e1", "n1", "n2", {}}})}));
    v.put("lonely", noteJson("Lonely", {paragraph("p1", "nothing links here")}));
    Json self = noteJson("Self");
    addRef(self, "ref_self_0", "self");
    v.put("self", self);
    return v;
}

class FixtureVaultTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    DerivedService service{timers->clock(), timers};
    MemoryVault vault = fixtureVault();

    void SetUp() override {
        runSync(vault.init(service));
        runSync(service.rebuildAll());
    }

    QStringList hits(const QString& query) const {
        QStringList out;
        for (const SearchResult& r : service.searchNotes(query)) out << r.noteId + ":" + QString::number(r.score);
        return out;
    }
};

TEST_F(FixtureVaultTest, SearchScoresLatinAndChineseAlike) {
    EXPECT_EQ(hits("garden"), (QStringList{"garden:30", "plan:1", "diary:1"}));
    EXPECT_EQ(hits("番茄"), (QStringList{"plan:1", "garden:1", "diary:1"}));
    EXPECT_EQ(hits("日记"), (QStringList{"diary:10", "board:1"}));
    EXPECT_EQ(hits("日记 2024"), (QStringList{"diary:30", "board:1"}));
    EXPECT_EQ(hits("BEDS"), (QStringList{"garden:1"}));
    EXPECT_TRUE(hits("nowhere").isEmpty());
}

TEST_F(FixtureVaultTest, SnippetsKeepTheStoredText) {
    const QList<SearchResult> r = service.searchNotes("calming");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].snippet, QString("今天在花园里种了番茄和罗勒。Garden work is calming."));
    const QList<SearchResult> beds = service.searchNotes("beds");
    ASSERT_EQ(beds.size(), 1);
    // The heading and the paragraph are joined by a single space.
    EXPECT_EQ(beds[0].snippet, QString("Beds Tomatoes (番茄) and basil grow in the raised beds."));
    EXPECT_EQ(service.getSearchEntry("garden")->headingList(), QStringList{"Beds"});
}

TEST_F(FixtureVaultTest, BacklinksCountEveryReference) {
    QStringList refs;
    for (const auto& e : service.getBacklinksTo("garden")) refs << e.noteId + ":" + e.refId;
    EXPECT_EQ(refs, (QStringList{"plan:ref_plan_0", "diary:ref_diary_0", "diary:ref_diary_1"}));
    EXPECT_EQ(service.getInDegree("garden"), 3);
    EXPECT_EQ(service.getInDegree("plan"), 2);
    EXPECT_EQ(service.getInDegree("lonely"), 0);
    // A link to a title no note has is kept under that text.
    EXPECT_EQ(service.getBacklinksTo("Missing Note").size(), 1);

    QStringList out;
    for (const auto& e : service.getOutgoingLinksFrom("board")) out << e.targetNoteId + ":" + e.refId;
    EXPECT_EQ(out, (QStringList{"plan:canvas_n1", "diary:canvas_n2", "diary:canvas_edge_e1"}));
    EXPECT_EQ(service.getBacklinksTo("diary").last().context, QString("Plan → 日记 2024"));
}

TEST_F(FixtureVaultTest, OutgoingLinksFollowAnUpdate) {
    ASSERT_EQ(service.getOutgoingLinksFrom("plan").size(), 2);
    Json plan = noteJson("Plan");
    addRef(plan, "ref_plan_0", "lonely");
    vault.put("plan", plan);
    runSync(service.updateNote("plan"));
    const auto out = service.getOutgoingLinksFrom("plan");
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].targetNoteId, "lonely");
    EXPECT_EQ(service.getInDegree("garden"), 2);
}

QStringList edgesOf(const GraphSlice& s) {
    QStringList out;
    for (const GraphSliceEdge& e : s.edges) out << e.from + "->" + e.to + ":" + e.refId;
    return out;
}

QStringList nodesOf(const GraphSlice& s) {
    QStringList out;
    for (const GraphSliceNode& n : s.nodes) out << n.id;
    return out;
}

TEST_F(FixtureVaultTest, SliceOfOneLevel) {
    const GraphSlice s = service.getGraphSlice("garden", 1, 200);
    EXPECT_EQ(s.centerId, "garden");
    EXPECT_EQ(s.depth, 1);
    EXPECT_EQ(nodesOf(s), (QStringList{"garden", "plan", "diary"}));
    EXPECT_EQ(edgesOf(s), (QStringList{"plan->garden:ref_plan_0", "diary->garden:ref_diary_0",
                                       "diary->garden:ref_diary_1", "garden->plan:ref_garden_0"}));
    const GraphSliceNode& garden = s.nodes[0];
    EXPECT_EQ(garden.label, "Garden");
    EXPECT_EQ(garden.inDegree, 3);
    EXPECT_EQ(garden.outDegree, 1);
    // Tags come in tag-map order ("work" was indexed first), not the note's own order.
    EXPECT_EQ(garden.tags, (QStringList{"work", "home"}));
    EXPECT_EQ(s.nodes[2].label, "日记 2024");
}

TEST_F(FixtureVaultTest, SliceOfTwoLevels) {
    const GraphSlice s = service.getGraphSlice("garden", 2, 200);
    EXPECT_EQ(nodesOf(s), (QStringList{"garden", "plan", "diary", "board", "Missing Note"}));
    EXPECT_EQ(edgesOf(s),
              (QStringList{"plan->garden:ref_plan_0", "diary->garden:ref_diary_0", "diary->garden:ref_diary_1",
                           "garden->plan:ref_garden_0", "board->plan:canvas_n1", "plan->Missing Note:ref_plan_1",
                           "board->diary:canvas_n2", "board->diary:canvas_edge_e1"}));
    // A target that is no note is labelled with its id.
    EXPECT_EQ(s.nodes[4].label, "Missing Note");
    EXPECT_EQ(s.nodes[4].inDegree, 1);
    EXPECT_EQ(s.nodes[4].outDegree, 0);
}

TEST_F(FixtureVaultTest, SlicesThatStayAtTheCentre) {
    struct Case {
        QString centre;
        int depth;
        int limit;
        QStringList edges;
    };
    const QList<Case> cases = {
        {"lonely", 3, 200, {}},
        {"garden", 0, 200, {}},
        {"garden", 2, 1, {}},
        {"self", 2, 200, {"self->self:ref_self_0"}},
    };
    for (const Case& c : cases) {
        const GraphSlice s = service.getGraphSlice(c.centre, c.depth, c.limit);
        EXPECT_EQ(nodesOf(s), QStringList{c.centre}) << c.centre.toStdString() << " depth " << c.depth;
        EXPECT_EQ(edgesOf(s), c.edges) << c.centre.toStdString();
    }
}

TEST(GraphSliceLimit, StopsTakingNotesAtTheLimit) {
    auto timers = std::make_shared<ManualTimerSource>();
    DerivedService service(timers->clock(), timers);
    MemoryVault vault;
    vault.put("hub", noteJson("Hub"));
    for (int i = 1; i <= 5; ++i) {
        Json n = noteJson(QString("Spoke %1").arg(i));
        addRef(n, QString("ref_s%1_0").arg(i), "hub");
        vault.put(QString("s%1").arg(i), n);
    }
    runSync(vault.init(service));
    runSync(service.rebuildAll());
    const GraphSlice s = service.getGraphSlice("hub", 3, 3);
    EXPECT_EQ(nodesOf(s), (QStringList{"hub", "s1", "s2"}));
    EXPECT_EQ(edgesOf(s), (QStringList{"s1->hub:ref_s1_0", "s2->hub:ref_s2_0"}));
    EXPECT_EQ(s.nodes[0].inDegree, 5);
}

}  // namespace
