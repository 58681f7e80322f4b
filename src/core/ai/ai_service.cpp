#include "core/ai/ai_service.h"

#include "core/ai/ai_failover.h"
#include "core/ai/ai_log.h"
#include "core/ai/ai_secrets.h"
#include "core/ai/providers/anthropic_provider.h"
#include "core/ai/providers/ollama_provider.h"
#include "core/ai/providers/openai_compatible_provider.h"

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>

namespace tessik::detail_ai_service {

AiProviderException notConfigured() {
    return AiProviderException(QStringLiteral("AI provider is not configured"));
}

QString textOf(const std::exception& e) {
    return AiService::sanitizeError(QString::fromUtf8(e.what()));
}

// A provider's stream as a cold stream, the provider kept alive for it.
AiTextStream providerStream(std::shared_ptr<AiProvider> provider, AiRequest request, AiUsageSink onUsage) {
    return [provider = std::move(provider), request = std::move(request), onUsage = std::move(onUsage)](
               AiPieceSink sink, AiCancelToken cancel) {
        return provider->completeStream(request, std::move(sink), onUsage, std::move(cancel));
    };
}

}  // namespace tessik::detail_ai_service

AiService& AiService::instance() {
    static AiService service;
    return service;
}

AiService::AiService() : config_(AiConfig::initial()) {}

AiService::~AiService() = default;

std::shared_ptr<AiProvider> AiService::createProvider(const AiConfig& c) {
    switch (c.providerType) {
        case AiProviderType::anthropic:
            return std::make_shared<AnthropicProvider>(c.baseUrl, c.apiKey, c.model);
        case AiProviderType::ollama:
            return std::make_shared<OllamaProvider>(c.baseUrl, c.model);
        case AiProviderType::openaiCompatible:
            return std::make_shared<OpenAiCompatibleProvider>(c.baseUrl, c.apiKey, c.model, c.forceVision);
    }
    return nullptr;
}

void AiService::setProviderFactory(ProviderFactory factory) { factory_ = std::move(factory); }

std::shared_ptr<AiProvider> AiService::make(const AiConfig& config) const {
    return factory_ ? factory_(config) : createProvider(config);
}

QCoro::Task<void> AiService::init(AiConfig config, std::optional<AiConfig> backup) {
    config_ = config;
    QStringList keys{config.apiKey, config.embeddingApiKey};
    if (backup) keys << backup->apiKey;
    ai_secrets::setConfiguredKeys(keys);
    if (config.isConfigured()) {
        try {
            provider_ = make(config);
            updateEmbeddingProvider(config);
            updateBackupProvider(backup);
        } catch (const std::exception& e) {
            qCDebug(lcAi).noquote() << "[AiService] init failed: " + tessik::detail_ai_service::textOf(e);
            provider_.reset();
        }
    } else {
        provider_.reset();
        if (embeddingProvider_) embeddingProvider_->dispose();
        embeddingProvider_.reset();
        if (backupProvider_) backupProvider_->dispose();
        backupProvider_.reset();
    }
    notifyChanged();
    co_return;
}

void AiService::updateEmbeddingProvider(const AiConfig& config) {
    if (embeddingProvider_) embeddingProvider_->dispose();
    embeddingProvider_.reset();
    if (!config.hasIndependentEmbeddingProvider()) return;
    try {
        const AiProviderType type = aiProviderTypeFromPreset(config.embeddingProviderType);
        const QString url = config.embeddingBaseUrl.isEmpty() ? AiConfig::defaultUrlForPreset(config.embeddingProviderType)
                                                              : config.embeddingBaseUrl;
        if (url.isEmpty() || type == AiProviderType::anthropic) return;
        AiConfig embedding;
        embedding.providerType = type;
        embedding.baseUrl = url;
        embedding.apiKey = config.embeddingApiKey;
        embedding.enabled = true;
        embeddingProvider_ = make(embedding);
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] embedding provider init failed: " + tessik::detail_ai_service::textOf(e);
        embeddingProvider_.reset();
    }
}

