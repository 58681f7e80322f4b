#include "models/primary_note_doc.h"

#include "utils/json_fast_write.h"

#include <QtCore/QDebug>

#include <cstdint>
#include <limits>

namespace primary_note {

namespace {

// An object with room for `members`: ordered_json copies (not moves) its
// members when their storage grows, and one of them may be a long note's
// whole document.
Json objectWithRoom(size_t members) {
    Json o = Json::object();
    o.get_ref<Json::object_t&>().reserve(members);
    return o;
}

void putIfText(Json& meta, const char* key, const std::optional<QString>& value) {
    if (value && !value->isEmpty()) meta[key] = json::toStd(*value);
}

Json minimalPolicy() {
    Json p = Json::object();
    p["dynamic_enabled"] = true;
    p["allow_multi_parent"] = false;
    return p;
}

Json minimalAssignment(const QString& tagId, qint64 createdAt) {
    Json a = Json::object();
    a["tag_id"] = json::toStd(tagId);
    a["kind"] = "static";
    a["source"] = "user";
    a["confirmed"] = true;
    a["created_at"] = createdAt;
    return a;
}

Json securitySection(bool required) {
    Json lock = Json::object();
    lock["required"] = required;
    lock["title_visible"] = true;
    lock["cache_policy"] = "session";
    Json s = Json::object();
    s["secondary_lock"] = std::move(lock);
    s["access"] = Json::object();
    s["rules_version"] = 1;
    return s;
}

Json resourcesSection() {
    Json r = Json::object();
    r["registry_version"] = 1;
    r["items"] = Json::object();
    r["inline_refs"] = Json::array();
    r["attachments"] = Json::array();
    return r;
}

Json refsSection() {
    Json r = Json::object();
    r["declared"] = Json::object();
    return r;
}

Json assemble(const QString& noteId, Json meta, Json doc, Json security, Json tags) {
    Json d = objectWithRoom(9);
    d["format"] = kFormat;
    d["schema_version"] = kSchemaVersion;
    d["note_id"] = json::toStd(noteId);
    d["meta"] = std::move(meta);
    d["doc"] = std::move(doc);
    d["security"] = std::move(security);
    d["resources"] = resourcesSection();
    d["refs"] = refsSection();
    d["tags"] = std::move(tags);
    return d;
}

Json baseMeta(const QString& title, qint64 created, qint64 updated, bool hidden, bool pinned, const QString& kind) {
    Json m = Json::object();
    m["title"] = json::toStd(title);
    m["created_at"] = created;
    m["updated_at"] = updated;
    m["status"] = hidden ? "hidden" : "active";
    m["pinned"] = pinned;
    m["kind"] = json::toStd(kind);
    m["sort_hints"] = Json::object();
    m["flags"] = Json::object();
    return m;
}

// ---- reading ----

const Json* member(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::optional<QString> text(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return json::toQ(v->get_ref<const std::string&>());
}

std::optional<qint64> integer(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v || !v->is_number()) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    if (v->is_number_integer()) return v->get<qint64>();
    // A real beyond the 64-bit range has no integer value: converting it is
    // undefined, so such a time counts as absent.
    const double d = v->get<double>();
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
    return static_cast<qint64>(d);
}

bool flag(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    return v && v->is_boolean() && v->get<bool>();
}

}  // namespace

Json build(const Json& doc, const NoteMeta& meta, const QString& noteId, qint64 updatedAt) {
    Json copy = doc;
    return build(std::move(copy), meta, noteId, updatedAt);
}

Json build(Json&& doc, const NoteMeta& meta, const QString& noteId, qint64 updatedAt) {
    const qint64 u = updatedAt;

    Json tags = Json::object();
    Json assignments = Json::array();
    if (!meta.tagsV2) {
        for (const QString& t : meta.tags()) assignments.push_back(minimalAssignment(t, u));
        tags["assignments"] = std::move(assignments);
        tags["policy"] = minimalPolicy();
    } else {
        for (const TagAssignment& a : meta.tagsV2->assignments) assignments.push_back(a.toJson());
        tags["assignments"] = std::move(assignments);
        tags["policy"] = meta.tagsV2->policy.toJson();
    }
    tags["styles"] = Json::object();

    Json m = Json::object();
    m["title"] = json::toStd(meta.title);
    if (!meta.aliases.isEmpty()) m["aliases"] = json::fromStringList(meta.aliases);
    m["created_at"] = meta.createdMs.value_or(u);
    m["updated_at"] = u;
    m["status"] = meta.hidden ? "hidden" : "active";
    m["pinned"] = meta.pinned;
    m["kind"] = json::toStd(noteKindName(meta.kind));
    m["sort_hints"] = Json::object();
    m["flags"] = Json::object();
    if (meta.headerPresetId) m["header_preset_id"] = json::toStd(*meta.headerPresetId);
    putIfText(m, "subtitle", meta.subtitle);
    putIfText(m, "author_line", meta.authorLine);
    putIfText(m, "abstract_text", meta.abstractText);
    putIfText(m, "cover_image_id", meta.coverImageId);
    putIfText(m, "custom_preset_id", meta.customPresetId);
    putIfText(m, "title_align", meta.titleAlign);
    if (meta.dropCapEnabled) m["drop_cap_enabled"] = true;
    if (meta.pageZoom != 1.0) m["page_zoom"] = meta.pageZoom;
    if (meta.dueDateMs) m["due_date_ms"] = *meta.dueDateMs;
    if (meta.aiTopic) m["ai_topic"] = *meta.aiTopic;
    if (meta.styleOverride && !meta.styleOverride->isEmpty()) m["style_override"] = meta.styleOverride->toJson();
    if (meta.decorations && !meta.decorations->isEmpty()) {
        Json list = Json::array();
        for (const Decoration& d : *meta.decorations) list.push_back(d.toJson());
        m["decorations"] = std::move(list);
    }
    putIfText(m, "page_ink_blob_id", meta.pageInkBlobId);
    if (meta.pageInkAnchors && !meta.pageInkAnchors->isEmpty()) {
        m["page_ink_anchors"] = encodePageInkAnchors(*meta.pageInkAnchors);
    }
    if (meta.isDeck) m["is_deck"] = true;

    // "payload_kind" leads even when the editor's object carries its own.
    Json d = objectWithRoom(1 + (doc.is_object() ? doc.size() : 0));
    d["payload_kind"] = kPayloadKind;
    if (doc.is_object()) {
        for (auto it = doc.begin(); it != doc.end(); ++it) d[it.key()] = std::move(it.value());
    }

    return assemble(noteId, std::move(m), std::move(d), securitySection(meta.hasNp), std::move(tags));
}

Json textBlock(const QString& id, const QString& type, const QString& text, Json attrs) {
    Json content = Json::object();
    content["text"] = json::toStd(text);
    content["spans"] = Json::array();
    Json b = Json::object();
    b["id"] = json::toStd(id);
    b["type"] = json::toStd(type);
    b["content"] = std::move(content);
    b["attrs"] = attrs.is_object() ? std::move(attrs) : Json::object();
    return b;
}

Json firstDocument(FirstDocument first) {
    Json meta = baseMeta(first.title, first.createdMs, first.createdMs, false, false, first.kind);
    if (first.metaOverrides.is_object()) {
        for (auto it = first.metaOverrides.begin(); it != first.metaOverrides.end(); ++it) meta[it.key()] = it.value();
    }
    Json doc = Json::object();
    doc["payload_kind"] = kPayloadKind;
    doc["root"] = std::move(first.root);
    doc["blocks"] = std::move(first.blocks);

    Json assignments = Json::array();
    for (const QString& t : first.tags) assignments.push_back(minimalAssignment(t, first.createdMs));
    Json tags = Json::object();
    tags["assignments"] = std::move(assignments);
    tags["policy"] = minimalPolicy();
    tags["styles"] = Json::object();

    return assemble(first.noteId, std::move(meta), std::move(doc), securitySection(false), std::move(tags));
}

void appendTextBlock(QByteArray& out, const QString& id, const QString& type, const QString& text, std::string_view attrs) {
    out.append(R"({"id":)");
    json_fast::appendText(out, id);
    appendTextBlockAfterId(out, type, text, attrs);
}

void appendTextBlockAfterId(QByteArray& out, const QString& type, const QString& text, std::string_view attrs) {
    out.append(R"(,"type":)");
    json_fast::appendText(out, type);
    out.append(R"(,"content":{"text":)");
    json_fast::appendText(out, text);
    out.append(R"(,"spans":[]},"attrs":)");
    out.append(attrs.data(), qsizetype(attrs.size()));
    out.append('}');
}

void appendFirstDocument(QByteArray& out, const FirstDocument& first, const FirstBlocksText* blocks) {
    out.append(R"({"format":")");
    out.append(kFormat);
    out.append(R"(","schema_version":)");
    json_fast::appendInt(out, kSchemaVersion);
    out.append(R"(,"note_id":)");
    json_fast::appendText(out, first.noteId);
    out.append(R"(,"meta":)");
    if (first.metaOverrides.is_object() && !first.metaOverrides.empty()) {
        // Overrides replace keys in place: merged as the tree does.
        Json meta = baseMeta(first.title, first.createdMs, first.createdMs, false, false, first.kind);
        for (auto it = first.metaOverrides.begin(); it != first.metaOverrides.end(); ++it) meta[it.key()] = it.value();
        json_fast::appendJson(out, meta);
    } else {
        out.append(R"({"title":)");
        json_fast::appendText(out, first.title);
        out.append(R"(,"created_at":)");
        json_fast::appendInt(out, first.createdMs);
        out.append(R"(,"updated_at":)");
        json_fast::appendInt(out, first.createdMs);
        out.append(R"(,"status":"active","pinned":false,"kind":)");
        json_fast::appendText(out, first.kind);
        out.append(R"(,"sort_hints":{},"flags":{}})");
    }
    out.append(R"(,"doc":{"payload_kind":")");
    out.append(kPayloadKind);
    out.append(R"(","root":)");
    if (blocks) {
        out.append('[');
        for (qsizetype i = 0; i < blocks->count; ++i) {
            if (i) out.append(',');
            blocks->appendId(out, i);
        }
        out.append(R"(],"blocks":{)");
        for (qsizetype i = 0; i < blocks->count; ++i) {
            if (i) out.append(',');
            blocks->appendId(out, i);
            out.append(':');
            blocks->append(out, i);
        }
        out.append('}');
    } else {
        json_fast::appendJson(out, first.root);
        out.append(R"(,"blocks":)");
        json_fast::appendJson(out, first.blocks);
    }
    out.append(R"(},"security":{"secondary_lock":{"required":false,"title_visible":true,"cache_policy":"session"},)"
               R"("access":{},"rules_version":1},"resources":{"registry_version":1,"items":{},"inline_refs":[],)"
               R"("attachments":[]},"refs":{"declared":{}},"tags":{"assignments":[)");
    for (qsizetype i = 0; i < first.tags.size(); ++i) {
        if (i) out.append(',');
        out.append(R"({"tag_id":)");
        json_fast::appendText(out, first.tags[i]);
        out.append(R"(,"kind":"static","source":"user","confirmed":true,"created_at":)");
        json_fast::appendInt(out, first.createdMs);
        out.append('}');
    }
    out.append(R"(],"policy":{"dynamic_enabled":true,"allow_multi_parent":false},"styles":{}}})");
}

NoteMeta readMeta(const Json& document) {
    static const Json kEmpty = Json::object();
    const Json* mp = member(document, "meta");
    const Json& m = mp && mp->is_object() ? *mp : kEmpty;

    NoteMeta meta(text(m, "title").value_or(QString()));
    if (const Json* a = member(m, "aliases"); a && a->is_array()) {
        for (const Json& e : *a) {
            if (e.is_string()) meta.aliases << json::toQ(e.get_ref<const std::string&>());
        }
    }
    meta.createdMs = integer(m, "created_at");
    meta.updatedMs = integer(m, "updated_at");
    meta.hidden = text(m, "status") == QStringLiteral("hidden");
    meta.pinned = flag(m, "pinned");
    meta.kind = migrateKind(text(m, "kind"));
    meta.headerPresetId = text(m, "header_preset_id");
    meta.subtitle = text(m, "subtitle");
    meta.authorLine = text(m, "author_line");
    meta.abstractText = text(m, "abstract_text");
    meta.coverImageId = text(m, "cover_image_id");
    meta.customPresetId = text(m, "custom_preset_id");
    meta.titleAlign = text(m, "title_align");
    meta.dropCapEnabled = flag(m, "drop_cap_enabled");
    if (const Json* z = member(m, "page_zoom"); z && z->is_number()) meta.pageZoom = z->get<double>();
    meta.dueDateMs = integer(m, "due_date_ms");
    meta.taskStatus = text(m, "taskStatus");
    meta.taskPriority = text(m, "taskPriority");
    if (const Json* t = member(m, "ai_topic"); t && t->is_object()) meta.aiTopic = *t;
    if (const Json* s = member(m, "style_override"); s && s->is_object()) {
        try {
            meta.styleOverride = NoteStyleOverride::fromJson(*s);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[NoteService] style_override skipped:" << e.what();
        }
    }
    if (const Json* list = member(m, "decorations"); list && list->is_array()) {
        QList<Decoration> decorations;
        for (const Json& e : *list) {
            if (!e.is_object()) continue;
            try {
                decorations << Decoration::fromJson(e);
            } catch (const std::exception&) {
                // A decoration of a newer or damaged form stays out of the note.
            }
        }
        meta.decorations = std::move(decorations);
    }
    meta.pageInkBlobId = text(m, "page_ink_blob_id");
    if (const Json* a = member(m, "page_ink_anchors"); a && a->is_array()) {
        meta.pageInkAnchors = decodePageInkAnchors(*a);
    }
    meta.isDeck = flag(m, "is_deck");

    if (const Json* sec = member(document, "security")) {
        if (const Json* lock = member(*sec, "secondary_lock")) meta.hasNp = flag(*lock, "required");
    }

    if (const Json* t = member(document, "tags"); t && t->is_object()) {
        try {
            NoteTags tags = NoteTags::fromJson(*t);
            // Tag edits of other writers may leave only the plain id list.
            if (tags.assignments.isEmpty()) {
                if (const Json* ids = member(*t, "tag_ids"); ids && ids->is_array()) {
                    for (const Json& id : *ids) {
                        if (id.is_string() && !id.get_ref<const std::string&>().empty()) {
                            tags.assignments << TagAssignment::userStatic(json::toQ(id.get<std::string>()),
                                                                          meta.updatedMs.value_or(0));
                        }
                    }
                }
            }
            meta.tagsV2 = std::move(tags);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Tags] Failed to parse tags:" << e.what();
        }
    }
    return meta;
}

bool isKnownDocument(const Json& document) {
    return text(document, "format") == QLatin1String(kFormat) ||
           text(document, "schema") == QStringLiteral("blocks_v1_primary");
}

}  // namespace primary_note
