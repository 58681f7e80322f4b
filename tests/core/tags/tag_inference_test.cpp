// Inferred parents on fixtures whose co-occurrence counts are known by
// construction: thresholds, damping over runs and the settled primary parent.
#include "core/tags/tag_graph.h"
#include "models/tag_clock.h"
#include "utils/errors.h"

#include "tag_test_util.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

// Builds the note-to-tags map: `on(tag, notes)` puts a tag on the given note numbers.
class Notes {
public:
    explicit Notes(int count) {
        for (int i = 1; i <= count; ++i) map_.insert(QStringLiteral("n%1").arg(i), {});
    }
    Notes& on(const QString& tag, std::initializer_list<std::pair<int, int>> ranges) {
        for (const auto& [from, to] : ranges) {
            for (int i = from; i <= to; ++i) (*map_.find(QStringLiteral("n%1").arg(i))).append(tag);
        }
        return *this;
    }
    const OrderedMap<QString, QStringList>& map() const { return map_; }

private:
    OrderedMap<QString, QStringList> map_;
};

TagGraph graphWith(const QStringList& ids) {
    TagGraph g;
    for (const QString& id : ids) g.addTag(TagNode(id, id));
    return g;
}

void run(TagGraph& g, const Notes& notes) {
    g.rebuildCounts(notes.map());
    g.recomputeInference();
}

// The worked example: C on 5 of 10 notes, P on 8, together on 5.
Notes example(int total = 10) {
    Notes n(total);
    n.on("P", {{1, 8}}).on("C", {{1, 5}});
    return n;
}

}  // namespace

TEST(TagInference, CountsPairsInOrdinalOrderAndBuildsNeighbours) {
    TagGraph g;
    Notes n(4);
    n.on("b", {{1, 3}}).on("a", {{1, 3}}).on("c", {{1, 2}});
    g.rebuildCounts(n.map());
    EXPECT_EQ(g.totalNotes(), 4);
    EXPECT_EQ(g.tagCounts().value("a"), 3);
    EXPECT_EQ(g.coCounts().value("a::b"), 3);
    EXPECT_FALSE(g.coCounts().contains("b::a"));
    EXPECT_EQ(g.coCount("c", "a"), 2);
}

TEST(TagInference, WorkedExampleScoresAndTurnsActiveOnTheSecondRun) {
    tag_clock::ManualClock clock(1'000 * kDay);
    TagGraph g = graphWith({"P", "C"});
    run(g, example());
    const QList<InferredEdge> edges = g.getInferredEdges("C");
    ASSERT_EQ(edges.size(), 1);
    const InferredEdge& e = edges.first();
    EXPECT_EQ(e.parentId, "P");
    EXPECT_EQ(e.support, 5);
    EXPECT_EQ(e.childTotal, 5);
    EXPECT_EQ(e.parentTotal, 8);
    EXPECT_DOUBLE_EQ(e.contain, 6.0 / 7.0);
    EXPECT_DOUBLE_EQ(e.reverse, 0.6);
    EXPECT_NEAR(e.asym, 0.2571, 1e-4);
    EXPECT_DOUBLE_EQ(e.lift, 1.25);
    EXPECT_NEAR(e.score, 0.04273, 1e-5);  // P holds 80% of notes: the common-parent penalty applies
    EXPECT_EQ(e.state, InferredEdgeState::pending);
    EXPECT_TRUE(g.getInferredEdges("P").isEmpty()) << "the broader tag never becomes the child";
    EXPECT_EQ(g.getEffectiveParent("C"), QString("P")) << "a pending edge already places the tag";
    EXPECT_FALSE(g.getInferredParent("C"));
    EXPECT_EQ(g.pendingInferredCount(), 1);

    run(g, example());
    EXPECT_EQ(g.getInferredEdges("C").first().state, InferredEdgeState::active);
    EXPECT_EQ(g.getInferredParent("C"), QString("P"));
}

TEST(TagInference, AllowedSuperParentSkipsThePenalty) {
    TagGraph g = TagGraph::fromJson(parseJson(R"({"version":3,"tags":{
        "P":{"tag_id":"P","name":"P"},"C":{"tag_id":"C","name":"C"}},"allowed_super_parents":["P"]})"));
    run(g, example());
    EXPECT_NEAR(g.getInferredEdges("C").first().score, 0.14244, 1e-5);
}

