#include "core/commands/command_search.h"

#include "core/commands/command_tables.h"
#include "utils/bilingual.h"

#include <QtCore/QSet>

#include <algorithm>

namespace tessik::detail_command_search {

bool isWordStart(const QString& text, qsizetype i) {
    if (i == 0) return true;
    const QChar before = text.at(i - 1);
    if (before == u'.' || before == u'_' || before == u' ') return true;
    // Holds for every uncased character too (digits, CJK), on purpose.
    const QChar here = text.at(i);
    return before == before.toLower() && here == here.toUpper();
}

QString tableLabel(const QSet<QString>& keys, const QString& labelKey) {
    if (!keys.contains(labelKey)) return labelKey;
    const std::optional<BilingualPair> texts = commandLabelTexts(labelKey);
    return texts ? bilingual(texts->en, texts->zh) : labelKey;
}

}  // namespace tessik::detail_command_search

int commandFuzzyScore(const QString& text, const QString& query) {
    if (query.isEmpty() || text.isEmpty()) return 0;
    qsizetype i = 0;
    qsizetype j = 0;
    int score = 0;
    int streak = 0;
    bool previousMatched = false;
    while (i < text.size() && j < query.size()) {
        if (text.at(i) == query.at(j)) {
            score += previousMatched ? 15 + streak : 10;
            if (tessik::detail_command_search::isWordStart(text, i)) score += 15;
            streak = previousMatched ? streak + 5 : 0;
            previousMatched = true;
            ++j;
        } else {
            previousMatched = false;
            streak = 0;
        }
        ++i;
    }
    if (j < query.size()) return 0;
    // C++ division truncates toward zero, as the rule wants.
    score -= int((text.size() - query.size()) / 3);
    return std::max(score, 1);
}

QList<ScoredCommand> searchCommands(const QList<CommandDef>& commands, const QString& query,
                                    const std::function<QString(const CommandDef&)>& labelOf) {
    const QString q = query.toLower().trimmed();
    QList<ScoredCommand> out;
    if (q.isEmpty()) {
        for (const CommandDef& def : commands) out << ScoredCommand{def, 0};
        return out;
    }
    for (const CommandDef& def : commands) {
        const QString id = def.id.toLower();
        int idScore = 0;
        if (id == q) {
            idScore = 1000;
        } else if (const int fuzzy = commandFuzzyScore(id, q); fuzzy > 0) {
            idScore = fuzzy + 100;
        }
        int score = std::max(idScore, commandFuzzyScore(labelOf(def).toLower(), q));
        for (const QString& keyword : def.keywords) {
            const int fuzzy = commandFuzzyScore(keyword.toLower(), q);
            if (fuzzy > 0) score = std::max(score, fuzzy + 50);
        }
        if (score > 0) out << ScoredCommand{def, score};
    }
    std::stable_sort(out.begin(), out.end(), [](const ScoredCommand& a, const ScoredCommand& b) { return a.score > b.score; });
    return out;
}

const QStringList& paletteLabelKeys() {
    static const QStringList keys{
        "cmd_new_note", "cmd_save", "cmd_export", "cmd_print", "cmd_close_tab", "cmd_settings", "cmd_undo",
        "cmd_redo", "cmd_cut", "cmd_copy", "cmd_paste", "cmd_select_all", "cmd_toggle_bold", "cmd_toggle_italic",
        "cmd_toggle_underline", "cmd_toggle_strikethrough", "cmd_toggle_code", "cmd_toggle_superscript",
        "cmd_toggle_subscript", "cmd_toggle_highlight", "cmd_text_color", "cmd_heading1", "cmd_heading2",
        "cmd_heading3", "cmd_bullet_list", "cmd_numbered_list", "cmd_task_list", "cmd_blockquote", "cmd_indent",
        "cmd_outdent", "cmd_format_painter", "cmd_clear_formatting", "cmd_insert_link", "cmd_insert_image",
        "cmd_insert_table", "cmd_insert_code_block", "cmd_insert_math_inline", "cmd_insert_math_block",
        "cmd_insert_hr", "cmd_insert_collapsible", "cmd_insert_attachment", "cmd_insert_template", "cmd_find",
        "cmd_find_replace", "cmd_find_next", "cmd_find_previous", "cmd_next_tab", "cmd_previous_tab",
        "cmd_quick_open", "cmd_graph_view", "cmd_show_backlinks", "cmd_toggle_sidebar", "cmd_toggle_focus_mode",
        "cmd_toggle_toolbox", "cmd_toggle_preview", "cmd_increase_font_size", "cmd_decrease_font_size",
        "cmd_manage_tags", "cmd_add_tag", "cmd_switch_vault", "cmd_create_vault", "cmd_sync_vault",
        "cmd_backup_vault", "cmd_command_palette", "cmd_show_shortcuts", "cmd_user_guide", "cmd_about",
        "cmd_ai_open_popover", "cmd_ai_toggle_ghost_text", "cmd_ai_toggle_rag", "cmd_ai_toggle_tag_assistant",
        // Every AI command is named in both languages: a raw key in the list
        // tells a user nothing.
        "cmd_ai_generate_tags", "cmd_ai_generate_summary", "cmd_ai_open_settings", "cmd_ai_open_chat_panel",
        "cmd_ai_continue_writing", "cmd_ai_rewrite", "cmd_ai_translate", "cmd_ai_summarize_selection",
        "cmd_ai_explain", "cmd_ai_custom_instruction", "cmd_ai_template", "cmd_ai_extract_action_items",
        "cmd_ai_extract_key_points", "cmd_ai_extract_outline", "cmd_ai_extract_summary_card",
        // The two Page Settings commands, found and shown by their names too.
        "menu_note_style", "menu_kind_style",
    };
    return keys;
}

const QStringList& cheatsheetLabelKeys() {
    static const QStringList keys = [] {
        QStringList out;
        for (const QString& key : paletteLabelKeys()) {
            if (key.startsWith(QLatin1String("cmd_ai_")) || key.startsWith(QLatin1String("menu_"))) continue;
            out << key;
            if (key == QLatin1String("cmd_paste")) out << QStringLiteral("cmd_paste_plain");
        }
        return out;
    }();
    return keys;
}

QString paletteCommandLabel(const QString& labelKey) {
    static const QSet<QString> keys(paletteLabelKeys().cbegin(), paletteLabelKeys().cend());
    return tessik::detail_command_search::tableLabel(keys, labelKey);
}

QString cheatsheetCommandLabel(const QString& labelKey) {
    static const QSet<QString> keys(cheatsheetLabelKeys().cbegin(), cheatsheetLabelKeys().cend());
    return tessik::detail_command_search::tableLabel(keys, labelKey);
}
