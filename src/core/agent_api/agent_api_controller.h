#pragma once
// The Agent API's handlers around the server: the security gates, the four
// permission checks, the request audit, the body reader, and the stream
// routes of this frame (events, AI chat). It reaches the running app only
// through the callbacks the home page hands it.
#include "core/actions/action_executor.h"
#include "core/actions/action_model.h"
#include "core/agent_api/agent_api_server.h"
#include "core/app_settings/app_settings.h"
#include "markdown/markdown_to_blocks.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QMetaObject>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

struct AuditLogEntry {
    QDateTime ts;
    QString method;
    // Below "/api/v1".
    QString path;
    int status = 200;
    std::optional<qint64> contentLength;
    std::optional<QString> noteId;
    std::optional<QString> action;

    Json toJson() const;
};

struct AgentApiCallbacks {
    std::function<QList<std::shared_ptr<NoteEntry>>()> getNotes;
    std::function<std::shared_ptr<NoteEntry>()> getCurrentNote;
    std::function<QCoro::Task<void>()> rescanLibrary;
    std::function<bool(const QString& noteId)> isNoteEditing;
    std::function<void(const QString& noteId)> reloadNoteInEditor;
    std::function<void(std::function<void()> change)> updateUi;
    std::function<AppSettings()> getSettings;
    std::function<std::optional<QString>(const QString& noteId)> getLiveNoteContent;
    // A stored note's primary JSON as the export writes it in Markdown (id,
    // JSON, title, created and updated times); without it the note codec's
    // writer serves. An error falls back to the note's stored text.
    std::function<QCoro::Task<QString>(QString noteId, Json primary, QString title, std::optional<qint64> createdMs,
                                       std::optional<qint64> updatedMs)>
        renderNoteMarkdown;
    // Drops a trashed note from the home page's list (run inside updateUi).
    std::function<void(const QString& noteId)> removeListedNote;
    // The note written to Downloads; none on failure.
    std::function<QCoro::Task<std::optional<QString>>(QString noteId, QString format)> exportNote;
    // One outside file imported as a note; the count, or an error whose text is the reason.
    std::function<QCoro::Task<int>(QString filePath)> importNotes;
};

