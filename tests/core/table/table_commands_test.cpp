// Table edits as the editor runs them: requests through the handler and host,
// their clamps and no-ops, and settings that follow their rows and columns.
#include "table_test_host.h"

#include "core/table/table_edit_commands.h"
#include "core/table/table_metadata.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace table_commands_test {

using namespace table;
using table_test::tableOf;
using table_test::TestTableHost;
using table_test::textsOf;

const QString kId = QStringLiteral("t1");

QList<QStringList> column0(const QVTableNode& n) {
    QList<QStringList> out;
    for (int r = 0; r < n.rowCount(); ++r) out << QStringList{cellPlainText(n.cellAt(r, 0))};
    return out;
}

TEST(TableRequests, HandlerAnswersTableRequestsOnly) {
    EXPECT_TRUE(qvTableRequestHandler(QVInsertTableRowRequest(kId, 0)));
    EXPECT_TRUE(qvTableRequestHandler(QVUpdateTableMetadataRequest(kId, QStringLiteral("k"), nullptr)));
    EXPECT_FALSE(qvTableRequestHandler(docedit::DeleteNodeRequest(kId)));
}

TEST(TableRequests, RowAndColumnEditsClampAndRefuseTheLast) {
    struct Case {
        const char* what;
        std::function<void(TestTableHost&)> act;
        QList<QStringList> expected;
    };
    const QList<QStringList> start = {{"a"}, {"b"}, {"c"}};
    const QList<Case> cases = {
        {"insert at 99 appends", [](auto& h) { h.insertRow(99, kId); }, {{"a"}, {"b"}, {"c"}, {""}}},
        {"insert at -5 prepends", [](auto& h) { h.insertRow(-5, kId); }, {{""}, {"a"}, {"b"}, {"c"}}},
        {"remove 5 removes the last", [](auto& h) { h.removeRow(5, kId); }, {{"a"}, {"b"}}},
        {"move 0 to 2", [](auto& h) { h.moveRow(0, kId, 2); }, {{"b"}, {"c"}, {"a"}}},
        {"move 2 to 0", [](auto& h) { h.moveRow(2, kId, 0); }, {{"c"}, {"a"}, {"b"}}},
        {"move out of range", [](auto& h) { h.moveRow(0, kId, 3); }, start},
        {"text out of range", [](auto& h) { h.updateCellText(1, QStringLiteral("x"), kId, 0); }, start},
        {"column insert at 7", [](auto& h) { h.insertColumn(7, kId); }, {{"a", ""}, {"b", ""}, {"c", ""}}},
        {"last column kept", [](auto& h) { h.removeColumn(0, kId); }, start},
        {"unknown table", [](auto& h) { h.insertRow(0, QStringLiteral("nope")); }, start},
    };
    for (const Case& c : cases) {
        TestTableHost host(tableOf(start));
        c.act(host);
        EXPECT_EQ(textsOf(*host.table()), c.expected) << c.what;
    }
    TestTableHost one(tableOf({{"only"}}));
    one.removeRow(0, kId);
    EXPECT_EQ(textsOf(*one.table()), (QList<QStringList>{{"only"}}));
}

TEST(TableRequests, EachHostOperationIsOneTaggedMutationAndEqualMovesNone) {
    TestTableHost host(tableOf({{"a", "b"}, {"c", "d"}}));
    host.moveRow(1, kId, 1);
    host.moveColumn(0, kId, 0);
    EXPECT_TRUE(host.tags.isEmpty());
    host.insertRow(1, kId);
    host.updateCellText(0, QStringLiteral("x"), kId, 0);
    host.sortByColumn(true, 0, false, kId);
    host.mergeCells(1, 1, kId, 0, 0);
    EXPECT_EQ(host.tags, (QStringList{"tableRow+", "tableCell", "tableSort", "tableMerge"}));
}

TEST(TableRequests, ColumnMoveCarriesWidthsAndAlignsWithoutTouchingTheOldNode) {
    const Json meta = {{"columnWidths", Json::array({100, 200, 300})},
                       {"columnAligns", Json::array({"left", "center", "right"})}};
    auto before = tableOf({{"a", "b", "c"}}, kId, meta);
    TestTableHost host(before);
    host.moveColumn(0, kId, 2);
    EXPECT_EQ(textsOf(*host.table()), (QList<QStringList>{{"b", "c", "a"}}));
    EXPECT_EQ(host.table()->tableMetadata()["columnWidths"], Json::array({200, 300, 100}));
    EXPECT_EQ(host.table()->tableMetadata()["columnAligns"], Json::array({"center", "right", "left"}));
    EXPECT_EQ(before->tableMetadata()["columnWidths"], Json::array({100, 200, 300}));
}

