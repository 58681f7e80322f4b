// Auto-fill series, column fill, copy, cut, paste, CSV and the cell dialogs'
// insertions, against a table in a real editor document.
#include "table_test_host.h"

#include "core/table/table_auto_fill.h"
#include "core/table/table_clipboard.h"
#include "platform/clipboard.h"
#include "support/coro.h"
#include "support/qt_printers.h"
#include "utils/bilingual.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace table_fill_clipboard_test {

using namespace table;
using table_test::tableOf;
using table_test::TestTableHost;
using table_test::textsOf;

const QString kId = QStringLiteral("t1");

QStringList texts(const QList<CellWrite>& writes) {
    QStringList out;
    for (const CellWrite& w : writes) out << w.text;
    return out;
}

TEST(TableAutoFill, SeriesInEveryDirection) {
    struct Case {
        const char* source;
        int er, ec;  // the drag's end, from (2, 2) of a 5 by 5 table
        QStringList expected;
    };
    const QList<Case> cases = {
        {"1", 4, 2, {"2", "3"}},           {"1", 0, 2, {"0", "-1"}},         {"1", 2, 4, {"2", "3"}},
        {"1", 2, 0, {"0", "-1"}},          {"1.5", 4, 2, {"2.50", "3.50"}},  {"007", 4, 2, {"8", "9"}},
        {"Item 9", 4, 2, {"Item 10", "Item 11"}}, {"Item 9", 0, 2, {"Item 10", "Item 11"}},
        {"A-01", 4, 2, {"A-2", "A-3"}},    {"abc", 4, 2, {"abc", "abc"}},    {"=A1+1", 4, 2, {"=A1+2", "=A1+3"}},
        {"=SUM(A1:A3)", 3, 2, {"=SUM(A1:A4)"}}, {"", 4, 2, {"", ""}},       {"NaN", 3, 2, {"NaN"}},
        {"99999999999999999999 x", 3, 2, {"99999999999999999999 x"}},     {"a\n1", 3, 2, {"a\n1"}},
        {"1\nb", 3, 2, {"2\nb"}},          {"Infinity", 3, 2, {"Infinity"}},
    };
    for (const Case& c : cases) {
        QList<QStringList> rows(5, QStringList(5));
        rows[2][2] = QString::fromUtf8(c.source);
        auto node = tableOf(rows);
        EXPECT_EQ(texts(planAutoFill(*node, 2, 2, c.er, c.ec)), c.expected) << c.source << " to " << c.er << "," << c.ec;
    }
}

TEST(TableAutoFill, ADiagonalDragFillsTheSourceColumnAndReportsThoseCells) {
    QList<QStringList> rows(6, QStringList(5));
    rows[1][1] = QStringLiteral("1");
    auto node = tableOf(rows);
    const auto writes = planAutoFill(*node, 1, 1, 4, 3);  // B2 to D5
    EXPECT_EQ(writes, (QList<CellWrite>{{2, 1, "2"}, {3, 1, "3"}, {4, 1, "4"}}));
    EXPECT_TRUE(planAutoFill(*node, 1, 1, 1, 1).isEmpty());
}

TEST(TableAutoFill, AFormulaCellStaysAFormula) {
    docedit::AttributedText cell(QStringLiteral("x1 "));
    cell.insertPlaceholder(3, std::make_shared<docedit::InlineMathPlaceholder>(QStringLiteral("\\alpha")));
    auto node = std::make_shared<QVTableNode>(QList<CellRow>{{cell}, {{}}, {{}}}, kId);
    EXPECT_EQ(texts(planAutoFill(*node, 0, 0, 2, 0)), (QStringList{"x2 $\\alpha$", "x3 $\\alpha$"}));
}

