#include "core/diagram/diagram_render_service.h"

#include "core/diagram/backends/mmdr_backend.h"
#include "core/diagram/backends/placeholder_backend.h"
#include "core/diagram/diagram_svg.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QStringList>

#include <exception>

namespace tessik::detail_diagram_render_service {

QString digest(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString optionsText(const Json& options) { return options.is_null() ? QString() : json::dumpString(options); }

QString levelName(DiagramDiagnosticLevel level) {
    return level == DiagramDiagnosticLevel::error ? QStringLiteral("error") : QStringLiteral("info");
}

DiagramDiagnostic info(QString message) { return DiagramDiagnostic{DiagramDiagnosticLevel::info, std::move(message)}; }
DiagramDiagnostic error(QString message) { return DiagramDiagnostic{DiagramDiagnosticLevel::error, std::move(message)}; }

QString messagesOf(const QList<DiagramDiagnostic>& list) {
    QStringList out;
    for (const DiagramDiagnostic& d : list) out << d.message;
    return out.join(QStringLiteral("; "));
}

std::shared_ptr<QPromise<DiagramRenderResult>> startedPromise() {
    auto p = std::make_shared<QPromise<DiagramRenderResult>>();
    p->start();
    return p;
}

QFuture<DiagramRenderResult> readyFuture(const DiagramRenderResult& result) {
    QPromise<DiagramRenderResult> p;
    p.start();
    p.addResult(result);
    p.finish();
    return p.future();
}

void complete(QPromise<DiagramRenderResult>& promise, const DiagramRenderResult& result) {
    if (promise.future().isFinished()) return;
    promise.addResult(result);
    promise.finish();
}

QString faultText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown fault");
    }
}

}  // namespace tessik::detail_diagram_render_service

QString DiagramDiagnostic::toString() const {
    return QStringLiteral("[DiagramDiagnosticLevel.%1] %2")
        .arg(tessik::detail_diagram_render_service::levelName(level), message);
}

bool DiagramRenderResult::hasErrors() const {
    for (const DiagramDiagnostic& d : diagnostics) {
        if (d.level == DiagramDiagnosticLevel::error) return true;
    }
    return false;
}

DiagramRenderResult DiagramRenderResult::asCached() const {
    DiagramRenderResult copy = *this;
    copy.fromCache = true;
    return copy;
}

DiagramRenderResult DiagramRenderResult::failure(QString backend, QString errorMessage) {
    DiagramRenderResult r;
    r.backend = std::move(backend);
    r.diagnostics << DiagramDiagnostic{DiagramDiagnosticLevel::error, std::move(errorMessage)};
    return r;
}

DiagramRenderService::DiagramRenderService(std::vector<std::unique_ptr<DiagramRenderBackend>> backends,
                                           std::shared_ptr<const Clock> clock)
    : backends_(std::move(backends)), clock_(clock ? std::move(clock) : Clock::system()) {}

DiagramRenderService::~DiagramRenderService() {
    *alive_ = false;
    // Nobody is left to render for the callers still waiting.
    for (Request& r : queue_) {
        tessik::detail_diagram_render_service::complete(*r.promise,
                                                        DiagramRenderResult::failure(QStringLiteral("none"),
                                                                                     QStringLiteral("Diagram service stopped")));
    }
}

DiagramRenderService& DiagramRenderService::instance() {
    return InstanceSlot<DiagramRenderService>::getOr([] {
        std::vector<std::unique_ptr<DiagramRenderBackend>> chain;
        chain.push_back(std::make_unique<MmdrBackend>());
        chain.push_back(std::make_unique<PlaceholderBackend>());
        return std::make_unique<DiagramRenderService>(std::move(chain));
    });
}

std::unique_ptr<DiagramRenderService> DiagramRenderService::exchangeInstance(std::unique_ptr<DiagramRenderService> next) {
    return InstanceSlot<DiagramRenderService>::exchange(std::move(next));
}

