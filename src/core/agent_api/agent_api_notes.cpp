// The note routes: list, read, create, change and delete, and the one update
// routine every note change of the API goes through. Writes to a note reach
// the store's outside-edit path, which first has an open editor hand over
// what the user typed, so neither overwrites the other.
#include "core/agent_api/agent_api_controller.h"

#include "core/agent_api/agent_api_values.h"
#include "core/derived/derived_service.h"
#include "core/doc_codec/block_index.h"
#include "core/tags/tag_service.h"
#include "markdown/primary_markdown.h"
#include "models/note_model.h"
#include "models/note_style_override.h"
#include "services/enc_store/index_record.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"
#include "utils/input_sanitizer.h"

#include <QtCore/QDateTime>

namespace tessik::detail_agent_api_notes {

namespace v = agent_api_values;

Json tagRef(const QString& id) {
    const TagNodePtr tag = TagServiceV2::instance().getTag(id);
    return Json{{"id", json::toStd(id)}, {"name", json::toStd(tag ? tag->name : id)}};
}

Json tagRefs(const QStringList& ids) {
    Json out = Json::array();
    for (const QString& id : ids) out.push_back(tagRef(id));
    return out;
}

// Tag references of one listing, each tag looked up once.
class TagRefCache {
public:
    Json refs(const QStringList& ids) {
        Json out = Json::array();
        for (const QString& id : ids) {
            auto it = cache_.find(id);
            if (it == cache_.end()) it = cache_.insert(id, tagRef(id));
            out.push_back(*it);
        }
        return out;
    }

private:
    QHash<QString, Json> cache_;
};

Json summary(const NoteEntry& n, TagRefCache& tags) {
    const NoteMeta& m = n.meta();
    Json o = Json::object();
    o["id"] = json::toStd(n.id());
    o["title"] = json::toStd(m.title);
    o["tags"] = tags.refs(m.tags());
    o["kind"] = json::toStd(noteKindName(m.kind));
    o["pinned"] = m.pinned;
    o["createdMs"] = m.createdMs.value_or(0);
    o["updatedMs"] = m.updatedMs.value_or(0);
    return o;
}

[[noreturn]] void storedTypeError(const char* key) {
    throw StateError(QStringLiteral("The stored note's \"%1\" has the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("已存笔记的“%1”类型错误").arg(QLatin1String(key)));
}

// A member of the stored "meta" when present, else the listed value.
template <typename T, typename Check>
Json metaOr(const Json* meta, const char* key, Check isType, const std::optional<T>& listed) {
    if (meta) {
        auto it = meta->find(key);
        if (it != meta->end() && !it->is_null()) {
            if (!isType(*it)) storedTypeError(key);
            return *it;
        }
    }
    if (!listed) return Json();
    if constexpr (std::is_same_v<T, QString>) return json::toStd(*listed);
    else return *listed;
}

bool isNumber(const Json& j) { return j.is_number(); }
bool isText(const Json& j) { return j.is_string(); }
bool isBool(const Json& j) { return j.is_boolean(); }

Json blocksInOrder(const Json& document) {
    Json out = Json::array();
    auto doc = document.find("doc");
    if (doc == document.end() || !doc->is_object()) return out;
    auto root = doc->find("root");
    auto blocks = doc->find("blocks");
    if (root == doc->end() || !root->is_array() || blocks == doc->end() || !blocks->is_object()) return out;
    const doc_codec::BlockIndex byId(*blocks);
    for (const Json& id : *root) {
        if (!id.is_string()) break;
        const Json* b = byId.ofEntry(id);
        if (b && b->is_object()) out.push_back(*b);
    }
    return out;
}

// The listed update body, read and type-checked before anything is written.
struct UpdateBody {
    bool hasContent = false, hasAppend = false, hasPrepend = false, hasTags = false, hasAdd = false, hasRemove = false;
    QString content;
    std::optional<QString> append, prepend;
    std::optional<QStringList> tags, addTags, removeTags;
    std::optional<QString> title, kind, headerPreset, subtitle, coverImageId, dueDate, taskStatus, taskPriority, fontFamily,
        paperColor;
    std::optional<bool> pinned, dropCap, clearReminder;
    std::optional<double> lineHeight;
    std::optional<Json> style;
    bool hasReminder = false;
    Json reminder;

    bool anyMeta() const {
        return title || kind || pinned || headerPreset || subtitle || dropCap || coverImageId || dueDate || taskStatus ||
               taskPriority || fontFamily || lineHeight || paperColor || (style && !style->empty());
    }
    bool styled() const { return fontFamily || lineHeight || paperColor || (style && !style->empty()); }
};

UpdateBody readUpdateBody(const Json& b) {
    UpdateBody u;
    u.hasContent = b.contains("content");
    u.hasAppend = b.contains("append");
    u.hasPrepend = b.contains("prepend");
    u.hasTags = b.contains("tags");
    u.hasAdd = b.contains("addTags");
    u.hasRemove = b.contains("removeTags");
    u.content = v::text(b, "content").value_or(QString());
    u.append = v::text(b, "append");
    u.prepend = v::text(b, "prepend");
    u.tags = v::textList(b, "tags");
    u.addTags = v::textList(b, "addTags");
    u.removeTags = v::textList(b, "removeTags");
    u.title = v::text(b, "title");
    u.kind = v::text(b, "kind");
    u.pinned = v::boolean(b, "pinned");
    u.headerPreset = v::text(b, "headerPreset");
    u.subtitle = v::text(b, "subtitle");
    u.dropCap = v::boolean(b, "dropCap");
    u.coverImageId = v::text(b, "coverImageId");
    u.dueDate = v::text(b, "dueDate");
    u.taskStatus = v::text(b, "taskStatus");
    u.taskPriority = v::text(b, "taskPriority");
    u.fontFamily = v::text(b, "fontFamily");
    u.lineHeight = v::number(b, "lineHeight");
    u.paperColor = v::text(b, "paperColor");
    u.style = v::object(b, "style");
    u.hasReminder = b.contains("reminder");
    if (u.hasReminder) {
        u.reminder = b["reminder"];
        if (!u.reminder.is_null() && !u.reminder.is_object()) {
            throw TypeError(QStringLiteral("\"reminder\" must be an object"), QStringLiteral("“reminder”必须是对象"));
        }
    }
    u.clearReminder = v::boolean(b, "clearReminder");
    return u;
}

QStringList tagIdsOf(const QStringList& names) {
    QStringList ids;
    for (const QString& name : names) {
        const QString cleaned = InputSanitizer::sanitizeTagName(name);
        if (!cleaned.isEmpty()) ids << TagServiceV2::instance().ensureTagSync(cleaned);
    }
    return ids;
}

QStringList currentTagIds(const Json& document) {
    QStringList out;
    auto tags = document.find("tags");
    if (tags == document.end() || !tags->is_object()) return out;
    auto assignments = tags->find("assignments");
    if (assignments != tags->end() && assignments->is_array()) {
        for (const Json& a : *assignments) {
            const QString id = a.is_object() ? json::str(a, "tag_id") : QString();
            if (!id.isEmpty()) out << id;
        }
    }
    if (out.isEmpty()) {
        auto ids = tags->find("tag_ids");
        if (ids != tags->end() && ids->is_array()) out = json::toStringList(*ids);
    }
    return out;
}

QCoro::Task<void> updateDerivedEntries(QString noteId) {
    DerivedService& derived = DerivedService::instance();
    if (!derived.isInitialized()) co_return;
    co_await derived.updateNote(noteId);
}

}  // namespace tessik::detail_agent_api_notes

// ---- Shared steps -------------------------------------------------------------------

QList<std::shared_ptr<NoteEntry>> AgentApiController::notes() const {
    return callbacks_.getNotes ? callbacks_.getNotes() : QList<std::shared_ptr<NoteEntry>>();
}

std::shared_ptr<NoteEntry> AgentApiController::listedNote(const QString& id) const {
    for (const auto& n : notes()) {
        if (n && n->id() == id) return n;
    }
    return nullptr;
}

QCoro::Task<void> AgentApiController::rescanLibrary() {
    if (!callbacks_.rescanLibrary) co_return;
    co_await callbacks_.rescanLibrary();
}

void AgentApiController::updateUi(std::function<void()> change) {
    if (callbacks_.updateUi) callbacks_.updateUi(std::move(change));
    else if (change) change();
}

QCoro::Task<Json> AgentApiController::bodyOf(AgentApiRequestPtr request, qint64 maxBytes) {
    if (!request || !request->exchange) co_return Json::object();
    Json body = co_await readBody(request, maxBytes);
    co_return body;
}

std::optional<QString> AgentApiController::resolveWikiLinkTitle(const QString& title) const {
    const QString wanted = title.toLower().trimmed();
    for (const auto& n : notes()) {
        if (n && n->title().toLower().trimmed() == wanted) return n->id();
    }
    return std::nullopt;
}

WikiLinkResolver AgentApiController::wikiLinkResolver() const {
    // Held by creations and edits that may outlive the controller.
    return [this, alive = alive_](const QString& title) -> std::optional<QString> {
        if (!*alive) return std::nullopt;
        return resolveWikiLinkTitle(title);
    };
}

// ---- Reads --------------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::handleListNotes(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_notes;
    Q_UNUSED(request);
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    try {
        Json list = Json::array();
        d::TagRefCache tags;
        for (const auto& n : notes()) {
            if (n) list.push_back(d::summary(*n, tags));
        }
        logAudit(QStringLiteral("GET"), QStringLiteral("/notes"), 200);
        const size_t count = list.size();
        co_return Json{{"notes", std::move(list)}, {"count", count}};
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleGetNote(AgentApiRequestPtr request, AgentApiParams params) {
    namespace d = tessik::detail_agent_api_notes;
    Q_UNUSED(request);
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    try {
        const std::shared_ptr<NoteEntry> note = listedNote(id);
        if (!note) co_return agent_api_values::error(QStringLiteral("Not found"), 404);
        const NoteMeta meta = note->meta();
        QString markdown = note->text();
        bool live = false;
        const bool fromVault = meta.enc || note->file().endsWith(QLatin1String(".enc"));
        if (fromVault && meta.hasNp) {
            // A locked note is only served while its editor holds it open.
            if (!isNoteEditing(id)) co_return agent_api_values::error(QStringLiteral("Note is locked"), 403);
            const std::optional<QString> text =
                callbacks_.getLiveNoteContent ? callbacks_.getLiveNoteContent(id) : std::nullopt;
            if (!text || text->isEmpty()) co_return agent_api_values::error(QStringLiteral("Note is locked"), 403);
            markdown = *text;
            live = true;
        }
        std::optional<Json> document;
        try {
            auto reading = NoteService::instance().tryReadPrimaryJson(id);
            document = co_await std::move(reading);
        } catch (const std::exception&) {
            document.reset();
        }
        Json blocks = document ? d::blocksInOrder(*document) : Json::array();
        if (!live && document) {
            std::optional<QString> rendered;
            try {
                if (callbacks_.renderNoteMarkdown) {
                    auto rendering = callbacks_.renderNoteMarkdown(id, *document, meta.title, meta.createdMs, meta.updatedMs);
                    rendered = co_await std::move(rendering);
                } else {
                    rendered = renderPrimaryJsonToMarkdown(*document);
                }
            } catch (const std::exception&) {
                rendered.reset();
            }
            if (rendered && !rendered->trimmed().isEmpty()) markdown = *rendered;
        }
        logAudit(QStringLiteral("GET"), QStringLiteral("/notes/") + id, 200, id);

        const Json* pm = nullptr;
        if (document) {
            auto it = document->find("meta");
            if (it != document->end() && it->is_object()) pm = &*it;
        }
        Json o = Json::object();
        o["id"] = json::toStd(id);
        o["title"] = json::toStd(meta.title);
        o["tags"] = d::tagRefs(meta.tags());
        o["kind"] = json::toStd(noteKindName(meta.kind));
        o["markdown"] = json::toStd(markdown);
        o["blocks"] = std::move(blocks);
        o["pinned"] = d::metaOr<bool>(pm, "pinned", d::isBool, std::optional<bool>(meta.pinned));
        o["headerPreset"] = d::metaOr<QString>(pm, "header_preset_id", d::isText, meta.headerPresetId);
        o["subtitle"] = d::metaOr<QString>(pm, "subtitle", d::isText, meta.subtitle);
        o["dropCap"] = d::metaOr<bool>(pm, "drop_cap_enabled", d::isBool, std::optional<bool>(meta.dropCapEnabled));
        Json due = d::metaOr<qint64>(pm, "dueDateMs", d::isNumber, meta.dueDateMs);
        if (due.is_number_float()) due = qint64(due.get<double>());
        o["dueDate"] = std::move(due);
        o["taskStatus"] = d::metaOr<QString>(pm, "taskStatus", d::isText, meta.taskStatus);
        o["taskPriority"] = d::metaOr<QString>(pm, "taskPriority", d::isText, meta.taskPriority);
        if (pm && pm->contains("style_override") && (*pm)["style_override"].is_object()) {
            o["style_override"] = (*pm)["style_override"];
        }
        o["isEditing"] = isNoteEditing(id);
        o["createdMs"] = meta.createdMs.value_or(0);
        o["updatedMs"] = meta.updatedMs.value_or(0);
        co_return o;
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleGetBacklinks(AgentApiRequestPtr request, AgentApiParams params) {
    Q_UNUSED(request);
    if (std::optional<Json> refused = checkReadPermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    try {
        DerivedService& derived = DerivedService::instance();
        Json list = Json::array();
        if (derived.isInitialized()) {
            for (const BacklinkIndexEntry& e : derived.getBacklinksTo(id)) {
                const std::shared_ptr<NoteEntry> from = listedNote(e.noteId);
                Json b = Json::object();
                b["noteId"] = json::toStd(e.noteId);
                b["noteTitle"] = json::toStd(from ? from->title() : QString());
                b["context"] = json::toStd(e.context.value_or(QString()));
                b["blockId"] = json::toStd(e.targetBlockId.value_or(QString()));
                list.push_back(std::move(b));
            }
        }
        const size_t count = list.size();
        co_return Json{{"backlinks", std::move(list)}, {"count", count}};
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}

// ---- Writes -------------------------------------------------------------------------

QCoro::Task<Json> AgentApiController::handleCreateNote(AgentApiRequestPtr request, AgentApiParams params) {
    namespace v = agent_api_values;
    Q_UNUSED(params);
    if (std::optional<Json> refused = checkCreatePermission()) co_return *refused;
    const Json body = co_await bodyOf(request);
    try {
        NoteService::ApiCreateOptions o;
        v::readCreateOptions(body, o);
        o.paperStyle = v::text(body, "paperStyle");
        o.styleOverride = v::object(body, "style");
        o.resolveWikiLink = wikiLinkResolver();
        const std::optional<QStringList> tags = v::textList(body, "tags");
        const std::optional<QString> title = v::text(body, "title");
        auto creating = NoteService::instance().apiCreateNote(tags, title, o);
        Json created = co_await std::move(creating);
        const QString id = json::str(created, "id");
        co_await rescanLibrary();
        // Only the new note's entries change: the same index a full rebuild
        // gives, at the cost of one note rather than the vault.
        co_await tessik::detail_agent_api_notes::updateDerivedEntries(id);
        logAudit(QStringLiteral("POST"), QStringLiteral("/notes"), 201, id, QStringLiteral("create"));
        created["status"] = 201;
        co_return created;
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleUpdateNote(AgentApiRequestPtr request, AgentApiParams params) {
    if (std::optional<Json> refused = checkModifyPermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    const Json body = co_await bodyOf(request);
    Json core = co_await updateNoteCore(id, body);
    if (core.contains("error")) co_return core;
    if (listedNote(id)) {
        if (callbacks_.reloadNoteInEditor) callbacks_.reloadNoteInEditor(id);
        updateUi({});
    }
    logAudit(QStringLiteral("PATCH"), QStringLiteral("/notes/") + id, 200, id, QStringLiteral("update"));
    co_return Json{{"ok", true}, {"updatedFields", core["updatedFields"]}};
}

QCoro::Task<Json> AgentApiController::updateNoteCore(QString noteId, Json body) {
    namespace d = tessik::detail_agent_api_notes;
    namespace v = agent_api_values;
    try {
        const d::UpdateBody u = d::readUpdateBody(body);
        if (int(u.hasContent) + int(u.hasAppend) + int(u.hasPrepend) > 1) {
            co_return v::error(QStringLiteral("content, append, prepend are mutually exclusive"), 400);
        }
        if (u.hasTags && (u.hasAdd || u.hasRemove)) {
            co_return v::error(QStringLiteral("tags and addTags/removeTags are mutually exclusive"), 400);
        }
        if (u.hasContent && isNoteEditing(noteId)) {
            Json refused = v::error(QStringLiteral("note_is_editing"), 409);
            refused["noteId"] = json::toStd(noteId);
            co_return refused;
        }
        NoteService& store = NoteService::instance();
        const WikiLinkResolver resolve = wikiLinkResolver();
        Json fields = Json::array();
        if (u.hasContent) {
            co_await store.apiReplaceContent(u.content, noteId, resolve);
            fields.push_back("content");
        } else if (u.append && !u.append->isEmpty()) {
            co_await store.apiAppendToNote(*u.append, noteId, resolve);
            fields.push_back("append");
        } else if (u.prepend && !u.prepend->isEmpty()) {
            co_await store.apiPrependToNote(*u.prepend, noteId, resolve);
            fields.push_back("prepend");
        }

        const bool tagChange = u.hasTags || u.hasAdd || u.hasRemove;
        std::optional<QStringList> newTags;
        bool metaWritten = false;
        if (tagChange || u.anyMeta()) {
            // Reads after the editor handed over its typing; nothing when
            // the note has no stored document, and then nothing is listed.
            auto beginning = store.beginOutsideEdit(noteId);
            std::optional<Json> document = co_await std::move(beginning);
            if (document) {
                if (u.hasTags) {
                    newTags = d::tagIdsOf(u.tags.value_or(QStringList()));
                } else if (u.hasAdd || u.hasRemove) {
                    QStringList list = d::currentTagIds(*document);
                    for (const QString& id : d::tagIdsOf(u.addTags.value_or(QStringList()))) {
                        if (!list.contains(id)) list << id;
                    }
                    for (const QString& id : d::tagIdsOf(u.removeTags.value_or(QStringList()))) list.removeOne(id);
                    newTags = list;
                }
                Json& meta = (*document)["meta"];
                if (!meta.is_object()) meta = Json::object();
                const std::optional<QString> title =
                    u.title ? std::optional<QString>(InputSanitizer::sanitizeTitle(*u.title)) : std::nullopt;
                auto put = [&](const char* entry, const char* key, const Json& value) {
                    meta[key] = value;
                    fields.push_back(entry);
                };
                if (title) put("title", "title", json::toStd(*title));
                if (u.kind) put("kind", "kind", json::toStd(*u.kind));
                if (u.pinned) put("pinned", "pinned", *u.pinned);
                if (u.headerPreset) put("headerPreset", "header_preset_id", json::toStd(*u.headerPreset));
                if (u.subtitle) put("subtitle", "subtitle", json::toStd(InputSanitizer::sanitizeSubtitle(*u.subtitle)));
                if (u.dropCap) put("dropCap", "drop_cap_enabled", *u.dropCap);
                if (u.coverImageId) put("coverImageId", "cover_image_id", json::toStd(*u.coverImageId));
                if (u.dueDate) {
                    const std::optional<qint64> due = v::parseIsoMs(*u.dueDate);
                    put("dueDate", "dueDateMs", due ? Json(*due) : Json());
                }
                if (u.taskStatus) put("taskStatus", "taskStatus", json::toStd(*u.taskStatus));
                if (u.taskPriority) put("taskPriority", "taskPriority", json::toStd(*u.taskPriority));
                if (u.styled()) {
                    Json map = u.style.value_or(Json::object());
                    if (u.fontFamily) map["font_family"] = json::toStd(*u.fontFamily);
                    if (u.lineHeight) map["line_height"] = *u.lineHeight;
                    if (u.paperColor) map["paper_color"] = json::toStd(*u.paperColor);
                    const std::optional<NoteStyleOverride> read = NoteStyleOverride::fromJson(map);
                    const Json cleaned = read ? read->toJson() : Json::object();
                    Json merged = meta.contains("style_override") && meta["style_override"].is_object()
                                      ? meta["style_override"]
                                      : Json::object();
                    if (cleaned.is_object()) {
                        for (auto it = cleaned.begin(); it != cleaned.end(); ++it) merged[it.key()] = it.value();
                    }
                    if (merged.empty()) meta.erase("style_override");
                    else meta["style_override"] = std::move(merged);
                    fields.push_back("styleOverride");
                }
                const qint64 now = QDateTime::currentMSecsSinceEpoch();
                meta["updated_at"] = now;
                if (newTags) {
                    Json assignments = Json::array();
                    for (const QString& id : *newTags) {
                        assignments.push_back(Json{{"tag_id", json::toStd(id)},
                                                   {"kind", "static"},
                                                   {"source", "user"},
                                                   {"confirmed", true},
                                                   {"created_at", now}});
                    }
                    Json& tags = (*document)["tags"];
                    if (!tags.is_object()) tags = Json::object();
                    tags["assignments"] = std::move(assignments);
                    tags["tag_ids"] = json::fromStringList(*newTags);
                    fields.push_back("tags");
                }
                const std::optional<QStringList> recordTags = newTags;
                const std::optional<bool> pinned = u.pinned;
                std::function<void(IndexRecord&)> record = [title, recordTags, pinned](IndexRecord& r) {
                    if (title) r.title = *title;
                    if (recordTags) r.tags = *recordTags;
                    if (pinned) r.pinned = *pinned;
                };
                auto finishing = store.finishOutsideEdit(noteId, std::move(*document), std::move(record));
                co_await std::move(finishing);
                metaWritten = true;
            }
        }

        if (u.hasReminder) {
            const bool stored = co_await applyReminder(noteId, u.reminder);
            if (stored) fields.push_back("reminder");
        }
        if (u.clearReminder.value_or(false)) {
            const bool cleared = co_await clearReminder(noteId);
            if (cleared) fields.push_back("reminder");
        }

        if (metaWritten) {
            if (const std::shared_ptr<NoteEntry> entry = listedNote(noteId)) {
                if (u.title) entry->meta().title = InputSanitizer::sanitizeTitle(*u.title);
                if (newTags) entry->meta().setTags(*newTags);
                if (u.pinned) entry->setPinned(*u.pinned);
            }
        }
        if (u.hasContent || (u.append && !u.append->isEmpty()) || (u.prepend && !u.prepend->isEmpty())) {
            co_await d::updateDerivedEntries(noteId);
        }
        co_return Json{{"updatedFields", std::move(fields)}};
    } catch (const std::exception& e) {
        co_return v::failure(e);
    }
}

QCoro::Task<Json> AgentApiController::handleDeleteNote(AgentApiRequestPtr request, AgentApiParams params) {
    Q_UNUSED(request);
    if (std::optional<Json> refused = checkDeletePermission()) co_return *refused;
    const QString id = params.value(QStringLiteral("id"));
    try {
        if (isNoteEditing(id)) {
            Json refused = agent_api_values::error(QStringLiteral("note_is_editing"), 409);
            refused["noteId"] = json::toStd(id);
            co_return refused;
        }
        auto deleting = NoteService::instance().apiDeleteNote(id);
        co_await std::move(deleting);
        if (callbacks_.getNotes) {
            std::function<void()> drop = [this, id] {
                // The home page's own list: the callback hands out a copy.
                if (callbacks_.removeListedNote) callbacks_.removeListedNote(id);
            };
            updateUi(std::move(drop));
        }
        logAudit(QStringLiteral("DELETE"), QStringLiteral("/notes/") + id, 200, id, QStringLiteral("delete"));
        co_return Json{{"ok", true}, {"trashed", true}};
    } catch (const std::exception& e) {
        co_return agent_api_values::failure(e);
    }
}
