#pragma once
// A provider whose answers a test sets, and a guard that makes it the shared
// AI service's main provider for one test.
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_store.h"
#include "utils/coro.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class FakeAiProvider : public AiProvider {
public:
    explicit FakeAiProvider(QString name = QStringLiteral("fake")) : name_(std::move(name)) {}

    QString id() const override { return name_; }
    bool supportsEmbedding() const override { return embeds; }
    QCoro::Task<AiResult> complete(AiRequest request) override {
        ++calls;
        requests << request;
        if (failure) std::rethrow_exception(failure);
        co_return result;
    }
    QCoro::Task<void> completeStream(AiRequest request, AiPieceSink onPiece, AiUsageSink onUsage,
                                     AiCancelToken cancel) override {
        ++calls;
        requests << request;
        for (const QString& p : pieces) {
            if (cancel && cancel->isCancelled()) co_return;
            onPiece(p);
        }
        if (usage && onUsage) onUsage(usage->first, usage->second);
        if (failure) std::rethrow_exception(failure);
    }
    QCoro::Task<Json> completeWithTools(QList<Json>, QString, QList<Json>) override {
        ++calls;
        if (failure) std::rethrow_exception(failure);
        co_return toolAnswer;
    }
    QCoro::Task<std::optional<AiEmbedResult>> embed(AiEmbedRequest request) override {
        ++calls;
        embedRequests << request;
        if (failure) std::rethrow_exception(failure);
        if (!embedder) co_return std::nullopt;
        std::optional<AiEmbedResult> out = embedder(request);
        co_return out;
    }
    QCoro::Task<QList<AiModelInfo>> listModels() override { co_return models; }
    QCoro::Task<bool> testConnection() override { co_return connects; }
    void dispose() override { disposed = true; }

    QString name_;
    bool embeds = true;
    AiResult result;
    QStringList pieces;
    std::optional<std::pair<int, int>> usage;
    std::exception_ptr failure;
    Json toolAnswer = Json::object();
    std::function<std::optional<AiEmbedResult>(const AiEmbedRequest&)> embedder;
    QList<AiModelInfo> models;
    bool connects = true;
    bool disposed = false;
    int calls = 0;
    QList<AiRequest> requests;
    QList<AiEmbedRequest> embedRequests;
};

// Makes `provider` the main provider of AiService::instance() while it lives.
class ScopedFakeAiProvider {
public:
    explicit ScopedFakeAiProvider(std::shared_ptr<FakeAiProvider> provider, AiConfig config = configured())
        : provider_(std::move(provider)) {
        AiService::instance().setProviderFactory([p = provider_](const AiConfig&) { return p; });
        coro::waitFor(AiService::instance().init(config));
    }
    ~ScopedFakeAiProvider() {
        AiService::instance().clearUsage();
        AiService::instance().setProviderFactory({});
        coro::waitFor(AiService::instance().init(AiConfig::initial()));
    }
    ScopedFakeAiProvider(const ScopedFakeAiProvider&) = delete;
    ScopedFakeAiProvider& operator=(const ScopedFakeAiProvider&) = delete;

    static AiConfig configured() {
        AiConfig c = AiConfig::initial();
        c.enabled = true;
        c.embeddingModel = QStringLiteral("embed-model");
        return c;
    }

private:
    std::shared_ptr<FakeAiProvider> provider_;
};

// The sealed files of an embedding store kept in `blobs`, which must outlive
// the store; `written` hears each key written.
inline EmbeddingSeal memoryEmbeddingSeal(QHash<QString, QByteArray>& blobs, std::function<void(const QString&)> written = {}) {
    QHash<QString, QByteArray>* held = &blobs;
    EmbeddingSeal seal;
    seal.write = [held, written](QString key, QByteArray bytes) -> QCoro::Task<void> {
        if (written) written(key);
        held->insert(key, bytes);
        co_return;
    };
    seal.read = [held](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        std::optional<QByteArray> out;
        if (held->contains(key)) out = held->value(key);
        co_return out;
    };
    seal.remove = [held](QString key) -> QCoro::Task<void> {
        held->remove(key);
        co_return;
    };
    return seal;
}
