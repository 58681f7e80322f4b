#include "widgets/ai/ai_popover.h"

#include "utils/bilingual.h"

QList<AiMenuEntry> buildAiFrostedMenuEntries(bool ghostTextOn, bool hasSelection, bool ragOn, bool tagAssistantOn) {
    QList<AiMenuEntry> out;
    auto add = [&](const char* id, const char* en, const QString& zh, bool checked = false) {
        out << AiMenuEntry{QString::fromLatin1(id), bilingual(QString::fromUtf8(en), zh), checked, false};
    };
    auto divider = [&] { out << AiMenuEntry{QString(), QString(), false, true}; };
    add("continueWriting", "Continue Writing", QStringLiteral("续写"));
    add("aiTemplate", "AI Template...", QStringLiteral("AI 模板..."));
    add("extractKeyPoints", "AI: Extract Key Points", QStringLiteral("AI: 提取要点"));
    add("extractActionItems", "AI: Extract Action Items", QStringLiteral("AI: 提取行动项"));
    add("extractOutline", "AI: Generate Outline", QStringLiteral("AI: 生成大纲"));
    add("extractSummaryCard", "AI: Summary Card", QStringLiteral("AI: 摘要卡片"));
    if (hasSelection) {
        divider();
        add("rewrite", "Rewrite", QStringLiteral("改写"));
        add("translate", "Translate", QStringLiteral("翻译"));
        add("summarize", "Summarize", QStringLiteral("总结"));
        add("explain", "Explain", QStringLiteral("解释"));
        add("custom", "Ask AI…", QStringLiteral("告诉 AI 怎么做…"));
    }
    divider();
    add("toggleGhostText", "Writing Suggestions", QStringLiteral("写作建议"), ghostTextOn);
    add("toggleRag", "Knowledge-Enhanced Writing", QStringLiteral("知识库增强写作"), ragOn);
    add("toggleTagAssistant", "Tag Assistant", QStringLiteral("标签助手"), tagAssistantOn);
    divider();
    add("openAiChat", "AI Assistant", QStringLiteral("AI 助手"));
    add("knowledgeOrganizer", "Knowledge Organizer", QStringLiteral("知识库整理"));
    return out;
}