class AgentApiController {
public:
    static constexpr int kAuditCapacity = 1000;
    static constexpr std::chrono::milliseconds kHeartbeat{30'000};

    explicit AgentApiController(AgentApiCallbacks callbacks, std::shared_ptr<TimerSource> timers = TimerSource::system());
    ~AgentApiController();
    AgentApiController(const AgentApiController&) = delete;
    AgentApiController& operator=(const AgentApiController&) = delete;

    // The controller made last, while it lives.
    static AgentApiController* current();

    // Installs this controller's handlers into the server in place of any before.
    void registerHandlers();
    // Ends the event streams' subscriptions.
    void dispose();

    AgentApiHandler gated(AgentApiHandler handler);
    // Null when every gate is open. Throws the repository's StateError while
    // no vault is open (the server answers 500).
    std::optional<Json> checkSecurityGates() const;
    static QString vaultDedupeKey(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

    std::optional<Json> checkReadPermission() const;
    std::optional<Json> checkCreatePermission() const;
    std::optional<Json> checkModifyPermission() const;
    std::optional<Json> checkDeletePermission() const;
    std::optional<Json> mcpPermissionFor(const ActionDef& action) const;

    void logAudit(const QString& method, const QString& path, int status, std::optional<QString> noteId = std::nullopt,
                  std::optional<QString> action = std::nullopt, std::optional<qint64> contentLength = std::nullopt);
    // A copy, oldest first.
    QList<AuditLogEntry> auditLog() const { return audit_; }
    int liveSubscriptionCount() const;

    // The body as a JSON object ({} when empty). Throws AgentApiBodyError:
    // 413 past `maxBytes`, 400 for anything not a JSON object in UTF-8.
    static QCoro::Task<Json> readBody(AgentApiRequestPtr request, qint64 maxBytes = AgentApiServer::maxRequestSize);

    // The raw body; 413 past `maxBytes`.
    static QCoro::Task<QByteArray> readBodyBytes(AgentApiRequestPtr request, qint64 maxBytes = AgentApiServer::maxRequestSize);

    QCoro::Task<void> handleEvents(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<void> handleAiChat(AgentApiRequestPtr request, AgentApiParams params);

    // The REST handlers. Each answers a JSON object, a failure as {"error",
    // "status"}; a null request (a tool call) reads as an empty body.
    QCoro::Task<Json> handleListNotes(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleGetNote(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleGetBacklinks(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleCreateNote(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleUpdateNote(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleDeleteNote(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleBatch(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleResolveLinks(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleGetTags(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleEnsureTags(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleUpdateTag(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleDeleteTag(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleSearch(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleSemanticSearch(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleListReminders(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleCreateReminder(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleUpdateReminder(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleDeleteReminder(AgentApiRequestPtr request, AgentApiParams params);
    QCoro::Task<Json> handleUploadResource(AgentApiRequestPtr request, AgentApiParams params);

    // Every note update of the API: {"updatedFields"} or an error object.
    QCoro::Task<Json> updateNoteCore(QString noteId, Json body);
    // The first listed note whose trimmed, lower-cased title equals the text's.
    std::optional<QString> resolveWikiLinkTitle(const QString& title) const;
    WikiLinkResolver wikiLinkResolver() const;
    QCoro::Task<Json> createReminderFromBody(Json body);
    QCoro::Task<Json> updateReminderImpl(QString id, Json body);
    QCoro::Task<Json> updateTagImpl(QString id, Json body);
    QCoro::Task<Json> ensureTagsFromSpecs(Json wanted);
    QCoro::Task<Json> semanticSearchImpl(int limit, std::optional<double> minSimilarity, QString query);
    QCoro::Task<Json> resolveLinksImpl(bool dryRun, std::optional<QStringList> noteIds);
    // Resolves the links of the given notes and writes those that changed:
    // {"totalResolved", "totalUnresolved"}.
    QCoro::Task<Json> doResolveLinks(QStringList noteIds);
    QCoro::Task<Json> uploadResourceImpl(QString noteId, Json body);
    static QString extensionFromMime(const std::optional<QString>& mime);
    // ---- The MCP endpoint (agent_api_mcp.cpp) ----
    // JSON-RPC 2.0 on POST "/api/v1/mcp"; writes its own response.
    QCoro::Task<void> handleMcpJsonRpc(AgentApiRequestPtr request, AgentApiParams params);
    // {"jsonrpc": "2.0", "id", "result" | "error"} with HTTP 200.
    static void mcpRespond(HttpExchange& exchange, const Json& id, const Json& result, const std::optional<Json>& error = std::nullopt);
    // The 36 definitions of "tools/list", in their fixed order.
    Json mcpToolDefinitions();
    Json registryMcpToolDefs();
    // A tool's result object; throws what a tool outside the executor threw.
    QCoro::Task<Json> executeMcpTool(QString name, Json arguments);
    QCoro::Task<Json> executeRegistryTool(QString name, Json arguments);
    // Built on first use and kept for the controller's life.
    ActionExecutor& mcpExecutor();
    WorkspaceContext buildHeadlessMcpContext() const;
    ActionSet mcpAdapterActions();
    QCoro::Task<Json> mcpAiChat(Json arguments);
    QCoro::Task<Json> mcpCreateNotesBatch(Json arguments);
    QCoro::Task<Json> mcpCreateNote(Json arguments);
    QCoro::Task<Json> mcpUpdateNote(Json arguments);
    QCoro::Task<Json> mcpEnsureTags(Json arguments);
    QCoro::Task<Json> mcpUploadResource(Json arguments);
    QCoro::Task<Json> mcpSearch(Json arguments);
    QCoro::Task<Json> mcpFindRelated(Json arguments);
    QCoro::Task<Json> mcpReadResource(Json arguments);
    Json mcpGraph(const Json& arguments) const;
    QCoro::Task<Json> mcpInjectCanvas(Json arguments);
    QCoro::Task<Json> mcpInjectSlides(Json arguments);
    QCoro::Task<Json> mcpGenerateSlides(Json arguments);
    QCoro::Task<Json> mcpGenerateCanvas(Json arguments);
    // The MIME type of a name's extension, none for one it does not know.
    static std::optional<QString> mimeFromName(const QString& name);
    static constexpr int kMaxInjectSlides = 200;
    static constexpr int kMaxInjectNodes = 200;
    static constexpr int kMaxInjectEdges = 500;

    static constexpr int kMaxBatchOps = 200;
    static constexpr qint64 kMaxResourceBytes = 10 * 1024 * 1024;

private:
    struct Stream;
    QList<std::shared_ptr<NoteEntry>> notes() const;
    std::shared_ptr<NoteEntry> listedNote(const QString& id) const;
    bool isNoteEditing(const QString& id) const { return callbacks_.isNoteEditing && callbacks_.isNoteEditing(id); }
    QCoro::Task<void> rescanLibrary();
    void updateUi(std::function<void()> change);
    static QCoro::Task<Json> bodyOf(AgentApiRequestPtr request, qint64 maxBytes = AgentApiServer::maxRequestSize);
    QCoro::Task<Json> batchPureCreate(Json operations, bool resolveLinks);
    QCoro::Task<Json> batchMixed(Json operations, bool resolveLinks, bool stopOnError);
    QCoro::Task<Json> executeBatchOperation(QString method, QString path, Json body);
    static QCoro::Task<void> applyTaskFields(QString noteId, Json body);
    // Both list "reminder" in "updatedFields" only when a reminder was stored.
    QCoro::Task<bool> applyReminder(QString noteId, Json reminder);
    QCoro::Task<bool> clearReminder(QString noteId);
    AppSettings settings() const { return callbacks_.getSettings ? callbacks_.getSettings() : AppSettings(); }
    static void refuse(HttpExchange& exchange, const Json& refusal);
    void armHeartbeat(const std::shared_ptr<Stream>& stream);

    AgentApiCallbacks callbacks_;
    std::shared_ptr<TimerSource> timers_;
    QList<AuditLogEntry> audit_;
    QList<std::shared_ptr<Stream>> streams_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<ActionExecutor> mcpExecutor_;
};
