// The seven decoration actions. They read a note's decorations from its
// stored document, change the list and write the whole document back through
// the note store's outside edit; every change can be undone to the list
// before it.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_executor.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/actions/decoration_action_params.h"
#include "core/ai/ai_service.h"
#include "core/decoration/decoration_materializer.h"
#include "core/decoration/decoration_suggester.h"
#include "core/sticker/image_sticker_generator.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"

namespace tessik::detail_decoration_actions {

using action_defs::param;

std::optional<QString> resolveNoteId(const Json& params, const WorkspaceContext& context) {
    if (auto it = params.find("noteId"); it != params.end() && it->is_string()) {
        const QString t = json::toQ(it->get<std::string>()).trimmed();
        if (!t.isEmpty()) return t;
    }
    if (context.currentNoteId && !context.currentNoteId->trimmed().isEmpty()) return context.currentNoteId->trimmed();
    return std::nullopt;
}

QList<Decoration> decorationsOf(const Json& document) {
    QList<Decoration> out;
    const Json meta = document.contains("meta") && document["meta"].is_object() ? document["meta"] : Json::object();
    if (!meta.contains("decorations") || !meta["decorations"].is_array()) return out;
    for (const Json& e : meta["decorations"]) {
        if (!e.is_object()) continue;
        try {
            out << Decoration::fromJson(e);
        } catch (...) {
            // Unreadable entries are neither listed nor kept.
        }
    }
    return out;
}

Json snapshotOf(const QList<Decoration>& list) {
    Json out = Json::array();
    for (const Decoration& d : list) out.push_back(d.toJson());
    return out;
}

void putDecorations(Json& document, const QList<Decoration>& list) {
    Json meta = document.contains("meta") && document["meta"].is_object() ? document["meta"] : Json::object();
    if (list.isEmpty()) {
        meta.erase("decorations");
    } else {
        meta["decorations"] = snapshotOf(list);
    }
    document["meta"] = std::move(meta);
}

QString noteIdMissing() { return QStringLiteral("noteId is required (and no current note in context)."); }

// One change: yield the note, read it, change its list, write, tell the app.
struct Change {
    QList<Decoration> before;
    QList<Decoration> after;
    std::optional<QString> failure;
};

using ChangeFn = std::function<Change(const QList<Decoration>&)>;

QCoro::Task<std::optional<Change>> changeDecorations(QString noteId, ChangeFn change, WorkspaceContext context) {
    NoteService& notes = NoteService::instance();
    std::optional<Json> document = co_await notes.beginOutsideEdit(noteId);
    if (!document) co_return std::nullopt;
    Change c = change(decorationsOf(*document));
    if (c.failure) co_return c;
    putDecorations(*document, c.after);
    co_await notes.finishOutsideEdit(noteId, std::move(*document));
    if (context.callbacks.applyDecorations) context.callbacks.applyDecorations(noteId, c.after);
    co_return c;
}

ActionResult changed(const QString& noteId, const Change& c, Json data, const QString& message, const QString& action,
                     std::optional<QString> decorationId) {
    ActionResult r = ActionResult::ok(ActionResultType::simple, std::move(data), message);
    Json params = Json::object();
    params["noteId"] = json::toStd(noteId);
    if (decorationId) params["decorationId"] = json::toStd(*decorationId);
    r.undoPayload = UndoPayload{action, params, Json{{"noteId", json::toStd(noteId)}, {"beforeDecorations", snapshotOf(c.before)}}};
    return r;
}

QCoro::Task<ActionResult> listHandler(Json params, WorkspaceContext context) {
    const std::optional<QString> noteId = resolveNoteId(params, context);
    if (!noteId) co_return ActionResult::failure(noteIdMissing());
    std::optional<Json> document = co_await EncryptedRepo::to()->readPrimaryJson(*noteId);
    if (!document) co_return ActionResult::failure(QStringLiteral("Note not found: ") + *noteId);
    const QList<Decoration> list = decorationsOf(*document);
    Json data = Json::object();
    data["noteId"] = json::toStd(*noteId);
    data["count"] = list.size();
    data["decorations"] = snapshotOf(list);
    co_return ActionResult::ok(ActionResultType::simple, std::move(data), QStringLiteral("Listed %1 decoration(s).").arg(list.size()));
}

QCoro::Task<ActionResult> addHandler(Json params, WorkspaceContext context) {
    using namespace decoration_params;
    const std::optional<QString> noteId = resolveNoteId(params, context);
    if (!noteId) co_return ActionResult::failure(noteIdMissing());
    if (!params.contains("kind") || !params["kind"].is_string()) co_return ActionResult::failure(QStringLiteral("kind is required (string)."));
    const QString kind = json::toQ(params["kind"].get<std::string>());
    if (auto m = validateKind(kind)) co_return ActionResult::failure(*m);
    if (!params.contains("resourceId") || !params["resourceId"].is_string()) {
        co_return ActionResult::failure(QStringLiteral("resourceId is required (string)."));
    }
    const QString resourceId = json::toQ(params["resourceId"].get<std::string>());
    if (auto m = validateResourceId(resourceId)) co_return ActionResult::failure(*m);
    const auto [anchor, anchorError] = parseAnchor(params.value("anchor", Json()));
    if (anchorError) co_return ActionResult::failure(*anchorError);
    const auto [transformError, transform] = parseTransform(params.value("transform", Json()));
    if (transformError) co_return ActionResult::failure(*transformError);
    const auto [extrasError, extras] = validateExtras(params.value("extras", Json()));
    if (extrasError) co_return ActionResult::failure(*extrasError);

    Decoration d;
    d.id = generateDecorationId();
    d.kind = kindOf(kind);
    d.resourceId = resourceId;
    d.anchor = *anchor;
    d.transform = transform.value_or(DecorationTransform());
    d.extras = mergeStickerDefaults(resourceId, extras);
    // A picture of this machine's library is copied into the vault first, so
    // the note never names a sticker that other machines cannot draw.
    if (d.resourceId.startsWith(QLatin1String("user-"))) {
        auto copying = DecorationMaterializer::materializeInsertedUserStickers({d}, true);
        const MaterializeResult copied = co_await std::move(copying);
        if (copied.changed && copied.decorations.size() == 1) d = copied.decorations.front();
    }
    ChangeFn change = [d](const QList<Decoration>& list) {
        Change c;
        c.before = list;
        c.after = list;
        c.after << d;
        return c;
    };
    const std::optional<Change> c = co_await changeDecorations(*noteId, std::move(change), context);
    if (!c) co_return ActionResult::failure(QStringLiteral("Note not found: ") + *noteId);
    Json data = Json::object();
    data["noteId"] = json::toStd(*noteId);
    data["decorationId"] = json::toStd(d.id);
    co_return changed(*noteId, *c, std::move(data), QStringLiteral("Decoration added."), QStringLiteral("decoration.add"), std::nullopt);
}

std::optional<QString> decorationIdOf(const Json& params) {
    const QString id = action_params::textOr(params, "decorationId");
    if (id.isEmpty()) return std::nullopt;
    return id;
}

int indexOf(const QList<Decoration>& list, const QString& id) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].id == id) return i;
    }
    return -1;
}

