// The tag routes (rows, ensure, change, delete) and the two searches.
#include "core/agent_api/agent_api_controller.h"

#include "core/agent_api/agent_api_log.h"
#include "core/agent_api/agent_api_values.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/derived/derived_service.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style.h"
#include "models/note_model.h"
#include "utils/errors.h"
#include "utils/input_sanitizer.h"

#include <cmath>

namespace tessik::detail_agent_api_tags {

namespace v = agent_api_values;

Json tagRef(const QString& id) {
    const TagNodePtr tag = TagServiceV2::instance().getTag(id);
    return Json{{"id", json::toStd(id)}, {"name", json::toStd(tag ? tag->name : id)}};
}

std::optional<QString> namedColor(const QString& raw) {
    if (raw.isEmpty()) return std::nullopt;
    if (raw.startsWith(QLatin1Char('#'))) return raw;
    static const QHash<QString, QString> names{
        {QStringLiteral("red"), QStringLiteral("#EF4444")},     {QStringLiteral("rose"), QStringLiteral("#F43F5E")},
        {QStringLiteral("pink"), QStringLiteral("#EC4899")},    {QStringLiteral("orange"), QStringLiteral("#F97316")},
        {QStringLiteral("amber"), QStringLiteral("#F59E0B")},   {QStringLiteral("yellow"), QStringLiteral("#EAB308")},
        {QStringLiteral("lime"), QStringLiteral("#84CC16")},    {QStringLiteral("green"), QStringLiteral("#22C55E")},
        {QStringLiteral("emerald"), QStringLiteral("#10B981")}, {QStringLiteral("teal"), QStringLiteral("#14B8A6")},
        {QStringLiteral("cyan"), QStringLiteral("#06B6D4")},    {QStringLiteral("sky"), QStringLiteral("#0EA5E9")},
        {QStringLiteral("blue"), QStringLiteral("#3B82F6")},    {QStringLiteral("indigo"), QStringLiteral("#6366F1")},
        {QStringLiteral("violet"), QStringLiteral("#8B5CF6")},  {QStringLiteral("purple"), QStringLiteral("#A855F7")},
        {QStringLiteral("fuchsia"), QStringLiteral("#D946EF")}, {QStringLiteral("slate"), QStringLiteral("#64748B")},
        {QStringLiteral("gray"), QStringLiteral("#6B7280")},    {QStringLiteral("grey"), QStringLiteral("#6B7280")},
        {QStringLiteral("zinc"), QStringLiteral("#71717A")},    {QStringLiteral("stone"), QStringLiteral("#78716C")}};
    auto it = names.constFind(raw.toLower());
    if (it == names.cend()) return std::nullopt;
    return *it;
}

// The tag's current style with its colour and variant changed; nothing when
// neither is given.
std::optional<TagStyle> shorthandStyle(const QString& tagId, const std::optional<QString>& color,
                                       const std::optional<QString>& variant) {
    if (!color && !variant) return std::nullopt;
    TagStyle style = TagServiceV2::instance().getStyle(tagId);
    if (color) style.colorHex = *color;
    if (variant) {
        if (const std::optional<PillVariant> pv = parsePillVariant(*variant)) style.variant = *pv;
    }
    return style;
}

}  // namespace tessik::detail_agent_api_tags

