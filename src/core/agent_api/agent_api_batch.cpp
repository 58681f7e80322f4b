// The batch route and wiki-link resolution. A batch costs one tag-store
// save, one index save, one library rescan and one index rebuild, whatever
// the number of its operations.
#include "core/agent_api/agent_api_controller.h"

#include "core/agent_api/agent_api_values.h"
#include "core/agent_api/wiki_link_resolution.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

namespace tessik::detail_agent_api_batch {

namespace v = agent_api_values;

struct Operation {
    QString label;
    QString method;
    QString path;
    Json body = Json::object();
};

Operation operationOf(const Json& op) {
    if (!op.is_object()) throw TypeError(QStringLiteral("An operation must be an object"), QStringLiteral("操作必须是对象"));
    Operation o;
    o.label = v::text(op, "id").value_or(QString());
    o.method = v::text(op, "method").value_or(QString()).toUpper();
    o.path = v::text(op, "path").value_or(QString());
    if (std::optional<Json> body = v::object(op, "body")) o.body = std::move(*body);
    return o;
}

Json item(const QString& label, Json result) {
    Json status = 200;
    if (result.is_object() && result.contains("status")) {
        status = result["status"];
        result.erase("status");
    }
    return Json{{"id", json::toStd(label)}, {"status", std::move(status)}, {"body", std::move(result)}};
}

int statusOf(const Json& result) {
    if (!result.is_object() || !result.contains("status") || !result["status"].is_number()) return 200;
    return result["status"].get<int>();
}

QCoro::Task<void> rebuildIndexes() {
    DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized()) co_return;
    co_await derived.rebuildAll();
}

}  // namespace tessik::detail_agent_api_batch

