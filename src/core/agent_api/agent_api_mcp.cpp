// The MCP endpoint: the JSON-RPC envelope, the tool list, the executor over
// the app's actions and the adapters that turn the REST operations into
// tools.
#include "core/agent_api/agent_api_controller.h"

#include "core/actions/action_sets.h"
#include "core/agent_api/agent_api_values.h"
#include "core/agent_api/injected_content_sanitizer.h"
#include "core/agent_api/mcp_envelope.h"
#include "core/agent_api/mcp_tool_catalogue.h"
#include "models/primary_json_inject.h"
#include "core/ai/ai_service.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/ai/slides/slides_generation_service.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "models/canvas/canvas_data.h"
#include "models/slides/deck_spec_validator.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <cmath>

namespace tessik::detail_agent_api_mcp {

namespace v = agent_api_values;

using AdapterFn = std::function<QCoro::Task<Json>(Json arguments)>;

QCoro::Task<ActionResult> runAdapter(AdapterFn fn, Json arguments) {
    Json data = co_await fn(std::move(arguments));
    co_return ActionResult::ok(ActionResultType::simple, std::move(data), std::nullopt);
}

ActionDefPtr wrap(const Json& literals, const QString& name, ActionMcpPermission permission, ActionSafety safety,
                  AdapterFn fn) {
    auto d = std::make_shared<ActionDef>();
    d->name = name;
    for (const Json& t : literals) {
        if (json::str(t, "name") != name) continue;
        d->description = json::str(t, "description");
        d->inputSchema = t.value("inputSchema", Json::object());
    }
    d->category = ActionCategory::general;
    d->safety = safety;
    d->mcpExposed = true;
    d->mcpPermission = permission;
    d->execute = [fn](Json params, WorkspaceContext) { return runAdapter(fn, std::move(params)); };
    return d;
}

QString idOf(const Json& arguments) { return v::text(arguments, "id").value_or(QString()); }

// A text argument trimmed; anything else reads as "".
QString trimmedText(const Json& arguments, const char* key) {
    auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_string()) return QString();
    return json::toQ(it->get_ref<const std::string&>()).trimmed();
}

// A number argument truncated, or the fallback.
int intOr(const Json& arguments, const char* key, int fallback) {
    auto it = arguments.find(key);
    if (it == arguments.end() || !it->is_number()) return fallback;
    return int(std::trunc(it->get<double>()));
}

QString errorTypeName(const std::exception& e) {
    if (dynamic_cast<const StateError*>(&e)) return QStringLiteral("StateError");
    if (dynamic_cast<const TypeError*>(&e)) return QStringLiteral("TypeError");
    if (dynamic_cast<const ArgumentError*>(&e)) return QStringLiteral("ArgumentError");
    return QStringLiteral("Error");
}

QString describe(const std::exception& e) { return json::str(v::failure(e), "error"); }

qint64 nowUs() { return QDateTime::currentMSecsSinceEpoch() * 1000; }
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

Json initializeResult() {
    Json serverInfo = Json::object();
    serverInfo["name"] = "tessik-notes";
    serverInfo["version"] = "3.0.0";
    Json out = Json::object();
    out["protocolVersion"] = "2024-11-05";
    out["capabilities"] = Json{{"tools", Json{{"listChanged", false}}}};
    out["serverInfo"] = std::move(serverInfo);
    return out;
}

Json textResult(const Json& object, bool isError) {
    Json item = Json::object();
    item["type"] = "text";
    item["text"] = json::toStd(json::dumpString(object));
    Json out = Json::object();
    out["content"] = Json::array({std::move(item)});
    if (isError) out["isError"] = true;
    return out;
}

}  // namespace tessik::detail_agent_api_mcp

// ---- Envelope ------------------------------------------------------------------------

void AgentApiController::mcpRespond(HttpExchange& exchange, const Json& id, const Json& result,
                                    const std::optional<Json>& error) {
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    if (error) reply["error"] = *error;
    else reply["result"] = result;
    AgentApiServer::respondJson(exchange, 200, reply);
}

