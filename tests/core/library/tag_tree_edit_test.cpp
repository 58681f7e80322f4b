// Editing the sidebar's tag tree: accept rules, reorders, moves under
// another tag, path moves and renames, and the auto-scroll steps.
#include "core/library/tag_tree.h"
#include "core/library/tag_tree_edit.h"
#include "core/tags/tag_graph.h"
#include "models/note_model.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tag_tree_edit_test {

using namespace library;
namespace te = library::tag_tree_edit;
const QChar kSep = library::tag_tree::kPathSeparator;

EntryPtr note(const QString& id, QStringList tags) {
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(id, std::move(tags)), QString());
}

QString path(std::initializer_list<const char*> parts) {
    QStringList out;
    for (const char* p : parts) out << QString::fromUtf8(p);
    return out.join(kSep);
}

class TagTreeEditTest : public ::testing::Test {
protected:
    void add(const QString& id, QStringList parents = {}, std::optional<qint64> order = std::nullopt) {
        TagNode n(id, id);
        n.parents = std::move(parents);
        n.sortOrder = order;
        graph.addTag(n);
    }
    QStringList orderOf(const QStringList& ids) const {
        QStringList out;
        for (const QString& id : ids) out << id + ":" + QString::number(graph.getNode(id)->sortOrder.value_or(-1));
        return out;
    }
    QStringList byOrder(QStringList ids) const {
        std::sort(ids.begin(), ids.end(), [this](const QString& a, const QString& b) {
            return graph.getNode(a)->sortOrder.value_or(0) < graph.getNode(b)->sortOrder.value_or(0);
        });
        return ids;
    }
    TagGraph graph;
};

TEST_F(TagTreeEditTest, ReorderingSiblingsNumbersThemAnewInHundreds) {
    for (int i = 1; i <= 5; ++i) add(QString::number(i), {}, i * 100);
    const QStringList all{"1", "2", "3", "4", "5"};
    ASSERT_EQ(te::reorder(graph, "3", "1", true), te::ReorderOutcome::reordered);
    EXPECT_EQ(orderOf(byOrder(all)), (QStringList{"3:100", "1:200", "2:300", "4:400", "5:500"}));
    ASSERT_EQ(te::reorder(graph, "1", "5", false), te::ReorderOutcome::reordered);
    EXPECT_EQ(byOrder(all), (QStringList{"3", "2", "4", "5", "1"})) << "below the last: to the end";
}

TEST_F(TagTreeEditTest, AReorderAcrossParentsChangesNothingAndAMoveUnderLeavesOneParent) {
    add("p");
    add("q");
    add("x", {"p", "q"}, 7);
    add("y", {"q"});
    EXPECT_EQ(te::reorder(graph, "x", "y", true), te::ReorderOutcome::differentParents);
    EXPECT_EQ(graph.getNode("x")->sortOrder, 7);
    EXPECT_EQ(te::moveUnder(graph, "x", "y"), std::nullopt);
    EXPECT_EQ(graph.getNode("x")->parents, QStringList{"y"});
    EXPECT_EQ(graph.getEffectiveParent("x"), QString("y"));
    ASSERT_TRUE(te::makeRoot(graph, "x"));
    EXPECT_TRUE(graph.getNode("x")->parents.isEmpty());
    EXPECT_FALSE(te::makeRoot(graph, "unknown"));
}

