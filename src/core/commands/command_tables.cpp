#include "core/commands/command_tables.h"

#include "core/commands/ai_commands.h"

namespace tessik::detail_command_tables {

using Keys = std::optional<KeyActivator>;
using Cat = CommandCategory;
constexpr std::nullopt_t kNone = std::nullopt;

enum class Description { own, heading, none };

CommandDef row(CommandScope scope, const char* id, const char* labelKey, Cat category, Keys keys, Keys mac,
               const char* icon, QStringList keywords, bool selection = false,
               Description description = Description::own) {
    CommandDef d;
    d.id = QString::fromLatin1(id);
    d.labelKey = QString::fromLatin1(labelKey);
    switch (description) {
    case Description::own: d.descriptionKey = d.labelKey + QStringLiteral("_desc"); break;
    case Description::heading: d.descriptionKey = QStringLiteral("cmd_heading_desc"); break;
    case Description::none: break;
    }
    d.category = category;
    d.icon = QString::fromLatin1(icon);
    d.shortcut = keys;
    d.macShortcut = mac;
    d.scope = scope;
    d.keywords = std::move(keywords);
    d.requiresSelection = selection;
    return d;
}

CommandDef g(const char* id, const char* labelKey, Cat category, Keys keys, Keys mac, const char* icon,
             QStringList keywords) {
    return row(CommandScope::global, id, labelKey, category, keys, mac, icon, std::move(keywords));
}

CommandDef e(const char* id, const char* labelKey, Cat category, Keys keys, Keys mac, const char* icon,
             QStringList keywords, bool selection = false, Description description = Description::own) {
    return row(CommandScope::editor, id, labelKey, category, keys, mac, icon, std::move(keywords), selection,
               description);
}

constexpr KeyActivator k(int key, unsigned modifiers = 0) { return shortcutKeys(key, modifiers); }

}  // namespace tessik::detail_command_tables