TEST(TableRequests, MergeJoinsTrimmedTextsAndKeepsTheFirstImage) {
    QList<CellImageRow> images = {{std::nullopt, QStringLiteral("att://b")}, {QStringLiteral("att://c"), std::nullopt}};
    TestTableHost host(tableOf({{"a ", ""}, {" b", "c"}}, kId, Json::object(), images));
    host.mergeCells(1, 1, kId, 0, 0);
    auto t = host.table();
    EXPECT_EQ(textsOf(*t), (QList<QStringList>{{"a\nb\nc", ""}, {"", ""}}));
    // The merged cell keeps the region's first image; the covered cells none.
    EXPECT_EQ(t->cellImageAt(0, 0), QStringLiteral("att://b"));
    EXPECT_FALSE(t->cellImageAt(0, 1));
    EXPECT_FALSE(t->cellImageAt(1, 0));
    EXPECT_EQ(TableMetadata(t->tableMetadata()).mergedCells(), (QList<MergedRegion>{{0, 0, 1, 1}}));
}

TEST(TableRequests, MergeReplacesOverlappingRegionsOnly) {
    const Json meta = {{"mergedCells", Json::array({MergedRegion{0, 0, 0, 1}.toJson(), MergedRegion{2, 2, 3, 2}.toJson(),
                                                    MergedRegion{3, 0, 3, 1}.toJson()})}};
    TestTableHost host(tableOf({{"", "", "", ""}, {}, {}, {}}, kId, meta));
    host.mergeCells(2, 2, kId, 1, 0);  // rows 0..2, columns 1..2
    EXPECT_EQ(TableMetadata(host.table()->tableMetadata()).mergedCells(),
              (QList<MergedRegion>{{3, 0, 3, 1}, {0, 1, 2, 2}}));
    const auto before = host.table();
    host.mergeCells(1, 1, kId, 1, 1);
    EXPECT_EQ(host.table(), before);
}

TEST(TableRequests, UnmergeRemovesTheRegionAndKeepsTexts) {
    const Json meta = {{"mergedCells", Json::array({MergedRegion{0, 0, 1, 1}.toJson()})}};
    TestTableHost host(tableOf({{"ab", ""}, {"", ""}, {"x", "y"}}, kId, meta));
    const auto before = host.table();
    host.unmergeCells(0, kId, 2);
    EXPECT_EQ(host.table(), before);
    host.unmergeCells(1, kId, 1);
    EXPECT_TRUE(host.table()->tableMetadata()["mergedCells"].empty());
    EXPECT_EQ(textsOf(*host.table()), textsOf(*before));
}

TEST(TableRequests, SortKeepsHeaderAndComparesNumbersOnlyWithNumbers) {
    TestTableHost host(tableOf({{"h"}, {"10"}, {"apple"}, {"9"}}));
    host.sortByColumn(true, 0, false, kId);
    EXPECT_EQ(column0(*host.table()), (QList<QStringList>{{"h"}, {"9"}, {"10"}, {"apple"}}));
    host.sortByColumn(false, 0, true, kId);
    EXPECT_EQ(column0(*host.table()).first(), QStringList{"h"});
    EXPECT_EQ(column0(*host.table()).last(), QStringList{"9"});

    TestTableHost two(tableOf({{"h"}, {"b"}}));
    const auto before = two.table();
    two.sortByColumn(true, 0, true, kId);
    EXPECT_EQ(two.table(), before);
}

// 10 < "1a" (as text) < 9 (as text) < 10 (as numbers): no order exists.
TEST(TableRequests, SortWithoutAConsistentOrderKeepsEveryRow) {
    QList<QStringList> rows = {{"h", "tag"}};
    for (int i = 0; i < 300; ++i) {
        const char* keys[] = {"10", "1a", "9", " 7 ", "x", "1e1"};
        rows << QStringList{QString::fromLatin1(keys[i % 6]), QString::number(i)};
    }
    for (bool ascending : {true, false}) {
        TestTableHost host(tableOf(rows));
        host.sortByColumn(ascending, 0, true, kId);
        auto t = host.table();
        ASSERT_EQ(t->rowCount(), rows.size());
        QStringList tags;
        for (int r = 1; r < t->rowCount(); ++r) tags << t->cellAt(r, 1).text();
        tags.sort();
        QStringList want;
        for (int i = 0; i < 300; ++i) want << QString::number(i);
        want.sort();
        EXPECT_EQ(tags, want);
    }
}

