#include "core/commands/ai_commands.h"

namespace tessik::detail_ai_commands {

using Keys = std::optional<KeyActivator>;

CommandDef ai(const char* id, const char* labelKey, CommandCategory category, CommandScope scope, Keys keys,
              Keys mac, const char* icon, QStringList keywords, bool selection = false) {
    CommandDef d;
    d.id = QString::fromLatin1(id);
    d.labelKey = QString::fromLatin1(labelKey);
    d.descriptionKey = d.labelKey + QStringLiteral("_desc");
    d.category = category;
    d.icon = QString::fromLatin1(icon);
    d.shortcut = keys;
    d.macShortcut = mac;
    d.scope = scope;
    d.keywords = std::move(keywords);
    d.requiresSelection = selection;
    return d;
}

// The writing and feature actions: editor commands without keys.
CommandDef onEditor(const char* id, const char* labelKey, const char* icon, QStringList keywords,
                    bool selection = false) {
    return ai(id, labelKey, CommandCategory::edit, CommandScope::editor, std::nullopt, std::nullopt, icon,
              std::move(keywords), selection);
}

}  // namespace tessik::detail_ai_commands

const QList<CommandDef>& aiCommands() {
    using namespace tessik::detail_ai_commands;
    using C = CommandCategory;
    using S = CommandScope;
    static const QList<CommandDef> table{
        ai("ai.generateTags", "cmd_ai_generate_tags", C::tag, S::global, std::nullopt, std::nullopt, "auto_awesome",
           {"ai", "tag", "suggest", "recommend", "AI", "标签", "建议", "推荐", "智能"}),
        ai("ai.generateSummary", "cmd_ai_generate_summary", C::view, S::global, std::nullopt, std::nullopt,
           "summarize_outlined", {"ai", "summary", "summarize", "AI", "摘要", "总结", "概要", "智能"}),
        ai("ai.openSettings", "cmd_ai_open_settings", C::help, S::global, std::nullopt, std::nullopt,
           "smart_toy_outlined", {"ai", "settings", "configure", "ollama", "AI", "设置", "配置"}),
        ai("ai.openPopover", "cmd_ai_open_popover", C::help, S::editor, shortcutKeys(Qt::Key_Slash, kCtrl),
           shortcutKeys(Qt::Key_Slash, kCmd), "auto_awesome", {"ai", "panel", "popover", "AI", "面板", "助手", "/"}),
        ai("ai.openChatPanel", "cmd_ai_open_chat_panel", C::help, S::editor, shortcutKeys(Qt::Key_A, kCtrl | kShift),
           shortcutKeys(Qt::Key_A, kShift | kCmd), "chat_outlined",
           {"ai", "chat", "panel", "assistant", "AI", "对话", "面板", "助手", "聊天"}),
        ai("ai.toggleGhostText", "cmd_ai_toggle_ghost_text", C::view, S::global, std::nullopt, std::nullopt,
           "auto_awesome", {"ai", "writing", "suggestions", "autocomplete", "AI", "写作", "建议", "补全", "自动"}),
        ai("ai.toggleRagWriting", "cmd_ai_toggle_rag", C::view, S::global, std::nullopt, std::nullopt,
           "menu_book_outlined", {"ai", "rag", "knowledge", "context", "AI", "知识", "增强", "上下文"}),
        ai("ai.toggleTagAssistant", "cmd_ai_toggle_tag_assistant", C::view, S::global, std::nullopt, std::nullopt,
           "label_outlined", {"ai", "tag", "assistant", "AI", "标签", "助手"}),
    };
    return table;
}

const QList<CommandDef>& aiWritingCommands() {
    using namespace tessik::detail_ai_commands;
    constexpr bool sel = true;
    static const QList<CommandDef> table{
        onEditor("ai.continueWriting", "cmd_ai_continue_writing", "auto_awesome",
                 {"ai", "continue", "writing", "generate", "AI", "续写", "继续", "生成"}),
        onEditor("ai.rewrite", "cmd_ai_rewrite", "auto_fix_high",
                 {"ai", "rewrite", "improve", "polish", "AI", "改写", "润色", "优化"}, sel),
        onEditor("ai.translate", "cmd_ai_translate", "translate", {"ai", "translate", "language", "AI", "翻译", "语言"}, sel),
        onEditor("ai.summarize", "cmd_ai_summarize_selection", "summarize_outlined",
                 {"ai", "summarize", "summary", "brief", "AI", "总结", "摘要", "概括"}, sel),
        onEditor("ai.explain", "cmd_ai_explain", "lightbulb_outline",
                 {"ai", "explain", "simplify", "clarify", "AI", "解释", "简化", "说明"}, sel),
        onEditor("ai.custom", "cmd_ai_custom_instruction", "edit_note",
                 {"ai", "custom", "instruction", "prompt", "AI", "自定义", "指令", "提示"}, sel),
    };
    return table;
}

const QList<CommandDef>& aiFeatureCommands() {
    using namespace tessik::detail_ai_commands;
    static const QList<CommandDef> table{
        onEditor("ai.template", "cmd_ai_template", "dashboard_customize_outlined",
                 {"ai", "template", "create", "generate", "structure", "AI", "模板", "创建", "生成", "结构"}),
        onEditor("ai.extractActionItems", "cmd_ai_extract_action_items", "checklist",
                 {"ai", "extract", "action", "items", "todo", "task", "AI", "提取", "行动项", "待办", "任务"}),
        onEditor("ai.extractKeyPoints", "cmd_ai_extract_key_points", "format_list_bulleted",
                 {"ai", "extract", "key", "points", "highlights", "AI", "提取", "要点", "关键", "重点"}),
        onEditor("ai.extractOutline", "cmd_ai_extract_outline", "toc",
                 {"ai", "extract", "outline", "table", "contents", "AI", "生成", "大纲", "目录", "结构"}),
        onEditor("ai.extractSummaryCard", "cmd_ai_extract_summary_card", "article_outlined",
                 {"ai", "extract", "summary", "card", "overview", "AI", "生成", "摘要", "卡片", "概览"}),
    };
    return table;
}
