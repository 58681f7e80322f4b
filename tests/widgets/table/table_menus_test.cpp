// The table's menus: which sections and entries each shows, in both
// languages, and what their actions write: cell formatting over the
// selection held when the menu opened, column and frame alignment, zebra
// stripes that are never stored, and the structural entries.
#include "platform/clipboard.h"
#include "support/json_text.h"
#include "utils/bilingual.h"
#include "widgets/table/table_view_fixture.h"
#include "widgets/table/qv_table_sizing.h"
#include "widgets/table/qv_table_menu_presenter.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_commands.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace table_menus_test {

using table_test::tableOf;
using table_view_fixture::grid;
using table_view_fixture::TableView;
using Item = QVTableMenuItem;
using State = QVTableComponentState;

// Section headers and ids, dividers as "-", pickers as "picker".
QStringList outline(const QList<Item>& items) {
    QStringList out;
    for (const Item& i : items) {
        switch (i.kind) {
        case Item::Kind::Header:
            out << "[" + i.label + "]";
            break;
        case Item::Kind::Divider:
            out << "-";
            break;
        case Item::Kind::Picker:
            out << "picker";
            break;
        case Item::Kind::Action:
            out << i.id;
            break;
        }
    }
    return out;
}

TEST(TableMenuModelTest, SectionsFollowTheOpenerAndTheRowCount) {
    using table_menus::Sections;
    const Sections rowMenu{false, false, true, false, false, false};
    const Sections colMenu{true, false, false, false, false, true};
    const Sections tableMenu{false, true, false, true, true, true};
    EXPECT_EQ(outline(table_menus::tableActionsMenu(rowMenu, 5, 0, 0, true)),
              (QStringList{"[ROW]", "ins_row_above", "ins_row_below", "del_row"}));
    EXPECT_EQ(outline(table_menus::tableActionsMenu(colMenu, 1, 0, 0, true)),
              (QStringList{"[COLUMN]", "ins_col_left", "ins_col_right", "del_col", "-", "[CELL TEXT ALIGN]",
                           "col_align_left", "col_align_center", "col_align_right"}))
        << "one row: no SORT";
    EXPECT_EQ(outline(table_menus::tableActionsMenu(tableMenu, 1, 0, 0, true)),
              (QStringList{"[TABLE ALIGN]", "frame_align_left", "frame_align_center", "frame_align_right", "-",
                           "[STYLE]", "toggle_zebra", "-", "[SIZE]", "width_fit_content", "height_fit_content",
                           "width_reset", "export_csv"}));
    const auto two = outline(table_menus::tableActionsMenu(tableMenu, 2, 0, 0, true));
    EXPECT_EQ(two.mid(two.size() - 4), (QStringList{"-", "[SORT]", "sort_asc", "sort_desc"}));
    EXPECT_TRUE(table_menus::tableActionsMenu(Sections{}, 3, 0, 0, true).isEmpty());

    // Marks: the column's alignment, the frame's, the zebra flag.
    const auto col = table_menus::tableActionsMenu(colMenu, 3, 2, 0, true);
    const auto table = table_menus::tableActionsMenu(tableMenu, 3, 0, 1, false);
    auto marked = [](const QList<Item>& items, const QString& id) {
        for (const Item& i : items)
            if (i.id == id) return i.marked;
        return false;
    };
    EXPECT_TRUE(marked(col, "col_align_right"));
    EXPECT_FALSE(marked(col, "col_align_left"));
    EXPECT_TRUE(marked(table, "frame_align_center"));
    EXPECT_FALSE(marked(table, "toggle_zebra"));
}

