#include "utils/outline_utils.h"

#include <gtest/gtest.h>

namespace {

// Texts of the rows, indented by depth: "  B" is a row of depth 1.
QStringList render(const QList<FlatRow>& rows) {
    QStringList out;
    for (const FlatRow& row : rows) out << QString(row.depth * 2, QLatin1Char(' ')) + row.node->item.text;
    return out;
}

// # A / ### A.x / ## A.1 / #### A.1.a / ## A.2 / # B / ## B.1
const QList<OutlineItem> kNote = {
    {1, "A", 0}, {3, "A.x", 10}, {2, "A.1", 20}, {4, "A.1.a", 30}, {2, "A.2", 40}, {1, "B", 50}, {2, "B.1", 60},
};

TEST(OutlineHelper, TreeFollowsLevelsNotPositions) {
    const std::vector<OutlineNode> roots = OutlineHelper::buildTree(kNote);
    ASSERT_EQ(roots.size(), 2u);
    const OutlineNode& a = roots[0];
    ASSERT_EQ(a.children.size(), 3u);
    EXPECT_EQ(a.children[0].item.text, "A.x");
    EXPECT_EQ(a.children[0].depth, 2);  // one step below A, depth from its level
    EXPECT_EQ(a.children[1].children.size(), 1u);
    EXPECT_EQ(a.children[1].children[0].item.text, "A.1.a");
    EXPECT_TRUE(a.children[2].children.empty());
    EXPECT_EQ(roots[1].children.size(), 1u);

    EXPECT_EQ(render(OutlineHelper::flattenVisible(roots, {})),
              QStringList({"A", "    A.x", "  A.1", "      A.1.a", "  A.2", "B", "  B.1"}));
}

TEST(OutlineHelper, CollapsedHeadingsHideTheirDescendantsOnly) {
    const std::vector<OutlineNode> roots = OutlineHelper::buildTree(kNote);
    EXPECT_EQ(render(OutlineHelper::flattenVisible(roots, {20})),
              QStringList({"A", "    A.x", "  A.1", "  A.2", "B", "  B.1"}));
    EXPECT_EQ(render(OutlineHelper::flattenVisible(roots, {0})), QStringList({"A", "B", "  B.1"}));
    // A heading without children collapses to itself; unknown offsets do nothing.
    EXPECT_EQ(OutlineHelper::flattenVisible(roots, {40, 999}).size(), 7);
}

TEST(OutlineHelper, EdgeShapes) {
    EXPECT_TRUE(OutlineHelper::buildTree({}).empty());
    EXPECT_TRUE(OutlineHelper::flattenVisible({}, {1}).isEmpty());

    EXPECT_EQ(OutlineHelper::buildTree({{2, "a", 0}, {1, "b", 5}}).size(), 2u);
    const auto siblings = OutlineHelper::buildTree({{1, "top", 0}, {2, "x", 5}, {2, "y", 9}});
    ASSERT_EQ(siblings.size(), 1u);
    EXPECT_EQ(siblings[0].children.size(), 2u);

    // Depth is clamped; out-of-range levels still nest by comparison.
    const auto odd = OutlineHelper::buildTree({{0, "zero", 0}, {9, "nine", 1}});
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].depth, 0);
    EXPECT_EQ(odd[0].children.at(0).depth, 6);
}

TEST(OutlineHelper, DeepAndWideNotesStayIntact) {
    // Many siblings under deep chains: growing a children list must not
    // disturb the headings still open above it.
    QList<OutlineItem> items;
    int offset = 0;
    for (int block = 0; block < 50; ++block) {
        items.append({1, QString::number(block), offset++});
        for (int i = 0; i < 40; ++i) {
            items.append({2, "s", offset++});
            items.append({3, "t", offset++});
        }
    }
    const auto roots = OutlineHelper::buildTree(items);
    ASSERT_EQ(roots.size(), 50u);
    for (const OutlineNode& root : roots) {
        ASSERT_EQ(root.children.size(), 40u);
        for (const OutlineNode& child : root.children) EXPECT_EQ(child.children.size(), 1u);
    }
    EXPECT_EQ(OutlineHelper::flattenVisible(roots, {}).size(), items.size());

}

TEST(OutlineItems, ValueEquality) {
    const OutlineItem a{2, "Intro", 10};
    EXPECT_EQ(a, (OutlineItem{2, "Intro", 10}));
    EXPECT_NE(a, (OutlineItem{2, "Intro", 30}));  // same text, another heading
    EXPECT_NE(a, (OutlineItem{3, "Intro", 10}));
    EXPECT_EQ(qHash(a), qHash(OutlineItem{2, "Intro", 10}));
    QSet<OutlineItem> set{a, {2, "Intro", 30}, {2, "Intro", 10}};
    EXPECT_EQ(set.size(), 2);

    const OutlineTaskItem t{"Buy milk", false, 1};
    EXPECT_EQ(t, (OutlineTaskItem{"Buy milk", false, 1}));
    EXPECT_NE(t, (OutlineTaskItem{"Buy milk", true, 1}));
    EXPECT_EQ(qHash(t), qHash(OutlineTaskItem{"Buy milk", false, 1}));
}

}  // namespace

TEST(OutlineHelper, MarkdownSourceGivesHeadingsAtTheirLineStartsAndTasks) {
    const QString text = QStringLiteral(
        "# Plan\n"             // 0
        "intro #not\n"         // 7
        "## Steps ##\n"        // 18
        "- [ ] buy\n"          // 30
        "  - [x] paid\n"       // 40
        "```\n"                // 53
        "# inside a fence\n"   // 57
        "- [ ] not a task\n"   // 74
        "```\n"                // 91
        "#\n"                  // 95: no text, left out
        "####### seven\n"      // 97: not a heading
        "   ### 三 步\n"        // 111
        "#tight\n");           // not a heading without its space
    const auto [headings, tasks] = OutlineHelper::fromMarkdown(text);
    const QList<OutlineItem> want{{1, QStringLiteral("Plan"), 0}, {2, QStringLiteral("Steps"), 18},
                                  {3, QStringLiteral("三 步"), 111}};
    EXPECT_EQ(headings, want);
    const QList<OutlineTaskItem> wantTasks{{QStringLiteral("buy"), false, 0}, {QStringLiteral("paid"), true, 1}};
    EXPECT_EQ(tasks, wantTasks);
    // A fence left open holds the rest of the text.
    EXPECT_TRUE(OutlineHelper::fromMarkdown(QStringLiteral("~~~\n# a\n")).first.isEmpty());
    EXPECT_EQ(OutlineHelper::fromMarkdown(QStringLiteral("~~~\n```\n~~~~\n# a")).first.size(), 1);
}