QCoro::Task<ActionResult> runEdit(QString noteId, QString decorationId, ChangeFn change, WorkspaceContext context, Json data,
                                  QString message, QString action) {
    const std::optional<Change> c = co_await changeDecorations(noteId, std::move(change), context);
    if (!c) co_return ActionResult::failure(QStringLiteral("Note not found: ") + noteId);
    if (c->failure) co_return ActionResult::failure(*c->failure);
    co_return changed(noteId, *c, std::move(data), message, action, decorationId);
}

ChangeFn editFirst(QString decorationId, std::function<std::optional<Decoration>(const Decoration&)> edit) {
    return [decorationId, edit](const QList<Decoration>& list) {
        Change c;
        c.before = list;
        const int i = indexOf(list, decorationId);
        if (i < 0) {
            c.failure = QStringLiteral("Decoration not found: ") + decorationId;
            return c;
        }
        c.after = list;
        if (std::optional<Decoration> next = edit(list[i])) {
            c.after[i] = *next;
        } else {
            c.after.removeAt(i);
        }
        return c;
    };
}

Json idData(const QString& noteId, const QString& decorationId) {
    Json data = Json::object();
    data["noteId"] = json::toStd(noteId);
    data["decorationId"] = json::toStd(decorationId);
    return data;
}

