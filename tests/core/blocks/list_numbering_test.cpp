// Ordinals, numeral texts and bullet depths of list items, counted in one
// pass over a document.
#include "core/blocks/list_numbering.h"

#include <gtest/gtest.h>

namespace list_numbering_test {

using namespace blocks;
using docedit::AttributedText;
using docedit::ListItemNode;
using docedit::ListItemType;
using docedit::NodePtr;

namespace {

NodePtr ol(const QString& id, int indent = 0) {
    return std::make_shared<ListItemNode>(id, ListItemType::Ordered, AttributedText(id), indent);
}
NodePtr ul(const QString& id, int indent = 0) {
    return std::make_shared<ListItemNode>(id, ListItemType::Unordered, AttributedText(id), indent);
}
NodePtr para(const QString& id, const QString& blockType = {}) {
    docedit::Metadata meta;
    if (!blockType.isEmpty()) meta.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(blockType)));
    return std::make_shared<docedit::ParagraphNode>(id, AttributedText(id), meta);
}

QHash<QString, ListItemOverrides> count(const QList<NodePtr>& nodes, ListBreakBehavior b = ListBreakBehavior::headingOnly,
                                        OrderedListHierarchyStyle s = OrderedListHierarchyStyle::simple,
                                        QHash<QString, qint64> starts = {},
                                        QHash<QString, NumeralStyle> numerals = {}) {
    return computeListOverrides(
        nodes, b, s,
        [starts](const QString& id) -> std::optional<qint64> {
            if (starts.contains(id)) return starts.value(id);
            return std::nullopt;
        },
        [numerals](const ListItemNode& n) { return numerals.value(n.id(), NumeralStyle::arabic); });
}

}  // namespace

TEST(ListNumbering, BreakBehaviourDecidesWhetherAParagraphEndsTheList) {
    const QList<NodePtr> nodes{ol("a"), para("p"), ol("b")};
    EXPECT_EQ(count(nodes, ListBreakBehavior::headingOnly)["b"].ordinal, 2);
    EXPECT_EQ(count(nodes, ListBreakBehavior::blockLevelOnly)["b"].ordinal, 2);
    EXPECT_EQ(count(nodes, ListBreakBehavior::anyNonList)["b"].ordinal, 1);
    // A heading ends it under every behaviour; code only from block level on.
    const QList<NodePtr> heading{ol("a"), para("h", "header2"), ol("b")};
    EXPECT_EQ(count(heading)["b"].ordinal, 1);
    const QList<NodePtr> code{ol("a"), para("c", "code_block"), ol("b")};
    EXPECT_EQ(count(code, ListBreakBehavior::headingOnly)["b"].ordinal, 2);
    EXPECT_EQ(count(code, ListBreakBehavior::blockLevelOnly)["b"].ordinal, 1);
    // A rule marked only by "qvBlockType" and a task do not break the first two.
    auto rule = std::make_shared<docedit::ParagraphNode>(
        QStringLiteral("r"), AttributedText(QStringLiteral("---")),
        docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("hr")}});
    const QList<NodePtr> passOver{ol("a"), rule, std::make_shared<docedit::TaskNode>(QStringLiteral("t"), AttributedText()),
                                  ol("b")};
    EXPECT_EQ(count(passOver, ListBreakBehavior::blockLevelOnly)["b"].ordinal, 2);
}

TEST(ListNumbering, NestingRestartsCountsBelowAndKeepsThemAbove) {
    const auto o = count({ol("a", 0), ol("b", 1), ol("c", 1), ol("d", 0), ol("e", 1)});
    EXPECT_EQ(o["a"].ordinal, 1);
    EXPECT_EQ(o["b"].ordinal, 1);
    EXPECT_EQ(o["c"].ordinal, 2);
    EXPECT_EQ(o["d"].ordinal, 2);
    EXPECT_EQ(o["e"].ordinal, 1) << "a new parent starts its children again";
    // A shallower bullet ends a deeper numbered run; a deeper one does not.
    const auto b = count({ol("a", 1), ul("u", 0), ol("b", 1), ul("v", 2), ol("c", 1)});
    EXPECT_EQ(b["b"].ordinal, 1);
    EXPECT_EQ(b["c"].ordinal, 2);
}

TEST(ListNumbering, StartNumbersAndNumeralStyles) {
    const QList<NodePtr> nodes{ol("a"), ol("b"), ol("c")};
    const auto started = count(nodes, ListBreakBehavior::headingOnly, OrderedListHierarchyStyle::simple, {{"a", 5}});
    EXPECT_EQ(started["a"].ordinal, 5);
    EXPECT_EQ(started["b"].ordinal, 6);
    EXPECT_EQ(started["c"].ordinal, 7);
    EXPECT_EQ(count(nodes)["c"].ordinal, 3) << "removing the start number restores the count";
    // A restart in the middle, then a style change at the same level.
    const auto mid = count(nodes, ListBreakBehavior::headingOnly, OrderedListHierarchyStyle::simple, {{"b", 10}},
                           {{"c", NumeralStyle::upperRoman}});
    EXPECT_EQ(mid["b"].ordinal, 10);
    EXPECT_EQ(mid["c"].ordinal, 1);
}