TEST(TableMenuModelTest, CellMenuEntriesAndLabelsInBothLanguages) {
    EXPECT_EQ(outline(table_menus::cellContextMenu(false, false, false)),
              (QStringList{"cut", "copy", "paste", "-", "ins_row_above", "ins_row_below", "ins_col_left",
                           "ins_col_right", "-", "del_row", "del_col", "clear_cell", "-", "picker", "-", "picker",
                           "picker", "picker"}));
    const auto all = outline(table_menus::cellContextMenu(true, true, true));
    EXPECT_EQ(all.mid(12, 4), (QStringList{"-", "merge_cells", "unmerge_cells", "clear_cell_image"}));
    EXPECT_EQ(outline(table_menus::cellContextMenu(false, true, false)).mid(12, 2),
              (QStringList{"-", "unmerge_cells"}));

    auto labels = [](const QList<Item>& items) {
        QStringList out;
        for (const Item& i : items)
            if (!i.label.isEmpty()) out << i.label;
        return out;
    };
    setInterfaceChinese(false);
    EXPECT_EQ(labels(table_menus::cellContextMenu(true, false, false)),
              (QStringList{"Cut", "Copy", "Paste", "Insert above", "Insert below", "Insert left", "Insert right",
                           "Delete Row", "Delete Column", "Clear cell", "Merge cells"}));
    EXPECT_EQ(labels(table_menus::inlineEditingMenu()),
              (QStringList{"Cut", "Copy", "Paste", "Insert Image", "Insert Formula", "Insert Symbol"}));
    setInterfaceChinese(true);
    EXPECT_EQ(labels(table_menus::cellContextMenu(true, false, false)),
              (QStringList{"剪切", "复制", "粘贴", "在上方插入", "在下方插入", "在左侧插入", "在右侧插入", "删除 行",
                           "删除 列", "清除单元格", "合并单元格"}));
    EXPECT_EQ(labels(table_menus::tableActionsMenu({true, true, true, true, true, true}, 2, 0, 0, true)),
              (QStringList{"行", "在上方插入", "在下方插入", "删除", "列", "在左侧插入", "在右侧插入", "删除",
                           "单元格文本对齐", "左对齐", "居中", "右对齐", "表格对齐", "左对齐", "居中", "右对齐", "样式",
                           "斑马纹", "尺寸", "自适应列宽", "自适应行高", "重置宽度", "复制为 CSV", "排序", "升序 A → Z",
                           "降序 Z → A"}));
    EXPECT_EQ(table_menus::pickerButtons(Item::PickerKind::CellColor, Qt::black, 0)[1].tooltip, "红色");
    EXPECT_EQ(table_menus::pickerTooltip(Item::PickerKind::FontSize), "文字大小");
    setInterfaceChinese(false);
}

TEST(TableMenuModelTest, PickerRowsAndPrefixedIds) {
    const auto cells = table_menus::pickerButtons(Item::PickerKind::CellColor, Qt::black, 0);
    ASSERT_EQ(cells.size(), 8);
    EXPECT_EQ(cells[0].id, "cell_color_0");
    EXPECT_EQ(cells[7].color, QColor("#cfd8dc"));
    const auto sizes = table_menus::pickerButtons(Item::PickerKind::FontSize, Qt::black, 0);
    ASSERT_EQ(sizes.size(), 7);
    QList<double> samples;
    for (const auto& b : sizes) samples << b.sample;
    EXPECT_EQ(samples, (QList<double>{0, 9, 10, 12, 13, 13, 13})) << "L, XL and XXL clamp to 13";
    const auto align = table_menus::pickerButtons(Item::PickerKind::Align, Qt::black, 1);
    EXPECT_EQ(align[1].id, "col_align_center");
    EXPECT_TRUE(align[1].highlighted);
    EXPECT_FALSE(align[0].highlighted);

    struct Case {
        const char* id;
        const char* prefix;
        int last;
        std::optional<int> n;
    };
    for (const Case& c : {Case{"cell_color_7", "cell_color_", 7, 7}, Case{"cell_color_8", "cell_color_", 7, {}},
                          Case{"font_size_6", "font_size_", 6, 6}, Case{"font_size_x", "font_size_", 6, {}},
                          Case{"font_size_", "font_size_", 6, {}}, Case{"font_color_-1", "font_color_", 7, {}}}) {
        EXPECT_EQ(table_menus::prefixedIndex(QString::fromLatin1(c.id), QString::fromLatin1(c.prefix), c.last), c.n)
            << c.id;
    }
}