const QList<CommandDef>& globalCommands() {
    using namespace tessik::detail_command_tables;
    static const QList<CommandDef> table{
        g("file.newNote", "cmd_new_note", Cat::file, k(Qt::Key_N, kCtrl), k(Qt::Key_N, kCmd), "note_add_outlined",
          {"new", "note", "create", "新建", "笔记", "创建", "N"}),
        g("file.save", "cmd_save", Cat::file, k(Qt::Key_S, kCtrl), k(Qt::Key_S, kCmd), "save_outlined",
          {"save", "保存", "S"}),
        g("file.export", "cmd_export", Cat::file, k(Qt::Key_E, kCtrl | kShift), k(Qt::Key_E, kShift | kCmd),
          "file_download_outlined", {"export", "pdf", "markdown", "html", "word", "导出"}),
        g("file.print", "cmd_print", Cat::file, kNone, kNone, "print_outlined", {"print", "打印"}),
        g("file.viewHistory", "cmd_version_history", Cat::file, k(Qt::Key_H, kCtrl | kShift),
          k(Qt::Key_H, kShift | kCmd), "history_rounded", {"history", "version", "snapshot", "版本", "历史", "快照"}),
        g("list.rename", "cmd_rename_note", Cat::file, k(Qt::Key_F2), k(Qt::Key_F2), "drive_file_rename_outline",
          {"rename", "title", "重命名", "标题", "F2"}),
        g("list.copyLink", "cmd_copy_link", Cat::file, k(Qt::Key_C, kCtrl | kShift), k(Qt::Key_C, kShift | kCmd),
          "link", {"copy", "link", "wikilink", "复制", "链接", "C"}),
        g("list.duplicate", "cmd_duplicate_note", Cat::file, k(Qt::Key_D, kCtrl | kShift),
          k(Qt::Key_D, kShift | kCmd), "content_copy_outlined", {"duplicate", "copy", "clone", "复制", "副本", "D"}),
        g("tab.next", "cmd_next_tab", Cat::navigate, k(Qt::Key_Tab, kCtrl), k(Qt::Key_Tab, kCtrl), "arrow_forward",
          {"tab", "next", "下一个", "标签页"}),
        g("tab.previous", "cmd_previous_tab", Cat::navigate, k(Qt::Key_Tab, kCtrl | kShift),
          k(Qt::Key_Tab, kCtrl | kShift), "arrow_back", {"tab", "previous", "上一个", "标签页"}),
        g("tab.close", "cmd_close_tab", Cat::file, k(Qt::Key_W, kCtrl), k(Qt::Key_W, kCmd), "close",
          {"close", "tab", "关闭", "W"}),
        g("view.toggleSidebar", "cmd_toggle_sidebar", Cat::view, k(Qt::Key_B, kCtrl | kShift),
          k(Qt::Key_B, kShift | kCmd), "view_sidebar_outlined", {"sidebar", "panel", "侧边栏", "面板"}),
        g("view.toggleFocusMode", "cmd_toggle_focus_mode", Cat::view, k(Qt::Key_F11), k(Qt::Key_F, kShift | kCmd),
          "fullscreen", {"focus", "zen", "fullscreen", "distraction", "专注", "全屏", "F11"}),
        g("view.toggleToolbox", "cmd_toggle_toolbox", Cat::view, k(Qt::Key_Semicolon, kCtrl),
          k(Qt::Key_Semicolon, kCmd), "construction_outlined",
          {"toolbox", "drawer", "outline", "properties", "工具箱", "抽屉", ";"}),
        g("view.togglePreview", "cmd_toggle_preview", Cat::view, kNone, kNone, "preview_outlined",
          {"preview", "预览"}),
        g("view.toggleFilterPanel", "cmd_toggle_filter_panel", Cat::view, kNone, kNone, "tune_rounded",
          {"filter", "panel", "tune", "sort", "筛选", "过滤", "面板"}),
        g("navigate.quickOpen", "cmd_quick_open", Cat::navigate, kNone, kNone, "search",
          {"quick", "open", "goto", "switch", "快速", "打开", "跳转"}),
        g("navigate.graphView", "cmd_graph_view", Cat::navigate, kNone, kNone, "share_outlined",
          {"graph", "knowledge", "network", "图谱", "知识", "关系"}),
        g("navigate.backlinks", "cmd_show_backlinks", Cat::navigate, kNone, kNone, "link",
          {"backlinks", "references", "反向链接", "引用"}),
        g("vault.switch", "cmd_switch_vault", Cat::vault, kNone, kNone, "swap_horiz",
          {"vault", "switch", "library", "切换", "笔记库"}),
        g("vault.create", "cmd_create_vault", Cat::vault, kNone, kNone, "create_new_folder_outlined",
          {"vault", "create", "new", "library", "新建", "笔记库"}),
        g("vault.sync", "cmd_sync_vault", Cat::vault, kNone, kNone, "sync", {"sync", "webdav", "cloud", "同步", "云"}),
        g("vault.backup", "cmd_backup_vault", Cat::vault, kNone, kNone, "backup_outlined",
          {"backup", "archive", "备份", "归档"}),
        g("security.lockAllNotes", "cmd_lock_all_notes", Cat::vault, kNone, kNone, "lock_rounded",
          {"lock", "security", "password", "锁定", "安全"}),
        g("tag.manage", "cmd_manage_tags", Cat::tag, kNone, kNone, "label_outlined",
          {"tag", "manage", "center", "标签", "管理", "中心"}),
        g("tag.addToNote", "cmd_add_tag", Cat::tag, k(Qt::Key_T, kCtrl | kShift), k(Qt::Key_T, kShift | kCmd),
          "new_label_outlined", {"tag", "add", "label", "标签", "添加", "T"}),
        g("help.commandPalette", "cmd_command_palette", Cat::help, k(Qt::Key_P, kCtrl | kShift),
          k(Qt::Key_P, kShift | kCmd), "keyboard_command_key", {"command", "palette", "action", "命令", "面板", "P"}),
        g("help.shortcuts", "cmd_show_shortcuts", Cat::help, k(Qt::Key_F1), k(Qt::Key_F1), "keyboard_outlined",
          {"shortcuts", "keyboard", "hotkeys", "快捷键", "键盘", "F1"}),
        g("help.userGuide", "cmd_user_guide", Cat::help, kNone, kNone, "help_outline",
          {"help", "guide", "manual", "documentation", "帮助", "指南", "手册"}),
        g("help.about", "cmd_about", Cat::help, kNone, kNone, "info_outline", {"about", "version", "info", "关于", "版本"}),
        g("app.settings", "cmd_settings", Cat::file, k(Qt::Key_Comma, kCtrl), k(Qt::Key_Comma, kCmd),
          "settings_outlined", {"settings", "preferences", "options", "设置", "偏好", ","}),
    };
    return table;
}