TEST(TableAutoFill, ColumnFillFollowsTheDataBeside) {
    QList<QStringList> rows(12, QStringList(3));
    rows[1][1] = QStringLiteral("5");
    for (int r = 2; r <= 6; ++r) rows[r][0] = QStringLiteral("x");  // A3 .. A7, A8 empty
    rows[9][0] = QStringLiteral("after the gap");
    TestTableHost host(tableOf(rows));
    auto fill = planColumnFill(*host.table(), 1, 1);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->endRow, 6);
    EXPECT_EQ(texts(fill->writes), (QStringList{"6", "7", "8", "9", "10"}));
    applyCellWrites(host, kId, fill->writes);
    // One user action: one mutation, one dirty mark.
    EXPECT_EQ(host.tags, QStringList{"tableCell"});
    EXPECT_EQ(host.dirtyMarks, 1);
    EXPECT_EQ(host.table()->cellAt(6, 1).text(), QStringLiteral("10"));

    // Right-hand data when the left has none; ten rows without either.
    QList<QStringList> right(4, QStringList(3));
    right[0][1] = QStringLiteral("a1");
    right[1][2] = QStringLiteral("y");
    right[2][2] = QStringLiteral("y");
    EXPECT_EQ(planColumnFill(*tableOf(right), 0, 1)->endRow, 2);
    QList<QStringList> tall(20, QStringList(2));
    tall[3][0] = QStringLiteral("1");
    EXPECT_EQ(planColumnFill(*tableOf(tall), 3, 0)->endRow, 13);
    QList<QStringList> shortTable(5, QStringList(1));
    shortTable[2][0] = QStringLiteral("1");
    EXPECT_EQ(planColumnFill(*tableOf(shortTable), 2, 0)->endRow, 4);
    shortTable[4][0] = QStringLiteral("9");
    EXPECT_FALSE(planColumnFill(*tableOf(shortTable), 4, 0));
    shortTable[0][0] = QStringLiteral("  ");
    EXPECT_FALSE(planColumnFill(*tableOf(shortTable), 0, 0));
}

class TableClipboard : public ::testing::Test {
protected:
    void SetUp() override {
        auto clipboard = std::make_unique<MemoryClipboard>();
        clipboard_ = clipboard.get();
        Clipboard::setInstance(std::move(clipboard));
        TableImageClipboard::instance() = {};
    }
    void TearDown() override { Clipboard::setInstance(nullptr); }
    MemoryClipboard* clipboard_ = nullptr;
};

