#pragma once
// The provider-neutral vocabulary of every AI call: a request and its result,
// embeddings, model-list entries, the one error type and the usage record.
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>

enum class AiProviderType { ollama, openaiCompatible, anthropic };

// "ollama", "openaiCompatible" or "anthropic".
QString aiProviderTypeName(AiProviderType type);
// A settings preset id to its provider kind: "ollama" and "anthropic" are
// their own kinds, every other id (also "openai" and the empty one) speaks
// the OpenAI protocol. Exact and case-sensitive.
AiProviderType aiProviderTypeFromPreset(const QString& presetId);

struct AiMessage {
    QString role;  // "system", "user" or "assistant"
    QString content;

    Json toJson() const;
    // Throws TypeError when either member is missing or not a string.
    static AiMessage fromJson(const Json& obj);
    bool operator==(const AiMessage&) const = default;
};

struct AiRequest {
    QString systemPrompt{};  // empty: none is sent
    QString userPrompt{};
    QList<AiMessage> history{};  // oldest first, sent before the user's message
    std::optional<QString> model{};  // absent: the provider's configured model
    std::optional<double> temperature{};
    std::optional<int> maxTokens{};
    QStringList images{};  // data URLs ("data:<mime>;base64,<bytes>")
    bool jsonMode = false;
    bool disableThinking = false;
};

struct AiResult {
    QString text;  // thinking removed
    QString model;
    int inputTokens = 0;
    int outputTokens = 0;
    std::chrono::microseconds duration{0};

    QString toString() const;
};

struct AiEmbedRequest {
    QStringList input;  // all embedded in one call
    QString model;
};

struct AiEmbedResult {
    QList<QList<double>> vectors;
    QString model;  // as the response names it, else the request's
    int dims = 0;

    QString toString() const;
};

struct AiModelInfo {
    QString id;
    QString displayName;
    std::optional<qint64> size;  // bytes on disk (Ollama)
    std::optional<QDateTime> modifiedAt;

    QString toString() const { return QStringLiteral("AiModelInfo(") + id + QLatin1Char(')'); }
};

// The one failure of AI calls. The message is English; the failover step
// reads the status and the time-out flag.
class AiProviderException : public AppError {
public:
    explicit AiProviderException(QString message, std::optional<int> statusCode = std::nullopt,
                                 bool isTimeout = false);

    const QString& message() const { return en(); }
    std::optional<int> statusCode() const { return statusCode_; }
    bool isTimeout() const { return isTimeout_; }
    QString toString() const { return QStringLiteral("AiProviderException: ") + en(); }

private:
    std::optional<int> statusCode_;
    bool isTimeout_ = false;
};

struct AiUsageEvent {
    QString usageLabel;
    bool success = false;
    qint64 durationMs = 0;
    int inputTokens = 0;
    int outputTokens = 0;
};