TEST(TagInference, Thresholds) {
    struct Case {
        const char* what;
        Notes notes;
        bool proposed;
    };
    auto make = [](int total, std::initializer_list<std::pair<int, int>> p,
                   std::initializer_list<std::pair<int, int>> c) {
        Notes n(total);
        n.on("P", p).on("C", c);
        return n;
    };
    const Case cases[] = {
        {"9 tagged notes are too few", make(9, {{1, 8}}, {{1, 5}}), false},
        {"10 tagged notes are enough", make(10, {{1, 8}}, {{1, 5}}), true},
        {"a child on 4 notes is never a child", make(10, {{1, 8}}, {{1, 4}}), false},
        {"2 shared notes never make a pair", make(12, {{1, 2}, {6, 12}}, {{1, 5}}), false},
        // 3 shared notes of a 5-note child give a share of 4/7, below 0.6; 4 pass.
        {"3 shared notes of 5 are too small a share", make(12, {{1, 3}, {6, 12}}, {{1, 5}}), false},
        {"4 shared notes of 5 are enough", make(12, {{1, 4}, {6, 12}}, {{1, 5}}), true},
        {"a parent that does not dominate fails the asymmetry", make(10, {{1, 5}}, {{1, 5}}), false},
    };
    for (const Case& c : cases) {
        TagGraph g = graphWith({"P", "C"});
        run(g, c.notes);
        EXPECT_EQ(!g.getInferredEdges("C").isEmpty(), c.proposed) << c.what;
        EXPECT_TRUE(g.inferenceReady()) << c.what;
    }
}