TEST(TableRequests, MetadataNullStaysAsNullAndReadsAsDefault) {
    TestTableHost host(tableOf({{"a"}}, kId, Json{{"frameWidth", 500}}));
    host.editor().execute(docedit::request<QVUpdateTableMetadataRequest>(kId, QStringLiteral("frameWidth"), nullptr));
    const Json& meta = host.table()->tableMetadata();
    ASSERT_TRUE(meta.contains("frameWidth"));
    EXPECT_TRUE(meta["frameWidth"].is_null());
    EXPECT_FALSE(TableMetadata(meta).frameWidth());
}

TEST(TableRequests, CellImageAndTextAreIndependent) {
    TestTableHost host(tableOf({{"a", "b"}}));
    host.updateCellImage(1, kId, QStringLiteral("att://x"), 0);
    host.updateCellText(1, QStringLiteral("B"), kId, 0);
    EXPECT_EQ(host.table()->cellImageAt(0, 1), QStringLiteral("att://x"));
    host.updateCellImage(1, kId, std::nullopt, 0);
    EXPECT_FALSE(host.table()->cellImageAt(0, 1));
    EXPECT_EQ(host.table()->cellAt(0, 1).text(), QStringLiteral("B"));
}

TEST(TableRequests, ManyCellsInOneRequestWriteTextsAndImagesApartAndSkipCellsOutside) {
    QList<CellImageRow> images = {{QStringLiteral("att://a"), std::nullopt}, {std::nullopt, QStringLiteral("att://d")}};
    TestTableHost host(tableOf({{"a", "b"}, {"c", "d"}}, kId, Json{{"zebraStripes", false}}, images));
    const QList<QVTableCellWrite> writes = {
        {0, 0, QStringLiteral("A"), std::nullopt},                 // text only: the image stays
        {1, 1, std::nullopt, std::optional<QString>()},            // image removed: the text stays
        {0, 1, QStringLiteral("first"), QStringLiteral("att://b")},
        {0, 1, QStringLiteral("second"), std::nullopt},           // a later write of a cell wins
        {2, 0, QStringLiteral("outside"), std::nullopt},
        {0, -1, QStringLiteral("outside"), std::nullopt},
    };
    host.editor().execute(docedit::request<QVUpdateTableCellsRequest>(kId, writes));
    auto t = host.table();
    EXPECT_EQ(textsOf(*t), (QList<QStringList>{{"A", "second"}, {"c", "d"}}));
    EXPECT_EQ(t->cellImageAt(0, 0), QStringLiteral("att://a"));
    EXPECT_EQ(t->cellImageAt(0, 1), QStringLiteral("att://b"));
    EXPECT_FALSE(t->cellImageAt(1, 1));
    EXPECT_EQ(t->tableMetadata(), (Json{{"zebraStripes", false}}));

    // Nothing inside the table, or images as they are: the node stays.
    for (const QList<QVTableCellWrite>& none :
         {QList<QVTableCellWrite>{{5, 5, QStringLiteral("x"), std::nullopt}},
          QList<QVTableCellWrite>{{0, 0, std::nullopt, QStringLiteral("att://a")}}, QList<QVTableCellWrite>{}}) {
        host.editor().execute(docedit::request<QVUpdateTableCellsRequest>(kId, none));
        EXPECT_EQ(host.table(), t);
    }
}

