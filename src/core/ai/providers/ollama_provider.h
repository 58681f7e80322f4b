#pragma once
// An Ollama server, as a rule the user's own machine: no key, its own chat,
// embedding and model-list routes.
#include "core/ai/ai_provider.h"
#include "core/ai/providers/provider_http.h"
#include "core/http/platform_client.h"

#include <memory>

class OllamaProvider final : public AiProvider {
public:
    OllamaProvider(QString baseUrl, QString model, std::shared_ptr<HttpClient> client = createPlatformHttpClient());

    QString id() const override { return QStringLiteral("ollama"); }
    bool supportsEmbedding() const override { return true; }
    QCoro::Task<AiResult> complete(AiRequest request) override;
    QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                     AiCancelToken cancel) override;
    QCoro::Task<Json> completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools) override;
    QCoro::Task<std::optional<AiEmbedResult>> embed(AiEmbedRequest request) override;
    QCoro::Task<QList<AiModelInfo>> listModels() override;
    QCoro::Task<bool> testConnection() override;
    void dispose() override { client_.reset(); }

    Json buildChatBody(const AiRequest& request, bool stream) const;
    // The messages of a tool-calling turn in the server's own shape.
    static Json toolMessages(const QList<Json>& messages, const QString& systemPrompt);
    void setTimeouts(AiTimeouts timeouts) { timeouts_ = timeouts; }

private:
    QString baseUrl_;
    QString model_;
    std::shared_ptr<HttpClient> client_;
    AiTimeouts timeouts_{std::chrono::seconds(90), std::chrono::seconds(5), std::chrono::seconds(90),
                         std::chrono::seconds(90), std::chrono::seconds(5)};
};