QCoro::Task<Json> AgentApiController::handleBatch(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_batch;
    namespace v = agent_api_values;
    Q_UNUSED(params);
    const Json body = co_await bodyOf(request, AgentApiServer::maxBatchSize);
    try {
        Json operations = body.contains("operations") && !body["operations"].is_null() ? body["operations"] : Json::array();
        if (!operations.is_array()) {
            throw TypeError(QStringLiteral("\"operations\" must be a list"), QStringLiteral("“operations”必须是列表"));
        }
        for (const Json& op : operations) d::operationOf(op);
        const bool resolve = v::boolean(body, "resolveWikiLinks").value_or(false);
        const bool stopOnError = v::boolean(body, "stopOnError").value_or(false);
        if (operations.size() > size_t(kMaxBatchOps)) {
            Json refused = v::error(QStringLiteral("Batch operation limit exceeded"), 400);
            refused["maxOperations"] = kMaxBatchOps;
            refused["requested"] = operations.size();
            co_return refused;
        }
        bool pure = !operations.empty();
        for (const Json& op : operations) {
            const d::Operation o = d::operationOf(op);
            pure = pure && o.method == QLatin1String("POST") && o.path == QLatin1String("/notes");
        }
        if (pure) {
            Json out = co_await batchPureCreate(std::move(operations), resolve);
            co_return out;
        }
        Json out = co_await batchMixed(std::move(operations), resolve, stopOnError);
        co_return out;
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::batchPureCreate(Json operations, bool resolveLinks) {
    namespace d = tessik::detail_agent_api_batch;
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    // A controller replaced or gone while the batch waits is not touched
    // again; the notes made so far are still answered.
    const std::shared_ptr<bool> alive = alive_;
    Json bodies = Json::array();
    QStringList labels;
    for (const Json& op : operations) {
        const d::Operation o = d::operationOf(op);
        bodies.push_back(o.body);
        labels << o.label;
    }
    TagServiceV2& tags = TagServiceV2::instance();
    tags.beginBatch();
    Json stored;
    std::exception_ptr failed;
    try {
        auto creating = NoteService::instance().apiCreateNoteBatch(std::move(bodies), wikiLinkResolver());
        stored = co_await std::move(creating);
    } catch (...) {
        failed = std::current_exception();
    }
    co_await tags.endBatch();
    if (failed) std::rethrow_exception(failed);

    const Json results = stored.value("results", Json::array());
    Json items = Json::array();
    QStringList created;
    for (int i = 0; i < int(labels.size()); ++i) {
        Json r = size_t(i) < results.size() ? results[i] : agent_api_values::error(QStringLiteral("missing result"), 500);
        if (r.contains("id") && r["id"].is_string() && d::statusOf(r) < 400) {
            created << json::toQ(r["id"].get<std::string>());
        }
        items.push_back(d::item(labels[i], std::move(r)));
    }
    if (*alive) co_await rescanLibrary();
    Json out = Json{{"results", std::move(items)}};
    if (resolveLinks && *alive) {
        Json totals = co_await doResolveLinks(created);
        out["wikiLinks"] = std::move(totals);
    }
    co_await d::rebuildIndexes();
    if (*alive) {
        logAudit(QStringLiteral("POST"), QStringLiteral("/batch"), 200, std::nullopt,
                 QStringLiteral("batch_pure_create(%1)").arg(labels.size()));
    }
    co_return out;
}

QCoro::Task<Json> AgentApiController::batchMixed(Json operations, bool resolveLinks, bool stopOnError) {
    namespace d = tessik::detail_agent_api_batch;
    const std::shared_ptr<bool> alive = alive_;
    TagServiceV2& tags = TagServiceV2::instance();
    tags.beginBatch();
    Json items = Json::array();
    QStringList created;
    bool stop = false;
    for (const Json& op : operations) {
        const d::Operation o = d::operationOf(op);
        // The operations run through this controller: once it is gone, the rest are skipped.
        if (stop || !*alive) {
            items.push_back(Json{{"id", json::toStd(o.label)}, {"status", "skipped"}, {"body", Json::object()}});
            continue;
        }
        try {
            Json result = co_await executeBatchOperation(o.method, o.path, o.body);
            const int status = d::statusOf(result);
            if (o.method == QLatin1String("POST") && o.path == QLatin1String("/notes") && status < 400 &&
                result.contains("id") && result["id"].is_string()) {
                created << json::toQ(result["id"].get<std::string>());
            }
            items.push_back(d::item(o.label, std::move(result)));
            if (status >= 400 && stopOnError) stop = true;
        } catch (const std::exception& e) {
            Json failed = agent_api_values::failure(e);
            failed["status"] = 500;
            items.push_back(d::item(o.label, std::move(failed)));
            if (stopOnError) stop = true;
        }
    }
    co_await tags.endBatch();
    // Creations of a mixed run defer their index save to this one.
    if (!created.isEmpty()) co_await EncryptedRepo::to()->saveIndexPublic();
    if (*alive) co_await rescanLibrary();
    Json out = Json{{"results", std::move(items)}};
    if (resolveLinks && *alive) {
        Json totals = co_await doResolveLinks(created);
        out["wikiLinks"] = std::move(totals);
    }
    co_await d::rebuildIndexes();
    if (*alive) {
        logAudit(QStringLiteral("POST"), QStringLiteral("/batch"), 200, std::nullopt,
                 QStringLiteral("batch_mixed(%1)").arg(operations.size()));
    }
    co_return out;
}

QCoro::Task<Json> AgentApiController::executeBatchOperation(QString method, QString path, Json body) {
    namespace v = agent_api_values;
    try {
        if (method == QLatin1String("POST") && path == QLatin1String("/notes")) {
            if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
            NoteService::ApiCreateOptions o;
            v::readCreateOptions(body, o);
            o.resolveWikiLink = wikiLinkResolver();
            o.deferIndexSave = true;
            const std::optional<QStringList> tagNames = v::textList(body, "tags");
            const std::optional<QString> title = v::text(body, "title");
            auto creating = NoteService::instance().apiCreateNote(tagNames, title, o);
            Json made = co_await std::move(creating);
            made["status"] = 201;
            co_return made;
        }
        if (method == QLatin1String("POST") && path == QLatin1String("/tags/ensure")) {
            if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
            Json wanted = body.contains("tags") && !body["tags"].is_null() ? body["tags"] : Json::array();
            if (!wanted.is_array()) throw TypeError(QStringLiteral("\"tags\" must be a list"), QStringLiteral("“tags”必须是列表"));
            Json out = co_await ensureTagsFromSpecs(std::move(wanted));
            co_return out;
        }
        if (method == QLatin1String("PATCH") && path.startsWith(QLatin1String("/notes/"))) {
            if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
            const QString id = path.mid(7);
            const bool hasContent = body.contains("content");
            if (hasContent && isNoteEditing(id)) {
                Json refused = v::error(QStringLiteral("note_is_editing"), 409);
                refused["noteId"] = json::toStd(id);
                co_return refused;
            }
            const QString content = v::text(body, "content").value_or(QString());
            const std::optional<QString> append = v::text(body, "append");
            const std::optional<QString> prepend = v::text(body, "prepend");
            NoteService& store = NoteService::instance();
            const WikiLinkResolver resolve = wikiLinkResolver();
            const std::shared_ptr<bool> alive = alive_;
            if (hasContent) co_await store.apiReplaceContent(content, id, resolve);
            else if (append && !append->isEmpty()) co_await store.apiAppendToNote(*append, id, resolve);
            else if (prepend && !prepend->isEmpty()) co_await store.apiPrependToNote(*prepend, id, resolve);
            co_await applyTaskFields(id, body);
            if (*alive && listedNote(id) && callbacks_.reloadNoteInEditor) callbacks_.reloadNoteInEditor(id);
            co_return Json{{"ok", true}};
        }
        if (method == QLatin1String("POST") && path == QLatin1String("/reminders")) {
            if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
            Json out = co_await createReminderFromBody(body);
            co_return out;
        }
        co_return v::error(QStringLiteral("Unsupported batch operation: ") + method + QLatin1Char(' ') + path, 400);
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<void> AgentApiController::applyTaskFields(QString noteId, Json body) {
    namespace v = agent_api_values;
    const std::optional<QString> due = v::text(body, "dueDate");
    const std::optional<QString> status = v::text(body, "taskStatus");
    const std::optional<QString> priority = v::text(body, "taskPriority");
    if (!due && !status && !priority) co_return;
    NoteService& store = NoteService::instance();
    auto beginning = store.beginOutsideEdit(noteId);
    std::optional<Json> document = co_await std::move(beginning);
    if (!document) co_return;
    Json& meta = (*document)["meta"];
    if (!meta.is_object()) meta = Json::object();
    if (due) {
        const std::optional<qint64> ms = v::parseIsoMs(*due);
        meta["dueDateMs"] = ms ? Json(*ms) : Json();
    }
    if (status) meta["taskStatus"] = json::toStd(*status);
    if (priority) meta["taskPriority"] = json::toStd(*priority);
    meta["updated_at"] = QDateTime::currentMSecsSinceEpoch();
    auto finishing = store.finishOutsideEdit(noteId, std::move(*document));
    co_await std::move(finishing);
}

// ---- Wiki links ---------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::doResolveLinks(QStringList noteIds) {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    QList<ResolveTarget> records;
    QSet<QString> seen;
    for (const QString& id : noteIds) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        records << ResolveTarget{repo->notePasswords().noteHasNp(id), id};
    }
    const ResolveTargetPartition parts = partitionResolveTargets(records);
    NoteService& store = NoteService::instance();
    const WikiLinkResolver resolve = wikiLinkResolver();
    int resolved = 0;
    int unresolved = 0;
    for (const QString& id : parts.targets) {
        std::optional<Json> document;
        ResolveDocOutcome outcome;
        try {
            auto beginning = store.beginOutsideEdit(id);
            document = co_await std::move(beginning);
            if (!document) continue;
            Json& doc = (*document)["doc"];
            if (doc.is_null()) doc = Json::object();
            outcome = resolveWikiLinksInDoc(doc, resolve);
        } catch (const std::exception&) {
            continue;
        }
        if (outcome.changed) {
            try {
                auto finishing = store.finishOutsideEdit(id, std::move(*document));
                co_await std::move(finishing);
            } catch (const std::exception&) {
                // A note whose write failed holds no resolved link.
                continue;
            }
        }
        resolved += outcome.resolvedCount;
        unresolved += outcome.unresolvedCount;
    }
    co_return Json{{"totalResolved", resolved}, {"totalUnresolved", unresolved}};
}

QCoro::Task<Json> AgentApiController::handleResolveLinks(AgentApiRequestPtr request, AgentApiParams params) {
    namespace v = agent_api_values;
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    const Json body = co_await bodyOf(request);
    try {
        const std::optional<QStringList> ids = v::textList(body, "noteIds");
        const bool dryRun = v::boolean(body, "dryRun").value_or(false);
        Json out = co_await resolveLinksImpl(dryRun, ids);
        co_return out;
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::resolveLinksImpl(bool dryRun, std::optional<QStringList> noteIds) {
    try {
        std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        QList<ResolveTarget> records;
        for (const auto& n : notes()) {
            if (!n) continue;
            const QString id = n->id();
            if (noteIds && !noteIds->contains(id)) continue;
            records << ResolveTarget{repo->notePasswords().noteHasNp(id), id};
        }
        const ResolveTargetPartition parts = partitionResolveTargets(records);
        NoteService& store = NoteService::instance();
        const WikiLinkResolver resolve = wikiLinkResolver();
        Json reported = Json::array();
        int resolved = 0;
        int unresolved = 0;
        for (const QString& id : parts.targets) {
            std::optional<Json> document;
            if (dryRun) {
                auto reading = repo->readPrimaryJson(id);
                document = co_await std::move(reading);
            } else {
                auto beginning = store.beginOutsideEdit(id);
                document = co_await std::move(beginning);
            }
            if (!document) continue;
            Json& doc = (*document)["doc"];
            if (doc.is_null()) doc = Json::object();
            const ResolveDocOutcome outcome = resolveWikiLinksInDoc(doc, resolve);
            if (outcome.changed && !dryRun) {
                auto finishing = store.finishOutsideEdit(id, std::move(*document));
                co_await std::move(finishing);
            }
            if (!outcome.links.empty()) reported.push_back(Json{{"noteId", json::toStd(id)}, {"links", outcome.links}});
            resolved += outcome.resolvedCount;
            unresolved += outcome.unresolvedCount;
        }
        if (!dryRun && !reported.empty()) {
            co_await rescanLibrary();
            co_await tessik::detail_agent_api_batch::rebuildIndexes();
        }
        Json out = Json{{"resolved", std::move(reported)}, {"totalResolved", resolved}, {"totalUnresolved", unresolved}};
        if (parts.skippedNpProtected > 0) out["skippedNpProtected"] = parts.skippedNpProtected;
        co_return out;
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}