QCoro::Task<void> AgentApiController::handleMcpJsonRpc(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_mcp;
    Q_UNUSED(params);
    HttpExchange& exchange = *request->exchange;
    // Too large a body is the server's 413; everything else wrong with it
    // is a JSON-RPC error the client can read.
    const QByteArray body = co_await readBodyBytes(request);
    const mcp_rpc::Envelope e = mcp_rpc::parseEnvelope(body);
    if (e.error) {
        mcpRespond(exchange, e.id, Json(), e.error);
        co_return;
    }
    if (std::optional<Json> refused = checkSecurityGates()) {
        mcpRespond(exchange, e.id, Json(), mcp_rpc::error(mcp_rpc::kGateClosed, json::str(*refused, "error")));
        co_return;
    }
    std::shared_ptr<bool> alive = alive_;
    if (e.method == QLatin1String("initialize")) {
        mcpRespond(exchange, e.id, d::initializeResult());
    } else if (e.method == QLatin1String("ping")) {
        mcpRespond(exchange, e.id, Json::object());
    } else if (e.isNotification()) {
        exchange.respond(204, {}, QByteArray());
    } else if (e.method == QLatin1String("tools/list")) {
        mcpRespond(exchange, e.id, Json{{"tools", mcpToolDefinitions()}});
    } else if (e.method == QLatin1String("tools/call")) {
        const mcp_rpc::ToolCall call = mcp_rpc::parseToolCall(e.params);
        if (call.error) {
            mcpRespond(exchange, e.id, Json(), call.error);
        } else {
            Json result;
            bool failed = false;
            try {
                Json out = co_await executeMcpTool(call.name, call.arguments);
                result = std::move(out);
            } catch (const std::exception& ex) {
                result = Json{{"error", json::toStd(d::describe(ex))}};
                failed = true;
            }
            mcpRespond(exchange, e.id, d::textResult(result, failed));
        }
    } else {
        mcpRespond(exchange, e.id, Json(),
                   mcp_rpc::error(mcp_rpc::kMethodNotFound, QStringLiteral("Method not found: ") + e.method));
    }
    if (*alive) logAudit(QStringLiteral("POST"), QStringLiteral("/mcp"), 200, std::nullopt, QStringLiteral("mcp_") + e.method);
}

// ---- Tool list and executor ----------------------------------------------------------

Json AgentApiController::registryMcpToolDefs() {
    Json out = Json::array();
    for (const ActionDefPtr& def : mcpExecutor().registry()->mcpExposedActions()) {
        const Json fn = def->toJsonSchema()["function"];
        Json tool = Json::object();
        tool["name"] = fn["name"];
        tool["description"] = fn["description"];
        tool["inputSchema"] = fn.contains("parameters") && fn["parameters"].is_object()
                                  ? fn["parameters"]
                                  : Json{{"type", "object"}, {"properties", Json::object()}};
        out.push_back(std::move(tool));
    }
    return out;
}

Json AgentApiController::mcpToolDefinitions() {
    QHash<QString, Json> fromRegistry, literal;
    for (const Json& t : registryMcpToolDefs()) fromRegistry.insert(json::str(t, "name"), t);
    for (const Json& t : legacyMcpToolLiterals()) literal.insert(json::str(t, "name"), t);
    Json out = Json::array();
    for (const QString& name : mcpToolOrder()) {
        if (fromRegistry.contains(name)) out.push_back(fromRegistry.value(name));
        else if (literal.contains(name)) out.push_back(literal.value(name));
    }
    return out;
}

ActionExecutor& AgentApiController::mcpExecutor() {
    if (!mcpExecutor_) {
        auto registry = std::make_shared<ActionRegistry>();
        ActionSet exposed;
        for (const ActionDefPtr& def : searchActions()) {
            if (def->mcpExposed) exposed << def;
        }
        registry->registerAll(exposed);
        registry->registerAll(decorationActions());
        registry->registerAll(mcpAdapterActions());
        mcpExecutor_ = std::make_unique<ActionExecutor>(registry);
    }
    return *mcpExecutor_;
}

WorkspaceContext AgentApiController::buildHeadlessMcpContext() const {
    std::optional<QString> id, title;
    if (callbacks_.getCurrentNote) {
        if (std::shared_ptr<NoteEntry> current = callbacks_.getCurrentNote()) {
            id = current->id();
            title = current->title();
        }
    }
    // A tool runs only against an open vault.
    (void)EncryptedRepo::to()->rootPath();
    const AppSettings s = settings();
    WorkspaceCallbacks cb;
    if (callbacks_.reloadNoteInEditor) cb.reloadNote = [f = callbacks_.reloadNoteInEditor](QString noteId) { f(noteId); };
    if (callbacks_.rescanLibrary) cb.refreshLibrary = callbacks_.rescanLibrary;
    if (callbacks_.exportNote) cb.exportNote = callbacks_.exportNote;
    if (callbacks_.importNotes) cb.importNotes = callbacks_.importNotes;
    return buildWorkspaceContext(std::move(cb), id, title, effectiveAiLanguageCode(&s));
}

QCoro::Task<Json> AgentApiController::executeMcpTool(QString name, Json arguments) {
    if (name == QLatin1String("ai_chat")) {
        Json out = co_await mcpAiChat(std::move(arguments));
        co_return out;
    }
    if (name == QLatin1String("create_notes_batch")) {
        Json out = co_await mcpCreateNotesBatch(std::move(arguments));
        co_return out;
    }
    Json out = co_await executeRegistryTool(std::move(name), std::move(arguments));
    co_return out;
}

