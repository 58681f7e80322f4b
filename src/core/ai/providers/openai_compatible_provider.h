#pragma once
// Every service that speaks the OpenAI chat-completions protocol: the
// "openai", "deepseek", "qwen" and "doubao" presets and custom endpoints.
#include "core/ai/ai_provider.h"
#include "core/ai/providers/provider_http.h"
#include "core/http/platform_client.h"

#include <memory>

class OpenAiCompatibleProvider final : public AiProvider {
public:
    OpenAiCompatibleProvider(QString baseUrl, QString apiKey, QString model, bool forceVision,
                             std::shared_ptr<HttpClient> client = createPlatformHttpClient());

    QString id() const override { return QStringLiteral("openai-compatible"); }
    bool supportsEmbedding() const override { return true; }
    QCoro::Task<AiResult> complete(AiRequest request) override;
    QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                     AiCancelToken cancel) override;
    QCoro::Task<Json> completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools) override;
    QCoro::Task<std::optional<AiEmbedResult>> embed(AiEmbedRequest request) override;
    QCoro::Task<QList<AiModelInfo>> listModels() override;
    QCoro::Task<bool> testConnection() override;
    void dispose() override { client_.reset(); }

    // The request body; public for the tests of the wire format.
    Json buildChatBody(const AiRequest& request, bool stream) const;
    // Whether the model's name marks it as able to see pictures.
    static bool isVisionModel(const QString& model);
    void setTimeouts(AiTimeouts timeouts) { timeouts_ = timeouts; }

private:
    HttpHeaders headers() const;
    std::shared_ptr<HttpClient> client() const;

    QString baseUrl_;
    QString apiKey_;
    QString model_;
    bool forceVision_ = false;
    std::shared_ptr<HttpClient> client_;
    AiTimeouts timeouts_;
};
