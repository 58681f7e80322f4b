// The table node's shape rules and the one reader of its settings.
#include "table_test_host.h"

#include "core/table/table_metadata.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace table_node_test {

using namespace table;
using table_test::tableOf;
using table_test::textsOf;

TEST(TableNode, NormalisesRaggedAndEmptyGrids) {
    struct Case {
        QList<QStringList> rows;
        QList<QStringList> expected;
    };
    const QList<Case> cases = {
        {{}, {{"", ""}, {"", ""}}},
        {{{"a", "b", "c"}, {"d"}, {}}, {{"a", "b", "c"}, {"d", "", ""}, {"", "", ""}}},
        {{{}, {}, {}}, {{""}, {""}, {""}}},
    };
    for (const Case& c : cases) {
        auto node = tableOf(c.rows);
        EXPECT_EQ(textsOf(*node), c.expected);
        ASSERT_EQ(node->cellImages().size(), node->rowCount());
        for (const auto& row : node->cellImages()) {
            EXPECT_EQ(row.size(), node->colCount());
            for (const auto& image : row) EXPECT_FALSE(image.has_value());
        }
    }
}

TEST(TableNode, CellImagesAreCutOrFilledToTheGrid) {
    const QList<CellImageRow> images = {
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("extra")},
        {QStringLiteral("c")},
        {QStringLiteral("beyond the rows")},
    };
    auto node = tableOf({{"1", "2"}, {"3", "4"}}, QStringLiteral("t"), Json::object(), images);
    EXPECT_EQ(node->cellImages(), (QList<CellImageRow>{{QStringLiteral("a"), QStringLiteral("b")},
                                                      {QStringLiteral("c"), std::nullopt}}));
    auto fewer = tableOf({{"1"}, {"2"}, {"3"}}, QStringLiteral("t"), Json::object(), {{QStringLiteral("x")}});
    EXPECT_EQ(fewer->cellImageAt(0, 0), QStringLiteral("x"));
    EXPECT_FALSE(fewer->cellImageAt(2, 0).has_value());
}

TEST(TableNode, EmptyClampsCountsToOne) {
    auto a = QVTableNode::empty(0, 5, QStringLiteral("x"));
    EXPECT_EQ(a->rowCount(), 1);
    EXPECT_EQ(a->colCount(), 5);
    auto b = QVTableNode::empty(3, -2, QStringLiteral("y"));
    EXPECT_EQ(b->rowCount(), 3);
    EXPECT_EQ(b->colCount(), 1);
    EXPECT_TRUE(b->tableMetadata().empty());
}

TEST(TableNode, CopyWithKeepsIdAndNormalisesAgain) {
    auto node = tableOf({{"a", "b"}}, QStringLiteral("t9"), Json{{"frameWidth", 300}});
    auto same = node->copyWith();
    EXPECT_EQ(same->id(), QStringLiteral("t9"));
    EXPECT_TRUE(same->hasEquivalentContent(*node));
    QList<CellRow> ragged = {{docedit::AttributedText(QStringLiteral("x"))}, {}};
    ragged[1] << docedit::AttributedText(QStringLiteral("y")) << docedit::AttributedText(QStringLiteral("z"));
    auto changed = node->copyWith(ragged);
    EXPECT_EQ(textsOf(*changed), (QList<QStringList>{{"x", ""}, {"y", "z"}}));
    EXPECT_EQ(changed->tableMetadata(), node->tableMetadata());
}

TEST(TableNode, CopyContentIsTabSeparatedAndKeepsInlineFormulas) {
    auto node = tableOf({{"a", "b"}, {"c", "d"}});
    EXPECT_EQ(node->copyContent({}, {}), QStringLiteral("a\tb\nc\td"));
    auto tabbed = tableOf({{"x\ty", "z"}});
    EXPECT_EQ(tabbed->copyContent({}, {}), QStringLiteral("x\ty\tz"));

    docedit::AttributedText withMath(QStringLiteral("area "));
    withMath.insertPlaceholder(5, std::make_shared<docedit::InlineMathPlaceholder>(QStringLiteral("\\pi r^2")));
    auto math = std::make_shared<QVTableNode>(QList<CellRow>{{withMath}}, QStringLiteral("m"));
    EXPECT_EQ(math->copyContent({}, {}), QStringLiteral("area $\\pi r^2$"));
    // Formulas still read the one-character form.
    EXPECT_EQ(cellFormulaText(math->cellAt(0, 0)).size(), 6);
}