// Formatting belongs to its cell: inserting above a coloured merged region
// moves colour and region down, a removal inside shrinks the region.
TEST(TableSettingsFollowCells, InsertAboveAndRemovalInsideAColouredMergedRegion) {
    const Json meta = {{"rowHeights", Json::array({40, 50, 60, 70})},
                       {"cellColors", {{"1,0", "#ffcdd2"}, {"3,1", "#c8e6c9"}}},
                       {"cellFontSizes", {{"2,1", 1.5}}},
                       {"mergedCells", Json::array({MergedRegion{1, 0, 3, 1}.toJson()})}};
    TestTableHost host(tableOf({{"h", ""}, {"merged", ""}, {"", ""}, {"", ""}}, kId, meta));
    host.insertRow(0, kId);
    auto m = host.table()->tableMetadata();
    EXPECT_EQ(m["rowHeights"], Json::array({36, 40, 50, 60, 70}));
    EXPECT_EQ(m["cellColors"], (Json{{"2,0", "#ffcdd2"}, {"4,1", "#c8e6c9"}}));
    EXPECT_EQ(m["cellFontSizes"], (Json{{"3,1", 1.5}}));
    EXPECT_EQ(TableMetadata(m).mergedCells(), (QList<MergedRegion>{{2, 0, 4, 1}}));
    EXPECT_EQ(host.table()->cellAt(2, 0).text(), QStringLiteral("merged"));

    host.removeRow(3, kId);  // inside the region
    m = host.table()->tableMetadata();
    EXPECT_EQ(m["rowHeights"], Json::array({36, 40, 50, 70}));
    EXPECT_EQ(m["cellColors"], (Json{{"2,0", "#ffcdd2"}, {"3,1", "#c8e6c9"}}));
    EXPECT_FALSE(m["cellFontSizes"].contains("3,1"));
    EXPECT_EQ(TableMetadata(m).mergedCells(), (QList<MergedRegion>{{2, 0, 3, 1}}));

    host.insertRow(3, kId);  // inside again: the region grows
    EXPECT_EQ(TableMetadata(host.table()->tableMetadata()).mergedCells(), (QList<MergedRegion>{{2, 0, 4, 1}}));
}

TEST(TableSettingsFollowCells, ColumnEditsCarryWidthsAlignsAndCells) {
    const Json meta = {{"columnWidths", Json::array({100, 200, 300})},
                       {"columnAligns", Json::array({"left", "center"})},
                       {"cellAligns", {{"0,2", "right"}}},
                       {"mergedCells", Json::array({MergedRegion{0, 1, 0, 2}.toJson()})}};
    TestTableHost host(tableOf({{"a", "b", "c"}}, kId, meta));
    host.insertColumn(0, kId);
    auto m = host.table()->tableMetadata();
    EXPECT_EQ(m["columnWidths"], Json::array({140, 100, 200, 300}));
    EXPECT_EQ(m["columnAligns"], Json::array({"left", "left", "center", "left"}));
    EXPECT_EQ(m["cellAligns"], (Json{{"0,3", "right"}}));
    EXPECT_EQ(TableMetadata(m).mergedCells(), (QList<MergedRegion>{{0, 2, 0, 3}}));
    host.removeColumn(2, kId);  // a two-cell region left with one cell is no region
    m = host.table()->tableMetadata();
    EXPECT_EQ(m["columnWidths"], Json::array({140, 100, 300}));
    EXPECT_TRUE(TableMetadata(m).mergedCells().isEmpty());
}

TEST(TableSettingsFollowCells, MovesAndSortsCarryRowsAndDropTornRegions) {
    const Json meta = {{"rowHeights", Json::array({30, 41, 42, 43})},
                       {"cellColors", {{"3,0", "#000001"}}},
                       {"mergedCells", Json::array({MergedRegion{1, 0, 2, 0}.toJson(), MergedRegion{3, 0, 3, 1}.toJson()})}};
    TestTableHost host(tableOf({{"h", ""}, {"b", ""}, {"c", ""}, {"a", ""}}, kId, meta));
    host.sortByColumn(true, 0, true, kId);  // a, b, c: the two-row region stays together
    auto m = host.table()->tableMetadata();
    EXPECT_EQ(column0(*host.table()), (QList<QStringList>{{"h"}, {"a"}, {"b"}, {"c"}}));
    EXPECT_EQ(m["rowHeights"], Json::array({30, 43, 41, 42}));
    EXPECT_EQ(m["cellColors"], (Json{{"1,0", "#000001"}}));
    EXPECT_EQ(TableMetadata(m).mergedCells(), (QList<MergedRegion>{{2, 0, 3, 0}, {1, 0, 1, 1}}));
    host.moveRow(2, kId, 0);  // tears the two-row region apart
    EXPECT_EQ(TableMetadata(host.table()->tableMetadata()).mergedCells(), (QList<MergedRegion>{{2, 0, 2, 1}}));
    EXPECT_EQ(host.table()->cellAt(0, 0).text(), QStringLiteral("b"));
}

}  // namespace table_commands_test