void AiService::updateBackupProvider(const std::optional<AiConfig>& backup) {
    if (backupProvider_) backupProvider_->dispose();
    backupProvider_.reset();
    if (!backup || !backup->isConfigured()) return;
    try {
        backupProvider_ = make(*backup);
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] backup provider init failed: " + tessik::detail_ai_service::textOf(e);
        backupProvider_.reset();
    }
}

QCoro::Task<void> AiService::switchProvider(AiConfig config, std::optional<AiConfig> backup) {
    if (provider_) provider_->dispose();
    provider_.reset();
    if (backupProvider_) backupProvider_->dispose();
    backupProvider_.reset();
    co_await init(std::move(config), std::move(backup));
}

void AiService::dispose() {
    for (auto* p : {&provider_, &embeddingProvider_, &backupProvider_}) {
        if (*p) (*p)->dispose();
        p->reset();
    }
    notifyChanged();
}

void AiService::record(AiUsageEvent event) {
    usage_.append(std::move(event));
    while (usage_.size() > 100) usage_.removeFirst();
}

QCoro::Task<AiResult> AiService::complete(AiRequest request, QString usageLabel) {
    if (!provider_) throw tessik::detail_ai_service::notConfigured();
    std::shared_ptr<AiProvider> main = provider_;
    std::shared_ptr<AiProvider> backup = backupProvider_;
    QElapsedTimer watch;
    watch.start();
    std::function<QCoro::Task<AiResult>()> primary = [main, request] { return main->complete(request); };
    std::function<QCoro::Task<AiResult>()> fallback;
    if (backup) fallback = [backup, request] { return backup->complete(request); };
    std::exception_ptr failure;
    try {
        AiResult result = co_await AiFailover::run<AiResult>(primary, fallback);
        record({usageLabel, true, watch.elapsed(), result.inputTokens, result.outputTokens});
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    record({usageLabel, false, watch.elapsed(), 0, 0});
    std::rethrow_exception(failure);
}

QCoro::Task<void> AiService::completeStream(AiRequest request, AiPieceSink onPiece, AiCancelToken cancel,
                                            QString usageLabel) {
    if (!provider_) throw tessik::detail_ai_service::notConfigured();
    if (!cancel) cancel = std::make_shared<AiCancel>();
    std::shared_ptr<AiProvider> main = provider_;
    std::shared_ptr<AiProvider> backup = backupProvider_;
    QElapsedTimer watch;
    watch.start();
    auto tokens = std::make_shared<std::pair<int, int>>(0, 0);
    AiUsageSink onUsage = [tokens](int in, int out) { *tokens = {in, out}; };
    AiTextStream primary = tessik::detail_ai_service::providerStream(main, request, onUsage);
    AiTextStream fallback;
    if (backup) fallback = tessik::detail_ai_service::providerStream(backup, request, onUsage);
    AiTextStream stream = AiFailover::stream(primary, fallback);
    std::exception_ptr failure;
    try {
        co_await stream(onPiece, cancel);
    } catch (...) {
        failure = std::current_exception();
    }
    if (cancel->isCancelled()) co_return;
    record({usageLabel, !failure, watch.elapsed(), tokens->first, tokens->second});
    if (failure) std::rethrow_exception(failure);
}

AiTextStream AiService::streamOf(AiRequest request, QString usageLabel) {
    return [this, request = std::move(request), usageLabel = std::move(usageLabel)](AiPieceSink sink,
                                                                                  AiCancelToken cancel) {
        return completeStream(request, std::move(sink), std::move(cancel), usageLabel);
    };
}

QCoro::Task<Json> AiService::completeWithTools(QList<Json> messages, QString systemPrompt, QList<Json> tools) {
    if (!provider_) {
        Json answer = Json::object();
        answer["text"] = "AI provider not available.";
        answer["content"] = Json::array();
        co_return answer;
    }
    std::shared_ptr<AiProvider> main = provider_;
    std::shared_ptr<AiProvider> backup = backupProvider_;
    QElapsedTimer watch;
    watch.start();
    std::function<QCoro::Task<Json>()> primary = [main, messages, systemPrompt, tools] {
        return main->completeWithTools(messages, systemPrompt, tools);
    };
    std::function<QCoro::Task<Json>()> fallback;
    if (backup) {
        fallback = [backup, messages, systemPrompt, tools] { return backup->completeWithTools(messages, systemPrompt, tools); };
    }
    std::exception_ptr failure;
    try {
        Json out = co_await AiFailover::run<Json>(primary, fallback);
        record({QStringLiteral("tool_call"), true, watch.elapsed(), 0, 0});
        co_return out;
    } catch (...) {
        failure = std::current_exception();
    }
    record({QStringLiteral("tool_call"), false, watch.elapsed(), 0, 0});
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<AiEmbedResult>> AiService::embed(AiEmbedRequest request) {
    std::shared_ptr<AiProvider> p = embeddingProvider_ ? embeddingProvider_ : provider_;
    if (!p || !p->supportsEmbedding()) co_return std::nullopt;
    std::optional<AiEmbedResult> result = co_await p->embed(std::move(request));
    co_return result;
}

bool AiService::supportsEmbedding() const {
    const AiProvider* p = embeddingProvider_ ? embeddingProvider_.get() : provider_.get();
    return p && p->supportsEmbedding();
}

QString AiService::sanitizeError(const QString& text) { return ai_secrets::sanitize(text); }

QCoro::Task<QList<AiModelInfo>> AiService::listModels() {
    std::shared_ptr<AiProvider> p = provider_;
    QList<AiModelInfo> out;
    if (!p) co_return out;
    try {
        out = co_await p->listModels();
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] listModels failed: " + tessik::detail_ai_service::textOf(e);
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<AiModelInfo>> AiService::listEmbeddingModels() {
    std::shared_ptr<AiProvider> p = embeddingProvider_ ? embeddingProvider_ : provider_;
    QList<AiModelInfo> out;
    if (!p) co_return out;
    try {
        out = co_await p->listModels();
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] listEmbeddingModels failed: " + tessik::detail_ai_service::textOf(e);
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<AiModelInfo>> AiService::listModelsFor(AiConfig config) {
    QList<AiModelInfo> out;
    if (!config.isConfigured()) co_return out;
    ai_secrets::TemporaryKey key(config.apiKey);
    std::shared_ptr<AiProvider> p;
    try {
        p = make(config);
        out = co_await p->listModels();
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] listModelsFor failed: " + tessik::detail_ai_service::textOf(e);
        out.clear();
    }
    if (p) p->dispose();
    co_return out;
}

QCoro::Task<bool> AiService::testConnection() {
    std::shared_ptr<AiProvider> p = provider_;
    if (!p) co_return false;
    try {
        co_return co_await p->testConnection();
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] testConnection failed: " + tessik::detail_ai_service::textOf(e);
    }
    co_return false;
}

QCoro::Task<bool> AiService::testEmbeddingConnection() {
    std::shared_ptr<AiProvider> p = embeddingProvider_ ? embeddingProvider_ : provider_;
    if (!p) co_return false;
    try {
        co_return co_await p->testConnection();
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] testEmbeddingConnection failed: " + tessik::detail_ai_service::textOf(e);
    }
    co_return false;
}

QCoro::Task<bool> AiService::testConnectionFor(AiConfig config) {
    if (!config.isConfigured()) co_return false;
    ai_secrets::TemporaryKey key(config.apiKey);
    std::shared_ptr<AiProvider> p;
    bool ok = false;
    try {
        p = make(config);
        ok = co_await p->testConnection();
    } catch (const std::exception& e) {
        qCDebug(lcAi).noquote() << "[AiService] testConnectionFor failed: " + tessik::detail_ai_service::textOf(e);
        ok = false;
    }
    if (p) p->dispose();
    co_return ok;
}

int AiService::onProvidersChanged(std::function<void()> listener) {
    const int id = ++nextListener_;
    listeners_.append({id, std::move(listener)});
    return id;
}

void AiService::removeListener(int id) {
    listeners_.removeIf([id](const auto& entry) { return entry.first == id; });
}

void AiService::notifyChanged() {
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener();
}