TEST_F(TableClipboard, CopiesRectanglesAndPickedCells) {
    auto node = tableOf({{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    TableCellSelection rect{1, 1, std::pair{0, 0}, {}};
    EXPECT_EQ(copyCells(*node, rect).text, QStringLiteral("a\tb\nd\te"));
    TableCellSelection down{0, 0, std::nullopt, {{2, 1}, {0, 0}}};
    EXPECT_EQ(copyCells(*node, down).text, QStringLiteral("a\nh"));
    TableCellSelection across{0, 0, std::nullopt, {{0, 2}, {0, 0}}};
    EXPECT_EQ(copyCells(*node, across).text, QStringLiteral("a\tc"));
    EXPECT_FALSE(copyCells(*node, across).images);
}

TEST(TablePasteParsing, LineEndsLiteralsAndTrailingLines) {
    struct Case {
        const char* text;
        QList<QStringList> rows;
    };
    const QList<Case> cases = {
        {"x\\ty", {{"x", "y"}}},
        {"x\\ty\tz", {{"x\\ty", "z"}}},
        {"a\\nb", {{"a"}, {"b"}}},
        {"a\r\nb\rc\n\n\n", {{"a"}, {"b"}, {"c"}}},
        {"\n\n", {}},
        {"1\t2\n3", {{"1", "2"}, {"3"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsePastedCells(QString::fromUtf8(c.text)), c.rows) << c.text;
}

TEST_F(TableClipboard, PasteGrowsTheTableInOneMutation) {
    TestTableHost host(tableOf({{"a", "b"}, {"c", "d"}}));
    EXPECT_TRUE(pasteText(host, *host.table(), 1, 1, QStringLiteral("1\t2\n3\t4\n5\t6\n")));
    EXPECT_EQ(textsOf(*host.table()),
              (QList<QStringList>{{"a", "b", ""}, {"c", "1", "2"}, {"", "3", "4"}, {"", "5", "6"}}));
    EXPECT_EQ(host.tags, QStringList{"tableRow+"});
    EXPECT_EQ(host.calls, (QStringList{"suspendIme", "caretAfter:t1"}));
    // One undoable step however many cells: one batch of the growth and one request for every cell.
    EXPECT_EQ(host.requestCounts, QList<int>{2 + 1 + 1});
    EXPECT_FALSE(pasteText(host, *host.table(), 0, 0, QStringLiteral("\n\n")));
}

TEST_F(TableClipboard, ShorterLinesKeepTheRestOfTheBlock) {
    TestTableHost host(tableOf({{"a", "b"}, {"c", "d"}}));
    pasteText(host, *host.table(), 0, 0, QStringLiteral("x\ty\nz"));
    EXPECT_EQ(textsOf(*host.table()), (QList<QStringList>{{"x", "y"}, {"z", "d"}}));
    EXPECT_EQ(host.tags, QStringList{"tableCell"});
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(TableClipboard, ImagesTravelWithTheirTextOnly) {
    QList<CellImageRow> images = {{QStringLiteral("att://p"), std::nullopt}};
    TestTableHost host(tableOf({{"a", "b"}, {"", ""}, {"", ""}}, kId, Json::object(), images));
    copyCellsToClipboard(*host.table(), TableCellSelection{0, 1, std::pair{0, 0}, {}});
    EXPECT_EQ(clipboard_->text(), QStringLiteral("a\tb"));
    pasteText(host, *host.table(), 2, 0, clipboard_->text());
    EXPECT_EQ(host.table()->cellImageAt(2, 0), QStringLiteral("att://p"));

    clipboard_->setText(QStringLiteral("other\tprogram"));
    pasteText(host, *host.table(), 1, 0, clipboard_->text());
    EXPECT_FALSE(host.table()->cellImageAt(1, 0));

    // Cells copied with empty text bring their images on an empty clipboard.
    TestTableHost blank(tableOf({{"", ""}, {"", ""}}, kId, Json::object(), {{QStringLiteral("att://q")}}));
    copyCellsToClipboard(*blank.table(), TableCellSelection{0, 0, std::nullopt, {}});
    EXPECT_TRUE(pasteText(blank, *blank.table(), 1, 1, clipboard_->text()));
    EXPECT_EQ(blank.table()->cellImageAt(1, 1), QStringLiteral("att://q"));
}

TEST_F(TableClipboard, AFormulaCellPastedStaysAFormula) {
    docedit::AttributedText cell(QStringLiteral("v="));
    cell.insertPlaceholder(2, std::make_shared<docedit::InlineMathPlaceholder>(QStringLiteral("\\frac{1}{2}")));
    auto node = std::make_shared<QVTableNode>(QList<CellRow>{{cell, {}}}, kId);
    TestTableHost host(node);
    copyCellsToClipboard(*host.table(), TableCellSelection{0, 0, std::nullopt, {}});
    EXPECT_EQ(clipboard_->text(), QStringLiteral("v=$\\frac{1}{2}$"));
    pasteText(host, *host.table(), 0, 1, clipboard_->text());
    EXPECT_EQ(cellPlainText(host.table()->cellAt(0, 1)), QStringLiteral("v=$\\frac{1}{2}$"));
}

TEST_F(TableClipboard, CutCopiesThenClearsTheRectangleOnce) {
    QList<CellImageRow> images = {{std::nullopt, QStringLiteral("att://i")}};
    TestTableHost host(tableOf({{"a", ""}, {"c", "d"}}, kId, Json{{"cellColors", {{"0,0", "#ffcdd2"}}}}, images));
    cutCells(host, *host.table(), TableCellSelection{1, 1, std::pair{0, 0}, {}});
    EXPECT_EQ(clipboard_->text(), QStringLiteral("a\t\nc\td"));
    EXPECT_EQ(textsOf(*host.table()), (QList<QStringList>{{"", ""}, {"", ""}}));
    EXPECT_FALSE(host.table()->cellImageAt(0, 1));
    EXPECT_EQ(host.table()->tableMetadata()["cellColors"]["0,0"], "#ffcdd2");
    EXPECT_EQ(host.tags.size(), 1);
}

TEST_F(TableClipboard, ImagePasteChoosesAFormatAndLetsSpreadsheetTextWin) {
    EXPECT_EQ(chooseClipboardImageFormat({"image/gif", "image/jpeg"}, {}), QStringLiteral("image/jpeg"));
    EXPECT_EQ(chooseClipboardImageFormat({"image/webp", "image/png"}, QStringLiteral("a\tb")), QStringLiteral("image/png"));
    EXPECT_FALSE(chooseClipboardImageFormat({"image/png"}, QStringLiteral("a\tb\nc\td")));
    EXPECT_FALSE(chooseClipboardImageFormat({"image/bmp", "text/plain"}, QStringLiteral("x")));

    TestTableHost host(tableOf({{"a", "b"}}));
    clipboard_->setText(QString());
    clipboard_->setData(QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG"));
    auto node = [&] { return host.table(); };
    runSync(pasteFromClipboard(host, node, 0, 1, [] { return true; }));
    EXPECT_EQ(host.table()->cellImageAt(0, 1), QStringLiteral("att://img1"));
    EXPECT_EQ(host.table()->cellAt(0, 1).text(), QStringLiteral("b"));

    // A spreadsheet offers its cells as text beside a picture: text wins.
    clipboard_->setText(QStringLiteral("1\t2\n3\t4"));
    clipboard_->setData(QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG"));
    runSync(pasteFromClipboard(host, node, 0, 0, [] { return true; }));
    EXPECT_EQ(textsOf(*host.table()), (QList<QStringList>{{"1", "2"}, {"3", "4"}}));

    // Nothing stored: the paste goes on with the text.
    host.refuseImages = true;
    clipboard_->setText(QStringLiteral("z"));
    clipboard_->setData(QStringLiteral("image/png"), QByteArrayLiteral("\x89PNG"));
    runSync(pasteFromClipboard(host, node, 1, 1, [] { return true; }));
    EXPECT_EQ(host.table()->cellAt(1, 1).text(), QStringLiteral("z"));
}

TEST_F(TableClipboard, AnImageFileGoesIntoTheCellBesideItsText) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.png"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG bytes");
    f.close();
    TestTableHost host(tableOf({{"a", "b"}}));
    EXPECT_TRUE(runSync(insertImageFileToCell(host, kId, 0, 1, path, [] { return true; })));
    EXPECT_EQ(host.table()->cellImageAt(0, 1), QStringLiteral("att://img1"));
    EXPECT_EQ(host.resources.value(QStringLiteral("att://img1")), QByteArray("\x89PNG bytes"));
    EXPECT_EQ(host.table()->cellAt(0, 1).text(), QStringLiteral("b"));
    // A missing file and a component gone while storing change nothing.
    EXPECT_FALSE(runSync(insertImageFileToCell(host, kId, 0, 0, dir.filePath(QStringLiteral("no.png")), [] { return true; })));
    EXPECT_FALSE(runSync(insertImageFileToCell(host, kId, 0, 0, path, [] { return false; })));
    EXPECT_FALSE(host.table()->cellImageAt(0, 0));
}

TEST_F(TableClipboard, LinksAndDialogInsertions) {
    const QString url = QStringLiteral("https://example.org/a?b=1");
    setInterfaceChinese(false);
    EXPECT_EQ(copyLinkForSnackBar(url), QStringLiteral("Link copied: ") + url);
    EXPECT_EQ(clipboard_->text(), url);
    setInterfaceChinese(true);
    EXPECT_EQ(copyLinkForSnackBar(url), QStringLiteral("链接已复制：") + url);
    setInterfaceChinese(false);
    EXPECT_EQ(mathDialogInsertion(QStringLiteral("x^2")), QStringLiteral("$x^2$"));
    EXPECT_EQ(mathDialogInsertion(QString()), QString());
    EXPECT_EQ(mathDialogInsertion(std::nullopt), QString());
    EXPECT_EQ(symbolPanelInsertion(QStringLiteral("\\alpha"), true), QStringLiteral("$\\alpha$"));
    EXPECT_EQ(symbolPanelInsertion(QStringLiteral("Ω"), false), QStringLiteral("Ω"));
}

TEST(TableCsv, QuotesOnlyWhatNeedsIt) {
    auto node = tableOf({{"plain", "a,b", "say \"hi\""}, {"two\nlines", "lone\rcr", ""}, {"=SUM(A1:A3)", "中文", "x"}});
    EXPECT_EQ(tableAsCsv(*node), QStringLiteral("plain,\"a,b\",\"say \"\"hi\"\"\"\n"
                                                "\"two\nlines\",\"lone\rcr\",\n"
                                                "=SUM(A1:A3),中文,x"));
}

}  // namespace table_fill_clipboard_test

namespace table_fill_clipboard_test {

TEST(TableFillHandle, ASecondPressWithin300MsFillsTheColumn) {
    table::FillHandlePresses presses(std::make_shared<ManualClock>());
    using Action = table::FillHandlePresses::Action;
    EXPECT_EQ(presses.press(0, 1000), Action::StartDrag);
    EXPECT_TRUE(presses.pressed());
    EXPECT_TRUE(presses.release(0));
    EXPECT_EQ(presses.press(0, 1300), Action::StartDrag);
    presses.release(0);
    EXPECT_EQ(presses.press(0, 1599), Action::FillColumn);
    EXPECT_FALSE(presses.pressed());
    // The double press used up the recorded time: a third quick press drags.
    EXPECT_EQ(presses.press(7, 1609), Action::StartDrag);
    EXPECT_FALSE(presses.release(3));
    EXPECT_EQ(presses.pointer(), 7);
}

// Presses pair by when the user made them (their events' times), not by when
// a busy table got to them; presses made up without a time go by the clock.
TEST(TableFillHandle, PressesPairByTheirOwnTimesAndUntimedOnesByTheClock) {
    using Action = table::FillHandlePresses::Action;
    const struct {
        const char* name;
        std::optional<qint64> first, second;  // the presses' own times
        qint64 handledMs;                     // between the table handling them
        bool fills;
    } cases[] = {
        {"quick presses handled late", 5000, 5100, 900, true},
        {"slow presses handled at once", 5000, 5300, 0, false},
        {"untimed presses within 300 ms", std::nullopt, std::nullopt, 299, true},
        {"untimed presses 300 ms apart", std::nullopt, std::nullopt, 300, false},
        {"a time of 0 is none", 0, 0, 100, true},
        {"a timed press and an untimed one do not pair", 5000, std::nullopt, 0, false},
        {"an untimed press and a timed one do not pair", std::nullopt, 5000, 0, false},
        {"a time that ran back does not pair", 5000, 4900, 0, false},
    };
    for (const auto& c : cases) {
        auto clock = std::make_shared<ManualClock>();
        table::FillHandlePresses presses(clock);
        EXPECT_EQ(presses.press(0, c.first), Action::StartDrag) << c.name;
        presses.release(0);
        clock->advanceMs(c.handledMs);
        EXPECT_EQ(presses.press(0, c.second), c.fills ? Action::FillColumn : Action::StartDrag) << c.name;
    }
}

}  // namespace table_fill_clipboard_test
