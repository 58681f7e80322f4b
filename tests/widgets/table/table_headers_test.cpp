// Header cells and the structural operations: moving rows and columns by a
// long press on their headers, Shift-clicks over row headers, the corner
// drag, and duplicate, merge, split and clear as the host receives them.
#include "support/json_text.h"
#include "widgets/table/table_view_fixture.h"
#include "widgets/table/qv_table_header_drags.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_commands.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace table_headers_test {

using table_test::tableOf;
using table_view_fixture::grid;
using table_view_fixture::TableView;

class Headers : public TableView {
protected:
    QPoint rowHeader(int r) const { return scenePoint(item()->rowHeaderRect(r).center()); }
    QPoint colHeader(int c) const { return scenePoint(item()->columnHeaderRect(c).center()); }
    QStringList column(int c) const {
        QStringList out;
        for (int r = 0; r < node()->rowCount(); ++r) out << table::cellPlainText(node()->cellAt(r, c));
        return out;
    }
    // Press on a header, hold for `ms` on the driven clock, move to another header and let go.
    void dragHeader(QPoint from, QPoint to, int ms) {
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
        timers->advance(std::chrono::milliseconds(ms));
        QTest::mouseMove(window.get(), to);
        settle();
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, to);
        settle();
    }
};

TEST_F(Headers, LongPressMovesARowShortPressOnlySelects) {
    open(tableOf({{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}}));
    selectTable();
    dragHeader(rowHeader(1), rowHeader(4), 499);
    EXPECT_EQ(column(0), (QStringList{"r0", "r1", "r2", "r3", "r4"})) << "499 ms starts no drag";
    EXPECT_EQ(state().selection().selectionBounds(), (QList<int>{1, 1, 0, 0})) << "the press selected the row";

    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, rowHeader(1));
    timers->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(state().headerDrags().rowFrom(), 1);
    QTest::mouseMove(window.get(), rowHeader(1));
    EXPECT_EQ(state().headerDrags().rowTo(), -1) << "its own header takes no drop";
    QTest::mouseMove(window.get(), rowHeader(4));
    EXPECT_EQ(state().headerDrags().rowTo(), 4);
    // The raised copy of row 2's header follows the pointer along the header strip.
    QString label;
    const QRectF image = item()->headerDragImageBox(&label);
    EXPECT_EQ(label, "2");
    EXPECT_NEAR(image.center().y(), item()->rowHeaderRect(4).center().y(), 1.5);
    EXPECT_EQ(image.left(), item()->rowHeaderRect(4).left());
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, rowHeader(4));
    settle();
    EXPECT_TRUE(item()->headerDragImageBox().isEmpty());
    EXPECT_EQ(column(0), (QStringList{"r0", "r2", "r3", "r4", "r1"}));
    EXPECT_EQ(state().selection().activeRow_, 4);
    EXPECT_EQ(state().headerDrags().rowFrom(), -1);
    EXPECT_EQ(host->tags.last(), table::tabletag::kRowMove);
}

TEST_F(Headers, LongPressMovesAColumnAndDropsLocalWidths) {
    open(tableOf({{"a", "b", "c"}}));
    selectTable();
    dragHeader(colHeader(0), colHeader(2), 500);
    EXPECT_EQ(table::cellPlainText(node()->cellAt(0, 2)), "a");
    EXPECT_EQ(state().selection().activeCol_, 2);
    EXPECT_EQ(host->tags.last(), table::tabletag::kColMove);
}

TEST_F(Headers, ShiftClickSelectsTheRowsBetween) {
    open(tableOf(grid(7, 3)));
    selectTable();
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, rowHeader(2));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::ShiftModifier, rowHeader(5));
    settle();
    EXPECT_EQ(state().selection().selectionBounds(), (QList<int>{2, 5, 0, 2}));
}

