// The sidebar's tag tree: buckets, counts, roots and orphans, the order of
// entries, the depth map and the expand levels, in both forms.
#include "core/library/tag_tree.h"
#include "core/tags/tag_graph.h"
#include "models/note_model.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tag_tree_test {

using namespace library;
namespace tt = library::tag_tree;

EntryPtr note(const QString& id, QStringList tags, qint64 updated = 1000) {
    NoteMeta m(id, std::move(tags));
    m.updatedMs = updated;
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), m, QString());
}

TagNode tag(const QString& id, QStringList parents = {}, std::optional<qint64> sortOrder = std::nullopt,
            std::optional<qint64> createdAt = std::nullopt) {
    TagNode n(id, id);
    n.parents = std::move(parents);
    n.sortOrder = sortOrder;
    n.createdAt = createdAt;
    return n;
}

// What a row reads like: indent by depth, name, badge, "+N"; notes as "· id".
QStringList render(const tt::Tree& tree, bool graphForm = true) {
    QStringList out;
    for (const tt::Row& r : tree.rows) {
        const QString indent(r.depth * 2, QLatin1Char(' '));
        if (r.kind == tt::Row::Kind::note) {
            out << indent + QStringLiteral("· ") + NoteEntry::idFromFile(r.note->file());
            continue;
        }
        QString line = indent + r.name;
        const QString badge = tt::countBadge(r, graphForm);
        if (!badge.isEmpty()) line += QStringLiteral(" [") + badge + QLatin1Char(']');
        if (r.extraParents > 0) line += QStringLiteral(" +%1").arg(r.extraParents);
        out << line;
    }
    return out;
}

class TagTreeTest : public ::testing::Test {
protected:
    tt::Tree build(EntryList notes, QString mode = QStringLiteral("name"), bool useGraph = true) {
        tt::Inputs in;
        in.notes = std::move(notes);
        in.graph = &graph;
        in.useGraph = useGraph;
        in.sortMode = std::move(mode);
        return tt::build(in, expanded);
    }
    void openAll(const tt::Tree& tree) { tt::expandToLevel(expanded, tree.depthMap, 999); }

    TagGraph graph;
    QHash<QString, bool> expanded;
};

TEST_F(TagTreeTest, NothingListedShowsOnlyTheEmptyStateInBothForms) {
    graph.addTag(tag("work"));
    EXPECT_TRUE(build({}).empty);
    EXPECT_TRUE(build({}, "name", false).empty);
    EXPECT_TRUE(build({}).rows.isEmpty());
}

TEST_F(TagTreeTest, UntaggedComesFirstAndTagsWithoutNotesHaveNoBadge) {
    graph.addTag(tag("b"));
    graph.addTag(tag("a"));
    // Date-filter labels and blanks leave a note untagged.
    const tt::Tree tree = build({note("n1", {}), note("n2", {"Today", "  "}), note("n3", {"今天"})});
    EXPECT_EQ(render(tree), (QStringList{"(Untagged) [3]", "a", "b"}));
    EXPECT_EQ(tree.rows[0].key, QStringLiteral("taggraph:(Untagged)"));
    EXPECT_FALSE(tree.rows[0].inGraph);
    tt::Inputs zh;
    zh.notes = {note("n1", {})};
    zh.graph = &graph;
    zh.chinese = true;
    EXPECT_EQ(tt::build(zh, expanded).rows[0].name, QStringLiteral("(未分类)"));
}

TEST_F(TagTreeTest, NoteUnderATagAndItsChildCountsOnceAndShowsUnderTheChild) {
    graph.addTag(tag("A"));
    graph.addTag(tag("B", {"A"}));
    tt::Tree tree = build({note("n", {"A", "B"})});
    EXPECT_EQ(render(tree), (QStringList{"A [0/1]"}));
    openAll(tree);
    tree = build({note("n", {"A", "B"}), note("m", {"A"}, 2000), note("k", {" A "}, 3000)});
    EXPECT_EQ(render(tree), (QStringList{"A [2/3]", "· k", "· m", "  B [1]", "  · n"}));
}

TEST_F(TagTreeTest, ATagWithTwoManualParentsShowsOnceUnderTheFirst) {
    graph.addTag(tag("P"));
    graph.addTag(tag("Q"));
    graph.addTag(tag("C", {"P", "Q"}));
    tt::Tree tree = build({note("n", {"C"})});
    openAll(tree);
    tree = build({note("n", {"C"})});
    EXPECT_EQ(render(tree), (QStringList{"P [0/1]", "  C [1] +1", "  · n", "Q"}));
}

TEST_F(TagTreeTest, OrphanNamesFollowTheSortedRootsInTheOrderNotesBroughtThem) {
    graph.addTag(tag("b"));
    graph.addTag(tag("a"));
    TagNode gone = tag("old");
    gone.deletedAt = 5;
    graph.addTag(gone);
    const tt::Tree tree = build({note("n1", {"zeta"}), note("n2", {"alpha", "zeta"}), note("n3", {"old"})});
    // "old" is a deleted tag's id: its only note is listed nowhere.
    EXPECT_EQ(render(tree), (QStringList{"a", "b", "zeta [2]", "alpha [1]"}));
    EXPECT_FALSE(tree.rows[2].inGraph);
}

