#include "core/tags/tag_graph.h"
#include "ui/graph/graph_filters.h"
#include "ui/graph/graph_search.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace graph_filters_test {

GraphNoteInput note(const char* id, QStringList tags = {}, const char* title = nullptr) {
    return {QString::fromLatin1(id), title ? QString::fromUtf8(title) : QString::fromLatin1(id), std::move(tags), 0};
}

GraphOutgoingLinks links(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    QHash<QString, QStringList> out;
    for (const auto& [a, b] : pairs) out[QString::fromLatin1(a)] << QString::fromLatin1(b);
    return [out](const QString& id) { return out.value(id); };
}

// A breadth-first walk both ways over the same links, as the index's slice does.
GraphEgoSlice slice(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    QHash<QString, QSet<QString>> adj;
    for (const auto& [a, b] : pairs) {
        adj[QString::fromLatin1(a)].insert(QString::fromLatin1(b));
        adj[QString::fromLatin1(b)].insert(QString::fromLatin1(a));
    }
    return [adj](const QString& centre, int depth, int limit) {
        QSet<QString> seen{centre};
        QSet<QString> frontier{centre};
        for (int d = 0; d < depth; ++d) {
            QSet<QString> next;
            for (const QString& id : frontier) {
                for (const QString& n : adj.value(id)) {
                    if (seen.size() < limit && !seen.contains(n)) {
                        seen.insert(n);
                        next.insert(n);
                    }
                }
            }
            frontier = next;
        }
        return seen;
    };
}

QStringList ids(const QList<GraphNoteInput>& notes) {
    QStringList out;
    for (const GraphNoteInput& n : notes) out << n.id;
    return out;
}

TEST(GraphFilters, LocalViewHoldsTheNeighbourhoodToTheChosenDepth) {
    const QList<GraphNoteInput> notes{note("a"), note("b"), note("c"), note("d"), note("e")};
    const auto s = slice({{"a", "b"}, {"c", "b"}, {"c", "d"}});
    struct Case {
        int depth;
        QStringList expected;
    };
    for (const Case& c : {Case{1, {"a", "b", "c"}}, Case{2, {"a", "b", "c", "d"}}, Case{3, {"a", "b", "c", "d"}}}) {
        GraphFilterState state{GraphViewMode::local, c.depth};
        EXPECT_EQ(ids(graph_filters::filteredNotes(notes, state, QStringLiteral("b"), s)), c.expected) << c.depth;
        EXPECT_TRUE(state.hasFilter());
    }
    GraphFilterState local{GraphViewMode::local, 2};
    // Without a current note all notes, and the filter badge still counts it as a filter.
    EXPECT_EQ(graph_filters::filteredNotes(notes, local, std::nullopt, s).size(), 5);
    // Without the index only the current note.
    EXPECT_EQ(ids(graph_filters::filteredNotes(notes, local, QStringLiteral("c"), {})), QStringList{"c"});
    EXPECT_FALSE(GraphFilterState{}.hasFilter());
}

TEST(GraphFilters, SelectedTagsDimEveryOtherNoteAlongManualParents) {
    TagGraph tags;
    for (const char* id : {"parent", "child", "grandchild", "inferred", "other"}) {
        tags.addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
    }
    tags.addParent(QStringLiteral("child"), QStringLiteral("parent"));
    tags.addParent(QStringLiteral("grandchild"), QStringLiteral("child"));
    tags.importInferenceCache(parseJson(R"({"cache_version":1,"inferred_parents":{
        "inferred":[{"parent_id":"parent","state":"active"}]}})"));
    const QList<GraphNoteInput> notes{note("p", {"parent"}), note("g", {"grandchild"}), note("i", {"inferred"}),
                                      note("o", {"other"}), note("none"), note("free", {"Loose tag"})};
    EXPECT_TRUE(graph_filters::dimmedNodeIds(notes, {}, &tags).isEmpty());
    EXPECT_EQ(graph_filters::dimmedNodeIds(notes, {"parent"}, &tags), (QSet<QString>{"i", "o", "none", "free"}));
    // A name the tag graph does not know is selected as it is.
    EXPECT_EQ(graph_filters::dimmedNodeIds(notes, {"Loose tag"}, &tags), (QSet<QString>{"p", "g", "i", "o", "none"}));
    // Nothing carries the key: everything dims.
    EXPECT_EQ(graph_filters::dimmedNodeIds(notes, {"absent"}, &tags).size(), 6);
}

TEST(GraphFilters, TagNoteCountsCoverDescendantsOnce) {
    TagGraph tags;
    for (const char* id : {"parent", "left", "right"}) tags.addTag(TagNode(QString::fromLatin1(id), QString::fromLatin1(id)));
    tags.addParent(QStringLiteral("left"), QStringLiteral("parent"));
    tags.addParent(QStringLiteral("right"), QStringLiteral("parent"));
    const QList<GraphNoteInput> notes{note("both", {"left", "right"}), note("l", {"left"}), note("p", {"parent"}),
                                      note("x", {"loose"})};
    const QHash<QString, int> counts = graph_filters::tagNoteCounts(notes, &tags);
    EXPECT_EQ(counts.value("parent"), 3);
    EXPECT_EQ(counts.value("left"), 2);
    EXPECT_EQ(counts.value("right"), 1);
    EXPECT_EQ(counts.value("loose"), 1);
    EXPECT_EQ(graph_filters::availableTags(notes), (QStringList{"left", "loose", "parent", "right"}));
}