QCoro::Task<Json> AgentApiController::executeRegistryTool(QString name, Json arguments) {
    const ActionDefPtr def = mcpExecutor().registry()->get(name);
    if (!def || !def->mcpExposed) co_return Json{{"error", json::toStd(QStringLiteral("Unknown tool: ") + name)}};
    if (std::optional<Json> refused = mcpPermissionFor(*def)) co_return *refused;
    const WorkspaceContext context = buildHeadlessMcpContext();
    std::shared_ptr<bool> alive = alive_;
    auto running = mcpExecutor().execute(name, arguments, context);
    ActionResult result = co_await std::move(running);
    if (!*alive) co_return Json{{"error", "Agent API was restarted"}};
    if (result.success && def->safety != ActionSafety::safe) {
        co_await rescanLibrary();
        if (!*alive) co_return Json{{"error", "Agent API was restarted"}};
        updateUi({});
        const QString noteId = tessik::detail_agent_api_mcp::trimmedText(arguments, "noteId");
        if (!noteId.isEmpty() && callbacks_.reloadNoteInEditor) callbacks_.reloadNoteInEditor(json::str(arguments, "noteId"));
    }
    logAudit(QStringLiteral("POST"), QStringLiteral("/mcp"), 200, std::nullopt, QStringLiteral("mcp_") + name);
    if (result.success) {
        if (result.data) co_return *result.data;
        Json out = Json{{"success", true}};
        if (result.message) out["message"] = json::toStd(*result.message);
        co_return out;
    }
    co_return Json{{"error", json::toStd(result.message.value_or(QStringLiteral("Action failed")))}};
}

ActionSet AgentApiController::mcpAdapterActions() {
    namespace d = tessik::detail_agent_api_mcp;
    using P = ActionMcpPermission;
    const ActionSafety safe = ActionSafety::safe, confirm = ActionSafety::confirmation;
    const Json literals = legacyMcpToolLiterals();
    const auto byId = [](const Json& a) {
        AgentApiParams p;
        p.insert(QStringLiteral("id"), d::idOf(a));
        return p;
    };
    ActionSet out;
    const auto add = [&](const char* name, P permission, ActionSafety safety, d::AdapterFn fn) {
        out << d::wrap(literals, QString::fromLatin1(name), permission, safety, std::move(fn));
    };
    add("list_notes", P::read, safe, [this](Json) { return handleListNotes(nullptr, AgentApiParams()); });
    add("get_note", P::read, safe, [this, byId](Json a) { return handleGetNote(nullptr, byId(a)); });
    add("get_backlinks", P::read, safe, [this, byId](Json a) { return handleGetBacklinks(nullptr, byId(a)); });
    add("update_note", P::modify, confirm, [this](Json a) { return mcpUpdateNote(std::move(a)); });
    add("delete_note", P::delete_, confirm, [this, byId](Json a) { return handleDeleteNote(nullptr, byId(a)); });
    add("ensure_tags", P::create, confirm, [this](Json a) { return mcpEnsureTags(std::move(a)); });
    add("upload_resource", P::create, confirm, [this](Json a) { return mcpUploadResource(std::move(a)); });
    add("inject_canvas", P::modify, confirm, [this](Json a) { return mcpInjectCanvas(std::move(a)); });
    add("inject_slides", P::modify, confirm, [this](Json a) { return mcpInjectSlides(std::move(a)); });
    add("create_note", P::create, confirm, [this](Json a) { return mcpCreateNote(std::move(a)); });
    add("search_notes", P::read, safe, [this](Json a) { return mcpSearch(std::move(a)); });
    add("list_tags", P::read, safe, [this](Json) { return handleGetTags(nullptr, AgentApiParams()); });
    add("resolve_wikilinks", P::modify, confirm, [this](Json a) -> QCoro::Task<Json> {
        return [](AgentApiController* self, Json args) -> QCoro::Task<Json> {
            if (std::optional<Json> refused = self->checkModifyPermission()) co_return *refused;
            const std::optional<QStringList> ids = agent_api_values::textList(args, "noteIds");
            const bool dryRun = agent_api_values::boolean(args, "dryRun").value_or(false);
            Json out = co_await self->resolveLinksImpl(dryRun, ids);
            co_return out;
        }(this, std::move(a));
    });
    add("semantic_search", P::read, safe, [this](Json a) -> QCoro::Task<Json> {
        return [](AgentApiController* self, Json args) -> QCoro::Task<Json> {
            if (std::optional<Json> refused = self->checkReadPermission()) co_return *refused;
            const QString query = agent_api_values::text(args, "query").value_or(QString());
            const int limit = tessik::detail_agent_api_mcp::intOr(args, "limit", 10);
            const std::optional<double> floor = agent_api_values::number(args, "minSimilarity");
            Json out = co_await self->semanticSearchImpl(limit, floor, query);
            co_return out;
        }(this, std::move(a));
    });
    add("update_tag", P::modify, confirm, [this](Json a) -> QCoro::Task<Json> {
        return [](AgentApiController* self, Json args) -> QCoro::Task<Json> {
            if (std::optional<Json> refused = self->checkModifyPermission()) co_return *refused;
            const QString id = tessik::detail_agent_api_mcp::idOf(args);
            Json out = co_await self->updateTagImpl(id, std::move(args));
            co_return out;
        }(this, std::move(a));
    });
    add("delete_tag", P::delete_, confirm, [this, byId](Json a) { return handleDeleteTag(nullptr, byId(a)); });
    add("list_reminders", P::read, safe, [this](Json) { return handleListReminders(nullptr, AgentApiParams()); });
    add("create_reminder", P::create, confirm, [this](Json a) -> QCoro::Task<Json> {
        return [](AgentApiController* self, Json args) -> QCoro::Task<Json> {
            if (std::optional<Json> refused = self->checkCreatePermission()) co_return *refused;
            Json out = co_await self->createReminderFromBody(std::move(args));
            co_return out;
        }(this, std::move(a));
    });
    add("update_reminder", P::modify, confirm, [this](Json a) -> QCoro::Task<Json> {
        return [](AgentApiController* self, Json args) -> QCoro::Task<Json> {
            if (std::optional<Json> refused = self->checkModifyPermission()) co_return *refused;
            const QString id = tessik::detail_agent_api_mcp::idOf(args);
            Json out = co_await self->updateReminderImpl(id, std::move(args));
            co_return out;
        }(this, std::move(a));
    });
    add("delete_reminder", P::delete_, confirm, [this, byId](Json a) { return handleDeleteReminder(nullptr, byId(a)); });
    add("get_graph", P::read, safe, [this](Json a) -> QCoro::Task<Json> {
        return [](AgentApiController* self, Json args) -> QCoro::Task<Json> { co_return self->mcpGraph(args); }(this, std::move(a));
    });
    add("read_resource", P::read, safe, [this](Json a) { return mcpReadResource(std::move(a)); });
    add("find_related", P::read, safe, [this](Json a) { return mcpFindRelated(std::move(a)); });
    add("generate_canvas", P::none, confirm, [this](Json a) { return mcpGenerateCanvas(std::move(a)); });
    add("generate_slides", P::modify, confirm, [this](Json a) { return mcpGenerateSlides(std::move(a)); });
    return out;
}