QString DiagramRenderService::cacheKey(const QString& source, const QString& language, const Json& options) {
    namespace d = tessik::detail_diagram_render_service;
    return d::digest(language + QStringLiteral("|0.0|") + d::optionsText(options) + QLatin1Char('|') + source);
}

QString DiagramRenderService::sourceKey(const QString& source, const QString& language, const Json& options) {
    namespace d = tessik::detail_diagram_render_service;
    return d::digest(language + QLatin1Char('|') + d::optionsText(options) + QLatin1Char('|') + source);
}

qint64 DiagramRenderService::entrySize(const DiagramRenderResult& result) {
    return (result.pngBytes ? result.pngBytes->size() : 0) + (result.svg ? 2 * qint64(result.svg->size()) : 0);
}

QFuture<DiagramRenderResult> DiagramRenderService::render(const QString& source, const QString& language,
                                                          const Json& options) {
    namespace d = tessik::detail_diagram_render_service;
    if (source.trimmed().isEmpty()) {
        DiagramRenderResult empty;
        empty.diagnostics << d::info(QStringLiteral("Empty diagram code"));
        return d::readyFuture(empty);
    }
    const QString key = cacheKey(source, language, options);
    if (auto hit = takeFromCache(key)) return d::readyFuture(*hit);
    if (auto it = inFlight_.constFind(key); it != inFlight_.cend()) return it.value()->future();

    auto promise = d::startedPromise();
    queue_.push_back(Request{key, source, language, options, promise});
    inFlight_.insert(key, promise);
    if (!processing_) {
        processing_ = true;
        // Runs on its own; the promise carries the answer to every caller.
        QCoro::Task<> worker = workOffQueue();
        Q_UNUSED(worker);
    }
    return promise->future();
}

QCoro::Task<DiagramRenderResult> DiagramRenderService::renderAsync(QString source, QString language, Json options) {
    QFuture<DiagramRenderResult> pending = render(source, language, options);
    co_return co_await pending;
}

std::optional<DiagramRenderResult> DiagramRenderService::takeFromCache(const QString& key) {
    auto it = cache_.find(key);
    if (it == cache_.end()) return std::nullopt;
    lru_.splice(lru_.end(), lru_, it.value());
    return it.value()->result.asCached();
}

std::optional<DiagramRenderResult> DiagramRenderService::peekCacheAny(const QString& source, const QString& language,
                                                                      const Json& options) const {
    const QString key = sourceIndex_.value(sourceKey(source, language, options));
    if (key.isEmpty()) return std::nullopt;
    auto it = cache_.constFind(key);
    if (it == cache_.cend()) return std::nullopt;
    return it.value()->result.asCached();
}

void DiagramRenderService::putCache(const QString& key, const DiagramRenderResult& result, const QString& srcKey) {
    const qint64 size = entrySize(result);
    if (auto old = cache_.find(key); old != cache_.end()) {
        cacheBytes_ -= old.value()->sizeBytes;
        lru_.erase(old.value());
        cache_.erase(old);
    }
    while (!lru_.empty() && (static_cast<int>(lru_.size()) >= kMaxEntries || cacheBytes_ + size > kMaxBytes)) {
        const QString evicted = lru_.front().key;
        cacheBytes_ -= lru_.front().sizeBytes;
        lru_.pop_front();
        cache_.remove(evicted);
        for (auto s = sourceIndex_.begin(); s != sourceIndex_.end();) {
            s = s.value() == evicted ? sourceIndex_.erase(s) : std::next(s);
        }
    }
    lru_.push_back(CacheEntry{key, result, size});
    cache_.insert(key, std::prev(lru_.end()));
    cacheBytes_ += size;
    sourceIndex_.insert(srcKey, key);
}