class TableMenus : public TableView {
protected:
    void SetUp() override {
        auto memory = std::make_unique<MemoryClipboard>();
        clipboard = memory.get();
        Clipboard::setInstance(std::move(memory));
    }
    void TearDown() override {
        TableView::TearDown();
        Clipboard::setInstance(nullptr);
    }
    // Menus stay open until `choose`.
    void scriptMenus() {
        state().menus().setShow([this](const QList<Item>& items, double width, QPointF,
                                       std::function<void(std::optional<QString>)> done) {
            shown = items;
            shownWidth = width;
            finish = std::move(done);
        });
    }
    void choose(std::optional<QString> id) {
        ASSERT_TRUE(finish);
        auto f = std::move(finish);
        finish = nullptr;
        f(std::move(id));
        settle();
    }
    void rightClick(QPointF itemPoint) {
        QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, scenePoint(itemPoint));
        settle();
    }
    Json meta(const char* key) const {
        auto it = node()->tableMetadata().find(key);
        return it == node()->tableMetadata().end() ? Json() : *it;
    }
    QList<Item> shown;
    double shownWidth = 0;
    std::function<void(std::optional<QString>)> finish;
    MemoryClipboard* clipboard = nullptr;
};

TEST_F(TableMenus, ColourOverTheRectangleThenClearKeepsOtherCells) {
    open(tableOf(grid(4, 4), "t1", parseJson(R"({"cellColors": {"3,3": "#123456"}})")));
    selectTable();
    state().moveActiveCell(1, 1, false, false);
    state().moveActiveCell(1, 2, true, false);  // rows 1-2, columns 1-3
    settle();
    scriptMenus();
    rightClick(item()->cellRect(2, 2).center());
    ASSERT_TRUE(finish) << "a click inside the rectangle keeps it";
    EXPECT_EQ(shownWidth, 264);
    EXPECT_TRUE(state().commands().menuOpen());
    choose(QStringLiteral("cell_color_1"));
    EXPECT_FALSE(state().commands().menuOpen());
    Json colors = meta("cellColors");
    EXPECT_EQ(colors.size(), 7u);
    for (const char* k : {"1,1", "1,2", "1,3", "2,1", "2,2", "2,3"}) EXPECT_EQ(colors[k], "#ffcdd2") << k;
    EXPECT_EQ(host->dirtyMarks, 1);

    state().commands().handleCellMenuAction(QStringLiteral("cell_color_0"));
    EXPECT_EQ(meta("cellColors"), parseJson(R"({"3,3": "#123456"})"));
    state().commands().handleCellMenuAction(QStringLiteral("cell_color_9"));
    EXPECT_EQ(host->dirtyMarks, 2) << "an id outside the palette is ignored";
}

TEST_F(TableMenus, TextColourAndSizeEntries) {
    open(tableOf(grid(2, 2)));
    selectTable();
    state().commands().handleCellMenuAction(QStringLiteral("font_color_1"));
    EXPECT_EQ(meta("cellFontColors"), parseJson(R"({"0,0": "#000000"})"));
    state().commands().handleCellMenuAction(QStringLiteral("font_size_6"));
    EXPECT_EQ(meta("cellFontSizes"), parseJson(R"({"0,0": 1.5})"));
    state().commands().handleCellMenuAction(QStringLiteral("font_size_3"));
    EXPECT_EQ(meta("cellFontSizes"), Json::object()) << "M removes the size as Default does";
    // Picked cells outside the rectangle are left alone.
    state().selection().multiSelectedCells_ = {{1, 1}};
    state().commands().handleCellMenuAction(QStringLiteral("font_color_2"));
    EXPECT_EQ(meta("cellFontColors"), parseJson(R"({"0,0": "#d32f2f"})"));
}

TEST_F(TableMenus, TheActionWorksOnTheSelectionHeldAtOpening) {
    open(tableOf(grid(4, 3)));
    selectTable();
    scriptMenus();
    rightClick(item()->cellRect(1, 0).center());
    EXPECT_EQ(state().selection().activeRow_, 1);
    // The pointer moves the active cell while the menu is open.
    state().moveActiveCell(2, 2, false, false);
    choose(QStringLiteral("cell_color_4"));
    EXPECT_EQ(meta("cellColors"), parseJson(R"({"1,0": "#c8e6c9"})"));
    EXPECT_EQ(std::pair(state().selection().activeRow_, state().selection().activeCol_), std::pair(1, 0));

    rightClick(item()->cellRect(2, 1).center());
    state().moveActiveCell(1, 0, false, false);
    choose(std::nullopt);
    EXPECT_EQ(std::pair(state().selection().activeRow_, state().selection().activeCol_), std::pair(2, 1)) << "dismissed: only the selection";
    EXPECT_EQ(host->dirtyMarks, 1);
}

TEST_F(TableMenus, ColumnHeaderMenuSelectsAndDeletesThatColumn) {
    open(tableOf({{"a", "b", "c"}, {"d", "e", "f"}}));
    selectTable();
    scriptMenus();
    rightClick(item()->columnHeaderRect(1).center());
    ASSERT_TRUE(finish);
    EXPECT_EQ(shownWidth, 240);
    EXPECT_EQ(outline(shown).first(), "[COLUMN]");
    EXPECT_TRUE(outline(shown).contains("sort_asc"));
    choose(QStringLiteral("del_col"));
    EXPECT_EQ(node()->colCount(), 2);
    EXPECT_EQ(table::cellPlainText(node()->cellAt(0, 1)), "c");
    EXPECT_TRUE(host->calls.contains("caretAfter:t1")) << "a structural edit moves the caret out first";
}

TEST_F(TableMenus, ColumnAlignmentWritesOnlyAChange) {
    open(tableOf(grid(2, 3)));
    selectTable();
    state().moveActiveCell(0, 1, false, false);
    state().commands().runTableAction(QStringLiteral("col_align_left"));
    EXPECT_TRUE(meta("columnAligns").is_null()) << "the column is already left";
    EXPECT_EQ(host->dirtyMarks, 0);
    state().commands().handleCellMenuAction(QStringLiteral("col_align_right"));
    EXPECT_EQ(meta("columnAligns"), parseJson(R"(["left", "right", "left"])"));
    EXPECT_EQ(state().getCellOrColumnAlign(1, 1), QVColumnAlign::right);
    EXPECT_EQ(host->dirtyMarks, 1);
}

TEST_F(TableMenus, FrameCentreThenLeftAndZebraNeverStored) {
    open(tableOf(grid(2, 2)));
    selectTable();
    state().commands().runTableAction(QStringLiteral("frame_align_center"));
    EXPECT_EQ(state().sizing().frameAlign(), QVTableFrameAlign::center);
    EXPECT_EQ(state().sizing().widthMode(), QVTableWidthMode::fitContent) << "a window-wide table is fitted to move";
    EXPECT_TRUE(meta("columnWidths").is_array());
    state().commands().runTableAction(QStringLiteral("frame_align_left"));
    EXPECT_EQ(state().sizing().widthMode(), QVTableWidthMode::fitWindow);
    EXPECT_TRUE(meta("columnWidths").is_null());
    EXPECT_FALSE(node()->tableMetadata().contains("frameAlign"));

    const Json before = node()->tableMetadata();
    const int dirty = host->dirtyMarks;
    state().commands().runTableAction(QStringLiteral("toggle_zebra"));
    EXPECT_FALSE(state().commands().zebraStripes());
    EXPECT_EQ(node()->tableMetadata(), before);
    EXPECT_EQ(host->dirtyMarks, dirty);
    // Shown again, the table has its stripes back.
    open(node());
    EXPECT_TRUE(state().commands().zebraStripes());
    EXPECT_EQ(state().sizing().frameAlign(), QVTableFrameAlign::left);
}

TEST_F(TableMenus, SizeSortAndCsvEntries) {
    open(tableOf({{"name", "n"}, {"b, c", "2"}, {"a", "1"}}));
    selectTable();
    state().commands().runTableAction(QStringLiteral("export_csv"));
    EXPECT_EQ(clipboard->text(), "name,n\n\"b, c\",2\na,1");
    state().commands().runTableAction(QStringLiteral("sort_asc"));
    EXPECT_EQ(table::cellPlainText(node()->cellAt(1, 0)), "a");
    EXPECT_EQ(table::cellPlainText(node()->cellAt(0, 0)), "name") << "the first row stays";
    EXPECT_EQ(host->tags.last(), table::tabletag::kSort);
}

}  // namespace table_menus_test