// ---- Tools outside the executor -------------------------------------------------------

QCoro::Task<Json> AgentApiController::mcpAiChat(Json arguments) {
    namespace v = agent_api_values;
    // The REST route needs read; the tool is no wider a door.
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    if (!AiService::instance().provider()) co_return v::error(QStringLiteral("AI provider is not configured"), 503);
    AiRequest ai;
    ai.systemPrompt = v::text(arguments, "systemPrompt").value_or(QString());
    ai.userPrompt = v::text(arguments, "userPrompt").value_or(QString());
    if (arguments.contains("history") && !arguments["history"].is_null()) {
        if (!arguments["history"].is_array()) throw TypeError(QStringLiteral("\"history\" must be a list"), QStringLiteral("“history”必须是列表"));
        for (const Json& m : arguments["history"]) {
            if (!m.is_object() || !m.contains("role") || !m["role"].is_string() || !m.contains("content") ||
                !m["content"].is_string()) {
                throw TypeError(QStringLiteral("history entries need text role and content"),
                                QStringLiteral("history 的每一项都需要文本 role 和 content"));
            }
            ai.history.append(AiMessage{json::str(m, "role"), json::str(m, "content")});
        }
    }
    try {
        const AiResult result = co_await AiService::instance().complete(ai, QStringLiteral("agent_api"));
        Json reply = Json::object();
        reply["content"] = json::toStd(result.text);
        reply["model"] = json::toStd(result.model);
        reply["usage"] = Json{{"inputTokens", result.inputTokens}, {"outputTokens", result.outputTokens}};
        co_return reply;
    } catch (const AiProviderException& e) {
        co_return v::error(AiService::sanitizeError(e.message()), e.statusCode().value_or(500));
    }
}

QCoro::Task<Json> AgentApiController::mcpCreateNotesBatch(Json arguments) {
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    const auto notesIt = arguments.find("notes");
    bool usable = notesIt != arguments.end() && notesIt->is_array() && !notesIt->empty();
    if (usable) {
        for (const Json& n : *notesIt) usable = usable && n.is_object();
    }
    if (!usable) co_return v::error(QStringLiteral("notes array is required and must not be empty"), 400);
    Json notes = *notesIt;
    const auto resolveIt = arguments.find("resolveWikiLinks");
    const bool resolve = resolveIt != arguments.end() && resolveIt->is_boolean() && resolveIt->get<bool>();

    TagServiceV2& tags = TagServiceV2::instance();
    tags.beginBatch();
    Json stored;
    std::exception_ptr failed;
    try {
        auto creating = NoteService::instance().apiCreateNoteBatch(std::move(notes), wikiLinkResolver());
        stored = co_await std::move(creating);
    } catch (...) {
        failed = std::current_exception();
    }
    co_await tags.endBatch();
    if (failed) std::rethrow_exception(failed);
    if (resolve) {
        co_await rescanLibrary();
        QStringList created;
        for (const Json& r : stored.value("results", Json::array())) {
            if (!r.is_object() || !r.contains("id") || !r["id"].is_string()) continue;
            const int status = r.contains("status") && r["status"].is_number() ? r["status"].get<int>() : 0;
            if (status < 400) created << json::str(r, "id");
        }
        if (!created.isEmpty()) co_await doResolveLinks(created);
    }
    co_await rescanLibrary();
    // Keyword search finds the new notes at once, as after the REST batch.
    if (DerivedService::instance().isInitialized()) {
        for (const Json& r : stored.value("results", Json::array())) {
            if (r.is_object() && r.contains("id") && r["id"].is_string()) co_await DerivedService::instance().updateNote(json::str(r, "id"));
        }
    }
    logAudit(QStringLiteral("POST"), QStringLiteral("/mcp"), 200, std::nullopt, QStringLiteral("mcp_create_notes_batch"));
    co_return stored;
}