QCoro::Task<ActionResult> removeHandler(Json params, WorkspaceContext context) {
    const std::optional<QString> noteId = resolveNoteId(params, context);
    if (!noteId) co_return ActionResult::failure(noteIdMissing());
    const std::optional<QString> id = decorationIdOf(params);
    if (!id) co_return ActionResult::failure(QStringLiteral("decorationId is required."));
    ChangeFn change = editFirst(*id, [](const Decoration&) { return std::optional<Decoration>(); });
    ActionResult r = co_await runEdit(*noteId, *id, std::move(change), context, idData(*noteId, *id),
                                      QStringLiteral("Decoration removed."), QStringLiteral("decoration.remove"));
    co_return r;
}

QCoro::Task<ActionResult> updateHandler(Json params, WorkspaceContext context) {
    using namespace decoration_params;
    const std::optional<QString> noteId = resolveNoteId(params, context);
    if (!noteId) co_return ActionResult::failure(noteIdMissing());
    const std::optional<QString> id = decorationIdOf(params);
    if (!id) co_return ActionResult::failure(QStringLiteral("decorationId is required."));
    if (!params.contains("patch") || !params["patch"].is_object()) co_return ActionResult::failure(QStringLiteral("patch is required (object)."));
    const Json patch = params["patch"];
    static const QStringList allowed = {"anchor", "transform", "extras", "clearExtras"};
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const QString key = json::toQ(it.key());
        if (!allowed.contains(key)) {
            co_return ActionResult::failure(QStringLiteral("patch key \"%1\" is not allowed. id/kind/resourceId are immutable. Allowed: %2.")
                                                .arg(key, allowed.join(QStringLiteral(", "))));
        }
    }
    std::optional<DecorationAnchor> anchor;
    if (patch.contains("anchor")) {
        auto [a, m] = parseAnchor(patch["anchor"]);
        if (m) co_return ActionResult::failure(*m);
        anchor = a;
    }
    std::optional<DecorationTransform> transform;
    if (patch.contains("transform")) {
        auto [m, t] = parseTransform(patch["transform"]);
        if (m) co_return ActionResult::failure(*m);
        transform = t;
    }
    const bool clearExtras = patch.contains("clearExtras") && patch["clearExtras"].is_boolean() && patch["clearExtras"].get<bool>();
    std::optional<Json> extras;
    if (!clearExtras && patch.contains("extras")) {
        auto [m, e] = validateExtras(patch["extras"]);
        if (m) co_return ActionResult::failure(*m);
        extras = e;
    }
    QStringList applied;
    if (anchor) applied << QStringLiteral("anchor");
    if (transform) applied << QStringLiteral("transform");
    if (clearExtras) applied << QStringLiteral("extras (cleared)");
    if (extras) applied << QStringLiteral("extras");
    ChangeFn change = editFirst(*id, [anchor, transform, clearExtras, extras](const Decoration& d) {
        Decoration next = d;
        if (anchor) next.anchor = *anchor;
        if (transform) next.transform = *transform;
        if (clearExtras) {
            next.extras.reset();
        } else if (extras) {
            next.extras = *extras;
        }
        return std::optional<Decoration>(next);
    });
    Json data = idData(*noteId, *id);
    data["appliedKeys"] = json::fromStringList(applied);
    ActionResult r = co_await runEdit(*noteId, *id, std::move(change), context, std::move(data),
                                      QStringLiteral("Decoration updated (%1).").arg(applied.join(QStringLiteral(", "))),
                                      QStringLiteral("decoration.update"));
    co_return r;
}

