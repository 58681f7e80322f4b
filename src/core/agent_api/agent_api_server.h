#pragma once
// The Agent API's HTTP server: one per process. It checks the Host,
// authenticates the bearer token, applies the two rate limits and the
// declared body size, and dispatches by route to the handler slots the
// controller fills; it answers the status route itself.
#include "core/agent_api/agent_api_config.h"
#include "core/http/http_server.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One request as the handlers see it.
struct AgentApiRequest {
    std::shared_ptr<HttpExchange> exchange;
    QString method;
    // Without the query.
    QString path;
    QUrlQuery query;
};
using AgentApiRequestPtr = std::shared_ptr<AgentApiRequest>;
using AgentApiParams = QHash<QString, QString>;

// Completes with the response object; a "status" key (an integer) becomes
// the HTTP status and is not sent.
using AgentApiHandler = std::function<QCoro::Task<Json>(AgentApiRequestPtr, AgentApiParams)>;
// Writes its own response.
using AgentApiStreamHandler = std::function<QCoro::Task<void>(AgentApiRequestPtr, AgentApiParams)>;

// A body that was refused while it was read: too large (413) or not a JSON
// object in UTF-8 (400).
class AgentApiBodyError : public std::runtime_error {
public:
    AgentApiBodyError(int status, const QString& message, qint64 maxBytes = 0)
        : std::runtime_error(message.toStdString()), status_(status), message_(message), maxBytes_(maxBytes) {}
    int status() const { return status_; }
    const QString& message() const { return message_; }
    qint64 maxBytes() const { return maxBytes_; }

private:
    int status_;
    QString message_;
    qint64 maxBytes_;
};

// A sliding window of admitted requests.
class AgentApiRateLimiter {
public:
    AgentApiRateLimiter(int maxRequests, qint64 windowMs) : maxRequests_(maxRequests), windowMs_(windowMs) {}
    bool allow(qint64 nowMs);
    // Seconds until the oldest admitted request leaves the window, 1 to 60.
    int retryAfter(qint64 nowMs) const;
    void setMax(int maxRequests) { maxRequests_ = maxRequests; }

private:
    int maxRequests_;
    qint64 windowMs_;
    QList<qint64> timestamps_;
};

class AgentApiServer {
public:
    static constexpr qint64 maxRequestSize = 8 * 1024 * 1024;
    static constexpr qint64 maxBatchSize = 50 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kHandlerTimeout{60'000};

    static AgentApiServer& instance();
    AgentApiServer();
    ~AgentApiServer();

    // Nothing when running. Throws AppError when the port cannot be bound;
    // the server then stays stopped.
    QCoro::Task<void> start(AgentApiConfig config);
    // Drops every open connection.
    QCoro::Task<void> stop();
    bool isRunning() const;
    // The bound port (the configured one, or the one picked for port 0).
    quint16 port() const;
    // What the running server was started with: the port asked for (0 for
    // any) and whether it listens on every interface. None when stopped.
    std::optional<AgentApiConfig> runningConfig() const { return server_ ? config_ : std::nullopt; }
    int connectionCount() const { return server_ ? server_->connectionCount() : 0; }
    // SHA-256 of the certificate clients pin in remote mode, as
    // "AB:CD:..."; empty on loopback.
    QString certificateFingerprint() const { return fingerprint_; }

    AgentApiHandler listNotesHandler, getNoteHandler, createNoteHandler, updateNoteHandler, deleteNoteHandler,
        searchHandler, semanticSearchHandler, backlinksHandler, listTagsHandler, ensureTagsHandler, updateTagHandler,
        resolveLinksHandler, batchHandler, listRemindersHandler, createReminderHandler, updateReminderHandler,
        deleteReminderHandler, deleteTagHandler, uploadResourceHandler;
    AgentApiStreamHandler eventsHandler, aiChatHandler, mcpHandler;

    // The status route's "embedding" object; unset answers unavailable.
    std::function<Json()> embeddingStatus;

    // Test seams: the clock of the limiters, the timers of the handler
    // time-out and of the connections, the connection limits, the limiters'
    // sizes and the folder of the remote mode's certificate.
    void setClock(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }
    void setTimers(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    void setHttpLimits(HttpServerLimits limits) { httpLimits_ = limits; }
    void setRateLimits(int writesPerMinute, int readsPerMinute);
    void setCertificateFolder(QString folder) { certificateFolder_ = std::move(folder); }
    // Resets the limiters' windows (tests; a real process keeps them across restarts).
    void resetLimiters();

    // Writes a JSON response with an exact Content-Length.
    static void respondJson(HttpExchange& exchange, int status, const Json& body, const HttpHeaders& extra = {});

    // Whether `presented` equals `expected`, comparing SHA-256 digests in
    // constant time: neither content nor length shortens it.
    static bool tokensMatch(const QByteArray& presented, const QByteArray& expected);
    // Whether a Host header names this machine's loopback interface.
    static bool isLoopbackHost(const QByteArray& host);

private:
    struct Route {
        QString method;
        QRegularExpression pattern;
        AgentApiHandler AgentApiServer::*handler = nullptr;
        AgentApiStreamHandler AgentApiServer::*streamHandler = nullptr;
        bool status = false;
        QStringList paramNames;
    };
    void buildRoutes();
    void addRoute(const char* method, const char* path, AgentApiHandler AgentApiServer::*handler);
    void addStreamRoute(const char* method, const char* path, AgentApiStreamHandler AgentApiServer::*handler);
    QCoro::Task<void> handle(std::shared_ptr<HttpExchange> exchange);
    QCoro::Task<void> dispatch(AgentApiRequestPtr request, const Route* route, AgentApiParams params);
    QCoro::Task<Json> runWithTimeout(AgentApiHandler handler, AgentApiRequestPtr request, AgentApiParams params);
    bool authenticate(const HttpRequestHead& head) const;
    Json statusBody() const;

    std::unique_ptr<HttpServer> server_;
    std::optional<AgentApiConfig> config_;
    QList<Route> routes_;
    AgentApiRateLimiter writeLimiter_{60, 60'000};
    AgentApiRateLimiter readLimiter_{300, 60'000};
    std::shared_ptr<const Clock> clock_ = Clock::system();
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    HttpServerLimits httpLimits_;
    QString certificateFolder_;
    QString fingerprint_;
};