TEST(GraphFilters, StatisticsCountEachPairOnceWithinTheFilteredNotes) {
    QList<GraphNoteInput> notes;
    for (const char* id : {"a", "b", "hub", "h2", "h3", "h4", "h5", "h6", "lone"}) notes << note(id);
    const auto l = links({{"a", "b"},
                          {"b", "a"},
                          {"hub", "h2"}, {"hub", "h3"}, {"h2", "h3"}, {"h3", "h4"}, {"h4", "h5"}, {"h5", "h6"},
                          {"h6", "outside"}});
    const GraphStats s = graph_filters::computeStats(notes, l);
    EXPECT_EQ(s.totalNotes, 9);
    EXPECT_EQ(s.links, 7);
    EXPECT_EQ(s.isolated, 1);
    EXPECT_EQ(s.connected, 8);
    // a and b hold one link each: neither is a hub. Five hubs at most.
    ASSERT_EQ(s.topHubs.size(), 5);
    EXPECT_EQ(s.topHubs[0], (GraphHubNote{"h3", 2, 1}));
    for (const GraphHubNote& h : s.topHubs) {
        EXPECT_NE(h.title, QStringLiteral("a"));
        EXPECT_NE(h.title, QStringLiteral("b"));
    }
    // Without the index every note is isolated.
    EXPECT_EQ(graph_filters::computeStats(notes, {}).isolated, 9);
    // Outside the filtered list a link is not counted.
    EXPECT_EQ(graph_filters::computeStats({note("h6")}, l).isolated, 1);
}

TEST(GraphFilters, Legends) {
    QList<GraphNoteInput> notes;
    for (int i = 0; i < 13; ++i) notes << GraphNoteInput{QStringLiteral("n%1").arg(i), {}, {QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0'))}, 0};
    notes << note("same", {"t00"});
    const auto entries = graph_filters::tagLegend(notes);
    ASSERT_EQ(entries.size(), 13);
    EXPECT_EQ(entries.size() - graph_filters::kLegendTags, 1);
    EXPECT_EQ(entries.first().key, QStringLiteral("t00"));
    EXPECT_EQ(entries.first().color, graph_data::hslColor(graph_data::tagHue(QStringLiteral("t00"))));

    struct Case {
        int max;
        QList<int> ticks;
        QList<int> samples;
    };
    for (const Case& c : {Case{1, {0, 0, 1, 1, 1}, {1, 1, 1}}, Case{8, {0, 2, 4, 6, 8}, {2, 4, 6, 8}},
                          Case{10, {0, 3, 5, 8, 10}, {3, 5, 8, 10}}}) {
        const QList<int> ticks = graph_filters::degreeTicks(c.max);
        EXPECT_EQ(ticks, c.ticks) << c.max;
        EXPECT_EQ(graph_filters::degreeSamples(ticks), c.samples) << c.max;
    }
    EXPECT_EQ(graph_filters::legendMaxDegree(nullptr), 1);
}

TEST(GraphSearch, StepsThroughCaseInsensitiveMatchesInNoteOrder) {
    const QList<GraphNoteInput> notes{note("1", {}, "Alpha plan"), note("2", {}, "beta"), note("3", {}, "PLANNING"),
                                      note("4", {}, "Plan B")};
    GraphSearch s;
    s.open();
    s.perform(QStringLiteral("   "), notes);
    EXPECT_TRUE(s.matches().isEmpty());
    EXPECT_EQ(s.currentIndex(), 0);
    EXPECT_FALSE(s.activeMatch());

    s.perform(QStringLiteral(" PLAN "), notes);
    EXPECT_EQ(s.query(), QStringLiteral("plan"));
    EXPECT_EQ(s.matches(), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(s.activeMatch(), QStringLiteral("1"));
    EXPECT_EQ(s.next(), QStringLiteral("3"));
    EXPECT_EQ(s.next(), QStringLiteral("4"));
    EXPECT_EQ(s.next(), QStringLiteral("1"));
    EXPECT_EQ(s.previous(), QStringLiteral("4"));

    // Typing again makes the first match active.
    s.perform(QStringLiteral("plann"), notes);
    EXPECT_EQ(s.activeMatch(), QStringLiteral("3"));

    s.perform(QStringLiteral("zzz"), notes);
    EXPECT_EQ(s.currentIndex(), -1);
    EXPECT_FALSE(s.activeMatch());
    EXPECT_FALSE(s.next());

    s.close();
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(s.query().isEmpty());
    EXPECT_EQ(s.currentIndex(), 0);
}

}  // namespace graph_filters_test