const QList<CommandDef>& editorCommands() {
    using namespace tessik::detail_command_tables;
    constexpr bool sel = true;
    static const QList<CommandDef> table{
        e("editor.undo", "cmd_undo", Cat::edit, kNone, kNone, "undo", {"undo", "撤销", "Z"}),
        e("editor.redo", "cmd_redo", Cat::edit, kNone, kNone, "redo", {"redo", "重做", "Y"}),
        e("editor.togglePenMode", "cmd_toggle_pen_mode", Cat::view, k(Qt::Key_I, kCtrl | kShift),
          k(Qt::Key_I, kShift | kCmd), "draw",
          {"pen", "ink", "draw", "annotate", "handwriting", "批注", "手写", "墨水", "画笔", "铅笔"}),
        e("editor.cut", "cmd_cut", Cat::edit, k(Qt::Key_X, kCtrl), k(Qt::Key_X, kCmd), "content_cut",
          {"cut", "剪切", "X"}, sel),
        e("editor.copy", "cmd_copy", Cat::edit, k(Qt::Key_C, kCtrl), k(Qt::Key_C, kCmd), "content_copy",
          {"copy", "复制", "C"}, sel),
        e("editor.paste", "cmd_paste", Cat::edit, k(Qt::Key_V, kCtrl), k(Qt::Key_V, kCmd), "content_paste",
          {"paste", "粘贴", "V"}),
        e("editor.pastePlainText", "cmd_paste_plain", Cat::edit, k(Qt::Key_V, kCtrl | kShift),
          k(Qt::Key_V, kShift | kCmd), "text_fields", {"paste", "plain", "text", "粘贴", "纯文本"}),
        e("editor.selectAll", "cmd_select_all", Cat::edit, k(Qt::Key_A, kCtrl), k(Qt::Key_A, kCmd), "select_all",
          {"select", "all", "全选", "A"}),
        e("editor.toggleBold", "cmd_toggle_bold", Cat::format, k(Qt::Key_B, kCtrl), k(Qt::Key_B, kCmd),
          "format_bold", {"bold", "strong", "粗体", "加粗", "B"}, sel),
        e("editor.toggleItalic", "cmd_toggle_italic", Cat::format, k(Qt::Key_I, kCtrl), k(Qt::Key_I, kCmd),
          "format_italic", {"italic", "emphasis", "斜体", "I"}, sel),
        e("editor.toggleUnderline", "cmd_toggle_underline", Cat::format, k(Qt::Key_U, kCtrl), k(Qt::Key_U, kCmd),
          "format_underline", {"underline", "下划线", "U"}, sel),
        e("editor.toggleStrikethrough", "cmd_toggle_strikethrough", Cat::format, kNone, kNone, "strikethrough_s",
          {"strikethrough", "strike", "删除线"}, sel),
        e("editor.toggleCode", "cmd_toggle_code", Cat::format, k(Qt::Key_QuoteLeft, kCtrl),
          k(Qt::Key_QuoteLeft, kCmd), "code", {"code", "inline", "代码", "行内代码", "`"}, sel),
        e("editor.toggleSuperscript", "cmd_toggle_superscript", Cat::format, kNone, kNone, "superscript",
          {"superscript", "sup", "上标"}, sel),
        e("editor.toggleSubscript", "cmd_toggle_subscript", Cat::format, kNone, kNone, "subscript",
          {"subscript", "sub", "下标"}, sel),
        e("editor.toggleHighlight", "cmd_toggle_highlight", Cat::format, kNone, kNone, "border_color",
          {"highlight", "marker", "高亮", "荧光笔"}, sel),
        e("editor.textColor", "cmd_text_color", Cat::format, kNone, kNone, "format_color_text",
          {"color", "text color", "颜色", "文字颜色", "字色"}, sel),
        e("editor.heading1", "cmd_heading1", Cat::format, k(Qt::Key_1, kCtrl | kAlt), k(Qt::Key_1, kAlt | kCmd),
          "looks_one_outlined", {"heading", "h1", "title", "标题", "一级", "1"}, false, Description::heading),
        e("editor.heading2", "cmd_heading2", Cat::format, k(Qt::Key_2, kCtrl | kAlt), k(Qt::Key_2, kAlt | kCmd),
          "looks_two_outlined", {"heading", "h2", "标题", "二级", "2"}, false, Description::heading),
        e("editor.heading3", "cmd_heading3", Cat::format, k(Qt::Key_3, kCtrl | kAlt), k(Qt::Key_3, kAlt | kCmd),
          "looks_3_outlined", {"heading", "h3", "标题", "三级", "3"}, false, Description::heading),
        e("editor.heading4", "cmd_heading4", Cat::format, k(Qt::Key_4, kCtrl | kAlt), k(Qt::Key_4, kAlt | kCmd),
          "looks_4_outlined", {"heading", "h4", "标题", "四级", "4"}, false, Description::heading),
        e("editor.heading5", "cmd_heading5", Cat::format, k(Qt::Key_5, kCtrl | kAlt), k(Qt::Key_5, kAlt | kCmd),
          "looks_5_outlined", {"heading", "h5", "标题", "五级", "5"}, false, Description::heading),
        e("editor.heading6", "cmd_heading6", Cat::format, k(Qt::Key_6, kCtrl | kAlt), k(Qt::Key_6, kAlt | kCmd),
          "looks_6_outlined", {"heading", "h6", "标题", "六级", "6"}, false, Description::heading),
        e("editor.bulletList", "cmd_bullet_list", Cat::format, k(Qt::Key_8, kCtrl | kShift),
          k(Qt::Key_8, kShift | kCmd), "format_list_bulleted",
          {"bullet", "list", "unordered", "无序列表", "项目符号", "8"}),
        e("editor.numberedList", "cmd_numbered_list", Cat::format, k(Qt::Key_7, kCtrl | kShift),
          k(Qt::Key_7, kShift | kCmd), "format_list_numbered", {"numbered", "list", "ordered", "有序列表", "编号", "7"}),
        e("editor.taskList", "cmd_task_list", Cat::format, k(Qt::Key_T, kCtrl), k(Qt::Key_T, kCmd), "checklist",
          {"task", "todo", "checkbox", "任务", "待办", "复选框", "T"}),
        e("editor.blockquote", "cmd_blockquote", Cat::format, k(Qt::Key_Q, kCtrl), k(Qt::Key_Q, kCmd),
          "format_quote", {"quote", "blockquote", "引用", "块引用", "Q"}),
        e("editor.indent", "cmd_indent", Cat::format, k(Qt::Key_Tab), kNone, "format_indent_increase",
          {"indent", "tab", "缩进", "Tab"}),
        e("editor.outdent", "cmd_outdent", Cat::format, k(Qt::Key_Tab, kShift), kNone, "format_indent_decrease",
          {"outdent", "unindent", "减少缩进", "Shift+Tab"}),
        e("editor.moveBlockUp", "cmd_move_block_up", Cat::format, k(Qt::Key_Up, kAlt), kNone, "arrow_upward",
          {"move", "block", "up", "上移", "块", "Alt+↑"}),
        e("editor.moveBlockDown", "cmd_move_block_down", Cat::format, k(Qt::Key_Down, kAlt), kNone, "arrow_downward",
          {"move", "block", "down", "下移", "块", "Alt+↓"}),
        e("editor.insertLink", "cmd_insert_link", Cat::insert, k(Qt::Key_K, kCtrl), k(Qt::Key_K, kCmd), "link",
          {"link", "url", "wikilink", "链接", "[[", "K"}),
        e("editor.insertImage", "cmd_insert_image", Cat::insert, kNone, kNone, "image_outlined",
          {"image", "picture", "photo", "图片", "图像"}),
        e("editor.insertTable", "cmd_insert_table", Cat::insert, kNone, kNone, "table_chart_outlined",
          {"table", "grid", "表格"}),
        e("editor.insertCodeBlock", "cmd_insert_code_block", Cat::insert, k(Qt::Key_QuoteLeft, kCtrl | kShift),
          k(Qt::Key_QuoteLeft, kShift | kCmd), "code", {"code", "block", "snippet", "代码块", "代码", "`"}),
        e("editor.insertMathInline", "cmd_insert_math_inline", Cat::insert, kNone, kNone, "functions",
          {"math", "latex", "inline", "equation", "公式", "行内公式", "LaTeX"}),
        e("editor.insertMathBlock", "cmd_insert_math_block", Cat::insert, k(Qt::Key_M, kCtrl | kShift),
          k(Qt::Key_M, kShift | kCmd), "functions",
          {"math", "latex", "block", "equation", "公式", "块级公式", "LaTeX", "M"}),
        e("editor.insertMathFormula", "cmd_insert_math_formula", Cat::insert, kNone, kNone, "functions",
          {"math", "formula", "latex", "equation", "panel", "symbol", "公式", "数学公式", "LaTeX", "面板", "符号"}),
        e("editor.insertDiagram", "cmd_insert_diagram", Cat::insert, kNone, kNone, "schema_outlined",
          {"diagram", "chart", "graph", "mermaid", "flowchart", "图表", "流程图", "时序图", "Mermaid"}),
        e("editor.insertCanvas", "cmd_insert_canvas", Cat::insert, kNone, kNone, "dashboard_outlined",
          {"canvas", "whiteboard", "board", "mind map", "画板", "白板", "画布", "思维导图"}),
        e("editor.insertInkCanvas", "cmd_insert_ink_canvas", Cat::insert, kNone, kNone, "draw_outlined",
          {"ink", "canvas", "handwriting", "stylus", "pen", "draw", "apple pencil", "手写", "画板", "笔", "涂鸦",
           "Type B"}),
        e("editor.insertHorizontalRule", "cmd_insert_hr", Cat::insert, kNone, kNone, "horizontal_rule",
          {"horizontal", "rule", "divider", "hr", "分隔线", "---"}),
        e("editor.insertCollapsible", "cmd_insert_collapsible", Cat::insert, kNone, kNone, "expand_more",
          {"collapsible", "details", "fold", "折叠", "可折叠"}),
        e("editor.insertAttachment", "cmd_insert_attachment", Cat::insert, kNone, kNone, "attach_file",
          {"attachment", "file", "附件", "文件"}),
        e("editor.insertDecoration", "cmd_insert_decoration", Cat::insert, kNone, kNone, "note_alt_outlined",
          {"decoration", "sticker", "tape", "stamp", "sticky", "note", "装饰", "贴纸", "胶带", "印章", "便签"}),
        e("editor.insertTemplate", "cmd_insert_template", Cat::insert, kNone, kNone, "dashboard_customize_outlined",
          {"template", "snippet", "模板", "片段"}),
        e("editor.find", "cmd_find", Cat::navigate, k(Qt::Key_F, kCtrl), k(Qt::Key_F, kCmd), "search",
          {"find", "search", "查找", "搜索", "F"}),
        e("editor.findReplace", "cmd_find_replace", Cat::navigate, k(Qt::Key_H, kCtrl), k(Qt::Key_H, kCmd),
          "find_replace", {"find", "replace", "substitute", "查找", "替换", "H"}),
        e("editor.findNext", "cmd_find_next", Cat::navigate, k(Qt::Key_F3), k(Qt::Key_G, kCmd), "arrow_downward",
          {"find", "next", "下一个", "F3"}),
        e("editor.findPrevious", "cmd_find_previous", Cat::navigate, k(Qt::Key_F3, kShift),
          k(Qt::Key_G, kShift | kCmd), "arrow_upward", {"find", "previous", "上一个", "Shift+F3"}),
        e("editor.increaseFontSize", "cmd_increase_font_size", Cat::view, k(Qt::Key_Equal, kCtrl),
          k(Qt::Key_Equal, kCmd), "text_increase",
          {"font", "size", "increase", "zoom", "bigger", "字体", "放大", "+"}),
        e("editor.decreaseFontSize", "cmd_decrease_font_size", Cat::view, k(Qt::Key_Minus, kCtrl),
          k(Qt::Key_Minus, kCmd), "text_decrease",
          {"font", "size", "decrease", "zoom", "smaller", "字体", "缩小", "-"}),
        e("editor.resetFontSize", "cmd_reset_font_size", Cat::view, k(Qt::Key_0, kCtrl), k(Qt::Key_0, kCmd),
          "format_size", {"font", "size", "reset", "zoom", "default", "字体", "重置", "0"}),
        e("editor.pageZoomIn", "cmd_page_zoom_in", Cat::view, kNone, kNone, "zoom_in",
          {"page", "zoom", "in", "enlarge", "页面", "放大", "缩放"}),
        e("editor.pageZoomOut", "cmd_page_zoom_out", Cat::view, kNone, kNone, "zoom_out",
          {"page", "zoom", "out", "shrink", "页面", "缩小", "缩放"}),
        e("editor.pageZoomReset", "cmd_page_zoom_reset", Cat::view, kNone, kNone, "zoom_out_map",
          {"page", "zoom", "reset", "100", "页面", "缩放", "重置"}),
        e("editor.formatPainter", "cmd_format_painter", Cat::format, kNone, kNone, "format_paint",
          {"format", "painter", "brush", "copy", "格式刷"}, sel),
        e("editor.clearFormatting", "cmd_clear_formatting", Cat::format, k(Qt::Key_Space, kCtrl | kShift),
          k(Qt::Key_Space, kShift | kCmd), "format_clear", {"clear", "format", "plain", "清除格式", "纯文本"}, sel),
        e("editor.changeKind", "cmd_change_kind", Cat::edit, k(Qt::Key_K, kCtrl | kShift), k(Qt::Key_K, kShift | kCmd),
          "category_outlined", {"kind", "type", "category", "类型", "笔记类型", "K"}),
        e("note.style.thisNote", "menu_note_style", Cat::view, kNone, kNone, "format_paint_outlined",
          {"style", "theme", "color", "font", "样式", "本篇样式", "字体", "颜色", "page settings", "页面设置"}, false,
          Description::none),
        e("note.style.kindTheme", "menu_kind_style", Cat::view, kNone, kNone, "style_outlined",
          {"style", "kind", "theme", "type", "样式", "类型样式", "类型主题", "page settings", "页面设置"}, false,
          Description::none),
    };
    return table;
}

void initializeCommands() {
    CommandRegistry& registry = CommandRegistry::instance();
    registry.clear();
    registry.registerAll(globalCommands());
    registry.registerAll(editorCommands());
    registry.registerAll(aiCommands());
    registry.registerAll(aiWritingCommands());
    registry.registerAll(aiFeatureCommands());
}

const QStringList& commandsWithoutAView() {
    // Blocks and panels with no view in the editor yet: none now.
    static const QStringList ids;
    return ids;
}

void initializeOfferedCommands() {
    initializeCommands();
    CommandRegistry::instance().remove(commandsWithoutAView());
}