TEST_F(TagTreeTest, SortModesOrderTheEntries) {
    graph.addTag(tag("c", {}, 200, 30));
    graph.addTag(tag("b", {}, std::nullopt, std::nullopt));
    graph.addTag(tag("a", {}, std::nullopt, 10));
    graph.addTag(tag("d", {}, 100, 20));
    const EntryList notes = {note("1", {"a"}), note("2", {"a"}), note("3", {"b"}), note("4", {"c"}),
                             note("5", {"c"}), note("6", {"c"})};
    const struct {
        const char* mode;
        QStringList order;
    } cases[] = {
        // No sort order counts as 999999: after 100 and 200, then by name.
        {"custom", {"d", "c [3]", "a [2]", "b [1]"}},
        // No creation time counts as 0: first.
        {"created", {"b [1]", "a [2]", "d", "c [3]"}},
        {"usage", {"c [3]", "a [2]", "b [1]", "d"}},
        {"name", {"a [2]", "b [1]", "c [3]", "d"}},
        {"anything", {"a [2]", "b [1]", "c [3]", "d"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(build(notes, QString::fromLatin1(c.mode))), c.order) << c.mode;
    }
    // Names go by code unit: upper case before lower case.
    const tt::Entry upper{QStringLiteral("x"), QStringLiteral("Zed")}, lower{QStringLiteral("y"), QStringLiteral("abc")};
    EXPECT_LT(tt::compareTagEntries(upper, lower, graph, {}, QStringLiteral("name")), 0);
}

TEST_F(TagTreeTest, ExpandLevelsFollowTheDeepestNode) {
    const struct {
        int depth;
        QList<int> levels;
        bool expandAll;
    } cases[] = {{0, {1}, false}, {1, {1, 2}, false}, {4, {1, 2, 3, 4, 5}, false}, {5, {1, 2, 3, 4, 5}, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(tt::expandLevels(c.depth), c.levels) << c.depth;
        EXPECT_EQ(tt::offersExpandAll(c.depth), c.expandAll) << c.depth;
    }
    // A chain t0 <- t1 <- ... <- t5 is five deep.
    graph.addTag(tag("t0"));
    for (int i = 1; i <= 5; ++i) graph.addTag(tag(QStringLiteral("t%1").arg(i), {QStringLiteral("t%1").arg(i - 1)}));
    EXPECT_EQ(build({note("n", {"t5"})}).maxDepth, 5);
}

TEST_F(TagTreeTest, ALevelAfterExpandAllCollapsesTheDeeperNodesOnly) {
    graph.addTag(tag("r"));
    graph.addTag(tag("c", {"r"}));
    graph.addTag(tag("g", {"c"}));
    graph.addTag(tag("h", {"g"}));
    const EntryList notes = {note("n", {"h"})};
    tt::Tree tree = build(notes);
    expanded.insert(QStringLiteral("taggraph:elsewhere"), true);
    tt::expandToLevel(expanded, tree.depthMap, 999);
    tt::expandToLevel(expanded, tree.depthMap, 2);
    EXPECT_TRUE(expanded.value("taggraph:r"));
    EXPECT_TRUE(expanded.value("taggraph:c"));
    EXPECT_FALSE(expanded.value("taggraph:g"));
    EXPECT_FALSE(expanded.value("taggraph:h"));
    EXPECT_TRUE(expanded.value("taggraph:elsewhere"));
    EXPECT_EQ(render(build(notes)), (QStringList{"r [0/1]", "  c [0/1]", "    g [0/1]"}));
    tt::expandToLevel(expanded, tree.depthMap, 0);
    EXPECT_EQ(render(build(notes)), (QStringList{"r [0/1]"}));
}

TEST_F(TagTreeTest, NodesStartCollapsedAndKeepTheirState) {
    graph.addTag(tag("r"));
    graph.addTag(tag("c", {"r"}));
    build({note("n", {"c"})});
    EXPECT_EQ(expanded.value("taggraph:r", true), false);
    // Not built while its parent is closed.
    EXPECT_FALSE(expanded.contains("taggraph:c"));
    expanded["taggraph:r"] = true;
    build({note("n", {"c"})});
    EXPECT_TRUE(expanded.contains("taggraph:c"));
    EXPECT_TRUE(expanded.value("taggraph:r"));
}

TEST_F(TagTreeTest, PathFormReadsTagListsAsFolders) {
    const EntryList notes = {note("a", {"work", "2024"}), note("b", {"work"}, 2000), note("c", {"x/y\x01z"}),
                             note("d", {})};
    tt::Tree tree = build(notes, "custom", false);
    openAll(tree);
    tree = build(notes, "custom", false);
    // Code-unit order puts "(Untagged)" first; U+0001 inside a tag becomes "/".
    EXPECT_EQ(render(tree, false),
              (QStringList{"(Untagged) [1]", "· d", "work [2]", "· b", "  2024 [1]", "  · a", "x/y/z [1]", "· c"}));
    EXPECT_EQ(tree.rows[4].key, QStringLiteral("tagtree:work") + tt::kPathSeparator + QStringLiteral("2024"));
    EXPECT_EQ(tree.depthMap.value(tree.rows[4].key), 1);
    EXPECT_EQ(tree.maxDepth, 1);
}

}  // namespace tag_tree_test
