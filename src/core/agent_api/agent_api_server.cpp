#include "core/agent_api/agent_api_server.h"

#include "core/agent_api/agent_api_log.h"
#include "core/agent_api/agent_api_tls.h"
#include "platform/app_paths.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QUrl>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <cmath>
#include <exception>
#include <optional>

namespace tessik::detail_agent_api_server {

const HttpHeaders& optionsHeaders() {
    // No Access-Control-Allow-Origin: a web page may not read what the API
    // answers, only local programs may.
    static const HttpHeaders headers = {{"Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS"},
                                        {"Access-Control-Allow-Headers", "Authorization, Content-Type"}};
    return headers;
}

bool isWriteMethod(const QString& method) {
    return method == QLatin1String("POST") || method == QLatin1String("PATCH") || method == QLatin1String("DELETE");
}

QString percentDecoded(const QString& text) {
    // "+" stays "+": this is a path, not a form.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

struct Outcome {
    Json value;
    bool timedOut = false;
};

// Who answers first, the handler or the time-out, on the event loop's
// thread. The answer is kept here rather than in the future: a future whose
// result is taken reads as unfinished again, so the later of the two would
// finish it once more and wake its waiter after that had gone on.
struct Settling {
    QPromise<void> done;
    std::optional<Outcome> outcome;
    std::exception_ptr failure;
    bool settled = false;

    Settling() { done.start(); }
    bool first() {
        if (settled) return false;
        settled = true;
        return true;
    }
    void answer(Outcome o) {
        if (!first()) return;
        outcome = std::move(o);
        done.finish();
    }
    void fail(std::exception_ptr e) {
        if (!first()) return;
        failure = std::move(e);
        done.finish();
    }
};

QCoro::Task<void> settle(AgentApiHandler handler, AgentApiRequestPtr request, AgentApiParams params,
                         std::shared_ptr<Settling> settling) {
    try {
        Json value = co_await handler(request, params);
        settling->answer(Outcome{std::move(value), false});
    } catch (...) {
        settling->fail(std::current_exception());
    }
}

}  // namespace tessik::detail_agent_api_server

bool AgentApiRateLimiter::allow(qint64 nowMs) {
    while (!timestamps_.isEmpty() && nowMs - timestamps_.first() > windowMs_) timestamps_.removeFirst();
    if (timestamps_.size() >= maxRequests_) return false;
    timestamps_.append(nowMs);
    return true;
}

int AgentApiRateLimiter::retryAfter(qint64 nowMs) const {
    if (timestamps_.isEmpty()) return 0;
    const double seconds = std::ceil(double(windowMs_ - (nowMs - timestamps_.first())) / 1000.0);
    return std::clamp(int(seconds), 1, 60);
}

AgentApiServer& AgentApiServer::instance() {
    static AgentApiServer server;
    return server;
}

AgentApiServer::AgentApiServer() = default;
AgentApiServer::~AgentApiServer() = default;

void AgentApiServer::setRateLimits(int writesPerMinute, int readsPerMinute) {
    writeLimiter_.setMax(writesPerMinute);
    readLimiter_.setMax(readsPerMinute);
}

void AgentApiServer::resetLimiters() {
    writeLimiter_ = AgentApiRateLimiter(60, 60'000);
    readLimiter_ = AgentApiRateLimiter(300, 60'000);
}

bool AgentApiServer::isRunning() const { return server_ != nullptr; }

quint16 AgentApiServer::port() const { return server_ ? server_->port() : 0; }

QCoro::Task<void> AgentApiServer::start(AgentApiConfig config) {
    if (server_) co_return;
    config_ = config;
    buildRoutes();
    auto server = std::make_unique<HttpServer>(
        [this](std::shared_ptr<HttpExchange> exchange) { return handle(std::move(exchange)); }, httpLimits_, timers_);
    QString error;
    bool ok = false;
    if (config.allowRemote) {
        // Remote clients reach the token and the notes only over TLS.
        try {
            const QString folder = certificateFolder_.isEmpty() ? AppPaths::supportDir() : certificateFolder_;
            const AgentApiTls tls = co_await AgentApiTls::loadOrCreate(folder);
            fingerprint_ = tls.fingerprint;
            ok = server->listenTls(QHostAddress::AnyIPv4, quint16(config.port), tls.configuration, &error);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    } else {
        fingerprint_.clear();
        ok = server->listen(QHostAddress::LocalHost, quint16(config.port), &error);
    }
    if (!ok) {
        qCWarning(lcAgentApi).noquote() << "[AgentAPI] Failed to start: " + error;
        throw IoError(QStringLiteral("The Agent API could not listen on port %1: %2").arg(config.port).arg(error),
                      QStringLiteral("Agent API 无法监听端口 %1：%2").arg(config.port).arg(error),
                      QStringLiteral("agent_api_bind_failed"));
    }
    server_ = std::move(server);
    qCInfo(lcAgentApi).noquote() << QStringLiteral("[AgentAPI] Server started on %1:%2")
                                        .arg(config.allowRemote ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"))
                                        .arg(server_->port());
}

QCoro::Task<void> AgentApiServer::stop() {
    if (server_) {
        server_->close();
        server_.reset();
        qCInfo(lcAgentApi) << "[AgentAPI] Server stopped";
    }
    config_.reset();
    co_return;
}

void AgentApiServer::addRoute(const char* method, const char* path, AgentApiHandler AgentApiServer::*handler) {
    static const QRegularExpression param(QStringLiteral(":(\\w+)"));
    Route r;
    r.method = QString::fromLatin1(method);
    QString pattern = QString::fromLatin1(path);
    for (auto it = param.globalMatch(pattern); it.hasNext();) r.paramNames << it.next().captured(1);
    pattern.replace(param, QStringLiteral("([^/]+)"));
    r.pattern = QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
    r.handler = handler;
    routes_.append(r);
}

void AgentApiServer::addStreamRoute(const char* method, const char* path, AgentApiStreamHandler AgentApiServer::*handler) {
    addRoute(method, path, nullptr);
    routes_.last().streamHandler = handler;
}

void AgentApiServer::buildRoutes() {
    routes_.clear();
    addRoute("GET", "/api/v1/status", nullptr);
    routes_.last().status = true;
    addRoute("GET", "/api/v1/notes", &AgentApiServer::listNotesHandler);
    addRoute("POST", "/api/v1/notes/:id/resources", &AgentApiServer::uploadResourceHandler);
    addRoute("GET", "/api/v1/notes/:id/backlinks", &AgentApiServer::backlinksHandler);
    addRoute("GET", "/api/v1/notes/:id", &AgentApiServer::getNoteHandler);
    addRoute("POST", "/api/v1/notes", &AgentApiServer::createNoteHandler);
    addRoute("PATCH", "/api/v1/notes/:id", &AgentApiServer::updateNoteHandler);
    addRoute("DELETE", "/api/v1/notes/:id", &AgentApiServer::deleteNoteHandler);
    addRoute("GET", "/api/v1/tags", &AgentApiServer::listTagsHandler);
    addRoute("POST", "/api/v1/tags/ensure", &AgentApiServer::ensureTagsHandler);
    addRoute("PATCH", "/api/v1/tags/:id", &AgentApiServer::updateTagHandler);
    addRoute("DELETE", "/api/v1/tags/:id", &AgentApiServer::deleteTagHandler);
    addRoute("GET", "/api/v1/reminders", &AgentApiServer::listRemindersHandler);
    addRoute("POST", "/api/v1/reminders", &AgentApiServer::createReminderHandler);
    addRoute("PATCH", "/api/v1/reminders/:id", &AgentApiServer::updateReminderHandler);
    addRoute("DELETE", "/api/v1/reminders/:id", &AgentApiServer::deleteReminderHandler);
    addRoute("POST", "/api/v1/links/resolve", &AgentApiServer::resolveLinksHandler);
    addRoute("POST", "/api/v1/batch", &AgentApiServer::batchHandler);
    addRoute("GET", "/api/v1/search", &AgentApiServer::searchHandler);
    addRoute("GET", "/api/v1/search/semantic", &AgentApiServer::semanticSearchHandler);
    addStreamRoute("GET", "/api/v1/events", &AgentApiServer::eventsHandler);
    addStreamRoute("POST", "/api/v1/ai/chat", &AgentApiServer::aiChatHandler);
    addStreamRoute("POST", "/api/v1/mcp", &AgentApiServer::mcpHandler);
}

bool AgentApiServer::tokensMatch(const QByteArray& presented, const QByteArray& expected) {
    unsigned char a[SHA256_DIGEST_LENGTH];
    unsigned char b[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(presented.constData()), size_t(presented.size()), a);
    SHA256(reinterpret_cast<const unsigned char*>(expected.constData()), size_t(expected.size()), b);
    return CRYPTO_memcmp(a, b, SHA256_DIGEST_LENGTH) == 0 && !expected.isEmpty();
}

bool AgentApiServer::isLoopbackHost(const QByteArray& host) {
    QByteArray name = host.toLower();
    if (name.startsWith('[')) {
        const qsizetype close = name.indexOf(']');
        if (close < 0) return false;
        const QByteArray rest = name.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) return false;
        name = name.mid(1, close - 1);
        return name == "::1";
    }
    const qsizetype colon = name.indexOf(':');
    if (colon >= 0) {
        const QByteArray port = name.mid(colon + 1);
        bool ok = false;
        if (!port.isEmpty() && (port.toUInt(&ok), !ok)) return false;
        name = name.left(colon);
    }
    return name == "127.0.0.1" || name == "localhost";
}

bool AgentApiServer::authenticate(const HttpRequestHead& head) const {
    if (!config_) return false;
    if (head.path == "/api/v1/status") return true;
    // A doubled header is never authenticated.
    const std::optional<QByteArray> auth = head.single("authorization");
    if (!auth || !auth->startsWith("Bearer ")) return false;
    return tokensMatch(auth->mid(7), config_->token.toUtf8());
}

void AgentApiServer::respondJson(HttpExchange& exchange, int status, const Json& body, const HttpHeaders& extra) {
    HttpHeaders headers = extra;
    headers.append(std::make_pair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    exchange.respond(status, headers, json::dump(body));
}

Json AgentApiServer::statusBody() const {
    Json endpoints = Json::array();
    for (const char* e :
         {"GET /api/v1/notes", "GET /api/v1/notes/:id", "POST /api/v1/notes", "PATCH /api/v1/notes/:id",
          "DELETE /api/v1/notes/:id", "POST /api/v1/notes/:id/resources", "GET /api/v1/notes/:id/backlinks",
          "GET /api/v1/tags", "POST /api/v1/tags/ensure", "PATCH /api/v1/tags/:id", "DELETE /api/v1/tags/:id",
          "GET /api/v1/reminders", "POST /api/v1/reminders", "PATCH /api/v1/reminders/:id",
          "DELETE /api/v1/reminders/:id", "POST /api/v1/links/resolve", "POST /api/v1/batch",
          "GET /api/v1/search?q=...", "GET /api/v1/search/semantic?q=...", "GET /api/v1/events (SSE)",
          "POST /api/v1/ai/chat (SSE)", "POST /api/v1/mcp (JSON-RPC)"}) {
        endpoints.push_back(e);
    }
    Json body = Json::object();
    body["server_status"] = "ok";
    body["version"] = "3.0.0";
    body["app"] = "Tessik Notes";
    body["embedding"] = embeddingStatus ? embeddingStatus() : Json{{"available", false}, {"vectorCount", 0}};
    body["endpoints"] = std::move(endpoints);
    return body;
}

QCoro::Task<void> AgentApiServer::handle(std::shared_ptr<HttpExchange> exchange) {
    namespace d = tessik::detail_agent_api_server;
    const HttpRequestHead& head = exchange->request();
    const bool remote = config_ && config_->allowRemote;
    // A page that rebinds its own name to 127.0.0.1 still sends its own Host.
    std::optional<QByteArray> host = head.single("host");
    if (host) *host = host->trimmed();
    if (!remote && !(host && isLoopbackHost(*host))) {
        respondJson(*exchange, 403, Json{{"error", "Forbidden host"}});
        co_return;
    }
    if (head.method == "OPTIONS") {
        exchange->respond(200, d::optionsHeaders(), {});
        co_return;
    }
    if (!authenticate(head)) {
        respondJson(*exchange, 401, Json{{"error", "Unauthorized"}});
        co_return;
    }
    auto request = std::make_shared<AgentApiRequest>();
    request->exchange = exchange;
    request->method = QString::fromLatin1(head.method);
    request->path = QString::fromUtf8(head.path);
    request->query = QUrlQuery(QString::fromUtf8(head.query));

    const bool write = d::isWriteMethod(request->method);
    AgentApiRateLimiter& limiter = write ? writeLimiter_ : readLimiter_;
    const qint64 now = clock_->nowMs();
    if (!limiter.allow(now)) {
        const int retry = limiter.retryAfter(now);
        respondJson(*exchange, 429, Json{{"error", "Too Many Requests"}, {"retryAfter", retry}},
                    {{"Retry-After", QByteArray::number(retry)}});
        co_return;
    }
    if (write) {
        const bool big = request->path.endsWith(QLatin1String("/batch")) || request->path.contains(QLatin1String("/resources"));
        const qint64 limit = big ? maxBatchSize : maxRequestSize;
        if (head.contentLength && *head.contentLength > limit) {
            respondJson(*exchange, 413, Json{{"error", "Payload Too Large"}, {"maxBytes", limit}});
            co_return;
        }
    }
    const Route* route = nullptr;
    QRegularExpressionMatch match;
    for (const Route& r : routes_) {
        if (r.method != request->method) continue;
        match = r.pattern.match(request->path);
        if (match.hasMatch()) {
            route = &r;
            break;
        }
    }
    if (!route) {
        respondJson(*exchange, 404, Json{{"error", "Not found"}});
        co_return;
    }
    AgentApiParams params;
    for (int i = 0; i < route->paramNames.size(); ++i) params.insert(route->paramNames[i], d::percentDecoded(match.captured(i + 1)));
    const QString method = request->method;
    const QString path = request->path;
    try {
        co_await dispatch(request, route, params);
    } catch (const AgentApiBodyError& e) {
        if (exchange->responseStarted()) co_return;
        Json body = Json{{"error", e.status() == 413 ? std::string("Payload Too Large") : json::toStd(e.message())}};
        if (e.status() == 413) {
            body["maxBytes"] = e.maxBytes();
            body["message"] = json::toStd(e.message());
        }
        respondJson(*exchange, e.status(), body);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        qCWarning(lcAgentApi).noquote() << "[AgentAPI-Server] EXCEPTION for " + method + " " + path + ": " + text;
        if (exchange->responseStarted()) {
            qCWarning(lcAgentApi) << "[AgentAPI-Server] Could not send error response (already started)";
            co_return;
        }
        respondJson(*exchange, 500, Json{{"error", "Internal server error"}, {"message", json::toStd(text)}});
    }
}

QCoro::Task<void> AgentApiServer::dispatch(AgentApiRequestPtr request, const Route* route, AgentApiParams params) {
    if (route->status) {
        respondJson(*request->exchange, 200, statusBody());
        co_return;
    }
    if (route->streamHandler) {
        AgentApiStreamHandler handler = this->*(route->streamHandler);
        if (!handler) {
            respondJson(*request->exchange, 501, Json{{"error", "Not implemented"}});
            co_return;
        }
        co_await handler(request, params);
        co_return;
    }
    // The slot is read now, so handlers installed after start serve at once.
    AgentApiHandler handler = this->*(route->handler);
    Json result;
    if (handler) result = co_await runWithTimeout(handler, request, params);
    else result = Json::object({{"error", "Not implemented"}, {"status", 501}});
    int status = 200;
    if (result.is_object() && result.contains("status")) {
        if (!result["status"].is_number_integer()) throw TypeError(QStringLiteral("status must be an integer"));
        status = result["status"].get<int>();
        result.erase("status");
    }
    respondJson(*request->exchange, status, result);
}

QCoro::Task<Json> AgentApiServer::runWithTimeout(AgentApiHandler handler, AgentApiRequestPtr request,
                                                 AgentApiParams params) {
    namespace d = tessik::detail_agent_api_server;
    auto settling = std::make_shared<d::Settling>();
    // The handler is not cancelled; what it completes after the time-out is dropped.
    std::unique_ptr<TimerSource::Handle> timer =
        timers_->startSingleShot(kHandlerTimeout, [settling] { settling->answer(d::Outcome{Json(), true}); });
    d::settle(handler, request, params, settling);
    co_await settling->done.future();
    if (settling->failure) std::rethrow_exception(settling->failure);
    // Moved, not copied: a large answer goes through once.
    d::Outcome outcome = std::move(*settling->outcome);
    if (outcome.timedOut) {
        qCWarning(lcAgentApi).noquote() << "[AgentAPI-Server] TIMEOUT for " + request->method + " " + request->path;
        co_return Json{{"error", "Request timed out"}, {"status", 504}};
    }
    co_return std::move(outcome.value);
}