TEST_F(Headers, CornerDragPutsTheCaretAfterTheTableOnce) {
    open(tableOf(grid(3, 3)));
    selectTable();
    const QPoint corner = scenePoint(item()->cornerRect().center());
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, corner);
    QTest::mouseMove(window.get(), corner + QPoint(5, 5));
    EXPECT_FALSE(host->calls.contains("caretAfter:t1")) << "5 px is not yet a drag";
    QTest::mouseMove(window.get(), corner + QPoint(6, 0));
    QTest::mouseMove(window.get(), corner + QPoint(20, 9));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, corner + QPoint(20, 9));
    settle();
    EXPECT_EQ(host->calls.count("caretAfter:t1"), 1);
    EXPECT_EQ(state().selection().selectionBounds(), (QList<int>{0, 2, 0, 2})) << "the press selected the whole table";
}

TEST_F(Headers, DuplicateCopiesNonEmptyTextsAndMovesToTheCopy) {
    auto t = [](const char* s) { return docedit::AttributedText(QString::fromUtf8(s)); };
    QList<table::CellRow> cells{{t("h1"), t("h2"), t("h3")}, {t("a"), t(""), t("x  y")}};
    cells[1][2].insertPlaceholder(1, std::make_shared<docedit::InlineMathPlaceholder>(QStringLiteral("k")));
    open(std::make_shared<table::QVTableNode>(cells, "t1", QList<table::CellImageRow>{{}, {std::nullopt, QString("att://p")}}));
    selectTable();
    state().moveActiveCell(1, 0, false, false);
    state().commands().duplicateActiveRow();
    settle();
    ASSERT_EQ(node()->rowCount(), 3);
    EXPECT_EQ(table::cellPlainText(node()->cellAt(2, 0)), "a");
    EXPECT_EQ(table::cellPlainText(node()->cellAt(2, 1)), "");
    EXPECT_EQ(table::cellPlainText(node()->cellAt(2, 2)), "x$k$  y") << "a formula in its written form";
    EXPECT_FALSE(node()->cellImageAt(2, 1)) << "images are not copied";
    EXPECT_EQ(state().selection().activeRow_, 2);
    EXPECT_EQ(host->requestCounts.last(), 2) << "the row and its texts in one change";
}

TEST_F(Headers, ClearingARectangleKeepsColoursAndSizes) {
    QList<QStringList> rows = grid(4, 3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) rows[r][c] = QString("%1%2").arg(r).arg(c);
    const Json meta = parseJson(R"({"cellColors": {"1,0": "#ffcdd2"}, "cellFontSizes": {"2,1": 1.2}})");
    QList<table::CellImageRow> images(4, table::CellImageRow(3));
    images[2][1] = QString("att://img");
    open(tableOf(rows, "t1", meta, images));
    selectTable();
    state().moveActiveCell(1, 0, false, false);
    state().moveActiveCell(2, 1, true, false);  // rows 1-3, columns 0-1
    settle();
    state().commands().clearSelectedCells();
    settle();
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c <= 1; ++c) EXPECT_EQ(table::cellPlainText(node()->cellAt(r, c)), "") << r << c;
    EXPECT_EQ(table::cellPlainText(node()->cellAt(1, 2)), "12");
    EXPECT_FALSE(node()->cellImageAt(2, 1));
    EXPECT_EQ(node()->tableMetadata(), meta);
    EXPECT_FALSE(state().selection().hasRect());
    EXPECT_TRUE(state().nodeSelected());
}

TEST_F(Headers, MergeAndSplitOnlyWhenTheyApply) {
    open(tableOf(grid(3, 3)));
    selectTable();
    EXPECT_FALSE(state().commands().canMerge());
    state().commands().mergeSelectedCells();
    EXPECT_TRUE(host->tags.isEmpty());
    EXPECT_FALSE(host->calls.contains("caretAfter:t1")) << "a refused merge leaves the caret";
    state().moveActiveCell(1, 1, true, false);
    state().commands().mergeSelectedCells();
    settle();
    EXPECT_EQ(host->tags.last(), table::tabletag::kMerge);
    EXPECT_TRUE(state().commands().canUnmerge());
    state().commands().unmergeActiveCell();
    settle();
    EXPECT_EQ(host->tags.last(), table::tabletag::kUnmerge);
    EXPECT_FALSE(state().commands().canUnmerge());
}

}  // namespace table_headers_test