// ---- Note tools ---------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::mcpCreateNote(Json arguments) {
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    NoteService::ApiCreateOptions o;
    v::readCreateOptions(arguments, o);
    o.paperStyle = v::text(arguments, "paperStyle");
    o.styleOverride = v::object(arguments, "style");
    o.resolveWikiLink = wikiLinkResolver();
    const std::optional<QStringList> tags = v::textList(arguments, "tags");
    const std::optional<QString> title = v::text(arguments, "title");
    auto creating = NoteService::instance().apiCreateNote(tags, title, o);
    Json created = co_await std::move(creating);
    co_await rescanLibrary();
    // search_notes must find the note the client has just made.
    if (DerivedService::instance().isInitialized()) co_await DerivedService::instance().updateNote(json::str(created, "id"));
    logAudit(QStringLiteral("POST"), QStringLiteral("/mcp"), 200, std::nullopt, QStringLiteral("mcp_create_note"));
    co_return created;
}

QCoro::Task<Json> AgentApiController::mcpUpdateNote(Json arguments) {
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    const QString id = tessik::detail_agent_api_mcp::idOf(arguments);
    Json core = co_await updateNoteCore(id, arguments);
    if (core.contains("error")) co_return core;
    if (listedNote(id)) {
        if (callbacks_.reloadNoteInEditor) callbacks_.reloadNoteInEditor(id);
        updateUi({});
    }
    co_return Json{{"ok", true}, {"updatedFields", core["updatedFields"]}};
}

QCoro::Task<Json> AgentApiController::mcpEnsureTags(Json arguments) {
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    Json wanted = arguments.contains("tags") && !arguments["tags"].is_null() ? arguments["tags"] : Json::array();
    if (!wanted.is_array()) {
        throw TypeError(QStringLiteral("\"tags\" must be a list of tag objects"), QStringLiteral("“tags”必须是标签对象列表"));
    }
    Json out = co_await ensureTagsFromSpecs(std::move(wanted));
    co_return out;
}

QCoro::Task<Json> AgentApiController::mcpUploadResource(Json arguments) {
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    const QString noteId = agent_api_values::text(arguments, "noteId").value_or(QString());
    Json out = co_await uploadResourceImpl(noteId, std::move(arguments));
    co_return out;
}

QCoro::Task<Json> AgentApiController::mcpSearch(Json arguments) {
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    const QString q = v::text(arguments, "q").value_or(QString());
    if (q.isEmpty()) co_return v::error(QStringLiteral("q is required"), 400);
    const QList<SearchResult> hits = DerivedService::instance().searchNotes(q);
    Json rows = Json::array();
    for (const SearchResult& h : hits) {
        Json row = Json::object();
        row["noteId"] = json::toStd(h.noteId);
        row["title"] = json::toStd(h.title);
        row["snippet"] = h.snippet ? Json(json::toStd(*h.snippet)) : Json();
        row["score"] = h.score;
        rows.push_back(std::move(row));
    }
    co_return Json{{"results", std::move(rows)}, {"count", hits.size()}};
}

// ---- Reading tools ------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::mcpFindRelated(Json arguments) {
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    const QString noteId = v::text(arguments, "noteId").value_or(QString());
    if (noteId.isEmpty()) co_return v::error(QStringLiteral("noteId is required"), 400);
    const int limit = tessik::detail_agent_api_mcp::intOr(arguments, "limit", 5);
    EmbeddingService& embeddings = EmbeddingService::instance();
    if (!embeddings.isAvailable()) co_return Json{{"notes", Json::array()}, {"count", 0}};
    try {
        const QList<EmbeddingHit> hits = co_await embeddings.findRelated(noteId, limit);
        Json rows = Json::array();
        for (const EmbeddingHit& h : hits) {
            const std::shared_ptr<NoteEntry> listed = listedNote(h.noteId);
            Json row = Json::object();
            row["noteId"] = json::toStd(h.noteId);
            row["title"] = json::toStd(listed ? listed->title() : QString());
            row["similarity"] = h.similarity;
            rows.push_back(std::move(row));
        }
        const int count = int(rows.size());
        co_return Json{{"notes", std::move(rows)}, {"count", count}};
    } catch (const std::exception& e) {
        co_return v::error(tessik::detail_agent_api_mcp::describe(e), 500);
    }
}

std::optional<QString> AgentApiController::mimeFromName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    static const QHash<QString, QString> types = {
        {QStringLiteral("png"), QStringLiteral("image/png")},       {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},     {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},     {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")}, {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")}};
    const auto it = types.find(name.mid(dot + 1).toLower());
    if (it == types.end()) return std::nullopt;
    return *it;
}

