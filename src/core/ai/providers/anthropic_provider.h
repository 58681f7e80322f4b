#pragma once
// The Anthropic Messages API. It has no embeddings and no model-list route:
// its models are a fixed list.
#include "core/ai/ai_provider.h"
#include "core/ai/providers/provider_http.h"
#include "core/http/platform_client.h"

#include <memory>

class AnthropicProvider final : public AiProvider {
public:
    AnthropicProvider(QString baseUrl, QString apiKey, QString model,
                      std::shared_ptr<HttpClient> client = createPlatformHttpClient());

    QString id() const override { return QStringLiteral("anthropic"); }
    bool supportsEmbedding() const override { return false; }
    QCoro::Task<AiResult> complete(AiRequest request) override;
    QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                     AiCancelToken cancel) override;
    QCoro::Task<Json> completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools) override;
    QCoro::Task<std::optional<AiEmbedResult>> embed(AiEmbedRequest request) override;
    QCoro::Task<QList<AiModelInfo>> listModels() override;
    QCoro::Task<bool> testConnection() override;
    void dispose() override { client_.reset(); }

    // JSON mode pre-fills the answer with this text, which is put back in
    // front of it: every JSON-mode caller reads an object.
    static QString jsonPrefill() { return QStringLiteral("{"); }
    Json buildBody(const AiRequest& request, bool stream) const;
    static QList<AiModelInfo> knownModels();
    void setTimeouts(AiTimeouts timeouts) { timeouts_ = timeouts; }

private:
    HttpHeaders headers() const;
    QString url() const { return baseUrl_ + QStringLiteral("/v1/messages"); }

    QString baseUrl_;
    QString apiKey_;
    QString model_;
    std::shared_ptr<HttpClient> client_;
    AiTimeouts timeouts_;
};