TEST(ListNumbering, OutlineAncestorsComeFromTheNearestItemOfEachLevel) {
    const auto o = count({ol("x", 0), ol("a", 0), ol("y", 1), ol("z", 1), ol("b", 1), para("p"), ol("c", 2)},
                         ListBreakBehavior::headingOnly, OrderedListHierarchyStyle::outline);
    ASSERT_EQ(o["c"].ancestors, (QList<qint64>{2, 3}));
    EXPECT_EQ(o["c"].ordinal, 1);
    EXPECT_EQ(orderedMarkerText(o["c"].ordinal, 2, NumeralStyle::arabic, OrderedListHierarchyStyle::outline,
                                o["c"].ancestors),
              QStringLiteral("2.3.1."));
    EXPECT_TRUE(count({ol("a", 0)}, ListBreakBehavior::headingOnly, OrderedListHierarchyStyle::outline)["a"].ancestors.isEmpty());
}

TEST(ListNumbering, BulletDepthIsRelativeToTheRunAndShapesCycle) {
    const auto o = count({ul("a", 2), ul("b", 3), ul("c", 4), ol("n", 0), ul("d", 1), ul("e", 2)});
    EXPECT_EQ(o["a"].relativeDepth, 0);
    EXPECT_EQ(o["b"].relativeDepth, 1);
    EXPECT_EQ(o["c"].relativeDepth, 2);
    EXPECT_EQ(o["d"].relativeDepth, 0) << "bullets under a numbered item start with a filled circle";
    EXPECT_EQ(o["e"].relativeDepth, 1);
    const BulletShape shapes[] = {BulletShape::filledCircle,   BulletShape::hollowCircle,   BulletShape::filledSquare,
                                  BulletShape::filledTriangle, BulletShape::hollowTriangle, BulletShape::filledCircle};
    for (int depth = 0; depth < 6; ++depth) EXPECT_EQ(bulletShapeForDepth(depth), shapes[depth]) << depth;
}

TEST(ListNumbering, MarkerTextsByStyleAndLevel) {
    using S = OrderedListHierarchyStyle;
    struct Case {
        S style;
        qint64 n;
        int level;
        const char* text;
    } cases[] = {
        {S::simple, 1, 0, "1."},     {S::simple, 1, 1, "1)"},     {S::simple, 1, 2, "(1)"},   {S::simple, 1, 3, "1."},
        {S::simple, 2, -1, "2."},    {S::academic, 1, 0, "1."},   {S::academic, 2, 1, "b)"},  {S::academic, 4, 2, "iv."},
        {S::chinese, 1, 0, "一、"},  {S::chinese, 10, 0, "十、"}, {S::chinese, 21, 0, "二十一、"},
        {S::chinese, 1, 1, "（一）"}, {S::chinese, 1, 2, "1."},   {S::numeric, 7, 2, "7."},   {S::outline, 3, 0, "3."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orderedMarkerText(c.n, c.level, NumeralStyle::arabic, c.style), QString::fromUtf8(c.text))
            << int(c.style) << " " << c.n << " " << c.level;
    }
    EXPECT_EQ(orderedMarkerText(3, 0, NumeralStyle::lowerRoman, S::simple), QStringLiteral("iii."));
    EXPECT_EQ(orderedMarkerText(2, 1, NumeralStyle::upperAlpha, S::simple), QStringLiteral("B)"));
}

TEST(ListNumbering, NumberForms) {
    EXPECT_EQ(letterOf(1), QStringLiteral("A"));
    EXPECT_EQ(letterOf(26), QStringLiteral("Z"));
    EXPECT_EQ(letterOf(27), QStringLiteral("A"));
    EXPECT_EQ(letterOf(0), QStringLiteral("0"));
    EXPECT_EQ(romanOf(3999), QStringLiteral("MMMCMXCIX"));
    EXPECT_EQ(romanOf(4000), QStringLiteral("4000"));
    EXPECT_EQ(romanOf(1994), QStringLiteral("MCMXCIV"));
    EXPECT_EQ(romanOf(0), QStringLiteral("0"));
    EXPECT_EQ(romanOf(-2), QStringLiteral("-2"));
    const std::pair<int, const char*> chinese[] = {{1, "一"},    {9, "九"},    {10, "十"},  {12, "十二"}, {20, "二十"},
                                                   {35, "三十五"}, {99, "九十九"}, {100, "100"}, {0, "0"}};
    for (const auto& [n, text] : chinese) EXPECT_EQ(chineseNumeralOf(n), QString::fromUtf8(text)) << n;
}

TEST(ListNumbering, TwoThousandItemsCountInOnePass) {
    QList<NodePtr> nodes;
    for (int i = 0; i < 2000; ++i) nodes << ol(QStringLiteral("i%1").arg(i));
    const auto o = count(nodes);
    EXPECT_EQ(o.size(), 2000);
    EXPECT_EQ(o["i1999"].ordinal, 2000);
}

}  // namespace list_numbering_test
