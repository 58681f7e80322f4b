#pragma once
// The editor's AI writing commands as streamed answers: continue, rewrite,
// translate, summarise, explain, a free instruction, follow-ups on an
// earlier result and ghost text. Each request is checked at once and queued
// as one job of the AI job scheduler; the caller gets the job id and the
// stream of the answer's pieces.
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/pipeline/ai_job_scheduler.h"
#include "core/ai/rag/rag_service.h"
#include "core/ai/writing/ai_text_broadcast.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class AiService;

// What an AI writing run does with the text at the caret or the selection.
// The value's name is also the job label.
enum class AiWritingAction { continueWriting, rewrite, translate, summarize, explain, custom };
QString aiWritingActionName(AiWritingAction action);

enum class AiTranslateLanguage { chinese, english, japanese, korean, french, spanish };
struct AiTranslateLanguageInfo {
    QString code;
    QString label;        // the language's own name
    QString englishName;  // also what the prompt names
};
AiTranslateLanguageInfo aiTranslateLanguageInfo(AiTranslateLanguage language);

using AiWritingHandle = AiTextHandle;

struct AiWritingOptions {
    QString customInstruction;
    std::optional<AiTranslateLanguage> targetLanguage;  // english when absent
    bool useRag = false;
    std::optional<QHash<QString, EmbedNote>> noteMap;
};

class AiWritingService {
public:
    static constexpr int kMaxTextChars = 8000;
    static constexpr int kMaxCompletionContext = 2000;

    static AiWritingService& instance();
    AiWritingService();
    // Another AI service, scheduler or retrieval (tests).
    AiWritingService(AiService& ai, AiJobScheduler& scheduler, RagService* rag);

    // Throws AiProviderException before anything is queued: "AI provider is
    // not configured", "No text selected".
    AiWritingHandle request(AiWritingAction action, std::optional<QString> noteId, std::optional<QString> noteTitle,
                            QString text, AiWritingOptions options = {});
    AiWritingHandle requestWithHistory(AiWritingAction action, QString instruction, QList<AiMessage> history,
                                       std::optional<QString> noteId);
    // Ghost text; throws "No context for completion" for a blank context.
    AiWritingHandle requestCompletion(QString context, std::optional<QString> noteId, std::optional<QString> noteTitle);
    void cancel(const QString& jobId);

    // Exact, case-sensitive; none for "" or an unknown code.
    static std::optional<AiTranslateLanguage> langFromCode(const QString& code);
    // More CJK units (U+4E00–9FFF, U+3400–4DBF, U+3000–303F) than ASCII letters.
    static bool isCjkDominant(const QString& text);
    static QString systemPrompt(AiWritingAction action, bool cjk);
    static QString buildUserPrompt(AiWritingAction action, const QString& instruction, bool cjk,
                                   const std::optional<QString>& noteTitle, AiTranslateLanguage target,
                                   const QString& text);

    // Language code of the current translation target; none until the user
    // picked one. The settings save reads it.
    std::optional<QString> currentTranslationTarget() const { return target_; }
    void setTranslationTarget(std::optional<QString> languageCode) { target_ = std::move(languageCode); }
    std::optional<AiTranslateLanguage> translateTarget() const { return langFromCode(target_.value_or(QString())); }

    // The sources retrieved for the latest request.
    const QList<RagSource>& lastRagSources() const { return lastRagSources_; }

private:
    AiWritingHandle queue(QString label, std::optional<QString> noteId, bool supersede, AiRequest request,
                          std::optional<QString> ragQuery, std::optional<QHash<QString, EmbedNote>> noteMap);

    AiService& ai_;
    AiJobScheduler& scheduler_;
    RagService* rag_;
    std::optional<QString> target_;
    QList<RagSource> lastRagSources_;
    int generation_ = 0;
};

// Runs a queued AI job's request as a stream into the handle: pieces until
// the job is cancelled, then the end; an error on the stream, then to the
// scheduler. A retry whose stream is already closed ends without a call.
QCoro::Task<void> streamJobInto(AiService& ai, std::shared_ptr<AiJob> job, AiRequest request, AiTextStreamPtr stream);
// The close and error callbacks every such job carries.
void attachStreamCallbacks(AiJob& job, const AiTextStreamPtr& stream);