QCoro::Task<> DiagramRenderService::workOffQueue() {
    namespace d = tessik::detail_diagram_render_service;
    const std::shared_ptr<bool> alive = alive_;
    while (!queue_.empty()) {
        Request request = std::move(queue_.front());
        queue_.pop_front();
        if (!request.promise->future().isFinished()) {
            if (auto hit = takeFromCache(request.key)) {
                d::complete(*request.promise, *hit);
            } else {
                DiagramRenderResult result;
                try {
                    result = co_await renderViaBackends(request.source, request.options);
                } catch (...) {
                    // The chain catches each backend's faults; this is a fault of its own.
                    result = DiagramRenderResult::failure(QStringLiteral("none"), d::faultText(std::current_exception()));
                }
                if (!*alive) {
                    d::complete(*request.promise, result);
                    co_return;
                }
                if (result.hasPicture()) {
                    putCache(request.key, result, sourceKey(request.source, request.language, request.options));
                }
                d::complete(*request.promise, result);
            }
        }
        inFlight_.remove(request.key);
    }
    processing_ = false;
}

QCoro::Task<DiagramRenderResult> DiagramRenderService::renderViaBackends(QString source, Json options) {
    namespace d = tessik::detail_diagram_render_service;
    const std::shared_ptr<bool> alive = alive_;
    QList<DiagramDiagnostic> diagnostics;
    QString lastBackend = QStringLiteral("none");
    for (const auto& backend : backends_) {
        const QString name = backend->name();
        if (auto until = degradedUntilMs_.constFind(name);
            until != degradedUntilMs_.cend() && clock_->nowMs() < until.value()) {
            diagnostics << d::info(
                QStringLiteral("%1: skipped (degraded, retry after %2)")
                    .arg(name, QDateTime::fromMSecsSinceEpoch(until.value()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))));
            continue;
        }
        // A throwing availability check counts as a throwing render: the
        // backend is skipped for a while and the queue goes on.
        std::exception_ptr fault;
        bool available = false;
        try {
            available = co_await backend->isAvailable();
        } catch (...) {
            fault = std::current_exception();
        }
        if (!*alive) co_return DiagramRenderResult::failure(QStringLiteral("none"), QStringLiteral("Diagram service stopped"));
        if (!fault && !available) {
            qDebug().noquote() << "[DiagramService] Backend" << name << ": not available, skipping";
            diagnostics << d::info(name + QStringLiteral(": not available"));
            continue;
        }
        if (!fault) {
            qDebug().noquote() << "[DiagramService] Trying backend:" << name;
            try {
                DiagramRenderResult result = co_await backend->render(source, options);
                if (!*alive) co_return result;
                if (result.svg) {
                    // Sources come from synced notes and AI text: nothing that
                    // runs or reaches out leaves the service.
                    result.svg = diagram_svg::cleanSvg(*result.svg);
                    if (!result.hasPicture()) {
                        result.diagnostics << d::error(name + QStringLiteral(": the picture is not well-formed SVG"));
                    }
                }
                if (result.hasPicture()) {
                    degradedUntilMs_.remove(name);
                    qDebug().noquote() << "[DiagramService] Backend" << name << ": SUCCESS";
                    co_return result;
                }
                qDebug().noquote() << "[DiagramService] Backend" << name << ": failed —" << d::messagesOf(result.diagnostics);
                diagnostics << result.diagnostics;
                lastBackend = result.backend;
                continue;
            } catch (...) {
                fault = std::current_exception();
            }
            if (!*alive) co_return DiagramRenderResult::failure(QStringLiteral("none"), QStringLiteral("Diagram service stopped"));
        }
        const QString text = d::faultText(fault);
        qDebug().noquote() << "[DiagramService] Backend" << name << ": CRASH —" << text;
        degradedUntilMs_.insert(name, clock_->nowMs() + kDegradedMs);
        diagnostics << d::error(name + QStringLiteral(": ") + text);
        lastBackend = name;
    }
    if (diagnostics.isEmpty()) {
        diagnostics << d::error(QStringLiteral("No diagram render backend available"));
    } else {
        bool anyError = false;
        for (const DiagramDiagnostic& diag : diagnostics) anyError = anyError || diag.level == DiagramDiagnosticLevel::error;
        if (!anyError) diagnostics << d::error(QStringLiteral("All diagram backends failed"));
    }
    DiagramRenderResult out;
    out.diagnostics = diagnostics;
    out.backend = lastBackend;
    co_return out;
}
