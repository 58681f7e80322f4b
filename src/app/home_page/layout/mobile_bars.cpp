#include "app/home_page/layout/mobile_bars.h"

#include "utils/bilingual.h"

#include <QtCore/QVariantMap>

namespace mobile_bars {

QString t(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

double bottomBarHeight(bool accessory) { return kBarRow + 12.0 + (accessory ? kAccessoryStrip : 0.0); }

bool itemSelected(ActivityItem item, ActivityItem current, bool sidebarCollapsed) {
    return !sidebarCollapsed && item == current;
}

bool accessoryShown(bool sidebarCollapsed, ActivityItem current, int listedCount) {
    return !sidebarCollapsed && current != ActivityItem::more && listedCount > 0;
}

NavTap navTap(ActivityItem item, ActivityItem current, bool sidebarCollapsed) {
    return item == current && !sidebarCollapsed ? NavTap::collapse : NavTap::show;
}

ToolbarDecision decideToolbar(const ToolbarInputs& in) {
    ToolbarDecision d;
    d.compact = in.width < 400.0;
    d.landscape = in.width > in.height;
    if (!in.narrow || in.chatOpen) return d;
    const bool focused = in.hasPane && in.editorFocused;
    if (!in.canvas && in.keyboardInset <= 0 && !focused) return d;
    if (in.canvas) {
        d.shown = Toolbar::canvasBar;
        d.bottom = in.safeBottom;
        return d;
    }
    d.shown = Toolbar::keyboard;
    // Without an on-screen keyboard it rests above the bottom navigation bar,
    // which shows in exactly that case.
    const double floor = (in.keyboardInset > 50.0 || in.focusMode) ? in.safeBottom : in.safeBottom + 72.0;
    d.bottom = std::max(in.keyboardInset, floor);
    return d;
}

QList<Button> toolbarButtons(const ToolbarInputs& in) {
    const bool landscape = in.width > in.height;
    const bool pane = in.hasPane;
    QList<Button> out;
    const auto add = [&](const char* id, const char* icon, const char* en, const char* zh) {
        out.append({QString::fromLatin1(id), QString::fromLatin1(icon), t(en, zh), pane});
    };
    const auto divider = [&] { out.append({QString(), QString(), QString(), true}); };
    add("heading", "text_fields", "Heading", "标题");
    divider();
    add("bullet", "format_list_bulleted", "Bullet List", "无序列表");
    add("ordered", "numbered_list", "Numbered List", "有序列表");
    add("task", "checklist", "Task List", "任务列表");
    add("quote", "format_quote", "Blockquote", "引用");
    divider();
    add("insert", "add_circle_outline", "Insert", "插入");
    if (pane && in.penAvailable) {
        divider();
        add("handwrite", "edit", "Handwrite", "手写");
    }
    if (landscape) {
        divider();
        add("undo", "undo", "Undo", "撤销");
        add("redo", "redo", "Redo", "重做");
        add("find", "search", "Find", "查找");
    }
    add("more", "more_horiz", "More", "更多");
    out.append({QStringLiteral("space"), QString(), QString(), true});
    out.append({QStringLiteral("hideKeyboard"), QStringLiteral("keyboard_hide"), t("Hide Keyboard", "收起键盘"), true});
    return out;
}

QVariantList toMaps(const QList<Button>& buttons) {
    QVariantList out;
    for (const Button& b : buttons) {
        out << QVariantMap{{QStringLiteral("id"), b.id},
                           {QStringLiteral("icon"), b.icon},
                           {QStringLiteral("tooltip"), b.tooltip},
                           {QStringLiteral("enabled"), b.enabled}};
    }
    return out;
}

int gridColumns(double width, double height) { return width > height ? 4 : 2; }

QList<SheetItem> moreSheetItems(bool penAvailable) {
    QList<SheetItem> out{{QStringLiteral("paste"), QStringLiteral("content_paste"), t("Paste", "粘贴")},
                         {QStringLiteral("pastePlain"), QStringLiteral("notes"), t("Paste Plain Text", "粘贴纯文本")},
                         {QStringLiteral("undo"), QStringLiteral("undo"), t("Undo", "撤销")},
                         {QStringLiteral("redo"), QStringLiteral("redo"), t("Redo", "重做")},
                         {QStringLiteral("find"), QStringLiteral("search"), t("Find", "查找")},
                         {QStringLiteral("copyAll"), QStringLiteral("copy_all"), t("Copy All", "复制全文")},
                         {QStringLiteral("history"), QStringLiteral("history"), t("Note History", "笔记历史")}};
    if (penAvailable) out.append({QStringLiteral("handwrite"), QStringLiteral("draw"), t("Handwrite", "手写")});
    return out;
}

QList<SheetItem> insertSheetItems(const QStringList& unbuilt) {
    const QList<SheetItem> all{{QStringLiteral("link"), QStringLiteral("link"), t("Link", "链接")},
                               {QStringLiteral("image"), QStringLiteral("image"), t("Image", "图片")},
                               {QStringLiteral("code"), QStringLiteral("code"), t("Inline Code", "行内代码")},
                               {QStringLiteral("rule"), QStringLiteral("horizontal_rule"), t("Horizontal Rule", "分隔线")},
                               {QStringLiteral("table"), QStringLiteral("table_chart"), t("Table", "表格")},
                               {QStringLiteral("fence"), QStringLiteral("data_object"), t("Code Block", "代码块")},
                               {QStringLiteral("quote"), QStringLiteral("format_quote"), t("Blockquote", "引用")},
                               {QStringLiteral("collapsible"), QStringLiteral("unfold_more"), t("Collapsible Block", "折叠块")},
                               {QStringLiteral("attachment"), QStringLiteral("attach_file"), t("Attachment", "附件")},
                               {QStringLiteral("math"), QStringLiteral("functions"), t("Math Formula", "数学公式")},
                               {QStringLiteral("diagram"), QStringLiteral("schema"), t("Diagram", "流程图")},
                               {QStringLiteral("whiteboard"), QStringLiteral("dashboard"), t("Whiteboard", "白板")},
                               {QStringLiteral("drawing"), QStringLiteral("draw"), t("Drawing", "画板")},
                               {QStringLiteral("decorations"), QStringLiteral("sticker"), t("Decorations", "装饰")}};
    QList<SheetItem> out;
    for (const SheetItem& i : all) {
        if (!unbuilt.contains(i.id)) out << i;
    }
    return out;
}

QList<HeadingRow> headingRows() {
    QList<HeadingRow> out;
    for (int n = 1; n <= 6; ++n) {
        out.append({n, bilingual(QStringLiteral("Heading %1").arg(n), QStringLiteral("标题 %1").arg(n)), 22 - 2 * n,
                    n <= 2 ? 700 : 600});
    }
    out.append({0, t("Clear Heading", "清除标题"), 0, 400});
    return out;
}

QVariantList toMaps(const QList<SheetItem>& items) {
    QVariantList out;
    for (const SheetItem& i : items) {
        out << QVariantMap{{QStringLiteral("id"), i.id}, {QStringLiteral("icon"), i.icon}, {QStringLiteral("label"), i.label}};
    }
    return out;
}

QList<CanvasTile> canvasMoreTiles(const CanvasFacts& f) {
    const bool present = f.present;
    const bool selection = present && f.hasSelection;
    const bool nodes = present && f.nodeCount > 0;
    QList<CanvasTile> out{{QStringLiteral("webEmbed"), true},
                          {QString(), true},
                          {QStringLiteral("paste"), present && f.hasClipboard},
                          {QStringLiteral("cut"), selection},
                          {QStringLiteral("duplicate"), selection},
                          {QStringLiteral("group"), present && f.selectedNodes >= 2},
                          {QString(), true},
                          {QStringLiteral("autoLayout"), nodes},
                          {QStringLiteral("lineStyle"), true},
                          {QString(), true},
                          {QStringLiteral("importJson"), true},
                          {QStringLiteral("exportJson"), nodes},
                          {QStringLiteral("exportImage"), nodes}};
    if (present && f.aiAvailable) {
        out.append({QString(), true});
        out.append({QStringLiteral("aiGenerate"), true});
    }
    return out;
}

bool canvasSelectClears(const CanvasFacts& facts) { return facts.present && facts.hasSelection; }

}  // namespace mobile_bars
