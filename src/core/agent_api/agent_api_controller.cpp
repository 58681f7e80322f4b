#include "core/agent_api/agent_api_controller.h"

#include "core/agent_api/agent_api_log.h"
#include "core/ai/ai_service.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/errors.h"

#include <QtCore/QSet>
#include <QtCore/QStringDecoder>

namespace tessik::detail_agent_api_controller {

AgentApiController*& currentSlot() {
    static AgentApiController* current = nullptr;
    return current;
}

// The controller whose handlers the server holds.
AgentApiController*& installedSlot() {
    static AgentApiController* installed = nullptr;
    return installed;
}

void clearRestSlots(AgentApiServer& server) {
    for (AgentApiHandler* slot :
         {&server.listNotesHandler, &server.getNoteHandler, &server.createNoteHandler, &server.updateNoteHandler,
          &server.deleteNoteHandler, &server.searchHandler, &server.semanticSearchHandler, &server.backlinksHandler,
          &server.listTagsHandler, &server.ensureTagsHandler, &server.updateTagHandler, &server.resolveLinksHandler,
          &server.batchHandler, &server.listRemindersHandler, &server.createReminderHandler,
          &server.updateReminderHandler, &server.deleteReminderHandler, &server.deleteTagHandler,
          &server.uploadResourceHandler}) {
        *slot = nullptr;
    }
    server.eventsHandler = nullptr;
    server.aiChatHandler = nullptr;
    server.mcpHandler = nullptr;
}

QString isoLocal(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

Json refusal(const char* error) { return Json{{"error", error}, {"status", 403}}; }

QByteArray frame(const QString& event, const Json& payload) {
    return "event: " + event.toUtf8() + "\ndata: " + json::dump(payload) + "\n\n";
}

const HttpHeaders& sseHeaders() {
    static const HttpHeaders headers = {
        {"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}, {"Connection", "keep-alive"}};
    return headers;
}

const char* indexEventName(DerivedIndexEventType type) {
    switch (type) {
        case DerivedIndexEventType::noteUpdated: return "note_updated";
        case DerivedIndexEventType::noteRemoved: return "note_removed";
        case DerivedIndexEventType::rebuildStarted: return "rebuild_started";
        case DerivedIndexEventType::rebuildCompleted: return "rebuild_completed";
        case DerivedIndexEventType::rebuildFailed: return "rebuild_failed";
    }
    return "cleared";
}

}  // namespace tessik::detail_agent_api_controller

Json AuditLogEntry::toJson() const {
    Json out = Json::object();
    out["ts"] = json::toStd(tessik::detail_agent_api_controller::isoLocal(ts));
    out["method"] = json::toStd(method);
    out["path"] = json::toStd(path);
    out["status"] = status;
    if (contentLength) out["contentLength"] = *contentLength;
    if (noteId) out["noteId"] = json::toStd(*noteId);
    if (action) out["action"] = json::toStd(*action);
    return out;
}

struct AgentApiController::Stream {
    std::shared_ptr<HttpExchange> exchange;
    std::optional<QSet<QString>> filter;
    QList<QMetaObject::Connection> subscriptions;
    std::unique_ptr<TimerSource::Handle> heartbeat;

    void send(const QString& event, const Json& payload) {
        if (filter && !filter->contains(event)) return;
        sendRaw(tessik::detail_agent_api_controller::frame(event, payload));
    }
    void sendRaw(const QByteArray& bytes) {
        exchange->write(bytes);
    }
    void unsubscribe() {
        for (const QMetaObject::Connection& c : subscriptions) QObject::disconnect(c);
        subscriptions.clear();
    }
};

AgentApiController::AgentApiController(AgentApiCallbacks callbacks, std::shared_ptr<TimerSource> timers)
    : callbacks_(std::move(callbacks)), timers_(std::move(timers)) {
    tessik::detail_agent_api_controller::currentSlot() = this;
}

AgentApiController::~AgentApiController() {
    *alive_ = false;
    dispose();
    for (const auto& s : streams_) s->heartbeat.reset();
    if (tessik::detail_agent_api_controller::currentSlot() == this) {
        tessik::detail_agent_api_controller::currentSlot() = nullptr;
    }
    // Handlers of a controller that is gone must not serve another request.
    if (tessik::detail_agent_api_controller::installedSlot() == this) {
        tessik::detail_agent_api_controller::clearRestSlots(AgentApiServer::instance());
        tessik::detail_agent_api_controller::installedSlot() = nullptr;
    }
}

AgentApiController* AgentApiController::current() { return tessik::detail_agent_api_controller::currentSlot(); }

void AgentApiController::registerHandlers() {
    AgentApiServer& server = AgentApiServer::instance();
    tessik::detail_agent_api_controller::installedSlot() = this;
    using Member = QCoro::Task<Json> (AgentApiController::*)(AgentApiRequestPtr, AgentApiParams);
    const auto install = [this](AgentApiHandler& slot, Member member) {
        slot = gated([this, member](AgentApiRequestPtr r, AgentApiParams p) { return (this->*member)(std::move(r), std::move(p)); });
    };
    install(server.listNotesHandler, &AgentApiController::handleListNotes);
    install(server.getNoteHandler, &AgentApiController::handleGetNote);
    install(server.backlinksHandler, &AgentApiController::handleGetBacklinks);
    install(server.createNoteHandler, &AgentApiController::handleCreateNote);
    install(server.updateNoteHandler, &AgentApiController::handleUpdateNote);
    install(server.deleteNoteHandler, &AgentApiController::handleDeleteNote);
    install(server.batchHandler, &AgentApiController::handleBatch);
    install(server.resolveLinksHandler, &AgentApiController::handleResolveLinks);
    install(server.listTagsHandler, &AgentApiController::handleGetTags);
    install(server.ensureTagsHandler, &AgentApiController::handleEnsureTags);
    install(server.updateTagHandler, &AgentApiController::handleUpdateTag);
    install(server.deleteTagHandler, &AgentApiController::handleDeleteTag);
    install(server.searchHandler, &AgentApiController::handleSearch);
    install(server.semanticSearchHandler, &AgentApiController::handleSemanticSearch);
    install(server.listRemindersHandler, &AgentApiController::handleListReminders);
    install(server.createReminderHandler, &AgentApiController::handleCreateReminder);
    install(server.updateReminderHandler, &AgentApiController::handleUpdateReminder);
    install(server.deleteReminderHandler, &AgentApiController::handleDeleteReminder);
    install(server.uploadResourceHandler, &AgentApiController::handleUploadResource);
    server.eventsHandler = [this](AgentApiRequestPtr r, AgentApiParams p) { return handleEvents(std::move(r), std::move(p)); };
    server.aiChatHandler = [this](AgentApiRequestPtr r, AgentApiParams p) { return handleAiChat(std::move(r), std::move(p)); };
    server.mcpHandler = [this](AgentApiRequestPtr r, AgentApiParams p) { return handleMcpJsonRpc(std::move(r), std::move(p)); };
}

void AgentApiController::dispose() {
    for (const auto& s : streams_) s->unsubscribe();
}

int AgentApiController::liveSubscriptionCount() const {
    int n = 0;
    for (const auto& s : streams_) n += int(s->subscriptions.size());
    return n;
}

AgentApiHandler AgentApiController::gated(AgentApiHandler handler) {
    return [this, handler](AgentApiRequestPtr request, AgentApiParams params) -> QCoro::Task<Json> {
        return [](AgentApiController* self, AgentApiHandler h, AgentApiRequestPtr r, AgentApiParams p) -> QCoro::Task<Json> {
            if (std::optional<Json> refused = self->checkSecurityGates()) co_return *refused;
            Json out = co_await h(r, p);
            co_return out;
        }(this, handler, std::move(request), std::move(params));
    };
}

std::optional<Json> AgentApiController::checkSecurityGates() const {
    namespace d = tessik::detail_agent_api_controller;
    const AppSettings s = settings();
    if (!s.aiAgentApiConsentGiven) return d::refusal("consent_required");
    if (s.aiAgentApiPaused) return d::refusal("ai_paused");
    const QString key = vaultDedupeKey(EncryptedRepo::to()->rootPath());
    if (s.aiAgentApiDisabledVaults.contains(key)) return d::refusal("vault_ai_disabled");
    return std::nullopt;
}

std::optional<Json> AgentApiController::checkReadPermission() const {
    if (settings().aiAgentApiAllowRead) return std::nullopt;
    return Json{{"error", "Read permission denied"}, {"status", 403}};
}

std::optional<Json> AgentApiController::checkCreatePermission() const {
    if (settings().aiAgentApiAllowCreate) return std::nullopt;
    return Json{{"error", "Create permission denied"}, {"status", 403}};
}

std::optional<Json> AgentApiController::checkModifyPermission() const {
    if (settings().aiAgentApiAllowModify) return std::nullopt;
    return Json{{"error", "Modify permission denied"}, {"status", 403}};
}

std::optional<Json> AgentApiController::checkDeletePermission() const {
    if (settings().aiAgentApiAllowDelete) return std::nullopt;
    return Json{{"error", "Delete permission denied"}, {"status", 403}};
}

std::optional<Json> AgentApiController::mcpPermissionFor(const ActionDef& action) const {
    if (action.mcpPermission) {
        switch (*action.mcpPermission) {
            case ActionMcpPermission::read: return checkReadPermission();
            case ActionMcpPermission::create: return checkCreatePermission();
            case ActionMcpPermission::modify: return checkModifyPermission();
            case ActionMcpPermission::delete_: return checkDeletePermission();
            case ActionMcpPermission::none: return std::nullopt;
        }
    }
    switch (action.safety) {
        case ActionSafety::safe: return checkReadPermission();
        case ActionSafety::confirmation: return checkModifyPermission();
        case ActionSafety::dangerous: break;
    }
    return Json{{"error", "Action not permitted via MCP"}, {"status", 403}};
}

void AgentApiController::logAudit(const QString& method, const QString& path, int status, std::optional<QString> noteId,
                                  std::optional<QString> action, std::optional<qint64> contentLength) {
    AuditLogEntry e;
    e.ts = QDateTime::currentDateTime();
    e.method = method;
    e.path = path;
    e.status = status;
    e.noteId = std::move(noteId);
    e.action = std::move(action);
    e.contentLength = contentLength;
    audit_.append(std::move(e));
    if (audit_.size() > kAuditCapacity) audit_.remove(0, audit_.size() - kAuditCapacity);
}

QCoro::Task<QByteArray> AgentApiController::readBodyBytes(AgentApiRequestPtr request, qint64 maxBytes) {
    QByteArray body;
    for (;;) {
        std::optional<QByteArray> piece;
        try {
            piece = co_await request->exchange->readChunk();
        } catch (const HttpBodyError& e) {
            throw AgentApiBodyError(400, QString::fromUtf8(e.what()));
        }
        if (!piece) break;
        body.append(*piece);
        if (body.size() > maxBytes) {
            throw AgentApiBodyError(413, QStringLiteral("Request body exceeds limit (%1KB)").arg(maxBytes / 1024), maxBytes);
        }
    }
    co_return body;
}

QCoro::Task<Json> AgentApiController::readBody(AgentApiRequestPtr request, qint64 maxBytes) {
    const QByteArray body = co_await readBodyBytes(request, maxBytes);
    if (body.isEmpty()) co_return Json::object();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (utf8.hasError()) throw AgentApiBodyError(400, QStringLiteral("Request body is not valid UTF-8"));
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed) throw AgentApiBodyError(400, QStringLiteral("Request body is not valid JSON"));
    Json value = *parsed;
    if (!value.is_object()) throw AgentApiBodyError(400, QStringLiteral("Request body must be a JSON object"));
    co_return value;
}

void AgentApiController::refuse(HttpExchange& exchange, const Json& refusal) {
    AgentApiServer::respondJson(exchange, refusal.value("status", 403), refusal);
}

void AgentApiController::armHeartbeat(const std::shared_ptr<Stream>& stream) {
    std::weak_ptr<Stream> weak = stream;
    stream->heartbeat = timers_->startSingleShot(kHeartbeat, [this, weak] {
        auto s = weak.lock();
        if (!s || s->exchange->clientGone()) return;
        s->sendRaw(QByteArrayLiteral(": heartbeat\n\n"));
        armHeartbeat(s);
    });
}

QCoro::Task<void> AgentApiController::handleEvents(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_controller;
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkSecurityGates()) {
        refuse(*request->exchange, *refused);
        co_return;
    }
    if (std::optional<Json> refused = checkReadPermission()) {
        refuse(*request->exchange, *refused);
        co_return;
    }
    auto stream = std::make_shared<Stream>();
    stream->exchange = request->exchange;
    if (request->query.hasQueryItem(QStringLiteral("filter"))) {
        QSet<QString> names;
        const QString raw = request->query.queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
        if (!raw.isEmpty()) {
            for (const QString& piece : raw.split(QLatin1Char(','))) names.insert(piece.trimmed());
        }
        stream->filter = names;
    }
    request->exchange->beginStream(200, d::sseHeaders());
    Json filters = Json();
    if (stream->filter) {
        filters = Json::array();
        for (const QString& n : *stream->filter) filters.push_back(json::toStd(n));
    }
    const QString now = d::isoLocal(QDateTime::currentDateTime());
    stream->send(QStringLiteral("connected"), Json{{"ts", json::toStd(now)}, {"filters", filters}});

    std::weak_ptr<Stream> weak = stream;
    stream->subscriptions << QObject::connect(&DerivedService::instance(), &DerivedService::updates,
                                              request->exchange.get(), [weak](const DerivedIndexEvent& e) {
        auto s = weak.lock();
        if (!s) return;
        Json payload = Json::object();
        payload["ts"] = json::toStd(tessik::detail_agent_api_controller::isoLocal(QDateTime::currentDateTime()));
        if (!e.noteId.isEmpty()) payload["noteId"] = json::toStd(e.noteId);
        if (e.noteCount) payload["count"] = *e.noteCount;
        if (!e.error.isEmpty()) payload["error"] = json::toStd(e.error);
        s->send(QString::fromLatin1(tessik::detail_agent_api_controller::indexEventName(e.type)), payload);
    });
    stream->subscriptions << QObject::connect(&TagServiceV2::instance(), &TagServiceV2::tagsChanged,
                                              request->exchange.get(), [weak](const TagsChangedEvent& e) {
        auto s = weak.lock();
        if (!s) return;
        Json payload = Json::object();
        payload["ts"] = json::toStd(tessik::detail_agent_api_controller::isoLocal(QDateTime::fromMSecsSinceEpoch(e.timestamp)));
        payload["noteId"] = json::toStd(e.noteId);
        payload["oldHash"] = json::toStd(e.oldHash);
        payload["newHash"] = json::toStd(e.newHash);
        s->send(QStringLiteral("tags_changed"), payload);
    });
    streams_.append(stream);
    armHeartbeat(stream);

    std::shared_ptr<bool> alive = alive_;
    co_await request->exchange->finished();
    if (!*alive) co_return;
    stream->heartbeat.reset();
    stream->unsubscribe();
    streams_.removeAll(stream);
    logAudit(QStringLiteral("GET"), QStringLiteral("/events"), 200, std::nullopt, QStringLiteral("sse_stream"));
}

QCoro::Task<void> AgentApiController::handleAiChat(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_controller;
    Q_UNUSED(params);
    HttpExchange& exchange = *request->exchange;
    if (std::optional<Json> refused = checkSecurityGates()) {
        refuse(exchange, *refused);
        co_return;
    }
    if (std::optional<Json> refused = checkReadPermission()) {
        refuse(exchange, *refused);
        co_return;
    }
    if (!AiService::instance().provider()) {
        AgentApiServer::respondJson(exchange, 503,
                                    Json{{"error", "AI provider is not configured"},
                                         {"hint", "Configure an AI provider in Settings → AI"}});
        co_return;
    }
    const Json body = co_await readBody(request);
    AiRequest ai;
    ai.systemPrompt = json::str(body, "systemPrompt");
    ai.userPrompt = json::str(body, "userPrompt");
    if (ai.userPrompt.isEmpty()) {
        AgentApiServer::respondJson(exchange, 400, Json{{"error", "userPrompt is required"}});
        co_return;
    }
    if (body.contains("history") && !body["history"].is_null()) {
        if (!body["history"].is_array()) throw AgentApiBodyError(400, QStringLiteral("history must be an array"));
        for (const Json& m : body["history"]) {
            if (!m.is_object() || !m.contains("role") || !m["role"].is_string() || !m.contains("content") ||
                !m["content"].is_string()) {
                throw AgentApiBodyError(400, QStringLiteral("history entries need text role and content"));
            }
            ai.history.append(AiMessage{json::str(m, "role"), json::str(m, "content")});
        }
    }
    if (body.contains("model") && body["model"].is_string()) ai.model = json::str(body, "model");
    if (body.contains("temperature") && body["temperature"].is_number()) ai.temperature = body["temperature"].get<double>();
    if (body.contains("maxTokens") && body["maxTokens"].is_number()) {
        ai.maxTokens = static_cast<int>(std::trunc(body["maxTokens"].get<double>()));
    }
    const bool streamed = !body.contains("stream") || !body["stream"].is_boolean() || body["stream"].get<bool>();
    std::shared_ptr<bool> alive = alive_;
    if (!streamed) {
        try {
            const AiResult result = co_await AiService::instance().complete(ai, QStringLiteral("agent_api"));
            if (*alive) logAudit(QStringLiteral("POST"), QStringLiteral("/ai/chat"), 200, std::nullopt, QStringLiteral("ai_chat"));
            Json reply = Json::object();
            reply["content"] = json::toStd(result.text);
            reply["model"] = json::toStd(result.model);
            reply["usage"] = Json{{"inputTokens", result.inputTokens}, {"outputTokens", result.outputTokens}};
            AgentApiServer::respondJson(exchange, 200, reply);
        } catch (const AiProviderException& e) {
            AgentApiServer::respondJson(exchange, e.statusCode().value_or(500),
                                        Json{{"error", json::toStd(AiService::sanitizeError(e.message()))}});
        }
        co_return;
    }
    exchange.beginStream(200, d::sseHeaders());
    std::shared_ptr<HttpExchange> out = request->exchange;
    // A client that went away, or was dropped for not reading, ends the
    // answer: the provider is not left streaming into nowhere.
    AiCancelToken cancel = std::make_shared<AiCancel>();
    const QMetaObject::Connection watch = QObject::connect(out.get(), &HttpExchange::progressed, out.get(), [out, cancel] {
        if (out->clientGone()) cancel->cancel();
    });
    AiPieceSink sink = [out, cancel](const QString& piece) {
        if (!out->write(d::frame(QStringLiteral("token"), Json{{"content", json::toStd(piece)}}))) cancel->cancel();
    };
    QString failure;
    try {
        co_await AiService::instance().completeStream(ai, sink, cancel, QStringLiteral("agent_api"));
    } catch (const AiProviderException& e) {
        failure = e.message().isEmpty() ? QStringLiteral("AI request failed") : e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QObject::disconnect(watch);
    if (out->clientGone()) co_return;
    if (failure.isEmpty()) {
        out->write(d::frame(QStringLiteral("done"), Json{{"finished", true}}));
        if (*alive) logAudit(QStringLiteral("POST"), QStringLiteral("/ai/chat"), 200, std::nullopt, QStringLiteral("ai_chat_stream"));
    } else {
        out->write(d::frame(QStringLiteral("error"), Json{{"error", json::toStd(AiService::sanitizeError(failure))}}));
    }
    out->end();
}