QCoro::Task<Json> AgentApiController::handleGetTags(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_tags;
    Q_UNUSED(request);
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    try {
        TagServiceV2& store = TagServiceV2::instance();
        Json rows = Json::array();
        Json roots = Json::array();
        for (const TagNodePtr& tag : store.allTags()) {
            if (!tag || tag->isDeleted()) continue;
            Json row = Json::object();
            row["id"] = json::toStd(tag->tagId);
            row["name"] = json::toStd(tag->name);
            Json parents = Json::array();
            for (const QString& p : tag->parents) parents.push_back(d::tagRef(p));
            row["parents"] = std::move(parents);
            Json children = Json::array();
            for (const QString& c : store.getChildren(tag->tagId)) children.push_back(d::tagRef(c));
            row["children"] = std::move(children);
            row["aliases"] = json::fromStringList(tag->aliases);
            row["description"] = tag->description ? Json(json::toStd(*tag->description)) : Json();
            row["style"] = store.getStyle(tag->tagId).toJson();
            if (tag->sortOrder) row["sortOrder"] = *tag->sortOrder;
            if (tag->parents.isEmpty()) roots.push_back(Json{{"id", json::toStd(tag->tagId)}, {"name", json::toStd(tag->name)}});
            rows.push_back(std::move(row));
        }
        const size_t count = rows.size();
        co_return Json{{"tags", std::move(rows)}, {"roots", std::move(roots)}, {"count", count}};
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleEnsureTags(AgentApiRequestPtr request, AgentApiParams params) {
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    const Json body = co_await bodyOf(request);
    try {
        Json wanted = body.contains("tags") && !body["tags"].is_null() ? body["tags"] : Json::array();
        if (!wanted.is_array()) {
            throw TypeError(QStringLiteral("\"tags\" must be a list of tag objects"), QStringLiteral("“tags”必须是标签对象列表"));
        }
        Json out = co_await ensureTagsFromSpecs(std::move(wanted));
        co_return out;
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::ensureTagsFromSpecs(Json wanted) {
    namespace d = tessik::detail_agent_api_tags;
    namespace v = agent_api_values;
    TagServiceV2& store = TagServiceV2::instance();
    Json rows = Json::array();
    Json warnings = Json::array();
    int created = 0;
    int existing = 0;
    std::exception_ptr failed;
    store.beginBatch();
    try {
        for (const Json& entry : wanted) {
            if (!entry.is_object()) {
                throw TypeError(QStringLiteral("A tag must be an object"), QStringLiteral("标签必须是对象"));
            }
            const QString name = InputSanitizer::sanitizeTagName(v::text(entry, "name").value_or(QString()));
            if (name.isEmpty()) continue;
            const bool known = store.graph().getNode(name) != nullptr;
            const QString id = store.ensureTagSync(name);
            for (const QString& raw : v::textList(entry, "parents").value_or(QStringList())) {
                const QString parent = InputSanitizer::sanitizeTagName(raw);
                if (parent.isEmpty()) continue;
                const QString parentId = store.ensureTagSync(parent);
                try {
                    co_await store.addParent(id, parentId);
                } catch (const std::exception& e) {
                    warnings.push_back(json::toStd(QStringLiteral("Skipped parent \"%1\" for \"%2\": %3")
                                                       .arg(parent, name, failureMessage(e))));
                }
            }
            const std::optional<QString> description = v::text(entry, "description");
            const std::optional<double> sortOrder = v::number(entry, "sortOrder");
            if (const TagNodePtr node = store.getTag(id)) {
                if (description) node->description = *description;
                if (sortOrder) node->sortOrder = qint64(std::trunc(*sortOrder));
            }
            try {
                if (entry.contains("style") && entry["style"].is_object()) {
                    co_await store.setStyle(id, TagStyle::fromJson(entry["style"]));
                } else if (!entry.contains("style") || entry["style"].is_null()) {
                    const std::optional<QString> color = d::namedColor(v::text(entry, "color").value_or(QString()));
                    const std::optional<QString> variant = v::text(entry, "variant");
                    if (std::optional<TagStyle> style = d::shorthandStyle(id, color, variant)) {
                        co_await store.setStyle(id, std::move(*style));
                    }
                }
            } catch (const std::exception&) {
                // A style that cannot be read or stored leaves the tag as it is.
            }
            rows.push_back(Json{{"name", json::toStd(name)}, {"id", json::toStd(id)}, {"action", known ? "existing" : "created"}});
            (known ? existing : created) += 1;
        }
    } catch (...) {
        failed = std::current_exception();
    }
    try {
        co_await store.endBatch();
    } catch (const std::exception& e) {
        qCWarning(lcAgentApi).noquote() << "[AgentAPI] _ensureTagsFromSpecs: endBatch error: " + failureMessage(e);
    }
    if (failed) std::rethrow_exception(failed);
    logAudit(QStringLiteral("POST"), QStringLiteral("/tags/ensure"), 200, std::nullopt, QStringLiteral("ensure_tags"));
    co_return Json{{"results", std::move(rows)}, {"created", created}, {"existing", existing}, {"warnings", std::move(warnings)}};
}

QCoro::Task<Json> AgentApiController::handleUpdateTag(AgentApiRequestPtr request, AgentApiParams params) {
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    const Json body = co_await bodyOf(request);
    Json out = co_await updateTagImpl(id, body);
    co_return out;
}

QCoro::Task<Json> AgentApiController::updateTagImpl(QString id, Json body) {
    namespace d = tessik::detail_agent_api_tags;
    namespace v = agent_api_values;
    TagServiceV2& store = TagServiceV2::instance();
    try {
        if (!store.getTag(id)) co_return v::error(QStringLiteral("Tag not found"), 404);
        const std::optional<QString> rawName = v::text(body, "name");
        const std::optional<QStringList> addParents = v::textList(body, "addParents");
        const std::optional<QStringList> removeParents = v::textList(body, "removeParents");
        const std::optional<QString> description = v::text(body, "description");
        std::optional<QString> name;
        if (rawName) {
            name = InputSanitizer::sanitizeTagName(*rawName);
            // A tag without a name could be neither shown nor found again.
            if (name->isEmpty()) co_return v::error(QStringLiteral("Tag name is empty after cleaning"), 400);
        }
        if (name) co_await store.renameTag(id, *name);
        for (const QString& raw : addParents.value_or(QStringList())) {
            const QString parent = InputSanitizer::sanitizeTagName(raw);
            if (parent.isEmpty()) continue;
            const QString parentId = store.ensureTagSync(parent);
            try {
                co_await store.addParent(id, parentId);
            } catch (const std::exception&) {
                // A cycle, the tag itself or an unknown parent: left out.
            }
        }
        for (const QString& raw : removeParents.value_or(QStringList())) {
            const QString parent = InputSanitizer::sanitizeTagName(raw);
            if (parent.isEmpty() || !store.getTag(parent)) continue;
            co_await store.removeParent(id, parent);
        }
        if (description) {
            if (const TagNodePtr node = store.getTag(id)) node->description = *description;
        }
        if (body.contains("sortOrder")) {
            const Json& so = body["sortOrder"];
            if (const TagNodePtr node = store.getTag(id)) {
                if (so.is_null()) node->sortOrder.reset();
                else if (so.is_number()) node->sortOrder = qint64(std::trunc(so.get<double>()));
            }
            co_await store.saveStyles();
        }
        try {
            if (body.contains("style") && body["style"].is_object()) {
                co_await store.setStyle(id, TagStyle::fromJson(body["style"]));
            } else if (!body.contains("style") || body["style"].is_null()) {
                const std::optional<QString> color = v::text(body, "color");
                const std::optional<QString> variant = v::text(body, "variant");
                if (std::optional<TagStyle> style = d::shorthandStyle(id, color, variant)) {
                    co_await store.setStyle(id, std::move(*style));
                }
            }
        } catch (const std::exception&) {
            // A style step that fails leaves the style as it was.
        }
        logAudit(QStringLiteral("PATCH"), QStringLiteral("/tags/") + id, 200, std::nullopt, QStringLiteral("update_tag"));
        co_return Json{{"ok", true}};
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleDeleteTag(AgentApiRequestPtr request, AgentApiParams params) {
    namespace v = agent_api_values;
    Q_UNUSED(request);
    if (std::optional<Json> refused = checkDeletePermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    TagServiceV2& store = TagServiceV2::instance();
    try {
        const TagNodePtr tag = store.getTag(id);
        if (!tag) co_return v::error(QStringLiteral("Tag not found"), 404);
        const QStringList children = store.getChildren(id);
        const QStringList parents = tag->parents;
        const bool deleted = co_await store.deleteTag(id);
        if (!deleted) co_return v::error(QStringLiteral("Delete failed — some notes could not be updated"), 500);
        // Only once the tag is gone: a refused delete leaves the tree as it was.
        for (const QString& child : children) {
            co_await store.removeParent(child, id);
            for (const QString& parent : parents) {
                try {
                    co_await store.addParent(child, parent);
                } catch (const std::exception&) {
                }
            }
        }
        logAudit(QStringLiteral("DELETE"), QStringLiteral("/tags/") + id, 200, std::nullopt, QStringLiteral("delete_tag"));
        co_return Json{{"ok", true}, {"childrenReparented", children.size()}};
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

// ---- Search -------------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::handleSearch(AgentApiRequestPtr request, AgentApiParams params) {
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    try {
        const QString q = request ? request->query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded) : QString();
        if (q.isEmpty()) co_return Json{{"results", Json::array()}, {"count", 0}, {"query", ""}};
        DerivedService& derived = DerivedService::instance();
        if (!derived.isInitialized()) co_return Json{{"results", Json::array()}, {"count", 0}, {"query", json::toStd(q)}};
        Json rows = Json::array();
        for (const SearchResult& hit : derived.searchNotes(q, 20)) {
            rows.push_back(Json{{"id", json::toStd(hit.noteId)},
                                {"title", json::toStd(hit.title)},
                                {"snippet", json::toStd(hit.snippet.value_or(QString()))},
                                {"score", hit.score}});
        }
        const size_t count = rows.size();
        co_return Json{{"results", std::move(rows)}, {"count", count}, {"query", json::toStd(q)}};
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleSemanticSearch(AgentApiRequestPtr request, AgentApiParams params) {
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    QString q;
    int limit = 10;
    std::optional<double> minSimilarity;
    if (request) {
        q = request->query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        bool ok = false;
        const int l = request->query.queryItemValue(QStringLiteral("limit")).toInt(&ok);
        if (ok) limit = l;
        const double m = request->query.queryItemValue(QStringLiteral("minSimilarity")).toDouble(&ok);
        if (ok) minSimilarity = m;
    }
    Json out = co_await semanticSearchImpl(limit, minSimilarity, q);
    co_return out;
}

QCoro::Task<Json> AgentApiController::semanticSearchImpl(int limit, std::optional<double> minSimilarity, QString query) {
    try {
        if (query.isEmpty()) co_return Json{{"results", Json::array()}, {"count", 0}, {"query", ""}};
        EmbeddingService& embeddings = EmbeddingService::instance();
        if (!embeddings.isAvailable()) {
            co_return Json{{"results", Json::array()}, {"count", 0}, {"query", json::toStd(query)}};
        }
        auto searching = embeddings.search(query, limit, minSimilarity);
        const QList<EmbeddingHit> hits = co_await std::move(searching);
        Json items = Json::array();
        for (const EmbeddingHit& hit : hits) {
            const std::shared_ptr<NoteEntry> note = listedNote(hit.noteId);
            if (!note || (note->isMasked() && note->meta().hasNp)) continue;
            items.push_back(Json{{"id", json::toStd(hit.noteId)}, {"title", json::toStd(note->title())}, {"similarity", hit.similarity}});
        }
        const size_t count = items.size();
        co_return Json{{"results", std::move(items)}, {"count", count}, {"query", json::toStd(query)}};
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}
