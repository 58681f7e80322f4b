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
           {"ai", "tags", "generate", "标签", "生成", "智能"}),
        ai("ai.generateSummary", "cmd_ai_generate_summary", C::view, S::global, std::nullopt, std::nullopt,
           "summarize_outlined", {"ai", "summary", "generate", "摘要", "总结", "生成"}),
        ai("ai.openSettings", "cmd_ai_open_settings", C::help, S::global, std::nullopt, std::nullopt,
           "settings_suggest_outlined", {"ai", "settings", "provider", "model", "设置", "模型"}),
        ai("ai.openPopover", "cmd_ai_open_popover", C::help, S::editor, shortcutKeys(Qt::Key_Slash, kCtrl),
           shortcutKeys(Qt::Key_Slash, kCmd), "auto_awesome_outlined", {"ai", "assistant", "panel", "助手", "面板", "/"}),
        ai("ai.openChatPanel", "cmd_ai_open_chat_panel", C::help, S::editor, shortcutKeys(Qt::Key_A, kCtrl | kShift),
           shortcutKeys(Qt::Key_A, kShift | kCmd), "chat_outlined", {"ai", "chat", "ask", "对话", "聊天", "A"}),
        ai("ai.toggleGhostText", "cmd_ai_toggle_ghost_text", C::view, S::global, std::nullopt, std::nullopt,
           "edit_note_outlined", {"ai", "ghost", "suggestion", "autocomplete", "写作建议", "补全"}),
        ai("ai.toggleRagWriting", "cmd_ai_toggle_rag", C::view, S::global, std::nullopt, std::nullopt,
           "travel_explore", {"ai", "rag", "context", "notes", "检索", "增强"}),
        ai("ai.toggleTagAssistant", "cmd_ai_toggle_tag_assistant", C::view, S::global, std::nullopt, std::nullopt,
           "new_label_outlined", {"ai", "tag", "assistant", "标签", "助手"}),
    };
    return table;
}

const QList<CommandDef>& aiWritingCommands() {
    using namespace tessik::detail_ai_commands;
    constexpr bool sel = true;
    static const QList<CommandDef> table{
        onEditor("ai.continueWriting", "cmd_ai_continue_writing", "edit_outlined",
                 {"ai", "continue", "write", "续写", "写作"}),
        onEditor("ai.rewrite", "cmd_ai_rewrite", "autorenew", {"ai", "rewrite", "rephrase", "改写", "润色"}, sel),
        onEditor("ai.translate", "cmd_ai_translate", "translate", {"ai", "translate", "language", "翻译"}, sel),
        onEditor("ai.summarize", "cmd_ai_summarize_selection", "short_text", {"ai", "summarize", "summary", "总结", "摘要"},
                 sel),
        onEditor("ai.explain", "cmd_ai_explain", "lightbulb_outline", {"ai", "explain", "解释", "说明"}, sel),
        onEditor("ai.custom", "cmd_ai_custom_instruction", "tune", {"ai", "custom", "instruction", "prompt", "自定义", "指令"},
                 sel),
    };
    return table;
}

const QList<CommandDef>& aiFeatureCommands() {
    using namespace tessik::detail_ai_commands;
    static const QList<CommandDef> table{
        onEditor("ai.template", "cmd_ai_template", "description_outlined", {"ai", "template", "generate", "模板", "生成"}),
        onEditor("ai.extractActionItems", "cmd_ai_extract_action_items", "checklist",
                 {"ai", "action", "items", "todo", "extract", "行动项", "待办", "提取"}),
        onEditor("ai.extractKeyPoints", "cmd_ai_extract_key_points", "format_list_bulleted",
                 {"ai", "key", "points", "extract", "要点", "提取"}),
        onEditor("ai.extractOutline", "cmd_ai_extract_outline", "account_tree_outlined",
                 {"ai", "outline", "structure", "extract", "大纲", "提取"}),
        onEditor("ai.extractSummaryCard", "cmd_ai_extract_summary_card", "article_outlined",
                 {"ai", "summary", "card", "extract", "摘要", "卡片"}),
    };
    return table;
}
