#pragma once
// Structured text derived from a whole note (action items, key points, an
// outline, a summary card), streamed as a queued AI job like the writing
// actions.
#include "core/ai/pipeline/ai_job_scheduler.h"
#include "core/ai/writing/ai_text_broadcast.h"

#include <QtCore/QString>

#include <optional>

class AiService;

enum class AiExtractionType { actionItems, keyPoints, outline, summaryCard };
QString aiExtractionTypeName(AiExtractionType type);
// By the name the editor uses ("actionItems", ...); none for another name.
std::optional<AiExtractionType> aiExtractionTypeFromName(const QString& name);

using AiExtractionHandle = AiTextHandle;

class AiExtractionService {
public:
    static constexpr int kMaxContentChars = 10000;

    static AiExtractionService& instance();
    AiExtractionService();
    AiExtractionService(AiService& ai, AiJobScheduler& scheduler);

    // Throws AiProviderException before queuing: "AI provider is not
    // configured", "No content to extract from".
    AiExtractionHandle extract(QString content, std::optional<QString> noteId, std::optional<QString> noteTitle,
                               AiExtractionType type);
    void cancel(const QString& jobId);

    static QString systemPrompt(AiExtractionType type, bool cjk);

private:
    AiService& ai_;
    AiJobScheduler& scheduler_;
};