QCoro::Task<ActionResult> moveHandler(Json params, WorkspaceContext context) {
    const std::optional<QString> noteId = resolveNoteId(params, context);
    if (!noteId) co_return ActionResult::failure(noteIdMissing());
    const std::optional<QString> id = decorationIdOf(params);
    if (!id) co_return ActionResult::failure(QStringLiteral("decorationId is required."));
    auto [anchor, m] = decoration_params::parseAnchor(params.value("newAnchor", Json()));
    if (m) co_return ActionResult::failure(*m);
    const DecorationAnchor target = *anchor;
    ChangeFn change = editFirst(*id, [target](const Decoration& d) {
        Decoration next = d;
        next.anchor = target;
        return std::optional<Decoration>(next);
    });
    ActionResult r = co_await runEdit(*noteId, *id, std::move(change), context, idData(*noteId, *id),
                                      QStringLiteral("Decoration moved."), QStringLiteral("decoration.move"));
    co_return r;
}

QString plainTextOfDoc(const Json& doc) {
    QString out;
    if (!doc.is_object() || !doc.contains("blocks") || !doc["blocks"].is_object()) return out;
    for (const Json& block : doc["blocks"]) {
        if (!block.is_object() || !block.contains("content") || !block["content"].is_object()) continue;
        const Json& content = block["content"];
        if (content.contains("text") && content["text"].is_string() && !content["text"].get<std::string>().empty()) {
            out += json::toQ(content["text"].get<std::string>()) + QLatin1Char('\n');
        }
    }
    return out;
}

QCoro::Task<ActionResult> suggestHandler(Json params, WorkspaceContext context) {
    const std::optional<QString> noteId = resolveNoteId(params, context);
    if (!noteId) co_return ActionResult::failure(noteIdMissing());
    int maxN = 3;
    if (auto it = params.find("maxN"); it != params.end() && it->is_number()) {
        maxN = static_cast<int>(std::clamp(std::trunc(it->get<double>()), -1000.0, 1000.0));
    }
    maxN = std::clamp(maxN, 1, 10);
    std::optional<Json> document = co_await EncryptedRepo::to()->readPrimaryJson(*noteId);
    if (!document) co_return ActionResult::failure(QStringLiteral("Note not found: ") + *noteId);
    const Json meta = document->contains("meta") && (*document)["meta"].is_object() ? (*document)["meta"] : Json::object();
    const QString title = json::str(meta, "title");
    const NoteKind kind = migrateKind(json::str(meta, "kind", QStringLiteral("note")));
    // The agent asks on its own: a note behind its own password keeps its text
    // from the model even while its password is remembered.
    const std::optional<IndexRecord> record = EncryptedRepo::to()->recordCopy(*noteId);
    const bool locked = record && record->isProtected();
    auto suggesting = DecorationSuggester::instance().suggest(
        context.aiLanguageCode, maxN, plainTextOfDoc(document->value("doc", Json())), kind, title,
        locked ? NoteTextSharing::keywordsOnly : NoteTextSharing::allowed);
    const QList<DecorationSuggestion> suggestions = co_await std::move(suggesting);
    Json list = Json::array();
    for (const DecorationSuggestion& s : suggestions) list.push_back(s.toJson());
    Json data = Json::object();
    data["noteId"] = json::toStd(*noteId);
    data["count"] = suggestions.size();
    data["suggestions"] = std::move(list);
    co_return ActionResult::ok(ActionResultType::simple, std::move(data),
                               QStringLiteral("Suggested %1 decoration(s).").arg(suggestions.size()));
}

std::optional<int> generateCount(const Json& params) {
    int count = 4;
    if (auto it = params.find("count"); it != params.end() && it->is_number()) count = static_cast<int>(std::trunc(it->get<double>()));
    if (count != 4 && count != 7 && count != 10) return std::nullopt;
    return count;
}

