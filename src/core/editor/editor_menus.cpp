#include "core/editor/editor_menus.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <cmath>

namespace editor_menus {

namespace detail_editor_menus {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

// Clamps without asserting on an empty range (a window narrower than the
// panel): the lower bound wins, so the panel starts at the margin.
double clampLow(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

struct ColorName {
    const char* key;
    const char* en;
    const char* zh;
};
constexpr ColorName kColorNames[] = {
    {"yellow", "Yellow", "黄色"},   {"gold", "Gold", "金色"},         {"orange", "Orange", "橙色"},
    {"peach", "Peach", "蜜桃"},     {"red", "Red", "红色"},           {"pink", "Pink", "粉色"},
    {"rose", "Rose", "玫红"},       {"magenta", "Magenta", "洋红"},   {"purple", "Purple", "紫色"},
    {"lavender", "Lavender", "薰衣草"}, {"blue", "Blue", "蓝色"},     {"cyan", "Cyan", "青色"},
    {"teal", "Teal", "蓝绿"},       {"green", "Green", "绿色"},       {"lime", "Lime", "黄绿"},
    {"gray", "Gray", "灰色"},       {"crimson", "Crimson", "深红"},   {"amber", "Amber", "琥珀"},
    {"brown", "Brown", "棕色"},     {"indigo", "Indigo", "青黛"},     {"violet", "Violet", "紫罗兰"},
    {"black", "Black", "黑色"},
};

}  // namespace detail_editor_menus

using detail_editor_menus::tr2;

QList<MenuRow> contextMenuRows(const ContextMenuFlags& f) {
    QList<MenuRow> rows;
    rows << MenuRow::spacer(4);
    rows << MenuRow::action(QStringLiteral("cut"), tr2("Cut", "剪切"), QStringLiteral("scissors"), f.hasRange)
         << MenuRow::action(QStringLiteral("copy"), tr2("Copy", "复制"), QStringLiteral("copy"), f.hasRange)
         << MenuRow::action(QStringLiteral("paste"), tr2("Paste", "粘贴"), QStringLiteral("clipboard"), f.hasPasteable)
         << MenuRow::action(QStringLiteral("pastePlain"), tr2("Paste Plain Text", "粘贴纯文本"),
                            QStringLiteral("text_fields"), f.hasPasteable);
    rows << MenuRow::spacer(7);
    rows << MenuRow::submenu(QStringLiteral("format"), tr2("Format", "格式"), QStringLiteral("text_format"))
         << MenuRow::submenu(QStringLiteral("paragraph"), tr2("Paragraph", "段落"), QStringLiteral("align_left"))
         << MenuRow::submenu(QStringLiteral("insert"), tr2("Insert", "插入"), QStringLiteral("add_box"));
    if (f.aiAvailable)
        rows << MenuRow::submenu(QStringLiteral("ai"), tr2("AI Operations", "AI 操作"), QStringLiteral("sparkles"));
    if (f.orderedItem)
        rows << MenuRow::submenu(QStringLiteral("listNumber"), tr2("List Number", "列表编号"),
                                 QStringLiteral("numbered_list"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("find"), tr2("Find & Replace", "查找替换"), QStringLiteral("search"))
         << MenuRow::action(QStringLiteral("print"), tr2("Print Note", "打印笔记"), QStringLiteral("print"));
    // Only where the host has an export view: a row that can never act is
    // not shown.
    if (f.canExport)
        rows << MenuRow::action(QStringLiteral("export"), tr2("Export...", "导出..."), QStringLiteral("download"));
    rows << MenuRow::action(QStringLiteral("history"), tr2("Note History", "笔记历史"), QStringLiteral("history"));
    rows << MenuRow::spacer(4);
    return rows;
}

double contextSubmenuItemTop(const QString& id, const ContextMenuFlags& f) {
    // Gaps add their height, every other row 38.
    double top = 0;
    for (const auto& row : contextMenuRows(f)) {
        if (row.kind != MenuRow::Gap && row.id == id) return top;
        top += row.kind == MenuRow::Gap ? row.gap : kContextRowHeight;
    }
    return top;
}

QList<MenuRow> paragraphSubmenuRows(std::optional<int> level) {
    QList<MenuRow> rows;
    for (int i = 1; i <= 6; ++i) {
        rows << MenuRow::action(QStringLiteral("heading%1").arg(i),
                                bilingual(QStringLiteral("Heading %1").arg(i), QStringLiteral("标题 %1").arg(i)),
                                QStringLiteral("looks_%1").arg(i), true, level == i);
    }
    rows << MenuRow::action(QStringLiteral("heading0"), tr2("Normal Text", "正文"), QStringLiteral("text_fields"), true,
                            level == 0);
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("bullet"), tr2("Bullet List", "无序列表"), QStringLiteral("bulleted_list"))
         << MenuRow::action(QStringLiteral("ordered"), tr2("Numbered List", "有序列表"),
                            QStringLiteral("numbered_list"))
         << MenuRow::action(QStringLiteral("task"), tr2("Checklist", "任务列表"), QStringLiteral("check_box"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("quote"), tr2("Blockquote", "引用"), QStringLiteral("quote"))
         << MenuRow::action(QStringLiteral("fold"), tr2("Collapsible Block", "折叠块"), QStringLiteral("unfold"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("alignLeft"), tr2("Align Left", "左对齐"), QStringLiteral("align_left"))
         << MenuRow::action(QStringLiteral("alignCenter"), tr2("Align Center", "居中"), QStringLiteral("align_center"))
         << MenuRow::action(QStringLiteral("alignRight"), tr2("Align Right", "右对齐"), QStringLiteral("align_right"))
         << MenuRow::action(QStringLiteral("alignJustify"), tr2("Justify", "两端对齐"), QStringLiteral("align_justify"));
    return rows;
}

QList<MenuRow> insertSubmenuRows() {
    QList<MenuRow> rows;
    rows << MenuRow::action(QStringLiteral("link"), tr2("Link", "链接"), QStringLiteral("link"))
         << MenuRow::action(QStringLiteral("image"), tr2("Image", "图片"), QStringLiteral("image"))
         << MenuRow::action(QStringLiteral("codeInline"), tr2("Inline Code", "行内代码"), QStringLiteral("code"))
         << MenuRow::action(QStringLiteral("hr"), tr2("Horizontal Rule", "分隔线"), QStringLiteral("horizontal_rule"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("table"), tr2("Table", "表格"), QStringLiteral("table"))
         << MenuRow::action(QStringLiteral("fenceCode"), tr2("Code Block", "代码块"), QStringLiteral("braces"))
         << MenuRow::action(QStringLiteral("attach"), tr2("Attachment", "附件"), QStringLiteral("attach"))
         << MenuRow::action(QStringLiteral("math"), tr2("Math Formula", "数学公式"), QStringLiteral("function"))
         << MenuRow::action(QStringLiteral("formulaEditor"), tr2("Formula Editor", "公式编辑器"),
                            QStringLiteral("calculate"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("diagram"), tr2("Diagram", "流程图"), QStringLiteral("schema"))
         << MenuRow::action(QStringLiteral("canvas"), tr2("Whiteboard", "白板"), QStringLiteral("dashboard"))
         << MenuRow::action(QStringLiteral("inkCanvas"), tr2("Drawing", "画板"), QStringLiteral("pen"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("decoration"), tr2("Decorations", "装饰"), QStringLiteral("sticker"));
    return rows;
}

QList<MenuRow> aiSubmenuRows(bool hasRange) {
    QList<MenuRow> rows;
    rows << MenuRow::action(QStringLiteral("aiContinue"), tr2("Continue Writing", "续写"), QStringLiteral("arrow_right"))
         << MenuRow::action(QStringLiteral("aiRewrite"), tr2("Rewrite", "改写"), QStringLiteral("edit_note"), hasRange)
         << MenuRow::action(QStringLiteral("aiTranslate"), tr2("Translate", "翻译"), QStringLiteral("translate"),
                            hasRange)
         << MenuRow::action(QStringLiteral("aiSummarize"), tr2("Summarize", "总结"), QStringLiteral("summarize"),
                            hasRange)
         << MenuRow::action(QStringLiteral("aiExplain"), tr2("Explain", "解释"), QStringLiteral("lightbulb"), hasRange);
    rows << MenuRow::spacer(6);
    rows << MenuRow::action(QStringLiteral("aiAsk"), tr2("Ask AI…", "告诉 AI 怎么做…"), QStringLiteral("add_comment"),
                            hasRange);
    rows << MenuRow::spacer(6);
    rows << MenuRow::action(QStringLiteral("aiTemplate"), tr2("AI Template...", "AI 模板..."),
                            QStringLiteral("dashboard_add"))
         << MenuRow::action(QStringLiteral("aiActionItems"), tr2("Extract Action Items", "提取行动项"),
                            QStringLiteral("checklist"))
         << MenuRow::action(QStringLiteral("aiKeyPoints"), tr2("Extract Key Points", "提取要点"),
                            QStringLiteral("bulleted_list"))
         << MenuRow::action(QStringLiteral("aiOutline"), tr2("Generate Outline", "生成大纲"), QStringLiteral("toc"))
         << MenuRow::action(QStringLiteral("aiSummaryCard"), tr2("Summary Card", "摘要卡片"), QStringLiteral("article"));
    return rows;
}

QList<MenuRow> listNumberSubmenuRows(bool hasOwnStartNumber) {
    QList<MenuRow> rows;
    rows << MenuRow::action(QStringLiteral("listContinue"), tr2("Continue Numbering", "继续编号"),
                            QStringLiteral("arrow_forward"), hasOwnStartNumber)
         << MenuRow::action(QStringLiteral("listRestart"), tr2("Restart at 1", "从 1 开始"), QStringLiteral("looks_1"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("listSetStart"), tr2("Set Start Value...", "设置起始值..."),
                            QStringLiteral("edit"));
    return rows;
}

QList<MenuRow> formatSubmenuRows(bool hasRange) {
    QList<MenuRow> rows;
    rows << MenuRow::action(QStringLiteral("bold"), tr2("Bold", "加粗"), QStringLiteral("format_bold"))
         << MenuRow::action(QStringLiteral("italic"), tr2("Italic", "斜体"), QStringLiteral("format_italic"))
         << MenuRow::action(QStringLiteral("underline"), tr2("Underline", "下划线"), QStringLiteral("format_underline"))
         << MenuRow::action(QStringLiteral("strike"), tr2("Strikethrough", "删除线"),
                            QStringLiteral("format_strikethrough"));
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("inlineCode"), tr2("Inline Code", "行内代码"), QStringLiteral("code"));
    rows << MenuRow::spacer(7);
    MenuRow highlight = MenuRow::caption(tr2("Highlight", "高亮"));
    highlight.id = QStringLiteral("highlightPanel");
    MenuRow textColor = MenuRow::caption(tr2("Selected Text Color", "选中文字颜色"));
    textColor.id = QStringLiteral("textColorPanel");
    MenuRow size = MenuRow::caption(tr2("Font Size", "字号"));
    size.id = QStringLiteral("fontSizeRow");
    rows << highlight << textColor << size;
    rows << MenuRow::spacer(7);
    rows << MenuRow::action(QStringLiteral("clearFormatting"), tr2("Clear Formatting", "清除格式"),
                            QStringLiteral("format_clear"), hasRange);
    rows << MenuRow::spacer(4);
    return rows;
}

QList<MenuRow> headerFieldMenuRows(bool hasSelection, bool hasPaste) {
    QList<MenuRow> rows;
    if (hasSelection) {
        rows << MenuRow::action(QStringLiteral("cut"), tr2("Cut", "剪切"), QStringLiteral("scissors"))
             << MenuRow::action(QStringLiteral("copy"), tr2("Copy", "复制"), QStringLiteral("copy"));
    }
    if (hasPaste) rows << MenuRow::action(QStringLiteral("paste"), tr2("Paste", "粘贴"), QStringLiteral("clipboard"));
    rows << MenuRow::action(QStringLiteral("selectAll"), tr2("Select All", "全选"), QStringLiteral("select_all"));
    return rows;
}

SubmenuFrame submenuFrame(const QString& id) {
    if (id == QLatin1String("format")) return {tr2("Format", "格式"), 280, 680};
    if (id == QLatin1String("paragraph")) return {tr2("Paragraph", "段落"), 200, 742};
    if (id == QLatin1String("insert")) return {tr2("Insert", "插入"), 220, 628};
    if (id == QLatin1String("ai")) return {tr2("AI Operations", "AI 操作"), 220, 467};
    if (id == QLatin1String("listNumber")) return {tr2("List Number", "列表编号"), 200, 158};
    return {};
}

ContextMenuPlacement placeContextMenu(const QSizeF& overlay, QPointF p, double topLimit, double bottomLimit,
                                      const ContextMenuFlags& f) {
    const double w = overlay.width();
    double x = p.x();
    double y = p.y();
    if (x + kContextMenuWidth + 8 > w) x = w - kContextMenuWidth - 8;
    if (x < 8) x = 8;
    const int count = 11 + (f.aiAvailable ? 1 : 0) + (f.orderedItem ? 1 : 0);
    const double estimate = count * kContextRowHeight + 22;
    if (estimate > bottomLimit - y) {
        if (estimate > y - topLimit) {
            y = topLimit;
        } else {
            y -= estimate;
        }
    }
    if (y < topLimit) y = topLimit;
    ContextMenuPlacement out;
    out.left = x;
    out.top = y;
    out.estimatedHeight = estimate;
    out.availableHeight = bottomLimit - topLimit;
    out.needsScroll = estimate > out.availableHeight;
    return out;
}

QPointF placeSubmenu(double mainLeft, double mainTop, double itemTop, double width, double height, double overlayWidth,
                     double topLimit, double bottomLimit) {
    double left = mainLeft + kContextMenuWidth - kSubmenuOverlap;
    double top = mainTop + itemTop - kSubmenuOverlap;
    if (left + width + 8 > overlayWidth) left = mainLeft - width + kSubmenuOverlap;
    if (left < 8) left = detail_editor_menus::clampLow((overlayWidth - width) / 2, 8, overlayWidth - width - 8);
    if (top + height + 8 > bottomLimit) top = bottomLimit - height;
    if (top < topLimit) top = topLimit;
    return {left, top};
}

ToolbarPlacement placeSelectionToolbar(const QSizeF& window, const QRectF& r, bool expanded, const QString& submenu) {
    const double w = window.width();
    const double h = window.height();
    const double gap = w >= 600 ? 2 : 14;
    ToolbarPlacement out;
    out.maxWidth = std::max(0.0, std::min(w - 20, 520.0));
    double est = expanded ? 96 : 48;
    if (submenu == QLatin1String("highlight") || submenu == QLatin1String("textColor")) {
        est += 96;
    } else if (!submenu.isEmpty()) {
        est += 48;
    }
    out.estimatedHeight = est;
    out.left = detail_editor_menus::clampLow(r.left() - 90, 10, w - out.maxWidth - 10);
    double top = r.top() - est - gap;
    if (top < 10) top = r.bottom() + gap;
    // A window shorter than the toolbar keeps it at the top margin.
    out.top = detail_editor_menus::clampLow(top, 10, h - est - 10);
    return out;
}

QRectF placeHeaderFieldMenu(const QSizeF& screen, QPointF p, int rowCount) {
    const double h = rowCount * 42 + 8;
    const double left = detail_editor_menus::clampLow(p.x() - 90, 10, screen.width() - kHeaderFieldMenuWidth - 10);
    double top = p.y() - h - 8;
    if (top < 10) top = p.y() + 8;
    top = detail_editor_menus::clampLow(top, 10, screen.height() - h - 10);
    return {left, top, kHeaderFieldMenuWidth, h};
}

QPointF placeSlashMenu(const QRectF& caret, const QSizeF& overlay, int itemCount) {
    const double e = std::clamp(40.0 * itemCount, 48.0, kSlashMenuMaxHeight);
    double top = caret.bottom() + 8;
    if (overlay.height() - caret.bottom() < e + 22 && caret.top() > e + 22) top = caret.top() - (e + 2) - 8;
    const double left = detail_editor_menus::clampLow(caret.left(), 10, overlay.width() - kSlashMenuWidth - 10);
    return {left, top};
}

std::optional<QString> slashQuery(const QString& prefix) {
    if (!prefix.startsWith(QLatin1Char('/'))) return std::nullopt;
    for (int i = 1; i < prefix.size(); ++i) {
        const QChar c = prefix.at(i);
        const ushort u = c.unicode();
        const bool word = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!word) return std::nullopt;
    }
    return prefix.mid(1);
}

QString colorLabelFor(const QString& key) {
    for (const auto& n : detail_editor_menus::kColorNames) {
        if (key == QLatin1String(n.key)) return tr2(n.en, n.zh);
    }
    return key;
}

void pushRecentColor(QStringList& list, const QString& hex) {
    list.removeOne(hex);
    list.prepend(hex);
    while (list.size() > 3) list.removeLast();
}

QList<std::pair<QString, QString>> buildColorRow(const QList<blocks::PaletteEntry>& palette, const QStringList& keys) {
    QList<std::pair<QString, QString>> out;
    for (const QString& key : keys) {
        for (const auto& e : palette) {
            if (e.name == key) {
                out.append({e.hex.startsWith(QLatin1Char('#')) ? e.hex.mid(1) : e.hex, colorLabelFor(key)});
                break;
            }
        }
    }
    return out;
}

QStringList warmKeys(const QList<blocks::PaletteEntry>& palette) {
    QStringList keys;
    for (int i = 0; i < palette.size() && i < 8; ++i) keys << palette.at(i).name;
    return keys;
}

QStringList coolKeys(const QList<blocks::PaletteEntry>& palette) {
    QStringList keys;
    for (int i = std::max<int>(0, int(palette.size()) - 8); i < palette.size(); ++i) keys << palette.at(i).name;
    return keys;
}

QString recentColorName(const QString& hex) {
    const QString withHash = QLatin1Char('#') + hex;
    if (auto n = blocks::getHighlightColorName(withHash)) return colorLabelFor(*n);
    if (auto n = blocks::getTextColorName(withHash)) return colorLabelFor(*n);
    return hex;
}

const QList<double>& fontSizePresets() {
    static const QList<double> sizes{10, 12, 13, 14, 16, 18, 20, 24, 28, 32, 36, 48};
    return sizes;
}

QString formatFontSize(double size) {
    if (std::abs(size - std::round(size)) < 1e-9) return QString::number(qint64(std::round(size)));
    return QString::number(size, 'f', 1);
}

std::optional<double> parseCustomFontSize(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < kCustomFontSizeMin || v > kCustomFontSizeMax) return std::nullopt;
    return v;
}

QList<FontSizeSegment> formatFontSizeSegments() {
    return {
        {QStringLiteral("small"), tr2("Small", "小"), tr2("Small", "小"), 0.85},
        {QStringLiteral("normal"), tr2("Standard", "标准"), tr2("Normal", "正常"), 1.0},
        {QStringLiteral("large"), tr2("Large", "大"), tr2("Large", "大"), 1.2},
        {QStringLiteral("xlarge"), tr2("Extra Large", "超大"), tr2("Extra Large", "特大"), 1.5},
    };
}

std::optional<qint64> parseStartNumber(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 1) return std::nullopt;
    return v;
}

}  // namespace editor_menus
