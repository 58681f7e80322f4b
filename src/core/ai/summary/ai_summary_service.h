#pragma once
// A short plain-text summary of a note in one model call, kept for the rest
// of the process. The cache is keyed by the note and its text, so a note
// that changed is summarised again rather than described by its old text.
#include "core/ai/ai_types.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

class AiService;

struct AiSummaryResult {
    QString summary;
};

class AiSummaryService {
public:
    static constexpr int kMinContentChars = 30;
    static constexpr int kMaxContentChars = 6000;

    static AiSummaryService& instance();
    AiSummaryService();
    explicit AiSummaryService(AiService& ai);

    // Fails with AiProviderException: "AI provider is not configured",
    // "Note content is too short to summarize", or the provider's error.
    QCoro::Task<AiSummaryResult> getSummary(QString content, QString noteId, QString title);

    static QString buildUserPrompt(const QString& title, const QString& text, bool cjk);

private:
    AiService& ai_;
    QHash<QString, AiSummaryResult> cache_;
};