QCoro::Task<ActionResult> generateHandler(Json params, WorkspaceContext) {
    if (!AiService::instance().provider()) co_return ActionResult::failure(QStringLiteral("AI service is not configured."));
    const QString prompt = params.contains("prompt") && params["prompt"].is_string()
                               ? json::toQ(params["prompt"].get<std::string>()).trimmed()
                               : QString();
    if (prompt.isEmpty()) co_return ActionResult::failure(QStringLiteral("prompt is required."));
    const std::optional<int> count = generateCount(params);
    if (!count) co_return ActionResult::failure(QStringLiteral("count must be one of 4, 7, 10."));
    auto generating = ImageStickerGenerator::instance().generate(*count, prompt);
    const ImageStickerResult got = co_await std::move(generating);
    if (!got.errorToken && got.successCount > 0) {
        co_return ActionResult::ok(ActionResultType::simple,
                                   Json{{"requestedCount", got.requestedCount},
                                        {"successCount", got.successCount},
                                        {"fullSuccess", got.isFullSuccess()}},
                                   QStringLiteral("Generated %1/%2 sticker(s) into My Library.").arg(got.successCount).arg(got.requestedCount));
    }
    const QString token = got.errorToken.value_or(QStringLiteral("unknown"));
    ActionResult r = ActionResult::failure(QStringLiteral("Generation failed: ") + token + QLatin1Char('.'));
    r.data = Json{{"errorToken", got.errorToken ? Json(json::toStd(*got.errorToken)) : Json()},
                  {"requestedCount", got.requestedCount},
                  {"successCount", got.successCount}};
    co_return r;
}

QString generatePreview(const Json& params, const WorkspaceContext&) {
    const QString prompt = params.contains("prompt") && params["prompt"].is_string()
                               ? json::toQ(params["prompt"].get<std::string>()).trimmed()
                               : QString();
    int count = 4;
    if (auto it = params.find("count"); it != params.end() && it->is_number()) count = static_cast<int>(std::trunc(it->get<double>()));
    return bilingual(QStringLiteral("Generate %1 transparent PNG sticker(s) for \"%2\" and store them in My Library.").arg(count).arg(prompt),
                     QStringLiteral("为「%1」生成 %2 张透明背景贴纸并存入\"我的库\"。").arg(prompt).arg(count));
}

QCoro::Task<void> restoreSnapshot(QString noteId, Json snapshot) {
    QList<Decoration> list;
    for (const Json& e : snapshot) {
        if (!e.is_object()) continue;
        try {
            list << Decoration::fromJson(e);
        } catch (...) {
            // Skipped as when listing.
        }
    }
    ChangeFn change = [list](const QList<Decoration>& current) {
        Change c;
        c.before = current;
        c.after = list;
        return c;
    };
    const WorkspaceContext none;
    co_await changeDecorations(noteId, std::move(change), none);
}

QCoro::Task<void> undoHandler(UndoPayload payload) {
    const Json& s = payload.snapshot;
    if (!s.contains("noteId") || !s["noteId"].is_string() || !s.contains("beforeDecorations") || !s["beforeDecorations"].is_array()) {
        co_return;
    }
    co_await restoreSnapshot(json::toQ(s["noteId"].get<std::string>()), s["beforeDecorations"]);
}

Json anchorSchema() {
    return Json{{"properties",
                 {{"rel",
                   {{"type", "string"},
                    {"enum", {"before", "after", "overlay", "free"}},
                    {"description", "Position relative to the target block. \"free\" = absolute on the layer (forbids blockId); all other values require blockId."}}},
                  {"blockId", {{"type", "string"}, {"description", "Target block id. Required unless rel=free; matches ^[a-zA-Z0-9._-]{1,200}$."}}},
                  {"dx", {{"type", "number"}, {"description", "Horizontal offset in px (default 0, range -1e6..1e6)."}}},
                  {"dy", {{"type", "number"}, {"description", "Vertical offset in px (default 0, range -1e6..1e6)."}}}}},
                {"required", {"rel"}}};
}

Json transformProperties() {
    return Json{{"scale", {{"type", "number"}, {"description", "Uniform scale (default 1.0, clamped to 0.1..10)."}}},
                {"rotation", {{"type", "number"}, {"description", "Rotation in radians (default 0)."}}},
                {"zIndex", {{"type", "integer"}, {"description", "Stacking order (default 0)."}}},
                {"opacity", {{"type", "number"}, {"description", "Opacity (default 1.0, clamped to 0.1..1.0)."}}}};
}

const char* const kExtrasDescription =
    "Kind-specific free-form key/value map. Each key matches ^[a-zA-Z0-9._-]{1,64}$; the JSON-encoded map must be ≤ 4096 bytes.";

ActionParam objectParam(const QString& name, bool required, const QString& description, Json schema) {
    ActionParam p = param(name, ActionParamType::object, required, description);
    p.objectSchema = std::move(schema);
    return p;
}

