#include "widgets/table/qv_table_menus.h"

#include "utils/bilingual.h"

#include <algorithm>

namespace table_menus {

const PaletteEntry kCellPalette[8] = {
    {"Clear", "清除", nullptr},        {"Red", "红色", "#ffcdd2"},   {"Orange", "橙色", "#ffe0b2"},
    {"Yellow", "黄色", "#fff9c4"},     {"Green", "绿色", "#c8e6c9"}, {"Blue", "蓝色", "#b3e5fc"},
    {"Purple", "紫色", "#e1bee7"},     {"Gray", "灰色", "#cfd8dc"},
};
const PaletteEntry kFontPalette[8] = {
    {"Default", "默认", nullptr},      {"Black", "黑色", "#000000"}, {"Red", "红色", "#d32f2f"},
    {"Orange", "橙色", "#e65100"},     {"Blue", "蓝色", "#1565c0"},  {"Green", "绿色", "#2e7d32"},
    {"Purple", "紫色", "#6a1b9a"},     {"Gray", "灰色", "#757575"},
};
const SizeEntry kSizePalette[7] = {{"Default", 0}, {"XS", 0.8}, {"S", 0.9}, {"M", 1.0},
                                   {"L", 1.1},     {"XL", 1.2}, {"XXL", 1.5}};

double sizeSample(int n) {
    static const double samples[7] = {10, 9, 10, 12, 14, 16, 19};
    return std::clamp(samples[std::clamp(n, 0, 6)], 8.0, 13.0);
}

}  // namespace table_menus