QCoro::Task<Json> AgentApiController::mcpReadResource(Json arguments) {
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    const QString noteId = v::text(arguments, "noteId").value_or(QString());
    QString resourceId = v::text(arguments, "resourceId").value_or(QString());
    if (noteId.isEmpty() || resourceId.isEmpty()) co_return v::error(QStringLiteral("noteId and resourceId are required"), 400);
    if (resourceId.startsWith(QLatin1String("att://"))) resourceId = QUrl::fromPercentEncoding(resourceId.mid(6).toUtf8());
    // Only a note of the open vault may be named, and only a file inside its folder.
    if (!listedNote(noteId) || resourceId.contains(QLatin1Char('/')) || resourceId.contains(QLatin1Char('\\'))) {
        co_return v::error(QStringLiteral("Resource not found"), 404);
    }
    try {
        const QByteArray bytes = co_await EncryptedRepo::to()->attachments().readAttachment(noteId, resourceId);
        Json out = Json::object();
        out["resourceId"] = json::toStd(resourceId);
        if (std::optional<QString> mime = mimeFromName(resourceId)) out["mime"] = json::toStd(*mime);
        out["sizeBytes"] = bytes.size();
        out["data"] = bytes.toBase64().toStdString();
        co_return out;
    } catch (const std::exception& e) {
        co_return v::error(tessik::detail_agent_api_mcp::describe(e), 404);
    }
}

Json AgentApiController::mcpGraph(const Json& arguments) const {
    if (std::optional<Json> refused = checkReadPermission()) return *refused;
    const DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized()) {
        return Json{{"nodes", Json::array()}, {"edges", Json::array()}, {"nodeCount", 0}, {"edgeCount", 0}};
    }
    const QString centerId = agent_api_values::text(arguments, "centerId").value_or(QString());
    const int depth = tessik::detail_agent_api_mcp::intOr(arguments, "depth", 2);
    const int maxNodes = tessik::detail_agent_api_mcp::intOr(arguments, "maxNodes", 200);
    Json nodes = Json::array(), edges = Json::array();
    const auto node = [](const QString& id, const QString& label, int in, int outDegree, const QStringList& tags) {
        Json n = Json::object();
        n["id"] = json::toStd(id);
        n["label"] = json::toStd(label);
        n["inDegree"] = in;
        n["outDegree"] = outDegree;
        n["tags"] = json::fromStringList(tags);
        return n;
    };
    const auto edge = [](const QString& from, const QString& to, const QString& refId) {
        Json e = Json::object();
        e["from"] = json::toStd(from);
        e["to"] = json::toStd(to);
        e["refId"] = json::toStd(refId);
        return e;
    };
    if (!centerId.isEmpty()) {
        const GraphSlice slice = derived.getGraphSlice(centerId, depth, maxNodes);
        for (const GraphSliceNode& n : slice.nodes) nodes.push_back(node(n.id, n.label, n.inDegree, n.outDegree, n.tags));
        for (const GraphSliceEdge& e : slice.edges) edges.push_back(edge(e.from, e.to, e.refId));
        Json out = Json::object();
        out["centerId"] = json::toStd(slice.centerId);
        out["depth"] = slice.depth;
        out["nodeCount"] = nodes.size();
        out["edgeCount"] = edges.size();
        out["nodes"] = std::move(nodes);
        out["edges"] = std::move(edges);
        // Keys in the order clients read them.
        Json ordered = Json::object();
        for (const char* k : {"centerId", "depth", "nodes", "edges", "nodeCount", "edgeCount"}) ordered[k] = out[k];
        return ordered;
    }
    const QList<std::shared_ptr<NoteEntry>> listed = notes();
    QSet<QString> ids;
    for (const auto& n : listed) {
        if (n) ids.insert(n->id());
    }
    const DerivedIndex& index = derived.index();
    QSet<QString> seen;
    for (const auto& n : listed) {
        if (!n) continue;
        const QString id = n->id();
        nodes.push_back(node(id, n->title(), index.getInDegree(id), index.getOutDegree(id), index.getTagsForNote(id)));
        for (const BacklinkIndexEntry& link : index.getOutgoingLinksFrom(id)) {
            if (!ids.contains(link.targetNoteId)) continue;
            const QString key = id + QStringLiteral("->") + link.targetNoteId + QLatin1Char(':') + link.refId;
            if (seen.contains(key)) continue;
            seen.insert(key);
            edges.push_back(edge(id, link.targetNoteId, link.refId));
        }
    }
    const int nodeCount = int(nodes.size()), edgeCount = int(edges.size());
    Json out = Json::object();
    out["nodes"] = std::move(nodes);
    out["edges"] = std::move(edges);
    out["nodeCount"] = nodeCount;
    out["edgeCount"] = edgeCount;
    return out;
}

