#include "core/ai/summary/ai_summary_service.h"

#include "core/ai/ai_service.h"
#include "core/ai/writing/ai_writing_service.h"

#include <QtCore/QCryptographicHash>

namespace tessik::detail_ai_summary {

const char* const kSummaryEnglish = "You are a note summarization assistant. Generate a concise summary (2-4 sentences) of the given note. Rules:\n1. Capture the main idea and key points.\n2. Keep the summary under 200 words.\n3. Write in the same language as the note.\n4. Do NOT add headers, bullet points, or markdown formatting.\n5. Output ONLY the summary text, nothing else.";
const char* const kSummaryChinese = "你是一个笔记摘要助手。为给定的笔记生成简洁的摘要（2-4句话）。\n规则：\n1. 抓住主要观点和关键信息。\n2. 摘要不超过200字。\n3. 用与笔记相同的语言书写。\n4. 不要添加标题、列表或任何 Markdown 格式。\n5. 只输出摘要文本，不要输出其他内容。";

QString cacheKey(const QString& noteId, const QString& content) {
    const QByteArray digest = QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex();
    return noteId + QLatin1Char('\n') + QString::fromLatin1(digest);
}

}  // namespace tessik::detail_ai_summary

AiSummaryService& AiSummaryService::instance() {
    static AiSummaryService service;
    return service;
}

AiSummaryService::AiSummaryService() : ai_(AiService::instance()) {}

AiSummaryService::AiSummaryService(AiService& ai) : ai_(ai) {}

QString AiSummaryService::buildUserPrompt(const QString& title, const QString& text, bool cjk) {
    const QString body = QStringLiteral("\n\n<note_content>\n") + text + QStringLiteral("\n</note_content>");
    if (cjk) return QStringLiteral("请总结以下笔记：\n\n标题：") + title + body;
    return QStringLiteral("Summarize this note:\n\nTitle: ") + title + body;
}

QCoro::Task<AiSummaryResult> AiSummaryService::getSummary(QString content, QString noteId, QString title) {
    using namespace tessik::detail_ai_summary;
    // Keyed by the text too: a deck built after an edit must not read the old summary.
    const QString key = cacheKey(noteId, content);
    if (const auto it = cache_.constFind(key); it != cache_.constEnd()) co_return *it;
    if (!ai_.provider()) throw AiProviderException(QStringLiteral("AI provider is not configured"));
    QString text = content.trimmed();
    if (text.size() < kMinContentChars) throw AiProviderException(QStringLiteral("Note content is too short to summarize"));
    if (text.size() > kMaxContentChars) text = text.left(kMaxContentChars);
    const bool cjk = AiWritingService::isCjkDominant(text);
    AiRequest r;
    r.systemPrompt = QString::fromUtf8(cjk ? kSummaryChinese : kSummaryEnglish);
    r.userPrompt = buildUserPrompt(title, text, cjk);
    if (!ai_.config().model.isEmpty()) r.model = ai_.config().model;
    r.temperature = 0.4;
    r.maxTokens = 512;
    QCoro::Task<AiResult> asking = ai_.complete(std::move(r));
    const AiResult result = co_await std::move(asking);
    AiSummaryResult out{result.text.trimmed()};
    cache_.insert(key, out);
    co_return out;
}
