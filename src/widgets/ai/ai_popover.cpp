#include "widgets/ai/ai_popover.h"

#include "utils/bilingual.h"

QList<AiMenuEntry> buildAiFrostedMenuEntries(bool ghostTextOn, bool hasSelection, bool ragOn, bool tagAssistantOn) {
    QList<AiMenuEntry> out;
    auto add = [&](const char* id, const char* en, const QString& zh, const char* icon, bool checked = false) {
        out << AiMenuEntry{QString::fromLatin1(id), bilingual(QString::fromUtf8(en), zh), checked, false,
                           QString::fromLatin1(icon)};
    };
    auto divider = [&] { out << AiMenuEntry{QString(), QString(), false, true}; };
    add("continueWriting", "Continue Writing", QStringLiteral("续写"), "arrow_forward");
    add("aiTemplate", "AI Template...", QStringLiteral("AI 模板..."), "dashboard");
    add("extractKeyPoints", "AI: Extract Key Points", QStringLiteral("AI: 提取要点"), "format_list_bulleted");
    add("extractActionItems", "AI: Extract Action Items", QStringLiteral("AI: 提取行动项"), "checklist");
    add("extractOutline", "AI: Generate Outline", QStringLiteral("AI: 生成大纲"), "segment");
    add("extractSummaryCard", "AI: Summary Card", QStringLiteral("AI: 摘要卡片"), "article");
    if (hasSelection) {
        divider();
        add("rewrite", "Rewrite", QStringLiteral("改写"), "edit_note");
        add("translate", "Translate", QStringLiteral("翻译"), "translate");
        add("summarize", "Summarize", QStringLiteral("总结"), "summarize");
        add("explain", "Explain", QStringLiteral("解释"), "help_outline");
        add("custom", "Ask AI…", QStringLiteral("告诉 AI 怎么做…"), "tune");
    }
    divider();
    add("toggleGhostText", "Writing Suggestions", QStringLiteral("写作建议"), "auto_fix_high", ghostTextOn);
    add("toggleRag", "Knowledge-Enhanced Writing", QStringLiteral("知识库增强写作"), "menu_book", ragOn);
    add("toggleTagAssistant", "Tag Assistant", QStringLiteral("标签助手"), "label", tagAssistantOn);
    divider();
    add("openAiChat", "AI Assistant", QStringLiteral("AI 助手"), "chat_bubble_outline");
    divider();
    add("knowledgeOrganizer", "Knowledge Organizer", QStringLiteral("知识库整理"), "auto_fix_high");
    return out;
}