TEST(TableNode, SelectionIsAlwaysTheWholeNode) {
    auto node = tableOf({{"a"}});
    const auto sel = node->computeSelection();
    EXPECT_EQ(sel.base.position, docedit::NodePosition::upstream());
    EXPECT_EQ(sel.extent.position, docedit::NodePosition::downstream());
    EXPECT_EQ(sel.base.nodeId, node->id());
}

TEST(TableMetadata, SizesFallBackAndClamp) {
    const Json meta = {{"columnWidths", Json::array({30, 5000, 0, -4, "wide", 200})},
                       {"rowHeights", Json::array({10, 900, 50.5})}};
    TableMetadata m(meta);
    EXPECT_EQ(*m.columnWidths(7), (QList<double>{60, 2000, 140, 140, 140, 200, 140}));
    EXPECT_EQ(*m.rowHeights(4), (QList<double>{28, 500, 50.5, 36}));
    EXPECT_FALSE(TableMetadata(Json{{"columnWidths", Json::array()}}).columnWidths(3).has_value());
    EXPECT_FALSE(TableMetadata(Json{{"rowHeights", nullptr}}).rowHeights(3).has_value());
    EXPECT_FALSE(TableMetadata(Json::object()).frameWidth().has_value());
    EXPECT_FALSE(TableMetadata(Json{{"frameWidth", 0}}).frameWidth().has_value());
    EXPECT_EQ(TableMetadata(Json{{"frameWidth", 640}}).frameWidth(), 640);
}

TEST(TableMetadata, ColoursNeedSixHexDigits) {
    const Json meta = {{"cellColors", {{"0,0", "#abc"}, {"0,1", "red"}, {"1,0", "#FFcd D2"}, {"1,1", "#FFCDD2"},
                                       {"2,2", "#00ff7f"}}},
                       {"cellFontColors", {{"0,0", "#112233"}}}};
    TableMetadata m(meta);
    EXPECT_FALSE(m.cellColor(0, 0));
    EXPECT_FALSE(m.cellColor(0, 1));
    EXPECT_FALSE(m.cellColor(1, 0));
    ASSERT_TRUE(m.cellColor(1, 1));
    EXPECT_EQ(*m.cellColor(1, 1), QColor(0xff, 0xcd, 0xd2));
    EXPECT_EQ(m.cellColor(1, 1)->alpha(), 255);
    EXPECT_EQ(colorHex(*m.cellColor(2, 2)), QStringLiteral("#00ff7f"));
    EXPECT_EQ(*m.cellFontColor(0, 0), QColor(0x11, 0x22, 0x33));
    EXPECT_FALSE(m.cellFontColor(1, 1));
}

TEST(TableMetadata, AlignmentsAndSizesPerCell) {
    const Json meta = {{"columnAligns", Json::array({"center", "bogus"})},
                       {"cellAligns", {{"0,0", "right"}, {"1,0", "justify"}}},
                       {"cellFontSizes", {{"0,1", 1.5}, {"1,1", "big"}}}};
    TableMetadata m(meta);
    EXPECT_EQ(m.cellAlign(0, 0), CellAlign::Right);
    EXPECT_EQ(m.cellAlign(2, 0), CellAlign::Center);
    EXPECT_EQ(m.cellAlign(1, 0), CellAlign::Left);
    EXPECT_EQ(m.columnAlign(1), CellAlign::Left);
    EXPECT_EQ(m.columnAlign(5), CellAlign::Left);
    EXPECT_DOUBLE_EQ(m.cellFontScale(0, 1), 1.5);
    EXPECT_DOUBLE_EQ(m.cellFontScale(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(m.cellFontScale(3, 3), 1.0);
}

TEST(TableMetadata, MergedRegionsSkipIncompleteEntries) {
    const Json meta = {{"mergedCells", Json::array({{{"startRow", 0}, {"startCol", 0}, {"endRow", 1}, {"endCol", 1}},
                                                    {{"startRow", 2}, {"startCol", 0}},
                                                    "junk",
                                                    {{"startRow", 3.0}, {"startCol", 1}, {"endRow", 3}, {"endCol", 2}}})}};
    TableMetadata m(meta);
    EXPECT_EQ(m.mergedCells(), (QList<MergedRegion>{{0, 0, 1, 1}, {3, 1, 3, 2}}));
    EXPECT_EQ(m.regionAt(1, 0), (MergedRegion{0, 0, 1, 1}));
    EXPECT_FALSE(m.regionAt(2, 0));
}

}  // namespace table_node_test