TEST_F(TagTreeEditTest, RowsRefuseWhatWouldLoopOrChangeNothing) {
    add("a");
    add("b", {"a"});
    add("c", {"b"});
    add("d");
    const struct {
        const char* dragged;
        const char* row;
        bool accepted;
    } tags[] = {{"a", "a", false}, {"a", "b", false}, {"a", "c", false}, {"c", "a", true}, {"d", "c", true}, {"b", "d", true}};
    for (const auto& c : tags) EXPECT_EQ(te::acceptsTag(graph, c.dragged, c.row), c.accepted) << c.dragged << " on " << c.row;
    EXPECT_FALSE(te::acceptsNoteOnTag({"x", "a"}, "a"));
    EXPECT_TRUE(te::acceptsNoteOnTag({"x"}, "a"));
    EXPECT_FALSE(te::acceptsPath(path({"a"}), path({"a"})));
    EXPECT_FALSE(te::acceptsPath(path({"a"}), path({"a", "b"})));
    EXPECT_TRUE(te::acceptsPath(path({"a", "b"}), path({"a"})));
    EXPECT_TRUE(te::acceptsPath(path({"a"}), path({"ab"})));
    EXPECT_FALSE(te::acceptsNoteOnPath({"x", "y"}, path({"x", "y"})));
    EXPECT_TRUE(te::acceptsNoteOnPath({"a", "b", "c"}, path({"x", "y"})));
}

TEST_F(TagTreeEditTest, PathMovesAndRenamesRewriteTheNotesBelowTheOldPath) {
    EXPECT_EQ(te::pathMove(path({"a"}), path({"a"})).kind, te::PathMove::Kind::nothing);
    EXPECT_EQ(te::pathMove(path({"a"}), path({"a", "b"})).kind, te::PathMove::Kind::intoOwnSubtree);
    const te::PathMove move = te::pathMove(path({"a"}), path({"b"}));
    ASSERT_EQ(move.kind, te::PathMove::Kind::rename);
    EXPECT_EQ(move.newPath, path({"b", "a"}));

    const EntryList notes = {note("ac", {"a", "c"}), note("a", {"a"}), note("ca", {"c", "a"}), note("dated", {"Today", "a"})};
    const auto lists = [](const te::RenamePlan& plan) {
        QStringList out;
        for (const auto& [n, tags] : plan.changed) out << n->title() + "=" + tags.join(",");
        return out;
    };
    te::RenamePlan plan = te::planPathRename(notes, path({"a"}), move.newPath);
    EXPECT_EQ(plan.matched, 3);
    // Date-filter labels are left out of the comparison and of the new list.
    EXPECT_EQ(lists(plan), (QStringList{"ac=b,a,c", "a=b,a", "dated=b,a"}));

    plan = te::planPathRename({note("abc", {"a", "b", "c"}), note("ab", {"a", "b"})}, path({"a", "b"}), path({"a", "z"}));
    EXPECT_EQ(lists(plan), (QStringList{"abc=a,z,c", "ab=a,z"}));
    // A note whose list comes out the same is counted but not rewritten.
    plan = te::planPathRename({note("same", {"a", "z"}), note("other", {"a", "b"})}, path({"a", "b"}), path({"a", "z"}));
    EXPECT_EQ(plan.matched, 1);
    plan = te::planPathRename({note("same", {"a", "z"})}, path({"a", "z"}), path({"a", "z"}));
    EXPECT_EQ(plan.matched, 1);
    EXPECT_TRUE(plan.changed.isEmpty());
}

TEST(TagTreeAutoScroll, BandsAndStepsStopShortOfTheEnds) {
    const struct {
        double y;
        double step;
    } bands[] = {{0, -15}, {159, -15}, {160, 0}, {619, 0}, {620, 0}, {621, 15}, {700, 15}};
    for (const auto& b : bands) EXPECT_EQ(te::autoScrollStep(b.y, 700), b.step) << b.y;
    EXPECT_EQ(te::autoScrollTarget(100, -15, 0, 500), 85.0);
    EXPECT_EQ(te::autoScrollTarget(10, -15, 0, 500), std::nullopt) << "at 10 px the list stays at 10 px";
    EXPECT_EQ(te::autoScrollTarget(490, 15, 0, 500), std::nullopt);
    EXPECT_EQ(te::autoScrollTarget(485, 15, 0, 500), 500.0);
}

}  // namespace tag_tree_edit_test