ActionDefPtr make(QString name, ActionCategory category, ActionSafety safety, QString description, QList<ActionParam> params,
                  ActionExecuteFn run, bool changes) {
    auto d = std::make_shared<ActionDef>();
    d->name = std::move(name);
    d->description = std::move(description);
    d->category = category;
    d->params = std::move(params);
    d->execute = std::move(run);
    d->safety = safety;
    if (changes) {
        d->riskEvaluator = decorationRiskEvaluator;
        d->undoHandler = undoHandler;
    }
    d->mcpExposed = true;
    return d;
}

}  // namespace tessik::detail_decoration_actions

const ActionSet& decorationActions() {
    using namespace tessik::detail_decoration_actions;
    static const ActionSet set = [] {
        const ActionParam noteId = param(QStringLiteral("noteId"), ActionParamType::string, false,
                                         QStringLiteral("The note id. Optional — if omitted, the current note in context is used."));
        const QString resourceDescription = QStringList{
            QStringLiteral("Resource id. Built-in catalog (use EXACTLY these strings — inventing names like \"heart\" produces a placeholder shape):"),
            QStringLiteral("  kind=sticker: sticker-heart, sticker-star, sticker-thumb-up, sticker-lightbulb, sticker-bookmark, sticker-fire, "
                           "sticker-celebration, sticker-trophy, sticker-sparkle, sticker-flag, sticker-check, sticker-cross."),
            QStringLiteral("  kind=stamp: stamp-done, stamp-urgent, stamp-info, stamp-warning, stamp-label, stamp-new, stamp-verified, "
                           "stamp-pending, stamp-paid, stamp-locked."),
            QStringLiteral("  kind=tape: tape-{yellow|pink|green|blue}-{solid|stripe} (e.g. tape-yellow-solid)."),
            QStringLiteral("  kind=sticky_note: sticky-note-{yellow|pink|green|blue}."),
            QStringLiteral("For user-uploaded images, use the attachment id (att-* etc.) — no default tint will be applied."),
        }.join(QLatin1Char('\n'));
        const Json extrasSchema = Json{{"description", kExtrasDescription}, {"additionalProperties", true}};
        Json patchProperties = Json::object();
        patchProperties["anchor"] = Json{{"type", "object"}, {"properties", anchorSchema()["properties"]}, {"required", anchorSchema()["required"]}};
        patchProperties["transform"] = Json{{"type", "object"}, {"properties", transformProperties()}};
        patchProperties["extras"] = Json{{"type", "object"}, {"description", kExtrasDescription}, {"additionalProperties", true}};
        patchProperties["clearExtras"] = Json{{"type", "boolean"}, {"description", "When true, clears all extras on the decoration."}};

        auto list = make(QStringLiteral("decoration.list"), ActionCategory::search, ActionSafety::safe,
                         QStringLiteral("List all decorations on a note. CALL THIS FIRST before remove / update / move to discover valid "
                                        "decoration ids — never guess decoration ids. For noteId, use the current note's id from context."),
                         {noteId}, listHandler, false);
        auto add = make(
            QStringLiteral("decoration.add"), ActionCategory::editor, ActionSafety::confirmation,
            QStringLiteral("Add a decoration (sticker / tape / stamp / sticky-note) to a note. For noteId, use the current note's id from "
                           "context — do not ask the user. Anchor relation semantics: \"before\" / \"after\" = attach beside a specific "
                           "block (blockId is REQUIRED — use the currently selected block's nodeId, or omit and let the system default to "
                           "first/last block); \"overlay\" = overlay on a block (blockId is REQUIRED); \"free\" = absolute positioning "
                           "anywhere on the page (blockId optional, prefer position field). When unsure which relation to use, default to "
                           "\"after\" with the most relevant block."),
            {noteId, param(QStringLiteral("kind"), ActionParamType::string, true, QStringLiteral("Decoration kind: sticker | tape | stamp | sticky_note.")),
             param(QStringLiteral("resourceId"), ActionParamType::string, true, resourceDescription),
             objectParam(QStringLiteral("anchor"), true, QStringLiteral("Anchor object: {blockId?, rel: before|after|overlay|free, dx?, dy?}."),
                         anchorSchema()),
             objectParam(QStringLiteral("transform"), false, QStringLiteral("Optional transform: {scale?, rotation?, zIndex?, opacity?}."),
                         Json{{"properties", transformProperties()}}),
             objectParam(QStringLiteral("extras"), false, QStringLiteral("Optional kind-specific extras (≤ 4KB serialized)."), extrasSchema)},
            addHandler, true);
        auto remove = make(QStringLiteral("decoration.remove"), ActionCategory::editor, ActionSafety::confirmation,
                           QStringLiteral("Remove a decoration from a note by id. CALL decoration.list FIRST to obtain valid decoration ids "
                                          "— never guess or fabricate ids. For noteId, use the current note's id from context."),
                           {noteId, param(QStringLiteral("decorationId"), ActionParamType::string, true, QStringLiteral("The decoration id to remove."))},
                           removeHandler, true);
        auto update = make(
            QStringLiteral("decoration.update"), ActionCategory::editor, ActionSafety::confirmation,
            QStringLiteral("Update a decoration's anchor / transform / extras. id, kind, and resourceId are IMMUTABLE — they cannot be "
                           "changed via this action (remove and re-add if you need a different kind / resource). CALL decoration.list "
                           "FIRST to obtain the decoration id. For noteId, use the current note's id from context."),
            {noteId, param(QStringLiteral("decorationId"), ActionParamType::string, true, QStringLiteral("The decoration id to update.")),
             objectParam(QStringLiteral("patch"), true, QStringLiteral("Patch object. Allowed keys: anchor, transform, extras, clearExtras."),
                         Json{{"properties", patchProperties}})},
            updateHandler, true);
        auto move = make(
            QStringLiteral("decoration.move"), ActionCategory::editor, ActionSafety::confirmation,
            QStringLiteral("Move a decoration to a new anchor (e.g. re-attach to a different block, or convert from \"free\" to \"after\" a "
                           "block). CALL decoration.list FIRST to obtain the decoration id. For noteId, use the current note's id from "
                           "context. See decoration.add for anchor relation semantics (before / after / overlay / free)."),
            {noteId, param(QStringLiteral("decorationId"), ActionParamType::string, true, QStringLiteral("The decoration id to move.")),
             objectParam(QStringLiteral("newAnchor"), true, QStringLiteral("The new anchor: {blockId?, rel: before|after|overlay|free, dx?, dy?}."),
                         anchorSchema())},
            moveHandler, true);
        auto suggest = make(
            QStringLiteral("decoration.suggest"), ActionCategory::search, ActionSafety::safe,
            QStringLiteral("Recommend N decorations for a note based on its content (AI when available, keyword + kind-match fallback "
                           "otherwise). Read-only — returns a recommendation list; pair with decoration.add to insert. Each item is "
                           "{resourceId, reason}. resourceId values are guaranteed to be valid (registry-filtered)."),
            {noteId, param(QStringLiteral("maxN"), ActionParamType::int_, false,
                           QStringLiteral("How many recommendations to return. Default 3, clamped to [1, 10]."))},
            suggestHandler, false);
        auto generate = std::const_pointer_cast<ActionDef>(make(
            QStringLiteral("decoration.generate"), ActionCategory::note, ActionSafety::confirmation,
            QStringLiteral("Generate N transparent-background PNG stickers from a text prompt (e.g. \"my orange cat wearing glasses "
                           "reading\"). Generated images are stored in the local \"My Library\" and become draggable like any other "
                           "sticker. requires an OpenAI-compatible cloud provider configured with an API key. count must be 4, 7 or 10. "
                           "prompt max 2000 chars."),
            {param(QStringLiteral("prompt"), ActionParamType::string, true, QStringLiteral("The text description of the stickers to generate.")),
             param(QStringLiteral("count"), ActionParamType::int_, false, QStringLiteral("Number of stickers to generate (4, 7 or 10). Default 4."))},
            generateHandler, false));
        generate->mcpExposed = false;
        generate->preview = action_defs::previewOf(generatePreview);
        return ActionSet{list, add, remove, update, move, suggest, generate};
    }();
    return set;
}