// ---- Injection ----------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::mcpInjectCanvas(Json arguments) {
    namespace d = tessik::detail_agent_api_mcp;
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    const QString noteId = d::trimmedText(arguments, "noteId");
    if (!isValidInjectCanvasNoteId(noteId)) co_return v::error(QStringLiteral("Invalid noteId format"), 400);
    if (!arguments.contains("canvasData") || !arguments["canvasData"].is_object()) {
        co_return v::error(QStringLiteral("canvasData must be an object"), 400);
    }
    Json canvas = arguments["canvasData"];
    if (!canvas.contains("nodes") || !canvas["nodes"].is_array()) co_return v::error(QStringLiteral("canvasData.nodes must be an array"), 400);
    if (!canvas.contains("edges") || !canvas["edges"].is_array()) co_return v::error(QStringLiteral("canvasData.edges must be an array"), 400);
    const int nodeCount = int(canvas["nodes"].size()), edgeCount = int(canvas["edges"].size());
    if (nodeCount > kMaxInjectNodes) {
        co_return v::error(QStringLiteral("Too many nodes: %1 (max %2)").arg(nodeCount).arg(kMaxInjectNodes), 400);
    }
    if (edgeCount > kMaxInjectEdges) {
        co_return v::error(QStringLiteral("Too many edges: %1 (max %2)").arg(edgeCount).arg(kMaxInjectEdges), 400);
    }
    const QString mode = arguments.contains("appendMode") && arguments["appendMode"].is_string() ? json::str(arguments, "appendMode")
                                                                                                    : QStringLiteral("append");
    if (mode != QLatin1String("append") && mode != QLatin1String("replace_canvases")) {
        co_return v::error(QStringLiteral("Invalid appendMode"), 400);
    }
    try {
        sanitizeInjectedCanvasInPlace(canvas);
    } catch (const std::exception& e) {
        co_return v::error(QStringLiteral("canvasData failed security validation: ") + d::errorTypeName(e), 400);
    }
    try {
        (void)CanvasData::fromJson(canvas);
    } catch (const std::exception& e) {
        co_return v::error(QStringLiteral("canvasData failed schema validation: ") + d::errorTypeName(e), 400);
    }
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    if (!listedNote(noteId) && !repo->recordCopy(noteId)) co_return v::error(QStringLiteral("Note not found"), 404);
    // As an outside edit: a save the editor still has pending goes first, and
    // an open editor reloads the note after.
    std::optional<Json> document = co_await NoteService::instance().beginOutsideEdit(noteId);
    if (!document) co_return v::error(QStringLiteral("Note not found"), 404);
    const InjectResult injected = injectCanvasIntoPrimaryJson(mode, canvas, *document, d::nowUs(), d::nowMs());
    try {
        co_await NoteService::instance().finishOutsideEdit(noteId, std::move(*document), nullptr);
    } catch (const std::exception&) {
        co_return v::error(QStringLiteral("Failed to write Primary JSON"), 500);
    }
    logAudit(QStringLiteral("POST"), QStringLiteral("/mcp/inject_canvas"), 200, noteId, QStringLiteral("inject_canvas"));
    Json out = Json::object();
    out["noteId"] = json::toStd(noteId);
    out["blockId"] = json::toStd(injected.blockId);
    out["nodeCount"] = nodeCount;
    out["edgeCount"] = edgeCount;
    out["replacedCount"] = injected.replacedCount;
    co_return out;
}

QCoro::Task<Json> AgentApiController::mcpInjectSlides(Json arguments) {
    namespace d = tessik::detail_agent_api_mcp;
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    const QString noteId = d::trimmedText(arguments, "noteId");
    if (!isValidInjectCanvasNoteId(noteId)) co_return v::error(QStringLiteral("Invalid noteId format"), 400);
    if (!arguments.contains("deckData") || !arguments["deckData"].is_object()) {
        co_return v::error(QStringLiteral("deckData must be an object"), 400);
    }
    Json deck = arguments["deckData"];
    if (!deck.contains("slides") || !deck["slides"].is_array()) co_return v::error(QStringLiteral("deckData.slides must be an array"), 400);
    const int slideCount = int(deck["slides"].size());
    if (slideCount > kMaxInjectSlides) {
        co_return v::error(QStringLiteral("Too many slides: %1 (max %2)").arg(slideCount).arg(kMaxInjectSlides), 400);
    }
    const QString mode = arguments.contains("appendMode") && arguments["appendMode"].is_string() ? json::str(arguments, "appendMode")
                                                                                                    : QStringLiteral("append");
    if (mode != QLatin1String("append") && mode != QLatin1String("replace_decks")) {
        co_return v::error(QStringLiteral("Invalid appendMode"), 400);
    }
    try {
        sanitizeInjectedDeckInPlace(deck);
    } catch (const std::exception& e) {
        co_return v::error(QStringLiteral("deckData failed security validation: ") + d::errorTypeName(e), 400);
    }
    const DeckValidationResult checked = DeckSpecValidator::validate(DeckSpec::fromJson(deck));
    if (!checked.isValid()) co_return v::error(QStringLiteral("deckData failed validation: ") + checked.summary(), 400);
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    if (!listedNote(noteId) && !repo->recordCopy(noteId)) co_return v::error(QStringLiteral("Note not found"), 404);
    std::optional<Json> document = co_await NoteService::instance().beginOutsideEdit(noteId);
    if (!document) co_return v::error(QStringLiteral("Note not found"), 404);
    const InjectResult injected = injectDeckIntoPrimaryJson(mode, deck, *document, d::nowUs(), d::nowMs());
    try {
        const auto markDeck = [](IndexRecord& rec) { rec.isDeck = true; };
        co_await NoteService::instance().finishOutsideEdit(noteId, std::move(*document), markDeck);
    } catch (const std::exception&) {
        co_return v::error(QStringLiteral("Failed to write Primary JSON"), 500);
    }
    logAudit(QStringLiteral("POST"), QStringLiteral("/mcp/inject_slides"), 200, noteId, QStringLiteral("inject_slides"));
    Json out = Json::object();
    out["noteId"] = json::toStd(noteId);
    out["blockId"] = json::toStd(injected.blockId);
    out["slideCount"] = slideCount;
    out["replacedCount"] = injected.replacedCount;
    co_return out;
}