TEST(TagInference, ManualAncestryBlocksAndDeadTagsAreNoParents) {
    tag_clock::ManualClock clock(1'000 * kDay);
    {
        // P is already C's ancestor: nothing to infer.
        TagGraph g = graphWith({"P", "M"});
        TagNode c("C", "C");
        c.parents = {"M"};
        g.addTag(c);
        g.addParent("M", "P");
        run(g, example());
        EXPECT_TRUE(g.getInferredEdges("C").isEmpty());
    }
    {
        // A candidate that is a manual descendant of the child is dropped.
        TagGraph g = graphWith({"C"});
        TagNode p("P", "P");
        p.parents = {"C"};
        g.addTag(p);
        run(g, example());
        EXPECT_TRUE(g.getInferredEdges("C").isEmpty());
    }
    {
        TagGraph g = graphWith({"P", "C"});
        g.softDeleteTag("P");
        run(g, example());
        EXPECT_TRUE(g.getInferredEdges("C").isEmpty());
    }
}

TEST(TagInference, WeakerCandidateAlreadyAboveTheStrongerIsDropped) {
    // C on 6 of 40 notes; S on 5 of them and 10 more, W on 5 of them and 22 more.
    Notes n(40);
    n.on("C", {{1, 6}}).on("S", {{1, 5}, {7, 16}}).on("W", {{2, 6}, {17, 38}});
    TagGraph g = graphWith({"C", "W"});
    TagNode s("S", "S");
    s.parents = {"W"};
    g.addTag(s);
    run(g, n);
    const QList<InferredEdge> edges = g.getInferredEdges("C");
    ASSERT_EQ(edges.size(), 1);
    EXPECT_EQ(edges.first().parentId, "S");

    // Without the manual link both stay, best first.
    TagGraph h = graphWith({"C", "W", "S"});
    run(h, n);
    ASSERT_EQ(h.getInferredEdges("C").size(), 2);
    EXPECT_EQ(h.getInferredEdges("C").first().parentId, "S");
}

TEST(TagInference, DampingFadesAndRestartsPending) {
    tag_clock::ManualClock clock(1'000 * kDay);
    TagGraph g = graphWith({"P", "C"});
    Notes none(10);
    run(g, example());
    run(g, example());
    ASSERT_EQ(g.getInferredEdges("C").first().state, InferredEdgeState::active);
    run(g, none);
    EXPECT_TRUE(g.getInferredEdges("C").isEmpty());
    EXPECT_EQ(g.edgeStateRecord("C::P")->state, InferredEdgeState::fading);
    run(g, example());
    EXPECT_EQ(g.getInferredEdges("C").first().state, InferredEdgeState::pending);
    run(g, none);
    run(g, none);
    EXPECT_FALSE(g.edgeStateRecord("C::P")) << "a pending or fading record that is missing again is dropped";
}

TEST(TagInference, BlockedNeverAgainConfirmLiftsTheBlock) {
    tag_clock::ManualClock clock(1'000 * kDay);
    TagGraph g = graphWith({"P", "C"});
    run(g, example());
    g.blockEdge("C", "P");
    EXPECT_TRUE(g.getInferredEdges("C").isEmpty());
    EXPECT_FALSE(g.getEffectiveParent("C"));
    run(g, example());
    run(g, example());
    EXPECT_TRUE(g.getInferredEdges("C").isEmpty());

    EXPECT_FALSE(g.confirmInferredEdge("C", "P"));
    EXPECT_EQ(g.getNode("C")->parents, QStringList{"P"});
    EXPECT_FALSE(g.blockedEdges().contains("C::P"));
    EXPECT_EQ(g.getEffectiveParent("C"), QString("P"));
}

TEST(TagInference, ConfirmRefusesAParentThatWouldCloseACycle) {
    tag_clock::ManualClock clock(1'000 * kDay);
    TagGraph g = graphWith({"P", "C"});
    run(g, example());
    // Since the run, the user made C a manual parent of P.
    ASSERT_FALSE(g.addParent("P", "C"));
    const std::optional<QString> refused = g.confirmInferredEdge("C", "P");
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, QString("Cycle detected: C \u2192 P \u2192 C"));
    EXPECT_TRUE(g.getNode("C")->parents.isEmpty());
    EXPECT_FALSE(g.validateNoCycles().hasCycle);
}

TEST(TagInference, SuppressedEdgeReturnsAfterThreeMoreSharedNotes) {
    const char* graph = R"({"version":3,"tags":{"P":{"tag_id":"P","name":"P"},"C":{"tag_id":"C","name":"C"}},
                            "suppressed_edges":{"C::P":4}})";
    {
        TagGraph g = TagGraph::fromJson(parseJson(graph));
        Notes n(20);
        n.on("C", {{1, 7}}).on("P", {{1, 6}, {10, 20}});
        run(g, n);
        EXPECT_TRUE(g.getInferredEdges("C").isEmpty());
        EXPECT_TRUE(g.suppressedEdges().contains("C::P"));
    }
    TagGraph g = TagGraph::fromJson(parseJson(graph));
    Notes n(20);
    n.on("C", {{1, 7}}).on("P", {{1, 7}, {10, 20}});
    run(g, n);
    EXPECT_FALSE(g.getInferredEdges("C").isEmpty());
    EXPECT_FALSE(g.toJson().contains("suppressed_edges"));
}

TEST(TagInference, PrimaryParentSwitchesOnlyForAClearWinnerAfterAWeek) {
    // C on notes 1-6 of 40. A: 5 shared, 28 in all, score about 0.254. B's score depends on its total:
    // 20 notes give about 0.308 (0.054 above A), 13 notes about 0.348 (0.094 above A).
    tag_clock::ManualClock clock(1'000 * kDay);
    auto notes = [](int bShared, int bTotal) {
        Notes n(40);
        n.on("C", {{1, 6}}).on("A", {{1, 5}, {7, 29}});
        if (bShared == 2) {
            n.on("B", {{5, 6}, {30, 37}});
        } else {
            n.on("B", {{2, 6}, {30 - (bTotal - 5 - 11), 40}});
        }
        return n;
    };
    TagGraph g = graphWith({"A", "B", "C"});
    const Notes aOnly = notes(2, 10);
    run(g, aOnly);
    EXPECT_FALSE(g.primaryState("C")) << "no active edge yet";
    run(g, aOnly);
    EXPECT_EQ(g.primaryState("C")->pending, QString("A"));
    EXPECT_FALSE(g.primaryState("C")->current);
    run(g, aOnly);
    ASSERT_EQ(g.primaryState("C")->current, QString("A"));
    EXPECT_EQ(g.primaryState("C")->lastSwitchMs, clock.ms());
    EXPECT_NEAR(g.getInferredEdges("C").first().score, 0.2539, 1e-4);

    const Notes slightlyBetter = notes(5, 20);
    run(g, slightlyBetter);
    run(g, slightlyBetter);
    run(g, slightlyBetter);
    ASSERT_EQ(g.getInferredEdges("C").first().parentId, "B");
    EXPECT_NEAR(g.getInferredEdges("C").first().score - g.getInferredEdges("C").last().score, 0.0545, 1e-3);
    EXPECT_EQ(g.primaryState("C")->current, QString("A"));
    EXPECT_FALSE(g.primaryState("C")->pending);
    EXPECT_EQ(g.getEffectiveParent("C"), QString("A"));

    const Notes clearlyBetter = notes(5, 13);
    clock.advance(kDay);
    run(g, clearlyBetter);
    run(g, clearlyBetter);
    EXPECT_EQ(g.primaryState("C")->current, QString("A")) << "the last switch is less than a week old";

    clock.advance(7 * kDay);
    run(g, clearlyBetter);
    EXPECT_EQ(g.primaryState("C")->current, QString("A")) << "one win is not enough";
    EXPECT_EQ(g.primaryState("C")->pending, QString("B"));
    run(g, clearlyBetter);
    EXPECT_EQ(g.primaryState("C")->current, QString("B"));
    EXPECT_EQ(g.getEffectiveParent("C"), QString("B"));
}

TEST(TagInference, FewNotesKeepSettledPrimaryParents) {
    tag_clock::ManualClock clock(1'000 * kDay);
    TagGraph g = graphWith({"P", "C"});
    for (int i = 0; i < 3; ++i) run(g, example());
    ASSERT_EQ(g.primaryState("C")->current, QString("P"));
    run(g, Notes(3));
    EXPECT_TRUE(g.getInferredEdges("C").isEmpty());
    EXPECT_EQ(g.getEffectiveParent("C"), QString("P"));
}

TEST(TagInferenceCache, RoundTripKeepsEffectiveParentsAndKeyOrder) {
    tag_clock::ManualClock clock(1'000 * kDay);
    TagGraph g = graphWith({"P", "C", "lone"});
    for (int i = 0; i < 3; ++i) run(g, example());
    const Json cache = g.exportInferenceCache();
    std::vector<std::string> keys;
    for (const auto& [k, v] : cache.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"cache_version", "total_notes", "tag_counts", "co_counts",
                                              "inferred_parents", "primary_states", "edge_state_records"}));
    EXPECT_EQ(json::dump(cache["primary_states"]),
              QByteArray(R"({"C":{"current":"P","pending":null,"pending_count":0,"last_switch_ms":86400000000}})"));
    EXPECT_EQ(json::dump(cache["edge_state_records"]),
              QByteArray(R"({"C::P":{"state":"active","consecutive_count":0,"last_transition_ms":86400000000}})"));

    TagGraph fresh = graphWith({"P", "C", "lone"});
    EXPECT_FALSE(fresh.getEffectiveParent("C")) << "inferred edges count only after inference or import";
    fresh.importInferenceCache(json::parse(json::dump(cache)).value());
    for (const QString id : {"P", "C", "lone"})
        EXPECT_EQ(fresh.getEffectiveParent(id), g.getEffectiveParent(id)) << id.toStdString();
    EXPECT_EQ(fresh.exportInferenceCache(), cache);
}

TEST(TagInferenceCache, VersionZeroIsIgnoredAndBadValuesFail) {
    TagGraph g = graphWith({"P", "C"});
    g.importInferenceCache(parseJson(R"({"cache_version":0,"total_notes":10,"tag_counts":{"C":5}})"));
    EXPECT_FALSE(g.inferenceReady());
    EXPECT_TRUE(g.tagCounts().isEmpty());

    g.importInferenceCache(
        parseJson(R"({"cache_version":1,"inferred_parents":{"C":[{"parent_id":"P","state":"odd"},7],
                                           "X":null}})"));
    EXPECT_EQ(g.getInferredEdges("C").first().state, InferredEdgeState::pending);
    EXPECT_TRUE(g.getInferredEdges("X").isEmpty());
    EXPECT_EQ(g.getEffectiveParent("C"), QString("P"));

    EXPECT_THROW(g.importInferenceCache(parseJson(R"({"cache_version":1,"tag_counts":{"C":"five"}})")), TypeError);
    EXPECT_THROW(g.importInferenceCache(parseJson(R"({"cache_version":1,"inferred_parents":{"C":{}}})")), TypeError);
    EXPECT_THROW(g.importInferenceCache(parseJson(R"({"cache_version":1,"primary_states":{"C":{"current":1}}})")),
                 TypeError);
}
