#pragma once
// Diagram source to a picture for the block, the exports, printing and the
// thumbnails. One render runs at a time in the whole process; equal requests
// made while one is under way share it; successful pictures are cached (50
// entries, 50 MiB) and a backend that throws is skipped for ten seconds.
#include "core/diagram/diagram_render_types.h"
#include "utils/clock.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QString>

#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class DiagramRenderService {
public:
    static constexpr int kMaxEntries = 50;
    static constexpr qint64 kMaxBytes = 52'428'800;
    static constexpr qint64 kDegradedMs = 10'000;

    explicit DiagramRenderService(std::vector<std::unique_ptr<DiagramRenderBackend>> backends,
                                  std::shared_ptr<const Clock> clock = Clock::system());
    ~DiagramRenderService();
    DiagramRenderService(const DiagramRenderService&) = delete;
    DiagramRenderService& operator=(const DiagramRenderService&) = delete;

    // The process-wide service, with the chain web page → command line →
    // placeholder (the web page's only where it is built in).
    static DiagramRenderService& instance();
    // Replaces the process-wide service (tests, start-up); gives back the old one.
    static std::unique_ptr<DiagramRenderService> exchangeInstance(std::unique_ptr<DiagramRenderService> next);

    // `options` is the render options map (an object; its key order and
    // number forms are part of the key) or null. Never fails for a backend's
    // sake: failures are results with diagnostics.
    QFuture<DiagramRenderResult> render(const QString& source, const QString& language = QStringLiteral("mermaid"),
                                        const Json& options = Json());
    QCoro::Task<DiagramRenderResult> renderAsync(QString source, QString language = QStringLiteral("mermaid"),
                                                 Json options = Json());

    // The cached picture of exactly this request, without rendering or
    // touching the cache's order.
    std::optional<DiagramRenderResult> peekCacheAny(const QString& source, const QString& language,
                                                    const Json& options = Json()) const;

    static QString cacheKey(const QString& source, const QString& language, const Json& options);
    static QString sourceKey(const QString& source, const QString& language, const Json& options);
    // PNG bytes plus two bytes per UTF-16 unit of the SVG.
    static qint64 entrySize(const DiagramRenderResult& result);

    int cachedCount() const { return static_cast<int>(lru_.size()); }
    qint64 cachedBytes() const { return cacheBytes_; }
    bool isProcessing() const { return processing_; }

private:
    struct CacheEntry {
        QString key;
        DiagramRenderResult result;
        qint64 sizeBytes = 0;
    };
    struct Request {
        QString key;
        QString source;
        QString language;
        Json options;
        std::shared_ptr<QPromise<DiagramRenderResult>> promise;
    };

    QCoro::Task<> workOffQueue();
    QCoro::Task<DiagramRenderResult> renderViaBackends(QString source, Json options);
    std::optional<DiagramRenderResult> takeFromCache(const QString& key);
    void putCache(const QString& key, const DiagramRenderResult& result, const QString& srcKey);

    std::vector<std::unique_ptr<DiagramRenderBackend>> backends_;
    std::shared_ptr<const Clock> clock_;
    // Most recently used last.
    std::list<CacheEntry> lru_;
    QHash<QString, std::list<CacheEntry>::iterator> cache_;
    qint64 cacheBytes_ = 0;
    QHash<QString, QString> sourceIndex_;
    QHash<QString, qint64> degradedUntilMs_;
    std::deque<Request> queue_;
    bool processing_ = false;
    QHash<QString, std::shared_ptr<QPromise<DiagramRenderResult>>> inFlight_;
    // Lets a worker that outlives the service (a test's) stop touching it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
