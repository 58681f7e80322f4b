#pragma once
// The provider interface that the OpenAI-compatible, Ollama and Anthropic
// providers implement, and the streamed answer's types. Only AiService calls
// a provider.
#include "core/ai/ai_types.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

// The listener's side of a running stream: cancelling stops the reading and
// ends the stream without a failure. Hooks run once, on the first cancel.
class AiCancel {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Runs `hook` at the cancel (at once when already cancelled); the id
    // removes it again.
    int onCancel(std::function<void()> hook);
    void removeHook(int id);

private:
    bool cancelled_ = false;
    int nextId_ = 0;
    QList<std::pair<int, std::function<void()>>> hooks_;
};
using AiCancelToken = std::shared_ptr<AiCancel>;

using AiPieceSink = std::function<void(const QString& piece)>;
using AiUsageSink = std::function<void(int inputTokens, int outputTokens)>;

// A stream of text pieces that starts when listened to: the task ends when
// the stream ends (or is cancelled) and throws its failure.
using AiTextStream = std::function<QCoro::Task<void>(AiPieceSink onPiece, AiCancelToken cancel)>;

class AiProvider {
public:
    virtual ~AiProvider() = default;

    // "openai-compatible", "ollama" or "anthropic".
    virtual QString id() const = 0;
    virtual bool supportsEmbedding() const = 0;
    // Every failure is an AiProviderException.
    virtual QCoro::Task<AiResult> complete(AiRequest request) = 0;
    // The answer's pieces, thinking removed, in order; `onUsage` gets the
    // token counts when the service reports them.
    virtual QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                             AiCancelToken cancel) = 0;
    // Messages and tools in this provider's tool-calling shape; the decoded
    // response in the shape its adapter reads.
    virtual QCoro::Task<Json> completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools) = 0;
    // None when the provider has no embeddings.
    virtual QCoro::Task<std::optional<AiEmbedResult>> embed(AiEmbedRequest request) = 0;
    // Never fail: an empty list or false stands for any failure.
    virtual QCoro::Task<QList<AiModelInfo>> listModels() = 0;
    virtual QCoro::Task<bool> testConnection() = 0;
    // Closes the HTTP client; calls already running finish on their own.
    virtual void dispose() = 0;
};
