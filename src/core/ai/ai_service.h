#pragma once
// The one road from any feature to a language model. It builds the main,
// the embedding and the backup provider from the user's configuration, runs
// every completion through the failover step, keeps the last 100 calls for
// the usage panel, and offers the model lists and connection tests of the
// settings.
//
// Threading: the UI thread. A call takes the providers as they are when it
// starts; a later init or switch does not change them under it.
#include "core/ai/ai_config.h"
#include "core/ai/ai_provider.h"
#include "core/ai/ai_types.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class AiService {
public:
    static AiService& instance();
    AiService();
    ~AiService();
    AiService(const AiService&) = delete;
    AiService& operator=(const AiService&) = delete;

    // The main provider; null while AI is off or not configured.
    AiProvider* provider() const { return provider_.get(); }
    // A separate provider for embeddings; null: the main one serves them.
    AiProvider* embeddingProvider() const { return embeddingProvider_.get(); }
    AiProvider* backupProvider() const { return backupProvider_.get(); }
    // The configuration last given to init; before that AiConfig::initial().
    const AiConfig& config() const { return config_; }

    // Builds the providers. Failures are logged, never thrown. A main
    // provider set before is not disposed (switchProvider does that).
    QCoro::Task<void> init(AiConfig config, std::optional<AiConfig> backup = std::nullopt);
    // Disposes the main and the backup provider, then runs init.
    QCoro::Task<void> switchProvider(AiConfig config, std::optional<AiConfig> backup = std::nullopt);
    // Disposes and drops every provider (the application quits); the
    // configuration stays.
    void dispose();

    QCoro::Task<AiResult> complete(AiRequest request, QString usageLabel = QStringLiteral("other"));
    // Streams the answer's pieces into `onPiece`; ends when the answer does,
    // throws its failure, and ends quietly when `cancel` is cancelled.
    QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiCancelToken cancel = {},
                                     QString usageLabel = QStringLiteral("other"));
    // The same as a stream that starts when listened to.
    AiTextStream streamOf(AiRequest request, QString usageLabel = QStringLiteral("other"));
    // Without a main provider: {"text": "AI provider not available.", "content": []}.
    QCoro::Task<Json> completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools);
    // None without a provider that embeds. No failover, no usage record.
    QCoro::Task<std::optional<AiEmbedResult>> embed(AiEmbedRequest request);
    bool supportsEmbedding() const;

    // Oldest first, at most 100.
    QList<AiUsageEvent> recentUsage() const { return usage_; }
    // Tests that shared the service leave it as they found it.
    void clearUsage() { usage_.clear(); }

    // Masks keys (their shapes and the configured keys themselves), bearer
    // and authorisation values and URL query strings.
    static QString sanitizeError(const QString& text);

    // Never fail: an empty list or false stands for any failure.
    QCoro::Task<QList<AiModelInfo>> listModels();
    QCoro::Task<QList<AiModelInfo>> listModelsFor(AiConfig config);
    QCoro::Task<QList<AiModelInfo>> listEmbeddingModels();
    QCoro::Task<bool> testConnection();
    QCoro::Task<bool> testConnectionFor(AiConfig config);
    QCoro::Task<bool> testEmbeddingConnection();

    // How providers are made; tests put stand-ins in.
    using ProviderFactory = std::function<std::shared_ptr<AiProvider>(const AiConfig& config)>;
    static std::shared_ptr<AiProvider> createProvider(const AiConfig& config);
    void setProviderFactory(ProviderFactory factory);

    // Called after every change of the providers (init, switch, dispose).
    int onProvidersChanged(std::function<void()> listener);
    void removeListener(int id);

private:
    void record(AiUsageEvent event);
    void updateEmbeddingProvider(const AiConfig& config);
    void updateBackupProvider(const std::optional<AiConfig>& backup);
    std::shared_ptr<AiProvider> make(const AiConfig& config) const;
    void notifyChanged();

    std::shared_ptr<AiProvider> provider_;
    std::shared_ptr<AiProvider> embeddingProvider_;
    std::shared_ptr<AiProvider> backupProvider_;
    AiConfig config_;
    QList<AiUsageEvent> usage_;
    ProviderFactory factory_;
    QList<std::pair<int, std::function<void()>>> listeners_;
    int nextListener_ = 0;
};