namespace detail_qv_table_menus {

using Item = QVTableMenuItem;

QString b(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

Item action(const char* id, const char* en, const char* zh) {
    Item i;
    i.id = QString::fromLatin1(id);
    i.label = b(en, zh);
    return i;
}

Item radio(const char* id, const char* en, const char* zh, bool on) {
    Item i = action(id, en, zh);
    i.mark = Item::Mark::Radio;
    i.marked = on;
    return i;
}

Item header(const char* en, const char* zh) {
    Item i;
    i.kind = Item::Kind::Header;
    i.label = b(en, zh);
    return i;
}

Item divider() {
    Item i;
    i.kind = Item::Kind::Divider;
    return i;
}

Item picker(Item::PickerKind kind) {
    Item i;
    i.kind = Item::Kind::Picker;
    i.picker = kind;
    return i;
}

}  // namespace detail_qv_table_menus

namespace table_menus {

using namespace detail_qv_table_menus;

QList<QVTableMenuItem> tableActionsMenu(const Sections& s, int rowCount, int columnAlign, int frameAlign, bool zebra) {
    QList<Item> out;
    auto section = [&](const char* en, const char* zh) {
        if (!out.isEmpty()) out << divider();
        out << header(en, zh);
    };
    if (s.rowOps) {
        section("ROW", "行");
        out << action("ins_row_above", "Insert above", "在上方插入") << action("ins_row_below", "Insert below", "在下方插入")
            << action("del_row", "Delete", "删除");
    }
    if (s.columnOps) {
        section("COLUMN", "列");
        out << action("ins_col_left", "Insert left", "在左侧插入") << action("ins_col_right", "Insert right", "在右侧插入")
            << action("del_col", "Delete", "删除");
    }
    if (s.sortOps && s.columnOps) {
        section("CELL TEXT ALIGN", "单元格文本对齐");
        out << radio("col_align_left", "Left", "左对齐", columnAlign == 0)
            << radio("col_align_center", "Center", "居中", columnAlign == 1)
            << radio("col_align_right", "Right", "右对齐", columnAlign == 2);
    }
    if (s.tableAlign) {
        section("TABLE ALIGN", "表格对齐");
        out << radio("frame_align_left", "Left", "左对齐", frameAlign == 0)
            << radio("frame_align_center", "Center", "居中", frameAlign == 1)
            << radio("frame_align_right", "Right", "右对齐", frameAlign == 2);
    }
    if (s.style) {
        section("STYLE", "样式");
        Item z = action("toggle_zebra", "Zebra stripes", "斑马纹");
        z.mark = Item::Mark::Check;
        z.marked = zebra;
        out << z;
    }
    if (s.size) {
        section("SIZE", "尺寸");
        out << action("width_fit_content", "Auto-fit columns", "自适应列宽")
            << action("height_fit_content", "Auto-fit rows", "自适应行高") << action("width_reset", "Reset widths", "重置宽度")
            << action("export_csv", "Copy as CSV", "复制为 CSV");
    }
    if (s.sortOps && rowCount >= 2) {
        section("SORT", "排序");
        out << action("sort_asc", "Sort A → Z", "升序 A → Z") << action("sort_desc", "Sort Z → A", "降序 Z → A");
    }
    return out;
}

QList<QVTableMenuItem> cellContextMenu(bool canMerge, bool canUnmerge, bool hasImage) {
    QList<Item> out;
    out << action("cut", "Cut", "剪切") << action("copy", "Copy", "复制") << action("paste", "Paste", "粘贴") << divider();
    out << action("ins_row_above", "Insert above", "在上方插入") << action("ins_row_below", "Insert below", "在下方插入")
        << action("ins_col_left", "Insert left", "在左侧插入") << action("ins_col_right", "Insert right", "在右侧插入")
        << divider();
    Item delRow = action("del_row", "", "");
    delRow.label = b("Delete", "删除") + u' ' + b("Row", "行");
    Item delCol = action("del_col", "", "");
    delCol.label = b("Delete", "删除") + u' ' + b("Column", "列");
    out << delRow << delCol << action("clear_cell", "Clear cell", "清除单元格");
    if (canMerge || canUnmerge || hasImage) {
        out << divider();
        if (canMerge) out << action("merge_cells", "Merge cells", "合并单元格");
        if (canUnmerge) out << action("unmerge_cells", "Unmerge cells", "取消合并");
        if (hasImage) out << action("clear_cell_image", "Clear cell image", "清除单元格图片");
    }
    out << divider() << picker(Item::PickerKind::Align) << divider() << picker(Item::PickerKind::CellColor)
        << picker(Item::PickerKind::FontColor) << picker(Item::PickerKind::FontSize);
    return out;
}

QList<QVTableMenuItem> inlineEditingMenu(bool canPickImage) {
    QList<QVTableMenuItem> items = {action("cut", "Cut", "剪切"), action("copy", "Copy", "复制"),
                                    action("paste", "Paste", "粘贴"), divider()};
    if (canPickImage) items << action("insert_image", "Insert Image", "插入图片");
    items << action("formula", "Insert Formula", "插入公式") << action("symbol", "Insert Symbol", "插入符号");
    return items;
}

QString pickerTooltip(QVTableMenuItem::PickerKind kind) {
    switch (kind) {
    case Item::PickerKind::CellColor:
        return b("CELL COLOR", "单元格颜色");
    case Item::PickerKind::FontColor:
        return b("TEXT COLOR", "文字颜色");
    case Item::PickerKind::FontSize:
        return b("TEXT SIZE", "文字大小");
    default:
        return {};
    }
}

QList<QVTablePickerButton> pickerButtons(QVTableMenuItem::PickerKind kind, const QColor& ink, int columnAlign) {
    QList<QVTablePickerButton> out;
    switch (kind) {
    case Item::PickerKind::Align: {
        const char* ids[3] = {"col_align_left", "col_align_center", "col_align_right"};
        for (int i = 0; i < 3; ++i) out << QVTablePickerButton{QString::fromLatin1(ids[i]), {}, ink, 0, i == columnAlign};
        break;
    }
    case Item::PickerKind::CellColor:
        for (int i = 0; i < 8; ++i) {
            const auto& e = kCellPalette[i];
            QColor c = e.stored ? QColor(QString::fromLatin1(e.stored)) : QColor(0xd3, 0x2f, 0x2f, 153);
            out << QVTablePickerButton{QStringLiteral("cell_color_%1").arg(i), b(e.en, e.zh), c, 0, false};
        }
        break;
    case Item::PickerKind::FontColor:
        for (int i = 0; i < 8; ++i) {
            const auto& e = kFontPalette[i];
            QColor c = ink;
            if (e.stored) c = QColor(QString::fromLatin1(e.stored));
            else c.setAlphaF(0.4f);
            out << QVTablePickerButton{QStringLiteral("font_color_%1").arg(i), b(e.en, e.zh), c, 0, false};
        }
        break;
    case Item::PickerKind::FontSize:
        for (int i = 0; i < 7; ++i) {
            const QString label =
                i == 0 ? b("Default", "默认") : QString::fromLatin1(kSizePalette[i].label);
            out << QVTablePickerButton{QStringLiteral("font_size_%1").arg(i), label, ink, i == 0 ? 0 : sizeSample(i),
                                       false};
        }
        break;
    }
    return out;
}

std::optional<int> prefixedIndex(const QString& id, const QString& prefix, int last) {
    if (!id.startsWith(prefix)) return std::nullopt;
    bool ok = false;
    const int n = id.mid(prefix.size()).toInt(&ok, 10);
    if (!ok || n < 0 || n > last) return std::nullopt;
    return n;
}

}  // namespace table_menus