// ---- Generation ---------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::mcpGenerateSlides(Json arguments) {
    namespace d = tessik::detail_agent_api_mcp;
    namespace v = agent_api_values;
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    if (!AiService::instance().provider()) co_return v::error(QStringLiteral("AI provider is not configured"), 503);
    SlidesGenerationRequest request;
    request.topic = v::text(arguments, "topic").value_or(QString()).trimmed();
    if (request.topic.isEmpty()) co_return v::error(QStringLiteral("topic is required"), 400);
    const QString noteId = d::trimmedText(arguments, "noteId");
    if (!noteId.isEmpty() && !isValidInjectCanvasNoteId(noteId)) co_return v::error(QStringLiteral("Invalid noteId format"), 400);
    request.noteIds = v::textList(arguments, "noteIds").value_or(QStringList());
    request.searchQuery = v::text(arguments, "searchQuery");
    request.tags = v::textList(arguments, "tags").value_or(QStringList());
    if (arguments.contains("slideCount") && arguments["slideCount"].is_number()) {
        request.slideCount = int(std::trunc(arguments["slideCount"].get<double>()));
    }
    request.audience = v::text(arguments, "audience");
    request.theme = v::text(arguments, "theme").value_or(QStringLiteral("editorial"));
    request.aspectRatio = v::text(arguments, "aspectRatio").value_or(QStringLiteral("16:9"));
    request.locale = v::text(arguments, "locale").value_or(QStringLiteral("en"));
    // A note with a note password is unreadable here: an outside client is
    // not the user asking, so none of its text goes to the provider.
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    request.noteIds.removeIf([&repo](const QString& id) { return repo->notePasswords().noteHasNp(id); });

    SlidesGenerationResult generated = co_await SlidesGenerationService::generate(std::move(request));
    if (!generated.deckJson || generated.error) {
        co_return v::error(generated.error.value_or(QStringLiteral("generation failed")), 502);
    }
    Json deck = std::move(*generated.deckJson);
    const QString deckTitle = deck.contains("title") && deck["title"].is_string() ? json::str(deck, "title").trimmed() : QString();
    const QString title = deckTitle.isEmpty() ? v::text(arguments, "topic").value_or(QString()).trimmed() : deckTitle;
    Json out = Json::object();
    try {
        if (!noteId.isEmpty()) {
            if (!listedNote(noteId) && !repo->recordCopy(noteId)) co_return v::error(QStringLiteral("Note not found"), 404);
            std::optional<Json> document = co_await NoteService::instance().beginOutsideEdit(noteId);
            if (!document) co_return v::error(QStringLiteral("Note not found"), 404);
            if (!generated.mediaSourceNoteIds.isEmpty()) {
                Json moved = co_await SlidesGenerationService::materializeDeckMedia(std::move(deck), noteId, generated.mediaSourceNoteIds);
                deck = std::move(moved);
            }
            const InjectResult injected = injectDeckIntoPrimaryJson(QStringLiteral("append"), deck, *document, d::nowUs(), d::nowMs());
            const auto markDeck = [](IndexRecord& rec) { rec.isDeck = true; };
            co_await NoteService::instance().finishOutsideEdit(noteId, std::move(*document), markDeck);
            logAudit(QStringLiteral("POST"), QStringLiteral("/mcp/generate_slides"), 200, noteId, QStringLiteral("generate_slides"));
            out["noteId"] = json::toStd(noteId);
            out["blockId"] = json::toStd(injected.blockId);
        } else {
            const QString created = co_await NoteService::instance().apiCreateDeckNote(deck, title);
            if (!generated.mediaSourceNoteIds.isEmpty()) {
                Json moved = co_await SlidesGenerationService::materializeDeckMedia(std::move(deck), created, generated.mediaSourceNoteIds);
                co_await NoteService::instance().updateDeckData(std::move(moved), created);
            }
            logAudit(QStringLiteral("POST"), QStringLiteral("/mcp/generate_slides"), 200, created, QStringLiteral("generate_slides"));
            out["noteId"] = json::toStd(created);
            out["created"] = true;
        }
    } catch (const std::exception&) {
        co_return v::error(QStringLiteral("Failed to write deck"), 500);
    }
    out["slideCount"] = generated.slideCount;
    out["title"] = json::toStd(title);
    if (!generated.warnings.isEmpty()) out["warnings"] = json::fromStringList(generated.warnings);
    co_return out;
}
